// The POI and point-object layers on the map display, pixel by pixel: a
// map data set of four POIs of three categories and a few point objects at
// the view's centre, small fonts from the font builder, an icon routine that
// paints a square of its category's colour and a marker routine that notes
// where it was asked to draw.  A failing test leaves the display as a PNG.
#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/app_context.h"
#include "engine/base/raster/surface.h"
#include "engine/base/records/app_records.h"
#include "engine/mapdb/blocks/block_layer.h"
#include "engine/mapdb/dataset/map_dataset.h"
#include "engine/render/layers/frame_steps.h"
#include "engine/render/layers/poi_layers.h"
#include "engine/render/layers/primitives.h"
#include "engine/render/layers/render_frame.h"
#include "engine/render/layers/visible_parcels.h"
#include "engine/render/style/label_lists.h"
#include "engine/render/style/label_pass.h"
#include "engine/render/view/view_record.h"
#include "engine/render/view/view_state.h"
#include "tests/engine/base/fonts/font_fixture.h"
#include "tools/mapbuild/lib/map_builder.h"
#include "tools/mapbuild/lib/poi_index_builder.h"
#include "tools/mapbuild/lib/point_object_builder.h"

namespace {

// Draws a small map set of known POIs and point objects and compares the display with one worked
// out in the test. Each test writes and opens its set with open_map, sets the POI mode, the chosen
// categories and the label switch with show, and then runs a layer or a whole frame. The icon and
// marker routines note their calls in vectors of the fixture through two globals. The same square
// painter serves the icon routine and the expected picture, so the two can be compared for
// equality.
constexpr int32_t k_x = 410600000, k_y = 81160000;
constexpr int16_t k_slot = 2;
constexpr int k_w = 800, k_h = 480;
constexpr uint16_t k_background = 0xFFFF;
constexpr int32_t k_scale = 5000;

// Pure red, green and blue in RGB565, and black for any other code. None of them is the white
// background, so an icon of an unexpected category still shows as a difference.
uint16_t colour_of(int32_t code) {
    switch (code) {
        case 1001:
            return 0xF800;
        case 1002:
            return 0x07E0;
        case 2005:
            return 0x001F;
        default:
            return 0x0000;
    }
}

struct icon_call {
    int32_t x, y, code, band;
};
// Null outside a test. SetUp points both at the fixture's vectors and TearDown clears them, and
// the routines skip the note when they are null.
std::vector<icon_call>* g_layer_icons = nullptr;
std::vector<gvm_point>* g_layer_markers = nullptr;

// A 5 x 5 square of the category's colour centred on the point.
void paint_square(uint16_t* pixels, int32_t x, int32_t y, uint16_t colour) {
    // The square reaches two pixels each way from the point. Each pixel is checked against the
    // display, because an x past the right edge would otherwise land at the start of the next row.
    for (int32_t dy = -2; dy <= 2; ++dy)
        for (int32_t dx = -2; dx <= 2; ++dx)
            if (x + dx >= 0 && x + dx < k_w && y + dy >= 0 && y + dy < k_h) pixels[(y + dy) * k_w + x + dx] = colour;
}

int draw_icon(int32_t x, int32_t y, int32_t code, int32_t band, int32_t slot) {
    if (g_layer_icons) g_layer_icons->push_back({x, y, code, band});
    paint_square(gvm_gdi_get_surface_pixels(slot), x, y, colour_of(code));
    return 1;
}

// Paints nothing, so markers leave the pixel comparisons alone.
void draw_marker(int32_t x, int32_t y, int16_t) {
    if (g_layer_markers) g_layer_markers->push_back({x, y});
}

struct poi_at {
    uint32_t category;
    int32_t dx, dy;  // map units from the centre
    const char16_t* name;
};
// Category 1001 occurs twice: choosing 1001 and 2005 gives three icons, and showing everything
// gives four.
const std::vector<poi_at> k_pois = {
    {1001, -3000, 0, u"Aa"}, {1001, 3000, 1000, u"Ab"}, {1002, 0, 2000, u"Bb"}, {2005, 0, -2000, u"Cc"}};

// Owns all that the engine points to during a test: the context, the settings, the navigation
// state, the view state's block, the map buffer and the parcel list. They must stay alive until
// TearDown has released the map buffer and taken the context away from the engine.
class PoiLayers : public font_test::FontFolder {
  protected:
    std::unique_ptr<gvm_app_context> ctx = std::make_unique<gvm_app_context>();
    std::unique_ptr<gvm_settings> settings = std::make_unique<gvm_settings>();
    std::unique_ptr<gvm_nav_state> nav = std::make_unique<gvm_nav_state>();
    // Allocated as 64-bit words for alignment, and zeroed by make_unique.
    std::unique_ptr<uint64_t[]> block = std::make_unique<uint64_t[]>(GVM_MD_STATE_SIZE / 8);
    std::vector<uint64_t> buffer;
    std::array<uint32_t, GVM_MD_PARCEL_CAPACITY> parcels{};
    std::vector<icon_call> icons;
    std::vector<gvm_point> markers;
    gvm_view_record view{};

    void SetUp() override {
        FontFolder::SetUp();
        // A failed assertion in the base SetUp returns only from that function, so this one has to
        // stop by itself.
        if (HasFatalFailure()) return;
        build();
        // The layout and the display size are set before the start, and the surfaces can be asked
        // for only after it.
        gvm_gdi_set_surface_layout("2110");
        gvm_gdi_set_display(k_w, k_h, nullptr);
        gvm_gdi_startup();
        ASSERT_NE(gvm_gdi_get_surface_pixels(k_slot), nullptr);
        ctx->screen_width = k_w;
        ctx->screen_height = k_h;
        ctx->view_size[0] = ctx->view_size[1] = 180;
        ctx->render_slot = 1;
        ctx->display_slot = 2;
        ctx->junction_slot = 3;
        ctx->settings = settings.get();
        ctx->nav = nav.get();
        ctx->display = &nav->display;
        ctx->view_state = block.get();
        ctx->draw_poi_icon = draw_icon;
        ctx->draw_debug_marker = draw_marker;
        // gvm_md_poi_category_shown takes no context argument, so it depends on the one registered
        // here.
        gvm_sys_set_app_context(ctx.get());
        ASSERT_EQ(gvm_md_init_state(ctx.get()), 0);
        g_layer_icons = &icons;
        g_layer_markers = &markers;
        // Built last, once the state exists, and shared by the tests that call a layer directly.
        view = record();
        clear();
    }
    void TearDown() override {
        // Written before the shutdown below, while the surface can still be read. A row is 800
        // pixels of 2 bytes, so 1600 bytes.
        if (HasFailure() && gvm_gdi_get_surface_pixels(k_slot)) {
            const char* out = std::getenv("GVM_TEST_OUT");
            const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
            plat_write_png_rgb565((std::string(out && *out ? out : "/tmp") + "/poi_" + name + ".png").c_str(),
                                  gvm_gdi_get_surface_pixels(k_slot), k_w, k_h, k_w * 2);
        }
        g_layer_icons = nullptr;
        g_layer_markers = nullptr;
        // The buffer is a member of the fixture, so the map code has to let go of it before the
        // fixture is destroyed.
        gvm_mdb_release_buffer();
        gvm_sys_set_app_context(nullptr);
        gvm_gdi_shutdown();
        FontFolder::TearDown();
    }

    gvm_view_record record() {
        // The rectangle includes its last column and row: 0 to 799 and 0 to 479, with the centre
        // at 400, 240.
        const gvm_screen_rect_record screen{0, 0, k_w - 1, k_h - 1, k_w / 2, k_h / 2};
        gvm_view_record v{};
        uint16_t mode = 0;
        gvm_md_build_view_record(k_x, k_y, &screen, k_scale, 0, 0, 0, &v, &mode);
        v.surface_slot = k_slot;
        // The record points into the fixture's array, so it is valid only as long as the fixture
        // is.
        v.parcel_list = parcels.data();
        return v;
    }
    void clear() {
        uint16_t* p = gvm_gdi_get_surface_pixels(k_slot);
        std::fill(p, p + k_w * k_h, k_background);
    }
    const uint16_t* pixels() const { return gvm_gdi_get_surface_pixels(k_slot); }

    // Writes and opens a set of the POIs (data class 2) and point objects
    // (class 3) around the centre.
    void open_map(const std::vector<poi_at>& pois, const std::vector<mapbuild_point_object>& objects) {
        // The demo model supplies the rest of the set. Its own parcels of the two classes are
        // dropped first, so that the icon and marker counts come only from what the test passes
        // in.
        mapbuild_model m = mapbuild_demo_model();
        m.classes[2].parcels.clear();
        m.classes[3].parcels.clear();
        std::vector<mapbuild_poi> model_pois;
        for (const poi_at& p : pois) {
            mapbuild_poi mp;
            mp.kind = p.category;
            // The offsets in poi_at are relative to the view's centre, so a POI at dx -3000 lies
            // 3000 map units west of it.
            mp.at = {k_x + p.dx, k_y + p.dy};
            mp.name = p.name;
            model_pois.push_back(mp);
        }
        std::string error;
        ASSERT_EQ(mapbuild_add_map_pois(model_pois, &m, &error), 0) << error;
        // With no objects the step is skipped and class 3 stays empty.
        if (!objects.empty()) {
            ASSERT_EQ(mapbuild_add_point_objects(objects, &m, &error), 0) << error;
        }
        const std::string dir = (root_ / "map").string();
        std::filesystem::create_directories(dir);
        mapbuild_report report;
        ASSERT_EQ(mapbuild_write(m, dir, &report), 0) << report.error;
        buffer.assign((gvm_mdb_fixed_size() + (4u << 20)) / 8, 0);
        const gvm_mdb_context mc{reinterpret_cast<uint8_t*>(buffer.data()), buffer.size() * 8, dir.c_str()};
        ASSERT_EQ(gvm_mdb_open(&mc), 0);
    }
    // The list must fit the navigation state's array, as the copy does not check its length, and
    // its ids go in ascending order. Entries of a longer earlier list stay behind the new ones,
    // outside the count.
    void show(uint8_t mode, std::vector<uint32_t> chosen = {}, uint8_t labels = 0) {
        nav->display.poi_mode = mode;
        nav->display.poi_labels = labels;
        nav->poi_category_count = static_cast<uint16_t>(chosen.size());
        std::copy(chosen.begin(), chosen.end(), nav->poi_categories);
    }
    gvm_point screen_of(int32_t dx, int32_t dy) const {
        gvm_point at{};
        // Projects through the same view record that the layers are given, so the expected
        // positions follow the same rounding.
        const gvm_point map{k_x + dx, k_y + dy};
        gvm_md_project_visible_point(&view, &map, &at);
        return at;
    }
    // The display as the layer must leave it: background and the squares of
    // the POIs of the categories given.
    std::vector<uint16_t> expected(const std::vector<uint32_t>& drawn) const {
        std::vector<uint16_t> e(static_cast<size_t>(k_w) * k_h, k_background);
        // Goes through k_pois and not the open map, so it suits tests that opened that whole list.
        for (const poi_at& p : k_pois)
            if (std::find(drawn.begin(), drawn.end(), p.category) != drawn.end()) {
                const gvm_point s = screen_of(p.dx, p.dy);
                paint_square(e.data(), s.x, s.y, colour_of(static_cast<int32_t>(p.category)));
            }
        return e;
    }
    // Compares all 384000 pixels; 0 means that the display is exactly the expected one, with
    // nothing extra drawn anywhere.
    int32_t differing(const std::vector<uint16_t>& e) const {
        int32_t n = 0;
        for (size_t i = 0; i < e.size(); ++i) n += e[i] != pixels()[i];
        return n;
    }
    // gvm_md_draw_poi on the first POI element of the view's POI blocks.
    bool draw_first_poi(int32_t avoid_overlap) {
        // Goes in as the room in the list and comes back as the number of parcels found.
        int32_t n = GVM_MD_PARCEL_CAPACITY;
        if (gvm_md_list_view_parcels(GVM_MD_DATA_POINTS, &view, parcels.data(), &n) != 0) return false;
        for (int32_t p = 0; p < n; ++p) {
            gvm_mdb_block b{};
            if (gvm_mdb_open_block(parcels[static_cast<size_t>(p)], GVM_BLOCK_POI, &b) != 0) continue;
            int32_t layers = 0;
            gvm_mdb_layer_count(&b, &layers);
            for (int32_t i = 0; i < layers; ++i) {
                // Selecting a layer only prepares it; the element to draw is there after the first
                // step. A layer without elements is passed over.
                if (gvm_mdb_select_layer(i, &b) != 0 || !gvm_mdb_next_element(&b)) continue;
                const int32_t r = gvm_md_draw_poi(k_slot, &b, &view, avoid_overlap, 1, GVM_MD_POI_TEXT_COLOUR,
                                                  0xFFFFFFFFu, GVM_MD_POI_SIZE_CODE);
                // The block is closed on both ways out: here before returning, and after the loop
                // when none of its layers had an element.
                gvm_mdb_close_block(&b);
                return r == 0;
            }
            gvm_mdb_close_block(&b);
        }
        return false;
    }
    // Pixels of the POI name colour in the box under a POI's icon.
    int32_t name_pixels(int32_t dx, int32_t dy) const {
        const gvm_point s = screen_of(dx, dy);
        // The grey 0x7D in RGB565: 0x7800 for red, 0x03E0 for green and 0x000F for blue, together
        // 0x7BEF.
        const uint16_t c = static_cast<uint16_t>(((0x7D & 0xF8) << 8) | ((0x7D & 0xFC) << 3) | (0x7D >> 3));
        int32_t n = 0;
        // Starts three rows below the point, just under the square that ends at two, and is cut at
        // the display's edges. The match is exact, so blended pixels at the edges of letters do
        // not count.
        for (int32_t y = std::max(0, s.y + 3); y < std::min(k_h, s.y + 30); ++y)
            for (int32_t x = std::max(0, s.x - 30); x < std::min(k_w, s.x + 30); ++x) n += pixels()[y * k_w + x] == c;
        return n;
    }
};

TEST_F(PoiLayers, TheCategoryFilter) {
    struct row {
        const char* what;
        uint8_t mode;
        std::vector<uint32_t> chosen;
        uint32_t category;
        int32_t shown;
    };
    // Modes 1 and 4 say yes whatever the list holds and mode 2 says no even to a chosen category.
    // Modes 0, 3 and 7 go by the list, so an empty one shows nothing.
    const row rows[] = {
        {"mode 1: every category", 1, {}, 1002, 1},
        {"mode 4: every category", 4, {1001}, 1002, 1},
        {"mode 2: none", 2, {1001, 1002}, 1002, 0},
        {"mode 3, chosen", 3, {1001, 2005}, 2005, 1},
        {"mode 3, first chosen", 3, {1001, 2005}, 1001, 1},
        {"mode 3, not chosen", 3, {1001, 2005}, 1002, 0},
        {"mode 3, nothing chosen", 3, {}, 1001, 0},
        {"another mode takes the list too", 0, {1001, 2005}, 2005, 1},
        {"another mode, not chosen", 7, {1001, 2005}, 1003, 0},
    };
    for (const row& r : rows) {
        show(r.mode, r.chosen);
        EXPECT_EQ(gvm_md_poi_category_shown(r.category), r.shown) << r.what;
    }
    // A count past the list's 200 entries reads no further than the list.
    show(3, {1001});
    nav->poi_category_count = 60000;
    EXPECT_EQ(gvm_md_poi_category_shown(1001), 0) << "the unsorted tail of zeros";
}

TEST_F(PoiLayers, OnlyTheChosenCategoriesAreDrawn) {
    open_map(k_pois, {});
    show(3, {1001, 2005});
    ASSERT_EQ(gvm_md_draw_poi_layer(ctx.get(), 1, &view, k_slot), 0);
    // Two POIs of 1001 and one of 2005; the one of 1002 is left out.
    ASSERT_EQ(icons.size(), 3u);
    for (const icon_call& c : icons) {
        EXPECT_NE(c.code, 1002);
        EXPECT_EQ(c.band, 0) << "flat view";
    }
    EXPECT_EQ(differing(expected({1001, 2005})), 0) << "icons only: the label switch is 0";
    EXPECT_EQ(name_pixels(-3000, 0), 0);

    // Both records of the first round are wiped, or its squares and calls would count in the
    // second.
    clear();
    icons.clear();
    show(4);
    ASSERT_EQ(gvm_md_draw_poi_layer(ctx.get(), 1, &view, k_slot), 0);
    EXPECT_EQ(icons.size(), 4u);
    EXPECT_EQ(differing(expected({1001, 1002, 2005})), 0);
}

TEST_F(PoiLayers, TheLabelSwitchDrawsNamesUnderTheIcons) {
    open_map(k_pois, {});
    show(4, {}, 1);
    ASSERT_EQ(gvm_md_draw_poi_layer(ctx.get(), 1, &view, k_slot), 0);
    EXPECT_EQ(icons.size(), 4u);
    // Every category with names: the names are point labels, drawn by the
    // label pass with their icons (never over another name).
    EXPECT_EQ(gvm_md_view_state(ctx.get())->label_counts[0], 4);
    const gvm_screen_rect_record screen{view.left,
                                        view.top,
                                        view.right,
                                        view.bottom,
                                        static_cast<int16_t>(view.screen_centre_x),
                                        static_cast<int16_t>(view.screen_centre_y)};
    // The layer only queued the names, so this call has to follow it before any name pixel can be
    // found.
    gvm_md_draw_labels(ctx.get(), &view, &screen, k_slot, 0);
    for (const poi_at& p : k_pois) EXPECT_GT(name_pixels(p.dx, p.dy), 10) << "the name under " << p.dx << "," << p.dy;
}

TEST_F(PoiLayers, ASecondaryViewDrawsNeitherLayer) {
    // The object lies at the centre of the view, where a main view would mark it.
    open_map(k_pois, {{1, {k_x, k_y}, 0, 0, 0, u"x"}});
    show(4, {}, 1);
    // The second argument is 0 here, where the other tests pass 1. Both layers return 0, so
    // leaving a secondary view empty is no error.
    EXPECT_EQ(gvm_md_draw_poi_layer(ctx.get(), 0, &view, k_slot), 0);
    EXPECT_EQ(gvm_md_draw_point_objects(ctx.get(), 0, &view, k_slot), 0);
    EXPECT_TRUE(icons.empty());
    EXPECT_TRUE(markers.empty());
    EXPECT_EQ(differing(expected({})), 0);
}

TEST_F(PoiLayers, PointObjectsOnTheEdgeOfTheBoundsAreMarked) {
    const gvm_rect b = view.visible;
    // Right and top belong to the bounds: b.right is marked and b.right + 1 is not. Smaller y is
    // further south, which makes b.top the south edge. Three of the five objects remain.
    const std::vector<mapbuild_point_object> objects = {
        {1, {b.right, k_y}, 0, 0, 0, u"east edge"},        {2, {k_x, b.top}, 0, 0, 0, u"south edge"},
        {1, {b.right + 1, k_y}, 0, 0, 0, u"past it"},      {1, {k_x + 100, k_y + 100}, 0, 0, 0, u"inside"},
        {2, {b.left - 1, b.top - 1}, 0, 0, 0, u"outside"},
    };
    open_map(k_pois, objects);  // the parcels are listed by their POI data
    ASSERT_EQ(gvm_md_draw_point_objects(ctx.get(), 1, &view, k_slot), 0);
    ASSERT_EQ(markers.size(), 3u);
    std::vector<gvm_point> want;
    for (const gvm_point p : {gvm_point{b.right, k_y}, gvm_point{k_x, b.top}, gvm_point{k_x + 100, k_y + 100}}) {
        gvm_point s{};
        ASSERT_TRUE(gvm_md_project_visible_point(&view, &p, &s));
        want.push_back(s);
    }
    // Looks for each expected point anywhere among the markers, since the order of drawing is not
    // fixed here.
    for (const gvm_point& w : want)
        EXPECT_TRUE(
            std::any_of(markers.begin(), markers.end(), [&](const gvm_point& m) { return m.x == w.x && m.y == w.y; }))
            << w.x << "," << w.y;
    // Columns run from 0 to 799, so the projected edge has to fall on 798 or later.
    EXPECT_GE(want[0].x, k_w - 2) << "the east edge is the screen's right column";
}

TEST_F(PoiLayers, TheAvoidOverlapFlagDropsTheIconKeepsTheName) {
    open_map({k_pois[0]}, {});
    // Starts with no icon slot taken, so the first call below is sure to find a free one.
    gvm_md_clear_icon_slots(ctx.get());
    ASSERT_TRUE(draw_first_poi(1));
    EXPECT_EQ(icons.size(), 1u) << "a free slot: the icon is drawn";
    EXPECT_GT(name_pixels(k_pois[0].dx, k_pois[0].dy), 10);

    // The slot is taken now: the same POI again gets no icon, but its name.
    icons.clear();
    clear();
    ASSERT_TRUE(draw_first_poi(1));
    EXPECT_TRUE(icons.empty()) << "no icon slot is free there";
    EXPECT_GT(name_pixels(k_pois[0].dx, k_pois[0].dy), 10) << "the name is drawn all the same";
    const gvm_point s = screen_of(k_pois[0].dx, k_pois[0].dy);
    // The middle pixel of the icon's square is still background, which confirms on the display
    // what the empty call list says.
    EXPECT_EQ(pixels()[s.y * k_w + s.x], k_background) << "no icon under the name";

    // Without the flag the icon is drawn over the other.
    ASSERT_TRUE(draw_first_poi(0));
    EXPECT_EQ(icons.size(), 1u);
}

TEST_F(PoiLayers, TheFrameRunsThePoiLayerForMode4NotMode1) {
    open_map(k_pois, {{1, {k_x + 100, k_y}, 0, 0, 0, u"camera"}});
    const gvm_screen_rect_record screen{0, 0, k_w - 1, k_h - 1, k_w / 2, k_h / 2};
    struct row {
        const char* what;
        uint8_t mode;
        std::vector<uint32_t> chosen;
        uint8_t objects;
        size_t icons;
        size_t markers;
    };
    // Mode 1 passes the category filter, but here it gives no icons because the frame does not
    // start the layer at all. The last row pairs mode 2 with the object switch to show that
    // markers do not depend on the POI mode.
    const row rows[] = {
        {"mode 4", 4, {}, 0, 4, 0},
        {"mode 1: the frame runs no POI layer", 1, {}, 0, 0, 0},
        {"mode 3 with a list", 3, {1002}, 0, 1, 0},
        {"mode 3 without a list", 3, {}, 0, 0, 0},
        {"point objects on", 2, {}, 1, 0, 1},
    };
    for (const row& r : rows) {
        // The vectors grow with each call, so they are emptied for every row.
        icons.clear();
        markers.clear();
        show(r.mode, r.chosen);
        nav->point_objects = r.objects;
        // Renders a whole frame from the position and scale and builds its own view, so the
        // fixture's view record is not used here.
        EXPECT_EQ(gvm_md_render_map(ctx.get(), k_x, k_y, &screen, k_scale, 0, 0, k_slot, 1), 0u) << r.what;
        EXPECT_EQ(icons.size(), r.icons) << r.what;
        EXPECT_EQ(markers.size(), r.markers) << r.what;
    }
}

TEST_F(PoiLayers, CancelStopsTheLayers) {
    open_map(k_pois, {{1, {k_x, k_y}, 0, 0, 0, u"x"}});
    show(4);
    // Set before the layers start, so they must notice it before the first icon or marker. Both
    // calls report the cancel, which shows that the first one leaves the flag set; the test clears
    // it itself at the end.
    gvm_md_view_state(ctx.get())->cancel = 1;
    EXPECT_EQ(gvm_md_draw_poi_layer(ctx.get(), 1, &view, k_slot), static_cast<int32_t>(GVM_MD_FRAME_CANCELLED));
    EXPECT_EQ(gvm_md_draw_point_objects(ctx.get(), 1, &view, k_slot), static_cast<int32_t>(GVM_MD_FRAME_CANCELLED));
    EXPECT_TRUE(icons.empty());
    EXPECT_TRUE(markers.empty());
    gvm_md_view_state(ctx.get())->cancel = 0;
}

}  // namespace
