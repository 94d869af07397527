// The compound junction view: the two junctions of a compound maneuver in
// one small map, centred between the junction where the compound starts and
// the one where it ends at the smallest scale level that holds both, turned
// so the compound's first link points up.  It shows the roads that meet the
// route's junctions around the compound (class 10021), the route through
// the compound and beyond (10020, clipped from the compound's last link
// on), the arrow head and a flag on each junction.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/base/app_context.h"
#include "engine/base/geometry/planar_geometry.h"
#include "engine/base/geometry/projections.h"
#include "engine/base/geometry/trigonometry.h"
#include "engine/base/raster/gdi.h"
#include "engine/base/raster/line_raster.h"
#include "engine/base/records/app_records.h"
#include "engine/base/records/guidance_records.h"
#include "engine/mapdb/blocks/block_layer.h"
#include "engine/mapdb/dataset/map_dataset.h"
#include "engine/mapdb/dataset/parcel_grid.h"
#include "engine/mapdb/roads/road_net_view.h"
#include "engine/mapdb/roads/road_network.h"
#include "engine/render/junction/compound_view.h"
#include "engine/render/junction/junction_view.h"
#include "engine/render/junction/junction_view_parts.h"
#include "engine/render/junction/junction_walk.h"
#include "engine/render/layers/overlay_hooks.h"
#include "engine/render/layers/primitives.h"
#include "engine/render/layers/render_frame.h"
#include "engine/render/render_hooks.h"
#include "engine/render/style/draw_utils.h"
#include "engine/render/style/style_lookup.h"
#include "engine/render/view/view_state.h"

static_assert(sizeof(gvm_md_compound_link) == 12);

namespace {

constexpr int32_t k_ring_size = 8;
// Metres to one map unit along each axis, used when gvm_geo_latitude_factors gives no answer for
// the centre.
constexpr double k_default_metres_x = 0.03;
constexpr double k_default_metres_y = 0.028;
constexpr uint32_t k_white = 0x00FFFFFFu;

// Points at the frame's statistics only while gvm_md_draw_compound_junction_view is drawing, and
// is null otherwise. The helpers test it before counting, so they can also be called on their own.
gvm_md_junction_stats* g_stats = nullptr;

// Edges count as part of a box, so boxes that only touch meet, and the flat box of a level or
// upright link still works.
bool meets(const gvm_rect& a, const gvm_rect& b) {
    return a.right >= b.left && a.left <= b.right && a.bottom >= b.top && a.top <= b.bottom;
}

// A link's box from its record (decoded by the road reader).
gvm_rect box_of(const gvm_mdb_road_link& r) {
    // The two points of a record can come in either order, while meets relies on left not
    // exceeding right and top not exceeding bottom.
    return {std::min(r.x1, r.x2), std::min(r.y1, r.y2), std::max(r.x1, r.x2), std::max(r.y1, r.y2)};
}

// The position of a node of an open road-network block.
bool node_position(const gvm_road_net_view& v, int32_t node, gvm_point* out) {
    if (!v.node_ok(node) || !v.node_at(node)) return false;
    const gvm_node_record n = v.node(node);
    *out = {n.x, n.y};
    return true;
}

// Appends an entry: 1 appended, 0 full.
bool append(gvm_md_compound_link* list, int32_t capacity, int32_t* count, const gvm_md_compound_link& e) {
    if (*count >= capacity) return false;
    list[(*count)++] = e;
    return true;
}

// One walk along the route from a node: links appended while their boxes
// meet the view's bounds and the list has room; the compound's last link
// noted when it is met (forward walk).
void walk(const gvm_view_record* view, gvm_mdb_node_pos node, gvm_mdb_link_attr current, int32_t leg, int32_t item,
          int32_t forward, gvm_md_compound_link* list, int32_t capacity, int32_t* count, const gvm_rg_ring_entry* last,
          int32_t* end_index) {
    // leg and item are this function's own copies and move on with each step, so the backward and
    // the forward walk can both start from the same pair. The walk ends quietly at the end of the
    // route, at a failed read, at a link outside the view or at a full list; what was appended
    // until then stays.
    while (*count < capacity) {
        gvm_mdb_link_attr next{};
        gvm_mdb_node_pos at{};
        if (gvm_md_junction_next_link(node, current, forward, &leg, &item, &next, &at) == 0) return;
        gvm_mdb_road_link rec{};
        if (gvm_loc_read_link(static_cast<int16_t>(next.link), next.parcel, &rec, 0, nullptr, nullptr) != GVM_MDB_OK)
            return;
        if (!meets(box_of(rec), view->visible)) return;
        gvm_mdb_node_pos start{};
        if (gvm_rg_get_node(next.parcel, rec.start_node, &start) != GVM_MDB_OK) return;
        // A node number means something only together with its parcel, and the route may cross
        // into another one. The entered end is therefore found by comparing positions, and the
        // other end becomes the node from which the walk goes on.
        const bool from_start = start.x == at.x && start.y == at.y;
        const uint16_t far = from_start ? rec.end_node : rec.start_node;
        // Direction 0 means the link is walked from its start node, 1 from its end node. Entries
        // of the backward walk thus run against the travel, which makes no difference to a
        // polyline drawn whole.
        gvm_md_compound_link e{next.parcel, static_cast<int16_t>(next.link), 0, static_cast<int16_t>(far),
                               static_cast<uint16_t>(from_start ? 0 : 1)};
        if (!append(list, capacity, count, e)) return;
        // The first match wins. The index is taken after the append, so it is one past the last
        // link's entry: a link stored at index 4 gives 5.
        if (forward && last && *end_index < 0 && next.parcel == last->parcel &&
            next.link == static_cast<uint16_t>(gvm_rg_ring_link(*last)))
            *end_index = *count;
        if (gvm_rg_get_node(next.parcel, far, &node) != GVM_MDB_OK) return;
        current = next;
    }
}

// The roads each highlighted entry's node meets: a road is drawn once for
// every entry that names it.
struct entry_roads {
    uint16_t roads[GVM_JV_COMPOUND_LINKS][GVM_JV_NODE_LINKS];
    int32_t counts[GVM_JV_COMPOUND_LINKS] = {};
    int32_t entries = 0;
};
// Tells the road drawing how often to draw a road: one that meets the nodes of two entries gets 2.
// Entries that were left out have a count of 0, so their unset roads are not read.
int32_t entry_times(const gvm_road_record& road, void* arg) {
    const auto& e = *static_cast<const entry_roads*>(arg);
    int32_t times = 0;
    for (int32_t i = 0; i < e.entries; ++i)
        times += std::find(e.roads[i], e.roads[i] + e.counts[i], static_cast<uint16_t>(road.link)) !=
                 e.roads[i] + e.counts[i];
    return times;
}

}  // namespace

// Asks the guidance hooks for the ring indices at which the compound starts and ends, then reads
// the link at each. The answer is -1 when a hook is missing or a read fails; the first end may
// already be filled in by then.
int32_t gvm_md_get_compound_ends(gvm_app_context* ctx, gvm_rg_ring_entry* first, uint16_t* first_node,
                                 gvm_rg_ring_entry* last, uint16_t* last_node) {
    const gvm_md_guidance_hooks& g = gvm_md_guidance();
    if (!g.compound_range || !g.guidance_state || !g.ring_entry) return -1;
    int32_t a = 0, b = 0;
    void* state = nullptr;
    if (g.compound_range(ctx, 0, &a, &b) != 0 || g.guidance_state(ctx, &state) != 0 || !state) return -1;
    // The node handed out is the one at which the link is left: the start node when the direction
    // flag is set, the end node otherwise.
    const auto end_of = [&](int32_t index, gvm_rg_ring_entry* entry, uint16_t* node) {
        const gvm_rg_ring_entry* e = g.ring_entry(state, index);
        if (!e) return false;
        gvm_mdb_road_link rec{};
        if (gvm_loc_read_link(static_cast<int16_t>(gvm_rg_ring_link(*e)), e->parcel, &rec, 0, nullptr, nullptr) !=
            GVM_MDB_OK)
            return false;
        *entry = *e;
        *node = gvm_rg_ring_direction(*e) ? rec.start_node : rec.end_node;
        return true;
    };
    if (!end_of(a, first, first_node)) return -1;
    // A compound that starts and ends on one ring entry needs no second read.
    if (b == a) {
        *last = *first;
        *last_node = *first_node;
        return 0;
    }
    return end_of(b, last, last_node) ? 0 : -1;
}

// Returns the scale level for a view that holds both points, or -1. The centre is written in
// either case, because it is worked out before the checks.
int32_t gvm_md_compound_view_scale(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t width, int32_t height,
                                   int32_t* centre_x, int32_t* centre_y) {
    gvm_app_context* ctx = gvm_sys_app_context();
    gvm_view_state* st = gvm_md_view_state(ctx);
    // The differences are taken in 64 bits, since two 32-bit coordinates can lie further apart
    // than 32 signed bits hold.
    const int64_t dx = std::llabs(int64_t{x1} - x2), dy = std::llabs(int64_t{y1} - y2);
    *centre_x = static_cast<int32_t>(std::min(x1, x2) + dx / 2);
    *centre_y = static_cast<int32_t>(std::min(y1, y2) + dy / 2);
    // A rectangle of no size or a display without dots per inch holds no
    // scale (the extent would be divided by nothing).
    if (!st || width < 2 || height < 2 || st->dpi_x == 0 || st->dpi_y == 0) return -1;
    double fx = k_default_metres_x, fy = k_default_metres_y;
    if (gvm_geo_latitude_factors(*centre_x, *centre_y, &fx, &fy) != 0) {
        fx = k_default_metres_x;
        fy = k_default_metres_y;
    }
    double mw = 0, mh = 0;
    gvm_geo_pixels_to_meters(static_cast<int32_t>(st->dpi_x), static_cast<int32_t>(st->dpi_y), width, height, &mw, &mh);
    if (mw <= 0 || mh <= 0) return -1;
    // The longer extent decides, widened by a quarter on each side. For dy = 1000 that makes 1500
    // units; at 0.028 metres a unit they cover 42 metres, and on a display area 0.05 metres high
    // this needs a scale of about 840.
    double needed = 0;
    if (dx < dy)
        needed = static_cast<double>(dy + 2 * (dy >> 2)) / mh * fy;
    else
        needed = static_cast<double>(dx + 2 * (dx >> 2)) / mw * fx;
    const auto scale = static_cast<int64_t>(needed);
    const bool three_d = st->perspective == 1 && st->camera_tilt > 0;
    const uint32_t* table = three_d ? ctx->scale_table_3d : ctx->scale_table;
    // The clamp keeps both the loop and the fallback table[n - 1] inside the table, even for a
    // level count of 0.
    const int32_t n = std::clamp<int32_t>(ctx->scale_level_count, 1, GVM_SCALE_LEVELS);
    // The first level that is large enough is taken, which is the smallest one only while the
    // table rises. When no level is large enough, the last one is used.
    for (int32_t i = 0; i < n; ++i)
        if (int64_t{table[i]} >= scale) return static_cast<int32_t>(table[i]);
    return static_cast<int32_t>(table[n - 1]);
}

// Finds the positions of both junctions, then centre, scale and rotation, and hands them to
// gvm_md_prepare_frame_view. Both points are also returned, since the caller places the flags
// there.
int32_t gvm_md_build_compound_view(gvm_app_context* ctx, const gvm_screen_rect_record* screen,
                                   const gvm_rg_ring_entry& first, uint16_t first_node, const gvm_rg_ring_entry& last,
                                   uint16_t last_node, int16_t slot, gvm_view_record* out, gvm_point* first_point,
                                   gvm_point* last_point) {
    int32_t direction = 0;
    {
        gvm_road_net_view v;
        if (v.open(first.parcel, GVM_BLOCK_ROAD_NETWORK) != GVM_MDB_OK) return -1;
        if (g_stats) ++g_stats->blocks;
        if (!node_position(v, first_node, first_point)) return -1;
        const auto link = static_cast<int32_t>(gvm_rg_ring_link(first));
        const uint8_t* e = v.link_ok(link) ? v.link_at(link) : nullptr;
        if (!e) return -1;
        // The link's direction is stored in steps of two degrees, with one byte for each way of
        // travel. It is read here because the block may be closed below to open the last
        // junction's parcel.
        direction = 2 * (gvm_rg_ring_direction(first) ? e[11] : e[10]);
        if (last.parcel == first.parcel) {
            if (!node_position(v, last_node, last_point)) return -1;
        } else {
            v.close();
            if (v.open(last.parcel, GVM_BLOCK_ROAD_NETWORK) != GVM_MDB_OK) return -1;
            if (g_stats) ++g_stats->blocks;
            if (!node_position(v, last_node, last_point)) return -1;
        }
    }
    int32_t cx = first_point->x, cy = first_point->y;
    // Two junctions at the same point have no extent, and the search would settle on the first
    // level. The view then keeps the scale in view_word and is centred on that point.
    int32_t scale = static_cast<int32_t>(ctx->view_word);
    if (first_point->x != last_point->x || first_point->y != last_point->y) {
        scale = gvm_md_compound_view_scale(first_point->x, first_point->y, last_point->x, last_point->y,
                                           screen->right - screen->left, screen->bottom - screen->top, &cx, &cy);
        if (scale < 0) return -1;
    }
    // A direction of 0 needs a turn of 90 degrees and one of 90 needs none. A stored byte of 60
    // means 120 degrees, which gives -30 and so 330.
    int32_t angle = 90 - direction;
    if (angle < 0) angle += 360;
    return gvm_md_prepare_frame_view(ctx, slot, cx, cy, screen, scale, static_cast<int16_t>(angle), 0, 0, out) == 0
               ? 0
               : -1;
}

// Builds the list in route order: the links before the compound, its first link, then the links
// after it. On entry count holds the room in the list, on return the number of entries; it is 0
// after a failure.
int32_t gvm_md_list_compound_links(gvm_app_context*, const gvm_view_record* view, const gvm_rg_ring_entry& first,
                                   uint16_t first_node, const gvm_rg_ring_entry& last, uint16_t,
                                   gvm_md_compound_link* list, int32_t* count) {
    const int32_t capacity = *count;
    *count = 0;
    if (capacity < 1) return -1;
    const auto link = static_cast<int32_t>(gvm_rg_ring_link(first));
    gvm_mdb_road_link rec{};
    gvm_mdb_link_attr attr{};
    if (gvm_loc_read_link(static_cast<int16_t>(link), first.parcel, &rec, 0, nullptr, nullptr) != GVM_MDB_OK ||
        gvm_mdb_read_link_attributes(first.parcel, link, &attr) != GVM_MDB_OK)
        return -1;
    int32_t n = 0;
    // The compound's first link goes in first and is highlighted from the start. Both walks set
    // out from it, one from each of its ends.
    append(list, capacity, &n,
           {first.parcel, static_cast<int16_t>(link), 1, static_cast<int16_t>(first_node),
            static_cast<uint16_t>(gvm_rg_ring_direction(first))});
    const auto leg = static_cast<int32_t>(gvm_rg_ring_leg(first));
    const auto item = static_cast<int32_t>(gvm_rg_ring_item(first));
    // Backward from the link's other end, then in route order.
    const uint16_t other = first_node == rec.end_node ? rec.start_node : rec.end_node;
    gvm_mdb_node_pos node{};
    // The backward walk is given no last link, so this index is not written.
    int32_t unused = -1;
    if (gvm_rg_get_node(first.parcel, other, &node) == GVM_MDB_OK)
        walk(view, node, attr, leg, item, 0, list, capacity, &n, nullptr, &unused);
    // The backward walk appended the nearest link first. Turning the list round puts the farthest
    // link at index 0 and the compound's first link at f - 1, ready for the forward walk to append
    // behind it.
    std::reverse(list, list + n);
    // Of the links before the compound, the farthest stays without highlight. With f = 4, entries
    // 1 and 2 are marked here and entry 3 is the first link, marked already; with f = 3 or less
    // nothing is added.
    const int32_t f = n;
    if (f >= 4)
        for (int32_t i = 1; i <= f - 2; ++i) list[i].highlight = 1;
    // The forward walk starts behind the first link and so would not meet it. When the compound
    // also ends on that link, the end index is set beforehand, and the walk leaves it alone
    // because it is no longer negative.
    int32_t end = -1;
    if (first.parcel == last.parcel && gvm_rg_ring_link(first) == gvm_rg_ring_link(last)) end = f;
    if (gvm_rg_get_node(first.parcel, first_node, &node) == GVM_MDB_OK)
        walk(view, node, attr, leg, item, 1, list, capacity, &n, &last, &end);
    // The final entry is left without highlight unless the compound's last link is one of the last
    // two entries. With n = 8, an end of 5 marks up to index 6, an end of 7 marks index 7 too. An
    // end that was not met counts as the first case.
    const int32_t upto = end >= n - 1 ? n : n - 1;
    for (int32_t i = f; i < upto; ++i) list[i].highlight = 1;
    *count = n;
    return 0;
}

// Called once for each parcel of the view. Node numbers belong to their parcel, so only the
// highlighted entries of this parcel are looked up in its block.
int32_t gvm_md_draw_compound_junction_roads(const gvm_view_record* view, uint32_t parcel,
                                            const gvm_md_compound_link* list, int32_t count, int16_t slot) {
    gvm_app_context* ctx = gvm_sys_app_context();
    const gvm_render_record* r = gvm_md_find_render_record(ctx, 0, GVM_JV_CLASS_COMPOUND_ROADS, 0, 1);
    if (!r) return -1;
    const gvm_line_symbol* symbol = gvm_md_line_symbol(ctx, r->line_symbol);
    gvm_md_set_line_pen(symbol);
    bool any = false;
    // A parcel without a highlighted entry has nothing to draw, and this check spares opening its
    // block.
    for (int32_t i = 0; i < count && !any; ++i) any = list[i].highlight && list[i].parcel == parcel;
    if (!any) return 0;
    gvm_road_net_view v;
    if (const int32_t e = v.open(parcel, GVM_BLOCK_ROAD_NETWORK); e != GVM_MDB_OK) return e;
    if (g_stats) ++g_stats->blocks;
    entry_roads e;
    // The arrays of entry_roads have GVM_JV_COMPOUND_LINKS places, so a longer list is cut to
    // that. Below, a negative answer from gvm_md_junction_node_roads counts as no roads.
    e.entries = std::min(count, GVM_JV_COMPOUND_LINKS);
    for (int32_t i = 0; i < e.entries; ++i)
        if (list[i].highlight && list[i].parcel == parcel)
            e.counts[i] = std::max(0, gvm_md_junction_node_roads(v, list[i].node, e.roads[i]));
    const uint32_t drawn = gvm_md_draw_junction_roads(view, v, symbol, slot, entry_times, &e);
    if (g_stats) g_stats->roads[1] += drawn;
    return 0;
}

// Draws the links in list order. Those before the link that reaches last_node are drawn whole;
// from that link on the line is clipped, and drawing stops where it runs out of the clip
// rectangle. Points from the compound's first link on also go into the ring, from which the
// arrow's place and angle are taken.
int32_t gvm_md_draw_compound_route(const gvm_view_record* view, const gvm_rg_ring_entry& first, uint16_t first_node,
                                   const gvm_rg_ring_entry& last, uint16_t last_node, const gvm_md_compound_link* list,
                                   int32_t count, int16_t slot, int32_t* arrow_x, int32_t* arrow_y,
                                   int32_t* arrow_angle) {
    gvm_app_context* ctx = gvm_sys_app_context();
    gvm_view_state* st = gvm_md_view_state(ctx);
    const gvm_render_record* r = gvm_md_find_render_record(ctx, 0, GVM_JV_CLASS_COMPOUND_ROUTE, 0, 1);
    if (!st || !r) return -1;
    gvm_md_set_line_pen(gvm_md_line_symbol(ctx, r->line_symbol));
    const int32_t m = st->junction_metrics.margin;
    // The clip rectangle lies inside the view by the margin on all four sides, so the route and
    // its arrow end short of the border.
    const gvm_rect clip{view->left + m, view->top + m, view->right - m, view->bottom - m};
    gvm_screen_point ring_buffer[k_ring_size]{};
    gvm_sample_ring ring{};
    gvm_md_ring_init(&ring, ring_buffer, k_ring_size, sizeof(gvm_screen_point));
    auto* map = reinterpret_cast<int32_t*>(view->map_points);
    auto* screen = reinterpret_cast<gvm_screen_point*>(view->screen_points);
    // The view's screen point buffer is used as two runs of GVM_JV_POINTS each, the projected
    // points first and the clipped ones behind them, so clipping does not overwrite its own input.
    auto* clipped = reinterpret_cast<gvm_point*>(view->screen_points) + GVM_JV_POINTS;
    int32_t first_at = -1, last_at = -1;
    for (int32_t i = 0; i < count; ++i) {
        const gvm_md_compound_link& e = list[i];
        // The same link twice in a row would be drawn over itself and would push its points into
        // the ring again.
        if (i > 0 && e.link == list[i - 1].link && e.parcel == list[i - 1].parcel) continue;
        int32_t n = GVM_JV_POINTS;
        if (gvm_loc_read_link(e.link, e.parcel, nullptr, 0, map, &n) != GVM_MDB_OK || n < 1) continue;
        if (g_stats) ++g_stats->route_links;
        // Both indices are set before the link is drawn. The link that reaches last_node is
        // therefore already clipped, and the one that reaches first_node already feeds the ring.
        if (e.parcel == last.parcel && e.node == static_cast<int16_t>(last_node) && last_at < 0) last_at = i;
        if (e.parcel == first.parcel && e.node == static_cast<int16_t>(first_node) && first_at < 0) first_at = i;
        for (int32_t k = 0; k < n; ++k) {
            // Direction 1 reads the points from the back, so that they come in walking order.
            const int32_t s = e.direction ? n - 1 - k : k;
            gvm_md_project_point(view, map[2 * s], map[2 * s + 1], &screen[k].x, &screen[k].y);
        }
        if (last_at < 0 || i < last_at) {
            if (first_at >= 0) {
                // A following link begins at the point where the one before ended, so that point
                // is left out. Links of 5 and 4 points push 5 and then 3.
                const int32_t skip = i == first_at ? 0 : 1;
                gvm_md_ring_push(&ring, screen + skip, n - skip);
            }
            gvm_gdi_canvas_draw_polyline(&st->canvas, slot, screen, n, 0);
            continue;
        }
        int32_t kept = GVM_JV_POINTS;
        gvm_geo_clip_polyline(reinterpret_cast<const gvm_point*>(screen), n, clip, clipped, &kept);
        if (kept < 2) continue;
        for (int32_t k = 1; k < kept; ++k) {
            // Repeated points are not pushed, since a step of no length has no direction to give
            // the arrow.
            if (clipped[k].x == clipped[k - 1].x && clipped[k].y == clipped[k - 1].y) continue;
            const gvm_screen_point p{clipped[k].x, clipped[k].y};
            gvm_md_ring_push(&ring, &p, 1);
        }
        gvm_gdi_canvas_draw_polyline(&st->canvas, slot, reinterpret_cast<const gvm_screen_point*>(clipped), kept, 0);
        // The route has reached the edge of the clip rectangle. Later links could only come back
        // in from outside and would pull the arrow away from the place where the route leaves.
        if (gvm_md_point_on_rect_edge(clipped[kept - 1], clip)) break;
    }
    gvm_md_junction_arrow_pose(&ring, arrow_x, arrow_y, arrow_angle);
    return 0;
}

int32_t gvm_md_draw_compound_junction_view(gvm_app_context* ctx, int32_t mode, const gvm_screen_rect_record* screen,
                                           int16_t force, int16_t slot) {
    gvm_view_state* st = gvm_md_view_state(ctx);
    gvm_md_junction_cache* cache = gvm_md_junction_cache_of(ctx);
    if (!st || !cache || !screen) return -1;
    gvm_md_junction_stats& stats = st->frame.junction;
    stats = {};
    stats.kind = GVM_JV_KIND_COMPOUND;
    // The result starts as a failure, so the early returns below need not set it.
    stats.result = -1;
    // Once g_stats is set, each return has to go through here, or the pointer would stay set after
    // the drawing and later calls of the helpers would count into this frame.
    const auto done = [&](int32_t result) {
        g_stats = nullptr;
        stats.result = result;
        return result;
    };
    if (!(mode & 4)) return -1;
    gvm_rg_ring_entry first{}, last{};
    uint16_t first_node = 0, last_node = 0;
    if (gvm_md_get_compound_ends(ctx, &first, &first_node, &last, &last_node) != 0) return -1;
    stats.parcel = first.parcel;
    stats.node = first_node;
    // When the earlier picture is kept, nothing is drawn and the call still answers 0;
    // stats.cached tells the two cases apart.
    if (gvm_md_junction_view_kept(ctx, force, cache->compound_parcel, cache->compound_node, first.parcel, first_node)) {
        stats.cached = 1;
        stats.result = 0;
        return 0;
    }
    // The key is cleared before the drawing begins and set again only at the end. A drawing that
    // breaks off thus leaves no key that would pass for a finished picture.
    cache->compound_parcel = 0;
    g_stats = &stats;
    gvm_view_record v{};
    gvm_point a{}, b{};
    if (gvm_md_build_compound_view(ctx, screen, first, first_node, last, last_node, slot, &v, &a, &b) != 0)
        return done(-1);
    stats.scale = v.scale;
    const gvm_area_symbol* bg = gvm_md_area_symbol_for_key(ctx, GVM_JV_AREA_BACKGROUND);
    // Without a background symbol the fill is black in display mode 1 and white otherwise. The
    // colour is passed on byte by byte, the lowest first.
    const uint32_t fill = bg ? gvm_md_class_colour(bg->fill) : (v.display_mode == 1 ? 0 : k_white);
    gvm_gdi_fill_surface(static_cast<uint8_t>(fill), static_cast<uint8_t>(fill >> 8), static_cast<uint8_t>(fill >> 16),
                         slot);
    gvm_md_junction_blocks blocks;
    if (!blocks.take(static_cast<int32_t>(sizeof(gvm_md_compound_link)) * GVM_JV_COMPOUND_LINKS)) return done(-1);
    auto* links = static_cast<gvm_md_compound_link*>(blocks.links);
    // The route's clipped points go where the vector view's map points are.
    const int32_t parcels = gvm_md_junction_view_parcels(&v, blocks, 16 * GVM_JV_POINTS);
    if (parcels == GVM_MD_JUNCTION_NO_PARCEL) return done(parcels);
    stats.parcels = static_cast<uint32_t>(parcels);
    int32_t count = GVM_JV_COMPOUND_LINKS;
    if (gvm_md_list_compound_links(ctx, &v, first, first_node, last, last_node, links, &count) != 0) return done(-1);
    // The order makes the layers: the roads of all parcels first, the route over them, and the
    // flags on top.
    for (int32_t p = 0; p < parcels; ++p)
        gvm_md_draw_compound_junction_roads(&v, blocks.parcels[p], links, count, slot);
    int32_t ax = 0, ay = 0, aa = 0;
    gvm_md_draw_compound_route(&v, first, first_node, last, last_node, links, count, slot, &ax, &ay, &aa);
    const gvm_rect clip{screen->left, screen->top, screen->right, screen->bottom};
    gvm_md_place_maneuver_flag(slot, a.x, a.y, 0, 0, &v, 0, &clip);
    gvm_md_place_maneuver_flag(slot, b.x, b.y, 0, 0, &v, 0, &clip);
    // If finishing fails the call still answers 0, but the key stays cleared.
    if (!gvm_md_finish_junction_view(ctx, &v, GVM_JV_CLASS_COMPOUND_ROUTE, slot, ax, ay, aa)) return done(0);
    cache->compound_parcel = first.parcel;
    cache->compound_node = static_cast<int16_t>(first_node);
    return done(0);
}
