#pragma once
// A route state with a planner arena over a small known-answer road network,
// built by the road-network builder into one unsplit level-2 cell (so its
// level-1 cell is answered by the combined parcel):
//
//        NQ                     P: west-east avenue W - M - E, class 2, kind 1, two-way
//        |                      Q: one-way (S to NQ) collector through M, class 3, kind 1
//   W ---M--- E --- X           T: toll expressway E - X (link flag 14), class 0
//        |                      Z: closed link S - SZ; K: kind-5 ferry SZ - FK
//        S --- SZ --- FK        U: link type 3 and flag bit 4 (walkers barred), W - UW
//                               node kinds: M has kind 4
// A ban at M: from Q into P (either arm).
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/app_context.h"
#include "engine/base/geometry/trigonometry.h"
#include "engine/base/records/app_records.h"
#include "engine/mapdb/dataset/parcel_grid.h"
#include "engine/mapdb/roads/road_net_view.h"
#include "engine/nav/route/link_cost.h"
#include "engine/nav/route/planner_setup.h"
#include "engine/nav/route/route_state.h"
#include "engine/nav/route/search_storage.h"
#include "tests/engine/mapdb/blocks/blocks_fixture.h"
#include "tools/mapbuild/lib/demo/demo_city.h"
#include "tools/mapbuild/lib/roads/road_network_builder.h"

namespace planner_test {

struct place {
    static constexpr const char* k_name = "planner";
    int32_t x0 = 0, y0 = 0;
    place() { gvm_mdb_grid_parcel_rect(cell(), &x0, &y0, nullptr, nullptr); }
    static uint32_t cell() {
        return static_cast<uint32_t>(gvm_mdb_grid_parcel_id(2, MAPBUILD_CITY_X, MAPBUILD_CITY_Y));
    }
    mapbuild_xy at(int32_t dx, int32_t dy) const { return {x0 + dx, y0 + dy}; }
    // All inside one level-1 cell (112500 x 75000), off its edges.
    mapbuild_xy W() const { return at(10000, 40000); }
    mapbuild_xy M() const { return at(40000, 40000); }
    mapbuild_xy E() const { return at(70000, 40000); }
    mapbuild_xy X() const { return at(100000, 40000); }
    mapbuild_xy S() const { return at(40000, 10000); }
    mapbuild_xy NQ() const { return at(40000, 70000); }
    mapbuild_xy SZ() const { return at(70000, 10000); }
    mapbuild_xy FK() const { return at(100000, 10000); }
    mapbuild_xy UW() const { return at(10000, 70000); }

    static mapbuild_road road(std::vector<mapbuild_xy> pts, uint8_t cls, uint8_t kind, uint8_t oneway) {
        mapbuild_road r;
        r.points = std::move(pts);
        r.road_class = cls;
        r.kind = kind;
        r.oneway = oneway;
        r.speed = 50;
        return r;
    }
    enum { P, Q, T, Z, K, U };
    std::vector<mapbuild_road> roads() const {
        std::vector<mapbuild_road> r = {road({W(), M(), E()}, 2, 1, 0), road({S(), M(), NQ()}, 3, 1, 1),
                                        road({E(), X()}, 0, 0, 0),      road({S(), SZ()}, 4, 4, 3),
                                        road({SZ(), FK()}, 4, 5, 0),    road({W(), UW()}, 6, 6, 0)};
        r[T].toll = true;
        r[U].link_type = 3;
        r[U].link_flags = 16;
        return r;
    }
    mapbuild_road_options options() const {
        mapbuild_road_options o;
        o.split_links = 1000;
        o.bans = {{M(), Q, P}};
        o.node_kinds = {{M(), 4}};
        return o;
    }
};

// A planner over the network a place gives (roads(), options(), cell()).
template <class Net>
class planner_on : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        const Net k;
        roads_ = new std::vector<mapbuild_road>(k.roads());
        const mapbuild_road_network net = mapbuild_build_road_network(*roads_, k.options());
        ASSERT_TRUE(net.error.empty()) << net.error;
        mapbuild_model m = mapbuild_demo_model();
        m.classes[1].parcels.clear();
        std::string error;
        ASSERT_EQ(mapbuild_add_road_network(*roads_, net, &m, &error), 0) << error;
        set_ = new blocks_test::blocks_set(Net::k_name, m, 8u << 20);
    }
    static void TearDownTestSuite() {
        delete set_;
        delete roads_;
        set_ = nullptr;
        roads_ = nullptr;
    }

    void SetUp() override { start(4194304); }
    void TearDown() override {
        gvm_rp_release(&ctx_);
        gvm_sys_set_app_context(nullptr);
    }

    // A fresh route state whose arena comes from a map-data buffer of that size.
    void start(uint32_t map_data_size) {
        if (ctx_.route_state) gvm_rp_release(&ctx_);
        block_.assign(GVM_RP_STATE_SIZE / 8 + 1, 0);
        ctx_ = gvm_app_context{};
        ctx_.route_state = block_.data();
        ctx_.map_data_size = map_data_size;
        request_ = gvm_route_request{};
        ctx_.route_request = &request_;
        ctx_.route_area_table = penalties_.data();
        gvm_sys_set_app_context(&ctx_);
        ASSERT_EQ(gvm_rp_init(&ctx_), GVM_RP_OK);
        ASSERT_NE(gvm_rp_planner_setup(&ctx_), 0u);
        gvm_rp_reset_search_storage(&ctx_, 1);
    }
    gvm_rp_state& st() { return *gvm_rp_state_of(&ctx_); }
    gvm_rp_planner& pl() { return st().planner; }

    // The level-2 cell that holds the network (for place, its combined parcel).
    static uint32_t parcel() { return Net::cell(); }
    // The node at a position, 0 when none.
    static int32_t node_at(const gvm_road_net_view& v, mapbuild_xy at) {
        for (int32_t n = 1; n <= v.node_count(); ++n) {
            const gvm_node_record r = v.node(n);
            if (r.x == at.x && r.y == at.y) return n;
        }
        return 0;
    }
    // The connection of node `from` towards node `to`, 0 when none.
    static int32_t connection(const gvm_road_net_view& v, mapbuild_xy from, mapbuild_xy to) {
        const int32_t a = node_at(v, from), b = node_at(v, to);
        const gvm_node_record r = v.node(a);
        for (uint32_t i = 0; i < gvm_node_link_count(r.attr); ++i) {
            gvm_connection c{};
            if (gvm_rp_connection(v, static_cast<int32_t>(r.first_connection + i), &c) && c.far_node == b)
                return static_cast<int32_t>(r.first_connection + i);
        }
        return 0;
    }
    static gvm_connection conn(const gvm_road_net_view& v, int32_t index) {
        gvm_connection c{};
        EXPECT_TRUE(gvm_rp_connection(v, index, &c)) << index;
        return c;
    }

    static inline std::vector<mapbuild_road>* roads_ = nullptr;
    static inline blocks_test::blocks_set* set_ = nullptr;
    std::vector<uint64_t> block_;
    gvm_app_context ctx_{};
    gvm_route_request request_{};
    std::array<gvm_link_penalty, 8> penalties_{};
    const Net k_{};
};

class Planner : public planner_on<place> {};

}  // namespace planner_test
