// Label placement: the point, road and shield lists, ranks and collisions,
// road names and shields along a road (read from a road set the map
// builder writes), and the carry-over into the next frame.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/base/geometry/planar_geometry.h"
#include "engine/mapdb/blocks/block_layer.h"
#include "engine/mapdb/dataset/parcel_grid.h"
#include "engine/mapdb/roads/road_records.h"
#include "engine/render/style/draw_utils.h"
#include "engine/render/style/label_lists.h"
#include "engine/render/style/road_labels.h"
#include "tests/engine/mapdb/mapdb_fixture.h"
#include "tests/engine/render/view/view_fixture.h"
#include "tools/mapbuild/lib/roads/road_label_fixtures.h"

namespace {

using view_test::k_x;
using view_test::k_y;

class Labels : public view_test::ViewTest {
  protected:
    gvm_view_record view{};
    void SetUp() override {
        ViewTest::SetUp();
        view = record(5000, 0);
        nav->display.fields = 0x11;  // road names and shields on
    }
    int16_t count(int32_t kind) { return state()->label_counts[kind == GVM_LABELS_POINT ? 0 : kind == 0 ? 1 : 2]; }
    gvm_label_record* add(const char16_t* text, uint32_t cls, int x = 400, int y = 240, int kind = GVM_LABELS_POINT) {
        return gvm_md_add_label(&view, x, y, text, 1, cls, kind);
    }
};

// Point labels over one another, by rank: a higher-ranked class takes over
// the record of the one it collides with; the reverse is refused.
TEST_F(Labels, PointLabelsByRank) {
    struct Case {
        const char* what;
        uint32_t first, second;
        bool user_1601;
        bool second_wins;
    };
    const Case cases[] = {
        {"1801 over 1601", 1601, 1801, false, true},
        {"not 1601 over 1801", 1801, 1601, false, false},
        {"the user's 1601 over 2201", 2201, 1601, true, true},
        {"2201 over an unranked class", 9999, 2201, false, true},
        {"equal ranks: the first stays", 1601, 1601, false, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        gvm_md_clear_labels(ctx.get());
        nav->label_priority_count = k.user_1601 ? 1 : 0;
        nav->label_priority[0] = 1601;
        gvm_label_record* a = add(u"甲", k.first);
        ASSERT_NE(a, nullptr);
        gvm_label_record* b = add(u"乙", k.second);
        EXPECT_EQ(count(GVM_LABELS_POINT), 1);
        EXPECT_EQ(b != nullptr, k.second_wins);
        if (k.second_wins) {
            EXPECT_EQ(b, a) << "takes over the record";
            EXPECT_EQ(a->class_code, k.second);
            EXPECT_EQ(std::u16string(a->text), u"乙");
        }
    }
    // With the priority mode 1 the built-in table is not used.
    gvm_md_clear_labels(ctx.get());
    nav->label_priority_count = 0;
    nav->display.label_options = 0x0100;
    ASSERT_NE(add(u"甲", 1601), nullptr);
    EXPECT_EQ(add(u"乙", 1801), nullptr);
}

TEST_F(Labels, ListLimitsDuplicatesAndFreePlacement) {
    // At 1:2000000 north-up point labels are not tested against each other.
    view = record(2000000, 0);
    std::u16string text = u"名";
    for (int i = 0; i < GVM_MD_MAX_LABELS; ++i) {
        const std::u16string t = text + static_cast<char16_t>(u'A' + i % 26) + static_cast<char16_t>(u'a' + i / 26);
        ASSERT_NE(add(t.c_str(), 1601), nullptr) << i;
    }
    EXPECT_EQ(add(u"二百零一", 1601, 10, 10), nullptr) << "the 201st label";
    EXPECT_EQ(count(GVM_LABELS_POINT), GVM_MD_MAX_LABELS);
    // Rotated, the same scale tests collisions; one text never twice.
    gvm_md_clear_labels(ctx.get());
    view = record(2000000, 30);
    ASSERT_NE(add(u"同名", 1601, 100, 100), nullptr);
    EXPECT_EQ(add(u"同名", 1601, 600, 400), nullptr);
    EXPECT_EQ(add(u"别名", 1601, 100, 100), nullptr);
    EXPECT_NE(add(u"别名", 1601, 600, 400), nullptr);
}

TEST_F(Labels, BoxesAndLists) {
    // A point label with an icon: the icon (16 px) centred on the point, the
    // text under it; 3 code units of 12-pixel text at size code 1.
    gvm_label_record* p = add(u"三个字", 1601, 100, 100);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->box.left, 100 - 18);
    EXPECT_EQ(p->box.top, 100 - 8);
    EXPECT_EQ(p->box.bottom - p->box.top, 16 + 12);
    EXPECT_EQ(p->icon, 1);
    gvm_label_record* q = add(u"无图", 2201, 300, 100);
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->icon, 0) << "2201 has no icon";
    // 25 code units are measured whole and kept as 18.
    const std::u16string long_name(25, u'路');
    gvm_label_record* r = add(long_name.c_str(), 0, 400, 300, GVM_LABELS_ROAD);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->box.right - r->box.left, 25 * 12);
    EXPECT_EQ(std::u16string(r->text), long_name.substr(0, 18));
    // Road names compete with points; points only with points.
    EXPECT_EQ(add(u"路名", 0, 100, 100, GVM_LABELS_ROAD), nullptr);
    EXPECT_NE(add(u"点名", 1601, 400, 300), nullptr);
    // Shields: sized by the shield table, refused from 10 code units.
    const gvm_size_pair sizes[2] = {{20, 16}, {28, 16}};
    gvm_md_set_shield_sizes(ctx.get(), 2, sizes);
    gvm_label_record* s = add(u"G4", 0, 600, 400, GVM_LABELS_SHIELD);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->box.left, 600 - 14);
    EXPECT_EQ(s->box.right, 600 + 14);
    EXPECT_EQ(add(u"G123456789", 0, 700, 50, GVM_LABELS_SHIELD), nullptr);
    // The walk order: points, shields, roads.
    ASSERT_EQ(gvm_md_label_total(state()), 5);
    EXPECT_EQ(gvm_md_label_at(state(), 3), s);
    EXPECT_EQ(gvm_md_label_at(state(), 4), r);
}

TEST_F(Labels, SortingAndIconSlots) {
    view = record(2000000, 0);
    const uint32_t classes[] = {1605, 9999, 2201, 1801};
    for (int i = 0; i < 4; ++i) add(std::u16string(1, static_cast<char16_t>(u'a' + i)).c_str(), classes[i]);
    gvm_md_sort_point_labels(ctx.get());
    gvm_label_lists* l = gvm_md_label_lists(state());
    EXPECT_EQ(l->point[0].class_code, 2201u);
    EXPECT_EQ(l->point[1].class_code, 1801u);
    EXPECT_EQ(l->point[2].class_code, 1605u);
    ASSERT_NE(gvm_md_reserve_icon_slot(&view, 100, 100, 1601), nullptr);
    EXPECT_EQ(gvm_md_reserve_icon_slot(&view, 110, 110, 1601), nullptr) << "16 px icons 10 px apart";
    EXPECT_NE(gvm_md_reserve_icon_slot(&view, 117, 100, 1601), nullptr);
    gvm_md_clear_icon_slots(ctx.get());
    ASSERT_NE(gvm_md_reserve_icon_slot(&view, 110, 110, 1601), nullptr);
    // Every frame set-up starts the icon slots afresh, flat views too.
    gvm_md_carry_labels(ctx.get(), k_x, k_y, 1, &view, 1);
    EXPECT_NE(gvm_md_reserve_icon_slot(&view, 110, 110, 1601), nullptr);
}

TEST_F(Labels, CarryOver) {
    gvm_md_carry_labels(ctx.get(), k_x, k_y, 1, &view, 1);
    gvm_label_record* p = add(u"甲", 1601, 400, 240);
    ASSERT_NE(p, nullptr);
    p->anchor_x = k_x;
    p->anchor_y = k_y;
    gvm_label_record* r = add(u"路", 0, 400, 300, GVM_LABELS_ROAD);
    ASSERT_NE(r, nullptr);
    gvm_md_unproject_point(&view, 400, 300, &r->anchor_x, &r->anchor_y);
    const gvm_rect point_box = p->box, road_box = r->box;
    // Panned 50 pixels: both move with the map.
    const gvm_view_record panned = record(5000, 0, 0, 0, 400, 240, k_x + 50 * view.units_x, k_y);
    gvm_md_carry_labels(ctx.get(), k_x, k_y, 1, &panned, 1);
    ASSERT_EQ(gvm_md_label_total(state()), 2);
    EXPECT_EQ(p->box.left, point_box.left - 50);
    EXPECT_EQ(p->box.bottom - p->box.top, point_box.bottom - point_box.top);
    EXPECT_EQ(r->box.left, road_box.left - 50);
    // Road-name mode 0 drops the road names.
    gvm_md_carry_labels(ctx.get(), k_x, k_y, 1, &panned, 0);
    EXPECT_EQ(gvm_md_label_total(state()), 1);
    // Scale, angle, projection or day and night clear everything.
    for (const gvm_view_record& changed : {record(10000, 0), record(5000, 10), record(5000, 0, 1, 30), [&] {
                                               gvm_view_record v = panned;
                                               v.display_mode = 1;
                                               return v;
                                           }()}) {
        gvm_md_carry_labels(ctx.get(), k_x, k_y, 1, &panned, 1);
        add(u"乙", 1601, 200, 200);
        gvm_md_carry_labels(ctx.get(), k_x, k_y, 1, &changed, 1);
        EXPECT_EQ(gvm_md_label_total(state()), 0);
    }
    // A label panned off the screen is dropped.
    gvm_md_carry_labels(ctx.get(), k_x, k_y, 1, &view, 1);
    gvm_label_record* q = add(u"丙", 1601, 400, 240);
    q->anchor_x = k_x;
    q->anchor_y = k_y;
    gvm_md_carry_labels(ctx.get(), k_x, k_y, 1, &view, 1);
    EXPECT_EQ(gvm_md_label_total(state()), 1);
    const gvm_view_record far = record(5000, 0, 0, 0, 400, 240, k_x + 1000 * view.units_x, k_y);
    gvm_md_carry_labels(ctx.get(), k_x, k_y, 1, &far, 1);
    EXPECT_EQ(gvm_md_label_total(state()), 0);
}

TEST(ShieldSegments, ThirdsOfTheLength) {
    struct Case {
        std::vector<uint16_t> pts;
        int first, second;
    };
    const Case cases[] = {
        {{0, 0, 90, 0}, 0, 0},
        {{0, 0, 10, 0, 10, 10, 20, 10, 20, 20}, 1, 2},  // four equal segments
        {{0, 0, 100, 0, 101, 0}, 0, 1},                 // the second: the first segment after the first
        {{0, 0, 1, 0, 2, 0, 100, 0}, 2, 2},
    };
    for (const Case& k : cases) {
        int32_t a = -1, b = -1;
        gvm_md_shield_segments(k.pts.data(), static_cast<int32_t>(k.pts.size() / 2), &a, &b);
        EXPECT_EQ(a, k.first);
        EXPECT_EQ(b, k.second);
    }
}

// Road names and shields of the roads the map builder writes for labels.
class RoadLabels : public Labels {
  protected:
    std::unique_ptr<mapdb_test::map_set> set;
    mapbuild_xy centre{};
    void SetUp() override {
        Labels::SetUp();
        centre = mapbuild_label_fixture_centre(k_x, k_y);
        view = record(5000, 0, 0, 0, 400, 240, centre.x, centre.y);
        mapbuild_model model;
        std::string error;
        ASSERT_EQ(mapbuild_road_label_model(centre, view.units_x, view.units_y, &model, &error), 0) << error;
        set = std::make_unique<mapdb_test::map_set>("road_labels", std::move(model));
        ASSERT_EQ(set->open(), 0);
        const gvm_size_pair sizes[3] = {{20, 16}, {28, 16}, {36, 16}};
        gvm_md_set_shield_sizes(ctx.get(), 3, sizes);
    }
    void TearDown() override {
        set.reset();
        Labels::TearDown();
    }
    // Places the labels of the named road; false when it is not found.
    bool place(const std::u16string& name) {
        gvm_mdb_block b{};
        const auto parcel = static_cast<uint32_t>(gvm_mdb_grid_parcel_id(1, centre.x, centre.y));
        if (gvm_mdb_open_block(parcel, GVM_BLOCK_ROADS, &b) != 0) return false;
        bool found = false;
        int32_t layers = 0;
        gvm_mdb_layer_count(&b, &layers);
        for (int32_t l = 0; l < layers && !found; ++l) {
            gvm_mdb_select_layer(l, &b);
            while (const uint8_t* e = gvm_mdb_next_element(&b)) {
                const char16_t* n = gvm_mdb_element_name(&b);
                if (!n || name != n) continue;
                const gvm_road_record r = gvm_read_road_record(e);
                gvm_rect box{};
                gvm_md_decode_bbox(&b, r.x1, r.y1, r.x2, r.y2, &box);
                const auto* pts = reinterpret_cast<const uint16_t*>(b.point_area + 2 * size_t{r.first_point});
                gvm_md_place_road_label(&view, &b, n, pts, r.point_count, &box, 0x112233, 0xFFFFFF, 1, 160);
                found = true;
                break;
            }
        }
        gvm_mdb_close_block(&b);
        return found;
    }
    gvm_label_record* only(int32_t kind) {
        int16_t* n = nullptr;
        gvm_label_record* list = gvm_md_label_list(state(), kind, &n);
        return *n == 1 ? list : nullptr;
    }
    void expect_at(const gvm_label_record* l, int x, int y, const char* what) {
        ASSERT_NE(l, nullptr) << what;
        int32_t sx = 0, sy = 0;
        gvm_md_project_point(&view, l->anchor_x, l->anchor_y, &sx, &sy);
        EXPECT_NEAR(sx, 400 + x, 1) << what;
        EXPECT_NEAR(sy, 240 + y, 1) << what;
        EXPECT_NEAR((l->box.left + l->box.right) / 2, 400 + x, 1) << what;
    }
};

TEST_F(RoadLabels, NamesAndShieldsAlongTheRoad) {
    struct Case {
        const char16_t* road;
        uint32_t fields;  // display settings: names bits 0-3, shields 4-7
        bool name;
        int nx, ny;
        bool shield;
        int sx, sy;
    };
    const Case cases[] = {
        {u"国道路", 0x11, true, -220, 150, true, -140, 150},  // one segment: 1/3 and 2/3 along it
        {u"四段路", 0x11, true, 120, 180, true, 150, 210},    // midpoints of segments 1 and 2
        {u"四段路", 0x01, true, 120, 180, false, 0, 0},       // no shields: the longest in stored units (a y step)
        {u"四段路", 0x10, false, 0, 0, true, 150, 210},
        {u"长号路", 0x11, true, 233, -200, false, 0, 0},  // a 10-character route number: no shield, name kept
        {u"小路", 0x11, false, 0, 0, false, 0, 0},        // 19 x 19 pixels
        {u"中路", 0x11, true, -239, -190, false, 0, 0},   // 21 x 21 pixels
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.road[0] == u'国' ? "G4" : "") + " fields " + std::to_string(k.fields));
        gvm_md_clear_labels(ctx.get());
        nav->display.fields = k.fields;
        ASSERT_TRUE(place(k.road));
        if (k.name) {
            gvm_label_record* n = only(GVM_LABELS_ROAD);
            expect_at(n, k.nx, k.ny, "name");
            if (n) {
                EXPECT_EQ(n->text_colour, 0x112233u);
            }
        } else {
            EXPECT_EQ(state()->label_counts[1], 0);
        }
        if (k.shield) {
            gvm_label_record* s = only(GVM_LABELS_SHIELD);
            expect_at(s, k.sx, k.sy, "shield");
            if (s) {
                EXPECT_EQ(s->band, 160) << "the road class code";
            }
        } else {
            EXPECT_EQ(state()->label_counts[2], 0);
        }
    }
}

TEST_F(RoadLabels, CrossingRoadsCompete) {
    ASSERT_TRUE(place(u"东西路"));
    ASSERT_TRUE(place(u"南北路"));
    EXPECT_EQ(state()->label_counts[1], 1) << "both names at the crossing: the second is refused";
}

}  // namespace

namespace {

// A name whose box would leave the screen moves along its road to the
// nearest place where it fits inside; a road with no such place, or a point
// label at the edge, gets none.
TEST_F(RoadLabels, NamesStayOnTheScreen) {
    nav->display.fields = 0x01;  // names only: the single segment's midpoint, 180 pixels west of the centre
    gvm_label_lists* lists = gvm_md_label_lists(state());
    struct Case {
        int shift;  // pixels the view moves east
        bool placed;
        bool moved;
    };
    const Case cases[] = {{0, true, false}, {220, true, true}, {600, false, false}};
    for (const Case& k : cases) {
        SCOPED_TRACE("shift " + std::to_string(k.shift));
        view = record(5000, 0, 0, 0, 400, 240, centre.x + k.shift * view.units_x, centre.y);
        gvm_md_clear_labels(ctx.get());
        ASSERT_TRUE(place(u"国道路"));
        EXPECT_EQ(lists->counts.moved, k.moved ? 1 : 0);
        EXPECT_EQ(lists->counts.off_screen, k.placed ? 0 : 1);
        if (!k.placed) {
            EXPECT_EQ(state()->label_counts[1], 0);
            continue;
        }
        const gvm_label_record* n = only(GVM_LABELS_ROAD);
        ASSERT_NE(n, nullptr);
        EXPECT_TRUE(gvm_geo_rect_inside_rect(n->box, gvm_rect{0, 0, 799, 479}));
        if (k.moved) {
            EXPECT_LE(n->box.left, 1) << "moved just far enough";
        }
        // The anchor is the map point under the label's new place, on the road.
        int32_t sx = 0, sy = 0;
        gvm_md_project_point(&view, n->anchor_x, n->anchor_y, &sx, &sy);
        EXPECT_NEAR(sx, (n->box.left + n->box.right) / 2, 1);
        EXPECT_NEAR(sy, 240 + 150, 1);
    }
}

TEST_F(Labels, PointLabelsAtTheEdgeAreNotPlaced) {
    gvm_md_carry_labels(ctx.get(), k_x, k_y, 1, &view, 1);
    EXPECT_EQ(add(u"甲", 1601, 2, 240), nullptr);
    EXPECT_EQ(add(u"乙", 1601, 400, 478), nullptr);
    EXPECT_EQ(gvm_md_label_lists(state())->counts.off_screen, 2);
    ASSERT_NE(add(u"丙", 1601, 400, 240), nullptr);
    // Carried to where its box would be cut, a label is dropped.
    gvm_label_record* q = gvm_md_label_at(state(), 0);
    q->anchor_x = k_x;
    q->anchor_y = k_y;
    const gvm_view_record panned = record(5000, 0, 0, 0, 400, 240, k_x + 398 * view.units_x, k_y);
    gvm_md_carry_labels(ctx.get(), k_x, k_y, 1, &panned, 1);
    EXPECT_EQ(gvm_md_label_total(state()), 0);
}

}  // namespace
