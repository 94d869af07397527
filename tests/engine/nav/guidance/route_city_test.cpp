// The route-link ring on the demo route the planner makes in the demo city
// (items of the upper levels, a via point on the town's divided avenue):
// the ring's links join node to node in travel order, each item's links add
// up to the item with the remainder, the ring stops past the look-ahead but
// never inside a leg's last item, the car is found on it, advancing fix by
// fix along the whole route travels the route's length and passes the via
// point once, and the far items of the class-3 G4.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/base/app_context.h"
#include "engine/mapdb/dataset/map_dataset.h"
#include "engine/mapdb/roads/road_network.h"
#include "engine/nav/guidance/guidance_hooks.h"
#include "engine/nav/guidance/guidance_options.h"
#include "engine/nav/guidance/road_access.h"
#include "engine/nav/guidance/road_classes.h"
#include "engine/nav/guidance/route_fill.h"
#include "engine/nav/guidance/route_position.h"
#include "engine/nav/guidance/route_ring.h"
#include "engine/nav/route/route_calculation.h"
#include "engine/nav/route/route_state.h"
#include "tools/mapbuild/lib/city_set.h"
#include "tools/mapbuild/lib/demo/demo_city.h"

namespace {

int city_map_changes = 0;
void city_count_map_change() { ++city_map_changes; }

uint32_t city_span_state(uint32_t s) { return s >> 30; }

class GuidanceCity : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        folder = new std::filesystem::path(std::filesystem::temp_directory_path() /
                                           ("guidance_city_" + std::to_string(::getpid())));
        std::filesystem::create_directories(*folder);
        mapbuild_report report;
        std::string error;
        ASSERT_EQ(mapbuild_write_city_set(folder->string(), &report, &error), 0) << error;
    }
    static void TearDownTestSuite() {
        std::filesystem::remove_all(*folder);
        delete folder;
        folder = nullptr;
    }
    void SetUp() override {
        buffer_.assign((gvm_mdb_fixed_size() + (16u << 20)) / 8, 0);
        const std::string f = folder->string();
        const gvm_mdb_context mc{reinterpret_cast<uint8_t*>(buffer_.data()), buffer_.size() * 8, f.c_str()};
        ASSERT_EQ(gvm_mdb_open(&mc), 0);
        route_.assign(GVM_RP_STATE_SIZE / 8 + 1, 0);
        guidance_.assign(GVM_RG_STATE_SIZE / 8 + 1, 0);
        ctx_.route_state = route_.data();
        ctx_.guidance_state = guidance_.data();
        ctx_.route_request = &request_;
        ctx_.map_data = reinterpret_cast<uint8_t*>(buffer_.data());
        ctx_.map_data_size = 12u << 20;
        ctx_.nav = &nav_;
        ctx_.car = &nav_.car;
        gvm_sys_set_app_context(&ctx_);
        ASSERT_EQ(gvm_rp_init(&ctx_), 0);
        ASSERT_EQ(gvm_rg_init(&ctx_), 0);
        city_map_changes = 0;
        gvm_rg_hooks h;
        h.mark_map_changed = city_count_map_change;
        gvm_rg_set_hooks(h);
        const mapbuild_demo_route_points d = mapbuild_demo_route();
        request_.start_x = d.start.x;
        request_.start_y = d.start.y;
        request_.point_count = 2;
        request_.points[0] = {d.via.x, d.via.y};
        request_.points[1] = {d.destination.x, d.destination.y};
        request_.route_option = 1;
        ASSERT_EQ(gvm_rp_calculate_route(&request_), 0);
        ASSERT_EQ(header().leg_count, 2u);
    }
    void TearDown() override {
        gvm_rg_set_hooks(gvm_rg_hooks{});
        gvm_rp_release(&ctx_);
        gvm_sys_set_app_context(nullptr);
        gvm_mdb_release_buffer();
    }
    const gvm_rp_route_header& header() { return gvm_rp_state_of(&ctx_)->view.header; }
    gvm_rg_state& g() { return *gvm_rg_state_of(&ctx_); }
    gvm_rg_ring& ring() { return g().ring; }
    const gvm_rp_item& item(uint32_t leg, uint32_t i) { return gvm_rp_leg_items(*gvm_rp_state_of(&ctx_), leg)[i]; }
    uint32_t items(uint32_t leg) { return gvm_rp_leg_item_count(header().legs[leg]); }

    // The node positions where an entry's link is entered and left.
    static void ends_of(const gvm_rg_ring_entry& e, gvm_mdb_node_pos* in, gvm_mdb_node_pos* out) {
        gvm_mdb_link_attr a{};
        ASSERT_EQ(gvm_mdb_read_link_attributes(e.parcel, static_cast<int32_t>(gvm_rg_ring_link(e)), &a), 0);
        const bool along = gvm_rg_ring_direction(e) == 0;
        ASSERT_EQ(gvm_rg_get_node(a.parcel, along ? a.start_node : a.end_node, in), 0);
        ASSERT_EQ(gvm_rg_get_node(a.parcel, along ? a.end_node : a.start_node, out), 0);
    }
    // The ring's entries join: each is entered where the one before is left.
    void expect_joined() {
        for (int16_t i = 0; i + 1 < ring().live_count; ++i) {
            const gvm_rg_ring_entry& a = *gvm_rg_ring_at(&ring(), i);
            const gvm_rg_ring_entry& b = *gvm_rg_ring_at(&ring(), static_cast<int16_t>(i + 1));
            // A leg that goes on on the same link repeats it.
            if (gvm_rg_ring_leg_end(a) && a.parcel == b.parcel && gvm_rg_ring_link(a) == gvm_rg_ring_link(b)) continue;
            gvm_mdb_node_pos ai{}, ao{}, bi{}, bo{};
            ends_of(a, &ai, &ao);
            ends_of(b, &bi, &bo);
            EXPECT_TRUE(ao.x == bi.x && ao.y == bi.y) << "entries " << i << " and " << i + 1 << " do not join";
        }
    }
    // The car on the ring's entry i at its first shape point, as it enters.
    void car_at(int16_t i) {
        const gvm_rg_ring_entry& e = *gvm_rg_ring_at(&ring(), i);
        gvm_mdb_link_attr a{};
        ASSERT_EQ(gvm_mdb_read_link_attributes(e.parcel, static_cast<int32_t>(gvm_rg_ring_link(e)), &a), 0);
        int32_t n = 0;
        int32_t* pts = gvm_rg_read_link_shape(&a, &n);
        ASSERT_NE(pts, nullptr);
        const bool along = gvm_rg_ring_direction(e) == 0;
        const int32_t k = along ? 0 : n - 1;
        nav_.car.x = pts[2 * k];
        nav_.car.y = pts[2 * k + 1];
        gvm_mdb_free(pts);
        nav_.car.parcel = a.parcel;
        nav_.car.link = a.link;
        nav_.car.flags = along ? GVM_CAR_DIRECTION : 0;
        nav_.car.shape_index = static_cast<int16_t>(along ? 0 : std::max(n - 2, 0));
    }

    static std::filesystem::path* folder;
    std::vector<uint64_t> buffer_, route_, guidance_;
    gvm_route_request request_{};
    gvm_nav_state nav_{};
    gvm_app_context ctx_{};
};
std::filesystem::path* GuidanceCity::folder = nullptr;

TEST_F(GuidanceCity, TheRingFromTheStartJoinsAndStopsPastTheLookAheadOutsideALastItem) {
    uint32_t levels = 0;
    for (uint32_t l = 0; l < header().leg_count; ++l)
        for (uint32_t i = 0; i < items(l); ++i) levels |= 1u << gvm_rp_item_level(item(l, i));
    EXPECT_NE(levels & ~2u, 0u) << "the demo route has items above level 1";
    ASSERT_EQ(gvm_rg_ring_refill(&ctx_, 1), 0);
    expect_joined();
    const gvm_rg_ring_entry& last = *gvm_rg_ring_last(&ring());
    const uint32_t leg = gvm_rg_ring_leg(last);
    const uint32_t it = gvm_rg_ring_item(last);
    EXPECT_GT(ring().total_length, 3000 + 1500);
    EXPECT_NE(it, items(leg) - 1) << "the ring stopped inside a leg's last item";
    EXPECT_EQ(city_span_state(ring().legs[1].span), 0u);
    // The last item's links in the ring and the remainder make the item.
    int64_t in_ring = 0;
    bool whole = false;
    for (int16_t i = static_cast<int16_t>(ring().live_count - 1); i >= 0; --i) {
        const gvm_rg_ring_entry& e = *gvm_rg_ring_at(&ring(), i);
        if (gvm_rg_ring_leg(e) != leg || gvm_rg_ring_item(e) != it) {
            whole = true;
            break;
        }
        in_ring += gvm_rg_ring_length(e);
    }
    if (whole) {
        EXPECT_NEAR(in_ring + ring().item_remainder, gvm_rp_item_length(item(leg, it)), 2.0 * 8);
    }
    int32_t length = 0;
    uint32_t time = 0;
    gvm_rg_ring_recount(&ring(), &length, &time);
    EXPECT_EQ(length, ring().total_length);
    EXPECT_EQ(time, ring().total_time);
}

TEST_F(GuidanceCity, AdvancingFixByFixTravelsTheRouteAndPassesTheViaPointOnce) {
    ASSERT_EQ(gvm_rg_ring_refill(&ctx_, 1), 0);
    gvm_rg_compute_route_totals(&ctx_);
    const uint32_t route_length = g().route_total_length;
    EXPECT_GT(route_length, 140000u);
    int64_t travelled =
        ring().legs[0].first_length - static_cast<int32_t>(gvm_rg_ring_length(*gvm_rg_ring_front(&ring())));
    int32_t fixes = 0;
    while (ring().live_count > 1 && fixes < 20000) {
        car_at(1);
        int16_t n = 1;
        int32_t length = 0;
        ASSERT_EQ(gvm_rg_ring_advance(&ctx_, &n, &length, nullptr), 0) << fixes;
        travelled += length;
        int32_t recount = 0;
        gvm_rg_ring_recount(&ring(), &recount, nullptr);
        ASSERT_EQ(recount, ring().total_length);
        const gvm_rg_ring& r = ring();
        if (city_span_state(r.legs[r.leg_count - 1].span) == 0 && r.total_length < g().look_ahead + 1500) {
            ASSERT_EQ(gvm_rg_ring_extend(&ctx_), 0) << fixes;
        }
        ++fixes;
    }
    EXPECT_EQ(city_span_state(ring().legs[1].span), 1u);
    EXPECT_EQ(gvm_rp_leg_state(header().legs[0]), GVM_RP_LEG_PASSED);
    EXPECT_EQ(city_map_changes, 1);
    // What is left is the last link up to the destination.
    travelled += gvm_rg_ring_length(*gvm_rg_ring_front(&ring()));
    EXPECT_NEAR(static_cast<double>(travelled), route_length, route_length * 0.002 + 20);
}

TEST_F(GuidanceCity, TheCarOnTheG4IsFoundAndTheRingStartsFromIt) {
    ASSERT_EQ(gvm_rg_ring_refill(&ctx_, 1), 0);
    // Advance to the G4 south of the city: its first item of level 4.
    const auto on_g4 = [&](const gvm_rg_ring_entry& e) {
        const gvm_rp_item& it = item(gvm_rg_ring_leg(e), gvm_rg_ring_item(e));
        return gvm_rg_ring_class3(e) && gvm_rp_item_level(it) == 4;
    };
    int16_t at = -1;
    for (int32_t guard = 0; guard < 2000 && at < 0; ++guard) {
        for (int16_t i = 1; i < ring().live_count; ++i)
            if (on_g4(*gvm_rg_ring_at(&ring(), i))) {
                at = i;
                break;
            }
        if (at >= 0) break;
        car_at(static_cast<int16_t>(ring().live_count - 1));
        int16_t n = static_cast<int16_t>(ring().live_count - 1);
        ASSERT_EQ(gvm_rg_ring_advance(&ctx_, &n, nullptr, nullptr), 0);
        ASSERT_EQ(gvm_rg_ring_extend(&ctx_), 0);
    }
    ASSERT_GE(at, 0) << "the demo route reaches the G4";
    const gvm_rg_ring_entry e = *gvm_rg_ring_at(&ring(), at);
    car_at(at);
    int32_t leg = -1, it = -1, to_end = -1, upto = -1;
    uint16_t dir = 9;
    ASSERT_EQ(gvm_rg_locate_car_on_route(&nav_.car, &header(), 0, &leg, &it, &to_end, &upto, &dir), 0);
    EXPECT_EQ(static_cast<uint32_t>(leg), gvm_rg_ring_leg(e));
    EXPECT_EQ(static_cast<uint32_t>(it), gvm_rg_ring_item(e));
    EXPECT_EQ(dir, gvm_rg_ring_direction(e));
    // From the link's first point: its shape's length, within the builder's rounding of the stored length.
    EXPECT_NEAR(to_end, gvm_rg_ring_full_length(e), gvm_rg_ring_full_length(e) * 0.01 + 2);
    ASSERT_EQ(gvm_rg_ring_refill(&ctx_, 0), 0);
    const gvm_rg_ring_entry& f = *gvm_rg_ring_front(&ring());
    EXPECT_EQ(f.parcel, e.parcel);
    EXPECT_EQ(gvm_rg_ring_link(f), gvm_rg_ring_link(e));
    expect_joined();
    // Far items ahead on the G4: mode 1 yields facilities and the via
    // arrival, never the destination; mode 0 ends with the destination.
    for (int32_t mode : {1, 0}) {
        SCOPED_TRACE(mode);
        gvm_rg_reset_maneuvers(&ctx_);
        ring().scan_start = 0;
        std::vector<gvm_rg_maneuver> found;
        for (int32_t guard = 0; guard < 20; ++guard) {
            gvm_rg_maneuver m{};
            if (gvm_rg_find_far_item(&ctx_, mode, &m) != 0) break;
            EXPECT_EQ(m.head.active, 0);
            EXPECT_EQ(m.head.turn_class, GVM_RG_TURN_NONE);
            EXPECT_EQ(m.tail.maneuver_code, 7u);
            if (!found.empty()) {
                EXPECT_GE(m.head.distance, found.back().head.distance);
            }
            found.push_back(m);
            g().slots[0] = m;
            g().found_count = 0;
            g().valid_count = 1;
        }
        // The service area (a facility node of three links) lies ahead on the G4.
        ASSERT_FALSE(found.empty());
        EXPECT_EQ(found[0].head.type, GVM_RG_TYPE_FACILITY);
        for (const gvm_rg_maneuver& m : found) {
            if (m.head.type == GVM_RG_TYPE_FACILITY) {
                EXPECT_NE(m.head.text[0] | m.head.text[1], 0) << "a named node";
            }
            if (m.head.type == GVM_RG_TYPE_ARRIVAL && m.head.sub_type == 1) {
                EXPECT_EQ(m.head.x, header().legs[0].end_x);
                EXPECT_EQ(m.head.y, header().legs[0].end_y);
            }
        }
        if (mode == 1) {
            for (const gvm_rg_maneuver& m : found) {
                EXPECT_FALSE(m.head.type == GVM_RG_TYPE_ARRIVAL && m.head.sub_type == 0);
            }
        }
    }
}

}  // namespace
