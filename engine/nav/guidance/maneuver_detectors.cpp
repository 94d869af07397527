// The maneuver detectors and their chain: class changes, side-road passes,
// nibble-3 junctions, kind-10 junction complexes, kind-1 entries and
// special nodes, special links, plain turns, turn items and arrivals.
#include "engine/nav/guidance/maneuver_detectors.h"

#include <algorithm>
#include <cstring>

#include "engine/mapdb/dataset/map_dataset.h"
#include "engine/mapdb/roads/road_network.h"
#include "engine/nav/guidance/guidance_hooks.h"
#include "engine/nav/guidance/guidance_options.h"
#include "engine/nav/guidance/junction_analysis.h"
#include "engine/nav/guidance/road_access.h"
#include "engine/nav/guidance/route_ring.h"

namespace {

constexpr uint32_t k_kind_main = 1;
constexpr uint32_t k_kind_side = 6;
constexpr uint32_t k_kind_slip = 8;
constexpr int32_t k_slip_straight = 20;  // degrees: a slip road's way on this near straight turns to no side
constexpr uint32_t k_kind_complex = 10;
constexpr uint32_t k_node_special = 4;   // node type of a special node
constexpr uint32_t k_node_facility = 7;  // node type of a class-3 facility
// Names travel as 40-byte fields but are handled as 16-bit units, so every array of this size
// holds 20 units including the terminating zero.
constexpr int32_t k_name_units = GVM_RG_NAME_BYTES / 2;
constexpr int32_t k_twin_arm_limit = 100;

bool main_kind(uint32_t k) { return k == 1 || k == 2; }
bool named_kind(uint32_t k) { return k == 1 || k == 2 || k == 6; }
bool ramp_kind(uint32_t k) { return k == 3 || k == 5 || k == 7; }
uint32_t kind_of(const gvm_rg_ring_entry* e) { return gvm_rg_ring_kind(*e); }

// An option that cannot be read counts as off, the same as one stored as zero.
bool option_on(gvm_app_context* ctx, int32_t id) {
    intptr_t v = 0;
    return gvm_rg_get_option(ctx, id, &v) == 0 && v != 0;
}

// Gives -1 for a null entry or when there is no guidance state, so a maneuver made without an exit
// entry carries -1 as its exit index.
int16_t index_of(gvm_app_context* ctx, const gvm_rg_ring_entry* e) {
    gvm_rg_state* g = gvm_rg_state_of(ctx);
    return g && e ? gvm_rg_ring_index_of(&g->ring, e) : int16_t{-1};
}

const gvm_rg_ring_entry* next_of(gvm_app_context* ctx, const gvm_rg_ring_entry* e) {
    gvm_rg_state* g = gvm_rg_state_of(ctx);
    return g && e ? gvm_rg_ring_next(&g->ring, e) : nullptr;
}

// Null is accepted and simply fails. Callers depend on this to pass the result of next_of straight
// in, as long as they test this result before they dereference the entry.
bool read_link(const gvm_rg_ring_entry* e, gvm_mdb_link_attr* a) {
    return e && gvm_mdb_read_link_attributes(e->parcel, static_cast<int32_t>(gvm_rg_ring_link(*e)), a) == GVM_MDB_OK;
}

// The entry's far node in its travel direction.
bool far_node(const gvm_rg_ring_entry* e, gvm_mdb_node_pos* node, uint16_t* number = nullptr) {
    gvm_mdb_link_attr a{};
    if (!read_link(e, &a)) return false;
    // A nonzero direction means the link is travelled from its end node, so the node reached is
    // the start node. Swapping the two would put the junction at the near end of the link.
    const uint16_t n = gvm_rg_ring_direction(*e) ? a.start_node : a.end_node;
    if (number) *number = n;
    return gvm_rg_get_node(a.parcel, n, node) == GVM_MDB_OK;
}

uint32_t node_links(const gvm_mdb_node_pos& n) { return gvm_node_link_count(n.attr); }

// A node and its twin across a parcel border (the node itself when none).
struct node_pair {
    uint32_t parcel = 0, twin_parcel = 0;
    uint16_t node = 0, twin = 0;
    // Both halves are set to the same node first, so when no twin is found the pair still matches
    // that one node and is() needs no special case. On false the pair must not be used for a
    // border test, since no twin was looked up.
    bool read(uint32_t p, uint16_t n) {
        parcel = twin_parcel = p;
        node = twin = n;
        gvm_mdb_node_pos pos{};
        if (gvm_rg_get_node(p, n, &pos) != GVM_MDB_OK) return false;
        gvm_mdb_node_pos other = pos;
        if (gvm_rg_get_twin_node(&pos, &other) == 0) {
            twin_parcel = other.parcel;
            twin = static_cast<uint16_t>(gvm_node_number(other.attr));
        }
        return true;
    }
    bool is(uint32_t p, uint16_t n) const { return (p == parcel && n == node) || (p == twin_parcel && n == twin); }
    // The direction in which a link at the node leaves it: 0 from its start node.
    uint16_t leaving(const gvm_mdb_link_attr& a) const { return is(a.parcel, a.start_node) ? 0 : 1; }
};

// The road name of a ring entry's link into a 40-byte field.
void road_name_of(const gvm_rg_ring_entry* e, uint8_t* out) {
    std::memset(out, 0, GVM_RG_NAME_BYTES);
    if (!e) return;
    char16_t name[k_name_units]{};
    // The lookup's result is not needed: the buffer starts zeroed, so a road without a name leaves
    // an empty one. The last unit is then forced to zero, which keeps the copied field terminated
    // even when the name fills it.
    gvm_rg_get_road_name(e->parcel, static_cast<int32_t>(gvm_rg_ring_link(*e)), name, GVM_RG_NAME_BYTES);
    name[k_name_units - 1] = 0;
    std::memcpy(out, name, GVM_RG_NAME_BYTES);
}

void clear_compound(gvm_rg_maneuver* m) {
    m->picture_parcel = m->picture_node = m->picture_road_id = 0;
    m->picture_attr_low = 0;
    m->picture_attr_high = 0;
    m->compound_first_index = 0;
    m->sub_count = 0;
    std::memset(m->subs, 0, sizeof m->subs);
}

// A detector starts over on the record: what the caller put in (distance,
// time, pending sums, close-branch flag) stays, the rest is cleared.
void begin(gvm_rg_maneuver* m) {
    const int32_t distance = m->head.distance, time = m->head.time;
    const int32_t pl = m->tail.pending_length, pt = m->tail.pending_time;
    const uint16_t close = m->tail.close_branch;
    std::memset(m, 0, sizeof *m);
    m->head.distance = distance;
    m->head.time = time;
    m->tail.pending_length = pl;
    m->tail.pending_time = pt;
    m->tail.close_branch = close;
}

// The fields every made maneuver gets unless its detector says otherwise.
void common_fields(gvm_app_context* ctx, const gvm_rg_ring_entry* j, const gvm_rg_ring_entry* x,
                   const gvm_rg_road_arm* arms, int32_t e, gvm_rg_maneuver* m) {
    // Detectors call this first and then overwrite what differs for them. The order matters,
    // because the exit index, the pending sums, the turn class and the active flag are all written
    // here. The arms are indexed by e without a check, so a caller whose e may be out of range
    // passes null arms, and the turn class then stays as begin left it.
    m->head.active = 1;
    m->head.on_ring = 1;
    gvm_mdb_node_pos node{};
    if (far_node(j, &node)) {
        m->head.x = node.x;
        m->head.y = node.y;
    }
    m->tail.leg = static_cast<int16_t>(gvm_rg_ring_leg(*j));
    m->tail.junction_index = m->tail.start_index = index_of(ctx, j);
    m->tail.exit_index = index_of(ctx, x);
    // The sums are zeroed on the assumption that the exit follows the junction directly. A
    // detector that walked over links in between stores its own length and time after this call.
    m->tail.pending_length = m->tail.pending_time = 0;
    if (arms) m->head.turn_class = arms[e].refined_turn_class;
    road_name_of(j, m->tail.previous_road_name);
    // Without an exit entry the next road name stays empty from begin.
    if (x) gvm_rg_read_next_road_name(gvm_rg_state_of(ctx), x, m->head.next_road_name, GVM_RG_NAME_BYTES);
}

// The side test of two ring entries' links as travelled.
uint32_t class_by_side(const gvm_rg_ring_entry* a, const gvm_rg_ring_entry* b, uint32_t right, uint32_t left) {
    // The two reads come first in the condition so that a null or unreadable entry ends the test
    // before its direction is dereferenced. All failures give the NONE class, not a side.
    gvm_mdb_link_attr la{}, lb{};
    uint16_t side = 0;
    if (!read_link(a, &la) || !read_link(b, &lb) ||
        gvm_rg_side_of_link(&la, static_cast<uint16_t>(gvm_rg_ring_direction(*a)), &lb,
                            static_cast<uint16_t>(gvm_rg_ring_direction(*b)), &side) != 0)
        return GVM_RG_TURN_CLASS_NONE;
    return side ? right : left;
}

// The turn angle from arm `from` (taken as the arrival) to arm `to`.
int32_t angle_between(const gvm_rg_road_arm& from, const gvm_rg_road_arm& to) {
    // An arm's heading points away from the junction, so the heading of a car arriving along it is
    // the opposite one. With from at 30 the arrival is 30 - 180 + 360 = 210; an arm at 210 then
    // gives 0, straight on, and the arm at 30 itself gives 30 - 210 + 360 = 180, turning back.
    int32_t arrival = gvm_rg_arm_heading(from) - 180;
    if (arrival < 0) arrival += 360;
    int32_t a = gvm_rg_arm_heading(to) - arrival % 360;
    if (a < 0) a += 360;
    return a % 360;
}

// The road-arm record of the entry's link leaving the node it ends at
// (back along the entry) or starts from (along it).
bool arm_of_entry(const gvm_rg_ring_entry* e, bool backward, gvm_rg_road_arm* arm) {
    *arm = gvm_rg_road_arm{};
    // The direction bit is flipped for the backward case, because an arm must lead away from its
    // node: an entry travelled with direction 0 leaves its far node with direction 1. An arm
    // without links is refused, so callers may read links[0] after success.
    const uint16_t dir = static_cast<uint16_t>(gvm_rg_ring_direction(*e) ^ (backward ? 1u : 0u));
    return gvm_rg_build_road_arm(arm, e->parcel, static_cast<int32_t>(gvm_rg_ring_link(*e)), dir) == 0 &&
           arm->link_count > 0;
}

// The sign text of an arm's link (bit 7 of word C as the part) into a field.
void arm_sign_text(const gvm_rg_road_arm& arm, const gvm_rg_arm_link& link, uint8_t* out, int16_t size) {
    std::memset(out, 0, static_cast<size_t>(size));
    gvm_rg_get_link_sign_text(link.parcel, link.link, static_cast<uint16_t>(gvm_rg_arm_direction(arm)), out, size);
}

const gvm_rg_arm_link& longest_of(const gvm_rg_road_arm& a) {
    // The stored index is checked against the link count and falls back to the first link, so the
    // arm must hold at least one link.
    const uint32_t at = gvm_rg_arm_longest(a);
    return a.links[at < static_cast<uint32_t>(a.link_count) ? at : 0];
}

}  // namespace

int32_t gvm_rg_is_skippable_link(uint32_t kind, uint32_t length) {
    // A kind-10 link is not skippable however short it is, since skipping it would hide a junction
    // complex. So kind 1 with length 9 gives 1, kind 4 with length 300 gives 1, and kind 10 with
    // length 5 gives 0.
    return (kind == 4 || length < 10) && kind != k_kind_complex ? 1 : 0;
}
int32_t gvm_rg_is_main_road_kind(uint32_t kind) { return main_kind(kind) ? 1 : 0; }
int32_t gvm_rg_is_destination_maneuver(const gvm_rg_maneuver* m) {
    // Only the low nine bits of the sub type are the code; a complex entry packs its exit number
    // and arm count above them, so every test of the code needs the mask. For arrivals the code is
    // 0 at the destination and the leg number plus one at a via point.
    return m && m->head.type == GVM_RG_TYPE_ARRIVAL && (m->head.sub_type & 0x1FF) == 0 && m->head.on_ring == 1;
}
int32_t gvm_rg_has_no_junction_view(const gvm_rg_maneuver* m) {
    if (!m) return 0;
    const uint32_t s = m->head.sub_type & 0x1FF;
    return m->head.type == GVM_RG_TYPE_ARRIVAL || (m->head.type == GVM_RG_TYPE_SPECIAL && (s == 0 || s == 2));
}
int32_t gvm_rg_is_minor_item(const gvm_rg_maneuver* m) {
    if (!m) return 0;
    uint32_t type = m->head.type, s = m->head.sub_type & 0x1FF;
    // A compound of exactly one part is judged by that part, so wrapping a minor item does not
    // make it a major one. With two or more parts the compound's own code 1 stands, and the answer
    // is 0.
    if (type == GVM_RG_TYPE_SPECIAL && s == 1 && m->sub_count == 1) {
        type = m->subs[0].head.type;
        s = m->subs[0].head.sub_type & 0x1FF;
    }
    return type == GVM_RG_TYPE_SPECIAL && (s == 0 || s == 2);
}
int32_t gvm_rg_is_compound_maneuver(const gvm_rg_maneuver* m) {
    return m && m->head.type == GVM_RG_TYPE_SPECIAL && (m->head.sub_type & 0x1FF) == 1;
}
int32_t gvm_rg_is_via_arrival(const gvm_rg_maneuver* m) {
    return m && m->head.type == GVM_RG_TYPE_ARRIVAL && (m->head.sub_type & 0x1FF) >= 1;
}
int32_t gvm_rg_is_road_name_item(const gvm_rg_maneuver* m) {
    return m && m->head.type == GVM_RG_TYPE_SPECIAL && (m->head.sub_type & 0x1FF) == 2;
}
int32_t gvm_rg_is_camera_item(const gvm_rg_maneuver* m) {
    return m && m->head.type == GVM_RG_TYPE_SPECIAL && (m->head.sub_type & 0x1FF) == 3;
}

// Counts the ways on from the entry's far node, leaving out the link it arrives by and links that
// may not be driven away from the node. A plain continuation therefore gives 1, a dead end 0, and
// an unreadable entry or node -1, which a caller testing for more than 1 treats like no branch.
int32_t gvm_rg_count_node_branches(const gvm_rg_ring_entry* entry) {
    if (!entry) return -1;
    gvm_mdb_link_attr own{};
    if (!read_link(entry, &own)) return -1;
    const uint16_t number = gvm_rg_ring_direction(*entry) ? own.start_node : own.end_node;
    gvm_mdb_link_ref refs[GVM_RG_NODE_LINKS + 1];
    int32_t listed = 0;
    // A status other than OK is still accepted when the list came back full; the count then covers
    // just the links that fitted.
    if (gvm_mdb_links_at_node(own.parcel, number, GVM_RG_NODE_LINKS, &listed, refs) != GVM_MDB_OK &&
        listed < GVM_RG_NODE_LINKS)
        return -1;
    listed = std::clamp(listed, 0, GVM_RG_NODE_LINKS);
    node_pair here;
    if (!here.read(own.parcel, number)) return -1;
    int32_t branches = 0;
    for (int32_t i = 0; i < listed; ++i) {
        gvm_mdb_link_attr a{};
        if (gvm_mdb_read_link_attributes(refs[i].parcel, refs[i].link, &a) != GVM_MDB_OK) continue;
        if (a.parcel == own.parcel && a.link == own.link) continue;
        // Leaving from the end node means travelling against the link.
        const uint32_t oneway = a.word_c & 3;
        const bool from_start = here.leaving(a) == 0;
        // The two low bits allow both directions at 0, only start to end at 1, only end to start
        // at 2, and neither at 3. A link with code 1 that ends here is therefore not a way on.
        if (oneway == 0 || (oneway == 1 && from_start) || (oneway == 2 && !from_start)) ++branches;
    }
    return branches;
}

// The order of i and j matters: j must be the arm right after i, or the last arm when i is 0. Two
// arms that both carry a branch number are decided by that number alone, before adjacency, heading
// or name is looked at.
int32_t gvm_rg_is_twin_arm(const gvm_rg_road_arm* arms, int32_t count, int32_t i, int32_t j, int32_t limit) {
    if (!arms || i < 0 || j < 0 || i >= count || j >= count || i == j) return 0;
    const gvm_rg_road_arm& a = arms[i];
    const gvm_rg_road_arm& b = arms[j];
    if (gvm_rg_arm_branch(a) && gvm_rg_arm_branch(b)) return gvm_rg_arm_branch(a) == gvm_rg_arm_branch(b) ? 1 : 0;
    if (!(j == i + 1 || (i == 0 && j == count - 1))) return 0;
    if (gvm_rg_fold_angles(gvm_rg_arm_heading(a), gvm_rg_arm_heading(b)) > limit) return 0;
    const uint32_t k1 = (a.word_c >> 3) & 3, k2 = (b.word_c >> 3) & 3;
    if ((k1 != 1 && k1 != 2) || (k2 != 1 && k2 != 2)) return 0;
    // Exactly one of code and direction must differ, which is what one carriageway leading in and
    // one leading out look like. Codes 1 and 1 with directions 0 and 1 go on; codes 1 and 2 with
    // directions 0 and 1 describe two arms running the same way and are refused.
    if ((k1 != k2) == (gvm_rg_arm_direction(a) != gvm_rg_arm_direction(b))) return 0;
    // Nearly parallel arms need no name to be a pair. From 6 degrees up to the limit, two names
    // must be equal, one name alone refuses the pair, and two nameless arms pass only when the
    // first cannot be driven away from the junction and the second can.
    if (gvm_rg_fold_angles(gvm_rg_arm_heading(a), gvm_rg_arm_heading(b)) < 6) return 1;
    char16_t na[k_name_units], nb[k_name_units];
    gvm_rg_arm_name(a, na);
    gvm_rg_arm_name(b, nb);
    if (na[0] && nb[0]) return std::memcmp(na, nb, sizeof na) == 0 ? 1 : 0;
    if (!na[0] && !nb[0]) return !gvm_rg_is_arm_passable(&a) && gvm_rg_is_arm_passable(&b) ? 1 : 0;
    return 0;
}

const gvm_rg_ring_entry* gvm_rg_find_maneuver_link(gvm_app_context* ctx, const gvm_rg_ring_entry* j,
                                                   const gvm_rg_ring_entry* exit) {
    // The entry j is the answer when no node before the exit qualifies, so the result is null only
    // if j is.
    const gvm_rg_ring_entry* best = j;
    int32_t deviation = 0;
    for (const gvm_rg_ring_entry* l = j; l && l != exit; l = next_of(ctx, l)) {
        const gvm_rg_ring_entry* n = next_of(ctx, l);
        if (!n) break;
        gvm_mdb_node_pos node{};
        // A node with two links or fewer offers no choice, so a bend there is not where the driver
        // has to act.
        if (!far_node(l, &node) || node_links(node) <= 2) continue;
        gvm_mdb_link_attr a{}, b{};
        if (!read_link(l, &a) || !read_link(n, &b)) continue;
        const int32_t angle = gvm_rg_turn_angle(&a, static_cast<uint16_t>(gvm_rg_ring_direction(*l) ^ 1u), &b,
                                                static_cast<uint16_t>(gvm_rg_ring_direction(*n)));
        // The first clear turn ends the search, even if a sharper one follows. Below that the
        // largest deviation wins and the earlier link is kept on a tie: angles of 20 and then 310
        // fold to 20 and 50, so the second link is taken, while 290 folds to 70 and returns at
        // once.
        if (angle >= 61 && angle <= 299) return l;
        const int32_t d = gvm_rg_fold_angles(angle, 0);
        if (d > deviation) {
            deviation = d;
            best = l;
        }
    }
    return best;
}

int32_t gvm_rg_detect_class_change(gvm_app_context* ctx, const gvm_rg_ring_entry* j, const gvm_rg_ring_entry* x,
                                   gvm_rg_road_arm* arms, int32_t n, int32_t e, gvm_rg_maneuver* m) {
    // These checks come before begin, so a call with unusable arguments leaves the record as it
    // was. Later failures return a partly filled record, whose content counts only after a result
    // of 0.
    if (!ctx || !j || !x || !arms || !m || n < 1 || e < 0 || e >= n) return -1;
    begin(m);
    // 1.
    if (kind_of(j) == k_kind_slip || kind_of(j) == k_kind_complex || kind_of(x) == k_kind_slip) return -1;
    gvm_mdb_link_attr ja{}, xa{};
    gvm_mdb_node_pos node{};
    if (!read_link(j, &ja) || !read_link(x, &xa) || !far_node(j, &node)) return -1;
    const uint32_t c1 = gvm_rg_road_class_of_ring_entry(j), c2 = gvm_rg_road_class_of_ring_entry(x);
    const bool c1_low = c1 != GVM_RG_CLASS_3, c2_low = c2 != GVM_RG_CLASS_3;
    const uint32_t k0 = gvm_rg_arm_kind(arms[0]), ke = gvm_rg_arm_kind(arms[e]);
    bool signed_exit = false;
    if (c1_low && !c2_low) {
        // 2. Onto a class-3 road.
        m->head.type = GVM_RG_TYPE_ENTRY;
    } else if (c1_low && c2_low) {
        // 3. Through connectors onto a class-3 road.
        if (node_links(node) < 3 || named_kind(kind_of(x))) return -1;
        int32_t length = 0, time = 0;
        const gvm_rg_ring_entry* w = next_of(ctx, j);
        // Each connector up to the next kind 1 or 2 link must leave just one way on, and together
        // they must stay within the walk limit; otherwise the entry is not the plain consequence
        // of taking this junction.
        for (; w && !main_kind(kind_of(w)); w = next_of(ctx, w)) {
            length += static_cast<int32_t>(gvm_rg_ring_length(*w));
            time += static_cast<int32_t>(gvm_rg_ring_time(*w));
            if (length > GVM_RG_WALK_LIMIT_M) return -1;
            if (gvm_rg_count_node_branches(w) > 1) return -1;
        }
        // The route data ended before the road beyond the connectors was known. This code stops
        // the detector chain, so no later detector settles the junction on half the picture.
        if (!w) return GVM_RG_DETECT_RING_ENDS;
        if (gvm_rg_road_class_of_ring_entry(w) != GVM_RG_CLASS_3) return -1;
        m->head.type = GVM_RG_TYPE_ENTRY;
        common_fields(ctx, j, x, arms, e, m);
        // The exit lies beyond the connectors, so it replaces x, and the walked length and time go
        // with it. All three would be lost if they were stored before the common fields.
        m->tail.exit_index = index_of(ctx, w);
        m->tail.pending_length = length;
        m->tail.pending_time = time;
        return 0;
    } else if (main_kind(k0) && (ke == 5 || c2_low)) {
        // 4. Off the class-3 road.
        m->head.type = GVM_RG_TYPE_EXIT;
        signed_exit = true;
    } else if (main_kind(k0) && gvm_node_kind(node.attr) == k_node_facility) {
        // 5. A facility of the class-3 road.
        m->head.type = GVM_RG_TYPE_FACILITY;
        common_fields(ctx, j, x, arms, e, m);
        // The common fields have just made the record active, so the option is applied afterwards.
        // Taking a ramp into the facility makes it active whatever the option says, because the
        // route then really leaves the road there.
        m->head.active = option_on(ctx, 101) ? 1 : 0;
        if (ramp_kind(ke)) {
            m->head.sub_type = 1;
            m->head.active = 1;
        }
        gvm_rg_get_node_name(&node, m->head.text, GVM_RG_TEXT_BYTES);
        return 0;
    } else {
        // 6. A fork of the class-3 road.
        int32_t counted = 0;
        uint32_t first_ramp = 0;
        // Counting starts at the exit, so the arrival arm is left out unless the route turns back
        // onto it.
        for (int32_t k = e; k < n; ++k) {
            const gvm_rg_road_arm& a = arms[k];
            // An arm that cannot be driven still counts while it lies within 80 degrees of
            // straight on: one at 300 folds to 60 and is counted, one at 100 is not.
            if (!gvm_rg_is_arm_passable(&a) && gvm_rg_fold_angles(a.turn_angle, 0) > 80) continue;
            ++counted;
            const uint32_t kind = gvm_rg_arm_kind(a);
            if (!first_ramp && (kind == 3 || kind == 5)) first_ramp = kind;
        }
        // A fork needs two counted arms, a route that stays on class 3, and a ramp of kind 3 or 5
        // among them. The first such ramp in arm order supplies the sub type.
        if (counted < 2 || c2 != GVM_RG_CLASS_3 || !first_ramp) return -1;
        if (e == 0 && arms[0].refined_turn_class == GVM_RG_TURN_CLASS_SHARP_LEFT) return -1;
        m->head.type = GVM_RG_TYPE_FORK;
        m->head.sub_type = first_ramp;
        signed_exit = true;
    }
    common_fields(ctx, j, x, arms, e, m);
    if (signed_exit) {
        // 7. A significant fork of three arms gets the fork picture; the
        // sign text of the exit ramp (or of the road beside the exit).  A
        // fork of the class-3 road neither significant nor signed is no
        // maneuver; every other one is made active, as the common fields say.
        bool significant = false;
        if (n == 3 && gvm_rg_check_turn_significance(m->tail.close_branch, arms, n, e) == 0) {
            significant = true;
            gvm_rg_set_fork_picture(arms, n, e, m);
        }
        // When the exit is no ramp, the sign is taken from the arm after it, and there is none if
        // the exit is the last arm. The text then stays empty, which lets an insignificant fork be
        // dropped below.
        const gvm_rg_road_arm* signed_arm = ramp_kind(ke) ? &arms[e] : e + 1 < n ? &arms[e + 1] : nullptr;
        if (signed_arm)
            arm_sign_text(*signed_arm, longest_of(*signed_arm), m->head.text, static_cast<int16_t>(GVM_RG_TEXT_BYTES));
        // Both bytes of the first 16-bit unit are tested, because a character can have one zero
        // byte and still be text.
        if (m->head.type == GVM_RG_TYPE_FORK && !significant && m->head.text[0] == 0 && m->head.text[1] == 0) return -1;
    }
    return 0;
}

int32_t gvm_rg_detect_side_road_pass(gvm_app_context* ctx, const gvm_rg_ring_entry* j, const gvm_rg_ring_entry* x,
                                     gvm_rg_road_arm* arms, int32_t n, int32_t e, gvm_rg_maneuver* m) {
    if (!ctx || !j || !m) return -1;
    begin(m);
    // 1.
    if (kind_of(j) == k_kind_complex) return -1;
    gvm_mdb_node_pos node{};
    if (!far_node(j, &node) || node_links(node) < 3) return -1;
    // 2. Leaving the main road, or joining it from its side road.
    gvm_rg_road_arm own{};
    // The arm is built backwards along j, from the junction the entry reaches, so its name and
    // kind belong to the road being left.
    if (!arm_of_entry(j, true, &own)) return -1;
    const uint32_t kind = gvm_rg_arm_kind(own);
    if (!main_kind(kind) && kind != k_kind_side) return -1;
    // This decides what the walk looks for: from a main road it seeks a kind 6 link, from a kind 6
    // link it seeks a main one. Meeting a link of the starting side first ends the search without
    // a maneuver.
    const bool leaving = main_kind(kind);
    char16_t name[k_name_units];
    gvm_rg_arm_name(own, name);
    // 3. The link of the other side with the same name.
    int32_t length = 0, time = 0;
    const gvm_rg_ring_entry* found = nullptr;
    gvm_rg_road_arm found_arm{};
    for (const gvm_rg_ring_entry* w = next_of(ctx, j);; w = next_of(ctx, w)) {
        if (!w) return GVM_RG_DETECT_RING_ENDS;
        const uint32_t k = kind_of(w);
        if (leaving ? main_kind(k) : k == k_kind_side) return -1;
        if (leaving ? k == k_kind_side : main_kind(k)) {
            gvm_rg_road_arm a{};
            if (arm_of_entry(w, false, &a)) {
                char16_t other[k_name_units];
                gvm_rg_arm_name(a, other);
                // An empty name is no match, or any two nameless roads would count as the same
                // road.
                if (other[0] && std::memcmp(other, name, sizeof name) == 0) {
                    found = w;
                    found_arm = a;
                    break;
                }
                // An arm may have followed several links, and these are stepped over together. For
                // an arm of three links, two are added here and the third by the code at the end
                // of the loop, so the sums cover each link once. The ring may end in the middle,
                // hence the null test in the loop and after it.
                for (int32_t skip = 1; skip < a.link_count && w; ++skip) {
                    length += static_cast<int32_t>(gvm_rg_ring_length(*w));
                    time += static_cast<int32_t>(gvm_rg_ring_time(*w));
                    w = next_of(ctx, w);
                }
                if (!w) return GVM_RG_DETECT_RING_ENDS;
            }
        }
        const bool own_link = w->parcel == j->parcel && gvm_rg_ring_link(*w) == gvm_rg_ring_link(*j);
        // A longer link that ends at a real junction breaks the pass, as the driver has another
        // decision to make there. Short connectors are let through, and so is j's own link when
        // the route comes back over it.
        if (!gvm_rg_is_skippable_link(kind_of(w), gvm_rg_ring_length(*w)) && !own_link) {
            gvm_mdb_node_pos far{};
            if (far_node(w, &far) && node_links(far) > 2) return -1;
        }
        length += static_cast<int32_t>(gvm_rg_ring_length(*w));
        time += static_cast<int32_t>(gvm_rg_ring_time(*w));
        if (length >= GVM_RG_WALK_LIMIT_M) return -1;
    }
    // 4. Not a sharp left.
    if (gvm_rg_turn_class(angle_between(own, found_arm)) == GVM_RG_TURN_CLASS_SHARP_LEFT) return -1;
    // 5.
    const gvm_rg_ring_entry* after = next_of(ctx, j);
    // The loop has returned already if j had no successor, so after is not null here.
    uint32_t turn = class_by_side(j, after, GVM_RG_TURN_CLASS_SLIGHT_RIGHT, GVM_RG_TURN_CLASS_SLIGHT_LEFT);
    if (leaving) {
        m->head.type = GVM_RG_TYPE_EXIT;
    } else {
        m->head.type = GVM_RG_TYPE_ENTRY;
        if (gvm_mdb_data_variant() == 1) turn = GVM_RG_TURN_CLASS_SLIGHT_LEFT;
    }
    m->head.sub_type = 3;
    // 6.
    common_fields(ctx, j, x, arms && e >= 0 && e < n ? arms : nullptr, e, m);
    // The side found from the links replaces the class of the exit arm that the common fields
    // copied, and the exit moves from x to the link where the same name was found again.
    m->head.turn_class = turn;
    m->tail.exit_index = index_of(ctx, found);
    m->tail.pending_length = length;
    m->tail.pending_time = time;
    return 0;
}

int32_t gvm_rg_detect_nibble3_junction(gvm_app_context* ctx, const gvm_rg_ring_entry* j, const gvm_rg_ring_entry* x,
                                       gvm_rg_road_arm* arms, int32_t n, int32_t e, gvm_rg_maneuver* m) {
    if (!ctx || !j || !arms || !m || n < 1 || e < 0 || e >= n) return -1;
    begin(m);
    if (kind_of(j) == k_kind_complex) return -1;
    // 2.
    bool three = false, other = false;
    int32_t passable = 0;
    for (int32_t k = 0; k < n; ++k) {
        const bool nib3 = gvm_rg_arm_nibble(arms[k]) == 3;
        // A nibble-3 arm that amounts to turning back does not count, except for the arrival arm
        // itself. The junction must show both sorts of arm; one whose arms are all nibble 3, or
        // none, is left to the other detectors.
        if (nib3 && (k == 0 || arms[k].basic_turn_class != GVM_RG_TURN_CLASS_SHARP_LEFT)) three = true;
        if (!nib3) other = true;
        if (gvm_rg_is_arm_passable(&arms[k])) ++passable;
    }
    if (!three || !other) return -1;
    const bool in3 = gvm_rg_arm_nibble(arms[0]) == 3, out3 = gvm_rg_arm_nibble(arms[e]) == 3;
    // 4. From a nibble-3 road: the exit's side against the next nibble-3 arm.
    if (in3) {
        if (passable < 2) return -1;
        if (!out3) {
            int32_t kk = -1;
            // The search runs only over the arms after the exit, and the first drivable nibble-3
            // arm stands for the road going on. Without one there is nothing to leave, so no
            // maneuver results.
            for (int32_t k = e + 1; k < n && kk < 0; ++k)
                if (gvm_rg_is_arm_passable(&arms[k]) && gvm_rg_arm_nibble(arms[k]) == 3) kk = k;
            if (kk < 0) return -1;
            // The turn from arm kk, taken as the arrival, to the exit.
            const int32_t from_k = (arms[e].turn_angle - arms[kk].turn_angle + 540) % 360;
            // Seen from arm kk, an exit at 350 with kk at 20 gives (350 - 20 + 540) % 360 = 150,
            // slight right; an exit at 30 with kk at 350 gives 220, slight left. The caller's arm
            // record is changed, and the column below is chosen from this new class.
            arms[e].basic_turn_class = from_k > 180 ? GVM_RG_TURN_CLASS_SLIGHT_LEFT : GVM_RG_TURN_CLASS_SLIGHT_RIGHT;
        }
    }
    // 3. The code by where the arrival and the exit stand.
    const uint32_t c = arms[e].basic_turn_class;
    int32_t column = 0;
    if (c == GVM_RG_TURN_CLASS_STRAIGHT)
        column = 0;
    else if (c == GVM_RG_TURN_CLASS_SLIGHT_RIGHT || c == GVM_RG_TURN_CLASS_RIGHT)
        column = 2;
    else if (c == GVM_RG_TURN_CLASS_LEFT || c == GVM_RG_TURN_CLASS_SLIGHT_LEFT)
        column = 1;
    else
        return -1;
    const int32_t row = !in3 ? (out3 ? 0 : 1) : (out3 ? 3 : 2);
    // Codes run from 16 to 27, three per row. Leaving nibble 3 by a slight right is row 2, column
    // 2, so 16 + 6 + 2 = 24. Code 22 does not occur, because row 2 has had its class set to one of
    // the two slight turns above.
    const auto code = static_cast<uint32_t>(16 + row * 3 + column);
    // 5.
    arms[e].refined_turn_class = code;
    m->head.type = GVM_RG_TYPE_NIBBLE3;
    m->head.sub_type = code;
    common_fields(ctx, j, x, arms, e, m);
    m->tail.maneuver_code = code;
    // The common fields copied the refined class, which now holds the junction code, so the plain
    // turn class has to be put back here.
    m->head.turn_class = c;
    return 0;
}

namespace {

// The arms of a kind-10 complex entered by j, in their order around it
// from j's own arm.  false when the walk cannot be read or does not come
// back to its start within the bounds.
bool complex_arms(const gvm_rg_ring_entry* j, gvm_rg_road_arm* arms, int32_t* count) {
    *count = 0;
    gvm_mdb_link_attr ja{};
    if (!read_link(j, &ja)) return false;
    if (!arm_of_entry(j, true, &arms[0])) return false;
    *count = 1;
    const uint32_t start_parcel = ja.parcel;
    const uint16_t start_node = gvm_rg_ring_direction(*j) ? ja.start_node : ja.end_node;
    uint32_t here_parcel = start_parcel;
    uint16_t here = start_node;
    uint32_t came_parcel = 0, came_link = 0;  // the kind-10 link just followed
    // The other roads at the entry node are passed last: a car that enters
    // there meets them only when it comes round again.
    gvm_rg_road_arm at_entry[GVM_RG_NODE_LINKS];
    int32_t entry_count = 0;
    // Appends the arms held back at the entry node once the round is complete. Running out of room
    // fails the whole walk, since a short list would give a wrong arm count and exit number.
    const auto finish = [&]() {
        for (int32_t k = 0; k < entry_count; ++k) {
            if (*count >= GVM_RG_COMPLEX_ARMS) return false;
            arms[(*count)++] = at_entry[k];
        }
        return true;
    };
    // The bound on nodes ends the walk if the links run in a circle that does not pass the start
    // again.
    for (int32_t nodes = 0; nodes < GVM_RG_COMPLEX_NODES; ++nodes) {
        gvm_mdb_link_ref refs[GVM_RG_NODE_LINKS + 1];
        int32_t listed = 0;
        if (gvm_mdb_links_at_node(here_parcel, here, GVM_RG_NODE_LINKS, &listed, refs) != GVM_MDB_OK &&
            listed < GVM_RG_NODE_LINKS)
            return false;
        listed = std::clamp(listed, 0, GVM_RG_NODE_LINKS);
        node_pair at;
        if (!at.read(here_parcel, here)) return false;
        bool stepped = false;
        uint32_t next_parcel = 0, next_link = 0;
        uint16_t next_node = 0;
        for (int32_t i = 0; i < listed; ++i) {
            gvm_mdb_link_attr a{};
            if (gvm_mdb_read_link_attributes(refs[i].parcel, refs[i].link, &a) != GVM_MDB_OK) continue;
            const uint16_t dir = at.leaving(a);
            gvm_rg_road_arm arm{};
            if (gvm_rg_build_road_arm(&arm, a.parcel, refs[i].link, dir) != 0 || arm.link_count < 1) continue;
            if (gvm_rg_arm_kind(arm) != k_kind_complex) {
                // Arms are the same when their first links are. This also drops j's own arm when
                // it turns up among the links of the entry node, as it is already stored at index
                // 0.
                const auto same = [&](const gvm_rg_road_arm& o) {
                    return o.links[0].parcel == arm.links[0].parcel && o.links[0].link == arm.links[0].link;
                };
                const bool present =
                    std::any_of(arms, arms + *count, same) || std::any_of(at_entry, at_entry + entry_count, same);
                if (present) continue;
                if (nodes == 0) {
                    if (entry_count < GVM_RG_NODE_LINKS) at_entry[entry_count++] = arm;
                } else {
                    if (*count >= GVM_RG_COMPLEX_ARMS) return false;
                    arms[(*count)++] = arm;
                }
                continue;
            }
            // Round the complex the way it is driven.
            if (stepped || (a.parcel == came_parcel && a.link == came_link) || !gvm_rg_is_arm_passable(&arm)) continue;
            stepped = true;
            next_parcel = a.parcel;
            next_link = a.link;
            next_node = dir ? a.start_node : a.end_node;
        }
        if (!stepped) return false;
        came_parcel = next_parcel;
        came_link = next_link;
        gvm_mdb_node_pos p{};
        if (gvm_rg_get_node(next_parcel, next_node, &p) != GVM_MDB_OK) return false;
        here_parcel = next_parcel;
        here = next_node;
        // Back at the start (on either side of a parcel border).
        if (here_parcel == start_parcel && here == start_node) return finish();
        gvm_mdb_node_pos twin = p;
        if (gvm_rg_get_twin_node(&p, &twin) == 0 && twin.parcel == start_parcel &&
            gvm_node_number(twin.attr) == start_node)
            return finish();
    }
    return false;
}

void merge_twin_arms(gvm_rg_road_arm* arms, int32_t* count, const gvm_rg_ring_entry* j, const gvm_rg_ring_entry* y) {
    const auto try_merge = [&](int32_t i, int32_t k) {
        if (!gvm_rg_is_twin_arm(arms, *count, i, k, k_twin_arm_limit)) return false;
        gvm_rg_road_arm& a = arms[i];
        const gvm_rg_road_arm& b = arms[k];
        // The arm the route enters by and the arm it leaves by stay apart even when they are
        // carriageways of one road. Merged, the exit would be found at the entry arm and be
        // numbered as a full round.
        const bool joins = (gvm_rg_arm_holds_entry(a, j) && gvm_rg_arm_holds_entry(b, y)) ||
                           (gvm_rg_arm_holds_entry(a, y) && gvm_rg_arm_holds_entry(b, j));
        // The merged record keeps the first arm's own fields apart from headings and links. A
        // drivable second arm is therefore not folded into one that cannot be driven, where it
        // would be filtered out later.
        if (joins || (!gvm_rg_is_arm_passable(&a) && gvm_rg_is_arm_passable(&b))) return false;
        a.start_heading = static_cast<int16_t>(gvm_rg_mean_heading(a.start_heading, b.start_heading));
        a.end_heading = static_cast<int16_t>(gvm_rg_mean_heading(a.end_heading, b.end_heading));
        for (int32_t l = 0; l < b.link_count && a.link_count < GVM_RG_ARM_LINKS; ++l)
            a.links[a.link_count++] = b.links[l];
        for (int32_t l = k; l + 1 < *count; ++l) arms[l] = arms[l + 1];
        --*count;
        return true;
    };
    // The index does not move on after a merge, so the widened arm is tested against its new
    // neighbour too.
    for (int32_t i = 0; i + 1 < *count;)
        if (!try_merge(i, i + 1)) ++i;
    // The last arm is next to the first around the complex. With just two arms that pair has
    // already been tried.
    if (*count > 2) try_merge(0, *count - 1);
}

}  // namespace

int32_t gvm_rg_detect_complex_junction(gvm_app_context* ctx, const gvm_rg_ring_entry* j, const gvm_rg_ring_entry* x,
                                       gvm_rg_road_arm* arms, int32_t n, int32_t e, gvm_rg_maneuver* m) {
    if (!ctx || !j || !m) return -1;
    begin(m);
    const gvm_rg_ring_entry* after = next_of(ctx, j);
    const bool in_j = kind_of(j) == k_kind_complex, in_after = after && kind_of(after) == k_kind_complex;
    if (!in_j && !in_after) return -1;
    // Three cases remain: from outside onto the complex is the entry made below, from the complex
    // outwards is the exit made here, and a junction between two kind-10 links is no maneuver.
    if (in_j) {
        // 3. Leaving the complex.
        if (in_after) return -1;
        m->head.type = GVM_RG_TYPE_EXIT;
        m->head.sub_type = 4;
        common_fields(ctx, j, x, arms && e >= 0 && e < n ? arms : nullptr, e, m);
        return 0;
    }
    // 2.1 The run of kind-10 links.
    int32_t length = 0, time = 0;
    const gvm_rg_ring_entry* y = after;
    // After the run y is the link that leaves the complex, and the sums cover just the kind-10
    // links before it.
    for (; y && kind_of(y) == k_kind_complex; y = next_of(ctx, y)) {
        length += static_cast<int32_t>(gvm_rg_ring_length(*y));
        time += static_cast<int32_t>(gvm_rg_ring_time(*y));
    }
    if (!y) return GVM_RG_DETECT_RING_ENDS;
    // 2.2-2.4 Its arms, twins merged, from j's own arm on, the ones that
    // cannot be driven away from the complex left out.
    gvm_rg_road_arm ca[GVM_RG_COMPLEX_ARMS];
    int32_t count = 0;
    if (!complex_arms(j, ca, &count)) return -1;
    merge_twin_arms(ca, &count, j, y);
    int32_t first = -1;
    for (int32_t k = 0; k < count && first < 0; ++k)
        if (gvm_rg_arm_holds_entry(ca[k], j)) first = k;
    if (first < 0) return -1;
    std::rotate(ca, ca + first, ca + count);
    // The entry arm keeps index 0 even when it cannot be driven away from the complex, because all
    // turn angles are measured from it.
    int32_t kept = 1;
    for (int32_t k = 1; k < count; ++k)
        if (gvm_rg_is_arm_passable(&ca[k])) ca[kept++] = ca[k];
    count = kept;
    // 2.5 Angles, classes and the exit.
    int32_t exit = -1, number = 0;
    for (int32_t k = 0; k < count; ++k) {
        ca[k].turn_angle = static_cast<int16_t>(angle_between(ca[0], ca[k]));
        ca[k].basic_turn_class = ca[k].refined_turn_class = gvm_rg_turn_class(ca[k].turn_angle);
        if (exit < 0 && gvm_rg_is_arm_passable(&ca[k]) && gvm_rg_arm_holds_entry(ca[k], y)) {
            exit = k;
            // The number is the arm's place after the entry arm, starting at 0. With four arms,
            // leaving by index 2 gives 1, and coming back out by the entry road gives 3, the last
            // place.
            number = k == 0 ? count - 1 : k - 1;
        }
    }
    if (exit < 0) return GVM_RG_DETECT_NO_EXIT;
    if (exit >= 2) {
        // The refinement expects the arrival first and the exit second. The swap breaks the order
        // around the complex, so the exit number has to be taken before it.
        std::swap(ca[1], ca[exit]);
        exit = 1;
    }
    // 2.6
    uint16_t close = 0;
    gvm_rg_refine_exit_turn(ctx, ca, count, exit, &close);
    m->head.type = GVM_RG_TYPE_ENTRY;
    // Exit number and arm count sit above the nine-bit code, seven bits each. Number 2 of 5 arms
    // packs as 4 + 1024 + 327680 = 328708.
    m->head.sub_type = 4u | (static_cast<uint32_t>(number) & 0x7F) << 9 | (static_cast<uint32_t>(count) & 0x7F) << 16;
    common_fields(ctx, j, y, ca, exit, m);
    m->tail.maneuver_code = 4;
    m->tail.close_branch = close;
    m->tail.pending_length = length;
    m->tail.pending_time = time;
    // The exit index points at the first kind-10 link, not at y, whose index the common fields
    // stored; the pending sums describe the links from there to y.
    m->tail.exit_index = static_cast<int16_t>(m->tail.junction_index + 1);
    return 0;
}

int32_t gvm_rg_detect_kind1_entry(gvm_app_context* ctx, const gvm_rg_ring_entry* j, const gvm_rg_ring_entry* x,
                                  gvm_rg_road_arm* arms, int32_t n, int32_t e, gvm_rg_maneuver* m) {
    if (!ctx || !j || !x || !m) return -1;
    begin(m);
    if (kind_of(j) == k_kind_complex) return -1;
    gvm_mdb_link_attr ja{}, xa{};
    gvm_mdb_node_pos node{};
    if (!read_link(j, &ja) || !read_link(x, &xa) || !far_node(j, &node)) return -1;
    const bool j1 = kind_of(j) == k_kind_main, x1 = kind_of(x) == k_kind_main;
    // Leaving kind 1 is no maneuver here. Entering it needs option 103; with both links kind 1 or
    // neither, only a special node with option 100 counts.
    if (j1 && !x1) return -1;
    if (!j1 && x1) {
        if (!option_on(ctx, 103)) return -1;
        m->head.type = GVM_RG_TYPE_KIND1_ENTRY;
        m->head.sub_type = 1;
    } else {
        if (gvm_node_kind(node.attr) != k_node_special || !option_on(ctx, 100)) return -1;
        m->head.type = GVM_RG_TYPE_FORK;
        m->head.sub_type = 4;
    }
    common_fields(ctx, j, x, arms && e >= 0 && e < n ? arms : nullptr, e, m);
    m->head.turn_class = GVM_RG_TURN_CLASS_NONE;
    m->head.gap = 0;
    if (m->head.type == GVM_RG_TYPE_FORK) gvm_rg_get_node_name(&node, m->head.text, GVM_RG_NAME_BYTES);
    return 0;
}

int32_t gvm_rg_detect_special_link(gvm_app_context* ctx, const gvm_rg_ring_entry* j, const gvm_rg_ring_entry* x,
                                   int32_t special, gvm_rg_maneuver* m) {
    if (!ctx || !j || !m) return -1;
    begin(m);
    if (!special) return -1;
    m->head.type = GVM_RG_TYPE_SPECIAL;
    m->head.sub_type = 5;
    common_fields(ctx, j, x, nullptr, 0, m);
    m->head.turn_class = GVM_RG_TURN_CLASS_NONE;
    m->head.gap = 0;
    clear_compound(m);
    return 0;
}

namespace {

// A slip road that is no corner cut short: one that leaves to one side for
// a road the route then takes towards the other (a ramp looping round to a
// crossing road), or one that leads into a roundabout, whose entry makes a
// maneuver of its own.  Such a slip road is an exit of its own junction.
bool slip_is_own_exit(gvm_app_context* ctx, const gvm_rg_ring_entry* j, const gvm_rg_ring_entry* x) {
    const gvm_rg_ring_entry* after = next_of(ctx, x);
    if (after && kind_of(after) == k_kind_complex) return true;
    gvm_mdb_link_attr ja{}, aa{};
    if (!after || !read_link(j, &ja) || !read_link(after, &aa)) return false;
    const uint32_t side = class_by_side(j, x, GVM_RG_TURN_CLASS_SHARP_RIGHT, GVM_RG_TURN_CLASS_SHARP_LEFT);
    // Both links are given as leaving the junction, hence the flipped direction of j. This is the
    // net turn with the slip road taken out.
    const int32_t net = gvm_rg_turn_angle(&ja, static_cast<uint16_t>(gvm_rg_ring_direction(*j) ^ 1u), &aa,
                                          static_cast<uint16_t>(gvm_rg_ring_direction(*after)));
    const bool net_left = net > k_slip_straight && net < 180;
    const bool net_right = net > 180 && net < 360 - k_slip_straight;
    // Angles below 180 are turns to the left. A slip road to the right with a net angle of 270 is
    // an ordinary corner and gives false; with a net angle of 90 it loops round and gives true.
    // Net angles such as 10 or 350 favour no side.
    return (side == GVM_RG_TURN_CLASS_SHARP_RIGHT && net_left) || (side == GVM_RG_TURN_CLASS_SHARP_LEFT && net_right);
}

}  // namespace

int32_t gvm_rg_detect_turn(gvm_app_context* ctx, const gvm_rg_ring_entry* j, const gvm_rg_ring_entry* x,
                           gvm_rg_road_arm* arms, int32_t n, int32_t e, gvm_rg_maneuver* m) {
    if (!ctx || !j || !x || !arms || !m || n < 1 || e < 0 || e >= n) return -1;
    begin(m);
    // 1.
    if (kind_of(j) == k_kind_complex) return -1;
    clear_compound(m);
    uint32_t turn = arms[e].refined_turn_class;
    const gvm_rg_ring_entry* exit = x;
    if ((kind_of(x) == k_kind_slip && !slip_is_own_exit(ctx, j, x)) || n < 3) {
        // 2. A slip lane, or the route turning back on its own road.
        if (n < 3 && kind_of(x) != k_kind_slip) {
            // With fewer than three arms and no slip road, the only turn possible is back onto the
            // arrival arm, index 0. Any other exit is the road simply going on.
            if (e != 0) return -1;
            turn = GVM_RG_TURN_CLASS_SHARP_LEFT;
        } else {
            turn = class_by_side(j, x, GVM_RG_TURN_CLASS_SHARP_RIGHT, GVM_RG_TURN_CLASS_SHARP_LEFT);
        }
        if (kind_of(x) == k_kind_slip) {
            const gvm_rg_ring_entry* after = next_of(ctx, x);
            // The exit moves past the slip road, so the next road name and exit index belong to
            // the road being turned into. At the end of the ring the slip road itself has to
            // serve.
            exit = after ? after : x;
        }
    } else {
        // 3. A turn worth announcing; a fork picture where the branches are signed.
        if (gvm_rg_check_turn_significance(m->tail.close_branch, arms, n, e) != 0) return -1;
        uint8_t a[GVM_RG_NAME_BYTES], b[GVM_RG_NAME_BYTES];
        arm_sign_text(arms[e], arms[e].links[0], a, GVM_RG_NAME_BYTES);
        std::memset(b, 0, sizeof b);
        if (e + 1 < n) arm_sign_text(arms[e + 1], arms[e + 1].links[0], b, GVM_RG_NAME_BYTES);
        const bool signed_branches = (a[0] || a[1]) || (b[0] || b[1]);
        if (signed_branches && e + 1 < n && gvm_rg_is_arm_passable(&arms[e]) && gvm_rg_is_arm_passable(&arms[e + 1]) &&
            arms[e].refined_turn_class != GVM_RG_TURN_CLASS_SHARP_LEFT)
            gvm_rg_set_fork_picture(arms, n, e, m);
    }
    // 4.
    m->head.type = GVM_RG_TYPE_TURN;
    // Only the code is cleared; bits above it are left as they are.
    m->head.sub_type &= ~0x1FFu;
    common_fields(ctx, j, exit, arms, e, m);
    m->head.turn_class = turn;
    m->head.gap = 0;
    // 5. The maneuver point.
    const gvm_rg_ring_entry* at = gvm_rg_find_maneuver_link(ctx, j, exit);
    gvm_mdb_node_pos node{};
    if (at && far_node(at, &node)) {
        m->head.x = node.x;
        m->head.y = node.y;
        m->tail.start_index = index_of(ctx, at);
        m->tail.leg = static_cast<int16_t>(gvm_rg_ring_leg(*at));
    }
    return 0;
}

int32_t gvm_rg_detect_turn_item(gvm_app_context* ctx, const gvm_rg_ring_entry* j, const gvm_rg_ring_entry* x,
                                gvm_rg_road_arm* arms, int32_t n, int32_t e, gvm_rg_maneuver* m) {
    if (!ctx || !j || !arms || !m || n < 1 || e < 0 || e >= n) return -1;
    begin(m);
    if (kind_of(j) == k_kind_complex) return -1;
    // The last resort for a junction that no earlier detector claimed: the route bends by at least
    // 46 degrees either way, so 45 and 315 yield nothing.
    if (arms[e].turn_angle < 46 || arms[e].turn_angle > 314) return -1;
    m->head.type = GVM_RG_TYPE_SPECIAL;
    m->head.sub_type = 0;
    common_fields(ctx, j, x, arms, e, m);
    m->head.turn_class = arms[e].basic_turn_class;
    return 0;
}

int32_t gvm_rg_detect_arrival(gvm_app_context* ctx, const gvm_rg_ring_entry* r, gvm_rg_maneuver* m) {
    gvm_rg_state* g = gvm_rg_state_of(ctx);
    if (!g || !r || !m || !gvm_rg_ring_leg_end(*r)) return -1;
    // The running sums are saved because the record is cleared next. Unlike begin, this does not
    // carry over the close-branch flag.
    const int32_t distance = m->head.distance, time = m->head.time;
    const int32_t pl = m->tail.pending_length, pt = m->tail.pending_time;
    std::memset(m, 0, sizeof *m);
    const uint32_t leg = gvm_rg_ring_leg(*r);
    // In a route of three legs, leg 0 gives a via arrival with sub type 1, and leg 2 gives the
    // destination with sub type 0.
    const bool destination = leg + 1 >= g->ring.leg_count;
    m->head.type = GVM_RG_TYPE_ARRIVAL;
    m->head.sub_type = destination ? 0 : leg + 1;
    m->head.turn_class = GVM_RG_TURN_CLASS_NONE;
    m->head.active = 1;
    m->head.on_ring = 1;
    // The arrival lies at the end of this link, so its own length is added to what is already
    // summed: 1200 so far, 80 pending and a link of 150 make 1430.
    m->head.distance = distance + pl + static_cast<int32_t>(gvm_rg_ring_length(*r));
    m->head.time = time + pt + static_cast<int32_t>(gvm_rg_ring_time(*r));
    if (leg < static_cast<uint32_t>(GVM_RG_MAX_LEGS)) {
        m->head.x = g->ring.legs[leg].end_x;
        m->head.y = g->ring.legs[leg].end_y;
    }
    gvm_rg_route_point_name(static_cast<int32_t>(leg), m->head.next_road_name, GVM_RG_NAME_BYTES);
    m->tail.maneuver_code = 7;
    m->tail.junction_index = m->tail.start_index = index_of(ctx, r);
    m->tail.leg = static_cast<int16_t>(leg);
    // After a via point the route continues on the next entry; at the destination the exit is the
    // arrival link itself.
    m->tail.exit_index = static_cast<int16_t>(m->tail.junction_index + (destination ? 0 : 1));
    return 0;
}

int32_t gvm_rg_run_detector_chain(gvm_app_context* ctx, gvm_rg_chain_order order, const gvm_rg_ring_entry* j,
                                  const gvm_rg_ring_entry* x, gvm_rg_road_arm* arms, int32_t n, int32_t e,
                                  int32_t special, gvm_rg_maneuver* m, const char** which) {
    using detector = int32_t (*)(gvm_app_context*, const gvm_rg_ring_entry*, const gvm_rg_ring_entry*, gvm_rg_road_arm*,
                                 int32_t, int32_t, gvm_rg_maneuver*);
    struct step {
        const char* name;
        detector run;
    };
    // The order decides: the first detector to answer 0 wins and the rest are not asked, so a
    // specific junction form must stand before the plain turn, and the turn item comes last.
    static constexpr step k_engine[] = {
        {"compound", gvm_rg_detect_compound},
        {"class change", gvm_rg_detect_class_change},
        {"side-road pass", gvm_rg_detect_side_road_pass},
        {"nibble-3 junction", gvm_rg_detect_nibble3_junction},
        {"complex junction", gvm_rg_detect_complex_junction},
        {"kind-1 entry", gvm_rg_detect_kind1_entry},
        {"turn", gvm_rg_detect_turn},
        {"turn item", gvm_rg_detect_turn_item},
    };
    // This order has no compound step and no turn item, and it does not try an arrival. The null
    // entry marks the special-link step, whose detector takes the special flag instead of the arms
    // and so cannot share the function type.
    static constexpr step k_compound[] = {
        {"class change", gvm_rg_detect_class_change},
        {"side-road pass", gvm_rg_detect_side_road_pass},
        {"nibble-3 junction", gvm_rg_detect_nibble3_junction},
        {"complex junction", gvm_rg_detect_complex_junction},
        {"kind-1 entry", gvm_rg_detect_kind1_entry},
        {"special link", nullptr},
        {"turn", gvm_rg_detect_turn},
    };
    if (which) *which = nullptr;
    const step* steps = order == GVM_RG_CHAIN_ENGINE ? k_engine : k_compound;
    const size_t count = order == GVM_RG_CHAIN_ENGINE ? std::size(k_engine) : std::size(k_compound);
    for (size_t i = 0; i < count; ++i) {
        // All steps write to the same record, so its content is valid only when the chain returns
        // 0.
        const int32_t r =
            steps[i].run ? steps[i].run(ctx, j, x, arms, n, e, m) : gvm_rg_detect_special_link(ctx, j, x, special, m);
        if (r == 0) {
            if (which) *which = steps[i].name;
            return 0;
        }
        // The compound detector answers "none" with any code but 15.
        const bool stops =
            r == GVM_RG_DETECT_NO_PICTURE ||
            (steps[i].run != gvm_rg_detect_compound && (r == GVM_RG_DETECT_NO_EXIT || r == GVM_RG_DETECT_RING_ENDS));
        if (stops) return r;
    }
    // The arrival is tested on the exit entry, not on j, and only after every junction detector
    // has declined, so a maneuver at this junction is reported before the end of the leg behind
    // it.
    if (order == GVM_RG_CHAIN_ENGINE && gvm_rg_detect_arrival(ctx, x, m) == 0) {
        if (which) *which = "arrival";
        return 0;
    }
    return -1;
}
