// The route through the vector junction view: from up to 500 m before the
// junction (walking back along the route, cut at the car when the view
// follows it and at the route's start) to up to 500 m after it (walking on,
// trimmed short of the destination, clipped to the view's rectangle inset
// by the margin).  With the continuous route switch the links are gathered
// into one polyline and stamped with direction arrows; the last points
// drawn place the arrow head.
#include "engine/render/junction/junction_walk.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "engine/base/app_context.h"
#include "engine/base/geometry/planar_geometry.h"
#include "engine/base/raster/line_raster.h"
#include "engine/base/records/app_records.h"
#include "engine/base/records/guidance_records.h"
#include "engine/base/records/route_records.h"
#include "engine/mapdb/blocks/block_layer.h"
#include "engine/mapdb/roads/road_network.h"
#include "engine/render/junction/junction_view.h"
#include "engine/render/layers/direction_arrows.h"
#include "engine/render/render_hooks.h"
#include "engine/render/route_hooks.h"
#include "engine/render/style/draw_utils.h"
#include "engine/render/style/style_lookup.h"
#include "engine/render/view/view_record.h"
#include "engine/render/view/view_state.h"

namespace {

// Draws the planned route across a junction in two walks that both start from the incoming link:
// first back along the approach, then onward through the exit. A step reads a link's map points,
// cuts them where needed, projects them, and either draws them at once or gathers them into one
// polyline. The walk state lives for one draw call and points into the caller's scratch block. The
// approach must run first, because a small ring of screen points, filled in travel order, yields
// the arrow pose at the end.
constexpr uint32_t k_match_road = 1;
constexpr uint32_t k_no_link = 0xFFFFFFFFu;
constexpr int32_t k_ring_size = 8;
constexpr int32_t k_join_pixels = 3;

// Shared by the whole file: reset when a route drawing starts, raised for each link read, and left
// standing afterwards for the statistics.
uint32_t g_links = 0;

// The polyline gathered while the continuous route switch is on: screen
// points, drawn and stamped when a run does not join or fit.
struct accumulator {
    gvm_screen_point* points = nullptr;
    int32_t capacity = 0;
    int32_t count = 0;
};

// State of one draw call. Its pointers own nothing; the point buffers lie in the caller's scratch
// block.
struct route_walk {
    gvm_app_context* ctx = nullptr;
    gvm_view_state* st = nullptr;
    const gvm_view_record* view = nullptr;
    const gvm_md_guidance_hooks* g = nullptr;
    const gvm_rp_route_header* header = nullptr;
    int16_t slot = 0;
    int32_t margin = 0;
    int32_t width = 0;  // the route's width: arrows stamped on it
    bool follow = false;
    bool continuous = false;
    int32_t car_leg = 0, car_item = 0;
    accumulator acc;
    int32_t* map = nullptr;             // link points (1000)
    gvm_screen_point* spare = nullptr;  // projections of one link (1000)
    gvm_sample_ring ring{};
    gvm_screen_point ring_buffer[k_ring_size]{};

    // False whenever the view does not follow the car. A car position of -1, -1 matches no real
    // route item, so the walks then run without a cut at the car.
    bool car_on(int32_t leg, int32_t item) const { return follow && leg == car_leg && item == car_item; }
};

void draw_and_stamp(route_walk& w, const gvm_screen_point* pts, int32_t n) {
    if (n < 2) return;
    gvm_gdi_canvas_draw_polyline(&w.st->canvas, w.slot, pts, n, 0);
    gvm_md_stamp_direction_arrows(w.slot, pts, n, w.width, 2 * w.width, GVM_ARROWS_JUNCTION);
}

// Zeroing the count makes a second flush harmless, as fewer than two points draw nothing.
void flush(route_walk& w) {
    draw_and_stamp(w, w.acc.points, w.acc.count);
    w.acc.count = 0;
}

// The old polyline is drawn before its points are overwritten. A run longer than the buffer loses
// its tail.
void restart_with(route_walk& w, const gvm_screen_point* run, int32_t n) {
    flush(w);
    n = std::min(n, w.acc.capacity);
    std::memmove(w.acc.points, run, sizeof(gvm_screen_point) * static_cast<size_t>(n));
    w.acc.count = n;
}

// A link behind the junction, projected with its points running towards
// it: joined in front of the gathered polyline when its junction-side end
// is the polyline's first point.
void accumulate_behind(route_walk& w, const gvm_screen_point* run, int32_t n) {
    if (n < 1) return;
    accumulator& a = w.acc;
    if (a.count == 0) {
        restart_with(w, run, n);
        return;
    }
    const gvm_screen_point end = run[n - 1];
    // The ends must match exactly here. On a mismatch or lack of room the gathered part is drawn
    // and this run starts a new polyline, so no false line joins the two.
    if (end.x != a.points[0].x || end.y != a.points[0].y || a.count + n - 1 > a.capacity) {
        restart_with(w, run, n);
        return;
    }
    // The shared point is kept once. With 5 gathered points and a run of 4, the 5 move up by 3,
    // the run's first 3 go in front, and the count becomes 8.
    std::memmove(a.points + (n - 1), a.points, sizeof(gvm_screen_point) * static_cast<size_t>(a.count));
    std::memcpy(a.points, run, sizeof(gvm_screen_point) * static_cast<size_t>(n - 1));
    a.count += n - 1;
}

// A run of screen points ahead of the junction: appended when it starts
// within 3 pixels of the gathered polyline's end.
void accumulate_ahead(route_walk& w, const gvm_screen_point* run, int32_t n) {
    if (n < 1) return;
    accumulator& a = w.acc;
    if (a.count > 0 && a.count + n - 1 <= a.capacity) {
        const gvm_screen_point& last = a.points[a.count - 1];
        // The run's first point is dropped and the gathered end stands in for it. With the end at
        // (100, 50), a run starting at (103, 48) is joined, while one starting at (104, 50) begins
        // a new polyline.
        if (std::abs(run[0].x - last.x) <= k_join_pixels && std::abs(run[0].y - last.y) <= k_join_pixels) {
            std::memmove(a.points + a.count, run + 1, sizeof(gvm_screen_point) * static_cast<size_t>(n - 1));
            a.count += n - 1;
            return;
        }
    }
    restart_with(w, run, n);
}

void reverse_points(int32_t* pts, int32_t n) {
    for (int32_t i = 0, j = n - 1; i < j; ++i, --j) {
        std::swap(pts[2 * i], pts[2 * j]);
        std::swap(pts[2 * i + 1], pts[2 * j + 1]);
    }
}

// Compares bounding boxes, edges included, so a link that merely bends around a corner of the view
// may still pass. That costs extra drawing but loses no visible link.
bool box_in_view(const int32_t* pts, int32_t n, const gvm_rect& vis) {
    if (n < 1) return false;
    gvm_rect b{pts[0], pts[1], pts[0], pts[1]};
    for (int32_t i = 1; i < n; ++i) {
        b.left = std::min(b.left, pts[2 * i]);
        b.right = std::max(b.right, pts[2 * i]);
        b.top = std::min(b.top, pts[2 * i + 1]);
        b.bottom = std::max(b.bottom, pts[2 * i + 1]);
    }
    return b.right >= vis.left && b.left <= vis.right && b.bottom >= vis.top && b.top <= vis.bottom;
}

// A link behind the junction (its map points running towards it) drawn.
void draw_behind(route_walk& w, int32_t n, bool into_ring) {
    for (int32_t i = 0; i < n; ++i)
        gvm_md_project_point(w.view, w.map[2 * i], w.map[2 * i + 1], &w.spare[i].x, &w.spare[i].y);
    // The ring takes just the incoming link. Links further back are visited later but lie earlier
    // on the route, so pushing them would break the travel order the arrow pose relies on.
    if (into_ring) gvm_md_ring_push(&w.ring, w.spare, n);
    if (w.continuous)
        accumulate_behind(w, w.spare, n);
    else
        gvm_gdi_canvas_draw_polyline(&w.st->canvas, w.slot, w.spare, n, 0);
}

// The link's points into the map buffer (at most 1000); 0 when none.
int32_t read_points(int32_t* map, uint32_t parcel, int32_t link, gvm_mdb_road_link* rec) {
    // n goes in as the buffer's room in points and comes back as the number read.
    int32_t n = GVM_JV_POINTS;
    if (gvm_loc_read_link(static_cast<int16_t>(link), parcel, rec, 0, map, &n) != GVM_MDB_OK) return 0;
    ++g_links;
    return n;
}

bool is_route_start(const route_walk& w, uint32_t parcel, int32_t link) {
    if (!w.header || w.header->legs[0].start_at_node != 0) return false;
    const gvm_md_route_hooks& r = gvm_md_route();
    const gvm_rp_item* first = r.leg_items ? r.leg_items(w.ctx, w.header, 0) : nullptr;
    return first && first->parcel == parcel && first->link == static_cast<uint16_t>(link);
}

// The leg and item are checked before the stored item is read, so the index used is that of the
// last leg's last item.
bool is_route_end(const route_walk& w, int32_t leg, int32_t item, uint32_t parcel, int32_t link) {
    if (!w.header || w.header->leg_count < 1) return false;
    const auto last = static_cast<int32_t>(w.header->leg_count - 1);
    const gvm_rp_leg& l = w.header->legs[last];
    if (l.end_at_node != 0 || leg != last) return false;
    const auto items = static_cast<int32_t>(gvm_rp_leg_item_count(l));
    if (item != items - 1) return false;
    const gvm_md_route_hooks& r = gvm_md_route();
    const gvm_rp_item* it = r.leg_items ? r.leg_items(w.ctx, w.header, last) : nullptr;
    return it && it[item].parcel == parcel && it[item].link == static_cast<uint16_t>(link);
}

// Where the approach is cut: the car's point while the view follows it,
// else the requested start of the route.
gvm_point cut_point(const route_walk& w) {
    const gvm_car_state* car = w.ctx->car;
    if (w.follow && car) {
        const bool matched = ((car->flags & GVM_CAR_MATCH_CLASS) >> GVM_CAR_MATCH_CLASS_SHIFT) == k_match_road;
        return matched ? gvm_point{car->x, car->y} : gvm_point{car->offroad_x, car->offroad_y};
    }
    if (w.header) return {w.header->legs[0].request_start_x, w.header->legs[0].request_start_y};
    return {};
}

// The approach: the incoming link, then links back along the route.
int32_t draw_to_junction(route_walk& w, const gvm_rg_incoming_road& in) {
    gvm_mdb_node_pos node{};
    gvm_mdb_road_link rec{};
    if (gvm_rg_get_node(in.parcel, in.node, &node) != GVM_MDB_OK) return -1;
    int32_t n = read_points(w.map, in.parcel, static_cast<int32_t>(in.link), &rec);
    if (n < 1) return -1;
    // With the car already past the incoming link there is no approach left: for a junction at leg
    // 0, item 5 and the car at leg 0, item 7, nothing is drawn here and the onward walk still
    // runs.
    if (w.follow && (w.car_leg > in.leg || (w.car_leg == in.leg && w.car_item > in.item))) return 0;
    const gvm_point cut = cut_point(w);
    int32_t leg = in.leg, item = in.item;
    gvm_mdb_link_attr current{};
    if (gvm_mdb_read_link_attributes(in.parcel, static_cast<int32_t>(in.link), &current) != GVM_MDB_OK) return -1;
    gvm_mdb_node_pos at = node;
    uint32_t parcel = in.parcel;
    auto link = static_cast<int32_t>(in.link);
    int32_t sum = 0;
    for (bool first = true;; first = false) {
        // If the first stored point is not the node, the points are taken to run towards it, and
        // the walk goes on from the link's start node. This is read before the cut, which can
        // change the end points.
        const bool towards = w.map[0] != at.x || w.map[1] != at.y;
        const int32_t next_node = towards ? rec.start_node : rec.end_node;
        if (w.car_on(leg, item) || is_route_start(w, parcel, link)) {
            // The cut must come before the reversal, because its direction flag describes the
            // stored order. A failed cut on the incoming link fails the whole drawing; further
            // back it just ends the approach.
            n = gvm_md_cut_polyline_at_point(cut.x, cut.y, towards ? 1 : 0, n, w.map);
            if (n < 0) return first ? -1 : 0;
        }
        if (!towards) reverse_points(w.map, n);
        // The incoming link is drawn even when outside the view, since its points must reach the
        // ring.
        if (first || box_in_view(w.map, n, w.view->visible)) draw_behind(w, n, first);
        sum += static_cast<int32_t>(rec.value19);
        // The limit is tested after drawing, so the link that reaches it is not shortened. With a
        // limit of 500 and values 300, 150 and 100, the sums are 300, 450 and 550, and the third
        // link is still drawn.
        if (w.car_on(leg, item) || sum >= GVM_JV_WALK_METRES) return 0;
        gvm_mdb_node_pos far{};
        if (gvm_rg_get_node(parcel, next_node, &far) != GVM_MDB_OK) return 0;
        gvm_mdb_link_attr prev{};
        // Besides the link, this moves leg and item and sets at to the node where the next link
        // joins, which may be the twin in a neighbouring parcel. The direction test of the next
        // round depends on it.
        if (gvm_md_junction_next_link(far, current, 0, &leg, &item, &prev, &at) == 0) return 0;
        parcel = prev.parcel;
        link = prev.link;
        current = prev;
        n = read_points(w.map, parcel, link, &rec);
        if (n < 1) return 0;
    }
}

// The route on from the junction, clipped to the inset rectangle; it stops
// where it leaves it.
int32_t draw_from_junction(route_walk& w, const gvm_rg_incoming_road& in) {
    // A view from 0 to 200 with a margin of 10 is clipped to 10 to 190.
    const gvm_rect clip{w.view->left + w.margin, w.view->top + w.margin, w.view->right - w.margin,
                        w.view->bottom - w.margin};
    gvm_mdb_node_pos node{};
    gvm_mdb_link_attr current{};
    if (gvm_rg_get_node(in.parcel, in.node, &node) != GVM_MDB_OK ||
        gvm_mdb_read_link_attributes(in.parcel, static_cast<int32_t>(in.link), &current) != GVM_MDB_OK)
        return 0;
    int32_t leg = in.leg, item = in.item;
    // The clipped points reuse the map buffer. This works because the link has been projected into
    // the spare buffer before clipping writes here; map points must not be needed after that.
    auto* clipped = reinterpret_cast<gvm_point*>(w.map);
    for (int32_t sum = 0; sum < GVM_JV_WALK_METRES;) {
        gvm_mdb_link_attr next{};
        gvm_mdb_node_pos at{};
        if (gvm_md_junction_next_link(node, current, 1, &leg, &item, &next, &at) == 0) return 0;
        gvm_mdb_road_link rec{};
        int32_t n = read_points(w.map, next.parcel, next.link, &rec);
        if (n < 1) return 0;
        // Taken before the cut and the trim, which can change the end points. It later gives both
        // the far node and the projection order.
        const bool away = w.map[0] == at.x && w.map[1] == at.y;
        if (w.car_on(leg, item)) {
            const gvm_point car = cut_point(w);
            n = gvm_md_cut_polyline_at_point(car.x, car.y, away ? 0 : 1, n, w.map);
            if (n < 0) return -1;
        }
        if (is_route_end(w, leg, item, next.parcel, next.link)) {
            const gvm_rp_leg& last = w.header->legs[w.header->leg_count - 1];
            n = gvm_md_trim_route_at_destination(w.view, last.request_end_x, last.request_end_y, away ? 1 : 0, w.margin,
                                                 n, w.map);
            if (n < 0) return -1;
        }
        const int32_t far_node = away ? rec.end_node : rec.start_node;
        if (box_in_view(w.map, n, w.view->visible)) {
            for (int32_t i = 0; i < n; ++i) {
                // Points are projected in travel order: a link of 3 points stored towards the
                // junction is read as 2, 1, 0.
                const int32_t k = away ? i : n - 1 - i;
                gvm_md_project_point(w.view, w.map[2 * k], w.map[2 * k + 1], &w.spare[i].x, &w.spare[i].y);
            }
            int32_t kept = GVM_JV_POINTS;
            gvm_geo_clip_polyline(reinterpret_cast<const gvm_point*>(w.spare), n, clip, clipped, &kept);
            // With fewer than two points left nothing is drawn, but the walk goes on, so a route
            // that comes back into the rectangle is still shown.
            if (kept > 1) {
                auto* run = reinterpret_cast<gvm_screen_point*>(clipped);
                // The first point is left out because it normally repeats the end of the previous
                // link, which the ring already holds.
                gvm_md_ring_push(&w.ring, run + 1, kept - 1);
                if (w.continuous)
                    accumulate_ahead(w, run, kept);
                else
                    gvm_gdi_canvas_draw_polyline(&w.st->canvas, w.slot, run, kept, 0);
                // A run ending on the clip edge means the route leaves the rectangle there, so the
                // arrow pose comes from that exit.
                if (gvm_md_point_on_rect_edge(clipped[kept - 1], clip)) return 0;
            }
        }
        if (gvm_rg_get_node(next.parcel, far_node, &node) != GVM_MDB_OK) return 0;
        current = next;
        sum += static_cast<int32_t>(rec.value19);
    }
    return 0;
}

}  // namespace

const uint8_t* gvm_md_junction_road_points(const gvm_mdb_block& b, const gvm_road_record& r) {
    if (!b.point_area || !b.data || r.point_count < 2) return nullptr;
    // first_point counts 16-bit values and a point takes two of them. With the area at byte 1000,
    // first_point 20 and 5 points, the range is 1040 to 1060, so a block of 1059 bytes is refused.
    // The 64-bit sums keep large record values from wrapping.
    const int64_t start = (b.point_area - b.data) + 2 * int64_t{r.first_point};
    const int64_t end = start + 4 * int64_t{r.point_count};
    if (start < 0 || end > b.size) return nullptr;
    const uint8_t* p = b.data + start;
    return reinterpret_cast<uintptr_t>(p) % alignof(uint16_t) == 0 ? p : nullptr;
}

int32_t gvm_md_car_route_position(gvm_app_context* ctx, int32_t* leg, int32_t* item) {
    *leg = 0;
    *item = 0;
    const gvm_car_state* car = ctx ? ctx->car : nullptr;
    if (!car) return 0;
    const gvm_route_request* request = ctx->route_request;
    // A car standing exactly on the requested start needs no lookup and is placed at leg 0, item
    // 0.
    if (request && request->start_x == car->x && request->start_y == car->y) return 0;
    const gvm_md_guidance_hooks& g = gvm_md_guidance();
    int32_t band = -1, l = 0, k = 0;
    // This case reports success with -1, -1, so the caller carries on drawing but finds the car on
    // no link.
    if (ctx->nav && ctx->nav->simulation == GVM_SIM_DRIVE && g.drive_progress &&
        g.drive_progress(ctx, &band, &l, &k) == 0 && band == 3) {
        *leg = -1;
        *item = -1;
        return 0;
    }
    const bool matched = ((car->flags & GVM_CAR_MATCH_CLASS) >> GVM_CAR_MATCH_CLASS_SHIFT) == k_match_road;
    const uint32_t parcel = matched ? car->parcel : car->offroad_parcel;
    const uint32_t link = matched ? car->link : car->offroad_link;
    // An unmatched car without a usable parcel or link counts as being at the start, not as a
    // failure.
    if (!matched && (static_cast<int32_t>(parcel) < 1 || link == k_no_link || static_cast<int32_t>(link) < 0)) return 0;
    const gvm_md_route_hooks& r = gvm_md_route();
    gvm_view_state* st = gvm_md_view_state(ctx);
    if (!r.locate_link || !st) return -1;
    // The lookup fills temporaries, so when it fails the caller still sees 0, 0 along with the -1.
    uint16_t fl = 0, fk = 0;
    const int32_t travel = (car->flags & GVM_CAR_DIRECTION) ? 1 : 0;
    if (r.locate_link(ctx, st->link_cache, parcel, static_cast<int32_t>(link), travel, &fl, &fk) != 0) return -1;
    *leg = fl;
    *item = fk;
    return 0;
}

int32_t gvm_md_junction_next_link(const gvm_mdb_node_pos& node, const gvm_mdb_link_attr& current, int32_t forward,
                                  int32_t* leg, int32_t* item, gvm_mdb_link_attr* out, gvm_mdb_node_pos* at) {
    const gvm_md_guidance_hooks& g = gvm_md_guidance();
    if (!g.find_route_exit_link) return 0;
    const auto direction = static_cast<uint16_t>(forward ? 1 : 0);
    int32_t l = *leg, k = *item;
    // The two hooks report differently: find_route_exit_link returns nonzero when it finds a link,
    // twin_node returns 0 on success. Working on copies keeps the caller's leg and item unchanged
    // when no link is found.
    if (g.find_route_exit_link(direction, &node, &current, &l, &k, out) != 0) {
        *leg = l;
        *item = k;
        *at = node;
        return 1;
    }
    if (!gvm_node_is_border(node.attr) || !g.twin_node) return 0;
    gvm_mdb_node_pos twin{};
    if (g.twin_node(&node, &twin) != 0 || twin.parcel == node.parcel) return 0;
    // The position is reloaded because the failed first try may have moved the copies.
    l = *leg;
    k = *item;
    if (g.find_route_exit_link(direction, &twin, &current, &l, &k, out) == 0) return 0;
    *leg = l;
    *item = k;
    *at = twin;
    return 1;
}

uint32_t gvm_md_junction_walk_links() { return g_links; }

int32_t gvm_md_draw_junction_route(gvm_app_context* ctx, uint8_t* scratch, gvm_view_record* view, int16_t slot,
                                   int16_t margin, int32_t* arrow_x, int32_t* arrow_y, int32_t* arrow_angle) {
    gvm_view_state* st = gvm_md_view_state(ctx);
    const gvm_md_guidance_hooks& g = gvm_md_guidance();
    if (!st || !scratch || !view || !g.incoming_road) return -1;
    g_links = 0;
    gvm_rg_incoming_road in{};
    if (g.incoming_road(ctx, &in) != 0 || in.node == 0) return -1;
    route_walk w;
    w.ctx = ctx;
    w.st = st;
    w.view = view;
    w.g = &g;
    w.slot = slot;
    w.margin = margin;
    // The scratch block is split into three areas of 8 * GVM_JV_POINTS bytes: gathered points, map
    // points, projections. At 1000 points they start at bytes 0, 8000 and 16000.
    w.acc = {reinterpret_cast<gvm_screen_point*>(scratch), GVM_JV_POINTS, 0};
    w.map = reinterpret_cast<int32_t*>(scratch + 8 * GVM_JV_POINTS);
    w.spare = reinterpret_cast<gvm_screen_point*>(scratch + 16 * GVM_JV_POINTS);
    if (ctx->route_view && ctx->route_view_size >= GVM_RP_VIEW_SIZE) {
        const auto* rv = static_cast<const gvm_rp_route_view*>(ctx->route_view);
        // The header is used only with a leg count in range, which keeps the later indexing of
        // legs valid. Otherwise it stays null and the start and end tests answer false.
        if ((rv->present & 0xFFFF) > 0 && rv->header.leg_count >= 1 && rv->header.leg_count <= GVM_RP_MAX_LEGS)
            w.header = &rv->header;
    }
    const gvm_display_settings* d = ctx->display;
    w.follow = d && gvm_display_field(*d, GVM_DISPLAY_JUNCTION_FOLLOW) == 1;
    w.continuous = d && gvm_display_field(*d, GVM_DISPLAY_JUNCTION_CONTINUOUS) == 1;
    const gvm_area_symbol* route_style = gvm_md_area_symbol_for_key(ctx, GVM_JV_AREA_ROUTE);
    gvm_md_set_slot_area_style(slot, route_style);
    w.width = route_style ? route_style->outline_width : 0;
    // The ring works on the buffer inside w, so w must not be copied or moved from here on.
    gvm_md_ring_init(&w.ring, w.ring_buffer, k_ring_size, sizeof(gvm_screen_point));
    if (w.follow && gvm_md_car_route_position(ctx, &w.car_leg, &w.car_item) != 0) return -1;
    if (draw_to_junction(w, in) != 0) return -1;
    if (draw_from_junction(w, in) != 0) return -1;
    // Must follow both walks: the approach ends at the junction and the onward runs are appended
    // there, so whatever is still gathered is drawn and stamped now.
    if (w.continuous) flush(w);
    gvm_md_junction_arrow_pose(&w.ring, arrow_x, arrow_y, arrow_angle);
    return 0;
}
