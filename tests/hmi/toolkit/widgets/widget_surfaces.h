#pragma once
// Real surfaces for the button and dialog tests: a headless 320 x 240
// display with a window, fonts written by the font builder from the
// synthetic glyphs of the font tests (the labels' characters included), and
// the built-in layout of that size.
#include <string>

#include "engine/base/raster/gdi.h"
#include "engine/base/raster/raster.h"
#include "engine/base/raster/surface.h"
#include "hmi/toolkit/packs/memory_pictures.h"
#include "hmi/toolkit/screens/screens.h"
#include "hmi/toolkit/toolkit.h"
#include "hmi/toolkit/widgets/buttons.h"
#include "hmi/toolkit/widgets/text_buttons.h"
#include "shell/params/config.h"
#include "tests/engine/base/fonts/font_fixture.h"

namespace widget_test {

constexpr int k_w = 320, k_h = 240, k_slot = 2;
constexpr uint32_t k_ground = 0x102030;  // what the screen holds before a test draws

inline intptr_t quiet_proc(plat_window* w, uint32_t m, uintptr_t wp, intptr_t lp) {
    return plat_def_window_proc(w, m, wp, lp);
}

class WidgetSurfaces : public font_test::FontFolder {
  protected:
    void SetUp() override {
        FontFolder::SetUp();
        if (HasFatalFailure()) return;
        gvm_fontbuild::build_options o = font_test::small_options();
        for (char16_t c : std::u16string(u"确定取消接受不菜单返回提示选择才能正确进入导航系统")) o.cjk.push_back(c);
        build(o);
        window_ = plat_create_window("W", "W", &quiet_proc);
        gvm_gdi_set_surface_layout("2110");
        gvm_gdi_set_display(k_w, k_h, window_);
        gvm_gdi_startup();
        ASSERT_NE(gvm_gdi_get_surface_pixels(k_slot), nullptr);
        gvm_hmi_set_resolution_class(1);
        gvm_hmi_load_landscape_skin(0);
        gvm_hmi_config() = gvm_config{};
        gvm_hmi_clear_buttons();
        gvm_hmi_set_special_button_images(0, 0);
        ground();
    }
    void TearDown() override {
        gvm_hmi_clear_buttons();
        gvm_hmi_free_text_buttons();
        gvm_hmi_picture_free_all();
        gvm_hmi_config() = gvm_config{};
        gvm_hmi_set_current_screen(GVM_SCREEN_NONE);
        gvm_gdi_shutdown();
        FontFolder::TearDown();
    }
    void ground() { gvm_gdi_fill_surface(k_ground & 0xFF, (k_ground >> 8) & 0xFF, k_ground >> 16, k_slot); }
    static uint16_t px(int x, int y) { return gvm_gdi_get_surface_pixels(k_slot)[y * k_w + x]; }
    static uint16_t c565(uint32_t colour) { return gvm_gdi_rgb_to_565(colour); }
    // Pixels of the colour inside the rectangle (bounds included).
    static int count(uint16_t colour, int x0, int y0, int x1, int y1) {
        int n = 0;
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) n += px(x, y) == colour;
        return n;
    }
    plat_window* window_ = nullptr;
};

}  // namespace widget_test
