// The map overlay callbacks on a real surface: user points (scale limit,
// icons and numbered pins), configured point labels, tracks with their
// gaps, route arrows, and the texts guidance asks for (road labels, route
// point names); the shields and road labels they share.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "device/fix/fix_handling.h"
#include "engine/base/records/app_records.h"
#include "engine/base/records/route_records.h"
#include "engine/render/style/style_files.h"
#include "engine/render/view/view_convert.h"
#include "engine/render/view/view_record.h"
#include "hmi/screens/map/map_drawing_hooks.h"
#include "hmi/screens/map/map_overlays.h"
#include "hmi/screens/map/map_screens.h"
#include "hmi/screens/map/road_shields.h"
#include "hmi/screens/screen_hooks.h"
#include "hmi/toolkit/app_context.h"
#include "hmi/toolkit/packs/memory_pictures.h"
#include "hmi/toolkit/packs/resource_pack.h"
#include "hmi/toolkit/packs/skin_tables.h"
#include "hmi/toolkit/skins/overlay_images.h"
#include "hmi/toolkit/widgets/common_keys.h"
#include "tests/hmi/toolkit/widgets/widget_surfaces.h"

using namespace widget_test;

namespace {

// A picture of one colour, put into the skin at an offset.
uint32_t overlay_picture(int w, int h, uint32_t colour) {
    // The picture is filled through the size it reports back, so the fill ends with the picture's
    // own pixels. The handle goes into a skin image or straight into a skin table, and the test
    // then finds the picture on the surface by its colour.
    const uint32_t handle = gvm_hmi_picture_create(w, h);
    int pw = 0, ph = 0;
    uint16_t* px = gvm_hmi_picture_pixels(handle, &pw, &ph);
    std::fill(px, px + pw * ph, gvm_gdi_rgb_to_565(colour));
    return handle;
}
void put_overlay_image(int offset, int w, int h, uint32_t colour) {
    gvm_hmi_put_skin_image(offset, {static_cast<int16_t>(w), static_cast<int16_t>(h), overlay_picture(w, h, colour)});
}

// The hooks set in SetUp are lambdas without captures, so the records they hand out live at
// namespace scope. SetUp refills them for each test.
std::vector<uint8_t> g_points;
int g_point_count = 0;
std::vector<uint8_t> g_tracks;
int g_track_count = 0;
std::vector<uint8_t> g_recording;

// Fixture with one map view over the whole surface. Tests place points by pixel through at_pixel,
// draw, and count pixels of a known colour. The scale of the view and settings->scale_level are
// separate: view_at changes the first only, so a test that depends on the level sets it too.
class Overlays : public WidgetSurfaces {
  protected:
    std::unique_ptr<gvm_app_context> ctx = std::make_unique<gvm_app_context>();
    std::unique_ptr<gvm_settings> settings = std::make_unique<gvm_settings>();
    std::unique_ptr<gvm_nav_state> nav = std::make_unique<gvm_nav_state>();
    gvm_app_context* before = nullptr;
    gvm_view_record view{};
    // The right and bottom edges are inclusive, hence the minus one; the last two values are the
    // pixel where the view's centre falls.
    gvm_screen_rect_record screen{0, 0, k_w - 1, k_h - 1, k_w / 2, k_h / 2};
    static constexpr int32_t k_cx = 410000000, k_cy = 110000000;

    void SetUp() override {
        WidgetSurfaces::SetUp();
        // A fatal failure inside the base SetUp only returns from that function, so it is tested
        // here before anything is built on the surface.
        if (HasFatalFailure()) return;
        before = gvm_hmi_get_app_context();
        ctx->settings = settings.get();
        ctx->nav = nav.get();
        ctx->display_slot = k_slot;
        ctx->screen_width = k_w;
        ctx->screen_height = k_h;
        gvm_hmi_set_app_context(ctx.get());
        gvm_md_set_scale_levels(ctx.get(), GVM_MAP_SCALE_COUNT, GVM_MAP_SCALES_FLAT, GVM_MAP_SCALES_PERSPECTIVE);
        view_at(GVM_MAP_SCALES_FLAT[1]);
        // Room for 200 zeroed point records. add_point writes the position and the icon only, so
        // the other fields of a record stay zero.
        g_points.assign(GVM_USER_POINT_RECORD * 200, 0);
        g_point_count = 0;
        g_tracks.assign(sizeof(gvm_gps_track) * 5, 0);
        g_track_count = 0;
        // A zeroed track has no points and its flag off, so the recording adds nothing to what a
        // test draws.
        g_recording.assign(sizeof(gvm_gps_track), 0);
        gvm_screen_hooks hooks;
        hooks.user_points = [](const uint8_t** r) {
            *r = g_points.data();
            return g_point_count;
        };
        hooks.stored_tracks = [](const uint8_t** r) {
            *r = g_tracks.data();
            return g_track_count;
        };
        hooks.recording_track = []() -> uint8_t* { return g_recording.data(); };
        gvm_hmi_set_screen_hooks(hooks);
        // The three pins lie 8 apart in the skin and differ in both size and colour, so a pixel
        // count tells which of them was drawn.
        put_overlay_image(GVM_SKIN_PINS, 20, 26, 0x0000FF);
        put_overlay_image(GVM_SKIN_PINS + 8, 26, 30, 0x00FF00);
        put_overlay_image(GVM_SKIN_PINS + 16, 32, 34, 0x8000FF);
        put_overlay_image(GVM_USER_POINT_ICON_FIRST, 16, 16, 0x00FFFF);
        // Icon numbers count from 1 and this table from 0: entry 4 is the image that icon 5 draws.
        gvm_hmi_skin_tables().user_point_icon[4] = gvm_hmi_skin_image(GVM_USER_POINT_ICON_FIRST).handle;
    }
    void TearDown() override {
        // Hooks, skin tables and skin images outlive the fixture, so each is emptied for the next
        // test. The arrow's size image is in the list although only the route arrow test puts it.
        gvm_hmi_set_screen_hooks({});
        gvm_hmi_skin_tables() = {};
        for (int at : {GVM_SKIN_PINS, GVM_SKIN_PINS + 8, GVM_SKIN_PINS + 16, GVM_USER_POINT_ICON_FIRST,
                       GVM_CAR_ARROW_SIZE_IMAGE})
            gvm_hmi_put_skin_image(at, {});
        gvm_hmi_set_app_context(before);
        WidgetSurfaces::TearDown();
    }
    // Builds the view from the same kind of arguments a screen would pass, with the fixed centre
    // in the middle of the surface. Call it before at_pixel, which reads the units per pixel it
    // leaves in the view.
    void view_at(uint32_t scale) {
        gvm_md_view_args a{};
        a.centre_x = k_cx;
        a.centre_y = k_cy;
        a.left = 0;
        a.top = 0;
        a.right = k_w - 1;
        a.bottom = k_h - 1;
        a.screen_x = k_w / 2;
        a.screen_y = k_h / 2;
        a.scale = static_cast<int32_t>(scale);
        gvm_md_view_of_args(&a, &view);
    }
    // The map point under a pixel of the view.
    gvm_point at_pixel(int x, int y) const {
        // Screen rows grow downwards and map y grows northwards, so y is subtracted. On the 320 x
        // 240 surface pixel (100, 100) is 60 pixels west and 20 pixels north of the centre.
        return {view.centre_x + (x - k_w / 2) * view.units_x, view.centre_y - (y - k_h / 2) * view.units_y};
    }
    void add_point(gvm_point p, int16_t icon) {
        // The fields are copied bytewise because the record is a plain byte buffer with no
        // alignment promised. No bound is tested here: a test may add at most the 200 points SetUp
        // made room for.
        uint8_t* r = g_points.data() + GVM_USER_POINT_RECORD * static_cast<size_t>(g_point_count++);
        std::memcpy(r + GVM_USER_POINT_X, &p.x, 4);
        std::memcpy(r + GVM_USER_POINT_Y, &p.y, 4);
        std::memcpy(r + GVM_USER_POINT_ICON, &icon, 2);
    }
    void draw_points() { gvm_hmi_draw_user_points(&view, &view.visible, &screen, 0, 0, k_slot); }
};

TEST_F(Overlays, UserPointsShowUpToTheScaleLimitAndLabelsBelowLevelThree) {
    add_point(at_pixel(100, 100), 0);
    struct row {
        uint16_t mode;
        int16_t level;
        bool drawn;
    };
    // The limit depends on the view mode: level 4 is the last one with points when north is up,
    // level 8 in the 3D view. Each limit is tested on both sides.
    const row rows[] = {{GVM_VIEW_MODE_NORTH_UP, 0, true},
                        {GVM_VIEW_MODE_NORTH_UP, 4, true},
                        {GVM_VIEW_MODE_NORTH_UP, 5, false},
                        {GVM_VIEW_MODE_3D, 8, true},
                        {GVM_VIEW_MODE_3D, 9, false}};
    for (const row& r : rows) {
        ground();
        settings->view_mode = r.mode;
        settings->scale_level = r.level;
        draw_points();
        // Icon 0 gives the small pin, 20 x 26, standing on (100, 100), so it covers columns 90 to
        // 109 and rows 74 to 99, just inside this window.
        EXPECT_EQ(count(c565(0x0000FF), 90, 74, 110, 100) > 0, r.drawn) << r.mode << " level " << r.level;
    }
}

TEST_F(Overlays, IconsStandCentredAndOtherNumbersArePins) {
    struct row {
        int32_t icon;
        int32_t index;
        uint32_t colour;  // the image drawn
        int x0, y0, x1, y1;
    };
    // An icon is centred on the point, while a pin is centred across and ends one row above it:
    // the middle pin, 26 x 30, covers 160 - 13 = 147 to 172 and 120 - 30 = 90 to 119. The index
    // counts from 0, so 98 is the 99th point.
    const row rows[] = {
        {5, 0, 0x00FFFF, 152, 112, 167, 127},   // icon 5 centred on (160, 120)
        {0, 0, 0x0000FF, 150, 94, 169, 119},    // a small pin standing on the point
        {-1, 0, 0x0000FF, 150, 94, 169, 119},   //
        {64, 0, 0x0000FF, 150, 94, 169, 119},   //
        {0, 98, 0x0000FF, 150, 94, 169, 119},   // the 99th point: still the small pin
        {0, 99, 0x00FF00, 147, 90, 172, 119},   // the 100th: the middle pin
        {0, 999, 0x8000FF, 144, 86, 175, 119},  // the 1000th: the large pin
        {30, 0, 0x102030, 150, 94, 169, 119},   // an icon without an image draws nothing
    };
    for (const row& r : rows) {
        ground();
        gvm_hmi_draw_user_point_icon(160, 120, r.icon, u"", r.index, k_slot);
        // The corners are inclusive. Half the area is enough because the number drawn on a pin
        // covers some of its colour; the last row counts untouched ground instead.
        const int area = (r.x1 - r.x0 + 1) * (r.y1 - r.y0 + 1);
        EXPECT_GT(count(c565(r.colour), r.x0, r.y0, r.x1, r.y1), area / 2) << r.icon << " index " << r.index;
    }
}

TEST_F(Overlays, TrackStepsOf220MetresOrMoreAreGaps) {
    view_at(GVM_MAP_SCALES_FLAT[3]);
    auto* t = reinterpret_cast<gvm_gps_track*>(g_tracks.data());
    // Steps of about 92 m going down the screen, then one of about 231 m.
    const gvm_point start = at_pixel(100, 20);
    // Offsets from the first point, not single steps: the steps are 3000, 3000, 7500 and 3000
    // units, and only the third is long enough to be a gap.
    const int32_t step_y[] = {0, 3000, 6000, 13500, 16500};
    t->count = 5;
    t->flag = 1;
    for (int i = 0; i < 5; ++i) t->points[i] = {start.x, start.y - step_y[i]};
    g_track_count = 1;
    settings->scale_level = 3;
    gvm_hmi_draw_tracks(&view, &view.visible, &screen, 0, 0, k_slot);
    // The lowest byte is red: 0x87, 0x81, 0xBD give 135, 129, 189.
    const uint16_t colour = c565(0x00BD8187);  // (135, 129, 189)
    const auto row_of = [&](int32_t dy) { return 20 + dy / view.units_y; };
    const auto drawn_between = [&](int32_t a, int32_t b) {
        // The window leaves out three rows at either end, so the thickness of a neighbouring line
        // at its end point can't count as a line across the gap.
        return count(colour, 96, row_of(a) + 3, 104, row_of(b) - 3) > 0;
    };
    // The last point has to be on the surface, or the windows below would look past its bottom
    // edge.
    ASSERT_LT(row_of(16500), k_h);
    EXPECT_TRUE(drawn_between(0, 3000));
    EXPECT_TRUE(drawn_between(3000, 6000));
    EXPECT_FALSE(drawn_between(6000, 13500)) << "a gap in the recording";
    EXPECT_TRUE(drawn_between(13500, 16500));
    // Hidden tracks and a count beyond the records draw nothing.
    ground();
    // The other records are still the zeros of SetUp, so no track has its flag set now.
    t->flag = 0;
    g_track_count = 9;
    gvm_hmi_draw_tracks(&view, &view.visible, &screen, 0, 0, k_slot);
    EXPECT_EQ(count(colour, 0, 0, k_w - 1, k_h - 1), 0);
}

TEST_F(Overlays, RouteArrowsPickTheImageOfTheirDirection) {
    struct row {
        int sine, cosine, index;
    };
    // Sine and cosine are scaled by 1024 and a full turn has 180 images, one for two degrees. A
    // sine of 1024 is 90 degrees, image 45; 724 and 724 is 45 degrees, 22.5, cut to 22.
    const row rows[] = {{1, 1024, 0}, {-1024, 0, 135}, {1024, 0, 45}, {0, -1024, 90}, {724, 724, 22}, {0, 1024, 0}};
    for (const row& r : rows)
        EXPECT_EQ(gvm_hmi_route_arrow_index(r.sine, r.cosine), r.index) << r.sine << "," << r.cosine;
    put_overlay_image(GVM_CAR_ARROW_SIZE_IMAGE, 12, 12, 0x000000);
    // Only entry 135 is white, so the white pixels below prove that this direction's image was
    // taken.
    gvm_hmi_skin_tables().car_arrow[135] = overlay_picture(12, 12, 0xFFFFFF);
    ground();
    EXPECT_EQ(gvm_hmi_draw_route_arrow(50, 60, 8, 12, -1024, 0, k_slot), 0);
    // The 12 x 12 arrow is centred on (50, 60): it starts at 50 - 6 = 44 and 60 - 6 = 54, and 144
    // is every pixel of it.
    EXPECT_EQ(count(c565(0xFFFFFF), 44, 54, 55, 65), 144);
}

TEST_F(Overlays, RoadLabelsAndRoutePointNamesStayInTheirBuffers) {
    // No map: no route number, the name passes as it came, cut to the
    // capacity guidance passes.
    char16_t text[6] = u"滨海大道A";
    // The capacity counts the terminator: 4 leaves three characters.
    EXPECT_EQ(gvm_hmi_road_label_text(0, 1, text, 4), 0);
    EXPECT_EQ(std::u16string(text), u"滨海大");
    gvm_rp_route_view route{};
    route.present = 1;
    route.header.leg_count = 3;
    ctx->route_view = &route;
    gvm_hmi_wcscpy(settings->start.name, u"起点");
    gvm_hmi_wcscpy(settings->dest.name, u"终点名字");
    gvm_hmi_wcscpy(settings->via[0].name, u"途经一");
    // No terminator is left in this name, so the copy has to end at the field's length; the last
    // row expects 20 characters although the output has room for more.
    std::fill(std::begin(settings->via[1].name), std::end(settings->via[1].name), u'长');
    struct row {
        int32_t index;
        int32_t size;
        int32_t result;
        std::u16string name;
    };
    // With three legs, 0 and 1 are the via points, 2 is the destination and 65535 the start. The
    // size is in bytes: 6 bytes hold two characters and the terminator.
    const row rows[] = {{65535, 64, 0, u"起点"},
                        {2, 64, 0, u"终点名字"},
                        {0, 64, 0, u"途经一"},
                        {2, 6, 0, u"终点"},
                        {12, 64, -1, u""},
                        {-3, 64, -1, u""},
                        {1, 200, 0, std::u16string(20, u'长')}};
    for (const row& r : rows) {
        char16_t out[100];
        // Filled with a letter, so the empty name expected with a result of -1 shows that the
        // output is cleared on failure too.
        std::fill(std::begin(out), std::end(out), u'x');
        EXPECT_EQ(gvm_hmi_get_route_point_name(r.index, out, r.size), r.result) << r.index;
        EXPECT_EQ(std::u16string(out), r.name) << r.index << " size " << r.size;
    }
    // The route is a local of this test; the context must let go of it before it ends.
    ctx->route_view = nullptr;
}

// Shields of measured images: S caps 3 and 4, letter 10 x 16; G caps 5 and
// 6, letter 11 x 18; digits 7 (S), 8 (G), 6 (small G); compass letters
// W 9, E 10, N 11, S 12.
class Shields : public Overlays {
  protected:
    void SetUp() override {
        Overlays::SetUp();
        if (HasFatalFailure()) return;
        // The right caps have a colour of their own, so one pixel in the last column tells whether
        // a shield was closed by its cap.
        put_overlay_image(GVM_SKIN_SHIELD_S_LEFT, 3, 16, 0x0000FF);
        put_overlay_image(GVM_SKIN_SHIELD_S_LETTER, 10, 16, 0x0000FF);
        put_overlay_image(GVM_SKIN_SHIELD_S_RIGHT, 4, 16, 0xFF00FF);
        put_overlay_image(GVM_SKIN_SHIELD_G_LEFT, 5, 18, 0x0000FF);
        put_overlay_image(GVM_SKIN_SHIELD_G_LETTER, 11, 18, 0x0000FF);
        put_overlay_image(GVM_SKIN_SHIELD_G_RIGHT, 6, 18, 0xFF00FF);
        for (int i = 0; i < 4; ++i) put_overlay_image(GVM_SKIN_COMPASS_LETTERS + 8 * i, 9 + i, 18, 0x00FF00);
        // Digit widths by table: S, G, and the small G digits. They differ so that a wrong table
        // shows up in the measured width.
        const int widths[3] = {7, 8, 6};
        for (int t = 0; t < 3; ++t)
            for (int d = 0; d < 10; ++d)
                gvm_hmi_skin_tables().shield[t][d] = {overlay_picture(widths[t], 16, 0x0000FF), widths[t], 16};
    }
    void TearDown() override {
        // The images lie 8 apart, so one loop reaches from the S shield's left cap to the fourth
        // compass letter.
        for (int at = GVM_SKIN_SHIELD_S_LEFT; at <= GVM_SKIN_COMPASS_LETTERS + 24; at += 8)
            gvm_hmi_put_skin_image(at, {});
        Overlays::TearDown();
    }
};

TEST_F(Shields, MeasureAndDrawAddTheSameImages) {
    struct row {
        const char16_t* number;
        int32_t width, height;
        bool right_cap;
    };
    // Widths are spelled out image by image. G105 takes three wide digits of 8, but in G1234 the
    // third and fourth digits come from the small set of 6, giving 50.
    const row rows[] = {
        {u"S12", 3 + 10 + 7 + 7 + 4, 16, true},
        {u"S1A", 3 + 10 + 7, 16, false},  // stops at the letter, no right cap
        {u"G105", 5 + 11 + 8 + 8 + 8 + 6, 18, true},
        {u"G10N", 5 + 11 + 8 + 8 + 11 + 6, 18, true},
        {u"g10n", 5 + 11 + 8 + 8 + 11 + 6, 18, true},  // lower case like upper case
        {u"G1234", 5 + 11 + 8 + 8 + 6 + 6 + 6, 18, true},
        {u"X12", 0, 0, false},
    };
    for (const row& r : rows) {
        int32_t h = -1;
        EXPECT_EQ(gvm_hmi_measure_shield(r.number, &h), r.width) << std::string(r.number, r.number + 1);
        EXPECT_EQ(h, r.height);
        ground();
        EXPECT_EQ(gvm_hmi_draw_shield(10, 10, r.number, k_slot), r.width);
        if (r.width > 0) {
            // For S12, 31 wide and drawn at 10, this is column 40, the last one of the right cap;
            // S1A ends with a digit there.
            EXPECT_EQ(px(10 + r.width - 1, 12) == c565(0xFF00FF), r.right_cap);
        }
    }
    EXPECT_EQ(gvm_hmi_compass_letter_width(u'e'), 10);
    EXPECT_EQ(gvm_hmi_compass_letter_width(u'x'), 0);
    ground();
    EXPECT_EQ(gvm_hmi_draw_compass_letter(0, 0, u's', k_slot), 12);
    EXPECT_EQ(count(c565(0x00FF00), 0, 0, 11, 17), 12 * 18);
    // The map view's shield: centred in its box; another number is left to
    // the map view.
    ground();
    EXPECT_EQ(gvm_hmi_draw_centred_shield_text(u"S12", 100, 100, 140, 120, 0, 0, k_slot), 0);
    // The shield is 31 x 16 in a box of 40 x 20: (40 - 31) / 2 = 4 puts its left edge at 104, and
    // two spare rows above it make 102 its top row.
    EXPECT_EQ(px(100 + (40 - 31) / 2, 102), c565(0x0000FF));
    EXPECT_EQ(px(100 + (40 - 31) / 2 - 1, 102), c565(k_ground));
    EXPECT_EQ(gvm_hmi_draw_centred_shield_text(u"X12", 100, 100, 140, 120, 0, 0, k_slot), -1);
}

TEST(RoadLabels, TheRouteNumberGoesBeforeTheNameOnce) {
    struct row {
        const char16_t* number;
        const char16_t* name;
        int result;
        std::u16string label;
    };
    // A name that already has the number's digits gets only the letter before it, so G105 and
    // 105国道 give G105国道. The X number is left out. A null argument gives 0 and empties the output,
    // which starts as "old" to show it.
    const row rows[] = {
        {u"G105", u"105国道", 1, u"G105国道"},
        {u"S203", u"滨海路", 1, u"S203滨海路"},
        {u"X12", u"乡道", 1, u"乡道"},
        {u"", u"滨海路", 1, u"滨海路"},
        {u"g7", u"京藏g7高速", 1, u"g京藏g7高速"},
        {nullptr, u"路", 0, u""},
        {u"G1", nullptr, 0, u""},
    };
    for (const row& r : rows) {
        char16_t out[64] = u"old";
        EXPECT_EQ(gvm_hmi_compose_road_label(r.number, r.name, out, std::size(out)), r.result);
        EXPECT_EQ(std::u16string(out), r.label);
    }
    // The number and its terminator fill all five places, so nothing of the name is left.
    char16_t small[5];
    gvm_hmi_compose_road_label(u"S203", u"滨海路", small, std::size(small));
    EXPECT_EQ(std::u16string(small), u"S203");
}

}  // namespace
