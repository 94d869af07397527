// navi-route's guidance commands: the route-link ring of a planned or
// saved route, from its start or from a car on it, and its advance.
#include "tools/routeplan/lib/route_guide.h"
#include "tools/routeplan/lib/route_drive_out.h"
#include "tools/routeplan/lib/route_follow.h"
#include "tools/routeplan/lib/route_prompts.h"
#include "tools/routeplan/lib/route_queue.h"
#include "tools/routeplan/lib/route_session.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <iomanip>
#include <limits>
#include <vector>

#include "engine/base/app_context.h"
#include "engine/base/geometry/planar_geometry.h"
#include "engine/base/geometry/trigonometry.h"
#include "engine/base/records/app_records.h"
#include "engine/mapdb/dataset/map_dataset.h"
#include "engine/mapdb/roads/road_network.h"
#include "engine/nav/guidance.h"
#include "engine/nav/guidance/guidance_engine.h"
#include "engine/nav/guidance/guidance_options.h"
#include "engine/nav/guidance/guidance_queries.h"
#include "engine/nav/guidance/junction_analysis.h"
#include "engine/nav/guidance/maneuver_detectors.h"
#include "engine/nav/guidance/road_access.h"
#include "engine/nav/guidance/route_fill.h"
#include "engine/nav/guidance/route_position.h"
#include "engine/nav/guidance/route_ring.h"
#include "engine/nav/route/planner_records.h"
#include "engine/nav/route/route_calculation.h"
#include "engine/nav/route/route_state.h"
#include "tools/text_utf8.h"

namespace {

// A leg's span packs three values into one word: the first ring index in the low 15 bits, the last
// in the next 15, and a state in the top two. First 3, last 7 and state 1 make 3 + 7 * 32768 +
// 2^30 = 1073971203. The code below takes state 0 as a leg whose end is not in the ring yet and 1
// as a leg that ends in it.
uint32_t span_first(uint32_t s) { return s & 0x7FFF; }
uint32_t span_last(uint32_t s) { return (s >> 15) & 0x7FFF; }
uint32_t span_state(uint32_t s) { return s >> 30; }

// The column widths match the header line that print_ring writes, so the two must change together.
void print_entry(std::ostream& out, int32_t index, const gvm_rg_ring_entry& e) {
    out << std::setw(4) << index << " " << std::setw(9) << e.parcel << " " << std::setw(5) << gvm_rg_ring_link(e) << " "
        << std::setw(3) << gvm_rg_ring_direction(e) << " " << std::setw(3) << gvm_rg_ring_leg(e) << " " << std::setw(4)
        << gvm_rg_ring_item(e) << " " << std::setw(6) << gvm_rg_ring_length(e) << " " << std::setw(5)
        << gvm_rg_ring_speed(e) << " " << std::setw(4) << gvm_rg_ring_kind(e) << " " << std::setw(6)
        << gvm_rg_ring_nibble(e) << " " << std::setw(6) << (gvm_rg_ring_class3(e) ? 1 : 0) << " "
        << (gvm_rg_ring_leg_end(e) ? "leg-end" : "") << "\n";
}

// Needs a filled ring. Besides printing, it has the route totals and the remaining lengths
// computed into the guidance state, so a call is not read-only. Times are kept in tenths of a
// second, hence the divisions by 10.
void print_ring(std::ostream& out, gvm_app_context* ctx) {
    gvm_rg_state* g = gvm_rg_state_of(ctx);
    gvm_rg_ring& r = g->ring;
    out << "ring: " << r.live_count << " links, length " << r.total_length << " m, time " << r.total_time / 10
        << " s, item remainder " << r.item_remainder << " m\n";
    out << "   #    parcel  link dir leg item length speed kind nibble class3\n";
    for (int16_t i = 0; i < r.live_count; ++i) print_entry(out, i, *gvm_rg_ring_at(&r, i));
    for (int32_t l = 0; l < r.leg_count && l < GVM_RG_MAX_LEGS; ++l) {
        const gvm_rg_leg_progress& p = r.legs[l];
        out << "leg " << l << ": start " << p.start_x << " " << p.start_y << " segment " << p.start_segment << ", end "
            << p.end_x << " " << p.end_y << " segment " << p.end_segment << ", ring " << span_first(p.span) << ".."
            << span_last(p.span) << (span_state(p.span) ? " ended" : " open") << ", first length " << p.first_length
            << " m, last length " << p.last_length << " m\n";
    }
    // The totals are fields of the state that this call fills, so it has to come before they are
    // printed. The same goes for the per-leg figures below.
    gvm_rg_compute_route_totals(ctx);
    out << "route: length " << g->route_total_length << " m, time " << g->route_total_time / 10 << " s\n";
    gvm_rg_compute_leg_remaining(ctx);
    for (int32_t l = 0; l < r.leg_count && l < GVM_RG_MAX_LEGS; ++l)
        out << "remaining to the end of leg " << l << ": " << g->leg_remaining_length[l] << " m, "
            << g->leg_remaining_time[l] / 10 << " s\n";
}

// The car on the route's level-1 link nearest the point, matched onto it:
// the route walked from its start, window by window of the ring.
bool place_car(gvm_app_context* ctx, int32_t x, int32_t y) {
    gvm_rg_state* g = gvm_rg_state_of(ctx);
    // The wide look-ahead serves only the first fill. The old value is put back before the result
    // is tested, so a failed fill does not leave the state changed for the ring the caller builds
    // next.
    const uint16_t kept = g->look_ahead;
    g->look_ahead = 65534;
    const int32_t filled = gvm_rg_ring_refill(ctx, 1);
    g->look_ahead = kept;
    if (filled != 0) return false;
    gvm_rg_ring& r = g->ring;
    // The best match so far. The distance starts at the largest int32_t, which also serves after
    // the loop as the sign that no link could be measured.
    struct {
        int32_t distance = std::numeric_limits<int32_t>::max();
        gvm_mdb_link_attr link{};
        uint32_t direction = 0;
        gvm_point foot{};
        int32_t segment = 0;
    } best;
    // The bound keeps the walk finite even if the last leg's end is not reached and the extension
    // goes on reporting success.
    for (int32_t windows = 0; windows < 10000; ++windows) {
        for (int16_t i = 0; i < r.live_count; ++i) {
            const gvm_rg_ring_entry& e = *gvm_rg_ring_at(&r, i);
            gvm_mdb_link_attr a{};
            // A link whose attributes or shape cannot be read is passed over, and the search goes
            // on with the others.
            if (gvm_mdb_read_link_attributes(e.parcel, static_cast<int32_t>(gvm_rg_ring_link(e)), &a) != 0) continue;
            int32_t count = 0;
            int32_t* pts = gvm_rg_read_link_shape(&a, &count);
            if (!pts) continue;
            gvm_point foot{};
            int32_t segment = 0;
            gvm_geo_nearest_point_on_polyline(count, reinterpret_cast<const gvm_point*>(pts), {x, y}, &foot, &segment);
            gvm_mdb_free(pts);
            const int32_t d = gvm_geo_planar_distance(x, y, foot.x, foot.y);
            // Strictly less keeps the earlier of two equally near links, as when the nearest point
            // is the node they share. It also makes it harmless to measure a window's last link
            // again in the next window.
            if (d < best.distance) best = {d, a, gvm_rg_ring_direction(e), foot, segment};
        }
        // Once the last leg has ended in the ring, the whole route has been measured.
        if (r.leg_count == 0 || span_state(r.legs[r.leg_count - 1].span) == 1) break;
        while (r.live_count > 1) gvm_rg_ring_pop_front(&r);
        // The pops above stop at one entry, so the extension works on a ring that still holds the
        // last link measured.
        if (gvm_rg_ring_extend(ctx) != 0) break;
    }
    if (best.distance == std::numeric_limits<int32_t>::max()) return false;
    gvm_car_state& car = *ctx->car;
    car.x = best.foot.x;
    car.y = best.foot.y;
    car.parcel = best.link.parcel;
    car.link = best.link.link;
    // Direction 0 means travel in the order of the shape's points, and the car's flag is set for
    // just that case. The segment index needs no turning round for the other direction, because it
    // was found on the points in their stored order.
    car.flags = best.direction == 0 ? GVM_CAR_DIRECTION : 0;
    car.shape_index = static_cast<int16_t>(best.segment);
    return true;
}

// The car at the beginning of the ring's entry `index`, as it enters the link.
bool car_at_entry(gvm_app_context* ctx, int16_t index) {
    gvm_rg_state* g = gvm_rg_state_of(ctx);
    const gvm_rg_ring_entry* e = gvm_rg_ring_at(&g->ring, index);
    if (!e) return false;
    // Both reads come before the car is touched, so on failure it stays as it was.
    gvm_mdb_link_attr a{};
    if (gvm_mdb_read_link_attributes(e->parcel, static_cast<int32_t>(gvm_rg_ring_link(*e)), &a) != 0) return false;
    int32_t count = 0;
    int32_t* pts = gvm_rg_read_link_shape(&a, &count);
    if (!pts) return false;
    const bool along = gvm_rg_ring_direction(*e) == 0;
    // The travel enters at the shape's first point, or at its last when the link is driven against
    // its shape. With 5 points driven backwards the car gets point 4 and segment 3, the segment
    // between points 3 and 4.
    const int32_t k = along ? 0 : count - 1;
    gvm_car_state& car = *ctx->car;
    car.x = pts[2 * k];
    car.y = pts[2 * k + 1];
    // The coordinates have been copied out by now, so the shape can go.
    gvm_mdb_free(pts);
    car.parcel = a.parcel;
    car.link = a.link;
    car.flags = along ? GVM_CAR_DIRECTION : 0;
    car.shape_index = static_cast<int16_t>(along ? 0 : std::max(count - 2, 0));
    return true;
}

std::string utf8(const char16_t* s, size_t units) { return gvm_tool_utf8(s, units); }

// Text held as bytes, low byte first, is put together unit by unit, so neither the field's
// alignment nor the machine's byte order matters. An odd last byte is dropped: 7 bytes give 3
// units. The vector has one zero unit more than the length handed on.
std::string utf8_field(const uint8_t* bytes, size_t size) {
    std::vector<char16_t> units(size / 2 + 1, 0);
    for (size_t i = 0; i + 1 < size; i += 2) units[i / 2] = static_cast<char16_t>(bytes[i] | bytes[i + 1] << 8);
    return utf8(units.data(), size / 2);
}

void print_maneuver(std::ostream& out, const gvm_rg_maneuver& m, const char* which) {
    // The word holds more than the sub-type: bits 0 to 8 are the sub-type, 9 to 15 and 16 to 22
    // the two exit numbers, and bit 31 marks a fork with signs. For sub-type 4, exit 2 of 4, it is
    // 4 + 2 * 512 + 4 * 65536 = 263172.
    const uint32_t sub = m.head.sub_type & 0x1FF;
    out << "  maneuver (" << which << "): type " << m.head.type << " sub-type " << sub << " turn class "
        << m.head.turn_class << " active " << m.head.active;
    // The exit numbers are printed only for this type and sub-type.
    if (m.head.type == 4 && sub == 4)
        out << ", exit " << ((m.head.sub_type >> 9) & 0x7F) << " of " << ((m.head.sub_type >> 16) & 0x7F);
    if (m.head.sub_type >> 31) {
        out << ", fork code " << m.fork_picture_code << " signs";
        for (int32_t i = 0; i < 2; ++i)
            out << " " << m.sign_entries[i].parcel << "/" << m.sign_entries[i].link << "/"
                << static_cast<int>(m.sign_entries[i].against);
    }
    out << "\n    pending " << m.tail.pending_length << " m, code " << m.tail.maneuver_code << ", indices "
        << m.tail.junction_index << "/" << m.tail.start_index << "/" << m.tail.exit_index << ", leg " << m.tail.leg
        << ", close branch " << m.tail.close_branch;
    // The three names are converted first so that an empty one can be left out together with its
    // label.
    const std::string text = utf8_field(m.head.text, sizeof m.head.text);
    const std::string next = utf8_field(m.head.next_road_name, sizeof m.head.next_road_name);
    const std::string prev = utf8_field(m.tail.previous_road_name, sizeof m.tail.previous_road_name);
    if (!prev.empty()) out << ", from " << prev;
    if (!next.empty()) out << ", to " << next;
    if (!text.empty()) out << ", text \"" << text << "\"";
    out << "\n";
}

// The junction at the far end of ring entry `index` (the arrival at a
// leg's end instead, as the guidance engine makes it): its arms, the exit,
// the close-branch flag and the analysis's result, then the maneuver the
// detector chain makes there.
void print_junction(std::ostream& out, gvm_app_context* ctx, int16_t index) {
    // The index must be that of a live entry, since the entry is used without a test for null.
    gvm_rg_state* g = gvm_rg_state_of(ctx);
    const gvm_rg_ring_entry* e = gvm_rg_ring_at(&g->ring, index);
    gvm_mdb_link_attr a{};
    gvm_mdb_node_pos node{};
    // A link driven against its shape is left at its start node, any other at its end node. If the
    // link cannot be read, the node keeps its zeros and is printed so.
    if (gvm_mdb_read_link_attributes(e->parcel, static_cast<int32_t>(gvm_rg_ring_link(*e)), &a) == 0)
        gvm_rg_get_node(a.parcel, gvm_rg_ring_direction(*e) ? a.start_node : a.end_node, &node);
    gvm_rg_maneuver m{};
    // A leg's end: the via point or the destination, before any junction.
    if (gvm_rg_ring_leg_end(*e)) {
        out << "leg " << gvm_rg_ring_leg(*e) << " ends on link " << gvm_rg_ring_link(*e) << " of parcel " << e->parcel
            << "\n";
        // A leg's end is handled here and returns before the junction analysis. When no arrival is
        // made, only the line above is printed.
        if (gvm_rg_detect_arrival(ctx, e, &m) == 0) print_maneuver(out, m, "arrival");
        return;
    }
    gvm_rg_road_arm arms[GVM_RG_JUNCTION_ARMS]{};
    uint16_t count = 0, exit = 0, close = 0;
    const gvm_rg_ring_entry* x = nullptr;
    const int32_t r = gvm_rg_analyse_junction(ctx, e, GVM_RG_JUNCTION_ARMS, arms, &count, &exit, &x, &close);
    out << "junction after link " << gvm_rg_ring_link(*e) << " of parcel " << e->parcel << " (leg "
        << gvm_rg_ring_leg(*e) << "), node " << node.x << " " << node.y << ": result " << r;
    // Set before the result is looked at, so an arrival made below carries the flag too.
    m.tail.close_branch = close;
    if (r != 0) {
        out << ", " << count << " arms\n";
        // No exit, or the route ends inside the junction: the arrival on the
        // next link, as the engine's search tries it.
        const gvm_rg_ring_entry* n = gvm_rg_ring_next(&g->ring, e);
        // These two results alone lead to an arrival, and only when the ring has an entry after
        // this one. After any other failure the arm count is all that is printed.
        if ((r == GVM_RG_JUNCTION_NO_EXIT || r == GVM_RG_JUNCTION_ROUTE_ENDS) && n &&
            gvm_rg_detect_arrival(ctx, n, &m) == 0)
            print_maneuver(out, m, "arrival");
        return;
    }
    // The chain may change the arms (the nibble-3 detector does): it works on a copy.
    gvm_rg_road_arm work[GVM_RG_JUNCTION_ARMS];
    std::copy(arms, arms + GVM_RG_JUNCTION_ARMS, work);
    const char* which = nullptr;
    // 0 means a maneuver was made, with the detector's name in `which`. At -1 nothing further is
    // printed, and other values are reported as the code the chain stopped with.
    const int32_t made = gvm_rg_run_detector_chain(ctx, GVM_RG_CHAIN_ENGINE, e, x, work, count, exit, 0, &m, &which);
    // With two arms or fewer there is no choice of road, so the count ends the line and the arm
    // table is left out.
    out << (count <= 2 ? ", " + std::to_string(count) + " arms\n" : "\n");
    if (count > 2) {
        // The table reads `arms`, not the chain's copy, so it shows the junction as the analysis
        // returned it. Arm 0 is the road the car comes in on.
        for (uint16_t k = 0; k < count; ++k) {
            const gvm_rg_road_arm& arm = arms[k];
            char16_t name[GVM_RG_NAME_BYTES / 2];
            gvm_rg_arm_name(arm, name);
            out << "  arm " << std::setw(2) << k
                << (k == 0      ? " in  "
                    : k == exit ? " out "
                                : "     ")
                << "angle " << std::setw(3) << arm.turn_angle << " class " << arm.basic_turn_class << "/"
                << arm.refined_turn_class << " kind " << std::setw(2) << gvm_rg_arm_kind(arm) << " nibble "
                << gvm_rg_arm_nibble(arm) << (gvm_rg_is_arm_passable(&arm) ? " passable" : " one-way   ") << " link "
                << arm.links[0].link << (name[0] ? " " + utf8(name, GVM_RG_NAME_BYTES / 2) : std::string()) << "\n";
        }
    }
    if (count > 2)
        out << "  exit arm " << exit << ", ring " << gvm_rg_ring_index_of(&g->ring, x) << ", turn class "
            << arms[exit].refined_turn_class << ", close branch " << close << "\n";
    if (made == 0)
        print_maneuver(out, m, which);
    else if (made != -1)
        out << "  no maneuver: the chain stopped with " << made << "\n";
}

// Every junction of the route from its start, the ring filled window by
// window: a junction is analysed once 1500 m of the route lie after it in
// the ring (or the route's end does).
int32_t walk_junctions(std::ostream& out, gvm_app_context* ctx) {
    gvm_rg_state* g = gvm_rg_state_of(ctx);
    gvm_rg_ring& r = g->ring;
    // Not put back afterwards, unlike in place_car: the extensions of the later windows run with
    // the wide value as well.
    g->look_ahead = 65534;
    if (gvm_rg_ring_refill(ctx, 1) != 0) return 1;
    int16_t i = 0;
    int32_t before = 0;  // metres of the ring before entry i
    for (int32_t windows = 0; windows < 10000; ++windows) {
        // When the last leg ends in this window there is no more road to wait for, so the 1500 m
        // rule is dropped and the remaining entries are printed.
        const bool ends = r.leg_count > 0 && span_state(r.legs[r.leg_count - 1].span) == 1;
        for (; i < r.live_count; ++i) {
            const int32_t length = static_cast<int32_t>(gvm_rg_ring_length(*gvm_rg_ring_at(&r, i)));
            // In a ring of 5000 m, an entry of 400 m with 3000 m before it has 1600 m after it and
            // is analysed. The next, of 200 m, has 1400 m after it and waits for the next window.
            if (!ends && r.total_length - before - length < 1500) break;
            print_junction(out, ctx, i);
            before += length;
        }
        // With i still 0 no entry had enough road after it. Nothing could be popped, so another
        // round could repeat without getting further.
        if (ends || i == 0) break;
        // Drops just the entries already printed and brings i back to 0, where the first entry
        // held back now stands. `before` has to restart with it, as it counts from the ring's
        // front.
        for (; i > 0; --i) gvm_rg_ring_pop_front(&r);
        before = 0;
        if (gvm_rg_ring_extend(ctx) != 0) break;
    }
    return 0;
}

// The maneuver the engine's search makes at the far end of ring entry
// `index`, `before` metres of ring lying before that entry: the arrival at
// a leg's end, else the junction's maneuver (the arrival on the next link
// when the route ends inside the junction).  False when none is made.
bool junction_maneuver(gvm_app_context* ctx, int16_t index, int32_t before, gvm_rg_maneuver* m) {
    gvm_rg_state* g = gvm_rg_state_of(ctx);
    const gvm_rg_ring_entry* e = gvm_rg_ring_at(&g->ring, index);
    *m = gvm_rg_maneuver{};
    // The distance for a leg's end: the metres before the entry the arrival lies on. The junction
    // cases below replace it.
    m->head.distance = before;
    if (gvm_rg_ring_leg_end(*e)) return gvm_rg_detect_arrival(ctx, e, m) == 0;
    gvm_rg_road_arm arms[GVM_RG_JUNCTION_ARMS]{};
    uint16_t count = 0, exit = 0, close = 0;
    const gvm_rg_ring_entry* x = nullptr;
    const int32_t r = gvm_rg_analyse_junction(ctx, e, GVM_RG_JUNCTION_ARMS, arms, &count, &exit, &x, &close);
    m->tail.close_branch = close;
    if (r != 0) {
        const gvm_rg_ring_entry* n = gvm_rg_ring_next(&g->ring, e);
        if ((r != GVM_RG_JUNCTION_NO_EXIT && r != GVM_RG_JUNCTION_ROUTE_ENDS) || !n) return false;
        // The arrival lies on the next entry here, so the metres before that one include the whole
        // of this one.
        m->head.distance = before + static_cast<int32_t>(gvm_rg_ring_length(*e));
        return gvm_rg_detect_arrival(ctx, n, m) == 0;
    }
    // A junction lies at the entry's far end: with 1200 m before the entry and 300 m of its own,
    // the distance is 1500 m.
    m->head.distance = before + static_cast<int32_t>(gvm_rg_ring_length(*e));
    const char* which = nullptr;
    // The chain may change the arms, and here it gets them without a copy because they are not
    // read again.
    return gvm_rg_run_detector_chain(ctx, GVM_RG_CHAIN_ENGINE, e, x, arms, count, exit, 0, m, &which) == 0;
}

// The first `want` active maneuvers of the route from its start, in the
// ring of the route's first window (look-ahead 65534 m).
int32_t first_maneuvers(gvm_app_context* ctx, int32_t want, std::vector<gvm_rg_maneuver>* out) {
    gvm_rg_state* g = gvm_rg_state_of(ctx);
    gvm_rg_ring& r = g->ring;
    g->look_ahead = 65534;
    if (gvm_rg_ring_refill(ctx, 1) != 0) return 1;
    int32_t before = 0;
    // Nothing is popped in this loop, so index and distance both count from the route's start.
    // Finding fewer maneuvers than wanted is no error: the result is still 0, and the caller has
    // to look at the vector's size.
    for (int16_t i = 0; i < r.live_count && static_cast<int32_t>(out->size()) < want; ++i) {
        gvm_rg_maneuver m{};
        if (junction_maneuver(ctx, i, before, &m) && m.head.active) out->push_back(m);
        // Added for entries without an active maneuver too, or the distances after them would come
        // out short.
        before += static_cast<int32_t>(gvm_rg_ring_length(*gvm_rg_ring_at(&r, i)));
    }
    return 0;
}

// These live outside follow_route because the trace callback is given nothing but the line of
// text.
int32_t follow_searches = 0;
bool follow_searched = false;
// Tells from the trace whether an update ran a maneuver search, by how the line begins. It sets a
// flag rather than counting, so several such lines in one update make one search.
void follow_trace(const char* line) {
    const std::string l = line;
    if (l.rfind("enter", 0) == 0 || l.rfind("car off", 0) == 0 || l.rfind("far item type", 0) == 0)
        follow_searched = true;
}

// A far item (a route item beyond the ring on a class-3 road) says so.
void print_slot(std::ostream& out, gvm_app_context* ctx, int32_t slot) {
    gvm_rg_maneuver_summary s{};
    if (gvm_rg_get_maneuver(ctx, slot, &s) != 0) return;
    const gvm_rg_state* g = gvm_rg_state_of(ctx);
    // Of the slots 0 to 2, those from found_count on were not found on the ring. With a
    // found_count of 1, slot 0 prints plainly and slots 1 and 2, if filled, print as far.
    const bool far = slot < 3 && slot >= g->found_count;
    out << " [" << slot << " type " << s.type << "/" << (s.sub_type & 0x1FF) << " turn " << s.turn_class << " "
        << s.distance << " m " << s.time << " s gap " << s.gap << (far ? " far" : "") << "]";
}

// The route followed every `step` metres from its start.
int32_t follow_route(std::ostream& out, std::ostream& err, gvm_app_context* ctx, int32_t step,
                     routeplan_prompts* prompts) {
    gvm_rg_state* g = gvm_rg_state_of(ctx);
    *ctx->car = {};
    if (gvm_rg_restart(ctx) != 0) {
        err << "navi-route: guidance did not restart\n";
        return 1;
    }
    // Installed for this run only and taken out after the loop. The loop is left by break alone,
    // so the removal is reached.
    gvm_rg_set_trace(follow_trace);
    std::vector<double> times;
    double searched_us = 0, plain_us = 0;
    int64_t travelled = 0;
    // A fix the update skipped (too close to the last one) leaves the ring
    // where it was: the next one goes that much further.
    int32_t ahead = step;
    for (int32_t fix = 0; fix < 1000000; ++fix) {
        gvm_rg_ring& r = g->ring;
        // False at the ring's end or at a link that cannot be read. Either one ends the run
        // normally, with the statistics still printed.
        if (!routeplan_car_ahead(ctx, ahead)) break;
        // Cleared before the update, so that the flag read after it speaks for this fix alone.
        follow_searched = false;
        const auto t0 = std::chrono::steady_clock::now();
        const int32_t result = gvm_rg_update_on_position(ctx);
        // Read straight after the update, so that neither placing the car nor printing counts in
        // the times.
        const double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
        times.push_back(us);
        if (follow_searched) {
            ++follow_searches;
            searched_us += us;
        } else {
            plain_us += us;
        }
        // Grows by one step even for a skipped fix and still agrees with the car. With a step of
        // 10, a skipped first fix gives 10 m travelled and `ahead` 20; the second fix is put 20 m
        // past the unmoved front, at 20 m travelled.
        travelled += step;
        ahead = result == 0 ? step : ahead + step;
        out << "fix " << fix << " at " << travelled << " m: " << result << " count " << gvm_rg_get_maneuver_count(ctx);
        for (int32_t s = 0; s < gvm_rg_get_maneuver_count(ctx); ++s) print_slot(out, ctx, s);
        out << " view " << gvm_rg_get_junction_view_mode(ctx);
        if (g->slots[GVM_RG_SLOT_FOLLOW].head.type == GVM_RG_TYPE_SPECIAL) {
            out << " slot5";
            print_slot(out, ctx, GVM_RG_SLOT_FOLLOW);
        }
        // This slot must also be marked as on the ring, which the follow slot above need not be.
        if (g->slots[GVM_RG_SLOT_NAME_CHANGE].head.type == GVM_RG_TYPE_SPECIAL &&
            g->slots[GVM_RG_SLOT_NAME_CHANGE].head.on_ring) {
            out << " slot6";
            print_slot(out, ctx, GVM_RG_SLOT_NAME_CHANGE);
        }
        out << "\n";
        if (prompts) prompts->print_fix(out);
        // An update that reports anything but 0 with at most one link left means there is no road
        // to go on with.
        if (result != 0 && r.live_count <= 1) break;
        // A car that keeps being put back (seen at a via point) would go
        // on for ever: the run ends past the route's length.
        if (g->route_total_length > 0 && travelled > static_cast<int64_t>(g->route_total_length) + 1000) {
            out << "stopped: " << travelled << " m travelled on a route of " << g->route_total_length << " m\n";
            break;
        }
    }
    gvm_rg_set_trace(nullptr);
    double mean = 0;
    for (double t : times) mean += t;
    mean = times.empty() ? 0 : mean / static_cast<double>(times.size());
    std::vector<double> sorted = times;
    std::sort(sorted.begin(), sorted.end());
    // The index is rounded down: 200 updates give 198, the second largest time.
    const double p99 = sorted.empty() ? 0 : sorted[std::min(sorted.size() - 1, sorted.size() * 99 / 100)];
    const int32_t plain = static_cast<int32_t>(times.size()) - follow_searches;
    // A group without updates prints 0 instead of dividing by zero.
    out << std::fixed << std::setprecision(1) << "updates " << times.size() << " searches " << follow_searches
        << " mean " << mean << " us p99 " << p99 << " us (with a search "
        << (follow_searches ? searched_us / follow_searches : 0) << " us, without " << (plain ? plain_us / plain : 0)
        << " us)\n";
    return 0;
}

// The session's map opened and its route planned or read, as the options
// say.
bool open_route(routeplan_session& session, const routeplan_guide_options& o, std::ostream& err) {
    // Opening, planning and loading are each handed `err`, so the callers return 1 without a
    // message of their own.
    if (!session.open(o.map, o.buffer_mb, err)) return false;
    gvm_rg_set_option(&session.ctx, 4, o.look_ahead);
    if (o.plan) return session.plan(o.start_x, o.start_y, o.vias, o.dest_x, o.dest_y, o.route_option, err);
    return session.load(o.route_file, err);
}

// The drive, then its route frame drawn once the drive's map is closed
// (the renderer opens the map data set itself).
int32_t drive_and_draw(const routeplan_guide_options& o, std::ostream& out, std::ostream& err) {
    // A copy, because the folder and voice are filled in here while the caller's options are
    // const.
    routeplan_drive_options d = o.drive_options;
    // The recorder starts the platform, after which a relative path would
    // be taken for one of the program's.
    d.kit = std::filesystem::absolute(o.map).lexically_normal().string();
    if (o.tts) d.voice = d.kit;
    // Declared outside the block below, since the maneuvers met are needed for drawing after the
    // session is gone.
    routeplan_drive_result met;
    int32_t r = 1;
    {
        routeplan_session session;
        if (!open_route(session, o, err)) return 1;
        r = routeplan_drive(&session.ctx, d, out, err, &met);
    }
    // Drawing depends on whether the car was driven, not on the drive's result. A failed drawing
    // turns a good result into 1, while a good one does not hide a failed drive.
    if (met.driven && routeplan_drive_draw(d, met.maneuvers, err) != 0) r = 1;
    return r;
}

}  // namespace

int32_t routeplan_guide(const routeplan_guide_options& o, std::ostream& out, std::ostream& err) {
    // The modes are tried in a fixed order and the first that applies decides: drive, junctions,
    // follow, queue, then the printed ring with its advance. With both junctions and follow set,
    // only the junctions are walked.
    if (o.drive) return drive_and_draw(o, out, err);
    routeplan_session session;
    if (!open_route(session, o, err)) return 1;
    gvm_app_context& ctx = session.ctx;
    gvm_nav_state& nav = session.nav;
    if (o.junctions) return walk_junctions(out, &ctx);
    if (o.follow > 0 && o.prompts) {
        routeplan_prompts prompts(&ctx, o.tts ? o.map : std::string(), err);
        if (!prompts.ready()) return 1;
        const int32_t r = follow_route(out, err, &ctx, o.follow, &prompts);
        out << "prompts " << prompts.prompts() << "\n";
        return r;
    }
    if (o.follow > 0) return follow_route(out, err, &ctx, o.follow, nullptr);
    if (o.queue) {
        std::vector<gvm_rg_maneuver> first;
        if (first_maneuvers(&ctx, 3, &first) != 0) {
            err << "navi-route: the ring was not filled\n";
            return 1;
        }
        return routeplan_print_queue(out, &ctx, first, o.tts ? o.map : std::string(), err);
    }
    // The car has to be placed before the refill below, which then builds the ring from the car
    // (0) instead of from the route's start (1). That refill is needed in any case, as place_car
    // leaves the ring wherever its walk ended.
    if (o.car && !place_car(&ctx, o.car_x, o.car_y)) {
        err << "navi-route: the car cannot be put on the route\n";
        return 1;
    }
    if (const int32_t r = gvm_rg_ring_refill(&ctx, o.car ? 0 : 1); r != 0) {
        err << "navi-route: the ring was not filled (" << r << ")\n";
        return 1;
    }
    if (o.car)
        out << "car: " << nav.car.x << " " << nav.car.y << " on link " << nav.car.link << " of parcel "
            << nav.car.parcel << "\n";
    print_ring(out, &ctx);
    // A negative count means no advance was asked for. 0 does go through the code below, with the
    // car put at the start of the front link.
    if (o.advance < 0) return 0;
    gvm_rg_state* g = gvm_rg_state_of(&ctx);
    // At least one link must stay as the new front: asked for 50 in a ring of 12, it advances by
    // 11.
    const auto n = static_cast<int16_t>(std::min<int32_t>(o.advance, g->ring.live_count - 1));
    // Goes in as the number of links asked for and comes back as the number moved, which is what
    // gets printed.
    int16_t moved = n;
    int32_t length = 0, time = 0;
    // The car is put on the new front link before the ring is advanced to it. The order is fixed
    // by the short circuit, so the ring is not moved when the car could not be placed.
    if (!car_at_entry(&ctx, n) || gvm_rg_ring_advance(&ctx, &moved, &length, &time) != 0) {
        err << "navi-route: the ring cannot advance by " << o.advance << "\n";
        return 1;
    }
    // The per-fix update extends the ring once it runs short.
    gvm_rg_ring& r = g->ring;
    // Only a last leg that is still open has more route to add. The look-ahead is widened to 32
    // bits for the sum.
    if (r.leg_count > 0 && span_state(r.legs[r.leg_count - 1].span) == 0 &&
        r.total_length < int32_t{g->look_ahead} + GVM_RG_EXTEND_MARGIN_M)
        gvm_rg_ring_extend(&ctx);
    out << "advance " << o.advance << ": " << moved << " links, travelled " << length << " m, " << time / 10 << " s\n";
    out << "front:\n";
    print_entry(out, 0, *gvm_rg_ring_front(&r));
    print_ring(out, &ctx);
    return 0;
}

int32_t routeplan_save_planned_route(const std::string& map, int32_t sx, int32_t sy,
                                     const std::vector<std::pair<int32_t, int32_t>>& vias, int32_t dx, int32_t dy,
                                     const std::string& file, std::ostream& err) {
    routeplan_session session;
    // Planning comes before the file is opened, so a route that cannot be planned leaves an
    // existing file of that name untouched.
    if (!session.open(map, 4, err) || !session.plan(sx, sy, vias, dx, dy, 1, err)) return 1;
    std::FILE* f = std::fopen(file.c_str(), "wb");
    if (!f) {
        err << "navi-route: cannot write " << file << "\n";
        return 1;
    }
    uint32_t written = 0;
    const int32_t r = gvm_rp_save_route(&session.ctx, 1, f, 0, &written);
    // The file is closed whether or not the save worked. The close counts as part of the writing,
    // because buffered data may reach the disk only then; if it alone fails, the message shows
    // code 0.
    const bool closed = std::fclose(f) == 0;
    if (r != 0 || !closed) {
        err << "navi-route: writing " << file << " failed (" << r << ")\n";
        return 1;
    }
    return 0;
}
