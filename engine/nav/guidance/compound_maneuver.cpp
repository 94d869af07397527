// The compound maneuver: a junction picture that covers several junctions
// close together.  The junctions from the entering link up to the link the
// picture applies at become up to four sub-maneuvers, each made by the
// shorter detector chain, and the compound takes the picture's reference
// and attribute word.
#include <algorithm>
#include <cstring>

#include "engine/base/byte_order.h"
#include "engine/mapdb/roads/road_network.h"
#include "engine/nav/guidance/guidance_hooks.h"
#include "engine/nav/guidance/guidance_options.h"
#include "engine/nav/guidance/junction_analysis.h"
#include "engine/nav/guidance/maneuver_detectors.h"
#include "engine/nav/guidance/road_access.h"
#include "engine/nav/guidance/route_ring.h"

namespace {

// The junction picture record and its name record as the picture look-ups
// fill them: guidance reads the picture number and the attribute word
// (the record's last 32-bit word), and the name's UTF-16 text.
constexpr int32_t k_picture_record_bytes = 360;
constexpr int32_t k_picture_number_at = 4;
constexpr int32_t k_picture_attr_at = k_picture_record_bytes - 4;
constexpr int32_t k_picture_name_bytes = 284;
// Both the size of the key array and the capacity told to the look-up.
constexpr int32_t k_picture_keys = 16;

bool read_link(const gvm_rg_ring_entry* e, gvm_mdb_link_attr* a) {
    // A null entry counts as unreadable, so callers need no test of their own.
    return e && gvm_mdb_read_link_attributes(e->parcel, static_cast<int32_t>(gvm_rg_ring_link(*e)), a) == GVM_MDB_OK;
}

// The entry's link's road id, 0 when unreadable.
uint32_t road_id_of(const gvm_rg_ring_entry* e) {
    gvm_mdb_link_attr a{};
    return read_link(e, &a) ? a.road_id : 0u;
}

// An option that cannot be read counts as off.
bool option_on(gvm_app_context* ctx, int32_t id) {
    intptr_t v = 0;
    return gvm_rg_get_option(ctx, id, &v) == 0 && v != 0;
}

// Only the head and the tail are kept; the working maneuver they come from is cleared for the next
// junction.
void copy_sub(const gvm_rg_maneuver& w, gvm_rg_sub_maneuver* s) {
    s->head = w.head;
    s->tail = w.tail;
}

}  // namespace

// Finds the picture's link ahead of j, collects the sub-maneuvers up to it and then rewrites m. On
// entry m's head must hold the distance and time to j's junction. m is not written before all
// checks have passed, so a refusal leaves it as it came. The result is 0 when m is made, otherwise
// -1, the key look-up's own code or GVM_RG_DETECT_NO_PICTURE.
int32_t gvm_rg_detect_compound(gvm_app_context* ctx, const gvm_rg_ring_entry* j, const gvm_rg_ring_entry* /*x*/,
                               gvm_rg_road_arm* /*arms*/, int32_t /*n*/, int32_t /*e*/, gvm_rg_maneuver* m) {
    gvm_rg_state* g = gvm_rg_state_of(ctx);
    if (!g || !j || !m) return -1;
    gvm_rg_ring& ring = g->ring;
    // 1. The junction node.
    gvm_mdb_link_attr ja{};
    if (!read_link(j, &ja)) return -1;
    // The node at j's end in driving direction: the start node when the link is driven against its
    // digitised direction.
    const uint16_t f = gvm_rg_ring_direction(*j) ? ja.start_node : ja.end_node;
    if (f < 1) return -1;
    const gvm_rg_ring_entry* first = gvm_rg_ring_next(&ring, j);
    if (!first) return -1;
    // 2. The road ids with a picture there (the key array's own capacity).
    uint32_t keys[k_picture_keys]{};
    int32_t key_count = k_picture_keys;
    if (const int32_t r = gvm_rg_junction_picture_keys(j->parcel, f, &key_count, keys); r != 0) return r;
    // The count bounds the search in keys below, so it must stay within the array.
    key_count = std::clamp(key_count, 0, k_picture_keys);
    // 3. The link the picture applies at, within 1000 m of j's leg.
    int32_t region_length = 0, region_time = 0;
    const gvm_rg_ring_entry* p = nullptr;
    uint32_t p_road = 0;
    // Sums the links after j, the picture's link included. The match is tested before the limit,
    // so the link that crosses the limit can still be the one: after 600 m, a matching link of 500
    // m is accepted at 1100 m, while one without a match ends the walk. A change of leg ends it
    // too.
    for (const gvm_rg_ring_entry* w = first; w; w = gvm_rg_ring_next(&ring, w)) {
        if (gvm_rg_ring_leg(*w) != gvm_rg_ring_leg(*j)) return -1;
        region_length += static_cast<int32_t>(gvm_rg_ring_length(*w));
        region_time += static_cast<int32_t>(gvm_rg_ring_time(*w));
        const uint32_t road = road_id_of(w);
        // Road id 0 stands for an unreadable link and must not match a key.
        if (road > 0 && std::find(keys, keys + key_count, road) != keys + key_count) {
            p = w;
            p_road = road;
            break;
        }
        if (region_length > GVM_RG_WALK_LIMIT_M) return -1;
    }
    if (!p) return -1;
    // 4. The picture and its name.
    uint8_t record[k_picture_record_bytes]{};
    uint8_t name[k_picture_name_bytes]{};
    // Two zero bytes at the start are an empty UTF-16 name; a picture without a name is treated
    // like a missing one.
    if (gvm_rg_junction_picture(j->parcel, f, p_road, record) != 0 || gvm_rg_junction_picture_name(record, name) != 0 ||
        (name[0] == 0 && name[1] == 0))
        return GVM_RG_DETECT_NO_PICTURE;
    const int32_t special = gvm_rg_is_special_picture_id(gvm_get_u32(record + k_picture_number_at));
    // 5. The sub-maneuvers, junction by junction from j.
    gvm_rg_maneuver w{};
    w.head.distance = m->head.distance;
    w.head.time = m->head.time;
    gvm_rg_sub_maneuver subs[GVM_RG_MAX_SUBS]{};
    int32_t k = 0;
    const gvm_rg_ring_entry* cur = j;
    int32_t distance = m->head.distance, time = m->head.time;
    bool done = false;
    // Each round analyses the junction at the end of cur, walks the ring to the exit entry xe,
    // runs the detectors and goes on from xe. The second bound ends the loop when junctions yield
    // no maneuver and k does not grow.
    for (int32_t junctions = 0; !done && k < GVM_RG_MAX_SUBS && junctions < GVM_RG_RING_SIZE; ++junctions) {
        gvm_rg_road_arm arms[GVM_RG_JUNCTION_ARMS]{};
        uint16_t count = 0, exit = 0, close = 0;
        const gvm_rg_ring_entry* xe = nullptr;
        const int32_t r = gvm_rg_analyse_junction(ctx, cur, GVM_RG_JUNCTION_ARMS, arms, &count, &exit, &xe, &close);
        if (r == -1 || r != 0) break;  // no exit to walk to: the collection ends
        int32_t pending = 0, pending_time = 0;
        bool reached_p = false;
        const gvm_rg_ring_entry* wk = gvm_rg_ring_next(&ring, cur);
        // Sums the inner links between cur and xe; xe itself is left out here and added to the
        // running distance below. The picture's link may be one of the inner links, so it is
        // watched for on the way.
        for (; wk && wk != xe; wk = gvm_rg_ring_next(&ring, wk)) {
            if (wk == p) reached_p = true;
            pending += static_cast<int32_t>(gvm_rg_ring_length(*wk));
            pending_time += static_cast<int32_t>(gvm_rg_ring_time(*wk));
        }
        // The ring ended before the exit entry, so this junction gives no sub-maneuver.
        if (!wk) break;
        if (wk == p) reached_p = true;
        // Clears what the detectors wrote for the junction before.
        std::memset(&w, 0, sizeof w);
        w.head.distance = distance;
        w.head.time = time;
        w.tail.pending_length = pending;
        w.tail.pending_time = pending_time;
        w.tail.close_branch = close;
        const int32_t made =
            gvm_rg_run_detector_chain(ctx, GVM_RG_CHAIN_COMPOUND, cur, xe, arms, count, exit, special, &w);
        // Moved on before the result is looked at, so a junction without a maneuver still counts
        // towards the next one's distance. With 300 m to this junction, inner links of 30 m and an
        // exit link of 150 m, the next junction lies at 480 m.
        distance += static_cast<int32_t>(gvm_rg_ring_length(*xe)) + pending;
        time += static_cast<int32_t>(gvm_rg_ring_time(*xe)) + pending_time;
        // No maneuver here: no slot is used, and the walk goes on unless it has already passed the
        // picture's link.
        if (made != 0) {
            if (reached_p) break;
            cur = xe;
            continue;
        }
        gvm_rg_sub_maneuver& s = subs[k];
        copy_sub(w, &s);
        // The gap is the distance from the sub-maneuver before: heads at 300 m and 480 m get gaps
        // of 300 and 180.
        s.head.gap = k == 0 ? s.head.distance : s.head.distance - subs[k - 1].head.distance;
        ++k;
        // Tested after the sub-maneuver is stored, so the junction that leads onto the picture's
        // link is still collected as the last one.
        done = gvm_rg_arm_holds_entry(arms[exit], p) || xe == p;
        cur = xe;
    }
    // 6. Checks.
    if (!option_on(ctx, 106) && k == 1 && subs[0].head.type == GVM_RG_TYPE_SPECIAL &&
        (subs[0].head.sub_type & 0x1FF) == 5)
        return -1;
    // With option 3 off, at least one sub-maneuver must be active, and a facility alone is not
    // enough. With it on, an empty collection passes, which is why the code below tests k before
    // it reads a sub-maneuver.
    if (!option_on(ctx, 3)) {
        bool active = false;
        for (int32_t i = 0; i < k; ++i)
            if (subs[i].head.active) active = true;
        if (k == 0 || !active || (k == 1 && subs[0].head.type == GVM_RG_TYPE_FACILITY)) return -1;
    }
    // Only the low nine bits of the subtype are compared; higher bits do not matter. This refusal
    // holds whatever the options are.
    if (k > 0 && subs[0].head.type == GVM_RG_TYPE_EXIT && (subs[0].head.sub_type & 0x1FF) == 4) return -1;
    // 7. The compound maneuver.
    const int32_t distance_in = m->head.distance, time_in = m->head.time;
    // Distance and time come in through m itself, so they are saved before it is cleared. The
    // clearing also leaves the unused sub-maneuver slots at zero.
    std::memset(m, 0, sizeof *m);
    m->head.type = GVM_RG_TYPE_SPECIAL;
    m->head.sub_type = 1;
    m->head.turn_class = GVM_RG_TURN_CLASS_NONE;
    m->head.distance = distance_in;
    m->head.time = time_in;
    // The attribute word, bytes 356 to 359 of the record, is kept as two halves, the upper one
    // signed.
    m->picture_attr_low = gvm_get_u16(record + k_picture_attr_at);
    m->picture_attr_high = gvm_get_i16(record + k_picture_attr_at + 2);
    // Parcel, node and road id are the same three keys the picture was looked up with above.
    m->picture_parcel = j->parcel;
    m->picture_node = f;
    m->picture_road_id = p_road;
    const int16_t j_index = gvm_rg_ring_index_of(&ring, j);
    const int16_t p_index = gvm_rg_ring_index_of(&ring, p);
    m->compound_first_index = j_index;
    m->sub_count = static_cast<int16_t>(k);
    std::copy(subs, subs + k, m->subs);
    m->head.active = 1;
    m->head.on_ring = 1;
    gvm_mdb_link_attr pa{};
    // The position is the end of the picture's link in driving direction, not j's junction; it
    // stays 0, 0 when the node cannot be read.
    if (read_link(p, &pa)) {
        gvm_mdb_node_pos node{};
        if (gvm_rg_get_node(pa.parcel, gvm_rg_ring_direction(*p) ? pa.start_node : pa.end_node, &node) == 0) {
            m->head.x = node.x;
            m->head.y = node.y;
        }
    }
    // The pending length runs from the first link after j to the end of the picture's link.
    m->tail.pending_length = region_length;
    m->tail.pending_time = region_time;
    m->sign_entries[0] = {static_cast<uint16_t>(gvm_rg_ring_link(*p)), static_cast<uint8_t>(gvm_rg_ring_direction(*p)),
                          p->parcel};
    m->sign_entry_count = static_cast<uint16_t>(key_count);
    m->tail.junction_index = static_cast<int16_t>(p_index - 1);
    m->tail.exit_index = p_index;
    // The last junction's exit may lie beyond the picture's link; the compound then ends at that
    // exit.
    if (k > 0 && subs[k - 1].tail.exit_index > m->tail.exit_index) m->tail.exit_index = subs[k - 1].tail.exit_index;
    m->tail.start_index = k > 0 ? subs[k - 1].tail.junction_index : m->tail.junction_index;
    m->tail.leg = static_cast<int16_t>(gvm_rg_ring_leg(*j));
    // 8. Direction: the first sub-maneuver's when it enters a complex, else
    // from j's link to the picture's link.
    if (k > 0 && subs[0].head.type == GVM_RG_TYPE_ENTRY && (subs[0].head.sub_type & 0x1FF) == 4) {
        m->head.turn_class = subs[0].head.turn_class;
        m->tail.close_branch = subs[0].tail.close_branch;
    } else {
        m->tail.close_branch = 1;
        const int32_t angle = gvm_rg_turn_angle(&ja, static_cast<uint16_t>(gvm_rg_ring_direction(*j) ^ 1u), &pa,
                                                static_cast<uint16_t>(gvm_rg_ring_direction(*p)));
        uint32_t c = gvm_rg_turn_class(angle);
        // For a sharp turn the angle's own left or right is not relied on: the side look-up
        // decides, and if it fails the compound has no turn class.
        if (c == GVM_RG_TURN_CLASS_SHARP_RIGHT || c == GVM_RG_TURN_CLASS_SHARP_LEFT) {
            uint16_t side = 0;
            c = gvm_rg_side_of_link(&ja, static_cast<uint16_t>(gvm_rg_ring_direction(*j)), &pa,
                                    static_cast<uint16_t>(gvm_rg_ring_direction(*p)), &side) == 0
                    ? (side ? GVM_RG_TURN_CLASS_SHARP_RIGHT : GVM_RG_TURN_CLASS_SHARP_LEFT)
                    : GVM_RG_TURN_CLASS_NONE;
        }
        m->head.turn_class = c;
    }
    // 9. Names.
    char16_t road[GVM_RG_NAME_BYTES / 2]{};
    gvm_rg_get_road_name(j->parcel, static_cast<int32_t>(gvm_rg_ring_link(*j)), road, GVM_RG_NAME_BYTES);
    road[GVM_RG_NAME_BYTES / 2 - 1] = 0;
    std::memcpy(m->tail.previous_road_name, road, GVM_RG_NAME_BYTES);
    // The next name is looked up from the picture's link, while the previous name is that of j's
    // link.
    gvm_rg_read_next_road_name(g, p, m->head.next_road_name, GVM_RG_NAME_BYTES);
    return 0;
}
