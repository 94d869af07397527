// The networks of levels 1, 2, 4 and 5 as the builder stores them, read back
// through the engine's readers: a known-answer network over a split level-2
// cell between two unsplit ones, the format limits, and the demo city with
// the invariants the planner relies on.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/mapdb/dataset/parcel_index.h"
#include "engine/mapdb/places/parcel_coverage.h"
#include "engine/mapdb/roads/road_net_view.h"
#include "engine/mapdb/roads/road_network.h"
#include "tests/engine/mapdb/blocks/blocks_fixture.h"
#include "tools/mapbuild/lib/demo/demo_city.h"
#include "tools/mapbuild/lib/roads/road_network_builder.h"

namespace {

// Every record of a stored parcel read back equals the model.  Level-1 and
// combined parcels are read as road networks (block type 5), the main-road
// networks of split cells and levels 4 and 5 as network and road blocks
// (types 4 and 2) with their link expansions (type 6).
void expect_parcel_reads_back(const std::vector<mapbuild_road>& roads, const mapbuild_net_parcel& P) {
    SCOPED_TRACE("parcel " + std::to_string(P.parcel) + " level " + std::to_string(P.level));
    const bool full = P.level == 1 || P.role == MAPBUILD_NET_COMBINED;
    gvm_road_net_view v;
    ASSERT_EQ(v.open(P.parcel, full ? GVM_BLOCK_ROAD_NETWORK : GVM_BLOCK_NETWORK), 0);
    ASSERT_EQ(v.b.parcel_id, P.parcel);
    ASSERT_EQ(v.link_count(), static_cast<int32_t>(P.links.size()) - 1);
    ASSERT_EQ(v.node_count(), static_cast<int32_t>(P.nodes.size()) - 1);
    int32_t w = 0;
    gvm_mdb_grid_cell_size(P.level, &w, nullptr);
    const int32_t slack = w / 65535 + 2;  // stored shape points are quantised to the cell
    for (size_t k = 1; k < P.links.size(); ++k) {
        const mapbuild_net_link& l = P.links[k];
        const mapbuild_road& r = roads[static_cast<size_t>(l.road)];
        const auto n = static_cast<int32_t>(k);
        const gvm_link_entry e = v.link(n);
        EXPECT_EQ(gvm_link_upper(e), static_cast<uint32_t>(l.upper)) << k;
        EXPECT_EQ(gvm_link_direction(e), r.oneway);
        EXPECT_EQ(gvm_link_value19(e), l.length_m);
        EXPECT_EQ(gvm_link_heading_start(e), 2 * l.heading_start);
        EXPECT_EQ(gvm_link_heading_end(e), 2 * l.heading_end);
        EXPECT_EQ((e.w0 >> 3) & 7, r.kind & 7u);
        EXPECT_EQ((e.w0 >> 14) & 1, r.toll ? 1u : 0u);
        EXPECT_NE(l.start_node, l.end_node) << "a link closes on itself";
        if (full) {
            const gvm_topology_record t = v.topology(n);
            EXPECT_EQ(t.start_node, l.start_node);
            EXPECT_EQ(t.end_node, l.end_node);
            EXPECT_EQ(t.level2, l.level2);
            EXPECT_EQ(t.level4, l.level4);
            EXPECT_EQ(t.level5, l.level5);
            EXPECT_EQ(t.road_id, static_cast<uint32_t>(l.road + 1));
            gvm_mdb_road_link rec{};
            ASSERT_EQ(gvm_loc_read_link(static_cast<int16_t>(n), P.parcel, &rec, 1, nullptr, nullptr), 0);
            EXPECT_EQ(rec.level2, l.level2);
            EXPECT_EQ(rec.level4, l.level4);
            EXPECT_EQ(rec.level5, l.level5);
        }
        std::vector<int32_t> pts(2 * l.points.size());
        int32_t count = static_cast<int32_t>(l.points.size());
        ASSERT_EQ(gvm_mdb_road_shape(P.parcel, n, &count, pts.data()), static_cast<int32_t>(l.points.size()));
        for (size_t i = 0; i < l.points.size(); ++i) {
            EXPECT_NEAR(pts[2 * i], l.points[i].x, slack);
            EXPECT_NEAR(pts[2 * i + 1], l.points[i].y, slack);
        }
        if (P.level >= 4) {
            std::vector<gvm_mdb_link_ref> list(l.parts.size() + 1);
            int32_t got = 0;
            ASSERT_EQ(gvm_mdb_link_expansion(P.parcel, n, list.data(), static_cast<int32_t>(list.size()), &got), 0);
            ASSERT_EQ(got, static_cast<int32_t>(l.parts.size()));
            for (int32_t i = 0; i < got; ++i)
                EXPECT_EQ((mapbuild_net_part{list[i].parcel, list[i].link, list[i].end_flag}),
                          l.parts[static_cast<size_t>(i)]);
        }
    }
    for (size_t n = 1; n < P.nodes.size(); ++n) {
        const mapbuild_net_node& nd = P.nodes[n];
        const gvm_node_record rec = v.node(static_cast<int32_t>(n));
        EXPECT_EQ(rec.x, nd.at.x);
        EXPECT_EQ(rec.y, nd.at.y);
        EXPECT_EQ(gvm_node_number(rec.attr), n);
        EXPECT_EQ(gvm_node_is_border(rec.attr), nd.border);
        if (nd.border) {
            EXPECT_EQ(gvm_node_side(rec.attr), static_cast<uint32_t>(nd.side));
        }
        ASSERT_EQ(gvm_node_link_count(rec.attr), nd.links.size());
        for (size_t i = 0; i < nd.links.size(); ++i) {
            const gvm_connection c =
                gvm_read_connection(v.connection_at(rec.first_connection + static_cast<uint32_t>(i)));
            const int32_t s = nd.links[i];
            const mapbuild_net_link& l = P.links[static_cast<size_t>(std::abs(s))];
            EXPECT_EQ(c.link, std::abs(s));
            EXPECT_EQ(c.end_flag, s < 0 ? 1 : 0);
            EXPECT_EQ(c.far_node, s > 0 ? l.end_node : l.start_node);
        }
        std::vector<gvm_turn_ban> bans(40);
        ASSERT_EQ(v.node_bans(static_cast<int32_t>(n), bans.data(), 40), static_cast<int32_t>(nd.bans.size()));
        for (size_t i = 0; i < nd.bans.size(); ++i) {
            EXPECT_EQ(bans[i].from_link, nd.bans[i].from_link);
            EXPECT_EQ(bans[i].to_link, nd.bans[i].to_link);
            EXPECT_EQ(bans[i].from_node, nd.bans[i].from_node);
            EXPECT_EQ(bans[i].to_node, nd.bans[i].to_node);
        }
    }
}

// The node a twin names, read from its parcel; the position or {0, 0}.
mapbuild_xy node_at(uint32_t parcel, uint16_t node) {
    const int32_t level = gvm_mdb_grid_level_of_id(parcel);
    gvm_road_net_view v;
    int32_t flag = 0;
    const bool full = level == 1 || (level == 2 && gvm_mdb_road_network_at_level(parcel, &flag) == 0 && flag);
    if (v.open(parcel, full ? GVM_BLOCK_ROAD_NETWORK : GVM_BLOCK_NETWORK) != 0 || !v.node_ok(node)) return {};
    const gvm_node_record r = v.node(node);
    return {r.x, r.y};
}

// Every border node's twins, as the readers find them, lie at its position.
void expect_twins_in_place(const mapbuild_net_parcel& P) {
    const bool full = P.level == 1 || P.role == MAPBUILD_NET_COMBINED;
    for (size_t n = 1; n < P.nodes.size(); ++n) {
        const mapbuild_net_node& nd = P.nodes[n];
        if (!nd.border) continue;
        SCOPED_TRACE("parcel " + std::to_string(P.parcel) + " node " + std::to_string(n));
        if (full) {
            uint32_t peer = 0;
            uint16_t twin = 0;
            ASSERT_EQ(gvm_mdb_border_node_peer(P.parcel, nd.side, static_cast<int32_t>(n), &peer, &twin), 0);
            EXPECT_EQ(node_at(peer, twin), nd.at);
        }
        gvm_road_net_view v;
        ASSERT_EQ(v.open(P.parcel, GVM_BLOCK_NETWORK), 0);
        uint32_t peer = 0;
        uint16_t twin = 0;
        ASSERT_TRUE(v.twin(static_cast<int32_t>(n), false, &peer, &twin));
        EXPECT_EQ(peer, P.neighbour[nd.side]);
        if (twin) {
            EXPECT_EQ(node_at(peer, twin), nd.at);
        }
        if (P.side_split[nd.side]) {
            ASSERT_TRUE(v.twin(static_cast<int32_t>(n), true, &peer, &twin));
            EXPECT_EQ(peer, nd.split_parcel);
            EXPECT_EQ(gvm_mdb_grid_level_of_id(peer), 1);
            EXPECT_EQ(node_at(peer, twin), nd.at);
        }
    }
}

// The known-answer network around a split level-2 cell C between the
// unsplit cells W and E (coordinates from C's south-west corner):
//   A  expressway G4 west-east through W, C and E at y 160000;
//   B  avenue north-south in C at x 200000, crossing A;
//   K  one-way collector in C at x 300000, crossing A;
//   D  local street in C at y 40000, ending on B and at 350000;
//   F  local street in W at x -100000, crossing A;
//   R  a collector ring in C with no junction.
struct known {
    int32_t x0 = 0, y0 = 0;
    known() { gvm_mdb_grid_parcel_rect(centre(), &x0, &y0, nullptr, nullptr); }
    static uint32_t centre() {
        return static_cast<uint32_t>(gvm_mdb_grid_parcel_id(2, MAPBUILD_CITY_X, MAPBUILD_CITY_Y));
    }
    static uint32_t west() { return static_cast<uint32_t>(gvm_mdb_grid_neighbour(centre(), 6)); }
    static uint32_t east() { return static_cast<uint32_t>(gvm_mdb_grid_neighbour(centre(), 2)); }
    mapbuild_xy at(int32_t dx, int32_t dy) const { return {x0 + dx, y0 + dy}; }
    static mapbuild_road road(std::vector<mapbuild_xy> pts, uint8_t kind, uint8_t oneway, std::u16string name,
                              std::u16string route = u"") {
        mapbuild_road r;
        r.points = std::move(pts);
        r.kind = kind;
        r.road_class = kind < 4 ? kind : 3;
        r.oneway = oneway;
        r.speed = 60;
        r.name = std::move(name);
        r.route_no = std::move(route);
        r.toll = kind == 0;
        return r;
    }
    enum { A, B, K, D, F, R };
    std::vector<mapbuild_road> roads() const {
        return {
            road({at(-200000, 160000), at(-100000, 160000), at(200000, 160000), at(300000, 160000), at(650000, 160000)},
                 0, 0, u"京港澳高速", u"G4"),
            road({at(200000, 20000), at(200000, 40000), at(200000, 160000), at(200000, 280000)}, 1, 0, u"建设大道"),
            road({at(300000, 100000), at(300000, 160000), at(300000, 250000)}, 2, 1, u"文化路"),
            road({at(200000, 40000), at(350000, 40000)}, 4, 0, u"光明街"),
            road({at(-100000, 100000), at(-100000, 160000), at(-100000, 220000)}, 4, 0, u"青年街"),
            road({at(320000, 200000), at(400000, 200000), at(400000, 280000), at(320000, 280000), at(320000, 200000)},
                 2, 0, u"环路")};
    }
    mapbuild_road_options options() const {
        mapbuild_road_options o;
        o.split_links = 12;
        o.bans = {{at(200000, 160000), B, A}, {at(300000, 160000), A, K}};
        return o;
    }
};

class RoadLevels : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        roads = new std::vector<mapbuild_road>(known().roads());
        net = new mapbuild_road_network(mapbuild_build_road_network(*roads, known().options()));
        mapbuild_model m = mapbuild_demo_model();
        m.classes[1].parcels.clear();
        std::string error;
        ASSERT_EQ(mapbuild_add_road_network(*roads, *net, &m, &error), 0) << error;
        set = new blocks_test::blocks_set("levels", m, 2u << 20);
        model = new mapbuild_model(m);
    }
    static void TearDownTestSuite() {
        delete model;
        delete set;
        delete net;
        delete roads;
    }
    static const mapbuild_net_parcel& stored(uint32_t id) {
        const mapbuild_net_parcel* p = net->find(id);
        EXPECT_NE(p, nullptr) << id;
        static const mapbuild_net_parcel none;
        return p ? *p : none;
    }
    static uint32_t level1(int32_t dx, int32_t dy) {
        const known k;
        return static_cast<uint32_t>(gvm_mdb_grid_parcel_id(1, k.x0 + dx, k.y0 + dy));
    }
    // The node of a stored parcel at a position, 0 when none.
    static int32_t node_of(const mapbuild_net_parcel& P, mapbuild_xy at) {
        for (size_t n = 1; n < P.nodes.size(); ++n)
            if (P.nodes[n].at == at) return static_cast<int32_t>(n);
        return 0;
    }
    // The level-5 link of A's western half (from W's end to the avenue B).
    static int32_t west_link5() {
        uint32_t p5 = 0;
        gvm_mdb_parcel_at_level(5, known::centre(), &p5);
        const mapbuild_net_parcel& top = stored(p5);
        for (size_t n = 1; n < top.links.size(); ++n)
            if (top.links[n].points.front() == known().at(-200000, 160000)) return static_cast<int32_t>(n);
        return 0;
    }
    static std::vector<mapbuild_road>* roads;
    static mapbuild_road_network* net;
    static blocks_test::blocks_set* set;
    static mapbuild_model* model;
};
mapbuild_model* RoadLevels::model = nullptr;
std::vector<mapbuild_road>* RoadLevels::roads = nullptr;
mapbuild_road_network* RoadLevels::net = nullptr;
blocks_test::blocks_set* RoadLevels::set = nullptr;

TEST_F(RoadLevels, PartsOfTheNetworkLandWhereTheyBelong) {
    ASSERT_TRUE(net->error.empty()) << net->error;
    const known k;
    EXPECT_EQ(stored(known::west()).role, MAPBUILD_NET_COMBINED);
    EXPECT_EQ(stored(known::east()).role, MAPBUILD_NET_COMBINED);
    EXPECT_EQ(stored(known::centre()).role, MAPBUILD_NET_UPPER);
    EXPECT_EQ(stored(level1(200000 + 10, 160000 + 10)).role, MAPBUILD_NET_DETAIL);
    int32_t flag = 0;
    ASSERT_EQ(gvm_mdb_road_network_at_level(known::west(), &flag), 0);
    EXPECT_EQ(flag, 1);
    ASSERT_EQ(gvm_mdb_road_network_at_level(known::centre(), &flag), 0);
    EXPECT_EQ(flag, 0);
    ASSERT_EQ(gvm_mdb_road_network_at_level(level1(10, 10), &flag), 0);
    EXPECT_EQ(flag, 1);
    // A level-1 cell of an unsplit cell is answered by the level-2 parcel.
    gvm_mdb_block b{};
    ASSERT_EQ(gvm_mdb_open_block(level1(-100000, 160000 + 10), GVM_BLOCK_ROADS, &b), 0);
    EXPECT_EQ(b.parcel_id, known::west());
    gvm_mdb_close_block(&b);

    // Level 5 holds A in two links, cut at the avenue B (the only road of
    // level 4 besides A); level 4 cuts A again at the level-4 border between
    // W and C and at the junction with F, which W keeps on level 2.
    std::vector<const mapbuild_net_parcel*> l4, l5;
    for (const auto& P : net->stored) {
        if (P.level == 4) l4.push_back(&P);
        if (P.level == 5) l5.push_back(&P);
    }
    ASSERT_EQ(l5.size(), 1u);
    ASSERT_EQ(l4.size(), 2u);
    const mapbuild_net_parcel& top = *l5[0];
    ASSERT_EQ(top.links.size(), 3u);
    EXPECT_EQ(top.nodes.size(), 4u);
    const mapbuild_net_link& west_part = top.links[static_cast<size_t>(west_link5())];
    const mapbuild_net_link& east_part = top.links[static_cast<size_t>(3 - west_link5())];
    EXPECT_EQ(west_part.points.back(), k.at(200000, 160000));
    EXPECT_EQ(west_part.parts.size(), 3u);
    EXPECT_EQ(east_part.points.front(), k.at(200000, 160000));
    EXPECT_EQ(east_part.points.back(), k.at(650000, 160000));
    EXPECT_EQ(east_part.parts.size(), 2u);
    size_t l4_links = 0;
    for (const auto* P : l4) l4_links += P->links.size() - 1;
    EXPECT_EQ(l4_links, 7u);  // A five times, B twice
    // Both levels have the ring broken in two and no link closing on itself.
    size_t ring_links = 0;
    for (const auto& l : stored(known::centre()).links)
        if (l.road == known::R && !l.points.empty()) ++ring_links;
    EXPECT_EQ(ring_links, 2u);
}

TEST_F(RoadLevels, TheIndexAnswersTheSizesTheBuilderWrote) {
    mapbuild_report report;
    ASSERT_EQ(mapbuild_write(*model, "", &report), 0) << report.error;
    size_t checked = 0;
    for (const mapbuild_block_place& b : report.blocks) {
        if (b.data_class != 1) continue;
        gvm_mdb_cell_entry cell{};
        const int32_t r = gvm_mdb_grid_level_of_id(b.parcel) == 1
                              ? gvm_mdb_index_level1_cell(set->state(), 1, b.parcel, &cell)
                              : gvm_mdb_index_parcel_cell(set->state(), 1, b.parcel, &cell);
        ASSERT_EQ(r, 0) << b.parcel;
        EXPECT_EQ(cell.stored[b.slot], b.stored) << b.parcel << " slot " << b.slot;
        EXPECT_EQ(cell.data[b.slot], b.data) << b.parcel << " slot " << b.slot;
        const int32_t level = gvm_mdb_grid_level_of_id(b.parcel);
        const int32_t kind = b.slot == 0 ? 2 : b.slot == 1 ? 3 : level >= 4 ? 4 : 5;
        EXPECT_EQ(gvm_mdb_data_size(b.parcel, kind), b.stored) << b.parcel << " kind " << kind;
        ++checked;
    }
    // The network sizes of levels 4 and 5 over every parcel the network has there.
    for (const int32_t level : {4, 5}) {
        int64_t want = 0;
        int32_t parcels = 0;
        int32_t x1 = INT32_MAX, y1 = INT32_MAX, x2 = INT32_MIN, y2 = INT32_MIN;
        for (const mapbuild_block_place& b : report.blocks) {
            if (b.data_class != 1 || b.slot != 1 || gvm_mdb_grid_level_of_id(b.parcel) != level) continue;
            want += b.stored;
            ++parcels;
            int32_t a = 0, c = 0, d = 0, e = 0;
            gvm_mdb_grid_parcel_rect(b.parcel, &a, &c, &d, &e);
            x1 = std::min(x1, a + 10);
            y1 = std::min(y1, c + 10);
            x2 = std::max(x2, d - 10);
            y2 = std::max(y2, e - 10);
        }
        int32_t total = 0, count = 0;
        ASSERT_EQ(gvm_mdb_network_size_in_rect(level, x1, y1, x2, y2, &total, &count), 0) << level;
        EXPECT_EQ(total, want) << level;
        EXPECT_EQ(count, parcels) << level;
    }
    // Every stored network's sets: three for level 1 and combined level-2
    // parcels, geometry and network for the main roads of split cells, and
    // the expansion besides on levels 4 and 5.
    size_t sets = 0;
    for (const auto& P : net->stored) sets += P.level == 2 && P.role == MAPBUILD_NET_UPPER ? 2 : 3;
    // And the road geometry alone on levels 3, 6 and 7, which have no network.
    for (const auto& [parcel, slots] : model->classes[1].parcels) {
        const int32_t level = gvm_mdb_grid_level_of_id(parcel);
        if (level == 3 || level >= 6) ++sets;
    }
    EXPECT_EQ(checked, sets);
}

TEST_F(RoadLevels, EveryLevelReadsBackAsBuilt) {
    for (const auto& P : net->stored) expect_parcel_reads_back(*roads, P);
}

TEST_F(RoadLevels, TwinsLieAtTheSamePositionOnEveryLevel) {
    size_t border = 0;
    for (const auto& P : net->stored) {
        expect_twins_in_place(P);
        for (const auto& nd : P.nodes) border += nd.border ? 1 : 0;
    }
    EXPECT_GT(border, 10u);
    const mapbuild_net_parcel& W = stored(known::west());
    EXPECT_TRUE(W.side_split[1]);
    EXPECT_FALSE(W.side_split[3]);
    // Detail parcels along W name the level-2 parcel as their neighbour.
    EXPECT_EQ(stored(level1(10, 160000 + 10)).neighbour[3], known::west());
}

TEST_F(RoadLevels, SplitSideNodeGivesTheLinksOfBothSides) {
    const known k;
    const mapbuild_net_parcel& W = stored(known::west());
    const int32_t n = node_of(W, k.at(0, 160000));
    ASSERT_GT(n, 0);
    std::vector<gvm_mdb_link_ref> list(8);
    int32_t count = 0;
    ASSERT_EQ(gvm_mdb_links_at_node(known::west(), n, 8, &count, list.data()), 0);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(list[0].parcel, known::west());
    EXPECT_EQ(list[1].parcel, level1(10, 160000 + 10));
    EXPECT_EQ(gvm_mdb_link_road_id(list[1].parcel, list[1].link), known::A + 1);
    // The level-2 twin across the split side is the main-road network's node.
    const mapbuild_net_node& nd = W.nodes[static_cast<size_t>(n)];
    EXPECT_EQ(node_at(known::centre(), nd.twin), k.at(0, 160000));
}

TEST_F(RoadLevels, RoadWalkCrossesTheSplitSide) {
    const known k;
    // From W's last link of A over the split side into C's level-1 parcels
    // and on into E, each link starting where the one before it ends.
    const mapbuild_net_parcel& W = stored(known::west());
    const int32_t side_node = node_of(W, k.at(0, 160000));
    uint32_t parcel = known::west();
    int32_t link = -W.nodes[static_cast<size_t>(side_node)].links[0];
    ASSERT_GT(link, 0);
    int32_t node = side_node;
    std::set<int32_t> levels;
    size_t steps = 0;
    mapbuild_xy at = k.at(0, 160000);
    for (;;) {
        uint32_t np = 0;
        int32_t nl = 0, nn = 0, ne = 0;
        if (gvm_mdb_next_link_of_road(parcel, link, node, known::A + 1, nullptr, &np, &nl, &nn, &ne) != 0) break;
        gvm_mdb_road_link rec{};
        ASSERT_EQ(gvm_loc_read_link(static_cast<int16_t>(nl), np, &rec, 0, nullptr, nullptr), 0);
        EXPECT_EQ(node_at(np, static_cast<uint16_t>(ne ? rec.end_node : rec.start_node)), at) << steps;
        at = node_at(np, static_cast<uint16_t>(nn));
        levels.insert(gvm_mdb_grid_level_of_id(np));
        parcel = np;
        link = nl;
        node = nn;
        ASSERT_LT(++steps, 50u);
    }
    size_t pieces = 0;
    for (const auto& P : net->parcels)
        for (const auto& l : P.links)
            pieces += l.road == known::A && !l.points.empty() && l.points[0].x >= k.x0 ? 1 : 0;
    EXPECT_EQ(steps, pieces);
    EXPECT_EQ(at, k.at(650000, 160000));
    EXPECT_EQ(levels, (std::set<int32_t>{1, 2}));
    // The road's links from the unsplit cell reach into the split one.
    std::vector<gvm_mdb_link_ref> list(64);
    int32_t count = 64;
    ASSERT_EQ(gvm_mdb_links_of_road_id(known::west(), known::A + 1, &count, list.data()), 0);
    levels.clear();
    for (int32_t i = 0; i < count; ++i) levels.insert(gvm_mdb_grid_level_of_id(list[i].parcel));
    EXPECT_EQ(levels, (std::set<int32_t>{1, 2}));
}

TEST_F(RoadLevels, BannedTurnsOnTheLevelsWhereBothArmsExist) {
    const known k;
    const auto bans_at = [&](uint32_t parcel, mapbuild_xy at) {
        const mapbuild_net_parcel& P = stored(parcel);
        const int32_t n = node_of(P, at);
        return n ? P.nodes[static_cast<size_t>(n)].bans.size() : size_t{99};
    };
    uint32_t p4 = 0, p5 = 0;
    gvm_mdb_parcel_at_level(4, known::centre(), &p4);
    gvm_mdb_parcel_at_level(5, known::centre(), &p5);
    const mapbuild_xy ab = k.at(200000, 160000), ak = k.at(300000, 160000);
    // B into A: two arms into two arms, up to level 4 (B is no level-5 road).
    EXPECT_EQ(bans_at(level1(200000 + 10, 160000 + 10), ab), 4u);
    EXPECT_EQ(bans_at(known::centre(), ab), 4u);
    EXPECT_EQ(bans_at(p4, ab), 4u);
    EXPECT_EQ(bans_at(p5, ab), 0u);
    // A into the collector K: levels 1 and 2 only.
    EXPECT_EQ(bans_at(level1(300000, 160000 + 10), ak), 4u);
    EXPECT_EQ(bans_at(known::centre(), ak), 4u);
    EXPECT_EQ(bans_at(p4, ak), 0u);  // a level-4 node (K meets A on level 2), but K is no level-4 road
    // The stored ban names the arms: from a link of B into a link of A.
    const mapbuild_net_parcel& P = stored(level1(200000 + 10, 160000 + 10));
    const mapbuild_net_node& nd = P.nodes[static_cast<size_t>(node_of(P, ab))];
    for (const auto& b : nd.bans) {
        EXPECT_EQ(P.links[static_cast<size_t>(b.from_link)].road, known::B);
        EXPECT_EQ(P.links[static_cast<size_t>(b.to_link)].road, known::A);
    }
}

TEST_F(RoadLevels, ExpansionsListTheLinksBelowAndRefuseAShortList) {
    uint32_t p5 = 0;
    gvm_mdb_parcel_at_level(5, known::centre(), &p5);
    gvm_mdb_link_ref list[4] = {};
    int32_t count = 0;
    ASSERT_GT(west_link5(), 0);
    EXPECT_EQ(gvm_mdb_link_expansion(p5, west_link5(), list, 2, &count), GVM_MDB_NO_MEMORY);
    EXPECT_EQ(count, 0);
    ASSERT_EQ(gvm_mdb_link_expansion(p5, west_link5(), list, 4, &count), 0);
    ASSERT_EQ(count, 3);
    EXPECT_EQ(gvm_mdb_grid_level_of_id(list[0].parcel), 4);
    EXPECT_NE(list[0].parcel, list[2].parcel);  // across the level-4 border
    EXPECT_EQ(gvm_mdb_link_expansion(p5, 3, list, 4, &count), GVM_MDB_BAD_ARGUMENT);
    // A level-2 link of a split cell is found through its level-1 links.
    const mapbuild_net_parcel& C = stored(known::centre());
    for (size_t n = 1; n < C.links.size(); ++n) {
        const mapbuild_xy s = C.links[n].points.front();
        uint32_t parcel = 0;
        uint16_t node = 0;
        ASSERT_EQ(gvm_mdb_find_node_at_point(known::centre(), static_cast<int32_t>(n), s.x, s.y, &parcel, &node), 0)
            << n;
        EXPECT_EQ(node_at(parcel, node), s);
    }
}

// A model that breaks one limit of the formats.
struct limit_case {
    const char* what;
    std::vector<mapbuild_road> roads;
    mapbuild_road_options options;
    const char* message;
};

std::vector<limit_case> limit_cases() {
    std::vector<limit_case> cases;
    const known k;
    // An expressway of about 800 km inside one level-5 cell: its level-5
    // link is longer than 19 bits of metres.
    int32_t x5 = 0, y5 = 0, x5e = 0;
    gvm_mdb_grid_parcel_rect(static_cast<uint32_t>(gvm_mdb_grid_parcel_id(5, MAPBUILD_CITY_X, MAPBUILD_CITY_Y)), &x5,
                             &y5, &x5e, nullptr);
    cases.push_back({"length",
                     {known::road({{x5 + 200037, k.y0 + 160000}, {x5e - 200037, k.y0 + 160000}}, 0, 0, u"长")},
                     {},
                     "19 bits"});
    // Six roads through one point, each turn into every other road banned.
    limit_case star{"bans", {}, {}, "31 banned turns"};
    const mapbuild_xy mid = k.at(50000, 40000);
    for (int32_t i = 0; i < 6; ++i) {
        const int32_t dx = (i % 3 - 1) * 20000 + 3, dy = (i / 3 ? 1 : -1) * 20000 + 5;
        star.roads.push_back(known::road({{mid.x - dx, mid.y - dy}, mid, {mid.x + dx, mid.y + dy}}, 2, 0, u"星"));
    }
    for (int32_t a = 0; a < 6; ++a)
        for (int32_t b = 0; b < 6; ++b)
            if (a != b) star.options.bans.push_back({mid, a, b});
    cases.push_back(star);
    // A ban where the two roads do not meet.
    limit_case apart{"junction",
                     {known::road({k.at(10000, 10000), k.at(90000, 10000)}, 2, 0, u"甲"),
                      known::road({k.at(10000, 50000), k.at(90000, 50000)}, 2, 0, u"乙")},
                     {},
                     "not at a junction"};
    apart.options.bans = {{k.at(50000, 10000), 0, 1}};
    cases.push_back(apart);
    return cases;
}

TEST(RoadLevelLimits, AreReportedNeverWrapped) {
    for (const limit_case& c : limit_cases()) {
        SCOPED_TRACE(c.what);
        const mapbuild_road_network net = mapbuild_build_road_network(c.roads, c.options);
        EXPECT_NE(net.error.find(c.message), std::string::npos) << net.error;
        mapbuild_model m = mapbuild_demo_model();
        std::string error;
        EXPECT_EQ(mapbuild_add_road_network(c.roads, net, &m, &error), -1);
        EXPECT_EQ(error, net.error);
    }
}

// Rings come out as two links or more on every level, never as a link that
// closes on itself: a small loop inside one level-1 cell, a loop across
// cell edges with no junction, and a loop hanging off a street at one node.
TEST(RoadLevelRings, NeverCloseOnThemselves) {
    const known k;
    struct ring_case {
        const char* what;
        std::vector<mapbuild_road> roads;
        size_t level1_links;  // of the ring road
    };
    const std::vector<ring_case> cases = {
        {"small",
         {known::road(
             {k.at(20000, 20000), k.at(40000, 20000), k.at(40000, 40000), k.at(20000, 40000), k.at(20000, 20000)}, 1, 0,
             u"环")},
         2},
        {"across edges",
         {known::road(
             {k.at(80000, 50000), k.at(150000, 50000), k.at(150000, 100000), k.at(80000, 100000), k.at(80000, 50000)},
             1, 0, u"环")},
         5},
        {"hanging",
         {known::road(
              {k.at(80000, 50000), k.at(150000, 50000), k.at(150000, 100000), k.at(80000, 100000), k.at(80000, 50000)},
              1, 0, u"环"),
          known::road({k.at(10000, 50000), k.at(80000, 50000)}, 1, 0, u"街")},
         5},
    };
    for (const ring_case& c : cases) {
        SCOPED_TRACE(c.what);
        const mapbuild_road_network net = mapbuild_build_road_network(c.roads);
        ASSERT_TRUE(net.error.empty()) << net.error;
        std::map<int32_t, size_t> ring_links;
        for (const auto& P : net.stored)
            for (size_t n = 1; n < P.links.size(); ++n) {
                EXPECT_NE(P.links[n].start_node, P.links[n].end_node) << "level " << P.level;
                if (P.links[n].road == 0) ++ring_links[P.level];
            }
        EXPECT_EQ(ring_links[1], c.level1_links);
        for (const auto& [level, count] : ring_links) EXPECT_GE(count, 2u) << "level " << level;
        EXPECT_EQ(ring_links.size(), 3u);  // levels 1, 2 and 4
    }
}

// The demo city read back, with the invariants the planner relies on.
class CityLevels : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        roads = new std::vector<mapbuild_road>(mapbuild_demo_city());
        net = new mapbuild_road_network;
        mapbuild_model m;
        std::string error;
        ASSERT_EQ(mapbuild_demo_city_model(&m, &error, 7.5, net), 0) << error;
        set = new blocks_test::blocks_set("city_levels", m, 8u << 20);
    }
    static void TearDownTestSuite() {
        delete set;
        delete net;
        delete roads;
    }
    static std::vector<mapbuild_road>* roads;
    static mapbuild_road_network* net;
    static blocks_test::blocks_set* set;
};
std::vector<mapbuild_road>* CityLevels::roads = nullptr;
mapbuild_road_network* CityLevels::net = nullptr;
blocks_test::blocks_set* CityLevels::set = nullptr;

TEST_F(CityLevels, EveryParcelReadsBackWithTwinsInPlace) {
    std::map<std::pair<int32_t, int32_t>, size_t> parcels;
    size_t bans = 0;
    for (const auto& P : net->stored) {
        expect_parcel_reads_back(*roads, P);
        expect_twins_in_place(P);
        ++parcels[{P.level, P.role}];
        for (const auto& nd : P.nodes) bans += nd.bans.size();
    }
    EXPECT_GE((parcels[{2, MAPBUILD_NET_UPPER}]), 2u);  // a few split centre cells
    EXPECT_GE((parcels[{2, MAPBUILD_NET_COMBINED}]), 10u);
    EXPECT_GE((parcels[{4, MAPBUILD_NET_UPPER}]), 2u);  // the expressway south crosses both borders
    EXPECT_GE((parcels[{5, MAPBUILD_NET_UPPER}]), 2u);
    EXPECT_GT(bans, 0u);
}

TEST_F(CityLevels, UpperLevelsRestOnTheLevelsBelow) {
    // Positions of the nodes of each level, and the lengths of its links.
    std::map<int32_t, std::set<mapbuild_xy>> nodes;
    std::map<std::pair<uint32_t, int32_t>, uint32_t> length;
    for (const auto& P : net->stored) {
        const int32_t level = P.role == MAPBUILD_NET_COMBINED ? 1 : P.level;
        for (size_t n = 1; n < P.nodes.size(); ++n) {
            nodes[level].insert(P.nodes[n].at);
            if (P.role == MAPBUILD_NET_COMBINED) nodes[2].insert(P.nodes[n].at);
        }
        for (size_t k = 1; k < P.links.size(); ++k) length[{P.parcel, static_cast<int32_t>(k)}] = P.links[k].length_m;
    }
    for (const auto& P : net->stored) {
        if (P.level == 1 || P.role == MAPBUILD_NET_COMBINED) continue;
        const int32_t below = P.level == 2 ? 1 : P.level == 4 ? 2 : 4;
        gvm_road_net_view v;
        ASSERT_EQ(v.open(P.parcel, GVM_BLOCK_NETWORK), 0);
        for (int32_t n = 1; n <= v.node_count(); ++n) {
            const gvm_node_record r = v.node(n);
            EXPECT_TRUE(nodes[below].count({r.x, r.y})) << "level " << P.level << " node " << n << " has no node below";
        }
        if (P.level == 2) continue;
        // The expansion rebuilds the link: its parts' lengths add up, and
        // the first part starts where the link starts (from its last point
        // when the chain takes it against its digitisation).
        for (int32_t k = 1; k <= v.link_count(); ++k) {
            gvm_mdb_link_ref list[64];
            int32_t count = 0;
            ASSERT_EQ(gvm_mdb_link_expansion(P.parcel, k, list, 64, &count), 0);
            ASSERT_GT(count, 0);
            uint32_t sum = 0;
            for (int32_t i = 0; i < count; ++i) sum += length[{list[i].parcel, list[i].link}];
            EXPECT_EQ(sum, gvm_link_value19(v.link(k)));
            const auto& first = net->find(list[0].parcel)->links[list[0].link].points;
            EXPECT_EQ(P.links[static_cast<size_t>(k)].points.front(), list[0].end_flag ? first.back() : first.front());
        }
    }
}

TEST_F(CityLevels, MainLevel1LinksHaveTheirLevel2CounterpartAndEveryTransferNodeAnUpperNode) {
    size_t checked = 0, transfers = 0;
    for (const auto& P : net->stored) {
        if (P.level != 1) continue;
        uint32_t upper = 0;
        gvm_mdb_parcel_at_level(2, P.parcel, &upper);
        const mapbuild_net_parcel* U = net->find(upper);
        ASSERT_NE(U, nullptr);
        gvm_road_net_view v;
        ASSERT_EQ(v.open(P.parcel), 0);
        for (int32_t k = 1; k <= v.link_count(); ++k) {
            const uint32_t kind = (v.link(k).w0 >> 3) & 7;
            const gvm_topology_record t = v.topology(k);
            if (kind >= static_cast<uint32_t>(MAPBUILD_LEVEL2_KINDS)) {
                EXPECT_EQ(t.level2, 0);
                continue;
            }
            ASSERT_GE(t.level2, 1);
            ASSERT_LT(static_cast<size_t>(t.level2), U->links.size());
            const auto& parts = U->links[static_cast<size_t>(t.level2)].parts;
            EXPECT_TRUE(std::any_of(parts.begin(), parts.end(), [&](const mapbuild_net_part& part) {
                return part.parcel == P.parcel && part.link == k;
            }));
            // A road drawn in pieces climbs as one: the level-2 link names its first piece.
            const int32_t road = U->links[static_cast<size_t>(t.level2)].road;
            const int32_t piece = static_cast<int32_t>(t.road_id) - 1;
            const int32_t whole = (*roads)[static_cast<size_t>(piece)].same_as;
            EXPECT_TRUE(road == piece ||
                        (whole >= 0 && (road == whole || (*roads)[static_cast<size_t>(road)].same_as == whole)))
                << "level-2 road " << road << ", level-1 road " << piece;
            ++checked;
        }
        // A junction that a main road passes is a node of level 2.
        for (int32_t n = 1; n <= v.node_count(); ++n) {
            const gvm_node_record r = v.node(n);
            if (gvm_node_link_count(r.attr) < 3) continue;
            bool main = false;
            for (uint32_t i = 0; i < gvm_node_link_count(r.attr); ++i) {
                const gvm_connection c = gvm_read_connection(v.connection_at(r.first_connection + i));
                main = main || ((v.link(c.link).w0 >> 3) & 7) < static_cast<uint32_t>(MAPBUILD_LEVEL2_KINDS);
            }
            if (!main) continue;
            ++transfers;
            bool found = false;
            for (const auto& nd : U->nodes) found = found || nd.at == mapbuild_xy{r.x, r.y};
            EXPECT_TRUE(found) << "transfer node " << n << " of parcel " << P.parcel;
        }
    }
    EXPECT_GT(checked, 100u);
    EXPECT_GT(transfers, 50u);
}

}  // namespace

// Levels 4 and 5 carry the kind below their network's for drawing (the
// perspective view reads them from 1:15201): the collectors under the
// avenues of level 4, the avenues under the expressways of level 5.  They
// come first in the geometry, so they lie under the parcel's own links, and
// take the numbers after them, so road n of the geometry stays link n and
// the network's block sees its links alone.
TEST_F(CityLevels, UpperLevelsDrawTheNextKindUnderTheirOwnLinks) {
    std::map<int32_t, size_t> lesser;
    for (const auto& P : net->stored) {
        if (P.level != 4 && P.level != 5) continue;
        SCOPED_TRACE("level " + std::to_string(P.level) + " parcel " + std::to_string(P.parcel));
        const auto own = static_cast<int32_t>(P.links.size()) - 1;
        const uint32_t shown = P.level == 4 ? MAPBUILD_LEVEL4_KINDS : MAPBUILD_LEVEL5_KINDS;
        {
            gvm_road_net_view v;
            ASSERT_EQ(v.open(P.parcel, GVM_BLOCK_NETWORK), 0);
            EXPECT_EQ(v.link_count(), own);
        }
        gvm_road_net_view v;
        ASSERT_EQ(v.open(P.parcel, GVM_BLOCK_ROADS), 0);
        ASSERT_GE(v.link_count(), own);
        for (int32_t n = 1; n <= v.link_count(); ++n) {
            const gvm_road_record r = v.road(n);
            ASSERT_EQ(r.link, n);
            if (n <= own) {
                EXPECT_LT(gvm_road_kind(r.attr), shown) << "link " << n;
            } else {
                EXPECT_EQ(gvm_road_kind(r.attr), shown) << "road " << n;
                ++lesser[P.level];
            }
        }
        // In layer order every lesser road comes before the parcel's links.
        int32_t layers = 0;
        gvm_mdb_layer_count(&v.b, &layers);
        bool own_seen = false;
        for (int32_t i = 0; i < layers; ++i) {
            ASSERT_EQ(gvm_mdb_select_layer(i, &v.b), GVM_MDB_OK);
            while (const uint8_t* e = gvm_mdb_next_element(&v.b)) {
                const bool mine = gvm_read_road_record(e).link <= own;
                EXPECT_FALSE(own_seen && !mine) << "a lesser road drawn over the parcel's links";
                own_seen = own_seen || mine;
            }
        }
    }
    EXPECT_GT(lesser[4], 20u) << "the city's collectors";
    EXPECT_GT(lesser[5], 20u) << "the city's avenues";
}
