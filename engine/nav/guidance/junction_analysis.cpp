// Junction analysis: the arms of the junction at the far end of a ring
// entry, the exit among them, turn angles and classes, and the refinement
// of the exit's class; the shared tests of the maneuver detectors.
#include "engine/nav/guidance/junction_analysis.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "engine/mapdb/dataset/map_dataset.h"
#include "engine/mapdb/roads/road_net_view.h"
#include "engine/mapdb/roads/road_network.h"
#include "engine/nav/guidance/road_access.h"
#include "engine/nav/guidance/route_ring.h"
#include "engine/nav/route/link_cost.h"

namespace {

constexpr int32_t k_name_units = GVM_RG_NAME_BYTES / 2;
constexpr uint32_t k_kind_slip = 8;
constexpr uint32_t k_kind_complex = 10;
constexpr int32_t k_merge_limit = 30;         // degrees between the carriageways of one road
constexpr uint32_t k_two_link_arm_m = 20;     // other arms at a node of two links
constexpr uint32_t k_connector_below_m = 30;  // kind-8 connectors shorter than this are followed
constexpr uint32_t k_skippable_below_m = 10;
constexpr int32_t k_fork_degrees = 40;     // another enterable road this near the exit makes a fork
constexpr int32_t k_stagger_degrees = 45;  // turns this sharp at both ends of a short link are two

uint32_t one_way(const gvm_rg_road_arm& a) { return (a.word_c >> 3) & 3; }
uint32_t entry_direction(const gvm_rg_arm_link& l) { return l.length_word >> 15; }
bool main_kind(uint32_t k) { return k == 1 || k == 2; }

bool skippable(uint32_t kind, uint32_t length) {
    return (kind == 4 || length < k_skippable_below_m) && kind != k_kind_complex;
}

bool same_name(const char16_t* a, const char16_t* b) {
    for (int32_t i = 0; i < k_name_units; ++i) {
        if (a[i] != b[i]) return false;
        if (a[i] == 0) return true;
    }
    return true;
}

struct node_ref {
    uint32_t parcel;
    uint16_t node;
};

struct node_list {
    node_ref at[GVM_RG_JUNCTION_NODES];
    int32_t count = 0;
    bool has(uint32_t parcel, uint16_t node) const {
        for (int32_t i = 0; i < count; ++i)
            if (at[i].parcel == parcel && at[i].node == node) return true;
        return false;
    }
    // Appends unless present or full.
    void add(uint32_t parcel, uint16_t node) {
        if (count < GVM_RG_JUNCTION_NODES && !has(parcel, node)) at[count++] = {parcel, node};
    }
};

// The longest link's attribute record and its direction away from the junction.
bool longest_link(const gvm_rg_road_arm& arm, gvm_mdb_link_attr* out, uint16_t* direction) {
    const uint32_t at = gvm_rg_arm_longest(arm);
    const gvm_rg_arm_link& l = arm.links[at < static_cast<uint32_t>(arm.link_count) ? at : 0];
    *direction = static_cast<uint16_t>(entry_direction(l));
    return gvm_mdb_read_link_attributes(l.parcel, l.link, out) == GVM_MDB_OK;
}

// The side test between two arms' longest links: the first arriving at
// the junction (against its direction away from it) unless `first_out`,
// the second leaving it.  -1 when a record or shape cannot be read.
int32_t arm_side(const gvm_rg_road_arm& a, const gvm_rg_road_arm& b, uint16_t* side) {
    gvm_mdb_link_attr la{}, lb{};
    uint16_t da = 0, db = 0;
    if (!longest_link(a, &la, &da) || !longest_link(b, &lb, &db)) return -1;
    return gvm_rg_side_of_link(&la, static_cast<uint16_t>(da ^ 1), &lb, db, side);
}

// The sharp classes are decided by the side of the exit against the arrival.
uint32_t sharp_class_by_side(const gvm_rg_road_arm& arrival, const gvm_rg_road_arm& arm, uint32_t fallback) {
    uint16_t side = 0;
    if (arm_side(arrival, arm, &side) != 0) return fallback;
    return side ? GVM_RG_TURN_CLASS_SHARP_RIGHT : GVM_RG_TURN_CLASS_SHARP_LEFT;
}

bool sharp(uint32_t c) { return c == GVM_RG_TURN_CLASS_SHARP_RIGHT || c == GVM_RG_TURN_CLASS_SHARP_LEFT; }

void remove_arm(gvm_rg_road_arm* arms, int32_t* count, int32_t at) {
    for (int32_t k = at; k + 1 < *count; ++k) arms[k] = arms[k + 1];
    --*count;
}

bool last_leg_end(const gvm_rg_ring& ring, const gvm_rg_ring_entry* t) {
    return gvm_rg_ring_leg_end(*t) && gvm_rg_ring_leg(*t) + 1 >= ring.leg_count;
}

// The far node of a ring entry in its travel direction; false when unreadable.
bool far_node_of(const gvm_rg_ring_entry& e, uint32_t* parcel, uint16_t* node) {
    gvm_mdb_link_attr a{};
    if (gvm_mdb_read_link_attributes(e.parcel, static_cast<int32_t>(gvm_rg_ring_link(e)), &a) != GVM_MDB_OK)
        return false;
    *parcel = a.parcel;
    *node = gvm_rg_ring_direction(e) ? a.start_node : a.end_node;
    return true;
}

// The divided roads of the junction merged: each arm with its twin
// carriageways among the later arms.
void merge_carriageways(gvm_rg_road_arm* arms, int32_t* count, const gvm_rg_ring_entry* e, const gvm_rg_ring_entry* x) {
    for (int32_t i = 0; i < *count; ++i) {
        for (int32_t j = i + 1; j < *count;) {
            gvm_rg_road_arm& a = arms[i];
            gvm_rg_road_arm& b = arms[j];
            // The arm the route arrives by never merges with the one it
            // leaves by: turning back onto the other carriageway, the exit
            // would vanish into the arrival.
            const bool ix = gvm_rg_arm_holds_entry(a, x) != 0, jx = gvm_rg_arm_holds_entry(b, x) != 0;
            const bool arrival_and_exit = (ix && gvm_rg_arm_holds_entry(b, e)) || (jx && gvm_rg_arm_holds_entry(a, e));
            if (arrival_and_exit || !gvm_rg_is_twin_carriageway(&a, &b, k_merge_limit)) {
                ++j;
                continue;
            }
            // With another road beside them, the exit's carriageway that
            // cannot be entered is dropped and the exit stays as it is:
            // merged, the exit would take that one's entry (no exit where
            // the road forks) or the mean direction of both (the wrong
            // side of the road forking beside it).
            if ((ix || jx) && *count > 3) {
                remove_arm(arms, count, ix ? j : i);
                if (jx) j = i + 1;
                continue;
            }
            const auto s1 = static_cast<int16_t>(gvm_rg_mean_heading(a.start_heading, b.end_heading));
            const auto s2 = static_cast<int16_t>(gvm_rg_mean_heading(a.end_heading, b.start_heading));
            if (gvm_rg_arm_direction(a) != gvm_rg_arm_direction(b)) {
                a.start_heading = b.end_heading = s1;
                a.end_heading = b.start_heading = s2;
            } else {
                const auto s = static_cast<int16_t>(gvm_rg_mean_heading(a.start_heading, b.start_heading));
                const auto t = static_cast<int16_t>(gvm_rg_mean_heading(a.end_heading, b.end_heading));
                a.start_heading = b.start_heading = s;
                a.end_heading = b.end_heading = t;
            }
            const bool ie = gvm_rg_arm_holds_entry(a, e), je = gvm_rg_arm_holds_entry(b, e);
            const bool j_survives =
                !jx && ((!ix && je) || (!ie && !gvm_rg_is_arm_passable(&a) && gvm_rg_is_arm_passable(&b)));
            gvm_rg_road_arm survivor = j_survives ? b : a;
            const gvm_rg_road_arm& other = j_survives ? a : b;
            for (int32_t k = 0; k < other.link_count && survivor.link_count < GVM_RG_ARM_LINKS; ++k)
                survivor.links[survivor.link_count++] = other.links[k];
            arms[i] = survivor;
            remove_arm(arms, count, j);
            char16_t name[k_name_units];
            gvm_rg_arm_name(arms[i], name);
            if (name[0] == 0) break;
        }
    }
}

}  // namespace

int32_t gvm_rg_fold_angles(int32_t a, int32_t b) {
    int32_t d = a - b;
    if (d > 180) return 360 - d;
    if (d < -180) return d + 360;
    if (d <= 0) return -d;
    return d;
}

int32_t gvm_rg_signed_angle(int32_t angle) { return angle > 180 ? angle - 360 : angle; }

int16_t gvm_rg_arm_heading(const gvm_rg_road_arm& arm) {
    return gvm_rg_arm_direction(arm) ? arm.end_heading : arm.start_heading;
}

int32_t gvm_rg_arm_holds(const gvm_rg_road_arm& arm, uint32_t parcel, uint32_t link) {
    for (int32_t i = 0; i < arm.link_count && i < GVM_RG_ARM_LINKS; ++i)
        if (arm.links[i].parcel == parcel && arm.links[i].link == link) return 1;
    return 0;
}

int32_t gvm_rg_arm_holds_entry(const gvm_rg_road_arm& arm, const gvm_rg_ring_entry* entry) {
    return entry ? gvm_rg_arm_holds(arm, entry->parcel, gvm_rg_ring_link(*entry)) : 0;
}

void gvm_rg_arm_name(const gvm_rg_road_arm& arm, char16_t name[GVM_RG_NAME_BYTES / 2]) {
    std::memset(name, 0, GVM_RG_NAME_BYTES);
    if (arm.link_count <= 0) return;
    const uint32_t at = gvm_rg_arm_longest(arm);
    const gvm_rg_arm_link& l = arm.links[at < static_cast<uint32_t>(arm.link_count) ? at : 0];
    gvm_rg_get_road_name(l.parcel, l.link, name, GVM_RG_NAME_BYTES);
    name[k_name_units - 1] = 0;
}

int32_t gvm_rg_mean_heading(int32_t a, int32_t b) {
    int32_t d = b - a;
    if (d > 180) d -= 360;
    if (d < -180) d += 360;
    int32_t m = a + d / 2;
    if (m < 0) m += 360;
    return m % 360;
}

int32_t gvm_rg_is_arm_passable(const gvm_rg_road_arm* arm) {
    if (!arm) return 0;
    const uint32_t k = one_way(*arm);
    return k == 0 || k - 1 == gvm_rg_arm_direction(*arm) ? 1 : 0;
}

namespace {

// A short link from `here` whose far node is a roundabout's: the
// roundabout's entry is a junction of its own, not part of this one.
bool leads_into_roundabout(const gvm_rg_road_arm& arm, const node_ref& here) {
    if (gvm_rg_arm_kind(arm) == k_kind_complex) return false;
    const bool from_start = arm.start_node.parcel == here.parcel && arm.start_node.node == here.node;
    const gvm_rg_arm_node far = from_start ? arm.end_node : arm.start_node;
    gvm_mdb_link_ref refs[GVM_RG_NODE_LINKS + 1];
    int32_t listed = 0;
    if (gvm_mdb_links_at_node(far.parcel, far.node, GVM_RG_NODE_LINKS, &listed, refs) != GVM_MDB_OK &&
        listed < GVM_RG_NODE_LINKS)
        return false;
    for (int32_t l = 0; l < std::clamp(listed, 0, GVM_RG_NODE_LINKS); ++l) {
        gvm_road_net_view v;
        if (v.open(refs[l].parcel) == 0 && v.link_ok(refs[l].link) && (v.link(refs[l].link).w1 & 0xF) == k_kind_complex)
            return true;
    }
    return false;
}

// The heading of a ring entry's link leaving the node it starts from
// (towards: travelled along) or the node it ends at (travelled back).
bool entry_heading(const gvm_rg_ring_entry& e, bool towards, int32_t* heading) {
    gvm_mdb_link_attr a{};
    if (gvm_mdb_read_link_attributes(e.parcel, static_cast<int32_t>(gvm_rg_ring_link(e)), &a) != GVM_MDB_OK)
        return false;
    const uint32_t d = gvm_rg_ring_direction(e);
    gvm_rg_road_arm arm{};
    if (gvm_rg_build_road_arm(&arm, a.parcel, static_cast<int32_t>(gvm_rg_ring_link(e)),
                              static_cast<uint16_t>(towards ? d : d ^ 1)) != 0 ||
        arm.link_count < 1)
        return false;
    *heading = gvm_rg_arm_heading(arm);
    return true;
}

// The route's turn from one ring entry onto the next, left positive.
bool route_turn(const gvm_rg_ring_entry& in, const gvm_rg_ring_entry& out, int32_t* turn) {
    int32_t back = 0, on = 0;
    if (!entry_heading(in, false, &back) || !entry_heading(out, true, &on)) return false;
    int32_t t = (on - (back + 180)) % 360;
    if (t < 0) t += 360;
    *turn = gvm_rg_signed_angle(t);
    return true;
}

// A short link the route takes between a turn to one side and a turn to
// the other (a staggered crossing): two junctions, each with its own turn.
// Taken as one the route would seem to go on nearly straight, and the
// driver would hear "bear right" where he must first turn left.
bool staggered_turns(gvm_rg_ring& ring, const gvm_rg_ring_entry* entry, const gvm_rg_ring_entry* n) {
    const gvm_rg_ring_entry* after = gvm_rg_ring_next(&ring, n);
    int32_t first = 0, second = 0;
    if (!after || !route_turn(*entry, *n, &first) || !route_turn(*n, *after, &second)) return false;
    return std::abs(first) >= k_stagger_degrees && std::abs(second) >= k_stagger_degrees && (first > 0) != (second > 0);
}

}  // namespace

int32_t gvm_rg_side_of_link(const gvm_mdb_link_attr* a, uint16_t a_direction, const gvm_mdb_link_attr* b,
                            uint16_t b_direction, uint16_t* side) {
    int32_t na = 0, nb = 0;
    int32_t* pa = gvm_rg_read_link_shape(a, &na);
    int32_t* pb = gvm_rg_read_link_shape(b, &nb);
    int32_t result = -1;
    if (pa && pb && na >= 2 && nb >= 2) {
        const int32_t p = a_direction == 0 ? na - 1 : 0;
        const int32_t q = a_direction == 0 ? na - 2 : 1;
        const int32_t c = b_direction == 0 ? 1 : nb - 2;
        const int64_t px = pa[2 * p], py = pa[2 * p + 1];
        const int64_t qx = pa[2 * q], qy = pa[2 * q + 1];
        const int64_t cx = pb[2 * c], cy = pb[2 * c + 1];
        const int64_t cross = (cy - py) * (qx - px) - (cx - px) * (qy - py);
        if (side) *side = cross > 0 ? 1 : 0;
        result = 0;
    }
    if (pa) gvm_mdb_free(pa);
    if (pb) gvm_mdb_free(pb);
    return result;
}

namespace {
bool opposite_one_ways(const gvm_rg_road_arm& a, const gvm_rg_road_arm& b) {
    const uint32_t k1 = one_way(a), k2 = one_way(b);
    if ((k1 != 1 && k1 != 2) || (k2 != 1 && k2 != 2)) return false;
    return (k1 != k2) != (gvm_rg_arm_direction(a) != gvm_rg_arm_direction(b));
}
}  // namespace

int32_t gvm_rg_is_twin_carriageway(const gvm_rg_road_arm* a, const gvm_rg_road_arm* b, int32_t limit) {
    if (!a || !b) return 0;
    const int32_t d = gvm_rg_fold_angles(gvm_rg_arm_heading(*a), gvm_rg_arm_heading(*b));
    const uint32_t ka = gvm_rg_arm_kind(*a), kb = gvm_rg_arm_kind(*b);
    const bool opposite = opposite_one_ways(*a, *b);
    char16_t na[k_name_units], nb[k_name_units];
    if (d <= limit && ka == kb && opposite) {
        if (d < 6) return 1;
        gvm_rg_arm_name(*a, na);
        gvm_rg_arm_name(*b, nb);
        if (na[0] == 0 && nb[0] == 0 && d < 19) return 1;
        return na[0] != 0 && same_name(na, nb) ? 1 : 0;
    }
    if ((main_kind(ka) && kb == 6) || (ka == 6 && main_kind(kb))) {
        if (d > limit || !opposite) return 0;
        gvm_rg_arm_name(*a, na);
        gvm_rg_arm_name(*b, nb);
        return na[0] != 0 && same_name(na, nb) ? 1 : 0;
    }
    return 0;
}

int32_t gvm_rg_exit_side_among_arms(const gvm_rg_road_arm* arms, int32_t count, int32_t exit_index) {
    if (!arms || exit_index < 0 || exit_index >= count) return -1;
    const gvm_rg_road_arm& e = arms[exit_index];
    const int32_t a = e.turn_angle;
    bool left = false, right = false;
    for (int32_t k = exit_index + 1; k < count; ++k) {
        const gvm_rg_road_arm& o = arms[k];
        if (sharp(o.basic_turn_class)) continue;
        if (gvm_rg_fold_angles(o.turn_angle, a) < 5) {
            // Nearly the exit's own direction: the shapes decide, looking
            // back along the exit towards the junction.
            gvm_mdb_link_attr le{}, lo{};
            uint16_t de = 0, dn = 0, side = 0;
            if (!longest_link(e, &le, &de) || !longest_link(o, &lo, &dn) ||
                gvm_rg_side_of_link(&le, static_cast<uint16_t>(de ^ 1), &lo, dn, &side) != 0)
                continue;
            (side ? left : right) = true;
        } else if (gvm_rg_signed_angle(o.turn_angle) < gvm_rg_signed_angle(a)) {
            right = true;
        } else if (gvm_rg_signed_angle(o.turn_angle) > gvm_rg_signed_angle(a)) {
            left = true;
        }
    }
    if (!left) return -1;
    return right ? 0 : 1;
}

int32_t gvm_rg_refine_slight_turn(gvm_rg_road_arm* arms, int32_t count, int32_t exit_index, uint16_t* close_branch) {
    if (!arms || exit_index < 0 || exit_index >= count) return -1;
    gvm_rg_road_arm& e = arms[exit_index];
    const int32_t a = e.turn_angle;
    const uint32_t c = e.basic_turn_class;
    uint16_t flag = 0;
    if (c == GVM_RG_TURN_CLASS_SLIGHT_LEFT) {
        bool clear = a > 180;
        if (!clear) {
            clear = true;
            for (int32_t k = 0; k < count; ++k)
                if (k != exit_index && arms[k].turn_angle <= 180 && arms[k].turn_angle < a + 90) clear = false;
        }
        if (clear) {
            e.refined_turn_class = GVM_RG_TURN_CLASS_SLIGHT_LEFT;
        } else if (a < 21) {
            e.refined_turn_class = GVM_RG_TURN_CLASS_STRAIGHT;
            flag = 1;
        } else {
            return -1;
        }
    } else if (c == GVM_RG_TURN_CLASS_SLIGHT_RIGHT) {
        if (a < 340) {
            e.refined_turn_class = GVM_RG_TURN_CLASS_SLIGHT_RIGHT;
        } else {
            e.refined_turn_class = GVM_RG_TURN_CLASS_STRAIGHT;
            flag = 1;
        }
    } else {
        return -1;
    }
    if (close_branch) *close_branch = flag;
    return 0;
}

int32_t gvm_rg_refine_exit_turn(gvm_app_context* /*ctx*/, gvm_rg_road_arm* arms, int32_t count, int32_t exit_index,
                                uint16_t* close_branch) {
    if (!arms || exit_index < 0 || exit_index >= count) return -1;
    gvm_rg_road_arm& e = arms[exit_index];
    const int32_t a = e.turn_angle;
    uint32_t c = e.basic_turn_class;
    uint16_t flag = 0;
    const auto done = [&](uint32_t refined, uint16_t f) {
        e.refined_turn_class = refined;
        if (close_branch) *close_branch = f;
        return 0;
    };
    if (close_branch) *close_branch = 0;
    // 1. Nothing but sharp turns after the exit.
    bool other_after = false;
    for (int32_t k = exit_index + 1; k < count; ++k)
        if (!sharp(arms[k].basic_turn_class)) other_after = true;
    if (!other_after) return done(c, 0);
    // 2.
    const int32_t s = gvm_rg_exit_side_among_arms(arms, count, exit_index);
    if (exit_index > 0 && sharp(c)) c = sharp_class_by_side(arms[0], e, GVM_RG_TURN_CLASS_NONE);
    const bool slight_angle = a < 46 || a >= 315;
    // Steps 3 and 7 name the exit's side against another arm: only one
    // that can be entered and lies within 40 degrees of the exit (a fork),
    // not a plain turn beside a road that bends.
    bool fork_arm = false;
    for (int32_t k = exit_index + 1; k < count; ++k)
        if (gvm_rg_is_arm_passable(&arms[k]) && gvm_rg_fold_angles(arms[k].turn_angle, a) <= k_fork_degrees)
            fork_arm = true;
    // 3.
    if (s != 0 && count == 3 && slight_angle && fork_arm)
        return done(s == 1 ? GVM_RG_TURN_CLASS_SLIGHT_RIGHT : GVM_RG_TURN_CLASS_SLIGHT_LEFT, 0);
    bool near_same_class = false, near = false, same_class = false, near21 = false;
    for (int32_t k = 0; k < count; ++k) {
        if (k == exit_index) continue;
        const int32_t f = gvm_rg_fold_angles(arms[k].turn_angle, a);
        const bool cls = arms[k].basic_turn_class == c;
        if (f < 20) near = true;
        if (f < 20 && cls) near_same_class = true;
        if (f < 21) near21 = true;
        if (cls) same_class = true;
    }
    // 4.
    if (near_same_class) {
        if (gvm_rg_refine_slight_turn(arms, count, exit_index, &flag) == 0) return done(e.refined_turn_class, flag);
        return done(c, 1);
    }
    // 5.
    if (near && !same_class) return done(c, 1);
    // 6.
    if (same_class && !near21) {
        if (gvm_rg_refine_slight_turn(arms, count, exit_index, &flag) == 0) return done(e.refined_turn_class, flag);
        if (c == GVM_RG_TURN_CLASS_LEFT) {
            if (a >= 81 && a <= 99) return done(GVM_RG_TURN_CLASS_LEFT, 0);
            if (s == -1 && a > 150) return done(GVM_RG_TURN_CLASS_SHARP_LEFT, 1);
            // The rightmost exit turning more than 150 degrees left stays a
            // left turn with the flag, as every other left turn here does
            // (the mirror of the right turn's "otherwise").
            return done(GVM_RG_TURN_CLASS_LEFT, 1);
        }
        if (c == GVM_RG_TURN_CLASS_RIGHT) {
            if (a >= 261 && a <= 279) return done(GVM_RG_TURN_CLASS_RIGHT, 0);
            if (s == -1 && a > 310) return done(GVM_RG_TURN_CLASS_SLIGHT_RIGHT, 1);
            if (s == 1 && a < 210) return done(GVM_RG_TURN_CLASS_SHARP_RIGHT, 1);
            return done(GVM_RG_TURN_CLASS_RIGHT, 1);
        }
    }
    // 7.
    if (s != 0 && slight_angle && fork_arm)
        return done(s == 1 ? GVM_RG_TURN_CLASS_SLIGHT_RIGHT : GVM_RG_TURN_CLASS_SLIGHT_LEFT, 0);
    return done(c, 0);
}

namespace {

// The road class (0 the highest) of an arm's first link; 7 when unreadable.
uint32_t arm_road_class(const gvm_rg_road_arm& a) {
    gvm_road_net_view v;
    if (a.link_count < 1 || v.open(a.links[0].parcel) != 0 || !v.link_ok(a.links[0].link)) return 7;
    return gvm_link_road_class(v.link(a.links[0].link));
}

bool ramp_kind(uint32_t k) { return k == 3 || k == 5 || k == 7 || k == k_kind_slip; }

}  // namespace

bool gvm_rg_fork_rival(const gvm_rg_road_arm* arms, int32_t count, int32_t exit_index) {
    if (!arms || exit_index < 1 || exit_index >= count) return false;
    const gvm_rg_road_arm& a0 = arms[0];
    const gvm_rg_road_arm& e = arms[exit_index];
    char16_t n0[k_name_units], ne[k_name_units];
    gvm_rg_arm_name(a0, n0);
    gvm_rg_arm_name(e, ne);
    const uint32_t exit_class = arm_road_class(e);
    const bool same_road = n0[0] != 0 && same_name(n0, ne) && arm_road_class(a0) == exit_class;
    const int32_t off_straight = gvm_rg_fold_angles(e.turn_angle, 0);
    for (int32_t k = 1; k < count; ++k) {
        if (k == exit_index || !gvm_rg_is_arm_passable(&arms[k])) continue;
        const bool near = gvm_rg_fold_angles(arms[k].turn_angle, e.turn_angle) <= k_fork_degrees ||
                          (off_straight < 45 && gvm_rg_fold_angles(arms[k].turn_angle, 0) < off_straight);
        if (!near) continue;
        if (same_road && (ramp_kind(gvm_rg_arm_kind(arms[k])) || arm_road_class(arms[k]) > exit_class)) continue;
        return true;
    }
    return false;
}

int32_t gvm_rg_check_turn_significance(uint16_t close_branch, const gvm_rg_road_arm* arms, int32_t count,
                                       int32_t exit_index) {
    if (!arms || exit_index < 0 || exit_index >= count) return 0;
    // Another road that can be taken beside the exit (a fork) makes the
    // turn worth a word, unless the route stays on its own named road and
    // the other is a ramp or a lesser road: the rules below that let a
    // road going on pass in silence hold only without one.
    if (gvm_rg_fork_rival(arms, count, exit_index)) return 0;
    const gvm_rg_road_arm& a0 = arms[0];
    const gvm_rg_road_arm& e = arms[exit_index];
    const uint32_t c = e.basic_turn_class;
    const uint32_t k0 = gvm_rg_arm_kind(a0), ke = gvm_rg_arm_kind(e);
    const auto any_after = [&](auto pred) {
        for (int32_t k = exit_index + 1; k < count; ++k)
            if (pred(arms[k])) return true;
        return false;
    };
    const auto within = [&](const gvm_rg_road_arm& o, int32_t n) {
        return gvm_rg_fold_angles(o.turn_angle, e.turn_angle) <= n;
    };
    const bool non_sharp_left_after =
        any_after([](const gvm_rg_road_arm& o) { return o.basic_turn_class != GVM_RG_TURN_CLASS_SHARP_LEFT; });
    char16_t n0[k_name_units], ne[k_name_units];
    gvm_rg_arm_name(a0, n0);
    gvm_rg_arm_name(e, ne);
    if (c == GVM_RG_TURN_CLASS_STRAIGHT || c == GVM_RG_TURN_CLASS_SLIGHT_RIGHT || c == GVM_RG_TURN_CLASS_SLIGHT_LEFT) {
        if ((k0 == 3 || k0 == 5) && main_kind(ke) && !non_sharp_left_after) return -1;
        if (main_kind(ke) && main_kind(k0) && !any_after([](const gvm_rg_road_arm& o) {
                const uint32_t k = gvm_rg_arm_kind(o);
                return k != 3 && k != 5 && k != 6;
            }))
            return -1;
        if (n0[0] != 0 && same_name(n0, ne) && ((main_kind(k0) && main_kind(ke)) || (k0 == 6 && ke == 6))) return -1;
        if (!non_sharp_left_after) return -1;
        if (!any_after([&](const gvm_rg_road_arm& o) { return gvm_rg_is_arm_passable(&o) || within(o, 90); }))
            return -1;
        if (!any_after([&](const gvm_rg_road_arm& o) { return within(o, 120); })) return -1;
    }
    if (close_branch == 0) {
        const bool close_after = any_after([&](const gvm_rg_road_arm& o) { return within(o, 70); });
        if (gvm_rg_fold_angles(e.turn_angle, 0) < 16 && !close_after) return -1;
        if (n0[0] == 0 && ne[0] == 0 && main_kind(k0) && main_kind(ke)) {
            if (e.turn_angle >= 31 && e.turn_angle <= 329) return 0;
            if (!close_after) return -1;
        }
    }
    return 0;
}

int32_t gvm_rg_set_fork_picture(const gvm_rg_road_arm* arms, int32_t count, int32_t exit_index, gvm_rg_maneuver* m) {
    if (!arms || !m || count != 3 || exit_index < 0 || exit_index + 1 >= count) return -1;
    const gvm_rg_road_arm& e = arms[exit_index];
    const gvm_rg_road_arm& o = arms[exit_index + 1];
    const int32_t ae = e.turn_angle, ao = o.turn_angle;
    const bool e_right = (ae <= 180 && ao <= 180 && ae < ao) || (ae > 180 && (ao <= 180 || ae <= ao));
    const auto straight = [](int32_t a) { return (a >= 0 && a <= 10) || (a >= 350 && a <= 359); };
    m->head.sub_type = (m->head.sub_type & ~0x7F800000u) | 0x80000000u;
    m->sign_entry_count = 2;
    int32_t code = e_right ? 3 : 2;
    if (gvm_rg_fold_angles(ae, ao) > 20) {
        if (straight(ae))
            code = e_right ? 1 : 0;
        else if (straight(ao))
            code = e_right ? 5 : 4;
    }
    m->head.sub_type = (m->head.sub_type & ~0x7F800000u) | (static_cast<uint32_t>(code) << 23);
    m->fork_picture_code = static_cast<int16_t>(code);
    const gvm_rg_road_arm& left = e_right ? o : e;
    const gvm_rg_road_arm& right = e_right ? e : o;
    m->sign_entries[0] = {left.links[0].link, static_cast<uint8_t>(gvm_rg_arm_direction(left)), left.links[0].parcel};
    m->sign_entries[1] = {right.links[0].link, static_cast<uint8_t>(gvm_rg_arm_direction(right)),
                          right.links[0].parcel};
    return 0;
}

int32_t gvm_rg_read_next_road_name(gvm_rg_state* state, const gvm_rg_ring_entry* entry, void* buffer, int32_t size) {
    if (!state || !entry || !buffer || size < 2) return -1;
    std::memset(buffer, 0, static_cast<size_t>(std::min(size, GVM_RG_NAME_BYTES)));
    for (const gvm_rg_ring_entry* e = entry; e; e = gvm_rg_ring_next(&state->ring, e)) {
        const uint32_t k = gvm_rg_ring_kind(*e);
        if (k != 1 && k != 2 && k != 6) continue;
        char16_t name[k_name_units]{};
        gvm_rg_get_road_name(e->parcel, static_cast<int32_t>(gvm_rg_ring_link(*e)), name, GVM_RG_NAME_BYTES);
        const int32_t n = std::min(size, GVM_RG_NAME_BYTES);
        std::memcpy(buffer, name, static_cast<size_t>(n));
        static_cast<char16_t*>(buffer)[n / 2 - 1] = 0;
        return 0;
    }
    return -1;
}

int32_t gvm_rg_analyse_junction(gvm_app_context* ctx, const gvm_rg_ring_entry* entry, int32_t capacity,
                                gvm_rg_road_arm* arms, uint16_t* count_out, uint16_t* exit_out,
                                const gvm_rg_ring_entry** exit_entry_out, uint16_t* close_out) {
    gvm_rg_state* g = gvm_rg_state_of(ctx);
    if (!g || !entry || !arms || capacity < 1) return -1;
    gvm_rg_ring& ring = g->ring;
    const int32_t cap = std::min(capacity, GVM_RG_JUNCTION_ARMS);
    arms[0] = gvm_rg_road_arm{};
    // 1. The junction node, and its twin across a parcel border.
    gvm_mdb_link_attr ea{};
    if (gvm_mdb_read_link_attributes(entry->parcel, static_cast<int32_t>(gvm_rg_ring_link(*entry)), &ea) != GVM_MDB_OK)
        return -1;
    const uint16_t far = gvm_rg_ring_direction(*entry) ? ea.start_node : ea.end_node;
    gvm_mdb_node_pos pos{};
    if (gvm_rg_get_node(ea.parcel, far, &pos) != GVM_MDB_OK) return -1;
    gvm_mdb_node_pos twin = pos;
    if (gvm_rg_get_twin_node(&pos, &twin) != 0) return -1;
    // 2.
    node_list nodes;
    nodes.add(pos.parcel, far);
    int32_t scan = 0;
    const auto twin_node = static_cast<uint16_t>(gvm_node_number(twin.attr));
    if (twin.parcel != pos.parcel || twin_node != far) {
        nodes.add(twin.parcel, twin_node);
        scan = 1;
    }
    // 3.
    const gvm_rg_ring_entry* n = gvm_rg_ring_next(&ring, entry);
    const gvm_rg_ring_entry* t = gvm_rg_ring_last(&ring);
    if (!n || !t) return -1;
    const bool t_ends_route = last_leg_end(ring, t);
    // 4. The arms of every node of the junction.
    int32_t count = 0;
    bool followed = false;
    for (int32_t i = scan; i < nodes.count && count < cap; ++i) {
        const node_ref here = nodes.at[i];
        gvm_mdb_link_ref refs[GVM_RG_NODE_LINKS + 1];
        int32_t listed = 0;
        const int32_t r = gvm_mdb_links_at_node(here.parcel, here.node, GVM_RG_NODE_LINKS, &listed, refs);
        if (r != GVM_MDB_OK && listed < GVM_RG_NODE_LINKS) return -1;
        listed = std::clamp(listed, 0, GVM_RG_NODE_LINKS);
        for (int32_t l = 0; l < listed && count < cap; ++l) {
            gvm_mdb_link_attr la{};
            if (gvm_mdb_read_link_attributes(refs[l].parcel, refs[l].link, &la) != GVM_MDB_OK) continue;
            const uint16_t dir = nodes.has(la.parcel, la.start_node) ? 0 : 1;
            gvm_rg_road_arm arm{};
            if (gvm_rg_build_road_arm(&arm, la.parcel, refs[l].link, dir) != 0 || arm.link_count < 1) continue;
            const bool own = gvm_rg_arm_holds_entry(arm, entry) != 0;
            uint32_t length = gvm_rg_arm_length(arm);
            if (listed == 2 && !own) length = k_two_link_arm_m;
            const uint32_t kind = gvm_rg_arm_kind(arm);
            const bool route_link = gvm_rg_arm_holds_entry(arm, n) != 0;
            const bool connector =
                (skippable(kind, length) && !(kind != 4 && route_link && staggered_turns(ring, entry, n))) ||
                (!route_link && kind == k_kind_slip && length < k_connector_below_m);
            if (connector && gvm_rg_arm_branch(arm) == 0 && !own && !leads_into_roundabout(arm, here)) {
                if (t_ends_route && gvm_rg_arm_holds_entry(arm, t)) return GVM_RG_JUNCTION_ROUTE_ENDS;
                followed = true;
                const bool from_start = arm.start_node.parcel == here.parcel && arm.start_node.node == here.node;
                const gvm_rg_arm_node other = from_start ? arm.end_node : arm.start_node;
                nodes.add(other.parcel, other.node);
                continue;
            }
            bool present = false;
            for (int32_t k = 0; k < count; ++k)
                if (arms[k].links[0].parcel == arm.links[0].parcel && arms[k].links[0].link == arm.links[0].link)
                    present = true;
            if (!present) arms[count++] = arm;
        }
    }
    // 5. Links inside the junction.  The link the route arrives on stays
    // the arrival arm even when short links lead round to its other end.
    for (int32_t k = 0; k < count;) {
        const gvm_rg_road_arm& a = arms[k];
        if (nodes.has(a.start_node.parcel, a.start_node.node) && nodes.has(a.end_node.parcel, a.end_node.node) &&
            !gvm_rg_arm_holds_entry(a, entry)) {
            if (t_ends_route && gvm_rg_arm_holds_entry(a, t)) return GVM_RG_JUNCTION_ROUTE_ENDS;
            remove_arm(arms, &count, k);
        } else {
            ++k;
        }
    }
    // 6. The arrival arm.
    int32_t arrival = -1;
    for (int32_t k = 0; k < count && arrival < 0; ++k)
        if (gvm_rg_arm_holds_entry(arms[k], entry)) arrival = k;
    if (arrival < 0) return -1;
    // 7. Past the arrival arm's own links (a turn back on the same road
    // stops at the arriving link travelled the other way).
    const gvm_rg_ring_entry* x = n;
    while (x && gvm_rg_arm_holds_entry(arms[arrival], x)) {
        if (x->parcel == entry->parcel && gvm_rg_ring_link(*x) == gvm_rg_ring_link(*entry) &&
            gvm_rg_ring_direction(*x) != gvm_rg_ring_direction(*entry))
            break;
        x = gvm_rg_ring_next(&ring, x);
    }
    if (!x) return -1;
    // 8. The exit: the first entry an arm holds (links no arm holds lie
    // inside the junction); along a merged arm, its last link.
    int32_t exit_arm = -1;
    for (; x; x = gvm_rg_ring_next(&ring, x)) {
        for (int32_t k = 0; k < count && exit_arm < 0; ++k)
            if (gvm_rg_arm_holds_entry(arms[k], x)) exit_arm = k;
        if (exit_arm >= 0) break;
    }
    if (!x) return -1;
    if (arms[exit_arm].link_count > 1) {
        const gvm_rg_road_arm& a = arms[exit_arm];
        const gvm_rg_arm_node end = gvm_rg_arm_direction(a) ? a.start_node : a.end_node;
        for (const gvm_rg_ring_entry* y = x; y && gvm_rg_arm_holds_entry(a, y); y = gvm_rg_ring_next(&ring, y)) {
            x = y;
            uint32_t fp = 0;
            uint16_t fnode = 0;
            if (far_node_of(*y, &fp, &fnode) && fp == end.parcel && fnode == end.node) break;
        }
    }
    // 9. Divided roads, at three arms too: where a road becomes divided, its
    // carriageway that cannot be entered is no arm of its own (the twin
    // test asks for opposite one-ways).
    if (count >= 3 || followed) merge_carriageways(arms, &count, entry, x);
    // 10.
    for (int32_t k = 0; k < count; ++k) {
        if (gvm_rg_arm_holds_entry(arms[k], entry)) {
            std::swap(arms[0], arms[k]);
            break;
        }
    }
    // 11. Turn angles and classes; the exit to position 1.
    int32_t arrival_dir = gvm_rg_arm_heading(arms[0]) - 180;
    if (arrival_dir < 0) arrival_dir += 360;
    arrival_dir %= 360;
    int32_t exit_index = -1;
    for (int32_t k = 0; k < count; ++k) {
        gvm_rg_road_arm& a = arms[k];
        int32_t angle = gvm_rg_arm_heading(a) - arrival_dir;
        if (angle < 0) angle += 360;
        angle %= 360;
        a.turn_angle = static_cast<int16_t>(angle);
        a.basic_turn_class = gvm_rg_turn_class(angle);
        if (k > 0 && sharp(a.basic_turn_class))
            a.basic_turn_class = sharp_class_by_side(arms[0], a, a.basic_turn_class);
        a.refined_turn_class = a.basic_turn_class;
        if (exit_index < 0 && gvm_rg_is_arm_passable(&a) && gvm_rg_arm_holds_entry(a, x)) {
            if (k > 1) {
                std::swap(arms[1], arms[k]);
                exit_index = 1;
            } else {
                exit_index = k;
            }
        }
    }
    if (count_out) *count_out = static_cast<uint16_t>(count);
    // 12.
    if (exit_index < 0) return GVM_RG_JUNCTION_NO_EXIT;
    uint16_t close = 0;
    if (gvm_rg_refine_exit_turn(ctx, arms, count, exit_index, &close) != 0) return -1;
    if (exit_out) *exit_out = static_cast<uint16_t>(exit_index);
    if (exit_entry_out) *exit_entry_out = x;
    if (close_out) *close_out = close;
    return 0;
}
