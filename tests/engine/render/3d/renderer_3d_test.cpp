// Start-up and shutdown of the 3D side on the demo kit's configuration and
// the entry library: a headless start ends ready; every damaged or missing
// configuration leaves it not ready with the transitions switched off and
// nothing held; the detail levels, the options and the frame step.
#include "engine/render/3d/renderer_3d.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/app_context.h"
#include "engine/base/byte_order.h"
#include "engine/base/geometry/fixed_point3d.h"
#include "engine/base/records/app_records.h"
#include "engine/render/3d/scene_api.h"
#include "engine/render/render_hooks.h"
#include "engine/render/view/view_state.h"
#include "platform/platform.h"
#include "tests/engine/render/3d/gl_context.h"
#include "tools/configbuild/lib/config3d_builder.h"

namespace fs = std::filesystem;

namespace {

// Starts and stops the 3D renderer in a headless process and reads back what it holds, from the
// module state, the app context and the settings. Before a test the fixture brings up the platform
// on a temporary folder, then the app context, the view state and the UI hooks. A test that needs
// a configuration writes Navi3DCfg.dll into that folder before gvm_3d_init, which reads it. Module
// state, app context and hooks are shared by the whole process, so TearDown resets them before the
// fixture's members are destroyed.
constexpr uint32_t k_scales_3d[13] = {450,   850,   1500,  2700,   4800,   8500,  15200,
                                      27000, 48000, 85500, 152200, 271000, 482400};

// The hooks set in SetUp are lambdas without captures, so what they count, fill or return lives at
// namespace scope. SetUp puts this count back to 0.
int g_sky_calls = 0;
gvm_hmi_display_values g_values{};
// The current_screen_id hook reads this at each call, so a new value counts at once. SetUp does
// not restore it: a test that changes it has to put 660001 back.
int32_t g_screen = 660001;

class Renderer3d : public ::testing::Test {
  protected:
    gvm_app_context ctx{};
    gvm_settings settings{};
    // Elements of eight bytes give the state block its alignment, and make_unique zeroes them. The
    // division drops a remainder, so GVM_MD_STATE_SIZE has to be a multiple of 8.
    std::unique_ptr<uint64_t[]> view_block = std::make_unique<uint64_t[]>(GVM_MD_STATE_SIZE / 8);
    fs::path root;

    void SetUp() override {
        // The process id keeps test processes that run side by side out of each other's folder;
        // the removal below clears what an earlier run with the same id left.
        root = fs::temp_directory_path() / ("gvm-3d-test-" + std::to_string(::getpid()));
        fs::remove_all(root);
        fs::create_directories(root / "run");
        plat_config c;
        c.backend = "headless";
        c.data_dir = root.string();
        c.program_dir = GVM_BIN_DIR;
        c.runtime_dir = (root / "run").string();
        c.frame_dir = root.string();
        // A fatal failure here ends SetUp and keeps the test body from running, but TearDown still
        // runs, so its calls have to cope with a start that went half way.
        ASSERT_EQ(plat_init(&c), 0);
        std::strcpy(ctx.data_folder, "\\Storage Card");
        ctx.screen_width = 800;
        ctx.screen_height = 480;
        ctx.settings = &settings;
        ctx.view_state = view_block.get();
        // Copies 13 values with no check of the target's length, so scale_table_3d needs room for
        // at least 13.
        std::copy(std::begin(k_scales_3d), std::end(k_scales_3d), ctx.scale_table_3d);
        // Switched on beforehand, so that a 0 after gvm_3d_init shows that the failed start
        // cleared it.
        settings.transition_effects = 1;
        gvm_sys_set_app_context(&ctx);
        gvm_md_init_state(&ctx);
        g_sky_calls = 0;
        g_values = {};
        gvm_md_ui_hooks hooks;
        hooks.current_screen_id = [] { return g_screen; };
        hooks.draw_3d_sky = [](int32_t) { ++g_sky_calls; };
        hooks.display_values = [] { return &g_values; };
        // The corners are inclusive: 0 to 799 and 0 to 479 cover the 800 x 480 screen given in the
        // context.
        hooks.screen_view = [](gvm_md_screen_view* v) {
            *v = {0, 0, 799, 479, 400, 360};
            return true;
        };
        gvm_md_set_ui_hooks(hooks);
    }
    void TearDown() override {
        // The renderer goes first, while the context, the hooks and the platform it was started
        // with still exist.
        gvm_3d_shutdown();
        // ctx is a member of the fixture and dies with it; the module state outlives it and must
        // not keep the pointer.
        gvm_3d_state().ctx = nullptr;
        gvm_md_set_ui_hooks({});
        gvm_sys_set_app_context(nullptr);
        plat_shutdown();
        // With an error code remove_all reports a failure instead of throwing, so a file that
        // cannot be deleted does not fail the test.
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    // A failed ASSERT leaves only this helper, not the test that called it; the test then fails
    // again when the renderer is not ready.
    void write_config(const configbuild_3d& c) {
        ASSERT_TRUE(configbuild_3d_write(c, (root / "Navi3DCfg.dll").string(), nullptr));
    }
    // Writes raw bytes, so a test can store a file the builder would not make. Mode "wb" cuts off
    // the previous content, and an empty vector leaves a file of length 0.
    void write_bytes(const std::vector<uint8_t>& b) {
        FILE* f = std::fopen((root / "Navi3DCfg.dll").c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(b.data(), 1, b.size(), f);
        std::fclose(f);
    }
    // Not ready and holding nothing, the transitions switched off.
    void expect_nothing_held(const std::string& what, bool switch_cleared = true) {
        const gvm_3d_module& st = gvm_3d_state();
        EXPECT_EQ(gvm_3d_is_ready(), 0) << what;
        // Passing false is for a shutdown after a good start, where the transitions stay as the
        // user set them.
        if (switch_cleared) {
            EXPECT_EQ(settings.transition_effects, 0) << what;
        }
        EXPECT_EQ(ctx.gl_device, nullptr) << what;
        EXPECT_EQ(st.library, nullptr) << what;
        EXPECT_EQ(st.set_surface, nullptr) << what;
        EXPECT_EQ(st.readback, nullptr) << what;
        EXPECT_EQ(st.capture_a, nullptr) << what;
        EXPECT_EQ(st.config.storage, nullptr) << what;
        EXPECT_EQ(gvm_md_view_state(&ctx)->scene, nullptr) << what;
        EXPECT_EQ(gvm_3d_map_mode_active(), 0) << what;
        // 65536 is 1.0 in 16.16 fixed point, so with a factor bound this length would not be 0.
        EXPECT_EQ(gvm_geo_fx_length({65536, 0, 0}), 0) << what << ": no unit factor bound";
    }
};

TEST_F(Renderer3d, AHeadlessStartOnTheKitEndsReady) {
    GVM_NEED_GL(gl_test::device(2, 32));
    write_config(configbuild_3d_kit());
    // The return value does not tell success: a start without a configuration gives 0 as well.
    // gvm_3d_is_ready decides.
    EXPECT_EQ(gvm_3d_init(&ctx), 0);
    ASSERT_EQ(gvm_3d_is_ready(), 1);
    EXPECT_EQ(settings.transition_effects, 1);
    EXPECT_STREQ(gvm_3d_not_ready_reason(), "");
    EXPECT_EQ(gvm_3d_cleared_transition(), 0);
    const auto* d = static_cast<const gvm_gl_device*>(ctx.gl_device);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->header.gl_level, 6);
    EXPECT_EQ(d->header.param_a, 2u);
    EXPECT_EQ(d->header.param_b, 32);
    EXPECT_EQ(d->header.frame_width, 800);
    EXPECT_EQ(d->header.frame_height, 480);
    ASSERT_NE(d->header.window, nullptr);
    EXPECT_EQ(d->header.window->window, nullptr);  // no main window headless without the shell
    EXPECT_NE(d->header.scene_state, nullptr);
    const gvm_3d_module& st = gvm_3d_state();
    EXPECT_NE(st.set_surface, nullptr);
    // Four bytes a pixel for the RGBA read-back, 1,536,000 in all; the capture buffers take two
    // bytes a pixel, 768,000.
    EXPECT_EQ(st.readback_size, 800u * 480 * 4);
    EXPECT_EQ(st.capture_size, 800u * 480 * 2);
    EXPECT_EQ(gvm_md_view_state(&ctx)->scene, gvm_3d_draw_scene);
    // The 3-4-5 triangle in 16.16 gives exactly 5.0, which shows that the start bound the unit
    // factor.
    EXPECT_EQ(gvm_geo_fx_length({3 * 65536, 4 * 65536, 0}), 5 * 65536);
    // The pointer is kept and read again after the level changes and the reset below, so those
    // have to change the options in place.
    const gvm_3d_scene_options* o = gvm_3d_scene_options_in_force(&ctx);
    EXPECT_EQ(o->readback_format, GVM_3D_READBACK_RGBA);
    EXPECT_EQ(o->linear_filter, 1);
    EXPECT_EQ(o->largest_scale, 2700);
    EXPECT_EQ(g_values.camera_tilt, 67);
    EXPECT_EQ(g_values.sky_repeat, 4);
    // The predicates follow the view mode and the ten 3D map screens.
    EXPECT_EQ(gvm_3d_map_mode_active(), 0);
    // The map mode needs both the 3D view mode and a 3D map screen. Each is changed alone here,
    // and the answer follows without a new start.
    settings.view_mode = GVM_VIEW_MODE_3D;
    EXPECT_EQ(gvm_3d_map_mode_active(), 1);
    g_screen = 650100;  // the main map in the toolkit's list, not a 3D screen
    EXPECT_EQ(gvm_3d_is_map_screen(), 0);
    EXPECT_EQ(gvm_3d_map_mode_active(), 0);
    g_screen = 660001;
    // Detail levels 0..3 from the table (6, 5, 4, 3); level 4 changes nothing.
    EXPECT_EQ(gvm_3d_set_detail_level(2), 0);
    EXPECT_EQ(o->max_detail, 4);
    EXPECT_EQ(gvm_3d_set_detail_level(4), 0);
    EXPECT_EQ(o->max_detail, 4);
    gvm_3d_reset_renderer();
    EXPECT_EQ(gvm_3d_is_ready(), 1);
    EXPECT_EQ(o->largest_scale, 2700);  // the configured options again after the reset
    // Shutdown releases everything, twice safely.
    gvm_3d_shutdown();
    expect_nothing_held("after shutdown", false);
    EXPECT_EQ(settings.transition_effects, 1);
    gvm_3d_shutdown();
}

TEST_F(Renderer3d, TheFrameStepDrawsOnlyTheSkyAboveLevel3) {
    GVM_NEED_GL(gl_test::device(2, 32));
    write_config(configbuild_3d_kit());
    gvm_3d_init(&ctx);
    ASSERT_EQ(gvm_3d_is_ready(), 1);
    settings.view_mode = GVM_VIEW_MODE_3D;
    // Level 3 of the scale table is 2700, the kit's largest scale, and level 4 is 4800, beyond it;
    // so the scene is left out here and composed at level 3.
    settings.scale_level = 4;
    EXPECT_EQ(gvm_3d_blit_scene_to_screen(7), 0);  // sky only: no composition
    EXPECT_EQ(g_sky_calls, 1);
    settings.scale_level = 3;
    // Composed: this test has no display surface, so the target has no
    // pixels (-2).
    EXPECT_EQ(gvm_3d_blit_scene_to_screen(7), -2);
    // The sky is drawn although the composition fails, so the count still goes up by one.
    EXPECT_EQ(g_sky_calls, 2);
    // Outside the 3D view mode the step again returns 0 after the sky, although level 3 would
    // allow a composition.
    settings.view_mode = 0;
    EXPECT_EQ(gvm_3d_blit_scene_to_screen(7), 0);
    EXPECT_EQ(g_sky_calls, 3);
}

TEST_F(Renderer3d, WithoutTheConfigurationNothingStarts) {
    EXPECT_EQ(gvm_3d_init(&ctx), 0);
    expect_nothing_held("no file");
    EXPECT_NE(std::string(gvm_3d_not_ready_reason()).find("Navi3DCfg.dll cannot be opened"), std::string::npos)
        << gvm_3d_not_ready_reason();
    settings.view_mode = GVM_VIEW_MODE_3D;
    // The frame step has to work without a renderer too: it draws the sky through the hook and
    // returns 0.
    EXPECT_EQ(gvm_3d_blit_scene_to_screen(0), 0);
    EXPECT_EQ(g_sky_calls, 1);
    EXPECT_EQ(gvm_3d_set_detail_level(0), 0);
    // Shutdown must also bear a start that did not succeed, and a second call after it.
    gvm_3d_shutdown();
    gvm_3d_shutdown();
}

TEST_F(Renderer3d, DamagedConfigurationsLeaveNothingHeld) {
    const std::vector<uint8_t> good = configbuild_3d_bytes(configbuild_3d_kit());
    // Overwrites bytes of a copy without growing it, so the patch has to fit inside the good file.
    // For example, 40 letters at 20 + 0x40 fill bytes 84 to 123 and leave the library name without
    // its closing zero.
    auto patched = [&](size_t at, std::vector<uint8_t> with) {
        std::vector<uint8_t> b = good;
        std::copy(with.begin(), with.end(), b.begin() + static_cast<std::ptrdiff_t>(at));
        return b;
    };
    configbuild_3d no_library = configbuild_3d_kit();
    no_library.library = "nolib.dll";
    // This name leads out of the program folder, and the start has to refuse it like a name that
    // does not exist.
    configbuild_3d path_name = configbuild_3d_kit();
    path_name.library = "../gvmgles.dll";
    // Each says why, naming the file and what is wrong with it.
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
        // Text expected on the error output; null where the case checks none.
        const char* message;
        // Compared as a part of the full reason, so the start may say more around it.
        const char* reason;
    } cases[] = {
        {"short", std::vector<uint8_t>(good.begin(), good.begin() + 123), nullptr,
         "Navi3DCfg.dll is not a 3D configuration"},
        {"magic", patched(0, {0, 0, 0, 0}), nullptr, "Navi3DCfg.dll is not a 3D configuration"},
        {"version 2, size wrong", patched(20, {99, 0, 0, 0, 2}), "3D配置数据版本号不兼容!",
         "Navi3DCfg.dll is of another version"},
        {"size wrong", patched(20, {99}), "3D配置文件的头部结构定义大小校验错误!",
         "Navi3DCfg.dll gives its configuration block a wrong size"},
        {"cut keyframes", std::vector<uint8_t>(good.begin(), good.end() - 5), nullptr,
         "Navi3DCfg.dll is damaged: its tables are cut short"},
        {"empty", {}, nullptr, "Navi3DCfg.dll is not a 3D configuration"},
        {"name without its end", patched(20 + 0x40, std::vector<uint8_t>(40, 'a')), nullptr,
         "Navi3DCfg.dll names no renderer library"},
        {"no such library", configbuild_3d_bytes(no_library), nullptr,
         "the renderer library nolib.dll cannot be loaded"},
        {"a path for a name", configbuild_3d_bytes(path_name), nullptr,
         "the renderer library ../gvmgles.dll cannot be loaded"},
    };
    for (const auto& c : cases) {
        write_bytes(c.bytes);
        // The round before left this at 0, so it is set again; otherwise the check for a cleared
        // switch would pass without the start doing anything.
        settings.transition_effects = 1;
        ::testing::internal::CaptureStderr();
        gvm_3d_init(&ctx);
        // Only one capture of the error output can run at a time, so it ends here, before the next
        // round begins another.
        const std::string said = ::testing::internal::GetCapturedStderr();
        expect_nothing_held(c.what);
        EXPECT_NE(std::string(gvm_3d_not_ready_reason()).find(c.reason), std::string::npos)
            << c.what << ": " << gvm_3d_not_ready_reason();
        // The run goes without transitions; the user's choice is kept for
        // the parameter file.
        EXPECT_EQ(settings.transition_effects, 0) << c.what;
        EXPECT_EQ(gvm_3d_cleared_transition(), 1) << c.what;
        // A choice the user makes afterwards is theirs to keep.
        gvm_3d_forget_cleared_transition();
        EXPECT_EQ(gvm_3d_cleared_transition(), 0) << c.what;
        if (c.message) {
            EXPECT_NE(said.find(c.message), std::string::npos) << c.what << ": " << said;
        }
        // Both the size (99) and the version (2) are wrong in this case. The version has to be
        // checked first, so the size message must not appear.
        if (std::string(c.what) == "version 2, size wrong") {
            EXPECT_EQ(said.find("3D配置文件的头部结构定义大小校验错误!"), std::string::npos) << said;
        }
        // Called after a failed start as well, so each file meets a module that has been shut
        // down.
        gvm_3d_shutdown();
    }
}

TEST_F(Renderer3d, NoDetailTableKeepsTheDefaultLevel) {
    GVM_NEED_GL(gl_test::device(2, 32));
    configbuild_3d c = configbuild_3d_kit();
    // Without a table no level can be looked up, so max_detail stays at its default of 6.
    c.detail.clear();
    write_config(c);
    gvm_3d_init(&ctx);
    ASSERT_EQ(gvm_3d_is_ready(), 1);
    // Levels below 0 and beyond the table are tried too: each returns 0 and none changes the
    // options.
    for (int level = -1; level <= 6; ++level) EXPECT_EQ(gvm_3d_set_detail_level(level), 0) << level;
    EXPECT_EQ(gvm_3d_scene_options_in_force(&ctx)->max_detail, 6);
    // The configuration is read by gvm_3d_init, so the new file counts only after a shutdown and
    // another start.
    gvm_3d_shutdown();
    // Six entries, but only levels 0 to 3 are looked up: level 4 leaves the 6 although the table
    // has a fifth entry, and level 3 gives 2.
    c.detail = {2, 2, 2, 2, 2, 2};
    write_config(c);
    gvm_3d_init(&ctx);
    ASSERT_EQ(gvm_3d_is_ready(), 1);
    EXPECT_EQ(gvm_3d_set_detail_level(4), 0);
    EXPECT_EQ(gvm_3d_scene_options_in_force(&ctx)->max_detail, 6);
    EXPECT_EQ(gvm_3d_set_detail_level(3), 0);
    EXPECT_EQ(gvm_3d_scene_options_in_force(&ctx)->max_detail, 2);
}

TEST_F(Renderer3d, OffSurfaceNeedsBothEntries) {
    // A library with pxl_EnableOffSurface but no pxl_SetSurface: never told.
    plat_shutdown();
    // The platform started in SetUp was shut down so that this one can take its libraries from the
    // test folder. The context and the hooks stay, and TearDown shuts this platform down.
    plat_config pc;
    pc.backend = "headless";
    pc.data_dir = root.string();
    pc.program_dir = GVM_TEST_LIB_DIR;
    pc.runtime_dir = (root / "run").string();
    ASSERT_EQ(plat_init(&pc), 0);
    configbuild_3d c = configbuild_3d_kit();
    c.library = "gles_no_surface.dll";
    write_config(c);
    gvm_3d_init(&ctx);
    EXPECT_EQ(gvm_3d_is_ready(), 0);  // its pxl_enable fills nothing
    EXPECT_EQ(settings.transition_effects, 0);
    // The library is gone again; load it to read its counters.
    plat_library* lib = plat_load_library("gles_no_surface.dll");
    ASSERT_NE(lib, nullptr);
    // The symbols are the addresses of counters inside the library, not functions, so they are
    // read through a pointer.
    const auto* enabled = static_cast<const int32_t*>(plat_library_symbol(lib, "gles_no_surface_enable_calls"));
    const auto* off = static_cast<const int32_t*>(plat_library_symbol(lib, "gles_no_surface_off_surface_calls"));
    ASSERT_NE(enabled, nullptr);
    ASSERT_NE(off, nullptr);
    EXPECT_EQ(*off, 0);
    // Frees the library last, because both pointers point into it.
    plat_free_library(lib);
}

TEST_F(Renderer3d, OffSurfaceEntriesFollowTheirByte) {
    GVM_NEED_GL(gl_test::device(2, 32));
    const auto recorded = gl_test::entry<void (*)(int32_t*, int32_t*, int32_t*)>("gvmgles_recorded");
    ASSERT_NE(recorded, nullptr);
    configbuild_3d c = configbuild_3d_kit();
    // Byte 0x27 of the block switches the off-surface entries. At 0 set_surface stays null, though
    // the same library offers the entry, as the second start shows.
    c.block[0x27] = 0;
    write_config(c);
    gvm_3d_init(&ctx);
    ASSERT_EQ(gvm_3d_is_ready(), 1);
    EXPECT_EQ(gvm_3d_state().set_surface, nullptr);
    gvm_3d_shutdown();
    write_config(configbuild_3d_kit());
    gvm_3d_init(&ctx);
    ASSERT_EQ(gvm_3d_is_ready(), 1);
    EXPECT_NE(gvm_3d_state().set_surface, nullptr);
    int32_t flag = 0;
    // Asks the library itself whether it was told, beyond the pointer being set. Null stands for
    // the two values this test does not need.
    recorded(&flag, nullptr, nullptr);
    EXPECT_EQ(flag, 1);
}

}  // namespace
