#pragma once
// Road networks for the guidance tests: a model of roads built by the
// road-network builder into a map data set that stays open while the test
// runs, the stored link of a road between two points, a route state that
// takes saved routes, and the junction kit's suites.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/app_context.h"
#include "engine/base/records/app_records.h"
#include "engine/mapdb/dataset/parcel_grid.h"
#include "engine/mapdb/roads/road_network.h"
#include "engine/nav/guidance/guidance_options.h"
#include "engine/nav/guidance/guidance_state.h"
#include "engine/nav/guidance/route_fill.h"
#include "engine/nav/guidance/route_ring.h"
#include "engine/nav/route/route_state.h"
#include "tests/engine/mapdb/blocks/blocks_fixture.h"
#include "tools/mapbuild/lib/demo/demo_city.h"
#include "tools/mapbuild/lib/point_object_builder.h"
#include "tools/mapbuild/lib/roads/junction_kit.h"
#include "tools/mapbuild/lib/roads/road_network_builder.h"
#include "tools/trackbuild/lib/route_writer.h"

namespace guidance_test {

// Map units per metre at the demo city's latitude.
inline double units_y() { return 3600000.0 / 111319.49; }
inline double units_x() { return units_y() / std::cos(MAPBUILD_CITY_Y / 3600000.0 * 3.14159265358979 / 180.0); }

// The point `metres` from o towards `bearing` (degrees counter-clockwise from east).
inline mapbuild_xy ray(const mapbuild_xy& o, double bearing, double metres) {
    const double r = bearing * 3.14159265358979 / 180.0;
    return {o.x + static_cast<int32_t>(std::lround(std::cos(r) * metres * units_x())),
            o.y + static_cast<int32_t>(std::lround(std::sin(r) * metres * units_y()))};
}

// Level-1 cells of the level-2 cell at the demo city.
struct cell_grid {
    int32_t x0 = 0, y0 = 0, w = 0, h = 0;
    cell_grid() {
        const auto a = static_cast<uint32_t>(gvm_mdb_grid_parcel_id(2, MAPBUILD_CITY_X, MAPBUILD_CITY_Y));
        gvm_mdb_grid_parcel_rect(a, &x0, &y0, nullptr, nullptr);
        gvm_mdb_grid_cell_size(1, &w, &h);
    }
    mapbuild_xy centre(int32_t column, int32_t row) const {
        return {x0 + column * w + w / 2 + 37, y0 + row * h + h / 2 + 41};
    }
};

// A two-way street of stated length, kind 3 at 50 km/h.
inline mapbuild_road street(std::vector<mapbuild_xy> pts, std::u16string name, uint8_t link_kind,
                            std::vector<double> lengths = {}) {
    mapbuild_road r;
    r.points = std::move(pts);
    r.kind = 3;
    r.road_class = 3;
    r.speed = 50;
    r.name = std::move(name);
    r.link_flags = link_kind;
    r.lengths_m = std::move(lengths);
    return r;
}

// A stored level-1 link and the direction in which it leaves a point.
struct stored_link {
    uint32_t parcel = 0;
    int32_t link = 0;
    uint16_t direction = 0;  // 1: the point is the link's end node
};

// The network built into an open map data set.
class network_set {
  public:
    // Point objects (cameras) go into the data set with the roads.
    network_set(const std::string& name, std::vector<mapbuild_road> roads, mapbuild_road_options options,
                const std::vector<mapbuild_point_object>& objects = {})
        : roads_(std::move(roads)), net_(mapbuild_build_road_network(roads_, options)) {
        EXPECT_TRUE(net_.error.empty()) << net_.error;
        mapbuild_model m = mapbuild_demo_model();
        m.classes[1].parcels.clear();
        std::string error;
        EXPECT_EQ(mapbuild_add_road_network(roads_, net_, &m, &error), 0) << error;
        if (!objects.empty()) {
            EXPECT_EQ(mapbuild_add_point_objects(objects, &m, &error), 0) << error;
        }
        set_ = std::make_unique<blocks_test::blocks_set>(name, m, 4u << 20);
    }
    const mapbuild_road_network& net() const { return net_; }
    const std::vector<mapbuild_road>& roads() const { return roads_; }

    // The stored link of a road with one end at `at` and the other at
    // `toward`, leaving `at`; link 0 when there is none.
    stored_link find(int32_t road, const mapbuild_xy& at, const mapbuild_xy& toward) const {
        for (const mapbuild_net_parcel& p : net_.stored) {
            if (p.level != 1 && p.role != MAPBUILD_NET_COMBINED) continue;
            for (size_t k = 1; k < p.links.size(); ++k) {
                const mapbuild_net_link& l = p.links[k];
                if (l.road != road) continue;
                if (l.points.front() == at && l.points.back() == toward) return {p.parcel, static_cast<int32_t>(k), 0};
                if (l.points.back() == at && l.points.front() == toward) return {p.parcel, static_cast<int32_t>(k), 1};
            }
        }
        return {};
    }
    // The stored link of a road that leaves `at`, the first one found.
    stored_link leaving(int32_t road, const mapbuild_xy& at) const {
        for (const mapbuild_net_parcel& p : net_.stored) {
            if (p.level != 1 && p.role != MAPBUILD_NET_COMBINED) continue;
            for (size_t k = 1; k < p.links.size(); ++k) {
                const mapbuild_net_link& l = p.links[k];
                if (l.road != road) continue;
                if (l.points.front() == at) return {p.parcel, static_cast<int32_t>(k), 0};
                if (l.points.back() == at) return {p.parcel, static_cast<int32_t>(k), 1};
            }
        }
        return {};
    }

  private:
    std::vector<mapbuild_road> roads_;
    mapbuild_road_network net_;
    std::unique_ptr<blocks_test::blocks_set> set_;
};

// An application context with a route state (and a guidance state) that
// saved routes load into; installed while it lives.
class route_context {
  public:
    route_context() {
        route_.assign(GVM_RP_STATE_SIZE / 8 + 1, 0);
        guidance_.assign(38440 / 8 + 1, 0);
        ctx_.route_state = route_.data();
        ctx_.guidance_state = guidance_.data();
        ctx_.nav = &nav_;
        ctx_.car = &nav_.car;
        gvm_sys_set_app_context(&ctx_);
        EXPECT_EQ(gvm_rp_init(&ctx_), GVM_RP_OK);
    }
    ~route_context() {
        gvm_rp_release(&ctx_);
        gvm_sys_set_app_context(nullptr);
    }
    route_context(const route_context&) = delete;
    route_context& operator=(const route_context&) = delete;

    gvm_app_context* ctx() { return &ctx_; }
    gvm_nav_state& nav() { return nav_; }
    // Loads a saved route; false when the route state refuses it.
    bool load(const tb_route& r) {
        const std::vector<uint8_t> bytes = tb_write_route(r);
        uint32_t read = 0;
        return gvm_rp_load_route(&ctx_, 0, -1, bytes.data(), static_cast<uint32_t>(bytes.size()), &read) == 0;
    }
    const gvm_rp_route_header& header() { return gvm_rp_state_of(&ctx_)->view.header; }
    const gvm_rp_item* item(int32_t leg, int32_t i) {
        gvm_rp_state* st = gvm_rp_state_of(&ctx_);
        const gvm_rp_item* items = gvm_rp_items_of_leg(*st, st->view.header.legs[leg]);
        return items ? items + i : nullptr;
    }
    int32_t item_count(int32_t leg) { return static_cast<int32_t>(gvm_rp_leg_item_count(header().legs[leg])); }

  private:
    std::vector<uint64_t> route_, guidance_;
    gvm_nav_state nav_{};
    gvm_app_context ctx_{};
};

// The first live ring entry whose far node lies at the point (of that link
// kind, unless -1); null when none.
inline const gvm_rg_ring_entry* entry_into(gvm_app_context* ctx, const mapbuild_xy& at, int32_t kind = -1) {
    gvm_rg_ring& r = gvm_rg_state_of(ctx)->ring;
    for (int16_t i = 0; i < r.live_count; ++i) {
        const gvm_rg_ring_entry* e = gvm_rg_ring_at(&r, i);
        if (kind >= 0 && gvm_rg_ring_kind(*e) != static_cast<uint32_t>(kind)) continue;
        gvm_mdb_link_attr a{};
        if (gvm_mdb_read_link_attributes(e->parcel, static_cast<int32_t>(gvm_rg_ring_link(*e)), &a) != 0) continue;
        gvm_mdb_node_pos p{};
        if (gvm_rg_get_node(a.parcel, gvm_rg_ring_direction(*e) ? a.start_node : a.end_node, &p) != 0) continue;
        if (p.x == at.x && p.y == at.y) return e;
    }
    return nullptr;
}

// A test suite over the junction kit: the kit built into a data set once for
// the suite (its folder named after the suite), and a kit junction's route
// loaded with the ring filled from its start.
class kit_suite : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        kit = new mapbuild_junction_kit(mapbuild_make_junction_kit());
        set =
            new network_set(::testing::UnitTest::GetInstance()->current_test_suite()->name(), kit->roads, kit->options);
    }
    static void TearDownTestSuite() {
        delete set;
        delete kit;
        set = nullptr;
        kit = nullptr;
    }
    static void fill(route_context& rc, const mapbuild_kit_junction& j) {
        const tb_route r = mapbuild_kit_route(*kit, j, set->net());
        ASSERT_FALSE(r.legs.empty());
        ASSERT_TRUE(rc.load(r));
        ASSERT_EQ(gvm_rg_init(rc.ctx()), 0);
        ASSERT_EQ(gvm_rg_ring_refill(rc.ctx(), 1), 0);
    }

    static inline mapbuild_junction_kit* kit = nullptr;
    static inline network_set* set = nullptr;
};

}  // namespace guidance_test
