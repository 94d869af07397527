#pragma once
// The view state's canvas set to the map display (slot 2, 800 x 480) with
// a one-pixel pen, for pixel tests of the patterned lines and arrows.  A
// failing test leaves the display as a PNG in $GVM_TEST_OUT.
#include <string>
#include <vector>

#include "engine/base/raster/canvas.h"
#include "engine/base/raster/line_raster.h"
#include "engine/base/raster/surface.h"
#include "tests/engine/render/view/view_fixture.h"

namespace line_test {

constexpr int k_slot = 2;
constexpr uint16_t k_background = 0x0000;
constexpr uint32_t k_pen = 0x0000FF;      // red
constexpr uint32_t k_outline = 0xFF0000;  // blue
constexpr uint16_t k_pen565 = 0xF800;
constexpr uint16_t k_outline565 = 0x001F;

class LineTest : public view_test::SurfaceTest {
  protected:
    gvm_canvas* c = nullptr;
    void SetUp() override {
        SurfaceTest::SetUp();
        c = &state()->canvas;
        gvm_gdi_canvas_set_size(c, 800, 480);
        gvm_gdi_canvas_set_clip(c, 0, 0, 800, 480);
        gvm_gdi_canvas_set_pen_rgb(c, k_pen, 1, 0, -1, 0);
        clear();
    }
    void clear() {
        uint16_t* p = pixels(k_slot);
        std::fill(p, p + 800 * 480, k_background);
    }
    uint16_t at(int x, int y) { return pixels(k_slot)[y * 800 + x]; }
    bool painted(int x, int y) { return at(x, y) != k_background; }
    // The painted columns of a row (or rows of a column) from a to b.
    std::vector<int> painted_row(int y, int a, int b) {
        std::vector<int> out;
        for (int x = a; x <= b; ++x)
            if (painted(x, y)) out.push_back(x);
        return out;
    }
    std::vector<int> painted_column(int x, int a, int b) {
        std::vector<int> out;
        for (int y = a; y <= b; ++y)
            if (painted(x, y)) out.push_back(y);
        return out;
    }
};

inline std::vector<int> span(int a, int b) {
    std::vector<int> v;
    for (int i = a; i <= b; ++i) v.push_back(i);
    return v;
}
inline std::vector<int> join(std::initializer_list<std::vector<int>> parts) {
    std::vector<int> v;
    for (const auto& p : parts) v.insert(v.end(), p.begin(), p.end());
    return v;
}

}  // namespace line_test
