#pragma once
// Map matching over known-answer road networks: the road-network builder
// writes a small network into a fresh map data set, positioning and the
// route state run over it in an application context of their own, and
// scripted GPS fixes go through the per-fix entry.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/app_context.h"
#include "engine/base/records/app_records.h"
#include "engine/mapdb/dataset/parcel_grid.h"
#include "engine/nav/positioning/fix_track.h"
#include "engine/nav/positioning/map_matcher.h"
#include "engine/nav/positioning/positioning.h"
#include "engine/nav/route/route_state.h"
#include "tests/engine/mapdb/blocks/blocks_fixture.h"
#include "tools/mapbuild/lib/demo/demo_city.h"
#include "tools/mapbuild/lib/roads/road_network_builder.h"
#include "tools/trackbuild/lib/route_writer.h"

namespace match_test {

// The south-west corner of the level-1 parcel at the city: the networks are
// laid out from there (1 m is about 35 units east and 32 units north).
inline gvm_point origin() {
    int32_t x = 0, y = 0;
    gvm_mdb_grid_parcel_rect(static_cast<uint32_t>(gvm_mdb_grid_parcel_id(1, MAPBUILD_CITY_X, MAPBUILD_CITY_Y)), &x, &y,
                             nullptr, nullptr);
    return {x, y};
}
inline mapbuild_xy at(int32_t x, int32_t y) { return {origin().x + x, origin().y + y}; }

inline mapbuild_road road(std::vector<mapbuild_xy> points, uint8_t oneway = 0, uint8_t cls = 2) {
    mapbuild_road r;
    r.points = std::move(points);
    r.road_class = cls;
    r.kind = cls == 0 ? 0 : (cls == 1 ? 1 : (cls == 2 ? 2 : 4));
    r.oneway = oneway;
    r.speed = 50;
    r.name = u"路";
    return r;
}

// A built network written as a map data set and opened.
struct network_map {
    std::vector<mapbuild_road> roads;
    mapbuild_road_network net;
    std::unique_ptr<blocks_test::blocks_set> set;

    network_map(const std::string& name, std::vector<mapbuild_road> r, const mapbuild_road_options& options = {})
        : roads(std::move(r)), net(mapbuild_build_road_network(roads, options)) {
        EXPECT_TRUE(net.error.empty()) << net.error;
        mapbuild_model m = mapbuild_demo_model();
        m.classes[1].parcels.clear();
        std::string error;
        EXPECT_EQ(mapbuild_add_road_network(roads, net, &m, &error), 0) << error;
        set = std::make_unique<blocks_test::blocks_set>(name, m, 4u << 20);
    }
    // The model road of a stored link, -1 when none.
    int32_t road_of(uint32_t parcel, int32_t link) const {
        const mapbuild_net_parcel* p = net.find(parcel);
        if (!p || link < 1 || static_cast<size_t>(link) >= p->links.size()) return -1;
        return p->links[static_cast<size_t>(link)].road;
    }
    // Every stored link (parcel, link) of a model road, in parcel order.
    std::vector<std::pair<uint32_t, int32_t>> links_of(int32_t road) const {
        std::vector<std::pair<uint32_t, int32_t>> out;
        for (const mapbuild_net_parcel& p : net.stored) {
            if (p.level != 1 && p.role != MAPBUILD_NET_COMBINED) continue;
            for (size_t k = 1; k < p.links.size(); ++k)
                if (p.links[k].road == road) out.emplace_back(p.parcel, static_cast<int32_t>(k));
        }
        return out;
    }
};

// One scripted fix and what the matcher must make of it.
struct fix_row {
    const char* what;
    int32_t x, y;       // from the origin
    int32_t direction;  // of travel, degrees counter-clockwise from east
    uint32_t state;     // matching state after the fix
    int32_t road;       // model road of the car's link, -1 none
    uint32_t quality;
};

class Matching : public ::testing::Test {
  protected:
    void start(const network_map& map) {
        if (ctx_.route_state) gvm_rp_release(&ctx_);
        map_ = &map;
        block_.assign(GVM_LOC_STATE_SIZE / 8 + 1, 0);
        view_.assign(64, 0);
        route_.assign(GVM_RP_STATE_SIZE / 8 + 1, 0);
        ctx_ = gvm_app_context{};
        nav_ = gvm_nav_state{};
        ctx_.positioning_state = block_.data();
        ctx_.view_state = view_.data();
        ctx_.route_state = route_.data();
        ctx_.nav = &nav_;
        ctx_.car = &nav_.car;
        ctx_.start_x = origin().x;
        ctx_.start_y = origin().y;
        gvm_sys_set_app_context(&ctx_);
        ASSERT_EQ(gvm_rp_init(&ctx_), GVM_RP_OK);
        ASSERT_EQ(gvm_loc_init(&ctx_), 0);
        clock_ = 0;
    }
    void TearDown() override {
        gvm_rp_release(&ctx_);
        gvm_sys_set_app_context(nullptr);
    }
    gvm_loc_state& st() { return *gvm_loc_state_of(&ctx_); }

    // A GPS fix at a point from the origin, travelling in a direction.
    gvm_loc_verdict drive(int32_t x, int32_t y, int32_t direction, uint32_t speed = 36000) {
        gvm_gps_fix f{};
        f.x = origin().x + x;
        f.y = origin().y + y;
        const int32_t s = 12 * 3600 + clock_++;
        f.utc_hhmmss = s / 3600 * 10000 + s / 60 % 60 * 100 + s % 60;
        f.speed = speed;
        f.course = static_cast<uint16_t>(((90 - direction) % 360 + 360) % 360);
        f.satellites = 8;
        f.flags = GVM_FIX_SOURCE_ACTIVE | GVM_FIX_SENSOR_SPEED;
        gvm_loc_treat_signal(&f);
        return gvm_loc_last_verdict(&ctx_);
    }
    // The model road of the car's link, -1 when it is on none.
    int32_t car_road() const {
        if (nav_.car.link == 0xFFFF) return -1;
        return map_->road_of(nav_.car.parcel, nav_.car.link);
    }
    // A route over links, each with its direction (1 against the link) and
    // level; one leg from the first link's first point to the last link's
    // last point unless the leg says otherwise.
    struct route_link {
        uint32_t parcel;
        int32_t link;
        uint32_t against = 0;
        uint32_t level = 1;
    };
    static tb_route_item item_of(const route_link& l) {
        tb_route_item it;
        it.link = static_cast<uint16_t>(l.link);
        it.node = 1;
        it.connections = 2;
        it.length = 100;
        it.time = 100;
        it.direction = l.against;
        it.level = l.level;
        it.parcel = l.parcel;
        return it;
    }
    static std::vector<gvm_point> shape_of(uint32_t parcel, int32_t link) {
        std::vector<gvm_point> pts(GVM_LOC_SHAPE_POINTS);
        pts.resize(static_cast<size_t>(
            gvm_loc_read_link_points(static_cast<int16_t>(link), parcel, pts.data(), GVM_LOC_SHAPE_POINTS)));
        return pts;
    }
    static tb_route_leg leg_over(const std::vector<route_link>& links) {
        tb_route_leg leg;
        for (const route_link& l : links) leg.items.push_back(item_of(l));
        if (links.empty()) return leg;
        const std::vector<gvm_point> a = shape_of(links.front().parcel, links.front().link);
        const std::vector<gvm_point> b = shape_of(links.back().parcel, links.back().link);
        if (a.empty() || b.empty()) return leg;
        const bool a_against = links.front().against != 0, b_against = links.back().against != 0;
        const gvm_point s = a_against ? a.back() : a.front();
        const gvm_point e = b_against ? b.front() : b.back();
        leg.start_x = s.x;
        leg.start_y = s.y;
        leg.start_point = a_against ? static_cast<int32_t>(a.size()) - 1 : 0;
        leg.end_x = e.x;
        leg.end_y = e.y;
        leg.end_point = b_against ? 0 : static_cast<int32_t>(b.size()) - 1;
        return leg;
    }
    void load_route(const tb_route& r) {
        const std::vector<uint8_t> bytes = tb_write_route(r);
        uint32_t read = 0;
        ASSERT_EQ(gvm_rp_load_route(&ctx_, 0, -1, bytes.data(), static_cast<uint32_t>(bytes.size()), &read), 0);
    }
    void plan(const std::vector<route_link>& links) {
        tb_route r;
        r.legs.push_back(leg_over(links));
        load_route(r);
    }
    // The links of model roads as route links along their own direction.
    std::vector<route_link> along(std::initializer_list<int32_t> roads) const {
        std::vector<route_link> out;
        for (int32_t road : roads)
            for (const auto& [parcel, link] : map_->links_of(road)) out.push_back({parcel, link});
        return out;
    }

    // Runs the rows; each row's fix must be accepted.
    void run(const std::vector<fix_row>& rows) {
        for (const fix_row& r : rows) {
            const gvm_loc_verdict v = drive(r.x, r.y, r.direction);
            EXPECT_EQ(v, gvm_loc_verdict::accepted) << r.what;
            EXPECT_EQ(st().matching_state, r.state) << r.what;
            EXPECT_EQ(car_road(), r.road) << r.what;
            EXPECT_EQ(st().quality, r.quality) << r.what;
        }
    }
    // Fixes that build up the run of agreeing fixes before the rows.
    void lead_in(int32_t x, int32_t y, int32_t direction, int32_t step, int32_t fixes = 3) {
        const double r = direction * 3.14159265358979 / 180.0;
        for (int32_t i = fixes; i >= 1; --i)
            drive(x - static_cast<int32_t>(std::lround(i * step * std::cos(r))),
                  y - static_cast<int32_t>(std::lround(i * step * std::sin(r))), direction);
    }

    const network_map* map_ = nullptr;
    std::vector<uint64_t> block_, route_;
    std::vector<uint8_t> view_;
    gvm_nav_state nav_{};
    gvm_app_context ctx_{};
    int32_t clock_ = 0;
};

}  // namespace match_test
