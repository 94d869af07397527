// The road-arm builder: from one link at a junction, the road is followed
// through nodes of two links (and across parcel borders) while its links
// are short and alike, up to six links, inside one open block at a time.
// Every table index is read through the road network view: an index the
// tables do not hold ends the chain as an unreadable link does (-1).
#include <algorithm>

#include "engine/mapdb/roads/road_net_view.h"
#include "engine/nav/guidance/road_access.h"
#include "engine/nav/guidance/road_classes.h"

namespace {

// The merge test is strict: an arm of 49 m still takes another link, one of 50 m does not unless
// both are connectors.
constexpr uint32_t k_merge_below_m = 50;  // a record shorter than this takes the next link
constexpr uint32_t k_kind_connector = 4;  // passes through junction checks
constexpr uint32_t k_kind_slip = 8;
constexpr uint32_t k_node_special = 4;  // node type that ends a chain
constexpr uint32_t k_default_kmh = 60;
constexpr uint32_t k_length_bits = 0x7FFFF;

// Kinds that may take over the arm's kind in merge: one of them replaces a kind outside this set
// at once, but a kind inside it only when its link is the longest so far.
bool promotable(uint32_t kind) { return kind == 1 || kind == 2 || kind == 6 || kind == 7 || kind == 8 || kind == 10; }

// What the builder reads of one link, from the raw tables.
struct link_facts {
    uint32_t kind, length, speed, class3, nibble, bits4_7, bits9_11, direction_bits, bits26_28;
    uint32_t topology_flags;
    uint16_t start_node, end_node;
    int16_t start_heading, end_heading;
    bool has_sign;
    int16_t value_start, value_end;
    uint32_t branch;
    uint32_t road_id;
};

// Tests the index and both table rows before reading either record. On false *f is left as it was,
// so the caller must not use it.
bool read_facts(const gvm_road_net_view& v, int32_t n, link_facts* f) {
    if (!v.link_ok(n) || !v.link_at(n) || !v.topology_at(n)) return false;
    const gvm_link_entry e = v.link(n);
    const gvm_topology_record t = v.topology(n);
    f->kind = e.w1 & 0xF;
    f->length = gvm_link_value19(e);
    // A speed byte of 0 becomes 60, which class_of puts in the ordinary class when the class-3
    // flag is clear.
    f->speed = e.w1 >> 24 ? e.w1 >> 24 : k_default_kmh;
    f->class3 = (e.w1 >> 4) & 1;
    f->nibble = (e.w0 >> 6) & 0xF;
    f->bits4_7 = (e.w0 >> 10) & 0xF;
    f->bits9_11 = (e.w0 >> 14) & 7;
    f->direction_bits = e.w2 & 3;
    f->bits26_28 = e.w0 & 7;
    f->topology_flags = t.flags;
    f->start_node = static_cast<uint16_t>(t.start_node);
    f->end_node = static_cast<uint16_t>(t.end_node);
    f->start_heading = gvm_topology_whole_value(t.start_value);
    f->end_heading = gvm_topology_whole_value(t.end_value);
    gvm_link_detail d{};
    f->has_sign = v.sign(n, &d);
    f->value_start = f->has_sign ? d.value4 : int16_t{0};
    f->value_end = f->has_sign ? d.value6 : int16_t{0};
    // The branch number needs both a sign record and the topology flag. 0 means none, which lets
    // merge take a later link's number.
    f->branch = f->has_sign && (t.flags & GVM_TOPOLOGY_HAS_BRANCH) ? d.branch : 0u;
    f->road_id = t.road_id;
    return true;
}

// The shape-table kind of a link (bits 0-3 of its road record's attribute word).
uint32_t shape_kind(const gvm_road_net_view& v, int32_t n) {
    // Index 0 counts as not found here just as -1 does, and both give kind 0.
    const int32_t i = gvm_rg_find_link_index(&v, n);
    return i > 0 ? gvm_road_kind(v.road(i).attr) : 0u;
}

uint32_t class_of(uint32_t class3, uint32_t speed) {
    return class3 ? GVM_RG_CLASS_3 : gvm_rg_road_class_of_speed(speed);
}

// Brings a difference of headings to the shorter way round, -180..180: 10 - 350 = -340 becomes 20,
// and 190 becomes -170.
int16_t fold(int32_t d) {
    while (d > 180) d -= 360;
    while (d < -180) d += 360;
    return static_cast<int16_t>(d);
}

// Turns old by weight/total of the shorter way and returns 0..359. Old 350, toward 30, weight 60
// of 120: the fold gives 40, half of it is 20, and 370 wraps to 10. A total of 0 leaves the
// heading unturned and avoids the division.
int16_t turned(int16_t old, int16_t toward, int32_t weight, int32_t total) {
    int32_t h = old + (total ? fold(toward - old) * weight / total : 0);
    h %= 360;
    if (h < 0) h += 360;
    return static_cast<int16_t>(h);
}

uint32_t entry_length(const gvm_rg_arm_link& l) { return l.length_word & 0x7FFF; }
uint32_t entry_direction(const gvm_rg_arm_link& l) { return l.length_word >> 15; }
// Direction 1 runs from end to start, so such a link is left at its start node and its far heading
// is the start heading. near_heading mirrors this.
int16_t far_heading(const gvm_rg_arm_link& l) { return entry_direction(l) ? l.start_heading : l.end_heading; }
int16_t near_heading(const gvm_rg_arm_link& l) { return entry_direction(l) ? l.end_heading : l.start_heading; }

}  // namespace

// Reads links[0] without a test, so the record must hold at least one link. It starts from the
// entries' own headings, not the arm's, so a second run gives the same result.
void gvm_rg_arm_recompute_headings(gvm_rg_road_arm* arm) {
    const gvm_rg_arm_link* l = arm->links;
    const bool grows_at_end = entry_direction(l[0]) == 0;
    int16_t start = l[0].start_heading, end = l[0].end_heading;
    uint16_t acc = static_cast<uint16_t>(entry_length(l[0]));
    int32_t i = 1;
    for (; i < arm->link_count && l[i].parcel == l[0].parcel; ++i) {
        (grows_at_end ? end : start) = far_heading(l[i]);
        acc = static_cast<uint16_t>(acc + entry_length(l[i]));
    }
    while (i < arm->link_count) {
        const int32_t first = i;
        int32_t length = 0;
        for (; i < arm->link_count && l[i].parcel == l[first].parcel; ++i)
            length += static_cast<int32_t>(entry_length(l[i]));
        // The last link of the run points onward, the first one back. With 30 m so far ending at
        // 350 and a run of 10 m whose far heading is 30, the end turns by 40 * 10 / 40 = 10 and
        // becomes 0.
        const int16_t growing = far_heading(l[i - 1]);
        const int16_t other = near_heading(l[first]);
        const int32_t total = acc + length;
        if (grows_at_end) {
            end = turned(end, growing, length, total);
            start = turned(start, other, length, total);
        } else {
            start = turned(start, growing, length, total);
            end = turned(end, other, length, total);
        }
        acc = static_cast<uint16_t>(acc + length);
    }
    arm->start_heading = start;
    arm->end_heading = end;
}

namespace {

// Sign values are written only for a signed link, so the record must come in cleared. The start
// and end nodes follow the link's own ends, not the travel direction.
void first_link(gvm_rg_road_arm* arm, uint32_t parcel, int32_t n, uint16_t dir, const link_facts& f) {
    arm->word_a = (f.topology_flags >> 16) | (f.nibble << 16) | (f.bits4_7 << 20) | ((f.topology_flags & 0xF) << 24) |
                  (((f.topology_flags >> 8) & 0xF) << 28);
    arm->word_b = f.kind | ((f.length & k_length_bits) << 4) | ((f.speed & 0xFF) << 23) | (f.class3 << 31);
    arm->word_c =
        f.bits9_11 | (f.direction_bits << 3) | (uint32_t{dir} << 7) | (f.bits26_28 << 8) | ((f.branch & 0x3FF) << 17);
    arm->road_id = f.road_id;
    if (f.has_sign) {
        arm->start_value = f.value_start;
        arm->end_value = f.value_end;
    }
    arm->start_heading = f.start_heading;
    arm->end_heading = f.end_heading;
    // The entry has 15 bits of length beside the direction bit; word_b keeps the length in 19
    // bits, and the arm's total is read from there.
    arm->links[0] = {parcel, static_cast<uint16_t>(n), static_cast<uint16_t>((f.length & 0x7FFF) | (dir ? 0x8000 : 0)),
                     f.start_heading, f.end_heading};
    arm->link_count = 1;
    arm->start_node = {parcel, f.start_node};
    arm->end_node = {parcel, f.end_node};
}

bool merges(const gvm_rg_road_arm* arm, const link_facts& f, uint32_t node_attr) {
    const uint32_t kind = gvm_rg_arm_kind(*arm);
    // Two connectors join whatever their length, signs, node type or road class.
    if (kind == k_kind_connector && f.kind == k_kind_connector) return true;
    const bool link_signed = f.has_sign && (f.value_start > 0 || f.value_end > 0);
    // The length tested is that of the arm so far, not of the new link: an arm of 40 m can take a
    // link of 3000 m, and at 3040 m it stops growing unless connectors meet.
    return gvm_rg_arm_length(*arm) < k_merge_below_m && kind != k_kind_slip && f.kind != k_kind_slip &&
           arm->start_value <= 0 && arm->end_value <= 0 && !link_signed && gvm_node_kind(node_attr) != k_node_special &&
           class_of(gvm_rg_arm_class3(*arm), gvm_rg_arm_speed(*arm)) == class_of(f.class3, f.speed);
}

void merge(gvm_rg_road_arm* arm, const gvm_road_net_view& v, uint32_t parcel, int32_t n, uint16_t dir,
           const link_facts& f, uint32_t* longest) {
    // The first link's travel direction fixes the side on which the arm grows, while dir belongs
    // to the new link alone. The two differ where neighbouring links are stored in opposite
    // directions.
    const bool grows_at_end = gvm_rg_arm_direction(*arm) == 0;
    const uint16_t far_node = dir ? f.start_node : f.end_node;
    (grows_at_end ? arm->end_node : arm->start_node) = {parcel, far_node};
    if (f.has_sign) (grows_at_end ? arm->end_value : arm->start_value) = dir ? f.value_start : f.value_end;
    uint32_t kind = gvm_rg_arm_kind(*arm);
    // A connector gives way to whatever kind follows, and a kind outside the promotable set to one
    // inside it: 4 then 3 gives 3, 3 then 6 gives 6, but 6 then 3 stays 6.
    if (kind != f.kind && (kind == k_kind_connector || (!promotable(kind) && promotable(f.kind)))) kind = f.kind;
    const int32_t position = arm->link_count;
    uint32_t speed = gvm_rg_arm_speed(*arm);
    // Strictly longer, so of two equal links the earlier one goes on describing the arm.
    if (f.length > *longest) {
        *longest = f.length;
        arm->word_a = (arm->word_a & 0xFFFF) | (f.nibble << 16) | (shape_kind(v, n) << 20) |
                      ((f.topology_flags & 0xF) << 24) | (((f.topology_flags >> 8) & 0xF) << 28);
        // The mask clears the fields that describe the longest link; the first link's direction
        // bits, the travel direction and the branch number survive.
        arm->word_c = (arm->word_c & ~(7u | (7u << 8) | (0x3Fu << 11))) | f.bits9_11 | (f.bits26_28 << 8) |
                      (static_cast<uint32_t>(position) << 11);
        speed = f.speed & 0xFF;
        if (kind != f.kind && promotable(kind) && promotable(f.kind)) kind = f.kind;
    }
    arm->links[position] = {parcel, static_cast<uint16_t>(n),
                            static_cast<uint16_t>((f.length & 0x7FFF) | (dir ? 0x8000 : 0)), f.start_heading,
                            f.end_heading};
    // The first non-zero branch number stays, since a second one ORed in would mix the bits of
    // both.
    if (gvm_rg_arm_branch(*arm) == 0) arm->word_c |= (f.branch & 0x3FF) << 17;
    // Capped at 19 bits, because a larger sum would spill into the speed field above it.
    const uint32_t total = std::min<uint32_t>(gvm_rg_arm_length(*arm) + f.length, k_length_bits);
    arm->word_b = kind | (total << 4) | (speed << 23) | (arm->word_b & 0x80000000u);
    ++arm->link_count;
}

// The next link beyond an ordinary node of two links: the connection that
// is not the current link.  false when the node has other than two links.
// Connections the tables do not hold give -1 through *bad.
bool next_at_node(const gvm_road_net_view& v, uint16_t node, int32_t current, int32_t* next, uint16_t* dir, bool* bad) {
    const gvm_node_record nr = v.node(node);
    if (gvm_node_link_count(nr.attr) != 2) return false;
    for (uint32_t i = 0; i < 2; ++i) {
        const uint8_t* c = v.connection_at(nr.first_connection + i);
        if (!c) {
            *bad = true;
            return false;
        }
        const gvm_connection cn = gvm_read_connection(c);
        // Skips the way back. A link that meets the node with both its ends has no other
        // connection, so the loop runs out and gives false.
        if (cn.link == current) continue;
        *next = cn.link;
        *dir = cn.end_flag & 1;
        return true;
    }
    return false;
}

}  // namespace

// Each pass handles one link: read it, start the arm or merge it, then go through its far node to
// the n and dir of the next pass. An error after the first link leaves the links merged so far in
// the record.
int32_t gvm_rg_build_road_arm(gvm_rg_road_arm* arm, uint32_t parcel, int32_t link, uint16_t direction,
                              gvm_rg_arm_node* far) {
    if (!arm) return -1;
    gvm_road_net_view v;
    int32_t r = v.open(parcel);
    if (r != GVM_MDB_OK) return r;
    // An open without data returns 0 with the record untouched, so a cleared one still has
    // link_count 0.
    if (!v.b.data) return 0;
    if (v.link_count() <= 0) return -1;
    uint32_t here = v.b.parcel_id;
    int32_t n = link;
    uint16_t dir = direction ? 1 : 0;
    uint32_t longest = 0;
    uint32_t node_attr = 0;
    int32_t result = 0;
    for (;;) {
        link_facts f{};
        if (!read_facts(v, n, &f)) {
            result = -1;
            break;
        }
        const uint16_t far_node = dir ? f.start_node : f.end_node;
        if (arm->link_count == 0) {
            first_link(arm, here, n, dir, f);
            longest = f.length;
            if (far) *far = {here, far_node};
            // Beyond 50 m a link that is no connector can take no other, so the walk ends before
            // the node is read. At exactly 50 m it goes on, and merges refuses the next link.
            if (f.length > k_merge_below_m && f.kind != k_kind_connector) break;
        } else {
            if (!merges(arm, f, node_attr)) break;
            merge(arm, v, here, n, dir, f, &longest);
            if (far) *far = {here, far_node};
            // Leaving here keeps merge from writing past the links array.
            if (arm->link_count >= GVM_RG_ARM_LINKS) break;
        }
        // Through the far node to the next link.
        if (!v.node_ok(far_node) || !v.node_at(far_node)) {
            result = -1;
            break;
        }
        const gvm_node_record nr = v.node(far_node);
        node_attr = nr.attr;
        bool bad = false;
        if (!gvm_node_is_border(nr.attr)) {
            if (!next_at_node(v, far_node, n, &n, &dir, &bad)) {
                if (bad) result = -1;
                break;
            }
            continue;
        }
        uint32_t peer_parcel = 0;
        uint16_t peer = 0;
        // A peer that is not found ends the road with result 0. Its parcel and number are copied
        // out now because the block is closed next.
        if (gvm_rg_border_node_peer_in_block(&v, far_node, &peer_parcel, &peer) != 0) break;
        v.close();
        r = v.open(peer_parcel);
        if (r != GVM_MDB_OK) {
            result = r;
            break;
        }
        here = v.b.parcel_id;
        if (v.node_count() <= 0 || !v.node_ok(peer) || !v.node_at(peer)) {
            result = -1;
            break;
        }
        const gvm_node_record pr = v.node(peer);
        // The node type that merges tests in the next pass is thus the neighbour's, not the border
        // node's.
        node_attr = pr.attr;
        // A peer of one link continues the road; more (or none) end it.
        if (gvm_node_link_count(pr.attr) != 1) break;
        const uint8_t* c = v.connection_at(pr.first_connection);
        if (!c) {
            result = -1;
            break;
        }
        const gvm_connection cn = gvm_read_connection(c);
        n = cn.link;
        dir = cn.end_flag & 1;
    }
    if (arm->link_count >= 2) gvm_rg_arm_recompute_headings(arm);
    return result;
}
