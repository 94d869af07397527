// The route-link ring on the demo route the planner makes in the demo city
// (items of the upper levels, a via point on the town's divided avenue):
// the ring's links join node to node in travel order, each item's links add
// up to the item with the remainder, the ring stops past the look-ahead but
// never inside a leg's last item, the car is found on it, advancing fix by
// fix along the whole route travels the route's length and passes the via
// point once, and the far items of the class-3 G4.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "engine/base/app_context.h"
#include "engine/base/geometry/planar_geometry.h"
#include "engine/base/geometry/trigonometry.h"
#include "engine/mapdb/dataset/map_dataset.h"
#include "engine/mapdb/roads/road_network.h"
#include "engine/nav/guidance/announce/announce_queue.h"
#include "engine/nav/guidance/guidance_engine.h"
#include "engine/nav/guidance/guidance_hooks.h"
#include "engine/nav/guidance/guidance_options.h"
#include "engine/nav/guidance/guidance_queries.h"
#include "engine/nav/guidance/maneuver_detectors.h"
#include "engine/nav/guidance/road_access.h"
#include "engine/nav/guidance/road_classes.h"
#include "engine/nav/guidance/route_fill.h"
#include "engine/nav/guidance/route_position.h"
#include "engine/nav/guidance/route_ring.h"
#include "engine/nav/route/planner_setup.h"
#include "engine/nav/route/route_calculation.h"
#include "engine/nav/route/route_state.h"
#include "tools/mapbuild/lib/city_set.h"
#include "tools/mapbuild/lib/demo/demo_city.h"
#include "tools/routeplan/lib/route_follow.h"

namespace {

int city_map_changes = 0;
void city_count_map_change() { ++city_map_changes; }
int city_tts = 0;
int city_is_tts_voice() { return city_tts; }
std::vector<std::string>* city_trace_lines = nullptr;
void city_trace(const char* line) {
    if (city_trace_lines) city_trace_lines->push_back(line);
}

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
        h.is_tts_voice = city_is_tts_voice;
        city_tts = 0;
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

    // Guidance restarted at the route's start, then the car driven 10 m a
    // fix for at most `metres` of route (or to the destination), each fix
    // updated and handed to `check` with the metres driven; false from
    // check stops the drive.  The fixes driven.
    template <typename F>
    int32_t drive(int32_t metres, F check) {
        nav_.car = {};
        EXPECT_EQ(gvm_rg_restart(&ctx_), 0);
        int32_t fixes = 0;
        for (int32_t at = 10; at <= metres && routeplan_car_ahead(&ctx_, 10); at += 10) {
            ++fixes;
            EXPECT_EQ(gvm_rg_update_on_position(&ctx_), 0) << at;
            EXPECT_LE(g().valid_count, 3);
            EXPECT_LE(g().found_count, g().valid_count);
            if (!check(at)) break;
        }
        return fixes;
    }
    // The announcement queue's entries of a slot: all of them, and those
    // still to be played.
    void queue_of(int32_t slot, int32_t* all, int32_t* unplayed) {
        *all = *unplayed = 0;
        gvm_rg_queue_entry* q = nullptr;
        int32_t n = 0;
        ASSERT_EQ(gvm_vg_get_queue(&ctx_, &q, &n), 0);
        for (int32_t i = 0; i < n; ++i)
            if (q[i].slot == slot) {
                ++*all;
                *unplayed += q[i].played ? 0 : 1;
            }
    }
    // An active found maneuver is there to present.
    bool next_maneuver() {
        int16_t i = 0;
        return gvm_rg_get_next_maneuver_index(&ctx_, &i) == 0;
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

// The route-start finder on items of an upper level (from a node on a
// parcel border too): a start point within 350 map units of one of the
// item's level-1 links takes that link, the item's length up to its end
// summed over the links walked; within 350 units of the first link the walk
// stops there even where a later link lies nearer.
TEST_F(GuidanceCity, TheStartNearAnUpperLevelItemsLinkStopsTheWalkThere) {
    g().look_ahead = 60000;
    ASSERT_EQ(gvm_rg_ring_refill(&ctx_, 1), 0);
    // Items of leg 0 above level 1 whose links the ring holds whole.
    struct item_links {
        int32_t item = 0;
        std::vector<gvm_rg_ring_entry> links;
    };
    std::vector<item_links> upper;
    for (int16_t i = 1; i + 1 < ring().live_count; ++i) {
        const gvm_rg_ring_entry& e = *gvm_rg_ring_at(&ring(), i);
        if (gvm_rg_ring_leg(e) != 0 || gvm_rp_item_level(item(0, gvm_rg_ring_item(e))) < 2) continue;
        const auto k = static_cast<int32_t>(gvm_rg_ring_item(e));
        if (upper.empty() || upper.back().item != k) {
            if (gvm_rg_ring_item(*gvm_rg_ring_at(&ring(), static_cast<int16_t>(i - 1))) == static_cast<uint32_t>(k))
                continue;  // the item began before the ring
            upper.push_back({k, {}});
        }
        upper.back().links.push_back(e);
    }
    if (!upper.empty() && gvm_rg_ring_item(*gvm_rg_ring_last(&ring())) == static_cast<uint32_t>(upper.back().item))
        upper.pop_back();  // cut off by the ring's end
    ASSERT_FALSE(upper.empty()) << "the demo route's first leg has items above level 1";
    const auto shape_of = [](const gvm_rg_ring_entry& e, std::vector<int32_t>* pts) {
        gvm_mdb_link_attr a{};
        ASSERT_EQ(gvm_mdb_read_link_attributes(e.parcel, static_cast<int32_t>(gvm_rg_ring_link(e)), &a), 0);
        int32_t n = 0;
        int32_t* p = gvm_rg_read_link_shape(&a, &n);
        ASSERT_NE(p, nullptr);
        pts->assign(p, p + 2 * n);
        gvm_mdb_free(p);
    };
    gvm_rp_leg& leg0 = gvm_rp_state_of(&ctx_)->view.header.legs[0];
    const gvm_rp_leg saved = leg0;
    int32_t checked = 0, stop_checked = 0;
    for (const item_links& u : upper) {
        SCOPED_TRACE(u.item);
        int32_t upto = 0;
        for (size_t t = 0; t < u.links.size(); ++t) {
            const gvm_rg_ring_entry& e = u.links[t];
            upto += static_cast<int32_t>(gvm_rg_ring_full_length(e));
            // The start 100 units off the middle of the link's first segment.
            std::vector<int32_t> pts;
            shape_of(e, &pts);
            ASSERT_GE(pts.size(), 4u);
            leg0.start_x = (pts[0] + pts[2]) / 2 + 100;
            leg0.start_y = (pts[1] + pts[3]) / 2;
            gvm_mdb_link_attr link{};
            uint16_t dir = 9;
            gvm_point foot{};
            int16_t segment = -1;
            int32_t to_end = -1, item_upto = -1;
            ASSERT_EQ(
                gvm_rg_locate_route_start(&header(), 0, u.item, &link, &dir, &foot, &segment, &to_end, &item_upto), 0)
                << "link " << t;
            EXPECT_EQ(link.parcel, e.parcel) << t;
            EXPECT_EQ(link.link, gvm_rg_ring_link(e)) << t;
            EXPECT_EQ(dir, gvm_rg_ring_direction(e)) << t;
            EXPECT_GE(segment, 0) << t;
            EXPECT_LT(gvm_geo_planar_distance(leg0.start_x, leg0.start_y, foot.x, foot.y), GVM_RG_START_NEAR_UNITS);
            EXPECT_EQ(item_upto, upto) << t;
            EXPECT_GT(to_end, 0);
            EXPECT_LE(to_end, static_cast<int32_t>(gvm_rg_ring_full_length(e)) + 2);
            ++checked;
        }
        // A start past the first link's end on the second link: 200 units
        // from the first link, the walk stops there although the second
        // lies nearer; 400 units on it goes on and takes the second.
        if (u.links.size() < 2) continue;
        std::vector<int32_t> second;
        shape_of(u.links[1], &second);
        const size_t n2 = second.size() / 2;
        const bool along = gvm_rg_ring_direction(u.links[1]) == 0;
        const size_t i0 = along ? 0 : n2 - 1, i1 = along ? 1 : n2 - 2;
        const double dx = second[2 * i1] - second[2 * i0], dy = second[2 * i1 + 1] - second[2 * i0 + 1];
        const double d = std::sqrt(dx * dx + dy * dy);
        if (d < 500) continue;
        for (const double past : {200.0, 400.0}) {
            leg0.start_x = second[2 * i0] + static_cast<int32_t>(std::lround(dx * past / d));
            leg0.start_y = second[2 * i0 + 1] + static_cast<int32_t>(std::lround(dy * past / d));
            std::vector<int32_t> first;
            shape_of(u.links[0], &first);
            gvm_point foot{};
            int32_t seg = 0;
            gvm_geo_nearest_point_on_polyline(static_cast<int32_t>(first.size() / 2),
                                              reinterpret_cast<const gvm_point*>(first.data()),
                                              {leg0.start_x, leg0.start_y}, &foot, &seg);
            const int32_t off_first = gvm_geo_planar_distance(leg0.start_x, leg0.start_y, foot.x, foot.y);
            gvm_mdb_link_attr link{};
            int32_t to_end = -1, item_upto = -1;
            ASSERT_EQ(
                gvm_rg_locate_route_start(&header(), 0, u.item, &link, nullptr, nullptr, nullptr, &to_end, &item_upto),
                0);
            const size_t want = off_first < GVM_RG_START_NEAR_UNITS ? 0 : 1;
            if (past > 300 && want == 0) continue;  // the roads bend: still near the first
            EXPECT_EQ(link.link, gvm_rg_ring_link(u.links[want])) << past;
            const auto l0 = static_cast<int32_t>(gvm_rg_ring_full_length(u.links[0]));
            EXPECT_EQ(item_upto, want == 0 ? l0 : l0 + static_cast<int32_t>(gvm_rg_ring_full_length(u.links[1])))
                << past;
            if (want == 0) {
                EXPECT_LE(to_end, 2) << "the foot at the first link's end";
                ++stop_checked;
            }
        }
    }
    leg0 = saved;
    EXPECT_GT(checked, 3);
    EXPECT_GT(stop_checked, 0) << "an upper-level item of two links or more";
}

// The advance against a reference: the ring's live entries copied before
// each advance by a random count, the car at a random shape point of the
// new front (now and then exactly at a via point on its leg-end entry).
// After it the ring holds the copy less the entries passed, the front cut
// to the car, the spans lowered by the count, the totals equal to a
// recount, and the travelled length equals the lengths passed plus the
// front's shortening.  The extension appends only.
TEST_F(GuidanceCity, TheAdvanceAgreesWithAReferenceOverRandomCounts) {
    ASSERT_EQ(gvm_rg_ring_refill(&ctx_, 1), 0);
    std::mt19937 rng(59);
    int32_t steps = 0, via_passes = 0;
    int64_t travelled = 0;
    for (; steps < 4000 && ring().live_count > 1; ++steps) {
        SCOPED_TRACE(steps);
        std::vector<gvm_rg_ring_entry> before;
        for (int16_t i = 0; i < ring().live_count; ++i) before.push_back(*gvm_rg_ring_at(&ring(), i));
        std::vector<uint32_t> spans;
        for (int32_t l = 0; l < ring().leg_count; ++l) spans.push_back(ring().legs[l].span);
        const auto n = static_cast<int16_t>(rng() % std::min<uint32_t>(static_cast<uint32_t>(ring().live_count), 6));
        const gvm_rg_ring_entry& target = before[static_cast<size_t>(n)];
        // The car on the target's link: at a random shape point, or at the
        // via point when the target ends a leg before the last.
        gvm_mdb_link_attr a{};
        ASSERT_EQ(gvm_mdb_read_link_attributes(target.parcel, static_cast<int32_t>(gvm_rg_ring_link(target)), &a), 0);
        int32_t count = 0;
        int32_t* pts = gvm_rg_read_link_shape(&a, &count);
        ASSERT_NE(pts, nullptr);
        const bool along = gvm_rg_ring_direction(target) == 0;
        const uint32_t leg = gvm_rg_ring_leg(target);
        const bool at_via = gvm_rg_ring_leg_end(target) && leg + 1 < ring().leg_count && rng() % 2 == 0;
        if (at_via) {
            nav_.car.x = ring().legs[leg].end_x;
            nav_.car.y = ring().legs[leg].end_y;
            nav_.car.shape_index = ring().legs[leg].end_segment;
        } else {
            // On the front only forward of where the car is (its length).
            int32_t k = static_cast<int32_t>(rng() % static_cast<uint32_t>(count));
            if (n == 0) k = along ? count - 1 : 0;
            nav_.car.x = pts[2 * k];
            nav_.car.y = pts[2 * k + 1];
            nav_.car.shape_index = static_cast<int16_t>(along ? std::min(k, count - 2) : std::max(k - 1, 0));
        }
        gvm_mdb_free(pts);
        nav_.car.parcel = a.parcel;
        nav_.car.link = a.link;
        nav_.car.flags = along ? GVM_CAR_DIRECTION : 0;
        int16_t moved = n;
        int32_t length = -1, time = -1;
        ASSERT_EQ(gvm_rg_ring_advance(&ctx_, &moved, &length, &time), 0);
        // A car on a leg-end entry at or past its via point passes it too.
        const bool ends_leg = gvm_rg_ring_leg_end(target) && leg + 1 < ring().leg_count;
        if (at_via || !ends_leg) {
            ASSERT_EQ(moved, at_via ? n + 1 : n);
        } else {
            ASSERT_TRUE(moved == n || moved == n + 1) << moved;
        }
        via_passes += moved > n ? 1 : 0;
        // The copy less the entries passed; the front's length cut.
        ASSERT_EQ(ring().live_count, static_cast<int16_t>(before.size()) - moved);
        for (int16_t i = 0; i < ring().live_count; ++i) {
            const gvm_rg_ring_entry& now = *gvm_rg_ring_at(&ring(), i);
            const gvm_rg_ring_entry& was = before[static_cast<size_t>(i + moved)];
            ASSERT_EQ(now.parcel, was.parcel) << i;
            ASSERT_EQ(now.link_word, was.link_word) << i;
            if (i > 0) {
                ASSERT_EQ(now.length_word, was.length_word) << i;
            }
        }
        const gvm_rg_ring_entry& front = *gvm_rg_ring_front(&ring());
        ASSERT_LE(gvm_rg_ring_length(front), gvm_rg_ring_full_length(front));
        int64_t passed = 0, passed_time = 0;
        for (int16_t i = 0; i < moved; ++i) {
            passed += gvm_rg_ring_length(before[static_cast<size_t>(i)]);
            passed_time += gvm_rg_ring_time(before[static_cast<size_t>(i)]);
        }
        const gvm_rg_ring_entry& was_front = before[static_cast<size_t>(moved)];
        EXPECT_EQ(length, passed + gvm_rg_ring_length(was_front) - gvm_rg_ring_length(front));
        EXPECT_EQ(time, passed_time + gvm_rg_ring_time(was_front) - gvm_rg_ring_time(front));
        travelled += length;
        // Spans of the front's leg on, lowered by the count.
        for (uint32_t l = gvm_rg_ring_leg(front); l < ring().leg_count; ++l) {
            const uint32_t s = spans[l], now = ring().legs[l].span;
            const auto lowered = [&](uint32_t v) { return v < static_cast<uint32_t>(moved) ? 0 : v - moved; };
            EXPECT_EQ(now & 0x7FFF, lowered(s & 0x7FFF)) << l;
            EXPECT_EQ((now >> 15) & 0x7FFF, lowered((s >> 15) & 0x7FFF)) << l;
            EXPECT_EQ(now >> 30, s >> 30) << l;
        }
        int32_t recount = 0;
        uint32_t recount_time = 0;
        gvm_rg_ring_recount(&ring(), &recount, &recount_time);
        ASSERT_EQ(recount, ring().total_length);
        ASSERT_EQ(recount_time, ring().total_time);
        // The extension appends after what is there.
        if (city_span_state(ring().legs[ring().leg_count - 1].span) == 0 &&
            ring().total_length < g().look_ahead + GVM_RG_EXTEND_MARGIN_M) {
            std::vector<uint32_t> kept;
            for (int16_t i = 0; i < ring().live_count; ++i) kept.push_back(gvm_rg_ring_at(&ring(), i)->link_word);
            ASSERT_EQ(gvm_rg_ring_extend(&ctx_), 0);
            ASSERT_GE(ring().live_count, static_cast<int16_t>(kept.size()));
            for (size_t i = 0; i < kept.size(); ++i)
                ASSERT_EQ(gvm_rg_ring_at(&ring(), static_cast<int16_t>(i))->link_word, kept[i]);
            gvm_rg_ring_recount(&ring(), &recount, nullptr);
            ASSERT_EQ(recount, ring().total_length);
        }
    }
    EXPECT_LE(ring().live_count, 1);
    EXPECT_EQ(gvm_rp_leg_state(header().legs[0]), GVM_RP_LEG_PASSED);
    EXPECT_EQ(city_map_changes, 1);
    gvm_rg_compute_route_totals(&ctx_);
    travelled += gvm_rg_ring_length(*gvm_rg_ring_front(&ring()));
    EXPECT_NEAR(static_cast<double>(travelled), g().route_total_length, g().route_total_length * 0.002 + 20);
    RecordProperty("via_passes", via_passes);
}

// The follow-road reminder on the demo route: made at 2400 m whenever no
// maneuver is to be presented (and again when the last one ran out on the
// long stretch of the G4), its announcements planned; dropped with its
// announcements once a maneuver comes into range.  With option 1 = 0 a
// fresh reminder that replaces an expired one stays silent.
TEST_F(GuidanceCity, TheFollowRoadReminderStandsWhileNoManeuverIsInRangeAndGivesWay) {
    for (const intptr_t option1 : {2, 0}) {
        SCOPED_TRACE(option1);
        ASSERT_EQ(gvm_rg_set_option(&ctx_, 1, option1), 0);
        int32_t made = 0, renewed = 0, gave_way = 0, previous = -1;
        drive(45000, [&](int32_t at) {
            const gvm_rg_maneuver& f = g().slots[GVM_RG_SLOT_FOLLOW];
            const bool follow = f.head.type == GVM_RG_TYPE_SPECIAL && (f.head.sub_type & 0x1FF) == 4;
            int32_t all = 0, unplayed = 0;
            queue_of(GVM_RG_SLOT_FOLLOW, &all, &unplayed);
            if (next_maneuver()) {
                EXPECT_FALSE(follow) << at;
                EXPECT_EQ(all, 0) << at;
                if (previous >= 0) ++gave_way;
                previous = -1;
                return true;
            }
            EXPECT_TRUE(follow) << at;
            EXPECT_GT(f.head.distance, 0) << at;
            if (f.head.distance == 2400) {
                EXPECT_GT(all, 0) << "the reminder's announcements are planned, at " << at;
                // A reminder that follows an expired one (option 1 = 0): silent.
                if (previous >= 0) {
                    EXPECT_LT(previous, 20) << at;
                    ++renewed;
                    if (option1 == 0) {
                        EXPECT_EQ(unplayed, 0) << at;
                    }
                } else {
                    ++made;
                    if (option1 == 0) {
                        EXPECT_GT(unplayed, 0) << at;
                    }
                }
            } else {
                // 10 m a fix, more where a link's shape is shorter than its stored length.
                EXPECT_LT(f.head.distance, previous) << at;
                EXPECT_GE(f.head.distance, previous - 40) << at;
            }
            previous = f.head.distance;
            return true;
        });
        EXPECT_GE(made, 2);
        EXPECT_GE(renewed, 2) << "the reminder runs out on the G4";
        EXPECT_GE(gave_way, 2);
    }
}

// Far items of the class-3 G4: while the ring's front is on it, the service
// area beyond the ring is listed after the found maneuvers (not active, not
// on the ring, found ones first); it gives way once the ring reaches it, and
// the search then lists it as a found maneuver.
TEST_F(GuidanceCity, FarItemsOnTheG4GiveWayAsTheRingReachesThem) {
    int32_t far_fixes = 0, far_distance = -1, found_after = 0, reached_at = -1;
    drive(40000, [&](int32_t at) {
        int32_t far = -1;
        for (int32_t i = g().found_count; i < g().valid_count; ++i) {
            const gvm_rg_maneuver& m = g().slots[i];
            EXPECT_EQ(m.head.active, 0) << at;
            EXPECT_EQ(m.head.on_ring, 0) << at;
            if (i > g().found_count) {
                EXPECT_GE(m.head.distance, g().slots[i - 1].head.distance) << at;
            }
            if (m.head.type == GVM_RG_TYPE_FACILITY) far = m.head.distance;
        }
        for (int32_t i = 0; i < g().found_count; ++i) {
            EXPECT_EQ(g().slots[i].head.on_ring, 1) << at;
            // The found facility lies where the far item was heading.
            if (reached_at >= 0 && g().slots[i].head.type == GVM_RG_TYPE_FACILITY && found_after == 0) {
                EXPECT_NEAR(g().slots[i].head.distance, far_distance - (at - reached_at), 300) << at;
                ++found_after;
            }
        }
        if (far >= 0) {
            ++far_fixes;
            far_distance = far;
        } else if (far_fixes > 0 && reached_at < 0) {
            reached_at = at - 10;
            EXPECT_LT(far_distance, g().look_ahead + GVM_RG_EXTEND_MARGIN_M + 3000) << "given way when reached";
        }
        return found_after == 0;
    });
    EXPECT_GT(far_fixes, 100);
    EXPECT_GE(reached_at, 0);
    EXPECT_EQ(found_after, 1);
}

// The road name change in slot 6 (option 105) only with a text-to-speech
// voice: the next named road that differs from the road before it, ahead
// of the car and coming closer.
TEST_F(GuidanceCity, TheRoadNameChangeIsListedOnlyWithATextToSpeechVoice) {
    ASSERT_EQ(gvm_rg_set_option(&ctx_, 105, 1), 0);
    for (const int tts : {0, 1}) {
        SCOPED_TRACE(tts);
        city_tts = tts;
        int32_t listed = 0, previous = -1;
        drive(20000, [&](int32_t at) {
            const gvm_rg_maneuver& r = g().slots[GVM_RG_SLOT_NAME_CHANGE];
            if (!(gvm_rg_is_road_name_item(&r) && r.head.on_ring)) {
                previous = -1;
                return true;
            }
            ++listed;
            EXPECT_GT(r.head.distance, 0) << at;
            EXPECT_LE(r.head.distance, 3000 + 1500) << at;
            EXPECT_NE(r.head.next_road_name[0] | r.head.next_road_name[1], 0) << "a named road, at " << at;
            if (previous >= 0 && r.head.distance < previous) {
                EXPECT_GE(r.head.distance, previous - 40) << at;
            }
            previous = r.head.distance;
            return true;
        });
        if (tts == 0) {
            EXPECT_EQ(listed, 0);
        } else {
            EXPECT_GT(listed, 10);
        }
    }
    city_tts = 0;
}

// A recompute after an option change rebuilds the list from 310 m behind the
// car (each maneuver enters 310 m further away) and runs the update once,
// which puts the front back on the car: the same list as before.
TEST_F(GuidanceCity, ARecomputeRebuildsTheListFrom310MetresBehindTheCar) {
    drive(5000, [&](int32_t) { return true; });
    ASSERT_GE(g().found_count, 1);
    std::vector<gvm_rg_maneuver> before(g().slots, g().slots + g().valid_count);
    const int32_t front_left = static_cast<int32_t>(gvm_rg_ring_length(*gvm_rg_ring_front(&ring())));
    std::vector<std::string> lines;
    city_trace_lines = &lines;
    gvm_rg_set_trace(city_trace);
    ASSERT_EQ(gvm_rg_set_option(&ctx_, 1, 3), 0);
    EXPECT_EQ(gvm_rg_recompute(&ctx_), 0);
    gvm_rg_set_trace(nullptr);
    city_trace_lines = nullptr;
    // The first maneuver entered at its old distance plus the rewind.
    int32_t entered = -1;
    for (const std::string& l : lines)
        if (entered < 0 && std::sscanf(l.c_str(), "enter type %*u turn %*u at %d", &entered) == 1) break;
    ASSERT_GE(entered, 0) << "the list was rebuilt";
    EXPECT_NEAR(entered, before[0].head.distance + GVM_RG_RECOMPUTE_REWIND_M, 2);
    ASSERT_EQ(g().valid_count, static_cast<int8_t>(before.size()));
    for (size_t i = 0; i < before.size(); ++i) {
        EXPECT_EQ(g().slots[i].head.type, before[i].head.type) << i;
        EXPECT_NEAR(g().slots[i].head.distance, before[i].head.distance, 2) << i;
    }
    EXPECT_NEAR(static_cast<int32_t>(gvm_rg_ring_length(*gvm_rg_ring_front(&ring()))), front_left, 2);
    // Without a route: 2.
    gvm_rp_clear_route(&ctx_);
    EXPECT_EQ(gvm_rg_recompute(&ctx_), 2);
}

}  // namespace
