// Path extraction into the work buffer, route items, leg assembly, the
// fitting of a leg's ends and the single-link fix.
#include "engine/nav/route/route_assembly.h"

#include <algorithm>
#include <cstring>

#include "engine/base/app_context.h"
#include "engine/base/byte_order.h"
#include "engine/mapdb/dataset/parcel_grid.h"
#include "engine/nav/route/leg_endpoints.h"
#include "engine/nav/route/level_search.h"
#include "engine/nav/route/link_cost.h"
#include "engine/nav/route/planner_setup.h"
#include "engine/nav/route/route_state.h"
#include "engine/nav/route/search_storage.h"

namespace {

// Speeds in km/h by road class, used for a link whose stored speed is 0. No entry may be 0, since
// gvm_rp_travel_time answers a speed of 0 with the largest time an item can hold.
constexpr int32_t k_default_speed[8] = {100, 80, 60, 50, 40, 20, 10, 8};

// The work buffer, every access bounded by its size.
struct work_view {
    uint8_t* data;
    uint32_t size;
    // Comparing n with size - at, after at <= size is known, keeps the test right for huge
    // offsets, where at + n would wrap round.
    bool fits(uint32_t at, uint32_t n) const { return data && at <= size && n <= size - at; }
    // A read outside the buffer yields 0, which the callers take as no stage, no segments or an
    // empty count.
    uint16_t u16(uint32_t at) const { return fits(at, 2) ? gvm_get_u16(data + at) : 0; }
    uint32_t u32(uint32_t at) const { return fits(at, 4) ? gvm_get_u32(data + at) : 0; }
    // Keeps the low 16 bits of v. A write that does not fit is dropped without a sign, so
    // walk_path tests the room itself before it writes a segment.
    void put16(uint32_t at, uint32_t v) {
        if (fits(at, 2)) gvm_put_u16(data + at, static_cast<uint16_t>(v));
    }
    void put32(uint32_t at, uint32_t v) {
        if (fits(at, 4)) gvm_put_u32(data + at, v);
    }
};

// The view copies the pointer and the size, so it must be taken again after the work buffer is
// freed or allocated anew.
work_view work_of(gvm_rp_planner& p) { return {p.work, p.work_size}; }

// Tells in which parcel of an endpoint the path walk begins: own_parcel for these stages,
// search_parcel for the others.
bool stage_uses_own_parcel(uint32_t stage) {
    return stage == GVM_STAGE_UP_TO_4 || stage == GVM_STAGE_UP_TO_5 || stage == GVM_STAGE_START_APPROACH ||
           stage == GVM_STAGE_DEST_APPROACH;
}

// For these stages walk_path finds the parcel behind a border from the peer of the border node;
// for the others it takes the grid neighbour across the side held in the label.
bool stage_uses_split_table(uint32_t stage) {
    return stage == GVM_STAGE_START_APPROACH || stage == GVM_STAGE_DEST_APPROACH || stage == GVM_STAGE_DIRECT;
}

// The cache slot of a parcel: a level-1 id of an unsplit cell is held under
// the id its block answers with.
int32_t slot_of(gvm_rp_planner& p, uint32_t* parcel) {
    int32_t slot = gvm_rp_find_cached_slot(p, *parcel);
    if (slot >= 0) return slot;
    gvm_road_net_view v;
    if (gvm_rp_open_core_block(*parcel, v) != 0) return -1;
    // *parcel changes only when the second lookup succeeds. walk_path then stores the new id in
    // the segment and uses it for further lookups.
    slot = gvm_rp_find_cached_slot(p, v.b.parcel_id);
    if (slot >= 0) *parcel = v.b.parcel_id;
    return slot;
}

uint32_t align4(uint32_t v) { return (v + 3) & ~3u; }

// Writes one path into the work buffer from `used` on; the descriptor's
// segment count at `desc`.
int32_t walk_path(gvm_rp_planner& p, work_view& w, uint32_t desc, uint32_t stage, uint32_t parcel, int32_t start,
                  uint32_t* used) {
    // Follows predecessor labels from the arrival link back to the label without a predecessor, so
    // links are stored last first. Each parcel crossed opens a segment: parcel id (4 bytes), link
    // count shifted left by 2 (2 bytes), byte length (2 bytes), then one 16-bit index per link,
    // padded to 4 bytes. *used moves on only when the whole path is written.
    uint32_t at = *used;
    int32_t index = start;
    const uint32_t start_parcel = parcel;
    bool first = true;
    for (;;) {
        const int32_t slot = slot_of(p, &parcel);
        if (slot < 0) return GVM_RP_FAILED;
        if (!w.fits(at, 8)) return GVM_RP_BUFFER_TOO_SMALL;
        const uint32_t segment = at;
        w.put32(segment, parcel);
        w.put16(segment + 4, 0);
        w.put16(segment + 6, 0);
        // The segment is counted as soon as it is opened; its own count and length stay 0 until
        // its last link is written.
        w.put16(desc + 2, w.u16(desc + 2) + 1u);
        at += 8;
        uint32_t count = 0;
        const gvm_rp_cache_entry& ce = p.cache.entries[slot];
        const gvm_rp_label* labels = gvm_rp_labels(p, slot);
        uint32_t next_parcel = 0;
        int32_t next = 0;
        for (;;) {
            // Index 0 stands for "no predecessor", so real labels run from 1 to label_count - 1.
            if (!labels || index < 1 || index >= ce.label_count) return GVM_RP_FAILED;
            // The count is stored shifted by 2 in 16 bits, so 0x3FFF is the most a segment can
            // hold: 0x3FFF << 2 is 0xFFFC.
            if (at + 2 >= w.size || count >= 0x3FFF) return GVM_RP_BUFFER_TOO_SMALL;
            w.put16(at, static_cast<uint32_t>(index));
            at += 2;
            ++count;
            // A path that comes round to its own arrival link (a loop back
            // onto the destination link) takes that link twice, no more.
            if (!first && index == start && parcel == start_parcel) break;
            first = false;
            const gvm_rp_label& l = labels[index];
            const int32_t pred = static_cast<int32_t>(gvm_rp_label_pred(l));
            if (pred == 0) break;
            // The predecessor of a link that begins at a border lies in the parcel beyond it, so
            // pred is an index into that parcel's labels, and the walk must change parcel before
            // using it.
            if (l.bits & GVM_LABEL_NEAR_BORDER) {
                if (stage_uses_split_table(stage)) {
                    gvm_road_net_view v;
                    gvm_connection c{};
                    uint16_t peer = 0;
                    if (gvm_rp_open_core_block(parcel, v) == 0 && gvm_rp_connection(v, index, &c))
                        next_parcel = gvm_rp_border_peer(v, c.near_node, &peer);
                } else {
                    next_parcel = gvm_rp_neighbour_across_side(parcel, (l.bits >> GVM_LABEL_NEAR_SIDE_SHIFT) & 3);
                }
                // A crossing that cannot be resolved has to fail here: a next_parcel of 0 would be
                // taken further down as the regular end of the path, and the route would be cut
                // short.
                if (next_parcel == 0 || next_parcel == UINT32_MAX) return GVM_RP_FAILED;
                next = pred;
                break;
            }
            index = pred;
        }
        // For 3 links the count field is 3 << 2 = 12 and the byte length 3 * 2 + 2 = 8, the odd
        // index being padded. With the 8-byte head the segment takes 16 bytes, which is where
        // align4 puts the next one.
        w.put16(segment + 4, count << 2);
        w.put16(segment + 6, count * 2 + (count & 1) * 2);
        at = align4(at);
        if (next_parcel == 0) break;
        parcel = next_parcel;
        index = next;
    }
    *used = at;
    return 0;
}

// A leg is built from the back of the item array while finished legs fill the front. With a
// capacity of 100 the first item made goes to 99, the next to 98, so items made from the
// destination towards the start end up in driving order.
gvm_rp_item* item_slot(gvm_rp_state& st, uint32_t made) {
    return st.items + (static_cast<uint32_t>(st.item_capacity) - 1 - made);
}

// Reverses the leg's items made so far (a backward path).
void reverse_made(gvm_rp_state& st) {
    const uint32_t made = st.planner.leg_items;
    if (made < 2) return;
    // The items made occupy one block that begins at the newest. With a capacity of 100 and 3
    // made, slots 97 to 99 are turned round.
    gvm_rp_item* low = item_slot(st, made - 1);
    std::reverse(low, low + made);
}

// Matches by exact coordinates alone, not by node number or parcel, and gives the first match.
// *index is left untouched when nothing matches.
const gvm_rp_endpoint* entry_at(const gvm_rp_endpoint_set& set, const gvm_rp_path_start& at, int32_t* index) {
    for (int32_t i = 0; i < std::clamp<int32_t>(set.count, 0, GVM_RP_ENDPOINTS); ++i)
        if (set.entries[i].x == at.x && set.entries[i].y == at.y) {
            *index = i;
            return &set.entries[i];
        }
    return nullptr;
}

// Takes the first entry with an arrival link, which need not be the cheapest; -1 when none was
// reached.
int32_t first_reached(const gvm_rp_endpoint_set& set) {
    for (int32_t i = 0; i < std::clamp<int32_t>(set.count, 0, GVM_RP_ENDPOINTS); ++i)
        if (set.entries[i].arrival != 0) return i;
    return -1;
}

uint32_t shape_points(const gvm_rp_item& item) {
    int32_t count = 0;
    if (gvm_rp_project_on_link_shape(static_cast<int16_t>(item.link), item.parcel, item.x, item.y, nullptr, nullptr,
                                     nullptr, &count, nullptr) != 0)
        return 0;
    return static_cast<uint32_t>(std::max(count, 1));
}

// A clear direction bit means the link is driven from the first point of its shape to the last.
bool along(const gvm_rp_item& item) { return (item.time_word & GVM_RP_ITEM_DIRECTION) == 0; }

// Link numbers count only within their parcel, so the parcel must agree too. The same link driven
// the other way does not match.
bool same_link(const gvm_rp_item& a, const gvm_rp_item& b) {
    return a.link == b.link && a.parcel == b.parcel && along(a) == along(b);
}

}  // namespace

int32_t gvm_rp_default_speed(uint32_t road_class) { return k_default_speed[road_class & 7]; }

// The result is in tenths of a second: 500 m at 50 km/h gives 500 * 3600 / 50 / 100 = 360, or 36
// s. The product is formed in 64 bits so long links cannot overflow, and the cap keeps the time
// out of the neighbouring bits of the item word.
uint32_t gvm_rp_travel_time(uint32_t metres, uint32_t kmh) {
    if (kmh == 0) return GVM_RP_ITEM_TIME_BITS;
    const uint64_t t = (uint64_t{metres} * 3600 / kmh) / 100;
    return static_cast<uint32_t>(std::min<uint64_t>(t, GVM_RP_ITEM_TIME_BITS));
}

uint32_t gvm_rp_neighbour_across_side(uint32_t parcel, uint32_t side) {
    if (side > 3) return UINT32_MAX;
    // Sides 0 to 3 are passed to the grid as directions 0, 2, 4 and 6. A result of 0 or less
    // becomes UINT32_MAX, which walk_path treats as a failure.
    const int32_t id = gvm_mdb_grid_neighbour(parcel, static_cast<int32_t>(side * 2));
    return id <= 0 ? UINT32_MAX : static_cast<uint32_t>(id);
}

// Saves the paths of a finished search into the work buffer. It must run before the search storage
// is reset for the next stage, because the walk reads the labels in the node cache.
int32_t gvm_rp_extract_paths(gvm_app_context* ctx, const gvm_rp_endpoint_set* target, uint32_t stage) {
    gvm_rp_state* st = gvm_rp_state_of(ctx);
    if (!st || !st->planner.work) return GVM_RP_NO_MEMORY;
    if (stage > 9) return GVM_RP_FAILED;
    gvm_rp_planner& p = st->planner;
    work_view w = work_of(p);
    uint32_t used = w.u32(GVM_RP_WORK_USED);
    // A stored mark of 0 means no path has been written yet, so the first one goes right behind
    // the record area.
    if (used == 0) used = GVM_RP_WORK_PATHS;
    uint32_t record = GVM_RP_WORK_MIDDLE_RECORD;
    uint32_t count_at = 0;
    // Odd stages here belong to the start end of the leg and even ones to the destination end,
    // each with its own count and record table. Other stages share the single middle record, where
    // a later one overwrites an earlier one.
    const bool start_side = stage == 3 || stage == 5 || stage == 7, dest_side = stage == 4 || stage == 6 || stage == 8;
    if (start_side || dest_side) {
        count_at = start_side ? GVM_RP_WORK_START_COUNT : GVM_RP_WORK_DEST_COUNT;
        const uint32_t n = w.u16(count_at);
        const uint32_t first = start_side ? GVM_RP_WORK_START_RECORDS : GVM_RP_WORK_DEST_RECORDS;
        // A stage run again in a wider window (an approach that reached no
        // transfer node) replaces its earlier record: the leg is assembled
        // from the run that found the paths.
        const int32_t again = gvm_rp_find_stage_record(p, first, static_cast<int32_t>(n), stage);
        if (again >= 0) {
            record = static_cast<uint32_t>(again);
            // A reused record is already counted; clearing count_at keeps the side's count from
            // being raised again below.
            count_at = 0;
        } else {
            if (n >= GVM_RP_SIDE_RECORDS) return GVM_RP_BUFFER_TOO_SMALL;
            record = first + n * GVM_RP_STAGE_RECORD_SIZE;
        }
    }
    w.put16(record, stage);
    w.put16(record + 2, 0);
    const int32_t entries = target ? std::clamp<int32_t>(target->count, 0, GVM_RP_ENDPOINTS) : 0;
    int32_t r = 0;
    for (int32_t i = 0; i < entries && r == 0; ++i) {
        const gvm_rp_endpoint& e = target->entries[i];
        // A descriptor is written for an endpoint that was not reached as well, with 0 segments.
        // Path i therefore belongs to endpoint i, and gvm_rp_assemble_leg relies on this when it
        // uses a set index as a path number.
        const uint32_t desc = record + 4 + static_cast<uint32_t>(i) * GVM_RP_PATH_DESCRIPTOR_SIZE;
        w.put16(desc, stage);
        w.put16(desc + 2, 0);
        w.put32(desc + 4, used);
        const uint32_t parcel = stage_uses_own_parcel(stage) ? e.own_parcel : e.search_parcel;
        if (parcel != 0 && parcel != UINT32_MAX && e.arrival != 0)
            r = walk_path(p, w, desc, stage, parcel, e.arrival, &used);
        w.put16(record + 2, static_cast<uint32_t>(i + 1));
    }
    if (count_at) w.put16(count_at, w.u16(count_at) + 1u);
    w.put32(GVM_RP_WORK_USED, used);
    return r;
}

// Returns the byte offset of the record in the work buffer, not its index, or -1 when the stage
// has none.
int32_t gvm_rp_find_stage_record(const gvm_rp_planner& p, uint32_t first, int32_t count, uint32_t stage) {
    const work_view w{p.work, p.work_size};
    for (int32_t i = 0; i < count && i < static_cast<int32_t>(GVM_RP_SIDE_RECORDS); ++i) {
        const uint32_t at = first + static_cast<uint32_t>(i) * GVM_RP_STAGE_RECORD_SIZE;
        if (w.fits(at, 2) && w.u16(at) == stage) return static_cast<int32_t>(at);
    }
    return -1;
}

// Turns one connection into the next item of the leg. With direction 1 the item ends at the far
// node; with 0, for a path searched backward, it ends at the near node and the driving direction
// is flipped. The item counter rises last, so a failed call adds nothing.
int32_t gvm_rp_make_route_item(gvm_rp_state& st, const gvm_road_net_view& net, uint32_t level, uint32_t parcel,
                               int32_t connection, uint16_t direction) {
    // Finished legs grow from the front and this leg from the back, so the two counts together
    // must stay below the capacity, or the new item would overwrite a stored leg.
    if (!st.items || st.items_in_use < 0 ||
        st.planner.leg_items + static_cast<uint32_t>(st.items_in_use) >= static_cast<uint32_t>(st.item_capacity)) {
        ++st.planner.totals.items_full;
        return GVM_RP_BUFFER_TOO_SMALL;
    }
    gvm_connection c{};
    if (!gvm_rp_connection(net, connection, &c) || !net.link_ok(c.link) || !net.link_at(c.link)) return GVM_RP_FAILED;
    const int32_t node = direction ? c.far_node : c.near_node;
    if (!net.node_ok(node) || !net.node_at(node)) return GVM_RP_FAILED;
    const gvm_link_entry l = net.link(c.link);
    const gvm_node_record n = net.node(node);
    const uint32_t length = gvm_link_length(l);
    const uint32_t speed =
        gvm_link_speed(l) ? gvm_link_speed(l) : static_cast<uint32_t>(gvm_rp_default_speed(gvm_link_road_class(l)));
    // An end flag of 1 gives 1 when the connection is followed as stored and 0 when it is followed
    // backward.
    const uint32_t dir = direction ? c.end_flag & 1u : (c.end_flag & 1u) ^ 1u;
    gvm_rp_item& item = *item_slot(st, st.planner.leg_items);
    item.link = c.link;
    item.node = static_cast<uint16_t>(node);
    // The time fills the low bits and the direction is bit 16. Above the level, bit 22 holds bit 4
    // of w1, bits 23 to 26 its low four bits, and bits 27 to 30 bits 2 to 5 of the node attribute.
    item.time_word = gvm_rp_travel_time(length, speed) | dir << 16 | (level & 7) << GVM_RP_ITEM_LEVEL_SHIFT |
                     ((l.w1 >> 4) & 1) << 22 | (l.w1 & 0xF) << 23 | ((n.attr >> 2) & 0xF) << 27;
    // The low 5 bits carry the node's link count and the rest the length: 120 m and 3 links give
    // 120 * 32 + 3 = 3843.
    item.length_word = length << 5 | (gvm_node_link_count(n.attr) & 0x1F);
    item.x = n.x;
    item.y = n.y;
    item.parcel = parcel;
    ++st.planner.leg_items;
    return 0;
}

// Replays one stored path as items, in stored order. On return *first holds the near node of the
// last usable connection, which for a forward search is the end towards the start, where the next
// section has to join.
int32_t gvm_rp_record_to_items(gvm_app_context* ctx, uint32_t record, int32_t path, int32_t direction,
                               gvm_rp_path_start* first) {
    gvm_rp_state* st = gvm_rp_state_of(ctx);
    if (!st || path < 0 || path >= GVM_RP_ENDPOINTS) return GVM_RP_FAILED;
    gvm_rp_planner& p = st->planner;
    const work_view w = work_of(p);
    const uint32_t desc = record + 4 + static_cast<uint32_t>(path) * GVM_RP_PATH_DESCRIPTOR_SIZE;
    if (!w.fits(desc, GVM_RP_PATH_DESCRIPTOR_SIZE) || path >= w.u16(record + 2)) return GVM_RP_FAILED;
    const uint32_t level = static_cast<uint32_t>(gvm_rp_stage_level(w.u16(desc)));
    const uint32_t segments = w.u16(desc + 2);
    uint32_t at = w.u32(desc + 4);
    const uint32_t end = std::min(w.u32(GVM_RP_WORK_USED), w.size);
    for (uint32_t s = 0; s < segments; ++s) {
        // Offsets and lengths read from the buffer are checked against the used mark before they
        // are followed, so a path cut off by a failed extraction ends in an error.
        if (at < GVM_RP_WORK_PATHS || !w.fits(at, 8) || at + 8 > end) return GVM_RP_FAILED;
        const uint32_t parcel = w.u32(at);
        const uint32_t count = w.u16(at + 4) >> 2, bytes = w.u16(at + 6);
        if (count * 2 > bytes || at + 8 + bytes > end) return GVM_RP_FAILED;
        gvm_road_net_view v;
        const int32_t r = gvm_rp_open_core_block(parcel, v);
        if (r != 0) return r;
        if (gvm_rp_connection_count(v) < 1) return GVM_RP_FAILED;
        for (uint32_t k = 0; k < count; ++k) {
            const int32_t ci = w.u16(at + 8 + 2 * k);
            const int32_t made =
                gvm_rp_make_route_item(*st, v, level, v.b.parcel_id, ci, static_cast<uint16_t>(direction));
            if (made != 0) return made;
            gvm_connection c{};
            // Overwritten for every connection, so the last one decides.
            if (first && gvm_rp_connection(v, ci, &c) && v.node_ok(c.near_node)) {
                const gvm_node_record n = v.node(c.near_node);
                *first = {c.near_node, n.x, n.y, v.b.parcel_id, true};
            }
        }
        at += 8 + bytes;
    }
    return 0;
}

// Joins the stage paths into one leg, working from the destination back to the start: destination
// approach, climbs on the destination side, middle search, climbs on the start side, start
// approach. After each section `at` holds the node reached, and its coordinates select the
// matching path of the next one. The leg is counted only at the very end, so a failure leaves the
// route's leg count as it was.
int32_t gvm_rp_assemble_leg(gvm_app_context* ctx) {
    gvm_rp_state* st = gvm_rp_state_of(ctx);
    if (!st || !st->items || st->items_in_use < 0) return GVM_RP_FAILED;
    gvm_rp_planner& p = st->planner;
    gvm_rp_route_header& h = st->view.header;
    if (h.leg_count >= GVM_RP_MAX_LEGS) return GVM_RP_FAILED;
    const work_view w = work_of(p);
    gvm_rp_leg& leg = h.legs[h.leg_count];
    gvm_rp_set_leg_item_count(leg, 0);
    leg.first_item = static_cast<uint32_t>(st->items_in_use);
    p.leg_items = 0;
    const int32_t starts = w.u16(GVM_RP_WORK_START_COUNT), dests = w.u16(GVM_RP_WORK_DEST_COUNT);
    const int32_t rec8 = gvm_rp_find_stage_record(p, GVM_RP_WORK_DEST_RECORDS, dests, 8);
    const int32_t rec4 = gvm_rp_find_stage_record(p, GVM_RP_WORK_DEST_RECORDS, dests, 4);
    const int32_t rec6 = gvm_rp_find_stage_record(p, GVM_RP_WORK_DEST_RECORDS, dests, 6);
    const gvm_rp_endpoint_set& A = p.sets[GVM_SET_START];
    (void)A;
    const gvm_rp_endpoint_set& B = p.sets[GVM_SET_DEST];
    const gvm_rp_endpoint_set& H = p.sets[GVM_SET_DEST_LINKS];
    gvm_rp_path_start at;
    int32_t chosen = -1;
    bool cost_recorded = false;
    int32_t r = 0;
    if (rec8 >= 0 || rec4 >= 0) {
        if (rec8 >= 0) {
            for (int32_t i = 0; i < std::clamp<int32_t>(H.count, 0, GVM_RP_ENDPOINTS); ++i) {
                const gvm_rp_endpoint& e = H.entries[i];
                // The destination approach takes the cheapest endpoint reached; on equal cost the
                // earlier one stays.
                if (e.arrival != 0 && (chosen < 0 || gvm_rp_endpoint_cost(e) < gvm_rp_endpoint_cost(H.entries[chosen])))
                    chosen = i;
            }
            if (chosen < 0) return GVM_RP_FAILED;
            st->planner_value = gvm_rp_endpoint_cost(H.entries[chosen]);
            r = gvm_rp_record_to_items(ctx, static_cast<uint32_t>(rec8), chosen, 0, &at);
            if (r != 0) return r;
            // This path was searched from the destination, so its items come out starting at the
            // transfer node, the reverse of the other sections. It must be turned before further
            // items are made, since reverse_made turns all items of the leg.
            reverse_made(*st);
            // The backward path begins at the destination; the chain goes on
            // from the transfer node.
            at = {H.entries[chosen].node, H.entries[chosen].x, H.entries[chosen].y, H.entries[chosen].search_parcel,
                  true};
        } else {
            chosen = first_reached(B);
            if (chosen < 0) return GVM_RP_FAILED;
            st->planner_value = gvm_rp_endpoint_cost(B.entries[chosen]);
        }
        cost_recorded = true;
        if (rec4 >= 0) {
            r = gvm_rp_record_to_items(ctx, static_cast<uint32_t>(rec4), chosen, 1, &at);
            if (r != 0) return r;
        }
    }
    if (rec6 >= 0) {
        int32_t gi = -1;
        if (!at.set || !entry_at(p.sets[GVM_SET_L4_EXITS], at, &gi)) return GVM_RP_FAILED;
        r = gvm_rp_record_to_items(ctx, static_cast<uint32_t>(rec6), gi, 1, &at);
        if (r != 0) return r;
    }
    int32_t mi = -1;
    switch (w.u16(GVM_RP_WORK_MIDDLE_RECORD)) {
        case GVM_STAGE_LEVEL2:
            // After a destination approach the middle path must end at the transfer node chosen
            // there, hence the same index.
            mi = rec8 >= 0 ? chosen : first_reached(B);
            break;
        case GVM_STAGE_LEVEL4:
            if (!at.set || !entry_at(p.sets[GVM_SET_L4_EXITS], at, &mi)) return GVM_RP_FAILED;
            break;
        case GVM_STAGE_LEVEL5:
            if (!at.set || !entry_at(p.sets[GVM_SET_L5_EXITS], at, &mi)) return GVM_RP_FAILED;
            break;
        case GVM_STAGE_DIRECT:
            mi = first_reached(B);
            break;
        default:
            return GVM_RP_FAILED;
    }
    if (mi < 0) return GVM_RP_FAILED;
    // Applies to a leg without a stage 8 or stage 4 record, whose cost has not been stored yet.
    if (!cost_recorded && mi < B.count) st->planner_value = gvm_rp_endpoint_cost(B.entries[mi]);
    r = gvm_rp_record_to_items(ctx, GVM_RP_WORK_MIDDLE_RECORD, mi, 1, &at);
    if (r != 0) return r;
    // The order runs from the upper level down to the start, because each section is looked up by
    // the node where the one before it ended.
    const struct {
        uint32_t stage;
        int32_t set;
    } start_side[] = {{5, GVM_SET_L5_ENTRIES}, {3, GVM_SET_L4_ENTRIES}, {7, GVM_SET_START_LINKS}};
    for (const auto& s : start_side) {
        const int32_t rec = gvm_rp_find_stage_record(p, GVM_RP_WORK_START_RECORDS, starts, s.stage);
        if (rec < 0) continue;
        int32_t ei = -1;
        if (!at.set || !entry_at(p.sets[s.set], at, &ei)) {
            // The start approach is optional: without a matching entry the leg begins at the node
            // reached so far. A missing link between levels is an error.
            if (s.stage == GVM_STAGE_START_APPROACH) continue;
            return GVM_RP_FAILED;
        }
        gvm_rp_path_start before = at;
        r = gvm_rp_record_to_items(ctx, static_cast<uint32_t>(rec), ei, 1, &at);
        if (r != 0) {
            if (s.stage != GVM_STAGE_START_APPROACH) return r;
            at = before;
        }
    }
    const uint32_t made = p.leg_items;
    // Success without items adds no leg, so a caller cannot take 0 as proof that leg_count rose.
    if (made == 0) return 0;
    leg.node_x = at.x;
    leg.node_y = at.y;
    leg.packed = (leg.packed & ~GVM_RP_LEG_NODE_BITS) | (static_cast<uint32_t>(at.node) & GVM_RP_LEG_NODE_BITS);
    leg.request_start_x = p.leg.start_x;
    leg.request_start_y = p.leg.start_y;
    leg.request_end_x = p.leg.dest_x;
    leg.request_end_y = p.leg.dest_y;
    // Closes the gap behind the earlier legs. The ranges can overlap, hence memmove: with a
    // capacity of 100, 40 in use and 50 made, slots 50 to 99 move to 40 to 89.
    std::memmove(st->items + st->items_in_use, item_slot(*st, made - 1), made * sizeof(gvm_rp_item));
    gvm_rp_set_leg_item_count(leg, made);
    ++h.leg_count;
    st->items_in_use = static_cast<int16_t>(st->items_in_use + static_cast<int32_t>(made));
    p.leg_items = 0;
    return 0;
}

// Places the two ends of a leg on its first and last link. start_length is the part of the first
// link still to drive and end_length the part of the last link driven. A from_leg of 0 or more
// fits that leg alone; a negative one fits all legs from the first that is not passed.
int32_t gvm_rp_project_leg_ends(gvm_app_context* ctx, int32_t from_leg) {
    gvm_rp_state* st = gvm_rp_state_of(ctx);
    if (!st || !st->items) return GVM_RP_FAILED;
    gvm_rp_route_header& h = st->view.header;
    const uint32_t legs = std::min(h.leg_count, GVM_RP_MAX_LEGS);
    uint32_t first = 0;
    if (from_leg >= 0) {
        first = static_cast<uint32_t>(from_leg);
    } else {
        while (first < legs && gvm_rp_leg_state(h.legs[first]) == GVM_RP_LEG_PASSED) ++first;
    }
    const uint32_t last_leg = from_leg >= 0 ? std::min(first + 1, legs) : legs;
    for (uint32_t i = first; i < last_leg; ++i) {
        gvm_rp_leg& leg = h.legs[i];
        const uint32_t n = gvm_rp_leg_item_count(leg);
        gvm_rp_item* items = gvm_rp_leg_items(*st, i);
        if (n == 0 || !items || leg.first_item + n > static_cast<uint32_t>(st->item_capacity)) return GVM_RP_FAILED;
        const gvm_rp_item& a = items[0];
        const gvm_rp_item& z = items[n - 1];
        const uint32_t a_len = gvm_rp_item_length(a), z_len = gvm_rp_item_length(z);
        // The leg before is considered only if this run has fitted it, so its end values are
        // current. A single leg is never joined to its predecessor here.
        const gvm_rp_leg* prev = i > first ? &h.legs[i - 1] : nullptr;
        const gvm_rp_item* prev_last = nullptr;
        if (prev && gvm_rp_leg_item_count(*prev) > 0)
            prev_last = gvm_rp_leg_items(*st, i - 1) + gvm_rp_leg_item_count(*prev) - 1;
        if (prev_last && same_link(*prev_last, a)) {
            leg.start_x = prev->end_x;
            leg.start_y = prev->end_y;
            leg.start_point = prev->end_point;
            // The new leg takes up what the previous one left of the shared link: 300 m with 180 m
            // driven leaves 120 m.
            leg.start_length = a_len > prev->end_length ? a_len - prev->end_length : 0;
        } else if (leg.start_at_node) {
            leg.start_x = leg.node_x;
            leg.start_y = leg.node_y;
            // Point numbers follow the shape, not the drive, so a link driven against its shape
            // starts at the last point.
            leg.start_point = along(a) ? 0 : static_cast<int32_t>(shape_points(a)) - 1;
            leg.start_length = a_len;
        } else {
            int32_t fx = 0, fy = 0, seg = 0, count = 0;
            uint32_t metres = 0;
            const int32_t r = gvm_rp_project_on_link_shape(static_cast<int16_t>(a.link), a.parcel, leg.request_start_x,
                                                           leg.request_start_y, &fx, &fy, &seg, &count, &metres);
            if (r != 0) return r;
            leg.start_x = fx;
            leg.start_y = fy;
            leg.start_point = seg;
            // metres runs from the projected point to the end of the shape. With 120 of 300 m, a
            // drive along the shape has 120 m left, one against it 180 m.
            leg.start_length = along(a) ? metres : (a_len > metres ? a_len - metres : 0);
        }
        if (leg.end_at_node) {
            leg.end_x = z.x;
            leg.end_y = z.y;
            leg.end_length = z_len;
            leg.end_point = along(z) ? static_cast<int32_t>(shape_points(z)) - 1 : 0;
        } else {
            int32_t fx = 0, fy = 0, seg = 0, count = 0;
            uint32_t metres = 0;
            const int32_t r = gvm_rp_project_on_link_shape(static_cast<int16_t>(z.link), z.parcel, leg.request_end_x,
                                                           leg.request_end_y, &fx, &fy, &seg, &count, &metres);
            if (r != 0) return r;
            leg.end_x = fx;
            leg.end_y = fy;
            leg.end_point = seg;
            // The mirror of the start: with the same 120 of 300 m, 180 m are driven along the
            // shape, or 120 m against it.
            leg.end_length = along(z) ? (z_len > metres ? z_len - metres : 0) : metres;
        }
    }
    return 0;
}

// Needs the ends set by gvm_rp_project_leg_ends, as it acts only when the last leg's start and end
// coordinates are equal. The cost becomes 0 even if the leg has a single item and nothing is
// removed.
void gvm_rp_fold_zero_leg(gvm_app_context* ctx) {
    gvm_rp_state* st = gvm_rp_state_of(ctx);
    if (!st || !gvm_rp_route_present(*st)) return;
    gvm_rp_route_header& h = st->view.header;
    const uint32_t last = h.leg_count - 1;
    gvm_rp_leg& leg = h.legs[last];
    const uint32_t n = gvm_rp_leg_item_count(leg);
    gvm_rp_item* items = gvm_rp_leg_items(*st, last);
    if (!items || n == 0 || leg.start_x != leg.end_x || leg.start_y != leg.end_y) return;
    st->planner_value = 0;
    // Shortening the leg lowers items_in_use, which is right only while its items are the last in
    // the array.
    if (n < 2 || leg.first_item + n != static_cast<uint32_t>(st->items_in_use)) return;
    // Start and end are one place on the road: the leg keeps its last item
    // only, begun and ended where the start lies, so nothing of it is driven.
    const gvm_rp_item& before = items[n - 2];
    // The node before the last link becomes the leg's start node. It must be read before items[0]
    // is overwritten, because with two items `before` is items[0].
    leg.node_x = before.x;
    leg.node_y = before.y;
    leg.packed = (leg.packed & ~GVM_RP_LEG_NODE_BITS) | (static_cast<uint32_t>(before.node) & GVM_RP_LEG_NODE_BITS);
    items[0] = items[n - 1];
    const uint32_t length = gvm_rp_item_length(items[0]);
    leg.start_at_node = 0;
    leg.start_point = leg.end_point;
    // Start and end lengths now add up to at least the link length, so gvm_rp_fix_single_link_leg
    // leaves the folded leg as it is.
    leg.start_length = length > leg.end_length ? length - leg.end_length : 0;
    gvm_rp_set_leg_item_count(leg, 1);
    st->items_in_use = static_cast<int16_t>(st->items_in_use - static_cast<int32_t>(n - 1));
}

// Turns a one-link leg round when its end lies behind its start in driving direction. On a 300 m
// link with the start at 200 m and the end at 50 m, the lengths are 100 and 50. Their sum is below
// 300, so the leg is turned and they become 200 and 250, which leaves 200 + 250 - 300 = 150 m to
// drive.
void gvm_rp_fix_single_link_leg(gvm_app_context* ctx) {
    gvm_rp_state* st = gvm_rp_state_of(ctx);
    if (!st || !gvm_rp_route_present(*st)) return;
    const uint32_t last = st->view.header.leg_count - 1;
    gvm_rp_leg& leg = st->view.header.legs[last];
    gvm_rp_item* items = gvm_rp_leg_items(*st, last);
    if (!items || gvm_rp_leg_item_count(leg) != 1 || leg.first_item + 1 > static_cast<uint32_t>(st->item_capacity))
        return;
    gvm_rp_item& item = items[0];
    const uint32_t length = gvm_rp_item_length(item);
    // The sum is taken in 64 bits so that it cannot wrap. A sum equal to the length means both
    // ends are one point, and the direction stays.
    if (uint64_t{leg.start_length} + leg.end_length >= length) return;
    item.time_word ^= GVM_RP_ITEM_DIRECTION;
    leg.start_length = length - leg.start_length;
    leg.end_length = length - leg.end_length;
    // Driven the other way, the link starts at its former end node, so the leg's start node and
    // the item's node change places along with their coordinates. The old start node is saved
    // before packed is rewritten.
    const auto first_node = static_cast<uint16_t>(leg.packed & GVM_RP_LEG_NODE_BITS);
    leg.packed = (leg.packed & ~GVM_RP_LEG_NODE_BITS) | item.node;
    item.node = first_node;
    std::swap(item.x, leg.node_x);
    std::swap(item.y, leg.node_y);
}
