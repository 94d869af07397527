#pragma once
// A known-answer network for the level search: a ladder of six junctions in
// one level-1 cell of a split level-2 cell, every link 1000 m of a class-2
// two-way road (under route option 4 a link costs its metres), and the
// planner with the oracle over it.
//
//   A ---- B ---- C        roads: AB, BC, DE, EF, AD, BE, CF
//   |      |      |
//   D ---- E ---- F
//
// Turn penalties with right-hand traffic: a left turn 50, a turn back 100,
// straight on and right turns nothing.
#include "engine/nav/route/level_search.h"
#include "engine/nav/route/route_calculation.h"
#include "planner_fixture.h"
#include "tools/routeplan/lib/route_oracle.h"

namespace planner_test {

struct grid_place : place {
    static constexpr const char* k_name = "planner_grid";
    mapbuild_xy A() const { return at(10000, 60000); }
    mapbuild_xy B() const { return at(50000, 60000); }
    mapbuild_xy C() const { return at(90000, 60000); }
    mapbuild_xy D() const { return at(10000, 20000); }
    mapbuild_xy E() const { return at(50000, 20000); }
    mapbuild_xy F() const { return at(90000, 20000); }
    enum { AB, BC, DE, EF, AD, BE, CF };
    static mapbuild_road piece(mapbuild_xy a, mapbuild_xy b, uint8_t oneway = 0) {
        mapbuild_road r = road({a, b}, 2, 1, oneway);
        r.lengths_m = {1000};
        return r;
    }
    std::vector<mapbuild_road> roads() const {
        return {piece(A(), B()), piece(B(), C()), piece(D(), E()), piece(E(), F()),
                piece(A(), D()), piece(B(), E()), piece(C(), F())};
    }
    mapbuild_road_options options() const {
        mapbuild_road_options o;
        o.split_links = 1;
        return o;
    }
    // The middle of a link's stretch.
    static mapbuild_xy mid(mapbuild_xy a, mapbuild_xy b) { return {(a.x + b.x) / 2, (a.y + b.y) / 2}; }
};

template <class Net>
class route_on : public planner_on<Net> {
  protected:
    using base = planner_on<Net>;
    // Plans one leg under a route option: the result code.
    int32_t plan(mapbuild_xy from, mapbuild_xy to, uint32_t option = 4, uint32_t avoid = 0) {
        base::request_.start_x = from.x;
        base::request_.start_y = from.y;
        base::request_.point_count = 1;
        base::request_.points[0] = {to.x, to.y};
        base::request_.route_option = option;
        base::request_.avoid_flags = avoid;
        return gvm_rp_calculate_route(&this->request_);
    }
    const gvm_rp_route_header& header() { return base::st().view.header; }
    std::vector<gvm_rp_item> items(uint32_t leg = 0) {
        const gvm_rp_item* first = gvm_rp_leg_items(base::st(), leg);
        return first ? std::vector<gvm_rp_item>(first, first + gvm_rp_leg_item_count(header().legs[leg]))
                     : std::vector<gvm_rp_item>{};
    }
    // The positions the route's items end at, in travel order.
    std::vector<mapbuild_xy> nodes(uint32_t leg = 0) {
        std::vector<mapbuild_xy> out;
        for (const gvm_rp_item& it : items(leg)) out.push_back({it.x, it.y});
        return out;
    }
    route_oracle_result oracle(mapbuild_xy from, mapbuild_xy to, uint32_t option = 4, uint32_t avoid = 0) {
        route_oracle o(&this->ctx_);
        EXPECT_TRUE(o.ok());
        return o.shortest(from.x, from.y, to.x, to.y, option, avoid);
    }
    route_oracle_result recost(uint32_t option = 4) {
        route_oracle o(&this->ctx_);
        const std::vector<gvm_rp_item> it = items();
        return o.recost(it.data(), static_cast<int32_t>(it.size()), option);
    }
    // A link penalty on a level-1 link (by its road's first point pair).
    void penalise(int32_t slot, mapbuild_xy a, mapbuild_xy b, int16_t factor, uint16_t direction = 2) {
        gvm_road_net_view v;
        const uint32_t p1 = static_cast<uint32_t>(gvm_mdb_grid_parcel_id(1, a.x, a.y));
        ASSERT_EQ(v.open(p1, GVM_BLOCK_NETWORK), 0);
        const int32_t c = base::connection(v, a, b);
        ASSERT_GT(c, 0);
        gvm_link_penalty& r = base::penalties_[static_cast<size_t>(slot)];
        r = {};
        r.parcel[0] = v.b.parcel_id;
        r.link[0] = base::conn(v, c).link;
        // The same link on level 2 (its topology record names it).
        gvm_road_net_view t;
        ASSERT_EQ(t.open(v.b.parcel_id, GVM_BLOCK_ROAD_NETWORK), 0);
        r.parcel[1] = gvm_mdb_grid_parcel_at_level(v.b.parcel_id, 2);
        r.link[1] = static_cast<uint16_t>(t.topology(r.link[0]).level2);
        r.factor = factor;
        r.direction = direction;
        base::request_.penalty_count = static_cast<int16_t>(std::max<int32_t>(base::request_.penalty_count, slot + 1));
    }
};

}  // namespace planner_test
