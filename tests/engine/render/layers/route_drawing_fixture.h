#pragma once
// The demo city written once for a test suite and opened for each test, a
// route state over it with the shell's route readers installed, routes the
// planner makes and routes the saved-route writer writes (a planned route
// rewritten with other leg states, or with items of its own), frames of the
// map and the route drawn alone over a frame, and points sampled along
// every route link at level 1 with the screen points they fall on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "engine/base/mem_pool.h"
#include "engine/mapdb/dataset/map_dataset.h"
#include "engine/mapdb/dataset/parcel_grid.h"
#include "engine/mapdb/mdb_state.h"
#include "engine/mapdb/roads/road_network.h"
#include "engine/nav/route/link_cache.h"
#include "engine/nav/route/link_expansion.h"
#include "engine/nav/route/route_calculation.h"
#include "engine/nav/route/route_state.h"
#include "engine/render/layers/frame_steps.h"
#include "engine/render/layers/render_frame.h"
#include "engine/render/layers/visible_parcels.h"
#include "engine/render/style/style_lookup.h"
#include "engine/render/view/view_convert.h"
#include "engine/render/view/view_state.h"
#include "layer_fixture.h"
#include "shell/start/route_readers.h"
#include "tools/mapbuild/lib/city_set.h"
#include "tools/mapbuild/lib/roads/road_network_builder.h"
#include "tools/routeplan/lib/route_explain.h"
#include "tools/trackbuild/lib/route_writer.h"

namespace route_drawing_test {

using layer_test::rgb565;

constexpr int16_t k_slot = 2;
constexpr uint32_t k_route_key = 10001;
// Sampled points keep this far from the screen's edges.
constexpr int32_t k_margin = 16;

class RouteDrawing : public layer_test::CityTest {
  protected:
    static void SetUpTestSuite() {
        folder_ = new std::filesystem::path(std::filesystem::temp_directory_path() /
                                            ("route_drawing_" + std::to_string(::getpid())));
        std::filesystem::create_directories(*folder_);
        mapbuild_report report;
        std::string error;
        net_ = new mapbuild_road_network;
        ASSERT_EQ(mapbuild_write_city_set(folder_->string(), &report, &error, net_), 0) << error;
    }
    static void TearDownTestSuite() {
        std::filesystem::remove_all(*folder_);
        delete folder_;
        delete net_;
        folder_ = nullptr;
        net_ = nullptr;
    }

    void SetUp() override {
        CityTest::SetUp();
        buffer.assign((gvm_mdb_fixed_size() + (24u << 20)) / 8, 0);
        const std::string folder = folder_->string();
        const gvm_mdb_context mc{reinterpret_cast<uint8_t*>(buffer.data()), buffer.size() * 8, folder.c_str()};
        ASSERT_EQ(gvm_mdb_open(&mc), 0);
        route_block_.assign(GVM_RP_STATE_SIZE / 8 + 1, 0);
        ctx->route_state = route_block_.data();
        ctx->route_request = &request_;
        ctx->map_data = reinterpret_cast<uint8_t*>(buffer.data());
        ctx->map_data_size = 16u << 20;
        ctx->car = &nav->car;
        ASSERT_EQ(gvm_rp_init(ctx.get()), GVM_RP_OK);
        gvm_hmi_install_route_hooks();
    }
    void TearDown() override {
        gvm_hmi_remove_route_hooks();
        gvm_rp_release(ctx.get());
        CityTest::TearDown();
    }

    gvm_rp_state& route() { return *gvm_rp_state_of(ctx.get()); }
    gvm_rp_route_header& header() { return route().view.header; }
    uint32_t leg_count() { return header().leg_count; }
    uint32_t item_count(uint32_t leg) { return gvm_rp_leg_item_count(header().legs[leg]); }
    gvm_rp_item* items(uint32_t leg) { return gvm_rp_leg_items(route(), leg); }

    // Plans a route from the start through the points (the last the destination).
    bool plan(gvm_point start, const std::vector<gvm_point>& points) {
        request_ = {};
        request_.start_x = start.x;
        request_.start_y = start.y;
        request_.point_count = static_cast<int16_t>(points.size());
        for (size_t i = 0; i < points.size(); ++i) request_.points[i] = {points[i].x, points[i].y};
        request_.route_option = 1;
        return gvm_rp_calculate_route(&request_) == 0 && gvm_rp_route_present(route());
    }
    // A route of `legs` legs whose ends lie min..max km apart, from a seed.
    bool plan_random(uint32_t seed, int32_t min_km, int32_t max_km, int32_t legs = 1) {
        std::mt19937 rng(seed);
        routeplan_leg first;
        if (!routeplan_pick_leg(rng, min_km, max_km, &first)) return false;
        std::vector<gvm_point> points = {{first.dest_x, first.dest_y}};
        while (static_cast<int32_t>(points.size()) < legs) {
            routeplan_leg next;
            if (!routeplan_pick_leg(rng, min_km, max_km, &next)) return false;
            points.push_back({next.dest_x, next.dest_y});
        }
        return plan({first.start_x, first.start_y}, points);
    }

    // The current route as the saved-route writer describes it.
    tb_route as_written() {
        tb_route r;
        r.option = header().route_option;
        for (uint32_t l = 0; l < leg_count(); ++l) {
            const gvm_rp_leg& g = header().legs[l];
            tb_route_leg leg;
            leg.request_start_x = g.request_start_x;
            leg.request_start_y = g.request_start_y;
            leg.request_end_x = g.request_end_x;
            leg.request_end_y = g.request_end_y;
            leg.start_x = g.start_x;
            leg.start_y = g.start_y;
            leg.start_point = g.start_point;
            leg.end_x = g.end_x;
            leg.end_y = g.end_y;
            leg.end_point = g.end_point;
            leg.start_length = g.start_length;
            leg.end_length = g.end_length;
            leg.node_x = g.node_x;
            leg.node_y = g.node_y;
            leg.start_at_node = g.start_at_node;
            leg.end_at_node = g.end_at_node;
            leg.border = g.packed & GVM_RP_LEG_NODE_BITS;
            leg.state = gvm_rp_leg_state(g);
            const gvm_rp_item* it = items(l);
            for (uint32_t i = 0; i < item_count(l); ++i) {
                tb_route_item t;
                t.link = it[i].link;
                t.node = it[i].node;
                t.connections = gvm_rp_item_connections(it[i]);
                t.length = gvm_rp_item_length(it[i]);
                t.time = gvm_rp_item_time(it[i]);
                t.direction = (it[i].time_word & GVM_RP_ITEM_DIRECTION) ? 1 : 0;
                t.level = gvm_rp_item_level(it[i]);
                t.x = it[i].x;
                t.y = it[i].y;
                t.parcel = it[i].parcel;
                t.link_bits = (it[i].time_word >> 22) & 0x1F;
                t.node_bits = (it[i].time_word >> 27) & 0xF;
                leg.items.push_back(t);
            }
            r.legs.push_back(leg);
        }
        return r;
    }
    // Replaces the current route by the writer's bytes of r.
    void load(const tb_route& r) {
        const std::vector<uint8_t> bytes = tb_write_route(r);
        uint32_t read = 0;
        ASSERT_EQ(gvm_rp_load_route(ctx.get(), 0, -1, bytes.data(), static_cast<uint32_t>(bytes.size()), &read), 0);
        ASSERT_TRUE(gvm_rp_route_present(route()));
    }

    uint16_t route_colour() { return pen_colour(k_route_key); }
    // The frame's view record, without the frame's buffers (they are gone).
    gvm_view_record frame_view() {
        gvm_view_record v = state()->main_view;
        v.map_points = nullptr;
        v.screen_points = nullptr;
        v.parcel_list = nullptr;
        return v;
    }
    // A frame without the route, then the route alone over it.
    int32_t route_over_frame(gvm_point at, int32_t scale, int16_t angle = 0) {
        const uint32_t present = route().view.present;
        route().view.present = 0;
        EXPECT_EQ(frame(at, scale, angle), 0u);
        route().view.present = present;
        gvm_view_record v = frame_view();
        return gvm_md_draw_route(ctx.get(), nullptr, k_route_key, &v, k_slot);
    }
    // The first (or the last) scale of the flat view whose road level is `level`, 0 none.
    int32_t scale_of_level(int32_t level, bool widest = false) {
        int32_t found = 0;
        for (const uint32_t s : layer_test::k_scales_2d) {
            gvm_view_record v{};
            const gvm_screen_rect_record r = screen();
            if (gvm_md_prepare_frame_view(ctx.get(), k_slot, layer_test::k_x, layer_test::k_y, &r,
                                          static_cast<int32_t>(s), 0, 0, 1, &v) != 0)
                continue;
            if (gvm_md_view_road_level(&v) != level) continue;
            found = static_cast<int32_t>(s);
            if (!widest) break;
        }
        return found;
    }

    // The level-1 links behind a route item (itself at level 1).
    static std::vector<gvm_mdb_link_ref> level1_links(const gvm_rp_item& it) {
        std::vector<gvm_mdb_link_ref> out(GVM_RP_CACHE_REFS);
        int32_t n = 0;
        const uint32_t level = gvm_rp_item_level(it);
        if (level == 1) return {gvm_mdb_link_ref{it.link, 0, 1, it.parcel}};
        const int32_t r = level == 2 ? gvm_rp_expand_link_one_level(it.parcel, it.link, out.data(), 1024, &n)
                                     : gvm_rp_expand_link_down(it.parcel, it.link, out.data(), 1024, &n);
        if (r != 0) n = 0;
        out.resize(static_cast<size_t>(n));
        return out;
    }
    // The stored shape of a link (map points).
    static std::vector<gvm_point> shape(uint32_t parcel, int32_t link) {
        std::vector<int32_t> pts(2 * 4096);
        int32_t n = 4096;
        gvm_mdb_road_shape(parcel, link, &n, pts.data());
        std::vector<gvm_point> out;
        for (int32_t i = 0; i < n; ++i)
            out.push_back({pts[2 * static_cast<size_t>(i)], pts[2 * static_cast<size_t>(i) + 1]});
        return out;
    }

    struct sample {
        int32_t x, y;  // screen
        uint32_t leg, item;
    };
    // Points every few pixels along the level-1 links of the items chosen
    // (items 1 to n-2 of each leg by default: the ends are cut at the leg's
    // start and end), well inside the screen.
    template <class Keep>
    std::vector<sample> samples(const gvm_view_record& v, Keep keep) {
        std::vector<sample> out;
        for (uint32_t l = 0; l < leg_count(); ++l) {
            const gvm_rp_item* it = items(l);
            for (uint32_t i = 0; i < item_count(l); ++i) {
                if (!keep(l, i)) continue;
                for (const gvm_mdb_link_ref& ref : level1_links(it[i]))
                    along(v, shape(ref.parcel, ref.link), l, i, out);
            }
        }
        return out;
    }
    std::vector<sample> inner_samples(const gvm_view_record& v) {
        return samples(v, [&](uint32_t l, uint32_t i) { return i >= 1 && i + 1 < item_count(l); });
    }
    static void along(const gvm_view_record& v, const std::vector<gvm_point>& pts, uint32_t leg, uint32_t item,
                      std::vector<sample>& out) {
        // Screen points are 16 bits: only segments that touch the visible
        // bounds and whose ends lie within 30 views of them are projected.
        const gvm_rect& r = v.visible;
        const int64_t span = 30 * std::max<int64_t>(int64_t{r.right} - r.left, int64_t{r.bottom} - r.top);
        const auto near_view = [&](gvm_point p) {
            return p.x >= r.left - span && p.x <= r.right + span && p.y >= r.top - span && p.y <= r.bottom + span;
        };
        for (size_t k = 0; k + 1 < pts.size(); ++k) {
            const gvm_point a = pts[k], b = pts[k + 1];
            if (std::max(a.x, b.x) < r.left || std::min(a.x, b.x) > r.right || std::max(a.y, b.y) < r.top ||
                std::min(a.y, b.y) > r.bottom || !near_view(a) || !near_view(b))
                continue;
            int16_t ax = 0, ay = 0, bx = 0, by = 0;
            if (gvm_md_view_world_to_screen(&v, pts[k].x, pts[k].y, &ax, &ay) != 0 ||
                gvm_md_view_world_to_screen(&v, pts[k + 1].x, pts[k + 1].y, &bx, &by) != 0)
                continue;
            const double len = std::hypot(bx - ax, by - ay);
            const int steps = std::max(1, static_cast<int>(len / 5));
            for (int s = 0; s <= steps; ++s) {
                const auto x = static_cast<int32_t>(std::lround(ax + (bx - ax) * s / static_cast<double>(steps)));
                const auto y = static_cast<int32_t>(std::lround(ay + (by - ay) * s / static_cast<double>(steps)));
                if (x < k_margin || y < k_margin || x >= 800 - k_margin || y >= 480 - k_margin) continue;
                out.push_back({x, y, leg, item});
            }
        }
    }
    // The colour within a pixel or two of the point.
    bool near_colour(int32_t x, int32_t y, uint16_t colour, int32_t slack = 1) {
        for (int32_t dy = -slack; dy <= slack; ++dy)
            for (int32_t dx = -slack; dx <= slack; ++dx) {
                const int32_t px = x + dx, py = y + dy;
                if (px >= 0 && py >= 0 && px < width(k_slot) && py < height(k_slot) &&
                    layer_test::near_565(pixel(px, py, k_slot), colour))
                    return true;
            }
        return false;
    }
    // The route's pen there, or (joined) one of its direction arrows on it.
    bool on_route(int32_t x, int32_t y, uint16_t colour, bool joined) {
        if (near_colour(x, y, colour)) return true;
        if (!joined || !near_colour(x, y, colour, 5)) return false;
        const gvm_area_symbol* arrow = gvm_md_area_symbol_for_key(ctx.get(), 20004);
        if (!arrow) return false;
        return near_colour(x, y, rgb565(gvm_md_class_colour(arrow->fill) & 0xFFFFFF)) ||
               near_colour(x, y, rgb565(gvm_md_class_colour(arrow->outline) & 0xFFFFFF));
    }
    static inline std::filesystem::path* folder_ = nullptr;
    static inline mapbuild_road_network* net_ = nullptr;
    std::vector<uint64_t> route_block_;
    gvm_route_request request_{};
};

}  // namespace route_drawing_test
