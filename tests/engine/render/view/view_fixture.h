#pragma once
// An application context of an 800 x 480 screen (180 dots per inch) with its
// view state, installed for the engine calls that take no context; with
// surfaces, the layout "2110": a render surface of twice the screen (slot 1),
// the map display (2) and the junction surface (3).  A test that fails
// leaves the map display as a PNG in $GVM_TEST_OUT.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "engine/base/app_context.h"
#include "engine/base/raster/surface.h"
#include "engine/base/records/app_records.h"
#include "engine/render/view/view_record.h"
#include "engine/render/view/view_state.h"
#include "platform/platform.h"

namespace view_test {

constexpr int32_t k_x = 410600000;
constexpr int32_t k_y = 81160000;

class ViewTest : public ::testing::Test {
  protected:
    std::unique_ptr<gvm_app_context> ctx = std::make_unique<gvm_app_context>();
    std::unique_ptr<gvm_settings> settings = std::make_unique<gvm_settings>();
    std::unique_ptr<gvm_nav_state> nav = std::make_unique<gvm_nav_state>();
    std::unique_ptr<uint64_t[]> block = std::make_unique<uint64_t[]>(GVM_MD_STATE_SIZE / 8);

    void SetUp() override {
        ctx->screen_width = 800;
        ctx->screen_height = 480;
        ctx->view_size[0] = ctx->view_size[1] = 180;
        ctx->render_slot = 1;
        ctx->display_slot = 2;
        ctx->junction_slot = 3;
        ctx->settings = settings.get();
        ctx->nav = nav.get();
        ctx->display = &nav->display;
        ctx->view_state = block.get();
        gvm_sys_set_app_context(ctx.get());
        ASSERT_EQ(gvm_md_init_state(ctx.get()), 0);
    }
    void TearDown() override { gvm_sys_set_app_context(nullptr); }

    gvm_view_state* state() { return gvm_md_view_state(ctx.get()); }

    // A view record of the whole screen, its centre at (sx, sy).
    gvm_view_record record(int32_t scale, int16_t angle, uint16_t perspective = 0, int16_t tilt = 0, int16_t sx = 400,
                           int16_t sy = 240, int32_t cx = k_x, int32_t cy = k_y) {
        gvm_screen_rect_record r{0, 0, 799, 479, sx, sy};
        gvm_view_record v{};
        uint16_t mode = 0;
        gvm_md_build_view_record(cx, cy, &r, scale, angle, perspective, tilt, &v, &mode);
        EXPECT_EQ(mode, static_cast<uint16_t>(v.mode));
        return v;
    }
};

class SurfaceTest : public ViewTest {
  protected:
    void SetUp() override {
        ViewTest::SetUp();
        gvm_gdi_set_surface_layout("2110");
        gvm_gdi_set_display(800, 480, nullptr);
        ASSERT_NE(gvm_gdi_create_surfaces(800, 480), nullptr);
    }
    void TearDown() override {
        if (HasFailure()) save(2, ::testing::UnitTest::GetInstance()->current_test_info()->name());
        gvm_gdi_free_surfaces();
        ViewTest::TearDown();
    }
    static uint16_t* pixels(int slot) { return gvm_gdi_get_surface_pixels(slot); }
    static int width(int slot) { return gvm_gdi_drawable_slot(slot)->width; }
    static int height(int slot) { return gvm_gdi_drawable_slot(slot)->height; }
    static void save(int slot, const std::string& name) {
        const char* out = std::getenv("GVM_TEST_OUT");
        const std::string path = std::string(out ? out : "/tmp") + "/view_" + name + ".png";
        plat_write_png_rgb565(path.c_str(), pixels(slot), width(slot), height(slot),
                              static_cast<size_t>(width(slot)) * 2);
    }
};

}  // namespace view_test
