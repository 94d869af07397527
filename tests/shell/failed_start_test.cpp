// Start-ups that end early, and the fall-backs start-up takes on the way.
#include <algorithm>
#include <cstring>
#include <map>

#include "engine/mapdb/mdb_state.h"
#include "headless_run.h"
#include "hmi/toolkit/app_context.h"
#include "hmi/toolkit/memory.h"
#include "hmi/toolkit/text/ui_text.h"
#include "shell/start/records.h"
#include "tests/engine/mapdb/mapdb_fixture.h"
#include "tools/mapbuild/lib/pictures/image_index_builder.h"

namespace {
// The start steps that take something, in the order start-up takes them.
const std::vector<std::string> k_start_steps = {"records",    "card_watch",   "window",  "recognizer", "graphics",
                                                "backlight",  "work_buffers", "gesture", "customer",   "jpeg_thread",
                                                "map_buffer", "engine",       "params",  "speech",     "skin"};

// The releases a run noted, in their order.
std::vector<std::string> releases(const std::vector<std::string>& trace) {
    std::vector<std::string> out;
    for (const std::string& t : trace)
        if (t.rfind("release ", 0) == 0) out.push_back(t.substr(8));
    return out;
}

// Every step up to last, the last first.
std::vector<std::string> started_up_to(const std::string& last) {
    auto end = std::find(k_start_steps.begin(), k_start_steps.end(), last);
    EXPECT_NE(end, k_start_steps.end()) << last;
    std::vector<std::string> out(k_start_steps.begin(), end + (end == k_start_steps.end() ? 0 : 1));
    std::reverse(out.begin(), out.end());
    return out;
}
}  // namespace

// A start that ends early gives back exactly what its steps took, the last
// first, and leaves no thread, open file or block of the arena behind: a
// host may call the entry again.
TEST_F(HeadlessRun, FailedStartGivesBackWhatItTook) {
    struct row {
        const char* what;
        int present;  // 0 nothing, 1 the configuration, 2 every file
        std::map<std::string, int> answers;
        int display_width;
        int rc;
        const char* last_step;
        const char* message;            // a part of what the user was told
        const char* removed = nullptr;  // a file of the data folder taken away after it was written
        const char* junk = nullptr;     // a file of the data folder overwritten with junk
        const char* orientation = "1";  // configuration field 72
    };
    constexpr const char* pack = "RES_800x480_H/BrenvoraNaviMain.dll";
    const row rows[] = {
        {"no configuration", 0, {}, 800, -1, "records", "配置文件不存在或被破坏"},
        {"no window", 2, {}, 0, 0, "card_watch", ""},
        {"no map data", 1, {}, 800, -1, "engine", "Invalid Program(1)!"},
        {"a required file missing", 2, {}, 800, -1, "engine", "VOICEWAVH.VPK文件被删除", "VOICEWAVH.VPK"},
        {"no skin, landscape first", 2, {}, 800, -1, "skin", "System Initialization failed1!", nullptr, pack, "1"},
        {"no skin, portrait first", 2, {}, 800, -1, "skin", "System Initialization failed2!", nullptr, pack, "0"},
    };
    for (const row& c : rows) {
        SCOPED_TRACE(c.what);
        config_written_ = false;
        if (c.present == 1) config_present();
        if (c.present == 2) data_present();
        if (c.removed) std::filesystem::remove(dir_ + "/data/" + c.removed);
        if (c.junk) std::ofstream(dir_ + "/data/" + c.junk, std::ios::binary | std::ios::trunc) << "not a pack";
        set_field(72, c.orientation);
        gvm_seam().answers = c.answers;
        platform_tweak_ = [&](plat_config& cfg) { cfg.width = c.display_width; };
        set_field(80, "1");  // the blocks after the configuration from the arena, so that none can hide
        headless_result r = run("+500 quit\n");
        EXPECT_EQ(r.rc, c.rc);
        EXPECT_NE(r.messages.find(c.message), std::string::npos) << r.messages;
        if (c.junk) {
            // The message box names no reason; the log names the pack and why.
            EXPECT_NE(r.messages.find("BrenvoraNaviMain.dll: not a resource pack (format tag) (2)"), std::string::npos)
                << r.messages;
        }
        EXPECT_EQ(releases(r.trace), started_up_to(c.last_step));
        EXPECT_EQ(r.threads_left, 0);
        EXPECT_EQ(r.files_left, std::vector<std::string>{});
        EXPECT_EQ(gvm_hmi_arena_info().use_count, 0);
        EXPECT_EQ(gvm_hmi_get_settings(), nullptr);
        EXPECT_EQ(gvm_hmi_shell().start_reached, gvm_start_step::none);
        std::filesystem::remove_all(dir_ + "/data");
        std::filesystem::create_directories(dir_ + "/data");
    }
}

// The map-data buffer that cannot be had ends the start at its own step.
TEST_F(HeadlessRun, MapDataBufferMissingGivesBackTheStepsBefore) {
    data_present();
    set_field(80, "1");
    gvm_hmi_config().memory_mode = 1;
    void* filler = AllocMemory(GVM_ARENA_SIZE - 5 * 1048576);
    ASSERT_NE(filler, nullptr);
    headless_result r = run("+500 quit\n");
    EXPECT_EQ(r.rc, -1);
    EXPECT_EQ(releases(r.trace), started_up_to("map_buffer"));
    EXPECT_EQ(r.threads_left, 0) << "the JPEG decoder stopped";
    gvm_hmi_free_memory(filler);
}

// A complete run gives everything back through its shutdown, and nothing
// through the release of a failed start.
TEST_F(HeadlessRun, CompleteRunLeavesNothingBehind) {
    data_present();
    headless_result r = run("+500 quit\n");
    EXPECT_EQ(r.rc, 0);
    EXPECT_EQ(releases(r.trace), std::vector<std::string>{});
    EXPECT_EQ(r.threads_left, 0);
    EXPECT_EQ(r.files_left, std::vector<std::string>{});
    EXPECT_EQ(gvm_hmi_shell().start_reached, gvm_start_step::none);
}

// With no program folder the install and data folders are the storage card.
TEST_F(HeadlessRun, NoProgramFolderFallsBackToTheStorageCard) {
    data_present();
    platform_tweak_ = [](plat_config& cfg) { cfg.module_path = "\\navi.exe"; };
    headless_result r = run("+500 quit\n");
    EXPECT_EQ(r.rc, 0) << r.messages;
    EXPECT_STREQ(gvm_hmi_shell().install_folder, "\\Storage Card");
    EXPECT_STREQ(gvm_hmi_get_app_context()->data_folder, gvm_hmi_storage_card_path());
}

// The image set follows the screen size, with the 801 x 480 set behind a
// missing 800 x 480 one in landscape: on a kit with an 800 x 480 set and on
// one without.
TEST(ImageSet, ChosenByScreenSize) {
    auto kit = [](std::vector<mapbuild_image_size> sizes) {
        mapbuild_model m = mapbuild_demo_model();
        mapbuild_image_index index;
        index.sizes = sizes;
        index.keys = {0, 1};
        m.image_index = mapbuild_image_index_bytes(index);
        for (const auto& s : sizes)
            m.image_files[mapbuild_image_set_name(s.set_id, false)] = mapbuild_image_set_bytes({}, 0);
        return m;
    };
    const mapbuild_model with = kit({{1, 800, 480}, {3, 400, 240}, {4, 160, 160}, {5, 320, 320}, {6, 480, 272}});
    const mapbuild_model without = kit({{2, 801, 480}, {6, 480, 272}});
    struct row {
        const mapbuild_model* kit;
        int orientation;
        int width, height;
        int result;
        int32_t set_id;
    };
    const row rows[] = {
        {&with, 1, 800, 480, 0, 1},       {&without, 1, 800, 480, 0, 2},
        {&without, 0, 800, 480, 205, -1},  // no fall-back outside landscape
        {&with, 0, 800, 480, 0, 1},       {&with, 1, 480, 272, 0, 6},
        {&with, 0, 240, 320, 0, 4},       {&with, -1, 320, 240, 0, 4},
        {&with, -1, 640, 480, 0, 5},      {&with, 0, 480, 640, 0, 5},
        {&with, -1, 400, 234, 0, 3},      {&with, 1, 400, 234, 0, 3},
        {&without, 0, 240, 320, 205, -1},
    };
    gvm_hmi_alloc_app_context();
    for (const row& c : rows) {
        mapdb_test::map_set set("image_set_choice", *c.kit);
        ASSERT_EQ(set.open(), 0);
        gvm_hmi_config() = gvm_config{};
        gvm_hmi_config().orientation = c.orientation;
        gvm_hmi_get_app_context()->screen_width = static_cast<uint16_t>(c.width);
        gvm_hmi_get_app_context()->screen_height = static_cast<uint16_t>(c.height);
        EXPECT_EQ(gvm_hmi_select_image_set(), c.result) << c.width << "x" << c.height << " " << c.orientation;
        EXPECT_EQ(gvm_mdb_current_state()->image.set_id, c.set_id)
            << c.width << "x" << c.height << " " << c.orientation;
    }
    gvm_hmi_config() = gvm_config{};
    gvm_hmi_free_module_blocks();
    gvm_hmi_free_settings();
}

// The sub-folder switch stays inside the 128-byte data folder: a joined
// path that does not fit leaves the folder as it was, and the restore puts
// back the configured folder, else the install folder.
TEST(DataSubfolder, StaysInsideItsField) {
    struct row {
        size_t folder_length;
        const char* sub;
        bool joined;
    };
    const row rows[] = {
        {20, "POI_DATA", true},   {118, "POI_DATA", true},  // 118 + 1 + 8 = 127 bytes and the end
        {119, "POI_DATA", false}, {127, "PT_DATA", false}, {20, "", true},
    };
    gvm_app_context ctx{};
    for (const row& c : rows) {
        std::string folder = "\\" + std::string(c.folder_length - 1, 'd');
        std::memcpy(ctx.data_folder, folder.c_str(), folder.size() + 1);
        gvm_hmi_enter_data_subfolder(&ctx, c.sub);
        EXPECT_EQ(std::string(ctx.data_folder), c.joined ? folder + "\\" + c.sub : folder)
            << c.folder_length << " " << c.sub;
    }
    gvm_hmi_shell() = gvm_shell_state{};
    std::strcpy(gvm_hmi_shell().install_folder, "\\Storage Card\\navi");
    gvm_hmi_config() = gvm_config{};
    gvm_hmi_restore_data_folder(&ctx);
    EXPECT_STREQ(ctx.data_folder, "\\Storage Card\\navi");
    std::strcpy(gvm_hmi_config().data_folder, "\\Maps");
    gvm_hmi_restore_data_folder(&ctx);
    EXPECT_STREQ(ctx.data_folder, "\\Maps");
    gvm_hmi_config() = gvm_config{};
    gvm_hmi_shell() = gvm_shell_state{};
}
