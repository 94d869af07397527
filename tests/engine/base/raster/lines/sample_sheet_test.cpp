// Draws the sample sheet of the rasterisers (roads of every width with caps,
// outlines, joins, arrows, dashes and anti-aliasing) into a surface slot and
// writes it to $GVM_TEST_OUT/rasteriser_sample_sheet.png.
#include "frame.h"

#include "engine/base/raster/gdi.h"

#include <cstdlib>
#include <filesystem>

namespace {

constexpr int k_w = 480, k_h = 400, k_slot = 2;

uint32_t rgb(int r, int g, int b) { return static_cast<uint32_t>(r | (g << 8) | (b << 16)); }

std::vector<gvm_screen_point> zigzag(int x, int y, int n, int dx, int dy) {
    std::vector<gvm_screen_point> p;
    for (int i = 0; i < n; ++i) p.push_back({x + i * dx, y + ((i & 1) ? dy : 0)});
    return p;
}

class SampleSheet : public ::testing::Test {
  protected:
    std::unique_ptr<gvm_canvas> c = std::make_unique<gvm_canvas>();
    uint16_t* px = nullptr;
    uint16_t bg = 0;

    void SetUp() override {
        gvm_gdi_set_surface_layout("2110");
        gvm_gdi_set_display(k_w, k_h, nullptr);
        gvm_gdi_startup();
        // Map backgrounds keep bit 0 clear (the lowest blue bit): the span flush
        // reads it as the edge tag.
        gvm_gdi_clear_surface(238, 234, 208, k_slot);
        gvm_gdi_set_draw_style(rgb(40, 40, 40), rgb(70, 70, 70), 1, k_slot);
        px = gvm_gdi_get_surface_pixels(k_slot);
        ASSERT_NE(px, nullptr);
        bg = px[0];
        ASSERT_EQ(bg & 1, 0);
        gvm_gdi_canvas_init(c.get());
        gvm_gdi_canvas_set_size(c.get(), k_w, k_h);
        gvm_gdi_canvas_set_clip(c.get(), 0, 0, k_w, k_h);
        c->background_colour = bg;
        c->arrow_slot = k_slot;
    }
    void TearDown() override { gvm_gdi_shutdown(); }

    int changed(int x0, int y0, int x1, int y1) const {
        int n = 0;
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) n += px[y * k_w + x] != bg;
        return n;
    }
};

}  // namespace

TEST_F(SampleSheet, RoadsOfEveryWidth) {
    // Thick lines: widths 1..17 with outlines, joins and round caps; the
    // widest with one-way arrows.
    const int widths[] = {1, 3, 5, 7, 9, 13, 17};
    for (int i = 0; i < 7; ++i) {
        gvm_gdi_canvas_set_pen_rgb(c.get(), rgb(255, 214, 90), widths[i], 0, rgb(150, 110, 40), i == 0 ? 0 : 2);
        auto p = zigzag(15 + i * 65, 20, 3, 22, 40);
        gvm_gdi_canvas_draw_polyline(c.get(), k_slot, p.data(), 3, 0);
    }
    gvm_gdi_canvas_set_pen_rgb(c.get(), rgb(255, 255, 255), 13, 0, rgb(120, 120, 120), 2);
    const gvm_screen_point arrow_road[] = {{10, 85}, {250, 85}, {465, 110}};
    gvm_gdi_canvas_draw_polyline(c.get(), k_slot, arrow_road, 3, 1);
    EXPECT_GT(changed(10, 10, 470, 120), 3000);

    // Shaded styles 1, 2 and 3 crossing a plain road of the same colour.
    for (int style = 1; style <= 3; ++style) {
        c->display_line_style = static_cast<uint16_t>(style);
        gvm_gdi_canvas_set_pen_rgb(c.get(), rgb(120, 170, 240), 11, 0, rgb(30, 60, 140), 2);
        const gvm_screen_point p[] = {
            {20 + (style - 1) * 150, 175}, {70 + (style - 1) * 150, 135}, {150 + (style - 1) * 150, 160}};
        gvm_gdi_canvas_draw_polyline(c.get(), k_slot, p, 3, 0);
    }
    c->display_line_style = 0;
    EXPECT_GT(changed(10, 125, 470, 190), 2000);

    // Anti-aliased wide polylines of widths 1..15, with and without outline,
    // with arrows on the widest; the joints are blended once.
    auto spans = std::make_unique<gvm_span_table>();
    const int aa_widths[] = {1, 3, 5, 7, 9, 11, 15};
    for (int i = 0; i < 7; ++i) {
        gvm_gdi_canvas_set_pen_rgb(c.get(), rgb(250, 160, 60), aa_widths[i], 0, rgb(170, 80, 20), i % 2 ? 2 : 0);
        auto p = zigzag(15 + i * 65, 205, 4, 16, 45);
        EXPECT_EQ(gvm_gdi_draw_wide_polyline(c.get(), p.data(), 4, k_slot, i == 6 ? 1 : 0, spans.get()), 0);
    }
    gvm_gdi_canvas_set_pen_rgb(c.get(), rgb(90, 200, 120), 9, 0, rgb(20, 100, 40), 2);
    const gvm_screen_point curve[] = {{10, 290}, {120, 262}, {230, 300}, {330, 268}, {470, 285}};
    gvm_gdi_draw_wide_polyline(c.get(), curve, 5, k_slot, 2, spans.get());
    EXPECT_GT(changed(10, 200, 470, 305), 3000);

    // The perspective path: quadrilaterals filled through the span table.
    c->perspective = 1;
    for (int y = 0; y < 1024; ++y)
        c->perspective_width_factors[y] = static_cast<uint8_t>(std::min(16, 4 + (y - 300) / 6));
    gvm_gdi_canvas_set_pen_rgb(c.get(), rgb(230, 90, 90), 17, 0, rgb(120, 30, 30), 1);
    const gvm_screen_point persp[] = {{20, 395}, {120, 318}, {250, 330}};
    gvm_gdi_draw_wide_polyline(c.get(), persp, 3, k_slot, 0, spans.get());
    c->perspective = 0;

    // Dash patterns: two colours with caps, dash and gap, two colours
    // without caps; phases carried across the segments of each polyline.
    gvm_dash_pattern rail{};
    rail.kind = 0;
    rail.entries[0] = {gvm_gdi_colour_to_rgb565(rgb(60, 60, 60)), gvm_gdi_colour_to_rgb565(rgb(60, 60, 60)), 9};
    rail.entries[1] = {gvm_gdi_colour_to_rgb565(rgb(60, 60, 60)), gvm_gdi_colour_to_rgb565(rgb(250, 250, 250)), 9};
    gvm_dash_pattern gaps{};
    gaps.kind = 1;
    gaps.entries[0] = {0, gvm_gdi_colour_to_rgb565(rgb(40, 90, 200)), 6};
    gaps.entries[2] = {0, gvm_gdi_colour_to_rgb565(rgb(200, 40, 90)), 2};
    gaps.entries[3].length = 3;
    gaps.entries[4].length = 3;
    gvm_dash_pattern alt = rail;
    alt.kind = 2;
    alt.entries[1].pen_colour = bg;
    const gvm_dash_pattern* patterns[] = {&rail, &gaps, &alt};
    for (int k = 0; k < 3; ++k) {
        c->pen_width = static_cast<uint16_t>(k == 0 ? 5 : 3);
        c->outline_width = static_cast<int16_t>(k == 0 ? 1 : 0);
        uint32_t phase = 0;
        int32_t left = patterns[k]->entries[0].length;
        const int y = 330 + k * 22;
        const gvm_screen_point p[] = {{270, y}, {330, y + 12}, {400, y}, {470, y + 8}};
        for (int s = 0; s < 3; ++s)
            left = gvm_gdi_canvas_draw_patterned_segment(c.get(), px, p[s].x, p[s].y, p[s + 1].x, p[s + 1].y, k == 1,
                                                         patterns[k], left, &phase);
    }
    EXPECT_GT(changed(265, 320, 475, 395), 1000);

    const char* out = std::getenv("GVM_TEST_OUT");
    if (out == nullptr) GTEST_SKIP() << "GVM_TEST_OUT not set: sheet drawn but not written";
    std::filesystem::create_directories(out);
    EXPECT_TRUE(write_rgb565_png(std::string(out) + "/rasteriser_sample_sheet.png", px, k_w, k_h));
}
