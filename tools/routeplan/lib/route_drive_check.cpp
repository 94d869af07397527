// The drive check: the rules on a drive's maneuvers and prompts against
// its odometer, the itinerary's turns with the junctions at their points,
// and the recorder that gathers a drive's maneuvers and prompts from
// guidance's trace and queue.
#include "tools/routeplan/lib/route_drive_check.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <sstream>

#include "engine/base/geometry/trigonometry.h"
#include "engine/base/records/prompt_item.h"
#include "engine/mapdb/roads/road_network.h"
#include "engine/nav/guidance/announce/announce_queue.h"
#include "engine/nav/guidance/drive/itinerary.h"
#include "engine/nav/guidance/guidance_engine.h"
#include "engine/nav/guidance/guidance_hooks.h"
#include "engine/nav/guidance/guidance_state.h"
#include "engine/nav/guidance/junction_analysis.h"
#include "engine/nav/guidance/maneuver_detectors.h"
#include "engine/nav/guidance/road_classes.h"
#include "engine/nav/guidance/route_fill.h"
#include "engine/nav/guidance/route_ring.h"
#include "tools/text_utf8.h"

// Each pair is the distance at which a stage is announced and the distance at which its window
// closes, in metres before the point. The first row serves road class 1, the second the other
// classes. Both rows end in the same 45/25 pair, which lets the code below read the final stage
// from row 0 whatever the road. Pairs run from far to near, and stage_window relies on that.
const routeplan_check_window ROUTEPLAN_CHECK_WINDOWS[2][5] = {
    {{1050, 1000}, {550, 500}, {350, 300}, {150, 100}, {45, 25}},
    {{2050, 2000}, {1050, 1000}, {550, 500}, {350, 300}, {45, 25}},
};

namespace {

constexpr int32_t k_turn_reach_m = 50;       // rule 5: a heard maneuver this near the step's point
constexpr int32_t k_passed_slack_m = 5;      // rule 4: beyond a step past the point
constexpr int32_t k_track_reach_m = 100;     // a maneuver's point this near the track lies on it
constexpr int32_t k_track_pass_m = 20;       // the track this near a point passes it
constexpr double k_complex_m = 25;           // junction nodes this near each other are one to a driver
constexpr int32_t k_junction_reach_m = 20;   // a junction's node this near a step's point is the step's
constexpr double k_count_reach_m = 100;      // a maneuver's junction node lies this near its point
constexpr int32_t k_final_stage_speed = 50;  // km/h: final stages are not spoken above it
constexpr int32_t k_phrase_join = 152;
constexpr int32_t k_phrase_first = 131, k_phrase_last = 151, k_phrase_far = 184;
constexpr int32_t k_voice_phrases = 1024;
constexpr uint32_t k_type_arrival = 7;
constexpr uint32_t k_type_entry = 4, k_type_exit = 5, k_sub_roundabout = 4;
constexpr uint32_t k_type_facility = 6, k_type_special = 8, k_sub_turn_item = 0;
constexpr uint32_t k_class_straight = 0;
constexpr double k_side_degrees = 20;      // rule 7: a side named against a turn this sharp
constexpr double k_straight_degrees = 60;  // "straight on" against a turn this sharp
constexpr double k_ahead_degrees = 10;     // a turn named where the route goes on this straight
constexpr int32_t k_stage_final = 3;

// Has to cover the same ids that routeplan_check_distance_phrase gives out, 131 to 151 and 184; an
// id left out here would skip the band check without a word.
bool is_distance_phrase(int32_t p) { return (p >= k_phrase_first && p <= k_phrase_last) || p == k_phrase_far; }

double metres(int32_t x0, int32_t y0, int32_t x1, int32_t y1) { return gvm_geo_distance_double(x0, y0, x1, y1); }

// A placed maneuver gets an empty string rather than null. silencing_rule tests for placed first,
// so that string does not pass for a rule there.
const char* fate_rule(routeplan_check_fate f) {
    switch (f) {
        case routeplan_check_fate::merged:
            return "merged into the maneuver before it";
        case routeplan_check_fate::dropped_for_next:
            return "dropped for the maneuver after it";
        case routeplan_check_fate::dropped_before_arrival:
            return "dropped before the via point or destination close behind it";
        case routeplan_check_fate::placed:
            break;
    }
    return "";
}

// What the check makes of one maneuver.
struct judged {
    int64_t at = 0;         // odometer at its point
    int64_t heard_at = -1;  // odometer of the first prompt naming it
    int32_t first_heard = -1;
    // Also filled when the first prompt came after the point, since a late hearing is judged as if
    // there were none.
    const char* rule = nullptr;  // the rule that silenced it, when unheard
};

// Both lists are in drive order, so the last match is the nearest one before the odometer. A track
// point with a speed overrides the prompts; one with speed 0 is taken as having none. The result
// is 0 when nothing lies at or before the odometer.
int32_t speed_at(const routeplan_check_input& in, int64_t odometer) {
    // The speed of the prompt or track point nearest before the odometer.
    int32_t v = 0;
    for (const routeplan_check_prompt& p : in.prompts)
        if (p.odometer <= odometer) v = p.speed_kmh;
    for (const routeplan_check_track_point& t : in.track)
        if (t.odometer <= odometer && t.speed_kmh > 0) v = t.speed_kmh;
    return v;
}

// The rule that silenced an unheard maneuver, null when none did.
const char* silencing_rule(const routeplan_check_input& in, const routeplan_check_maneuver& m, int64_t at) {
    // The fate comes first: a maneuver merged or dropped is explained by that, whatever
    // announcements were last seen for it.
    if (m.fate != routeplan_check_fate::placed) return fate_rule(m.fate);
    // A roundabout's exit plans no first announcement nor an immediate
    // one; with no room for its final stage it has none.
    if (m.type == k_type_exit && m.sub_type == k_sub_roundabout && m.entries.empty() &&
        m.room <= ROUTEPLAN_CHECK_WINDOWS[0][4].trigger)
        return "a roundabout's exit with no room for its final stage (the entry's prompt gives its number)";
    // Sums up the announcements not suppressed. A list with a final stage alone leaves final_only
    // set; adding a 350/300 stage clears it, and the maneuver then has no excuse for staying
    // unheard.
    bool any = false, immediate_only = true, final_only = true;
    for (const routeplan_check_entry& e : m.entries) {
        if (e.suppressed) continue;
        any = true;
        if (e.kind != GVM_VG_KIND_IMMEDIATE) immediate_only = false;
        if (e.kind == GVM_VG_KIND_IMMEDIATE || e.stage != k_stage_final) final_only = false;
    }
    // With no entries, or with each one suppressed, no rule explains the silence, and the check
    // reports the maneuver as never heard.
    if (!any) return nullptr;
    if (immediate_only) return "only an immediate announcement, which no chain carried";
    // The speed is taken where the final stage would have been spoken, 45 m before the point: for
    // a point at 1000 it is the speed at 955. Exactly 50 km/h does not silence it, and an arrival
    // is not excused.
    if (final_only && m.type != k_type_arrival &&
        speed_at(in, at - ROUTEPLAN_CHECK_WINDOWS[0][4].announce) > k_final_stage_speed)
        return "only its final stage, not spoken above 50 km/h";
    return nullptr;
}

// Works in three passes, each needing the one before: the odometer at each maneuver's point, then
// the first prompt that names each maneuver, then the silencing rule for those not heard in time.
// It reads maneuvers, prompts and track alone, so it can run before the steps and junctions are
// filled in.
std::vector<judged> judge(const routeplan_check_input& in) {
    std::vector<judged> j(in.maneuvers.size());
    for (size_t i = 0; i < in.maneuvers.size(); ++i) {
        const routeplan_check_maneuver& m = in.maneuvers[i];
        // Measures to the junction node guidance counts to when the recorder found one, else to
        // the maneuver's own point. The two can lie metres apart, and that difference would show
        // up in the band check.
        j[i].at = routeplan_check_point_odometer(in.track, m.counted ? m.count_x : m.x, m.counted ? m.count_y : m.y,
                                                 m.seen_at, m.distance);
    }
    int32_t order = 0;
    for (const routeplan_check_prompt& p : in.prompts)
        for (int32_t id : {p.maneuver, p.chained}) {
            // Keeps the first hearing and passes over ids of -1. Within one prompt the prompt's
            // own maneuver is numbered before the chained one, so a chain keeps route order for
            // rule 2.
            if (id < 0 || id >= static_cast<int32_t>(j.size()) || j[id].heard_at >= 0) continue;
            j[id].heard_at = p.odometer;
            j[id].first_heard = order++;
        }
    for (size_t i = 0; i < in.maneuvers.size(); ++i)
        if (j[i].heard_at < 0 || j[i].heard_at > j[i].at) j[i].rule = silencing_rule(in, in.maneuvers[i], j[i].at);
    return j;
}

// The window of the stage that speaks phrase p on a road of class c (the
// nearest of equal phrases), null when no stage speaks it.
const routeplan_check_window* stage_window(int32_t c, int32_t p) {
    // The loop has no early exit on purpose: with the rows running from far to near, a later match
    // replaces an earlier one, and so the nearest window is returned.
    const auto& row = ROUTEPLAN_CHECK_WINDOWS[c == 1 ? 0 : 1];
    const routeplan_check_window* w = nullptr;
    for (const routeplan_check_window& s : row)
        if (routeplan_check_distance_phrase(s.announce) == p) w = &s;
    return w;
}

// Written for the never-heard failure. A stage entry might read [kind 0 stage 3 45/25 chain], with
// announce before trigger.
std::string entries_text(const std::vector<routeplan_check_entry>& es) {
    if (es.empty()) return " none";
    std::string t;
    for (const routeplan_check_entry& e : es)
        t += " [kind " + std::to_string(e.kind) + " stage " + std::to_string(e.stage) + " " +
             std::to_string(e.announce) + "/" + std::to_string(e.trigger) + (e.chain ? " chain" : "") +
             (e.suppressed ? " suppressed" : "") + "]";
    return t;
}

// Each broken rule should pass through here: it is what raises the failure count, while the
// indented lines printed elsewhere are for information.
void fail(routeplan_check_result& r, std::ostream& out, const std::string& line) {
    ++r.failures;
    out << "check: " << line << "\n";
}

std::string point(int32_t x, int32_t y) { return std::to_string(x) + "," + std::to_string(y); }

// Rule 3 on one prompt.
void check_band(const routeplan_check_input& in, const std::vector<judged>& j, const routeplan_check_prompt& p,
                routeplan_check_result& r, std::ostream& out) {
    // Measures only prompts that open with a distance phrase and whose slot led to a listed
    // maneuver; the others have no distance to hold against the odometer.
    if (p.maneuver < 0 || p.phrases.empty() || !is_distance_phrase(p.phrases.front())) return;
    const int32_t phrase = p.phrases.front();
    // Metres left to the point by the odometer, negative once the car has passed it.
    const int64_t d = j[p.maneuver].at - p.odometer;
    const std::string where = "step " + std::to_string(p.step) + " odometer " + std::to_string(p.odometer) +
                              " maneuver #" + std::to_string(p.maneuver + 1) + ": phrase " + std::to_string(phrase);
    routeplan_check_window w{};
    // A first announcement carries its own window instead of a stage's, so its phrase is compared
    // with its own announce distance: one announced at 750 m has to say phrase 138.
    if (p.has_entry && p.entry.kind == GVM_VG_KIND_FIRST) {
        w = {p.entry.announce, p.entry.trigger};
        if (routeplan_check_distance_phrase(w.announce) != phrase) {
            r.bands_ok = false;
            fail(r, out,
                 where + " is not the phrase of its first announcement at " + std::to_string(w.announce) + " m");
            return;
        }
    } else {
        // When the consumed entry could not be identified there is no road class to go by, and the
        // row of class 1 is used.
        const int32_t c = p.has_entry ? p.entry.road_class : 1;
        const routeplan_check_window* s = stage_window(c, phrase);
        if (!s) {
            r.bands_ok = false;
            fail(r, out, where + " is no stage's of road class " + std::to_string(c));
            return;
        }
        w = *s;
    }
    ++r.distances;
    // The car moves in whole steps, so a prompt can come up to a step off, and 2% allows for the
    // two ways of measuring. For 1050/1000 with 10 m steps the slack is 31 m. At 50 km/h the top
    // is then 1084 plus the grade tolerance, and the bottom is 1000 - 10 - 20 = 970.
    const double slack = in.step_m + 0.02 * static_cast<double>(w.announce);
    const double top =
        w.announce + routeplan_check_speed_tolerance(p.speed_kmh) + ROUTEPLAN_CHECK_GRADE_TOLERANCE + slack;
    const double bottom = w.trigger - in.step_m - 0.02 * static_cast<double>(w.trigger);
    if (static_cast<double>(d) > top || static_cast<double>(d) < bottom) {
        r.bands_ok = false;
        fail(r, out,
             where + " spoken " + std::to_string(d) + " m before the point, outside " + std::to_string(w.announce) +
                 "/" + std::to_string(w.trigger) + " widened to " + std::to_string(static_cast<int64_t>(top)) + "/" +
                 std::to_string(static_cast<int64_t>(std::floor(bottom))));
    }
}

// Rule 5.
void check_turns(const routeplan_check_input& in, const std::vector<judged>& j, routeplan_check_result& r,
                 std::ostream& out) {
    for (const routeplan_check_step& s : in.steps) {
        if (s.kind == GVM_RG_STEP_ROUTE_POINT || s.turn_class < 2 || s.turn_class > 5) continue;
        // Arm 0 is the road the route comes in on, so fewer than three arms means there is no
        // choice to announce. Steps whose junction was not analysed are left out as well.
        if (!s.junction || s.arms.size() < 3) continue;
        bool heard = false;
        for (size_t i = 0; i < in.maneuvers.size() && !heard; ++i) {
            const routeplan_check_maneuver& m = in.maneuvers[i];
            // Any hearing will do here, even a late one; lateness is rule 1's business. The
            // distance is taken to the maneuver's own point, not to the node it is counted to.
            heard = j[i].heard_at >= 0 && metres(m.x, m.y, s.x, s.y) <= k_turn_reach_m;
        }
        // An exit index outside the arms gives class 7, which is not among the straight ones
        // below, so a turn without a known exit is not excused.
        const uint32_t exit_class =
            s.exit >= 0 && s.exit < static_cast<int32_t>(s.arms.size()) ? s.arms[s.exit].turn_class : 7;
        const bool straight = exit_class == 0 || exit_class == 1 || exit_class == 6;
        if (heard) {
            ++r.turns;
            ++r.matched;
            continue;
        }
        const std::string what = "step " + std::to_string(s.index) + " turn class " + std::to_string(s.turn_class) +
                                 " at " + point(s.x, s.y) + " (" + std::to_string(s.distance) + " m) onto " + s.name +
                                 ": no maneuver heard within 50 m; the junction's exit turn class is " +
                                 std::to_string(exit_class);
        // The itinerary's class can name a turn where the junction's own analysis goes nearly
        // straight on. Such a step is printed but left out of turns, so turns minus matched equals
        // the failures of this rule.
        if (straight) {
            out << "  " << what << " (no maneuver needed)\n";
        } else {
            ++r.turns;
            fail(r, out, what);
        }
        // Lists the junction for whoever reads the report, under excused steps as well as
        // failures. Arm 0 is marked as the way in and the exit as the way out.
        for (size_t k = 0; k < s.arms.size(); ++k) {
            const routeplan_check_arm& a = s.arms[k];
            out << "    arm " << k
                << (k == 0                              ? " in "
                    : static_cast<int32_t>(k) == s.exit ? " out"
                                                        : "    ")
                << " angle " << a.angle << " class " << a.turn_class << " kind " << a.link_kind
                << (a.name.empty() ? "" : " " + a.name) << "\n";
        }
    }
}

// Which side a turn class names: 1 right, -1 left, 0 straight, 2 none.
int32_t side_of_class(uint32_t c) {
    if (c == k_class_straight) return 0;
    if (c >= 1 && c <= 3) return 1;
    if (c >= 4 && c <= 6) return -1;
    return 2;
}

// Whether a heard class is wrong for the route's turn at a junction.
const char* wrong_class(uint32_t c, const routeplan_turn_junction& t, bool fork) {
    // Turns are in degrees, positive to the right. Class 2 at -45 is the other side; class 2 at 5
    // is a turn where the route goes straight on, unless the road forks there. Class 2 at -15
    // passes: from 10 up to 20 degrees the side is not held against it. Beyond 160 degrees nothing
    // is judged, since a turn back can be called by either side.
    const int32_t side = side_of_class(c);
    const double a = std::fabs(t.turn);
    if (side == 2 || a > 180 - k_side_degrees) return nullptr;  // no side, or a turn back
    if (side == 0) return a >= k_straight_degrees ? "straight on where the route turns" : nullptr;
    if (a >= k_side_degrees && (side > 0) != (t.turn > 0)) return "the other side";
    if (a < k_ahead_degrees && !fork) return "a turn where the route goes straight on";
    return nullptr;
}

// Rule 7.
void check_geometry(const routeplan_check_input& in, const std::vector<judged>& j, routeplan_check_result& r,
                    std::ostream& out) {
    // The maneuvers that speak of a turn: each covers the junctions within
    // 50 m of its point (two nodes of a crossing of divided roads hear one
    // prompt) and is judged against the nearest of them.
    // A turn item (type 8, sub-type 0: a turn guidance makes where no
    // detector before it did) names its turn as any turn maneuver does.
    const auto turn_maneuver = [&](size_t i) {
        const routeplan_check_maneuver& m = in.maneuvers[i];
        if (m.type == k_type_special) return m.active && m.sub_type == k_sub_turn_item;
        return m.active && m.type != k_type_arrival && m.type != k_type_facility;
    };
    const auto reach = [](const routeplan_turn_junction& t, const routeplan_check_maneuver& m) {
        // A roundabout has two nodes that matter, where the route enters and where it leaves. The
        // nearer one counts, so an exit maneuver belongs to the same roundabout as its entry.
        double d = metres(t.x, t.y, m.x, m.y);
        if (t.roundabout) d = std::min(d, metres(t.exit_x, t.exit_y, m.x, m.y));
        return d;
    };
    // Stricter than in check_turns: a first hearing past the point does not count.
    const auto heard = [&](size_t i) { return j[i].heard_at >= 0 && j[i].heard_at <= j[i].at; };
    // These two fates excuse a missing maneuver, because guidance handed its place to a neighbour
    // or to an arrival. One dropped for the next maneuver is no excuse and can still be reported
    // as missing.
    const auto covered = [&](size_t i) {
        const routeplan_check_fate f = in.maneuvers[i].fate;
        return f == routeplan_check_fate::merged || f == routeplan_check_fate::dropped_before_arrival;
    };
    // Index of the junction each maneuver is judged against, -1 when none is in reach. It keeps a
    // maneuver that stands near two nodes from being called wrong at both.
    std::vector<int32_t> nearest(in.maneuvers.size(), -1);
    std::vector<bool> serves(in.maneuvers.size(), false);  // near a junction that needs a maneuver
    std::vector<routeplan_turn_need> needs;
    // Kept parallel to in.junctions: needs[k] belongs to junction k throughout.
    for (const routeplan_turn_junction& t : in.junctions) needs.push_back(routeplan_judge_turn(t));
    for (size_t i = 0; i < in.maneuvers.size(); ++i) {
        if (!turn_maneuver(i)) continue;
        // Judged against the nearest junction, or the nearest one that
        // needs a maneuver when its node lies so close that a driver sees
        // both as one (guidance takes nodes joined by a link of a few
        // metres as one junction, its maneuver at the first).
        double best = k_turn_reach_m, best_needed = k_complex_m;
        int32_t needed = -1;
        for (size_t k = 0; k < in.junctions.size(); ++k) {
            const double d = reach(in.junctions[k], in.maneuvers[i]);
            if (d <= k_turn_reach_m && needs[k].needed) serves[i] = true;
            if (d <= best) best = d, nearest[i] = static_cast<int32_t>(k);
            if (needs[k].needed && d <= best_needed) best_needed = d, needed = static_cast<int32_t>(k);
        }
        // Not where another maneuver lies nearer to that junction: it is
        // that one's.
        for (size_t o = 0; o < in.maneuvers.size() && needed >= 0; ++o)
            if (o != i && turn_maneuver(o) &&
                reach(in.junctions[static_cast<size_t>(needed)], in.maneuvers[o]) < best_needed)
                needed = -1;
        // The junction that needs a maneuver wins over a nearer one that does not. With a plain
        // node at 3 m and a needed one at 18 m, the maneuver is judged at the second, unless
        // another turn maneuver lies less than 18 m from it.
        if (needed >= 0) nearest[i] = needed;
    }
    for (size_t k = 0; k < in.junctions.size(); ++k) {
        const routeplan_turn_junction& t = in.junctions[k];
        const routeplan_turn_need& need = needs[k];
        std::vector<size_t> near;
        bool cover = false;
        for (size_t i = 0; i < in.maneuvers.size(); ++i) {
            if (!turn_maneuver(i) || reach(t, in.maneuvers[i]) > k_turn_reach_m) continue;
            if (heard(i)) near.push_back(i);
            if (covered(i)) cover = true;
        }
        // A junction that needs nothing and where nothing was heard gets no line. One where
        // something was heard is still judged, since a wrong direction there misleads as well.
        if (!need.needed && near.empty()) continue;
        std::ostringstream line;
        line << (t.roundabout ? "roundabout" : "junction") << " at " << point(t.x, t.y) << " turn "
             << std::lround(t.turn) << (need.fork ? " fork" : "");
        if (t.roundabout) line << " exit " << t.exit_number;
        for (const routeplan_turn_arm& a : t.others)
            line << " [" << std::lround(a.angle) << (a.enterable ? "" : " no entry") << " class " << a.road_class
                 << "]";
        line << ":";
        for (size_t i : near) {
            const routeplan_check_maneuver& m = in.maneuvers[i];
            line << " #" << i + 1 << " " << m.type << "/" << m.sub_type << " turn " << m.turn_class;
            if (m.exit_number >= 0) line << " exit " << m.exit_number;
        }
        // Roundabouts are judged by exit number instead of turn class, and leave before the counts
        // of needed, wrong and missing. One entry maneuver in reach with the right number is
        // enough. Without any entry, a merged or dropped maneuver nearby still excuses the
        // silence.
        if (t.roundabout) {
            ++r.roundabouts;
            bool entry = false, exit_right = false;
            for (size_t i : near) {
                const routeplan_check_maneuver& m = in.maneuvers[i];
                if (m.type != k_type_entry || m.sub_type != k_sub_roundabout) continue;
                entry = true;
                if (m.exit_number == t.exit_number) exit_right = true;
            }
            if (exit_right) ++r.roundabouts_with_exit;
            if (!entry && !cover)
                fail(r, out, line.str() + " not announced as a roundabout");
            else if (entry && !exit_right)
                fail(r, out, line.str() + " announced with another exit");
            else
                out << "  " << line.str() << "\n";
            continue;
        }
        // Takes the first reason found among the maneuvers judged against this junction. Others
        // within 50 m appear in the line but belong to another node.
        const char* wrong = nullptr;
        for (size_t i : near)
            if (!wrong && nearest[i] == static_cast<int32_t>(k))
                wrong = wrong_class(in.maneuvers[i].turn_class, t, need.fork);
        // Counts a maneuver heard nearby even when its direction turns out wrong, so heard-needed
        // measures presence and wrong measures content.
        if (need.needed) {
            ++r.needed;
            if (!near.empty()) ++r.heard_needed;
        }
        if (wrong) {
            ++r.wrong;
            fail(r, out, line.str() + " wrong: " + wrong);
        } else if (need.needed && near.empty() && !cover) {
            ++r.missing;
            fail(r, out, line.str() + " missing");
        } else {
            out << "  " << line.str() << (need.needed ? "" : " not needed") << "\n";
        }
    }
    // Heard turns with no junction needing one within 50 m. They go into the summary but do not
    // fail the check.
    for (size_t i = 0; i < in.maneuvers.size(); ++i)
        if (turn_maneuver(i) && heard(i) && !serves[i]) ++r.unneeded;
}

}  // namespace

// Taking 1 off first keeps round distances in the lower band: 1 to 100 give 131, 101 to 200 give
// 132, and 500 gives 135, while 550 gives 136. The last phrase of the run stretches up to 2300,
// and farther distances share phrase 184. Zero or less has no phrase.
int32_t routeplan_check_distance_phrase(int32_t d) {
    if (d <= 0) return -1;
    if (d <= 2100) return k_phrase_first + (d - 1) / 100;
    if (d <= 2300) return k_phrase_last;
    return k_phrase_far;
}

// The speed is cut to whole metres per second. Up to 10 it is the tolerance itself, above that 10
// is taken off: 36 km/h gives 10, 50 gives 13 and so 3, and 200 gives 55, which ends at the cap of
// 35. Below 4 km/h the cut value is 0 and the tolerance is 5.
int32_t routeplan_check_speed_tolerance(int32_t kmh) {
    const int32_t u = kmh * 1000 / 3600;
    if (u <= 0) return 5;
    return std::min(u <= 10 ? u : u - 10, 35);
}

// Finds where on the driven track a point was passed. It tries a pass within 20 m first, then the
// nearest approach within 100 m, then guidance's own figure, so a value comes back even for an
// empty track.
int64_t routeplan_check_point_odometer(const std::vector<routeplan_check_track_point>& track, int32_t x, int32_t y,
                                       int64_t seen_at, int32_t distance) {
    const int64_t guess = seen_at + distance;
    // The nearest approach of the track from where the maneuver was listed
    // up to well past where guidance put it; where the track passes the
    // point more than once (a route that comes back through a junction),
    // the pass nearest to where guidance put it.  A pass is a run of track
    // segments within 20 m of the point, at its nearest.
    const int64_t reach = guess + std::max<int64_t>(200, distance / 10);
    double best = std::numeric_limits<double>::max();
    int64_t at = guess, pass = -1;
    double run_best = -1;  // the nearest approach of the pass under way; -1 none
    int64_t run_at = 0;
    // Ends the pass under way and keeps it if it lies nearer to the guess than the one held. With
    // passes at 1210 and 1900 and a guess of 1850, the second stays. Does nothing when no pass is
    // open, so it can be called on each far segment.
    const auto close_run = [&] {
        if (run_best >= 0 && (pass < 0 || std::llabs(run_at - guess) < std::llabs(pass - guess))) pass = run_at;
        run_best = -1;
    };
    for (size_t i = 1; i < track.size(); ++i) {
        const routeplan_check_track_point& a = track[i - 1];
        const routeplan_check_track_point& b = track[i];
        // The odometer does not go down along the track, so segments that end before the listing
        // are skipped and the first one starting beyond the reach ends the search.
        if (b.odometer < seen_at) continue;
        if (a.odometer > reach) break;
        // The point's foot on the segment, in metres along it.
        const double ab = metres(a.x, a.y, b.x, b.y);
        // A car that stood still gives a segment of no length; t then stays 0, which avoids
        // dividing by zero.
        double t = 0;
        if (ab > 0) {
            // metres() has no sign, so each axis is measured alone and gets its sign back from the
            // coordinates. Working in metres matters because a map unit need not be the same
            // length along both axes.
            const double ax = metres(a.x, a.y, x, a.y) * (x < a.x ? -1 : 1);
            const double ay = metres(a.x, a.y, a.x, y) * (y < a.y ? -1 : 1);
            const double bx = metres(a.x, a.y, b.x, a.y) * (b.x < a.x ? -1 : 1);
            const double by = metres(a.x, a.y, a.x, b.y) * (b.y < a.y ? -1 : 1);
            // The clamp puts a foot beyond either end onto that end. A point 4 m along a 10 m
            // segment gives 0.4, and with the odometer going from 100 to 110 the pass is at 104.
            t = std::clamp((ax * bx + ay * by) / (ab * ab), 0.0, 1.0);
        }
        const auto fx = static_cast<int32_t>(std::lround(a.x + t * (b.x - a.x)));
        const auto fy = static_cast<int32_t>(std::lround(a.y + t * (b.y - a.y)));
        const double d = metres(fx, fy, x, y);
        const int64_t here =
            a.odometer + static_cast<int64_t>(std::lround(t * static_cast<double>(b.odometer - a.odometer)));
        if (d < best) {
            best = d;
            at = here;
        }
        if (d > k_track_pass_m) {
            close_run();
        } else if (run_best < 0 || d < run_best) {
            run_best = d;
            run_at = here;
        }
    }
    // The track may end within 20 m of the point, as at a destination; that last pass is still
    // open and would be lost without this call.
    close_run();
    if (pass >= 0) return pass;
    return best <= k_track_reach_m ? at : guess;
}

// Judges each maneuver once and lets the rules share the result. The loop over prompts has to run
// before the destination test, as it is what finds the destination named. Failures do not stop the
// check, so one run reports each rule and ends with the summary.
routeplan_check_result routeplan_check_drive(const routeplan_check_input& in, std::ostream& out) {
    routeplan_check_result r;
    const std::vector<judged> j = judge(in);
    // Rule 1.
    for (size_t i = 0; i < in.maneuvers.size(); ++i) {
        const routeplan_check_maneuver& m = in.maneuvers[i];
        // Inactive maneuvers stay in the list so that the numbers match the printed one, but
        // nothing is expected of them.
        if (!m.active) continue;
        ++r.maneuvers;
        const std::string which = "maneuver #" + std::to_string(i + 1) + " type " + std::to_string(m.type) + "/" +
                                  std::to_string(m.sub_type) + " turn " + std::to_string(m.turn_class) + " at " +
                                  point(m.x, m.y) + " (odometer " + std::to_string(j[i].at) + ")";
        if (j[i].heard_at >= 0 && j[i].heard_at <= j[i].at) {
            ++r.heard;
        } else if (j[i].rule) {
            // A rule that explains the silence is asked before lateness, so a maneuver first heard
            // past its point passes as silenced when such a rule applies.
            ++r.silenced;
            out << "  " << which << " silenced: " << j[i].rule << "\n";
        } else if (j[i].heard_at >= 0) {
            fail(r, out, which + " first heard at " + std::to_string(j[i].heard_at) + ", after its point");
        } else {
            fail(r, out, which + " never heard; its announcements:" + entries_text(m.entries));
        }
    }
    // Rule 2: first hearings in route order (one step of slack).
    std::vector<size_t> heard;
    for (size_t i = 0; i < j.size(); ++i)
        if (j[i].first_heard >= 0) heard.push_back(i);
    // Sorted by when they were first heard; neighbours are then compared by where they lie. With a
    // step of 10, a maneuver at 1200 heard after one at 1500 fails, since 1210 is below 1500.
    std::sort(heard.begin(), heard.end(), [&](size_t a, size_t b) { return j[a].first_heard < j[b].first_heard; });
    for (size_t k = 1; k < heard.size(); ++k)
        if (j[heard[k]].at + in.step_m < j[heard[k - 1]].at) {
            r.order_ok = false;
            fail(r, out,
                 "maneuver #" + std::to_string(heard[k] + 1) + " at odometer " + std::to_string(j[heard[k]].at) +
                     " first heard after #" + std::to_string(heard[k - 1] + 1) + " at " +
                     std::to_string(j[heard[k - 1]].at));
        }
    // Rules 3, 4 and the destination of rule 6.
    for (const routeplan_check_prompt& p : in.prompts) {
        for (int32_t id : {p.maneuver, p.chained}) {
            if (id < 0 || id >= static_cast<int32_t>(j.size())) continue;
            // The car may have moved up to a step beyond the point before the prompt was asked
            // for, so naming a maneuver counts as too late only past that step and 5 m more.
            if (p.odometer > j[id].at + in.step_m + k_passed_slack_m) {
                ++r.passed;
                fail(r, out,
                     "step " + std::to_string(p.step) + " odometer " + std::to_string(p.odometer) +
                         " names maneuver #" + std::to_string(id + 1) + " passed at " + std::to_string(j[id].at));
            }
            const routeplan_check_maneuver& m = in.maneuvers[static_cast<size_t>(id)];
            // Sub-type 0 of an arrival is the destination itself. Being named as the chained
            // maneuver of a prompt is enough.
            if (m.type == k_type_arrival && m.sub_type == 0) r.destination_heard = true;
        }
        check_band(in, j, p, r, out);
    }
    // Rule 5.
    check_turns(in, j, r, out);
    // Rule 7.
    check_geometry(in, j, r, out);
    // Rule 6.
    r.arrived = in.arrived;
    if (!r.destination_heard) fail(r, out, "the destination was not announced");
    if (!r.arrived) fail(r, out, "the drive did not reach the destination");
    out << "distance phrases " << r.distances << " measured\n";
    out << "maneuvers " << r.maneuvers << " heard " << r.heard << " silenced-by-rule " << r.silenced << " order "
        << (r.order_ok ? "ok" : "wrong") << " bands " << (r.bands_ok ? "ok" : "wrong") << " passed " << r.passed
        << " turns " << r.turns << " matched " << r.matched << " needed " << r.needed << " heard-needed "
        << r.heard_needed << " wrong " << r.wrong << " missing " << r.missing << " unneeded " << r.unneeded
        << " roundabouts " << r.roundabouts << " with-exit " << r.roundabouts_with_exit << "\n";
    return r;
}

// Runs its own judgement on what is recorded so far. A late first hearing is shown here as heard
// with its odometer; the check is what calls it a failure.
void routeplan_check_print_maneuvers(const routeplan_check_input& in, std::ostream& out) {
    const std::vector<judged> j = judge(in);
    out << "maneuvers:\n";
    for (size_t i = 0; i < in.maneuvers.size(); ++i) {
        const routeplan_check_maneuver& m = in.maneuvers[i];
        out << "  " << i + 1 << " type " << m.type << "/" << m.sub_type << " turn " << m.turn_class << " at "
            << point(m.x, m.y) << " odometer " << j[i].at << " m next " << (m.next_road.empty() ? "-" : m.next_road);
        if (!m.active)
            out << " inactive";
        else if (j[i].heard_at >= 0)
            out << " heard at " << j[i].heard_at << " m";
        else if (j[i].rule)
            out << " silenced: " << j[i].rule;
        else
            out << " unheard";
        out << "\n";
    }
}

// The route's steps and the junctions at the turns' points.

namespace {

// While this is false the ring holds a window of the route, and more can be read in behind it.
bool leg_end_in_ring(const gvm_rg_ring& r) { return r.leg_count > 0 && (r.legs[r.leg_count - 1].span >> 30) == 1; }

std::string utf8_name(const uint8_t* bytes, size_t size) {
    const auto* u = reinterpret_cast<const char16_t*>(bytes);
    size_t n = 0;
    while (n < size / 2 && u[n]) ++n;
    return gvm_tool_utf8(u, n);
}

// The junction after ring entry e, when its node lies at a waiting step's point.
void junction_at(gvm_app_context* ctx, const gvm_rg_ring_entry& e, std::vector<routeplan_check_step>& steps) {
    // An entry that marks a leg's end is passed over: it is a route point, for which no junction
    // is analysed.
    if (gvm_rg_ring_leg_end(e)) return;
    gvm_mdb_link_attr a{};
    gvm_mdb_node_pos node{};
    // The far node depends on which way the route runs along the link: the start node when the
    // direction bit is set, else the end node.
    if (gvm_mdb_read_link_attributes(e.parcel, static_cast<int32_t>(gvm_rg_ring_link(e)), &a) != 0 ||
        gvm_rg_get_node(a.parcel, gvm_rg_ring_direction(e) ? a.start_node : a.end_node, &node) != 0)
        return;
    // Takes a step that has no junction yet, is no route point and lies within 20 m of the node.
    // Steps already served are passed over, so a later entry near the same place can serve another
    // step.
    routeplan_check_step* s = nullptr;
    for (routeplan_check_step& c : steps)
        if (!c.junction && c.kind != GVM_RG_STEP_ROUTE_POINT && metres(c.x, c.y, node.x, node.y) <= k_junction_reach_m)
            s = &c;
    if (!s) return;
    gvm_rg_road_arm arms[GVM_RG_JUNCTION_ARMS]{};
    uint16_t count = 0, exit = 0, close = 0;
    const gvm_rg_ring_entry* x = nullptr;
    // Nothing is written to the step before the analysis has succeeded; after a failure it goes on
    // waiting, and check_turns leaves it out if no other entry serves it.
    if (gvm_rg_analyse_junction(ctx, &e, GVM_RG_JUNCTION_ARMS, arms, &count, &exit, &x, &close) == -1) return;
    s->junction = true;
    s->exit = exit;
    // Bounded by the array as well as by the count reported, so a larger count cannot lead past
    // the arms held here.
    for (uint16_t k = 0; k < count && k < GVM_RG_JUNCTION_ARMS; ++k) {
        char16_t name[GVM_RG_NAME_BYTES / 2]{};
        gvm_rg_arm_name(arms[k], name);
        routeplan_check_arm arm;
        arm.angle = arms[k].turn_angle;
        arm.turn_class = arms[k].refined_turn_class;
        arm.link_kind = gvm_rg_arm_kind(arms[k]);
        arm.name = utf8_name(reinterpret_cast<const uint8_t*>(name), sizeof name);
        s->arms.push_back(arm);
    }
}

}  // namespace

// Collects the itinerary first and then walks the ring over the route to attach junctions to the
// steps. The ring and look_ahead belong to guidance and are changed on the way, so this has to run
// before the drive. A false result can still leave steps in the list.
bool routeplan_check_route_steps(gvm_app_context* ctx, std::vector<routeplan_check_step>* steps) {
    gvm_rg_state* g = gvm_rg_state_of(ctx);
    if (!g || !steps) return false;
    steps->clear();
    gvm_rg_itinerary_cursor* c = nullptr;
    if (gvm_rg_open_itinerary(ctx, 1, &c) != 0) return false;
    for (int16_t i = 0; i < INT16_MAX; ++i) {
        gvm_rg_itinerary_step s{};
        const int32_t r = gvm_rg_get_itinerary_step(c, i, &s);
        if (r < 0) break;
        routeplan_check_step o;
        o.index = i;
        o.x = s.x;
        o.y = s.y;
        o.distance = s.distance;
        o.kind = s.kind;
        o.turn_class = s.turn_class;
        o.name = utf8_name(s.name, sizeof s.name);
        steps->push_back(o);
        if (r == GVM_RG_ITINERARY_DESTINATION) break;
    }
    gvm_rg_close_itinerary(c);
    // Every junction of the route, the ring filled window by window.
    const uint16_t kept = g->look_ahead;
    // Widened so that a window holds as much road as possible; the old value is put back below
    // even when the refill fails.
    g->look_ahead = 65534;
    bool ok = gvm_rg_ring_refill(ctx, 1) == 0;
    gvm_rg_ring& ring = g->ring;
    for (int32_t windows = 0; ok && windows < 100000; ++windows) {
        const bool ends = leg_end_in_ring(ring);
        int16_t i = 0;
        int32_t before = 0;
        // before is the road ahead of entry i within this window. In a window of 20000 m an entry
        // that ends at 18400 is analysed, with 1600 m behind it, while one that ends at 18600
        // waits for the next window. Once the route's end is in the ring nothing more will follow,
        // and the rest is analysed as it is.
        for (; i < ring.live_count; ++i) {
            const gvm_rg_ring_entry& e = *gvm_rg_ring_at(&ring, i);
            const auto length = static_cast<int32_t>(gvm_rg_ring_length(e));
            // The analysis looks ahead: a junction waits for 1500 m after it.
            if (!ends && ring.total_length - before - length < 1500) break;
            junction_at(ctx, e, *steps);
            before += length;
        }
        // No entry analysed means no progress is possible, and the same window would come round
        // again.
        if (ends || i == 0) break;
        // Drops just the entries analysed, so the one that was waiting becomes the first of the
        // next window.
        for (; i > 0; --i) gvm_rg_ring_pop_front(&ring);
        if (gvm_rg_ring_extend(ctx) != 0) break;
    }
    g->look_ahead = kept;
    // Refilled from the route's start with the normal look-ahead, so that the ring no longer
    // stands where the walk left it.
    return gvm_rg_ring_refill(ctx, 1) == 0 && ok;
}

// The recorder.

struct routeplan_check_recorder::queued {
    gvm_rg_queue_entry entry;
};

namespace {
// The trace hook is a plain function without a context argument, so the recorder is reached
// through this pointer. One recorder can listen at a time; a newer one takes the lines over.
routeplan_check_recorder* g_recorder = nullptr;
void recorder_trace(const char* line) {
    if (g_recorder) g_recorder->on_trace(line);
}

routeplan_check_entry entry_of(const gvm_rg_queue_entry& q) {
    routeplan_check_entry e;
    e.kind = q.kind;
    e.stage = q.stage;
    e.announce = q.announce;
    e.trigger = q.trigger;
    e.road_class = q.road_class;
    e.chain = q.chain != 0;
    e.suppressed = q.suppressed != 0;
    return e;
}

// The announcements that count as a maneuver's own: those of slots 0 to 2 and of the three kinds
// silencing_rule knows how to read.
bool ordinary(const gvm_rg_queue_entry& q) {
    return q.slot < 3 &&
           (q.kind == GVM_VG_KIND_STAGE || q.kind == GVM_VG_KIND_FIRST || q.kind == GVM_VG_KIND_IMMEDIATE);
}
}  // namespace

routeplan_check_recorder::routeplan_check_recorder(gvm_app_context* ctx) : ctx_(ctx) {
    g_recorder = this;
    gvm_rg_set_trace(recorder_trace);
}

routeplan_check_recorder::~routeplan_check_recorder() {
    // The hook is taken out before the pointer is cleared and the object goes, so no trace line
    // reaches a destroyed recorder.
    gvm_rg_set_trace(nullptr);
    if (g_recorder == this) g_recorder = nullptr;
}

// A maneuver is known by its exact point and type, since its slot changes as those before it are
// passed. Guidance listing it again therefore finds the old record instead of adding a second.
int32_t routeplan_check_recorder::find(int32_t x, int32_t y, uint32_t type) const {
    for (size_t i = 0; i < input_.maneuvers.size(); ++i) {
        const routeplan_check_maneuver& m = input_.maneuvers[i];
        if (m.x == x && m.y == y && m.type == type) return static_cast<int32_t>(i);
    }
    return -1;
}

int32_t routeplan_check_recorder::maneuver_in_slot(int32_t slot) const {
    const gvm_rg_state* g = gvm_rg_state_of(ctx_);
    if (!g || slot < 0 || slot > 2 || slot >= g->found_count) return -1;
    const gvm_rg_maneuver& m = g->slots[slot];
    return find(m.head.x, m.head.y, m.head.type);
}

void routeplan_check_recorder::counted_point(const gvm_rg_maneuver& m, routeplan_check_maneuver* n) {
    // Guidance counts a maneuver's distance to the far node of its junction's
    // ring entry (a compound maneuver's: its first junction's); an arrival's
    // to the via point or destination itself.
    gvm_rg_state* g = gvm_rg_state_of(ctx_);
    if (!g || m.head.type == k_type_arrival) return;
    // The index refers to the ring as it is now, so this has to run while the maneuver is being
    // listed; entries popped later would shift it.
    const int16_t index = gvm_rg_is_compound_maneuver(&m) ? m.compound_first_index : m.tail.junction_index;
    if (index < 0 || index >= g->ring.live_count) return;
    const gvm_rg_ring_entry* e = gvm_rg_ring_at(&g->ring, index);
    gvm_mdb_link_attr a{};
    gvm_mdb_node_pos node{};
    if (!e || gvm_rg_ring_leg_end(*e) ||
        gvm_mdb_read_link_attributes(e->parcel, static_cast<int32_t>(gvm_rg_ring_link(*e)), &a) != 0 ||
        gvm_rg_get_node(a.parcel, gvm_rg_ring_direction(*e) ? a.start_node : a.end_node, &node) != 0)
        return;
    // A node far from the point is no junction of it (a list rebuilt while
    // the ring moved): the point stands.
    if (metres(node.x, node.y, m.head.x, m.head.y) > k_count_reach_m) return;
    n->counted = true;
    n->count_x = node.x;
    n->count_y = node.y;
}

// Records what stands in a slot at the moment the trace line arrives and returns its index, -1 for
// an empty or inactive slot. A maneuver already listed keeps its first data; a new fate is taken
// over, but entering a slot again changes nothing.
int32_t routeplan_check_recorder::note(int32_t slot, routeplan_check_fate fate) {
    gvm_rg_state* g = gvm_rg_state_of(ctx_);
    if (!g || slot < 0 || slot > 2) return -1;
    const gvm_rg_maneuver& m = g->slots[slot];
    if (!m.head.active || m.head.type == GVM_RG_TYPE_EMPTY) return -1;
    int32_t i = find(m.head.x, m.head.y, m.head.type);
    if (i < 0) {
        routeplan_check_maneuver n;
        n.x = m.head.x;
        n.y = m.head.y;
        n.type = m.head.type;
        // The field is packed: the low 9 bits are the sub-type and the 7 above them the exit,
        // counted from 0. A value of 0x404 is sub-type 4 with 2 above it, the third exit.
        n.sub_type = m.head.sub_type & 0x1FF;
        if (n.type == k_type_entry && n.sub_type == k_sub_roundabout)
            n.exit_number = static_cast<int32_t>((m.head.sub_type >> 9) & 0x7F) + 1;  // from 1
        n.turn_class = m.head.turn_class;
        n.distance = m.head.distance;
        n.room = m.head.distance;
        // Room is the road between the maneuver before and this one, less that one's pending
        // length: 800 - 650 - 40 leaves 110 m. silencing_rule uses it to tell whether a
        // roundabout's exit could have a final stage.
        if (slot > 0) {
            const gvm_rg_maneuver& p = g->slots[slot - 1];
            n.room = m.head.distance - p.head.distance - p.tail.pending_length;
        }
        // Provisional: trace lines come in the middle of a step, when odometer_ still holds the
        // step before. fresh_ remembers the index so that before_prompt can correct it.
        n.seen_at = odometer_;
        n.fate = fate;
        n.next_road = utf8_name(m.head.next_road_name, sizeof m.head.next_road_name);
        counted_point(m, &n);
        input_.maneuvers.push_back(n);
        i = static_cast<int32_t>(input_.maneuvers.size() - 1);
        fresh_.push_back(i);
    } else if (fate != routeplan_check_fate::placed) {
        input_.maneuvers[static_cast<size_t>(i)].fate = fate;
    }
    return i;
}

void routeplan_check_recorder::on_trace(const char* line) {
    unsigned type = 0, active = 0;
    int distance = 0, gap = 0, slot = 0, x = 0, y = 0;
    unsigned turn = 0;
    // sscanf counts the values read and does not report whether text after the last one matched.
    // That is why the drop line below is searched for its ending as well: "drop slot 1 for type 7"
    // also yields one value there, and has to fall through to the next form.
    if (std::sscanf(line, "enter type %u turn %u at %d gap %d in slot %d", &type, &turn, &distance, &gap, &slot) == 5) {
        note(slot, routeplan_check_fate::placed);
    } else if (std::sscanf(line, "merge type %u at %d into slot %d point %d,%d active %u", &type, &distance, &slot, &x,
                           &y, &active) == 6) {
        if (!active) return;
        const int32_t i = find(x, y, type);
        if (i >= 0) return;  // listed before: its own fate stands
        // A merged maneuver may have no slot to read, so the record is built from the line itself.
        // Its turn, sub-type and next road keep their defaults, and it is measured to its own
        // point.
        routeplan_check_maneuver n;
        n.x = x;
        n.y = y;
        n.type = type;
        n.distance = distance;
        n.seen_at = odometer_;
        n.fate = routeplan_check_fate::merged;
        input_.maneuvers.push_back(n);
        fresh_.push_back(static_cast<int32_t>(input_.maneuvers.size() - 1));
    } else if (std::sscanf(line, "drop slot %d before the destination", &slot) == 1 &&
               std::string(line).find("before the destination") != std::string::npos) {
        note(slot, routeplan_check_fate::dropped_before_arrival);
    } else if (std::sscanf(line, "drop slot %d for type %u", &slot, &type) == 2) {
        // Dropped for the maneuver entering after it: a via point or the
        // destination too close behind it, or it was a minor item.
        note(slot, type == k_type_arrival ? routeplan_check_fate::dropped_before_arrival
                                          : routeplan_check_fate::dropped_for_next);
    }
}

// Called once per step, after the odometer has moved and before the prompt is asked for. It adds
// the track point, dates the maneuvers listed during the step and copies the queue for prompt() to
// compare.
void routeplan_check_recorder::before_prompt(int32_t x, int32_t y, int64_t odometer, int32_t speed_kmh) {
    odometer_ = odometer;
    routeplan_check_track_point t;
    t.x = x;
    t.y = y;
    t.odometer = odometer;
    t.speed_kmh = speed_kmh;
    input_.track.push_back(t);
    for (int32_t i : fresh_) input_.maneuvers[static_cast<size_t>(i)].seen_at = odometer;
    fresh_.clear();
    gvm_rg_state* g = gvm_rg_state_of(ctx_);
    before_.clear();
    if (!g) return;
    const int32_t n = std::clamp<int32_t>(g->queue_count, 0, GVM_RG_QUEUE_SIZE);
    // Copied by value, because the announcement marks its entry as played in the queue itself.
    for (int32_t k = 0; k < n; ++k) before_.push_back({g->queue[k]});
    // Each listed maneuver's announcements as they stand now.
    for (int32_t s = 0; s < 3 && s < g->found_count; ++s) {
        const int32_t id = maneuver_in_slot(s);
        if (id < 0) continue;
        std::vector<routeplan_check_entry>& es = input_.maneuvers[static_cast<size_t>(id)].entries;
        // Replaced at each step rather than added to. Once a maneuver has left the slots its last
        // list stays, and that is what silencing_rule reads after the drive.
        es.clear();
        for (int32_t k = 0; k < n; ++k)
            if (ordinary(g->queue[k]) && g->queue[k].slot == s) es.push_back(entry_of(g->queue[k]));
    }
}

// An item's value is either a phrase id or, from GVM_PROMPT_ID_LIMIT up, a reference to text. Text
// is traced back to its phrase by comparing references, not letters, so composed text such as a
// road name comes out as ROUTEPLAN_CHECK_TEXT.
int32_t routeplan_check_recorder::phrase_id(const gvm_prompt_item& item) {
    if (item.value == GVM_PROMPT_EMPTY) return ROUTEPLAN_CHECK_EMPTY;
    if (item.kind == GVM_PROMPT_FILE) return ROUTEPLAN_CHECK_TEXT;
    if (item.value < GVM_PROMPT_ID_LIMIT) return static_cast<int32_t>(item.value);
    // The table is built at the first text item and kept for the drive, so the phrases have to
    // resolve to the same references from then on.
    if (!texts_read_) {
        texts_read_ = true;
        for (int32_t id = 0; id < k_voice_phrases; ++id) {
            const uintptr_t v = gvm_rg_resolve_phrase(id);
            if (v >= GVM_PROMPT_ID_LIMIT && v != GVM_PROMPT_EMPTY) texts_.emplace_back(v, id);
        }
    }
    for (const auto& [text, id] : texts_)
        if (text == item.value) return id;
    return ROUTEPLAN_CHECK_TEXT;
}

// Must follow before_prompt of the same step: odometer, position and the queue copy come from
// there. Returns the index of the prompt, which the drive uses to look up its maneuver.
int32_t routeplan_check_recorder::prompt(const gvm_prompt_item* items, int32_t n, int32_t slot, int32_t speed_kmh) {
    if (!items || n <= 0) return -1;
    gvm_rg_state* g = gvm_rg_state_of(ctx_);
    routeplan_check_prompt p;
    // One track point is added per step, so their number is the step's number, counted from 1.
    p.step = static_cast<int32_t>(input_.track.size());
    if (!input_.track.empty()) {
        p.x = input_.track.back().x;
        p.y = input_.track.back().y;
    }
    p.odometer = odometer_;
    p.speed_kmh = speed_kmh;
    p.slot = slot;
    p.maneuver = maneuver_in_slot(slot);
    for (int32_t k = 0; k < n; ++k) p.phrases.push_back(phrase_id(items[k]));
    // The announcement consumed: the one of the slot that became played.
    int32_t taken = -1;
    // Entries are compared by position, which holds only while the queue has kept its length. If
    // the length changed, the prompt goes without an entry, and check_band falls back to the stage
    // windows of road class 1.
    if (g && static_cast<int32_t>(before_.size()) == std::clamp<int32_t>(g->queue_count, 0, GVM_RG_QUEUE_SIZE))
        for (size_t k = 0; k < before_.size() && taken < 0; ++k)
            if (!before_[k].entry.played && g->queue[k].played && g->queue[k].slot == slot)
                taken = static_cast<int32_t>(k);
    if (taken >= 0) {
        p.has_entry = true;
        // Taken from the copy made before the announcement, so it shows the entry as it was when
        // it came due.
        p.entry = entry_of(before_[static_cast<size_t>(taken)].entry);
    }
    // The maneuver appended after phrase 152: the next entry of another
    // slot that is no camera's.
    if (std::find(p.phrases.begin(), p.phrases.end(), k_phrase_join) != p.phrases.end() && p.maneuver >= 0) {
        // The next slot is the fallback when no consumed entry was found or nothing suitable
        // follows it. A slot beyond 2 is turned into -1 by maneuver_in_slot, which leaves the
        // prompt without a chained maneuver.
        int32_t next_slot = slot + 1;
        if (taken >= 0)
            for (size_t k = static_cast<size_t>(taken) + 1; k < before_.size(); ++k) {
                const gvm_rg_queue_entry& q = before_[k].entry;
                if (q.slot != slot && q.slot != GVM_RG_SLOT_CAMERA) {
                    next_slot = q.slot;
                    break;
                }
            }
        p.chained = maneuver_in_slot(next_slot);
    }
    input_.prompts.push_back(p);
    return static_cast<int32_t>(input_.prompts.size() - 1);
}
