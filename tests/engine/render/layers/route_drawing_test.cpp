// The planned route over the demo city, checked where it must show: points
// along every route link, expanded to level 1, carry the route pen's colour
// at the scales of road levels 1 to 5, north up and turned, in pieces and
// joined, for planned routes and routes of upper-level links from the
// saved-route writer; what draws nothing; the route from the car on a three-leg route;
// and random routes, links the map does not hold among them, in every view
// mode under the sanitizers with the engine pool left as it was.
#include <array>
#include <cstring>

#include "route_drawing_fixture.h"

namespace route_drawing_test {
namespace {

constexpr uint32_t k_direct = 0, k_joined = 1;

struct route_case;

class RouteDrawingCases : public RouteDrawing {
  protected:
    // A route of upper-level links of one road of the model, travelled along
    // their digitisation from the middle of the first link to the middle of
    // the last, as the saved-route writer writes it.
    bool write_upper_route(int32_t level, int32_t road, size_t max_items) {
        for (const mapbuild_net_parcel& p : net_->stored) {
            if (p.level != level) continue;
            std::vector<int32_t> chain;
            for (size_t k = 1; k < p.links.size() && chain.size() < max_items; ++k) {
                const mapbuild_net_link& l = p.links[k];
                if (l.road != road) continue;
                if (!chain.empty() && p.links[static_cast<size_t>(chain.back())].end_node != l.start_node) break;
                chain.push_back(static_cast<int32_t>(k));
            }
            if (chain.size() < 4) continue;
            tb_route r;
            tb_route_leg leg;
            const mapbuild_net_link& first = p.links[static_cast<size_t>(chain.front())];
            const mapbuild_net_link& last = p.links[static_cast<size_t>(chain.back())];
            const mapbuild_xy s = middle(first.points[0], first.points[1]);
            const mapbuild_xy e = middle(last.points[last.points.size() - 2], last.points.back());
            leg.request_start_x = leg.start_x = s.x;
            leg.request_start_y = leg.start_y = s.y;
            leg.request_end_x = leg.end_x = e.x;
            leg.request_end_y = leg.end_y = e.y;
            leg.end_point = static_cast<int32_t>(last.points.size()) - 2;
            leg.node_x = first.points[0].x;
            leg.node_y = first.points[0].y;
            for (const int32_t k : chain) {
                const mapbuild_net_link& l = p.links[static_cast<size_t>(k)];
                tb_route_item it;
                it.link = static_cast<uint16_t>(k);
                it.node = static_cast<uint16_t>(l.end_node);
                it.connections = 2;
                it.length = std::max<uint32_t>(l.length_m, 1);
                it.time = 100;
                it.level = static_cast<uint32_t>(level);
                it.x = l.points.back().x;
                it.y = l.points.back().y;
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
        return false;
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
};
constexpr route_case k_routes[] = {
    {"planned_level1", true, 2, 6, 1},
    {"planned_level2", true, 10, 30, 2},
    {"written_level4", false, 4, 126, 4},
    {"written_level5", false, 5, 120, 5},
};

bool RouteDrawingCases::make(const route_case& c) {
    return c.planned ? plan_random(3, c.a, c.b) : write_upper_route(c.a, c.b, 40);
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
    uint32_t k = 0;
    for (uint32_t seed = 5; seed < 40 && !k; ++seed) {
        if (!plan_random(seed, 2, 6, 3) || leg_count() != 3 || item_count(car_leg) < 6) continue;
        for (uint32_t i = item_count(car_leg) / 3; i + 2 < item_count(car_leg) && !k; ++i)
            if (gvm_rp_item_level(items(car_leg)[i]) == 1) k = i;
    }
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

}  // namespace
}  // namespace route_drawing_test
