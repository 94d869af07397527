// Leg endpoints in a split level-2 cell, whose level-1 cells are detail
// parcels under a level-2 network of the main roads: a kind 0-3 road is
// lifted to its level-2 counterpart unless the leg is short, a street stays
// on level 1; and the own-level parcels of transfer candidates near a
// lower-level parcel edge.
#include "engine/nav/route/leg_endpoints.h"

#include "planner_fixture.h"

namespace {

// One level-2 cell split into level-1 parcels (every cell with a link is):
//   W ---M--- E    A: avenue W - M - E, class 2, kind 1, two-way
//        |         S: street S - N through M, class 5, kind 4
//        S
// all in the cell's south-west level-1 cell.
struct split_place : planner_test::place {
    static constexpr const char* k_name = "planner_split";
    mapbuild_xy N() const { return at(40000, 70000); }
    enum { A, S };
    std::vector<mapbuild_road> roads() const {
        return {road({W(), M(), E()}, 2, 1, 0), road({place::S(), M(), N()}, 5, 4, 0)};
    }
    mapbuild_road_options options() const {
        mapbuild_road_options o;
        o.split_links = 1;
        return o;
    }
    static uint32_t level1() {
        const split_place k;
        return static_cast<uint32_t>(gvm_mdb_grid_parcel_id(1, k.M().x, k.M().y));
    }
};

class SplitPlanner : public planner_test::planner_on<split_place> {
  protected:
    // The positions of a link's start and end nodes in a parcel's network.
    static std::pair<mapbuild_xy, mapbuild_xy> ends(uint32_t parcel, int32_t link) {
        gvm_road_net_view v;
        EXPECT_EQ(v.open(parcel, GVM_BLOCK_NETWORK), 0) << parcel;
        std::pair<mapbuild_xy, mapbuild_xy> e{};
        for (int32_t n = 1; n <= v.node_count(); ++n) {
            const gvm_node_record r = v.node(n);
            for (uint32_t i = 0; i < gvm_node_link_count(r.attr); ++i) {
                const gvm_connection c = gvm_read_connection(v.connection_at(r.first_connection + i));
                if (c.link == link) (c.end_flag & 1 ? e.second : e.first) = {r.x, r.y};
            }
        }
        return e;
    }
};

TEST_F(SplitPlanner, MainRoadsClimbToLevelTwoUnlessTheLegIsShort) {
    gvm_rp_leg_request& leg = pl().leg;
    // Start beside the avenue between W and M, destination a few metres
    // beside the street between M and N (streets are taken within 10 m).
    leg.start_x = k_.W().x + 15000;
    leg.start_y = k_.W().y + 1500;
    leg.dest_x = k_.M().x + 200;
    leg.dest_y = k_.M().y + 20000;
    const uint32_t level1 = split_place::level1();
    struct run {
        int32_t short_leg;
        uint32_t start_parcel;
    };
    for (const run r : {run{0, parcel()}, run{1, level1}}) {
        SCOPED_TRACE(r.short_leg ? "short leg" : "long leg");
        ASSERT_EQ(gvm_rp_build_endpoints(&ctx_, 1, r.short_leg), 0);
        EXPECT_EQ(leg.start_parcel, r.start_parcel);
        EXPECT_EQ(gvm_mdb_grid_level_of_id(leg.start_parcel), r.short_leg ? 1 : 2);
        EXPECT_EQ(ends(leg.start_parcel, leg.start_link), std::pair(k_.W(), k_.M()))
            << "the avenue's piece W - M on either level";
        ASSERT_EQ(pl().sets[GVM_SET_START].count, 2);
        for (int32_t i = 0; i < 2; ++i) {
            EXPECT_EQ(pl().sets[GVM_SET_START].entries[i].search_parcel, r.start_parcel);
            EXPECT_EQ(pl().sets[GVM_SET_START].entries[i].own_parcel, r.start_parcel);
        }
        // A street (kind 4) has no level-2 counterpart: its end stays in the detail parcel.
        EXPECT_EQ(ends(level1, leg.dest_link), std::pair(k_.M(), k_.N()));
        ASSERT_GE(pl().sets[GVM_SET_DEST].count, 1);
        for (int32_t i = 0; i < pl().sets[GVM_SET_DEST].count; ++i)
            EXPECT_EQ(pl().sets[GVM_SET_DEST].entries[i].search_parcel, level1);
    }
    int16_t l2 = -1;
    uint32_t p2 = 1;
    const std::pair<mapbuild_xy, mapbuild_xy> street = {k_.M(), k_.N()};
    for (int16_t link = 1; link <= 4; ++link)
        if (ends(level1, link) == street) {
            ASSERT_EQ(gvm_rp_level2_counterpart(&ctx_, link, level1, &l2, &p2), 0);
            EXPECT_EQ(l2, 0);
            EXPECT_EQ(p2, 0u);
        }
    EXPECT_EQ(l2, 0) << "the street was found";
}

// Own-level parcels: the lower-level parcel at the entry, or within 3 units
// of its west or south edge the one across, whichever is listed first and
// lies under the entry's search parcel.
TEST(LowerParcels, HomeOrAcrossTheEdgeUnderTheSearchParcel) {
    int32_t x4 = 0, y4 = 0;
    const auto p4 = static_cast<uint32_t>(gvm_mdb_grid_parcel_id(4, MAPBUILD_CITY_X, MAPBUILD_CITY_Y));
    gvm_mdb_grid_parcel_rect(p4, &x4, &y4, nullptr, nullptr);
    const auto l2 = [](int32_t x, int32_t y) { return static_cast<uint32_t>(gvm_mdb_grid_parcel_id(2, x, y)); };
    // A level-2 edge inside the level-4 cell, and the level-4 cell's own west edge.
    const int32_t inner = x4 + 450000, mid_y = y4 + 150000;
    struct lower_case {
        const char* what;
        int32_t x, y;
        std::vector<uint32_t> listed;
        uint32_t want;
    };
    const lower_case cases[] = {
        {"home listed", inner + 1000, mid_y, {l2(inner + 1000, mid_y)}, l2(inner + 1000, mid_y)},
        {"on the edge, home listed first",
         inner + 2,
         mid_y,
         {l2(inner - 5, mid_y), l2(inner + 2, mid_y)},
         l2(inner + 2, mid_y)},
        {"2 units east of the edge, only the west cell listed",
         inner + 2,
         mid_y,
         {l2(inner - 5, mid_y)},
         l2(inner - 5, mid_y)},
        {"3 units east is no longer near", inner + 3, mid_y, {l2(inner - 5, mid_y)}, 0},
        {"2 units north of a south edge",
         inner + 1000,
         y4 + 300002,
         {l2(inner + 1000, y4 + 299990)},
         l2(inner + 1000, y4 + 299990)},
        {"across the level-4 edge lies another search parcel", x4 + 2, mid_y, {l2(x4 - 5, mid_y)}, 0},
        {"nothing listed", inner + 1000, mid_y, {}, 0},
    };
    for (const lower_case& c : cases) {
        gvm_rp_endpoint_set set{};
        set.count = 1;
        set.entries[0].search_parcel = p4;
        set.entries[0].x = c.x;
        set.entries[0].y = c.y;
        EXPECT_EQ(gvm_rp_assign_lower_parcels(2, set, c.listed.data(), static_cast<int32_t>(c.listed.size())), 0)
            << c.what;
        EXPECT_EQ(set.entries[0].own_parcel, c.want) << c.what;
    }
    gvm_rp_endpoint_set set{};
    const uint32_t any = l2(inner + 1000, mid_y);
    EXPECT_EQ(gvm_rp_assign_lower_parcels(2, set, &any, 1), GVM_RP_FAILED) << "an empty set";
    set.count = 1;
    set.entries[0] = {};
    set.entries[0].search_parcel = p4;
    set.entries[0].x = inner + 1000;
    set.entries[0].y = mid_y;
    EXPECT_EQ(gvm_rp_assign_lower_parcels(5, set, &any, 1), 0);
    EXPECT_EQ(set.entries[0].own_parcel, 0u) << "levels of 5 and above assign nothing";
}

}  // namespace
