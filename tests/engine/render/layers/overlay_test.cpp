// Maneuver flags through a guidance double, and the overlay passes' hooks.
#include <gtest/gtest.h>

#include <vector>

#include "engine/base/records/guidance_records.h"
#include "engine/mapdb/blocks/block_layer.h"
#include "engine/mapdb/dataset/parcel_grid.h"
#include "engine/render/layers/overlay_hooks.h"
#include "engine/render/layers/primitives.h"
#include "engine/render/render_hooks.h"
#include "engine/render/view/view_state.h"
#include "layer_fixture.h"

namespace layer_test {
namespace {

// One call of the flag hook as the test sees it. The defaulted comparison lets whole lists be
// compared, order included.
struct flag {
    int x, y, kind;
    bool operator==(const flag&) const = default;
};
// The guidance hooks are plain functions, so the route they pretend to hold lives in these
// globals.
std::vector<gvm_rg_maneuver_summary> g_list;
gvm_rg_maneuver_summary g_first{};
int g_first_result = 0;
std::vector<flag> g_flags;

int32_t count(gvm_app_context*) { return static_cast<int32_t>(g_list.size()); }
// Has no range check: the caller must keep i below what count() returned.
int32_t get(gvm_app_context*, int32_t i, gvm_rg_maneuver_summary* out) {
    *out = g_list[static_cast<size_t>(i)];
    return 0;
}
// Answers for any maneuver with g_first. It fills in the output and a count of 1 even when
// g_first_result reports failure, so a caller that ignored the result would place its flag wrongly
// and be noticed.
int32_t compound(gvm_app_context*, int32_t, int32_t* n, gvm_rg_maneuver_summary* out) {
    *n = 1;
    *out = g_first;
    return g_first_result;
}
int draw_flag(int, int x, int y, int kind) {
    g_flags.push_back({x, y, kind});
    return 0;
}

class OverlayTest : public LayerTest {
  protected:
    // Installs the doubles after the base set-up. Both hook tables start out zeroed, so hooks not
    // named here stay null.
    void SetUp() override {
        LayerTest::SetUp();
        g_list.clear();
        g_flags.clear();
        gvm_md_guidance_hooks g{};
        g.maneuver_count = count;
        g.maneuver = get;
        g.compound_maneuvers = compound;
        gvm_md_set_guidance_hooks(g);
        gvm_md_ui_hooks u{};
        u.draw_maneuver_flag = draw_flag;
        gvm_md_set_ui_hooks(u);
    }
    // The hook tables outlive the fixture object, so they are emptied here to keep later tests
    // from calling these doubles.
    void TearDown() override {
        gvm_md_set_guidance_hooks({});
        gvm_md_set_ui_hooks({});
        LayerTest::TearDown();
    }
    // Builds a maneuver at a map offset from the view's centre. The default distance of 100 lies
    // ahead; a negative one marks a maneuver already passed.
    static gvm_rg_maneuver_summary m(uint32_t type, uint32_t sub, int32_t dx, int32_t dy, int32_t distance = 100) {
        gvm_rg_maneuver_summary s{};
        s.type = type;
        s.sub_type = sub;
        s.x = k_x + dx;
        s.y = k_y + dy;
        s.distance = distance;
        return s;
    }
};

TEST_F(OverlayTest, ManeuverFlagsByTypeAndPlace) {
    const gvm_view_record v = record(5000, 0);
    gvm_point c{};
    gvm_md_project_point(&v, k_x, k_y, &c.x, &c.y);
    // Lies 300 units east of the compound itself, so a flag drawn there must have taken its place
    // from the first maneuver.
    g_first = m(5, 0, 300, 0);
    g_list = {
        m(1, 0, 0, 0),             // kind 0
        m(4, 0, 0, 0),             // kind 4
        m(5, 0, 0, 0),             // kind 5
        m(7, 0, 0, 0),             // never
        m(1, 0, 0, 0, -1),         // passed
        m(10, 0, 0, 0),            // special, not marked
        m(10, 0x80000000u, 0, 0),  // special, marked: kind 0
        m(8, 3, 0, 0),             // compound 2..4: none
        m(8, 1, 0, 0),             // compound 1: its first maneuver's type and place
        m(8, 6, 0, 0),             // other compounds: kind 0 at its own place
        m(1, 0, 900000, 0),        // outside the view
    };
    const gvm_rect clip{0, 0, 799, 479};
    gvm_md_draw_maneuver_markers(0, 0, &v, 2, &clip);
    gvm_point first{};
    gvm_md_project_point(&v, k_x + 300, k_y, &first.x, &first.y);
    // Eleven maneuvers give six flags in list order: types 1, 4 and 5, the marked special one,
    // compound 1 at its first maneuver's place with kind 5, and compound 6 at its own place.
    EXPECT_EQ(g_flags,
              (std::vector<flag>{
                  {c.x, c.y, 0}, {c.x, c.y, 4}, {c.x, c.y, 5}, {c.x, c.y, 0}, {first.x, first.y, 5}, {c.x, c.y, 0}}));
    // A compound whose first maneuver cannot be read keeps its own place.
    g_flags.clear();
    // From here the compound lookup fails, so the flag falls back to kind 0 at the compound's own
    // position.
    g_first_result = -1;
    g_list = {m(8, 1, 0, 0)};
    gvm_md_draw_maneuver_markers(0, 0, &v, 2, &clip);
    EXPECT_EQ(g_flags, (std::vector<flag>{{c.x, c.y, 0}}));
    // SetUp clears the two lists but not this result, so it has to be restored by hand.
    g_first_result = 0;
}

TEST_F(OverlayTest, AFlagNearTheClipTopIsNotDrawn) {
    const gvm_view_record v = record(5000, 0);
    gvm_point c{};
    gvm_md_project_point(&v, k_x, k_y, &c.x, &c.y);
    struct row {
        int32_t top_offset;  // clip top relative to the flag's row
        size_t drawn;
    };
    // Negative offsets put the clip top above the flag. With 7 rows of room nothing is drawn and
    // with 8 the flag appears, so the limit lies between them.
    for (const row& r : {row{-5, 0}, row{-7, 0}, row{-8, 1}, row{-20, 1}}) {
        g_flags.clear();
        const gvm_rect clip{0, c.y + r.top_offset, 799, 479};
        gvm_md_place_maneuver_flag(2, k_x, k_y, 0, 0, &v, 0, &clip);
        EXPECT_EQ(g_flags.size(), r.drawn) << r.top_offset;
    }
}

TEST_F(OverlayTest, TheManeuverPassStopsAboveScale50000) {
    g_list = {m(1, 0, 0, 0)};
    const gvm_screen_rect_record r = screen();
    for (int32_t scale : {50000, 50001}) {
        g_flags.clear();
        // No frame is rendered in this test, so the main view is filled in directly, at the same
        // scale that is passed to the overlay.
        state()->main_view = record(scale, 0);
        gvm_md_overlay_maneuvers(ctx.get(), k_x, k_y, &r, scale, 0, 2, 1);
        EXPECT_EQ(g_flags.size(), scale <= 50000 ? 1u : 0u) << scale;
    }
}

}  // namespace
}  // namespace layer_test

namespace layer_test {
namespace {

struct icon {
    int32_t x, y, code, band;
    bool operator==(const icon&) const = default;
};
std::vector<icon> g_icons;
// Stands in for the icon drawing and notes where it was asked to draw; the last argument is not
// kept.
int record_icon(int32_t x, int32_t y, int32_t code, int32_t band, int32_t) {
    g_icons.push_back({x, y, code, band});
    return 1;
}

TEST_F(LayerTest, PoisDrawTheirIconWhereTheyLieInTheView) {
    // For kind 11 the fixture stores the second value as the element's code, so 1210 and 1300 are
    // the codes the icon hook would receive. The second POI lies far outside the view.
    layer pois{500, 11, 0, {{{{100, 200}}, 1210, u"加油站"}, {{{900000, 0}}, 1300, u"远处"}}};
    open_map({pois}, {});
    ctx->draw_poi_icon = record_icon;
    g_icons.clear();
    const gvm_view_record v = record(5000, 0);
    gvm_mdb_block b{};
    // Opens the level-2 parcel at the centre directly instead of rendering a frame. open_map put
    // the first list of layers in block type 0, where the POI layer is layer 0.
    ASSERT_EQ(gvm_mdb_open_block(static_cast<uint32_t>(gvm_mdb_grid_parcel_id(2, k_x, k_y)), GVM_BLOCK_BACKGROUND1, &b),
              GVM_MDB_OK);
    ASSERT_EQ(gvm_mdb_select_layer(0, &b), GVM_MDB_OK);
    std::vector<int32_t> results;
    // The block is also the cursor: each step moves it to the next element, and gvm_md_draw_poi
    // then works on that current element.
    while (gvm_mdb_next_element(&b)) {
        gvm_mdb_poi_view poi{};
        ASSERT_EQ(gvm_mdb_element_poi(&b, &poi), 0);
        EXPECT_NE(poi.name, nullptr);
        results.push_back(gvm_md_draw_poi(2, &b, &v, 1, 1, 0x000000, 0xFFFFFFFF, 2));
    }
    // Closed before TearDown releases the map buffer.
    gvm_mdb_close_block(&b);
    gvm_point p{};
    gvm_md_project_point(&v, k_x + 100, k_y + 200, &p.x, &p.y);
    // Both calls return 0, so the result doesn't tell a drawn POI from a skipped one; only the
    // recorded icons do.
    EXPECT_EQ(results, (std::vector<int32_t>{0, 0}));
    EXPECT_EQ(g_icons, (std::vector<icon>{{p.x, p.y, 1210, 0}})) << "the far POI is skipped";
    ctx->draw_poi_icon = nullptr;
}

}  // namespace
}  // namespace layer_test
