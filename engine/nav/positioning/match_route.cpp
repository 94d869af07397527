// The route in matching: the route item of a candidate's link (passed legs
// left out, the parts of the first and last link outside the route), the
// route links after the current road and the look-ahead that adds them to
// the near-link list at a node.  A route item names its link at its own
// level: level 1 by the link and its parcel, levels 2, 4 and 5 by the link's
// upper numbers and the parcel of that level.
#include "engine/mapdb/dataset/parcel_grid.h"
#include "engine/mapdb/roads/road_network.h"
#include "engine/nav/positioning/geometry.h"
#include "engine/nav/positioning/match_work.h"
#include "engine/nav/route/route_state.h"

namespace {

constexpr int32_t k_node_links = 10;      // links taken at a junction of the look-ahead
constexpr int32_t k_lookahead_full = 99;  // the look-ahead stops at this many near links
constexpr int32_t k_metres_on_end = 50;   // how far before the route's start the car may be on it

// The planned route as the matcher reads it; empty when there is none.
struct route_items {
    gvm_rp_route_view* view = nullptr;
    gvm_rp_state* rp = nullptr;
    uint32_t legs = 0;

    explicit route_items(gvm_app_context* ctx) {
        if (!ctx || !ctx->route_view || ctx->route_view_size == 0) return;
        view = static_cast<gvm_rp_route_view*>(ctx->route_view);
        rp = gvm_rp_state_of(ctx);
        if ((view->present & 0xFFFF) == 0 || !rp || !rp->items) return;
        legs = view->header.leg_count <= GVM_RP_MAX_LEGS ? view->header.leg_count : 0;
    }
    bool present() const { return view && (view->present & 0xFFFF) != 0; }
    const gvm_rp_leg& leg(uint32_t i) const { return view->header.legs[i]; }
    // The leg's items, held inside the item buffer.
    const gvm_rp_item* items(uint32_t i, uint32_t* count) const {
        *count = 0;
        const gvm_rp_item* first = gvm_rp_leg_items(*rp, i);
        if (!first) return nullptr;
        const uint32_t room = static_cast<uint32_t>(rp->item_capacity) - leg(i).first_item;
        const uint32_t n = gvm_rp_leg_item_count(leg(i));
        *count = n < room ? n : room;
        return first;
    }
};

// A link's numbers at each level.
struct link_levels {
    uint32_t parcel[6] = {};
    uint16_t link[6] = {};
    explicit link_levels(const gvm_mdb_road_link& r) {
        parcel[1] = r.parcel;
        link[1] = r.link;
        link[2] = r.level2;
        link[4] = r.level4;
        link[5] = r.level5;
        for (int32_t level : {2, 4, 5}) gvm_mdb_parcel_at_level(level, r.parcel, &parcel[level]);
    }
    bool names(uint32_t level, uint16_t number, uint32_t item_parcel) const {
        if (level != 1 && level != 2 && level != 4 && level != 5) return false;
        return number == link[level] && item_parcel == parcel[level];
    }
};

// The level an item of a next-link list stands at, from its parcel id.
uint32_t level_of_parcel(uint32_t parcel) {
    const int32_t level = gvm_mdb_grid_level_of_id(parcel);
    return level > 0 ? static_cast<uint32_t>(level) : 0;
}

int32_t metres_limit(const gvm_loc_state& st) {
    return (st.units_per_meter_x + st.units_per_meter_y) / 2 * k_metres_on_end;
}

// Where a candidate lies measured on the item's own road: the candidate's
// position when the item is the record's link, else its projection on the
// item's shape.  False when that road cannot be read.
bool position_on_item(const gvm_mdb_road_link& rec, const gvm_rp_item& item, uint16_t point_index, int32_t x, int32_t y,
                      int32_t* tx, int32_t* ty, int32_t* tp) {
    *tx = x;
    *ty = y;
    *tp = point_index;
    if (item.parcel == rec.parcel) return true;
    static gvm_point shape[GVM_LOC_SHAPE_POINTS];
    int32_t count = GVM_LOC_SHAPE_POINTS;
    if (gvm_mdb_road_shape(item.parcel, item.link, &count, reinterpret_cast<int32_t*>(shape)) <= 0) return false;
    uint16_t index = 0, kind = 0, inside = 0;
    double distance = 0;
    if (!gvm_loc_project_on_polyline(nullptr, count, shape, 0, static_cast<int16_t>(count - 1), x, y, tx, ty, &index,
                                     &kind, &distance, &inside))
        return false;
    *tp = index;
    return true;
}

bool against(const gvm_rp_item& item) { return (item.time_word & GVM_RP_ITEM_DIRECTION) != 0; }

}  // namespace

void gvm_loc_route_item_of_link(gvm_app_context* ctx, const gvm_mdb_road_link* rec, uint16_t travel,
                                uint16_t point_index, int32_t x, int32_t y, int16_t* route_item) {
    if (!route_item) return;
    *route_item = -1;
    gvm_loc_state* st = gvm_loc_state_of(ctx);
    if (!st || travel == 0xFFFF || !rec || rec->link < 1) return;
    const route_items r(ctx);
    if (!r.present() || r.legs == 0) return;
    const link_levels own(*rec);
    int32_t base = 0;
    uint32_t found_leg = 0, found_at = 0;
    bool found = false;
    for (uint32_t l = 0; l < r.legs && !found; ++l) {
        if (gvm_rp_leg_state(r.leg(l)) == GVM_RP_LEG_PASSED) continue;
        uint32_t n = 0;
        const gvm_rp_item* items = r.items(l, &n);
        for (uint32_t i = 0; i < n; ++i) {
            if (!own.names(gvm_rp_item_level(items[i]), items[i].link, items[i].parcel)) continue;
            found = true;
            found_leg = l;
            found_at = i;
            break;
        }
        if (!found) base += static_cast<int32_t>(n);
    }
    if (!found) return;
    *route_item = static_cast<int16_t>(base + static_cast<int32_t>(found_at));
    uint32_t n = 0;
    const gvm_rp_item& item = r.items(found_leg, &n)[found_at];
    const int32_t limit = metres_limit(*st);
    int32_t tx = 0, ty = 0, tp = 0;
    // Before the route's start on its first link.
    if (found_leg == 0 && found_at == 0) {
        if (!position_on_item(*rec, item, point_index, x, y, &tx, &ty, &tp)) return;
        const gvm_rp_leg& leg = r.leg(0);
        if ((!against(item) && leg.start_point > tp) || (against(item) && leg.start_point < tp)) {
            if (static_cast<int64_t>(gvm_loc_point_distance(tx, ty, leg.start_x, leg.start_y)) > limit)
                *route_item = -1;
        }
    }
    // Past the route's end on its last link.
    if (found_leg + 1 == r.legs && found_at + 1 == n) {
        if (!position_on_item(*rec, item, point_index, x, y, &tx, &ty, &tp)) return;
        const gvm_rp_leg& leg = r.leg(found_leg);
        if ((!against(item) && leg.end_point < tp) || (against(item) && leg.end_point > tp)) {
            if (static_cast<int64_t>(gvm_loc_point_distance(tx, ty, leg.end_x, leg.end_y)) > limit) *route_item = -1;
        }
    }
}

int32_t gvm_loc_next_route_links(gvm_app_context* ctx, const gvm_mdb_link_ref& current, int16_t* count, int16_t* links,
                                 uint32_t* parcels) {
    const route_items r(ctx);
    if (!r.present()) return 0;
    if (count) *count = 0;
    if (!count || !links || !parcels || r.legs == 0) return 1;
    const gvm_loc_link_shape* s = gvm_loc_link_shape_of(current.link, current.parcel);
    if (!s) return 1;
    const link_levels own(s->record);
    bool found = false;
    for (uint32_t l = 0; l < r.legs; ++l) {
        uint32_t n = 0;
        const gvm_rp_item* items = r.items(l, &n);
        for (uint32_t i = 0; i < n; ++i) {
            if (!found) {
                found = own.names(gvm_rp_item_level(items[i]), items[i].link, items[i].parcel);
                continue;
            }
            links[*count] = static_cast<int16_t>(items[i].link);
            parcels[*count] = items[i].parcel;
            if (++*count >= GVM_LOC_ROUTE_LINKS_AHEAD) return 1;
        }
    }
    return 1;
}

int32_t gvm_loc_is_route_link(const gvm_mdb_link_ref& link, int32_t route_count, const int16_t* links,
                              const uint32_t* parcels) {
    if (!links || !parcels) return 0;
    const gvm_loc_link_shape* s = gvm_loc_link_shape_of(link.link, link.parcel);
    if (!s) return 0;
    const link_levels own(s->record);
    for (int32_t i = 0; i < route_count; ++i)
        if (own.names(level_of_parcel(parcels[i]), static_cast<uint16_t>(links[i]), parcels[i])) return 1;
    return 0;
}

int32_t gvm_loc_find_route_link(int32_t count, const gvm_mdb_link_ref* list, int32_t route_count, const int16_t* links,
                                const uint32_t* parcels) {
    for (int32_t i = 0; list && i < count; ++i)
        if (gvm_loc_is_route_link(list[i], route_count, links, parcels)) return i;
    return -1;
}

void gvm_loc_add_route_links_ahead(gvm_app_context* ctx, const gvm_mdb_link_ref& current, int32_t left, int32_t bottom,
                                   int32_t right, int32_t top) {
    gvm_loc_state* st = gvm_loc_state_of(ctx);
    if (!st || st->near_link_count >= k_lookahead_full) return;
    int16_t n = 0;
    int16_t links[GVM_LOC_ROUTE_LINKS_AHEAD] = {};
    uint32_t parcels[GVM_LOC_ROUTE_LINKS_AHEAD] = {};
    if (!gvm_loc_next_route_links(ctx, current, &n, links, parcels) || n == 0) return;
    const int32_t first = gvm_loc_find_route_link(st->near_link_count, st->near_links, n, links, parcels);
    if (first < 0) return;
    gvm_mdb_link_ref w = st->near_links[first];
    const auto inside = [&](const gvm_mdb_road_link& r) {
        return r.x1 > left && r.y1 > bottom && r.x2 < right && r.y2 < top;
    };
    const gvm_loc_link_shape* s = gvm_loc_link_shape_of(w.link, w.parcel);
    if (!s || !inside(s->record)) return;
    int32_t node = st->matcher.node_number;
    gvm_point at{st->matcher.node_x, st->matcher.node_y};
    while (true) {
        // The junction at W's other end.
        const gvm_point head = s->points[0], tail = s->points[s->count - 1];
        const gvm_mdb_road_link rec = s->record;
        int32_t next = 0;
        gvm_point next_at{};
        if (gvm_loc_same_point(head, tail)) {
            const bool from_start = node == rec.start_node;
            next = from_start ? rec.end_node : rec.start_node;
            next_at = from_start ? tail : head;
        } else if (gvm_loc_same_point(at, head)) {
            next = rec.end_node;
            next_at = tail;
        } else {
            next = rec.start_node;
            next_at = head;
        }
        gvm_mdb_link_ref arms[k_node_links] = {};
        int32_t count = 0;
        gvm_loc_count_query();
        if (gvm_mdb_links_at_node(rec.parcel, next, k_node_links, &count, arms) != 0 || count <= 0) return;
        int32_t kept = 0;
        for (int32_t i = 0; i < count; ++i)
            if (!gvm_loc_same_link(arms[i], w)) arms[kept++] = arms[i];
        const int32_t k = gvm_loc_find_route_link(kept, arms, n, links, parcels);
        if (k < 0) return;
        w = arms[k];
        s = gvm_loc_link_shape_of(w.link, w.parcel);
        if (!s) return;
        w.end_flag = gvm_loc_same_point(s->points[0], next_at) ? 3 : 2;
        st->near_links[st->near_link_count++] = w;
        if (st->near_link_count >= k_lookahead_full || !inside(s->record)) return;
        node = next;
        at = next_at;
    }
}
