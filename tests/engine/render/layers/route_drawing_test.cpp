// The planned route over the demo city, checked where it must show: points
// along every route link, expanded to level 1, carry the route pen's colour
// at the scales of road levels 1 to 5, north up and turned, in pieces and
// joined, and near the camera in the perspective view, for planned routes
// and routes of upper-level links from the saved-route writer.  Each leg's
// ends cut at its start and end; what draws nothing; the route from the car
// on a three-leg route, the car placed by its matched link or by the
// simulated drive; random routes, links the map does not hold among them,
// in every view mode under the sanitizers with the engine pool left as it
// was; an item bigger than the expanded-link cache; a link of more points
// than a piece holds.
#include <array>
#include <cstring>

#include "engine/render/render_hooks.h"
#include "route_drawing_fixture.h"
#include "tests/engine/nav/route/long_road_fixture.h"

namespace route_drawing_test {
namespace {

constexpr uint32_t k_direct = 0, k_joined = 1;

struct route_case;

class RouteDrawingCases : public RouteDrawing {
  protected:
    // Plans three-leg routes until one has a level-1 item in the middle of
    // the given leg: that item's index, or 0 when none came.
    uint32_t plan_three_legs_with_level1_item(uint32_t leg) {
        for (uint32_t seed = 5; seed < 40; ++seed) {
            if (!plan_random(seed, 2, 6, 3) || leg_count() != 3 || item_count(leg) < 6) continue;
            for (uint32_t i = item_count(leg) / 3; i + 2 < item_count(leg); ++i)
                if (gvm_rp_item_level(items(leg)[i]) == 1) return i;
        }
        return 0;
    }
    // A route of upper-level links of one road of the model (a chain of at
    // least four).
    bool write_upper_route(int32_t level, int32_t road, size_t max_items, bool against = false) {
        for (const mapbuild_net_parcel& p : net_->stored) {
            if (p.level != level) continue;
            std::vector<int32_t> chain;
            for (size_t k = 1; k < p.links.size() && chain.size() < max_items; ++k) {
                const mapbuild_net_link& l = p.links[k];
                if (l.road != road) continue;
                if (!chain.empty() && p.links[static_cast<size_t>(chain.back())].end_node != l.start_node) break;
                chain.push_back(static_cast<int32_t>(k));
            }
            if (chain.size() >= 4) return write_chain(p, chain, static_cast<uint32_t>(level), against);
        }
        return false;
    }
    // A one-leg route of links of a parcel of the model, travelled along
    // their digitisation (or, against, from the last to the first) from the
    // middle of the first stretch travelled to the middle of the last, as
    // the saved-route writer writes it.
    bool write_chain(const mapbuild_net_parcel& p, const std::vector<int32_t>& chain, uint32_t level,
                     bool against = false) {
        tb_route r;
        tb_route_leg leg;
        const mapbuild_net_link& first = p.links[static_cast<size_t>(chain.front())];
        const mapbuild_net_link& last = p.links[static_cast<size_t>(chain.back())];
        const size_t n = last.points.size();
        mapbuild_xy s = middle(first.points[0], first.points[1]);
        mapbuild_xy e = middle(last.points[n - 2], last.points[n - 1]);
        leg.end_point = static_cast<int32_t>(n) - 2;
        leg.node_x = first.points[0].x;
        leg.node_y = first.points[0].y;
        if (against) {
            std::swap(s, e);
            leg.start_point = static_cast<int32_t>(n) - 2;
            leg.end_point = 0;
            leg.node_x = last.points.back().x;
            leg.node_y = last.points.back().y;
        }
        leg.request_start_x = leg.start_x = s.x;
        leg.request_start_y = leg.start_y = s.y;
        leg.request_end_x = leg.end_x = e.x;
        leg.request_end_y = leg.end_y = e.y;
        for (size_t i = 0; i < chain.size(); ++i) {
            const int32_t k = chain[against ? chain.size() - 1 - i : i];
            const mapbuild_net_link& l = p.links[static_cast<size_t>(k)];
            tb_route_item it;
            it.link = static_cast<uint16_t>(k);
            it.node = static_cast<uint16_t>(against ? l.start_node : l.end_node);
            it.connections = 2;
            it.length = std::max<uint32_t>(l.length_m, 1);
            it.time = 100;
            it.direction = against ? 1 : 0;
            it.level = level;
            const mapbuild_xy at = against ? l.points.front() : l.points.back();
            it.x = at.x;
            it.y = at.y;
            it.parcel = p.parcel;
            leg.items.push_back(it);
        }
        r.legs = {leg};
        load(r);
        request_ = {};
        request_.start_x = s.x;
        request_.start_y = s.y;
        request_.point_count = 1;
        request_.points[0] = {e.x, e.y};
        return !HasFatalFailure();
    }
    static mapbuild_xy middle(mapbuild_xy a, mapbuild_xy b) { return {a.x + (b.x - a.x) / 2, a.y + (b.y - a.y) / 2}; }

    // Where the views are centred: nodes of items spread along the route.
    std::vector<gvm_point> centres(size_t n) {
        std::vector<gvm_point> out;
        for (uint32_t l = 0; l < leg_count(); ++l) {
            const uint32_t count = item_count(l);
            for (size_t k = 1; k <= n; ++k) {
                const gvm_rp_item& it = items(
                    l)[std::min<uint32_t>(count - 1, count * static_cast<uint32_t>(k) / static_cast<uint32_t>(n + 1))];
                out.push_back({it.x, it.y});
            }
        }
        return out;
    }

    // Samples that are not route-coloured; a PNG of the frame when any.
    std::vector<sample> missed(const std::vector<sample>& s, uint16_t colour, const std::string& name) {
        std::vector<sample> out;
        const bool joined = gvm_display_field(nav->display, GVM_DISPLAY_CONTINUOUS) == 1;
        for (const sample& p : s)
            if (!on_route(p.x, p.y, colour, joined)) out.push_back(p);
        if (!out.empty()) save(k_slot, name);

        return out;
    }
    std::string describe(const std::vector<sample>& miss) {
        std::string t;
        for (size_t i = 0; i < std::min<size_t>(miss.size(), 6); ++i)
            t += " (" + std::to_string(miss[i].x) + "," + std::to_string(miss[i].y) + " leg " +
                 std::to_string(miss[i].leg) + " item " + std::to_string(miss[i].item) + ")";
        return t;
    }

    bool make(const route_case& c);
    // A level-1 item's shape in travel order.
    std::vector<gvm_point> travel_shape(const gvm_rp_item& it) {
        std::vector<gvm_point> pts = shape(it.parcel, it.link);
        if (it.time_word & GVM_RP_ITEM_DIRECTION) std::reverse(pts.begin(), pts.end());
        return pts;
    }
    // A shape cut at the point of it nearest to p: the part before and the part after.
    static std::pair<std::vector<gvm_point>, std::vector<gvm_point>> cut_at(const std::vector<gvm_point>& pts,
                                                                            gvm_point p) {
        size_t best = 0;
        double best_d = 1e300, fx = pts[0].x, fy = pts[0].y;
        for (size_t k = 0; k + 1 < pts.size(); ++k) {
            const double ax = pts[k].x, ay = pts[k].y, dx = pts[k + 1].x - ax, dy = pts[k + 1].y - ay;
            const double len = dx * dx + dy * dy;
            const double t = len > 0 ? std::clamp(((p.x - ax) * dx + (p.y - ay) * dy) / len, 0.0, 1.0) : 0.0;
            const double d = std::hypot(ax + t * dx - p.x, ay + t * dy - p.y);
            if (d < best_d) {
                best_d = d;
                best = k;
                fx = ax + t * dx;
                fy = ay + t * dy;
            }
        }
        const gvm_point foot{static_cast<int32_t>(std::lround(fx)), static_cast<int32_t>(std::lround(fy))};
        std::vector<gvm_point> before(pts.begin(), pts.begin() + static_cast<std::ptrdiff_t>(best) + 1);
        before.push_back(foot);
        std::vector<gvm_point> after = {foot};
        after.insert(after.end(), pts.begin() + static_cast<std::ptrdiff_t>(best) + 1, pts.end());
        return {before, after};
    }
    // Samples of s that keep clear of every point of `clear_of` and of the screen point c.
    static std::vector<sample> apart(std::vector<sample> s, const std::vector<sample>& clear_of, int32_t cx,
                                     int32_t cy) {
        std::erase_if(s, [&](const sample& p) {
            if (std::abs(p.x - cx) <= 8 && std::abs(p.y - cy) <= 8) return true;
            return std::any_of(clear_of.begin(), clear_of.end(),
                               [&](const sample& d) { return std::abs(d.x - p.x) <= 8 && std::abs(d.y - p.y) <= 8; });
        });
        return s;
    }

    std::vector<uint16_t> surface() {
        const uint16_t* p = pixels(k_slot);
        return {p, p + static_cast<size_t>(width(k_slot)) * static_cast<size_t>(height(k_slot))};
    }
};

// Routes whose items are all of one level: planned ones (levels 1 and 2
// in the demo city) and upper-level ones from the saved-route writer.
struct route_case {
    const char* name;
    bool planned;
    int32_t a, b;    // planned: km apart; written: level and road of the model
    uint32_t level;  // the level its items are of
    bool against;    // written: travelled against the links' digitisation
};
constexpr route_case k_routes[] = {
    {"planned_level1", true, 2, 6, 1, false},    {"planned_level2", true, 10, 30, 2, false},
    {"written_level4", false, 4, 126, 4, false}, {"written_level4_against", false, 4, 126, 4, true},
    {"written_level5", false, 5, 120, 5, false}, {"written_level5_against", false, 5, 120, 5, true},
};

bool RouteDrawingCases::make(const route_case& c) {
    return c.planned ? plan_random(3, c.a, c.b) : write_upper_route(c.a, c.b, 40, c.against);
}

TEST_F(RouteDrawingCases, PointsAlongEveryRouteLinkTakeTheRouteColourAtEveryRoadLevel) {
    const uint16_t colour = route_colour();
    ASSERT_NE(colour, 0);
    for (const route_case& rc : k_routes) {
        SCOPED_TRACE(rc.name);
        ASSERT_TRUE(make(rc));
        for (uint32_t l = 0; l < leg_count(); ++l)
            for (uint32_t i = 0; i < item_count(l); ++i) ASSERT_EQ(gvm_rp_item_level(items(l)[i]), rc.level);
        for (const int32_t level : {1, 2, 3, 4, 5}) {
            const int32_t scale = scale_of_level(level);
            ASSERT_NE(scale, 0) << "a scale of road level " << level;
            for (const uint32_t mode : {k_direct, k_joined}) {
                set_display(GVM_DISPLAY_CONTINUOUS, mode);
                size_t sampled = 0;
                for (const int16_t angle : {0, 37})
                    for (const gvm_point at : centres(3)) {
                        const std::string name = std::string(rc.name) + "_level" + std::to_string(level) +
                                                 (mode == k_joined ? "_joined" : "_direct") + "_angle" +
                                                 std::to_string(angle) + "_at_" + std::to_string(at.x) + "_" +
                                                 std::to_string(at.y);
                        SCOPED_TRACE(name);
                        ASSERT_EQ(route_over_frame(at, scale, angle), 0);
                        const std::vector<sample> s = inner_samples(frame_view());
                        sampled += s.size();
                        const std::vector<sample> miss = missed(s, colour, "route_drawing_" + name);
                        EXPECT_TRUE(miss.empty())
                            << miss.size() << " of " << s.size() << " points off the route:" << describe(miss);
                    }
                EXPECT_GT(sampled, 0u) << "level " << level << " mode " << mode;
            }
        }
    }
}

TEST_F(RouteDrawingCases, InThePerspectiveViewTheNearRouteTakesTheRouteColour) {
    const uint16_t colour = route_colour();
    state()->perspective = 1;
    state()->camera_tilt = 50;
    for (const route_case& rc : k_routes) {
        SCOPED_TRACE(rc.name);
        ASSERT_TRUE(make(rc));
        for (const uint32_t scale : {850u, 2700u, 8500u, 27000u}) {
            for (const uint32_t mode : {k_direct, k_joined}) {
                set_display(GVM_DISPLAY_CONTINUOUS, mode);
                size_t sampled = 0;
                // Across the view and, turned a quarter, into the distance.
                for (const int16_t angle : {0, 90})
                    for (const gvm_point at : centres(2)) {
                        const std::string name = std::string("route_3d_") + rc.name + "_" + std::to_string(scale) +
                                                 (mode == k_joined ? "_joined" : "_direct") + "_angle" +
                                                 std::to_string(angle) + "_at_" + std::to_string(at.x);
                        SCOPED_TRACE(name);
                        ASSERT_EQ(route_over_frame(at, static_cast<int32_t>(scale), angle), 0);
                        const gvm_view_record v = frame_view();
                        ASSERT_EQ(v.mode, GVM_VIEW_PERSPECTIVE);
                        // The lower half: near the camera, where lines are wide.
                        std::vector<sample> s = inner_samples(v);
                        std::erase_if(s, [](const sample& p) { return p.y < 240; });
                        sampled += s.size();
                        if (angle == 90) save(k_slot, name);
                        const std::vector<sample> miss = missed(s, colour, name);
                        EXPECT_TRUE(miss.empty())
                            << miss.size() << " of " << s.size() << " points off the route:" << describe(miss);
                    }
                EXPECT_GT(sampled, 0u) << "scale " << scale;
            }
        }
    }
    state()->perspective = 0;
}

TEST_F(RouteDrawingCases, JoinedTheRoutesPiecesMeetInTravelOrder) {
    for (const route_case& rc : k_routes) {
        SCOPED_TRACE(rc.name);
        ASSERT_TRUE(make(rc));
        set_display(GVM_DISPLAY_CONTINUOUS, k_joined);
        int whole_views = 0;
        for (const int32_t level : {1, 2, 3, 4, 5}) {
            SCOPED_TRACE(::testing::Message() << "level " << level);
            const gvm_rp_leg& g = header().legs[0];
            const gvm_point at{g.request_start_x + (g.request_end_x - g.request_start_x) / 2,
                               g.request_start_y + (g.request_end_y - g.request_start_y) / 2};
            ASSERT_EQ(route_over_frame(at, scale_of_level(level)), 0);
            const gvm_view_record v = frame_view();
            // Every node of the route and both its ends well inside the view,
            // and the parcels of the view's level they lie in.
            const gvm_rect& r = v.visible;
            const int32_t mx = (r.right - r.left) / 10, my = (r.bottom - r.top) / 10;
            const int32_t view_level = gvm_md_view_road_level(&v);
            bool whole = true;
            std::vector<int32_t> parcels;
            const auto take = [&](int32_t x, int32_t y) {
                whole = whole && x > r.left + mx && x < r.right - mx && y > r.top + my && y < r.bottom - my;
                const int32_t p = gvm_mdb_grid_parcel_id(view_level, x, y);
                if (std::find(parcels.begin(), parcels.end(), p) == parcels.end()) parcels.push_back(p);
            };
            take(g.request_start_x, g.request_start_y);
            take(g.request_end_x, g.request_end_y);
            for (uint32_t i = 0; i < item_count(0); ++i) take(items(0)[i].x, items(0)[i].y);
            const gvm_md_route_draw_counts& c = state()->route_drawing.counts;
            if (!whole || c.points >= 1000) continue;
            ++whole_views;
            ASSERT_GT(c.pieces, 1u);
            // The parcels are walked one after the other: a route in one
            // parcel is one polyline, one across parcels a few; a piece
            // turned the wrong way would start a polyline of its own.
            if (parcels.size() == 1) {
                EXPECT_EQ(c.polylines, 1u) << c.pieces << " pieces";
            } else {
                EXPECT_LE(3 * c.polylines, c.pieces) << parcels.size() << " parcels";
            }
        }
        EXPECT_GT(whole_views, 0) << "the route lay wholly in some view";
    }
}

TEST_F(RouteDrawingCases, JoinedAnUpperLinkAgainstItsDigitisationGivesItsPartsInTravelOrder) {
    // Three level-4 links of one avenue, the middle one of several level-2
    // links, travelled against their digitisation; seen whole at road level 2.
    const mapbuild_net_parcel* p4 = nullptr;
    std::vector<int32_t> chain;
    for (const mapbuild_net_parcel& p : net_->stored) {
        if (p.level != 4 || p4) continue;
        for (size_t k = 2; k + 1 < p.links.size() && !p4; ++k) {
            const mapbuild_net_link &a = p.links[k - 1], &b = p.links[k], &c = p.links[k + 1];
            if (b.parts.size() >= 2 && a.road == b.road && c.road == b.road && a.end_node == b.start_node &&
                b.end_node == c.start_node && b.length_m + a.length_m / 2 + c.length_m / 2 < 4000) {
                p4 = &p;
                chain = {static_cast<int32_t>(k - 1), static_cast<int32_t>(k), static_cast<int32_t>(k + 1)};
            }
        }
    }
    ASSERT_NE(p4, nullptr) << "three short level-4 links in a row";
    ASSERT_TRUE(write_chain(*p4, chain, 4, true));
    set_display(GVM_DISPLAY_CONTINUOUS, k_joined);
    const gvm_rp_leg& g = header().legs[0];
    const gvm_point at{g.request_start_x + (g.request_end_x - g.request_start_x) / 2,
                       g.request_start_y + (g.request_end_y - g.request_start_y) / 2};
    const int32_t scale = scale_of_level(2, true);
    int seen = 0;
    for (const int16_t angle : {0, 90}) {
        SCOPED_TRACE(::testing::Message() << "angle " << angle);
        ASSERT_EQ(route_over_frame(at, scale, angle), 0);
        const gvm_view_record v = frame_view();
        ASSERT_EQ(gvm_md_view_road_level(&v), 2);
        const gvm_rect& r = v.visible;
        const auto inside = [&](int32_t x, int32_t y) {
            return x > r.left && x < r.right && y > r.top && y < r.bottom;
        };
        bool whole = inside(g.request_start_x, g.request_start_y) && inside(g.request_end_x, g.request_end_y);
        // The middle link's level-2 parts and the level-2 parcels they lie in.
        // (A leg's first and last items of a level above the view's are drawn
        // only where their parcel is a level-2 parcel in view: not these.)
        std::vector<int32_t> parcels;
        for (uint32_t i = 0; i < item_count(0); ++i) whole = whole && inside(items(0)[i].x, items(0)[i].y);
        for (const gvm_mdb_link_ref& l1 : level1_links(items(0)[1])) {
            const int32_t p2 = static_cast<int32_t>(gvm_mdb_grid_parcel_at_level(l1.parcel, 2));
            if (std::find(parcels.begin(), parcels.end(), p2) == parcels.end()) parcels.push_back(p2);
        }
        if (!whole) continue;
        ++seen;
        const gvm_md_route_draw_counts& c = state()->route_drawing.counts;
        EXPECT_EQ(c.pieces, p4->links[static_cast<size_t>(chain[1])].parts.size());
        EXPECT_EQ(c.polylines, parcels.size()) << c.pieces << " pieces in " << parcels.size() << " parcels";
    }
    EXPECT_GT(seen, 0) << "the route lay wholly in a view";
}

TEST_F(RouteDrawingCases, TheWholeFrameShowsTheRouteOverItsRoads) {
    const uint16_t colour = route_colour();
    nav->display.class_hide = GVM_HIDE_NAMES | GVM_HIDE_POIS;
    for (const route_case& rc : k_routes) {
        SCOPED_TRACE(rc.name);
        ASSERT_TRUE(make(rc));
        for (const int32_t level : {2, 4}) {
            const int32_t scale = scale_of_level(level);
            for (const uint32_t mode : {k_direct, k_joined}) {
                set_display(GVM_DISPLAY_CONTINUOUS, mode);
                const gvm_point at = centres(1).front();
                ASSERT_EQ(frame(at, scale), 0u);
                const std::vector<sample> s = inner_samples(frame_view());
                const std::string name = std::string("route_frame_") + rc.name + "_level" + std::to_string(level) +
                                         (mode == k_joined ? "_joined" : "_direct");
                const std::vector<sample> miss = missed(s, colour, name);
                EXPECT_TRUE(miss.empty())
                    << name << ": " << miss.size() << " of " << s.size() << " points off the route:" << describe(miss);
            }
        }
    }
}

TEST_F(RouteDrawingCases, WhatDrawsNothing) {
    struct nothing_case {
        const char* name;
        bool all_passed;
        uint32_t continuous;
    };
    for (const nothing_case c :
         {nothing_case{"every leg passed", true, 0}, nothing_case{"continuous field 2", false, 2},
          nothing_case{"continuous field 15", false, 15}}) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(plan_random(5, 2, 6, 3));
        ASSERT_EQ(leg_count(), 3u);
        if (c.all_passed) {
            tb_route r = as_written();
            for (tb_route_leg& leg : r.legs) leg.state = GVM_RP_LEG_PASSED;
            load(r);
        }
        set_display(GVM_DISPLAY_CONTINUOUS, c.continuous);
        for (const int32_t level : {1, 2, 4}) {
            const gvm_point at = centres(1)[1];
            route().view.present = 0;
            ASSERT_EQ(frame(at, scale_of_level(level)), 0u);
            route().view.present = 1;
            const std::vector<uint16_t> before = surface();
            gvm_view_record v = frame_view();
            EXPECT_EQ(gvm_md_draw_route(ctx.get(), nullptr, k_route_key, &v, k_slot), 0);
            EXPECT_TRUE(surface() == before) << "level " << level << ": the route drew";
            // The frame itself draws the same as without a route.
            ASSERT_EQ(frame(at, scale_of_level(level)), 0u);
            EXPECT_TRUE(surface() == before) << "level " << level << ": the frame drew a route";
            EXPECT_EQ(state()->route_drawing.counts.pieces, 0u);
        }
    }
}

TEST_F(RouteDrawingCases, FromTheCarNothingBeforeItsItemAndEarlierLegsOnlyWhileOpen) {
    const uint16_t colour = route_colour();
    const uint32_t car_leg = 1;
    // A three-leg route whose leg 1 has a level-1 item in its middle.
    const uint32_t k = plan_three_legs_with_level1_item(car_leg);
    ASSERT_NE(k, 0u) << "no three-leg route with level-1 items on leg 1";
    const tb_route planned = as_written();
    const gvm_rp_item car_item = items(car_leg)[k];
    const std::vector<gvm_point> link = shape(car_item.parcel, car_item.link);
    ASSERT_GE(link.size(), 2u);
    nav->car = gvm_car_state{};
    nav->car.parcel = car_item.parcel;
    nav->car.link = car_item.link;
    nav->car.shape_index = 0;
    nav->car.x = link[0].x + (link[1].x - link[0].x) / 2;
    nav->car.y = link[0].y + (link[1].y - link[0].y) / 2;
    nav->car.flags =
        (1u << GVM_CAR_MATCH_CLASS_SHIFT) | ((car_item.time_word & GVM_RP_ITEM_DIRECTION) ? 0 : GVM_CAR_DIRECTION);
    // The car's own link: drawn from the car on in travel order, not behind it.
    const gvm_point car{nav->car.x, nav->car.y};
    std::vector<gvm_point> ahead = {car}, behind = {car};
    const bool against = (car_item.time_word & GVM_RP_ITEM_DIRECTION) != 0;
    if (against) {
        ahead.push_back(link[0]);
        behind.insert(behind.end(), link.begin() + 1, link.end());
    } else {
        ahead.insert(ahead.end(), link.begin() + 1, link.end());
        behind.push_back(link[0]);
    }
    size_t car_samples = 0;

    struct car_case {
        const char* name;
        uint32_t first_leg_state;
    };
    for (const car_case c : {car_case{"leg 0 open", 0}, car_case{"leg 0 passed", GVM_RP_LEG_PASSED}}) {
        for (const uint32_t mode : {k_direct, k_joined}) {
            SCOPED_TRACE(::testing::Message() << c.name << (mode == k_joined ? " joined" : " direct"));
            tb_route r = planned;
            r.legs[0].state = c.first_leg_state;
            load(r);
            set_display(GVM_DISPLAY_CONTINUOUS, mode);
            set_display(GVM_DISPLAY_FOLLOW_CAR, 1);
            std::vector<gvm_point> at_list = centres(2);
            at_list.push_back({items(car_leg)[k / 2].x, items(car_leg)[k / 2].y});  // behind the car
            at_list.push_back(car);
            for (const int32_t level : {1, 2, 4}) {
                for (const gvm_point at : at_list) {
                    const std::string name = std::string("route_car_") + (c.first_leg_state ? "passed" : "open") +
                                             (mode == k_joined ? "_joined" : "_direct") + "_level" +
                                             std::to_string(level) + "_at_" + std::to_string(at.x);
                    ASSERT_EQ(route_over_frame(at, scale_of_level(level)), 0);
                    const gvm_view_record v = frame_view();
                    // Drawn: every inner item after the car's on its leg, the
                    // next leg's, and leg 0's while it is open.
                    const auto shown = [&](uint32_t l, uint32_t i) {
                        if (i < 1 || i + 1 >= item_count(l)) return false;
                        if (l == car_leg) return i > k;
                        return l > car_leg || c.first_leg_state == 0;
                    };
                    std::vector<sample> drawn = samples(v, shown);
                    // The car piece, away from the car's own point where it is cut.
                    int16_t cx = 0, cy = 0;
                    gvm_md_view_world_to_screen(&v, car.x, car.y, &cx, &cy);
                    const auto off_car = [&](std::vector<sample> pts) {
                        std::erase_if(
                            pts, [&](const sample& p) { return std::abs(p.x - cx) <= 8 && std::abs(p.y - cy) <= 8; });
                        return pts;
                    };
                    std::vector<sample> piece, behind_car;
                    along(v, ahead, car_leg, k, piece);
                    along(v, behind, car_leg, k, behind_car);
                    piece = off_car(piece);
                    behind_car = off_car(behind_car);
                    car_samples += piece.size() + behind_car.size();
                    drawn.insert(drawn.end(), piece.begin(), piece.end());
                    const std::vector<sample> miss = missed(drawn, colour, name);
                    EXPECT_TRUE(miss.empty()) << name << ": " << miss.size() << " of " << drawn.size()
                                              << " points off the route:" << describe(miss);
                    // Not drawn: leg 1 before the car's item, leg 0 once passed;
                    // points near a drawn link (the route may come back) are not asked.
                    const auto hidden = [&](uint32_t l, uint32_t i) {
                        if (l == car_leg) return i < k;
                        return l < car_leg && c.first_leg_state != 0;
                    };
                    std::vector<sample> all_drawn =
                        samples(v, [&](uint32_t l, uint32_t i) { return !hidden(l, i) && !(l == car_leg && i == k); });
                    all_drawn.insert(all_drawn.end(), piece.begin(), piece.end());
                    std::vector<sample> not_drawn = samples(v, hidden);
                    not_drawn.insert(not_drawn.end(), behind_car.begin(), behind_car.end());
                    int wrong = 0, asked = 0;
                    for (const sample& p : not_drawn) {
                        const bool near_drawn = std::any_of(all_drawn.begin(), all_drawn.end(), [&](const sample& d) {
                            return std::abs(d.x - p.x) <= 8 && std::abs(d.y - p.y) <= 8;
                        });
                        if (near_drawn) continue;
                        ++asked;
                        wrong += near_colour(p.x, p.y, colour, 0) ? 1 : 0;
                    }
                    if (wrong) save(k_slot, name + "_behind");
                    EXPECT_EQ(wrong, 0) << name << ": of " << asked << " points behind the car";
                }
            }
        }
    }
    EXPECT_GT(car_samples, 0u) << "the car's own link was in view";
}

TEST_F(RouteDrawingCases, EachLegsFirstAndLastItemsAreCutAtItsStartAndEnd) {
    const uint16_t colour = route_colour();
    // A three-leg route of level-1 items whose legs start and end inside links.
    bool found = false;
    for (uint32_t seed = 5; seed < 60 && !found; ++seed) {
        if (!plan_random(seed, 2, 6, 3) || leg_count() != 3) continue;
        found = true;
        for (uint32_t l = 0; l < 3; ++l) {
            const gvm_rp_leg& g = header().legs[l];
            found = found && item_count(l) >= 3 && !g.start_at_node && !g.end_at_node &&
                    gvm_rp_item_level(items(l)[0]) == 1 && gvm_rp_item_level(items(l)[item_count(l) - 1]) == 1;
        }
    }
    ASSERT_TRUE(found) << "no three-leg route of level-1 ends";
    size_t asked_drawn = 0, asked_cut = 0;
    for (const int32_t level : {1, 2, 4}) {
        for (const uint32_t mode : {k_direct, k_joined}) {
            set_display(GVM_DISPLAY_CONTINUOUS, mode);
            for (uint32_t leg = 0; leg < 3; ++leg) {
                const gvm_rp_leg& g = header().legs[leg];
                const gvm_rp_item& first = items(leg)[0];
                const gvm_rp_item& last = items(leg)[item_count(leg) - 1];
                for (const bool at_start : {true, false}) {
                    const gvm_point end = at_start ? gvm_point{g.request_start_x, g.request_start_y}
                                                   : gvm_point{g.request_end_x, g.request_end_y};
                    const std::string name = std::string("route_cut_leg") + std::to_string(leg) +
                                             (at_start ? "_start" : "_end") + "_level" + std::to_string(level) +
                                             (mode == k_joined ? "_joined" : "_direct");
                    SCOPED_TRACE(name);
                    ASSERT_EQ(route_over_frame(end, scale_of_level(level)), 0);
                    const gvm_view_record v = frame_view();
                    // Every piece the route draws: inner items and the ends of every leg as cut.
                    std::vector<sample> drawn = inner_samples(v), cut;
                    for (uint32_t l = 0; l < 3; ++l) {
                        const gvm_rp_leg& h = header().legs[l];
                        const auto head = cut_at(travel_shape(items(l)[0]), {h.request_start_x, h.request_start_y});
                        const auto tail =
                            cut_at(travel_shape(items(l)[item_count(l) - 1]), {h.request_end_x, h.request_end_y});
                        along(v, head.second, l, 0, drawn);
                        along(v, tail.first, l, item_count(l) - 1, drawn);
                        if (l == leg) {
                            along(v, at_start ? head.first : tail.second, l, at_start ? 0 : item_count(l) - 1, cut);
                        }
                    }
                    int16_t ex = 0, ey = 0;
                    gvm_md_view_world_to_screen(&v, end.x, end.y, &ex, &ey);
                    // Near the leg's end, on its own item.
                    std::vector<sample> own;
                    const auto piece =
                        at_start ? cut_at(travel_shape(first), end).second : cut_at(travel_shape(last), end).first;
                    along(v, piece, leg, at_start ? 0 : item_count(leg) - 1, own);
                    own = apart(own, {}, ex, ey);
                    const std::vector<sample> miss = missed(own, colour, name);
                    EXPECT_TRUE(miss.empty()) << miss.size() << " of " << own.size()
                                              << " points of the cut item off the route:" << describe(miss);
                    asked_drawn += own.size();
                    // Past the cut: not drawn, except where the route passes anyway.
                    int wrong = 0;
                    const std::vector<sample> past = apart(cut, drawn, ex, ey);
                    for (const sample& p : past) wrong += near_colour(p.x, p.y, colour, 0) ? 1 : 0;
                    asked_cut += past.size();
                    if (wrong) save(k_slot, name + "_past");
                    EXPECT_EQ(wrong, 0) << "of " << past.size() << " points past the cut";
                }
            }
        }
    }
    EXPECT_GT(asked_drawn, 0u);
    EXPECT_GT(asked_cut, 0u) << "some leg's end lay inside a link in view";
}

// A guidance double: the simulated drive's speed band, leg and item.
struct drive_double {
    static inline int32_t band = 0, leg = 0, item = 0;
    static int32_t progress(gvm_app_context*, int32_t* b, int32_t* l, int32_t* i) {
        if (!b || !l || !i) return -1;
        *b = band;
        *l = leg;
        *i = item;
        return 0;
    }
};

TEST_F(RouteDrawingCases, TheSimulatedDriveFastEnoughPlacesTheCarByItsOwnLegAndItem) {
    const uint32_t car_leg = 1;
    const uint32_t k = plan_three_legs_with_level1_item(car_leg);
    ASSERT_NE(k, 0u);
    const gvm_rp_item on = items(car_leg)[k];
    const gvm_rp_item far = items(2)[item_count(2) / 2];
    const std::vector<gvm_point> link = shape(on.parcel, on.link);
    const auto place_car = [&](const gvm_rp_item& matched) {
        nav->car = gvm_car_state{};
        nav->car.parcel = matched.parcel;
        nav->car.link = matched.link;
        nav->car.x = link[0].x + (link[1].x - link[0].x) / 2;
        nav->car.y = link[0].y + (link[1].y - link[0].y) / 2;
        nav->car.flags =
            (1u << GVM_CAR_MATCH_CLASS_SHIFT) | ((matched.time_word & GVM_RP_ITEM_DIRECTION) ? 0 : GVM_CAR_DIRECTION);
    };
    const gvm_md_guidance_hooks saved = gvm_md_guidance();
    gvm_md_guidance_hooks hooks = saved;
    hooks.drive_progress = drive_double::progress;
    gvm_md_set_guidance_hooks(hooks);
    set_display(GVM_DISPLAY_FOLLOW_CAR, 1);
    // Views on the car, where the part of its link behind it is left out;
    // above road level 1 the car's piece is cut from its item's own geometry
    // (at level 1 it follows the car's matched link, which a real drive keeps
    // on the drive's item).
    const gvm_point at{link[0].x + (link[1].x - link[0].x) / 2, link[0].y + (link[1].y - link[0].y) / 2};
    for (const uint32_t mode : {k_direct, k_joined}) {
        set_display(GVM_DISPLAY_CONTINUOUS, mode);
        for (const int32_t level : {2, 4}) {
            SCOPED_TRACE(::testing::Message() << "mode " << mode << " level " << level);
            const int32_t scale = scale_of_level(level);
            // The references: no simulation, the car matched on the drive's item or elsewhere.
            nav->simulation = 0;
            place_car(on);
            ASSERT_EQ(route_over_frame(at, scale), 0);
            const std::vector<uint16_t> on_item = surface();
            place_car(far);
            ASSERT_EQ(route_over_frame(at, scale), 0);
            const std::vector<uint16_t> matched_far = surface();
            ASSERT_FALSE(on_item == matched_far) << "the two car places draw apart";

            // Driving at band 3 the drive's leg and item count, whatever the car is matched to.
            nav->simulation = GVM_SIM_DRIVE;
            drive_double::band = 3;
            drive_double::leg = static_cast<int32_t>(car_leg);
            drive_double::item = static_cast<int32_t>(k);
            ASSERT_EQ(route_over_frame(at, scale), 0);
            EXPECT_TRUE(surface() == on_item) << "band 3: the drive's item";
            // Slower, the car's own link counts.
            drive_double::band = 2;
            ASSERT_EQ(route_over_frame(at, scale), 0);
            EXPECT_TRUE(surface() == matched_far) << "band 2: the car's link";
            nav->simulation = 0;
        }
    }
    // On a leg's first item the drive counts only once the car stands on its node.
    const gvm_rp_item first = items(car_leg)[0];
    const gvm_point node{first.x, first.y};
    for (const uint32_t mode : {k_direct, k_joined}) {
        SCOPED_TRACE(::testing::Message() << "mode " << mode);
        set_display(GVM_DISPLAY_CONTINUOUS, mode);
        place_car(far);
        set_display(GVM_DISPLAY_FOLLOW_CAR, 0);
        ASSERT_EQ(route_over_frame(node, scale_of_level(2)), 0);
        const std::vector<uint16_t> whole = surface();
        set_display(GVM_DISPLAY_FOLLOW_CAR, 1);
        nav->simulation = GVM_SIM_DRIVE;
        drive_double::band = 3;
        drive_double::leg = static_cast<int32_t>(car_leg);
        drive_double::item = 0;
        ASSERT_EQ(route_over_frame(node, scale_of_level(2)), 0);
        EXPECT_TRUE(surface() == whole) << "short of the node: no car on the route yet";
        nav->car.x = node.x;
        nav->car.y = node.y;
        ASSERT_EQ(route_over_frame(node, scale_of_level(2)), 0);
        EXPECT_FALSE(surface() == whole) << "on the node: the route behind it is left out";
        nav->simulation = 0;
    }
    gvm_md_set_guidance_hooks(saved);
}

TEST_F(RouteDrawingCases, ACarOnTheRequestsStartDrawsTheWholeRoute) {
    ASSERT_TRUE(plan_random(5, 2, 6, 3));
    nav->car = gvm_car_state{};
    nav->car.x = request_.start_x;
    nav->car.y = request_.start_y;
    // Even matched to a link far along the route, the start point decides.
    const gvm_rp_item far_item = items(2)[item_count(2) / 2];
    nav->car.parcel = far_item.parcel;
    nav->car.link = far_item.link;
    nav->car.flags = (1u << GVM_CAR_MATCH_CLASS_SHIFT) | GVM_CAR_DIRECTION;
    for (const uint32_t mode : {k_direct, k_joined}) {
        set_display(GVM_DISPLAY_CONTINUOUS, mode);
        for (const int32_t level : {1, 2, 4}) {
            for (const gvm_point at : centres(1)) {
                SCOPED_TRACE(::testing::Message() << "mode " << mode << " level " << level << " at " << at.x);
                set_display(GVM_DISPLAY_FOLLOW_CAR, 0);
                ASSERT_EQ(route_over_frame(at, scale_of_level(level)), 0);
                const std::vector<uint16_t> whole = surface();
                const gvm_md_route_draw_counts counts = state()->route_drawing.counts;
                set_display(GVM_DISPLAY_FOLLOW_CAR, 1);
                ASSERT_EQ(route_over_frame(at, scale_of_level(level)), 0);
                EXPECT_TRUE(surface() == whole) << "from the car on its start: the same route";
                EXPECT_EQ(state()->route_drawing.counts.pieces, counts.pieces);
            }
        }
    }
}

TEST_F(RouteDrawingCases, RandomRoutesWithLinksTheMapDoesNotHoldDrawInEveryViewModeAndGiveTheirMemoryBack) {
    std::mt19937 rng(30);
    int drawn = 0;
    for (uint32_t seed = 11; seed <= 16; ++seed) {
        const uint32_t kind = seed % 3;
        const bool made = kind == 0   ? plan_random(seed, 2, 8, 1 + static_cast<int32_t>(rng() % 3))
                          : kind == 1 ? plan_random(seed, 10, 30, 1)
                                      : write_upper_route(rng() % 2 ? 4 : 5, rng() % 2 ? 120 : 126, 30);
        if (!made) continue;
        ++drawn;
        // Rewritten by the writer with some items the map does not hold
        // (links past a parcel's last, parcels of their level no block
        // names, a neighbouring parcel's link of that number), then some
        // poked in memory past what the loader takes (levels 0, 3 and 7,
        // parcels of another level).
        tb_route r = as_written();
        for (tb_route_leg& leg : r.legs)
            for (tb_route_item& it : leg.items) {
                if (rng() % 4) continue;
                const int32_t level = gvm_mdb_grid_level_of_id(it.parcel);
                switch (rng() % 3) {
                    case 0:
                        it.link = static_cast<uint16_t>(30000 + rng() % 1000);
                        break;
                    case 1:
                        it.parcel = static_cast<uint32_t>(gvm_mdb_grid_parcel_id(level, it.x + 90000000, it.y));
                        break;
                    default:
                        it.parcel = static_cast<uint32_t>(gvm_mdb_grid_parcel_id(level, it.x + 500000, it.y + 300000));
                        break;
                }
            }
        load(r);
        for (uint32_t l = 0; l < leg_count(); ++l)
            for (uint32_t i = 0; i < item_count(l); ++i) {
                if (rng() % 10) continue;
                gvm_rp_item& it = items(l)[i];
                if (rng() % 2)
                    it.time_word = (it.time_word & ~GVM_RP_ITEM_LEVEL_BITS) |
                                   (std::array<uint32_t, 3>{0, 3, 7}[rng() % 3] << GVM_RP_ITEM_LEVEL_SHIFT);
                else
                    it.parcel =
                        static_cast<uint32_t>(gvm_mdb_grid_parcel_id(1 + static_cast<int32_t>(rng() % 7), it.x, it.y));
            }
        for (const int32_t scale : {2500, 20000, 500000, 5000000}) {
            for (const uint32_t mode : {k_direct, k_joined}) {
                set_display(GVM_DISPLAY_CONTINUOUS, mode);
                set_display(GVM_DISPLAY_FOLLOW_CAR, rng() % 2);
                nav->car = gvm_car_state{};
                const gvm_rp_item& car_item = items(0)[rng() % item_count(0)];
                nav->car.parcel = car_item.parcel;
                nav->car.link = car_item.link;
                nav->car.x = car_item.x;
                nav->car.y = car_item.y;
                nav->car.flags = (1u << GVM_CAR_MATCH_CLASS_SHIFT) | (rng() % 2 ? GVM_CAR_DIRECTION : 0);
                for (const int view : {0, 1, 2}) {
                    SCOPED_TRACE(::testing::Message()
                                 << "seed " << seed << " scale " << scale << " mode " << mode << " view " << view);
                    state()->perspective = view == 2 ? 1 : 0;
                    const int held = held_engine_blocks();
                    const gvm_point at = centres(2)[rng() % 2];
                    EXPECT_EQ(frame({at.x + static_cast<int32_t>(rng() % 20000) - 10000, at.y}, scale,
                                    static_cast<int16_t>(view == 1 ? 37 : 0)),
                              0u);
                    EXPECT_EQ(held_engine_blocks(), held);
                    EXPECT_EQ(state()->route_drawing.scratch[0], nullptr);
                    gvm_view_record v = frame_view();
                    const int32_t result = gvm_md_draw_route(ctx.get(), nullptr, k_route_key, &v, k_slot);
                    EXPECT_EQ(result, 0) << "drawn as far as it goes";
                    EXPECT_EQ(held_engine_blocks(), held);
                }
            }
        }
        state()->perspective = 0;
    }
    EXPECT_GE(drawn, 4);
}

// Routes over a known-answer network of the road-network builder's instead
// of the demo city.
template <class Net>
class NetworkRouteDrawing : public RouteDrawingCases {
  protected:
    static void SetUpTestSuite() {
        folder_ =
            new std::filesystem::path(std::filesystem::temp_directory_path() /
                                      ("route_drawing_" + std::string(Net::k_name) + "_" + std::to_string(::getpid())));
        std::filesystem::create_directories(*folder_);
        const Net k;
        const std::vector<mapbuild_road> roads = k.roads();
        net_ = new mapbuild_road_network(mapbuild_build_road_network(roads, k.options()));
        ASSERT_TRUE(net_->error.empty()) << net_->error;
        mapbuild_model m = mapbuild_demo_model();
        m.classes[1].parcels.clear();
        std::string error;
        ASSERT_EQ(mapbuild_add_road_network(roads, *net_, &m, &error), 0) << error;
        mapbuild_report report;
        ASSERT_EQ(mapbuild_write(m, folder_->string(), &report), 0) << report.error;
    }
};

// A level-5 link of more level-1 links than the expanded-link cache holds,
// between two others, on the long expressway's network.
class LongRouteDrawing : public NetworkRouteDrawing<expansion_test::long_road> {
  protected:
    // Level-1 links under a stored link, by the model.
    static size_t level1_count(uint32_t parcel, int32_t link) {
        const mapbuild_net_parcel* p = net_->find(parcel);
        if (!p || p->role != MAPBUILD_NET_UPPER) return 1;
        size_t n = 0;
        for (const mapbuild_net_part& part : p->links[static_cast<size_t>(link)].parts)
            n += level1_count(part.parcel, part.link);
        return n;
    }
};

TEST_F(LongRouteDrawing, AnItemBiggerThanTheCacheIsDrawnAndItsRefusalCountedWhenJoined) {
    const uint16_t colour = route_colour();
    // The big level-5 link and the expressway's links either side of it.
    const mapbuild_net_parcel* p5 = nullptr;
    int32_t big = 0;
    for (const mapbuild_net_parcel& p : net_->stored)
        for (size_t k = 1; p.level == 5 && k < p.links.size() && !big; ++k)
            if (p.links[k].road == 0 && level1_count(p.parcel, static_cast<int32_t>(k)) > GVM_RP_CACHE_REFS) {
                p5 = &p;
                big = static_cast<int32_t>(k);
            }
    ASSERT_NE(big, 0);
    const mapbuild_net_link& b = p5->links[static_cast<size_t>(big)];
    int32_t before = 0, after = 0;
    for (size_t k = 1; k < p5->links.size(); ++k) {
        if (p5->links[k].road != 0) continue;
        if (p5->links[k].end_node == b.start_node) before = static_cast<int32_t>(k);
        if (p5->links[k].start_node == b.end_node) after = static_cast<int32_t>(k);
    }
    ASSERT_NE(before, 0);
    ASSERT_NE(after, 0);
    ASSERT_TRUE(write_chain(*p5, {before, big, after}, 5));

    // Views along the big link at road level 1.
    const int32_t scale = scale_of_level(1);
    ASSERT_NE(scale, 0);
    for (const uint32_t mode : {k_direct, k_joined}) {
        set_display(GVM_DISPLAY_CONTINUOUS, mode);
        for (const size_t at_point : {b.points.size() / 4, b.points.size() / 2, 3 * b.points.size() / 4}) {
            const gvm_point at{b.points[at_point].x, b.points[at_point].y};
            const std::string name =
                std::string("route_long_") + (mode == k_joined ? "joined" : "direct") + "_at_" + std::to_string(at.x);
            SCOPED_TRACE(name);
            gvm_rp_clear_link_cache(reinterpret_cast<gvm_rp_link_cache*>(state()->link_cache));
            const int held = held_engine_blocks();
            ASSERT_EQ(route_over_frame(at, scale), 0) << "drawn as far as it goes";
            EXPECT_EQ(held_engine_blocks(), held);
            const gvm_md_route_draw_counts& counts = state()->route_drawing.counts;
            const std::vector<sample> s = inner_samples(frame_view());
            ASSERT_FALSE(s.empty());
            // Direct, pieces match links by their level-5 link: no expansion
            // is asked.  Joined, the cache refuses the expansion (counted) and
            // it is made afresh.
            const std::vector<sample> miss = missed(s, colour, name);
            EXPECT_TRUE(miss.empty()) << miss.size() << " of " << s.size() << " points off the route:" << describe(miss);
            if (mode == k_joined) {
                EXPECT_GT(counts.cache_asks, 0u);
                EXPECT_EQ(counts.cache_refused, counts.cache_asks);
            }
        }
    }
}

// A local street of 2500 shape points (a wave inside one level-1 cell)
// between two short ones.
struct wavy_street {
    static constexpr const char* k_name = "wavy";
    static constexpr int32_t k_points = 2500;
    int32_t x0 = 0, y0 = 0;
    wavy_street() {
        const auto p1 = static_cast<uint32_t>(gvm_mdb_grid_parcel_id(1, MAPBUILD_CITY_X, MAPBUILD_CITY_Y));
        gvm_mdb_grid_parcel_rect(p1, &x0, &y0, nullptr, nullptr);
        x0 += 5000;
        y0 += 37500;
    }
    std::vector<mapbuild_road> roads() const {
        const auto street = [](std::vector<mapbuild_xy> pts) {
            mapbuild_road r;
            r.points = std::move(pts);
            r.kind = 4;
            r.road_class = 3;
            r.speed = 40;
            r.name = u"光明街";
            return r;
        };
        std::vector<mapbuild_xy> wave;
        for (int32_t i = 0; i < k_points; ++i)
            wave.push_back({x0 + 5000 + 40 * i,
                            y0 + static_cast<int32_t>(std::lround(3000 * std::sin(i * 3.14159265358979 / 100)))});
        const mapbuild_xy end = wave.back();
        return {street({{x0, y0}, wave.front()}), street(wave), street({end, {end.x + 2000, end.y}})};
    }
    mapbuild_road_options options() const { return {}; }
};

class WavyRouteDrawing : public NetworkRouteDrawing<wavy_street> {};

TEST_F(WavyRouteDrawing, ALinkOfMorePointsThanAPieceHoldsIsDrawnToItsLimitWithoutOverrunning) {
    const uint16_t colour = route_colour();
    const mapbuild_net_parcel* p1 = nullptr;
    for (const mapbuild_net_parcel& p : net_->stored)
        if (p.level == 1 && p.links.size() == 4) p1 = &p;
    ASSERT_NE(p1, nullptr) << "the three streets in one level-1 parcel";
    std::array<int32_t, 3> chain{};
    for (size_t k = 1; k < 4; ++k) chain[static_cast<size_t>(p1->links[k].road)] = static_cast<int32_t>(k);
    const std::vector<mapbuild_xy>& wave = p1->links[static_cast<size_t>(chain[1])].points;
    ASSERT_EQ(wave.size(), static_cast<size_t>(wavy_street::k_points));
    ASSERT_TRUE(write_chain(*p1, {chain[0], chain[1], chain[2]}, 1));
    ASSERT_EQ(shape(p1->parcel, chain[1]).size(), wave.size());

    // The first 2000 points of the wave, seen along it at road levels 1 and 2.
    for (const int32_t level : {1, 2}) {
        for (const uint32_t mode : {k_direct, k_joined}) {
            set_display(GVM_DISPLAY_CONTINUOUS, mode);
            for (const size_t at_point : {size_t{100}, size_t{1000}, size_t{1900}}) {
                const gvm_point at{wave[at_point].x, wave[at_point].y};
                const std::string name = std::string("route_wave_level") + std::to_string(level) +
                                         (mode == k_joined ? "_joined" : "_direct") + "_at_" + std::to_string(at_point);
                SCOPED_TRACE(name);
                const int held = held_engine_blocks();
                ASSERT_EQ(route_over_frame(at, scale_of_level(level)), 0);
                EXPECT_EQ(held_engine_blocks(), held);
                const gvm_view_record v = frame_view();
                std::vector<sample> s;
                std::vector<gvm_point> pts;
                for (size_t q = 0; q + 10 < static_cast<size_t>(GVM_MD_MAX_ELEMENT_POINTS); ++q)
                    pts.push_back({wave[q].x, wave[q].y});
                along(v, pts, 0, 1, s);
                ASSERT_FALSE(s.empty());
                const std::vector<sample> miss = missed(s, colour, name);
                EXPECT_TRUE(miss.empty())
                    << miss.size() << " of " << s.size() << " points off the route:" << describe(miss);
            }
        }
    }
    // The whole wave in one view, joined: more points than one joined polyline holds.
    set_display(GVM_DISPLAY_CONTINUOUS, k_joined);
    const int held = held_engine_blocks();
    ASSERT_EQ(route_over_frame({wave[1250].x, wave[1250].y}, scale_of_level(2)), 0);
    EXPECT_EQ(held_engine_blocks(), held);
    EXPECT_GE(state()->route_drawing.counts.polylines, 2u);
}

}  // namespace
}  // namespace route_drawing_test
