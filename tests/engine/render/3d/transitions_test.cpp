// The software transitions against references computed here at every
// presented step, pixel for pixel; the fade's blend at the 5/6/5 extremes;
// the screen texture in its three modes; when a request does nothing.
#include "engine/render/3d/transitions.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

#include "engine/base/app_context.h"
#include "engine/base/raster/surface.h"
#include "engine/base/records/app_records.h"
#include "engine/render/3d/renderer_3d.h"
#include "engine/render/render_hooks.h"
#include "tools/configbuild/lib/config3d_builder.h"

namespace {

constexpr int k_screen_w = 800, k_screen_h = 480;
// Holds one full copy of the display surface for each presentation, in order. It only grows during
// a test, so a test that runs several effects clears it between runs.
std::vector<std::vector<uint16_t>> g_presented;

// One column changes the colour by 217 and one row by 403, modulo 65,536, so a picture shifted by
// a single pixel fails the comparison.
uint16_t old_at(int x, int y) { return static_cast<uint16_t>((x * 7 + y * 13) * 31); }
// The difference goes negative towards the bottom right, down to 65,535 - 276,896, and the cast
// wraps it modulo 65,536.
uint16_t new_at(int x, int y) { return static_cast<uint16_t>(0xFFFF - (x * 3 + y * 29) * 17); }

// Fixture that sets up the shared module state by hand and records what the transitions present.
// The state is global, so each test starts from SetUp's values and TearDown must put everything
// back.
class Transitions : public ::testing::Test {
  protected:
    gvm_app_context ctx{};
    gvm_settings settings{};

    void SetUp() override {
        gvm_gdi_set_surface_layout("2110");
        gvm_gdi_set_display(k_screen_w, k_screen_h, nullptr);
        ASSERT_NE(gvm_gdi_create_surfaces(k_screen_w, k_screen_h), nullptr);
        ctx.screen_width = k_screen_w;
        ctx.screen_height = k_screen_h;
        // Must match the slot that screen() reads, or the tests would paint a different surface
        // from the display one.
        ctx.display_slot = 2;
        ctx.settings = &settings;
        settings.transition_effects = 1;
        gvm_sys_set_app_context(&ctx);
        gvm_3d_module& st = gvm_3d_state();
        st.ctx = &ctx;
        st.ready = 1;
        st.capture_size = static_cast<size_t>(k_screen_w) * k_screen_h * 2;
        // Allocated with malloc because TearDown hands both buffers to free.
        st.capture_a = static_cast<uint16_t*>(std::malloc(st.capture_size));
        st.capture_b = static_cast<uint16_t*>(std::malloc(st.capture_size));
        g_presented.clear();
        gvm_md_ui_hooks hooks;
        hooks.present_frame = [](int slot, int) {
            // The pixels are copied at the moment of presentation, because the surface is painted
            // again afterwards.
            const uint16_t* px = gvm_gdi_get_surface_pixels(slot);
            g_presented.emplace_back(px, px + static_cast<size_t>(k_screen_w) * k_screen_h);
        };
        gvm_md_set_ui_hooks(hooks);
        configure(configbuild_3d_kit());
    }
    void TearDown() override {
        // The buffers and the configuration are released before the state is overwritten, since
        // the assignment below drops the only pointers to them.
        gvm_3d_module& st = gvm_3d_state();
        std::free(st.capture_a);
        std::free(st.capture_b);
        gvm_3d_config_release(&st.config);
        st = gvm_3d_module{};
        gvm_md_set_ui_hooks({});
        // ctx is a member of the fixture and dies with it, so the global pointer must not outlive
        // the test.
        gvm_sys_set_app_context(nullptr);
        gvm_gdi_free_surfaces();
    }
    void configure(const configbuild_3d& c) {
        const std::vector<uint8_t> bytes = configbuild_3d_bytes(c);
        // A failed ASSERT here leaves only this helper; the calling test carries on with the
        // failure recorded.
        ASSERT_EQ(gvm_3d_config_parse(bytes.data(), bytes.size(), &gvm_3d_state().config), gvm_3d_config_status::ok);
    }
    static uint16_t* screen() { return gvm_gdi_get_surface_pixels(2); }
    static void paint(uint16_t (*f)(int, int)) {
        for (int y = 0; y < k_screen_h; ++y)
            for (int x = 0; x < k_screen_w; ++x) screen()[y * k_screen_w + x] = f(x, y);
    }
    // Old picture requested, new picture drawn, then the presentation runs it.
    void run(int kind) {
        paint(old_at);
        // The request has to fall between the two paints: the old picture is taken from the screen
        // as it stands now, the new one when the transition runs.
        gvm_3d_request_transition(kind);
        paint(new_at);
        gvm_3d_run_transition();
    }
    // Every presented frame against the reference of its step, and the
    // screen left with the new picture.
    void expect_steps(const std::vector<int>& steps, const std::function<uint16_t(int, int, int)>& reference) {
        // Stops before the loop below could index a frame that was never presented.
        ASSERT_EQ(g_presented.size(), steps.size());
        for (size_t i = 0; i < steps.size(); ++i) {
            // Limits the report to three pixels a step; a wrong effect could otherwise log 384,000
            // failures.
            int wrong = 0;
            for (int y = 0; y < k_screen_h && wrong < 3; ++y)
                for (int x = 0; x < k_screen_w && wrong < 3; ++x) {
                    const uint16_t want = reference(steps[i], x, y);
                    if (g_presented[i][y * k_screen_w + x] != want) {
                        ADD_FAILURE() << "step " << i << " (" << steps[i] << ") at " << x << "," << y;
                        ++wrong;
                    }
                }
        }
        for (int y = 0; y < k_screen_h; y += 7)
            for (int x = 0; x < k_screen_w; x += 5) ASSERT_EQ(screen()[y * k_screen_w + x], new_at(x, y));
    }
};

TEST_F(Transitions, EachSoftwareEffectStepByStep) {
    configbuild_3d c = configbuild_3d_kit();
    c.steps[0] = {1, 250, 799, 800, 2000};  // 2000 clamps to the width
    // The last step clamps to 800, which presents the whole old picture. The screen check in
    // expect_steps therefore also proves that the new picture is put back after the final step.
    c.steps[1] = {0, 13, 800, 4000};
    c.steps[2] = {0, 1, 16, 31, 32, 99};  // 99 clamps to 32
    c.steps[3] = {1, 240, 480, 65535};
    c.steps[4] = {7, 479, 600};
    configure(c);
    const auto clamp = [](const std::vector<uint16_t>& t, int limit) {
        std::vector<int> v;
        // A clamped value is kept even if it repeats the one before: 800 and 2000 both become 800
        // and are expected as two frames.
        for (uint16_t s : t) v.push_back(std::min<int>(s, limit));
        return v;
    };
    // Kind 1 reads table 0, and so on up to kind 5 with table 4. At step 250 column 0 shows column
    // 550 of the new picture, and columns from 250 on still show the old.
    run(1);
    expect_steps(clamp(c.steps[0], k_screen_w),
                 [](int v, int x, int y) { return x < v ? new_at(k_screen_w - v + x, y) : old_at(x, y); });
    g_presented.clear();
    // The old picture's right edge sits at column v: at step 13 columns 0 to 12 show old columns
    // 787 to 799.
    run(2);
    expect_steps(clamp(c.steps[1], k_screen_w),
                 [](int v, int x, int y) { return x < v ? old_at(k_screen_w - v + x, y) : new_at(x, y); });
    g_presented.clear();
    run(3);
    // The reference calls the engine's own blend, so this checks the steps and the pictures used;
    // the blend's arithmetic has its own test below.
    expect_steps(clamp(c.steps[2], 32), [](int v, int x, int y) {
        return gvm_3d_blend_565(old_at(x, y), new_at(x, y), static_cast<uint32_t>(v));
    });
    g_presented.clear();
    // At step 240 row 0 shows row 240 of the new picture and row 239 its last row.
    run(4);
    expect_steps(clamp(c.steps[3], k_screen_h),
                 [](int v, int x, int y) { return y < v ? new_at(x, k_screen_h - v + y) : old_at(x, y); });
    g_presented.clear();
    run(5);
    expect_steps(clamp(c.steps[4], k_screen_h),
                 [](int v, int x, int y) { return y < v ? old_at(x, k_screen_h - v + y) : new_at(x, y); });
}

TEST_F(Transitions, TheFadeBlendsEachChannelOnItsOwn) {
    // The weight v counts in 32nds of b, and results round down. Halfway from black to white gives
    // 15, 31, 15, which is 0x7BEF; red 31 at v = 1 gives 31 x 31 / 32 = 30, and blue 31 / 32 = 0,
    // hence 0xF000.
    const struct {
        uint16_t a, b;
        uint32_t v;
        uint16_t want;
    } cases[] = {
        {0x0000, 0xFFFF, 0, 0x0000},  {0x0000, 0xFFFF, 32, 0xFFFF}, {0xFFFF, 0x0000, 32, 0x0000},
        {0xFFFF, 0x0000, 0, 0xFFFF},  {0x0000, 0xFFFF, 16, 0x7BEF}, {0xF800, 0x001F, 16, 0x780F},
        {0x07E0, 0x0000, 16, 0x03E0}, {0x1234, 0x1234, 7, 0x1234},  {0xFFFF, 0x0000, 16, 0x7BEF},
        {0xF800, 0x001F, 1, 0xF000},  {0x001F, 0xF800, 31, 0xF000},
    };
    for (const auto& c : cases) EXPECT_EQ(gvm_3d_blend_565(c.a, c.b, c.v), c.want) << c.a << " " << c.b << " " << c.v;
    // The last step of 32 is an exact copy of the new picture.
    for (uint32_t p = 0; p < 0x10000; p += 97) EXPECT_EQ(gvm_3d_blend_565(0x5A5A, static_cast<uint16_t>(p), 32), p);
}

TEST_F(Transitions, TheLastRequestBeforeAPresentationWins) {
    paint(old_at);
    gvm_3d_request_transition(1);
    paint([](int x, int y) { return static_cast<uint16_t>(old_at(x, y) ^ 0x5555); });
    gvm_3d_request_transition(3);
    paint(new_at);
    gvm_3d_run_transition();
    ASSERT_EQ(g_presented.size(), 20u);  // the kit's fade
    // Pixel 5 of the first step tells the two requests apart: the expected blend starts from the
    // picture on screen at the second request, not the first.
    EXPECT_EQ(g_presented[0][5], gvm_3d_blend_565(old_at(5, 0) ^ 0x5555, new_at(5, 0), 1));
    g_presented.clear();
    gvm_3d_run_transition();  // taken: nothing left
    EXPECT_TRUE(g_presented.empty());
    gvm_3d_request_transition(2);
    // Kind 0 cancels the pending request.
    gvm_3d_request_transition(0);
    gvm_3d_run_transition();
    EXPECT_TRUE(g_presented.empty());
}

TEST_F(Transitions, AnEmptyTableShowsTheNewScreenAtOnce) {
    configbuild_3d c;
    ASSERT_TRUE(configbuild_3d_variant("empty-tables", &c));
    configure(c);
    run(3);
    EXPECT_TRUE(g_presented.empty());
    // Pixel 1234 is column 434 of row 1.
    EXPECT_EQ(screen()[1234], new_at(1234 % k_screen_w, 1234 / k_screen_w));
}

TEST_F(Transitions, RequestsDoNothingWhenNotReadySwitchedOffOrBlocked) {
    // Each entry breaks one condition only, and the loop restores all of them afterwards, so no
    // entry can pass because of an earlier one.
    const std::function<void()> states[] = {
        [] { gvm_3d_state().ready = 0; },
        [this] { settings.transition_effects = 0; },
        [] { gvm_3d_state().config.block[0x23] = 1; },
        [] { gvm_3d_state().config.block[0x25] = 1; },
        [this] { ctx.screen_width = 1024; },  // the layout's screen is not the display surface
    };
    for (const auto& set : states) {
        set();
        run(1);
        EXPECT_TRUE(g_presented.empty());
        EXPECT_EQ(gvm_3d_state().pending_kind, 0);
        gvm_3d_state().ready = 1;
        settings.transition_effects = 1;
        ctx.screen_width = k_screen_w;
        gvm_3d_state().config.block[0x23] = gvm_3d_state().config.block[0x25] = 0;
    }
}

TEST_F(Transitions, ScreenTexturesPlainFlippedAndMirrored) {
    // A screen whose 2 x 2 blocks are one colour: the 400 x 240 scale keeps
    // every block's colour.
    paint([](int x, int y) { return static_cast<uint16_t>((x / 2) * 3 + (y / 2) * 1021); });
    // The fill is not 0, so a border pixel left unwritten in the first mode shows up.
    std::vector<uint16_t> tex(GVM_3D_TEXTURE_W * GVM_3D_TEXTURE_H + 400 * 240, 0xAAAA);
    for (int mode : {0, 1, 2}) {
        gvm_3d_make_screen_texture(tex.data(), mode);
        for (int r = 0; r < GVM_3D_TEXTURE_H; ++r) {
            for (int c = 0; c < GVM_3D_TEXTURE_W; ++c) {
                const uint16_t got = tex[r * GVM_3D_TEXTURE_W + c];
                // The 400 x 240 picture sits at column 56, row 8, and ends before column 456 and
                // row 248; everything around it must be black.
                if (r < 8 || r >= 248 || c < 56 || c >= 456) {
                    ASSERT_EQ(got, 0) << mode << " " << c << "," << r;
                    continue;
                }
                // Maps the texel back to its 2 x 2 screen block. Texel (56, 8) expects block (0,
                // 0) in mode 0, block (0, 239) in mode 1 and block (399, 0), colour 1197, in mode
                // 2.
                int sr = r - 8, sc = c - 56;
                if (mode == 1) sr = 239 - sr;
                if (mode == 2) sc = 399 - sc;
                ASSERT_EQ(got, static_cast<uint16_t>(sc * 3 + sr * 1021)) << mode << " " << c << "," << r;
            }
        }
    }
}

}  // namespace
