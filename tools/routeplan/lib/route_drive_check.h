#pragma once
// The drive check: what guidance said on a drive along a route, measured
// against the drive's own odometer (the metres the car covered on the
// ground), not against guidance's distances.  Any drive can be checked:
// the simulated drive of navi-route --drive, or a replayed drive log with
// its true positions.
//
// Input (routeplan_check_input):
// - the route: its itinerary steps, each with the junction at its point as
//   the junction analysis sees it (routeplan_check_route_steps fills them
//   from the route in a context, before the drive);
// - the track: the car's position and odometer after every step or fix;
// - the maneuvers guidance placed in slots 0-2 (and the ones it merged
//   into the one before), from its update trace, each with the
//   announcements planned for it;
// - the prompts: for each, where and when (position, odometer, speed) it
//   was spoken, the slot, the maneuver it named and the one appended after
//   phrase 152, the announcement it consumed, and its items as phrase ids.
// routeplan_check_recorder gathers the last three while a drive runs.
//
// The rules (each failure prints a line starting "check: "):
// 1. Every active maneuver is heard, alone or after phrase 152, before the
//    car reaches its point; a maneuver guidance's own rules silence is
//    listed with its rule (merged into the one before, dropped for the next
//    one or before the destination, only an immediate announcement that no
//    chain carried, only a final stage above 50 km/h, a roundabout's exit
//    with no room for its final stage after the entry, whose prompt gives
//    the exit's number); any other silence fails.
// 2. Maneuvers are first heard in route order.
// 3. A distance phrase is the phrase of its stage's announce distance, and
//    the odometer distance when it is spoken lies in the stage's window
//    (ROUTEPLAN_CHECK_WINDOWS; a first announcement: its planned window)
//    widened by the speed and grade tolerances, one step and 2 %.
// 4. No prompt names a maneuver whose point the odometer has passed.
// 5. Every itinerary step of turn class 2-5 at a junction of three arms or
//    more has a heard maneuver within 50 m of its point; a miss prints the
//    junction's arms and fails unless the analysis gives its exit turn
//    class 0, 1 or 6.
// 6. The destination is announced and the drive reached it.
// 7. The turns judged from the road geometry (route_turns.h), each matched
//    with the maneuvers heard within 50 m of its node (a roundabout: of
//    its entry or exit):
//    - needed and none heard: missing (fails; a maneuver dropped for the
//      destination close behind it or merged into the one before covers);
//    - a heard turn class naming the other side of a turn of 20 degrees or
//      more, straight on for a turn of 60 or more, or a turn where the
//      route goes within 10 degrees of straight and no fork: wrong (fails);
//    - heard where no maneuver is needed: unneeded (counted);
//    - a roundabout without its entry heard, or heard with another exit
//      number: fails.
// Before the summary a line counts the distance phrases measured:
//   distance phrases D measured
// then a line per judged junction that needs one or hears one, and the
// summary last:
//   maneuvers N heard H silenced-by-rule S order ok bands ok passed 0 turns T matched T
//     needed D heard-needed E wrong W missing M unneeded U roundabouts R with-exit X
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "tools/routeplan/lib/route_turns.h"

struct gvm_app_context;
struct gvm_prompt_item;
struct gvm_rg_maneuver;

// Phrase ids as the check reads them: an empty item, and a text that is no
// phrase of the voice (a composed name).
constexpr int32_t ROUTEPLAN_CHECK_EMPTY = -1;
constexpr int32_t ROUTEPLAN_CHECK_TEXT = -2;

// One announcement queued for a maneuver (as guidance's queue holds it).
struct routeplan_check_entry {
    uint32_t kind = 0;  // 0 stage, 1 first announcement, 4 immediate
    int32_t stage = 0;  // 3 the final stage
    int32_t announce = 0, trigger = 0;
    int32_t road_class = 1;
    bool chain = false, suppressed = false;
};

// How a maneuver left guidance's list without being placed for good.
enum class routeplan_check_fate : int32_t {
    placed,                 // took a slot
    merged,                 // merged into the maneuver before it
    dropped_for_next,       // a minor item dropped for the maneuver after it
    dropped_before_arrival  // too close before a via point or the destination
};

// A maneuver of slots 0-2 (or merged), as the trace gave it.
struct routeplan_check_maneuver {
    int32_t x = 0, y = 0;  // its point, map units
    uint32_t type = 0, sub_type = 0, turn_class = 0;
    int32_t exit_number = -1;  // a roundabout's entry: the exit it gives, from 1 (-1 none)
    bool active = true;
    std::string next_road;  // UTF-8
    int64_t seen_at = 0;    // odometer when it was first listed
    int32_t distance = 0;   // guidance's distance to it then (link lengths)
    // Where guidance counts that distance to: the node of its junction,
    // which lies before the point on a slip road (the point where the slip
    // road meets the road it leads to).  Its distances are measured to it.
    bool counted = false;
    int32_t count_x = 0, count_y = 0;
    // Metres from the end of the maneuver before it in the list (its point
    // and the stretch it covers, as a roundabout's) to its point, when it
    // was listed: the room its announcements are planned in.
    int32_t room = 0;
    routeplan_check_fate fate = routeplan_check_fate::placed;
    std::vector<routeplan_check_entry> entries;  // its announcements, as last seen queued
};

// One prompt spoken.
struct routeplan_check_prompt {
    int32_t step = 0;  // step or fix number (1 the first)
    int32_t x = 0, y = 0;
    int64_t odometer = 0;
    int32_t speed_kmh = 0;
    int32_t slot = -1;
    int32_t maneuver = -1;  // index into the maneuvers, -1 none (slots 3-6)
    int32_t chained = -1;   // the maneuver after phrase 152, -1 none
    bool has_entry = false;
    routeplan_check_entry entry;  // the announcement it consumed
    std::vector<int32_t> phrases;
};

struct routeplan_check_track_point {
    int32_t x = 0, y = 0;
    int64_t odometer = 0;
    int32_t speed_kmh = 0;
};

// An arm of a junction, as printed with a rule-5 miss.
struct routeplan_check_arm {
    int32_t angle = 0;
    uint32_t turn_class = 0;
    uint32_t link_kind = 0;
    std::string name;
};

// An itinerary step with the junction at its point.
struct routeplan_check_step {
    int32_t index = 0;
    int32_t x = 0, y = 0;
    int32_t distance = 0;  // metres from the route start
    uint32_t kind = 0;     // 7 route point
    uint32_t turn_class = 0;
    std::string name;
    bool junction = false;                  // a junction was analysed at its point
    int32_t exit = -1;                      // index of the exit arm (the arrival is arm 0)
    std::vector<routeplan_check_arm> arms;  // in the analysis's order
};

struct routeplan_check_input {
    std::vector<routeplan_check_step> steps;
    std::vector<routeplan_check_track_point> track;
    std::vector<routeplan_check_maneuver> maneuvers;
    std::vector<routeplan_check_prompt> prompts;
    std::vector<routeplan_turn_junction> junctions;  // the turns judged from the road geometry
    int32_t step_m = 10;                             // the drive's step (a replay: the longest move between fixes)
    bool arrived = false;                            // the drive reached the destination (result 13)
};

struct routeplan_check_result {
    int32_t maneuvers = 0, heard = 0, silenced = 0;
    bool order_ok = true, bands_ok = true;
    int32_t passed = 0;  // prompts naming a maneuver already passed
    int32_t turns = 0, matched = 0;
    int32_t distances = 0;  // distance phrases measured against their windows
    // Rule 7.
    int32_t needed = 0, heard_needed = 0, wrong = 0, missing = 0, unneeded = 0;
    int32_t roundabouts = 0, roundabouts_with_exit = 0;
    bool destination_heard = false, arrived = false;
    int32_t failures = 0;  // failed lines printed
    bool ok() const { return failures == 0; }
};

// A stage window of the schedules: announce / trigger metres.
struct routeplan_check_window {
    int32_t announce, trigger;
};
// The stage windows by road class (index 0 class 1, index 1 classes 2
// and 3), farthest first.
extern const routeplan_check_window ROUTEPLAN_CHECK_WINDOWS[2][5];

// The distance phrase of d metres: 131 + k for (100k, 100k + 100] up to
// 2100 m, 151 up to 2300 m, 184 beyond; -1 at 0 or below.
int32_t routeplan_check_distance_phrase(int32_t d);
// The speed tolerance (km/h -> metres) and the largest grade tolerance.
int32_t routeplan_check_speed_tolerance(int32_t kmh);
constexpr int32_t ROUTEPLAN_CHECK_GRADE_TOLERANCE = 12;

// The odometer at the point (x, y) of a maneuver first listed at odometer
// seen_at with guidance's distance `distance`: where the track passes
// nearest to it, searched from seen_at on; seen_at + distance when the
// track keeps farther than 100 m away.
int64_t routeplan_check_point_odometer(const std::vector<routeplan_check_track_point>& track, int32_t x, int32_t y,
                                       int64_t seen_at, int32_t distance);

// Runs the rules on the input, prints the silenced maneuvers, every
// failure and the summary line (last) to out.
routeplan_check_result routeplan_check_drive(const routeplan_check_input& input, std::ostream& out);

// The itinerary of the context's route with the junction at each turn
// step's point, walked from the route's start; the route-link ring is
// refilled from the start afterwards (call it before the drive).  False
// when the route or its ring cannot be had.
bool routeplan_check_route_steps(gvm_app_context* ctx, std::vector<routeplan_check_step>* steps);

// Gathers a drive's maneuvers and prompts from guidance while it runs:
// installs the update trace while it lives (one recorder at a time).
// Per step or fix: before_prompt() after the car moved and guidance was
// updated, then, when a prompt was asked for, prompt() with its items.
class routeplan_check_recorder {
  public:
    explicit routeplan_check_recorder(gvm_app_context* ctx);
    ~routeplan_check_recorder();
    routeplan_check_recorder(const routeplan_check_recorder&) = delete;
    routeplan_check_recorder& operator=(const routeplan_check_recorder&) = delete;

    // The car at (x, y) at its speed, with the odometer after the move
    // (metres on the ground since the drive's start); the maneuvers
    // the update listed are stamped with it, their announcements noted and
    // the queue kept to tell which announcement the prompt consumes.
    void before_prompt(int32_t x, int32_t y, int64_t odometer, int32_t speed_kmh);
    // The prompt asked for after before_prompt(): n items (n <= 0: none),
    // the slot it named, the car's speed.  Returns the index of the prompt
    // recorded, -1 when none.
    int32_t prompt(const gvm_prompt_item* items, int32_t n, int32_t slot, int32_t speed_kmh);

    // The maneuver of a slot now (0-2), -1 none.
    int32_t maneuver_in_slot(int32_t slot) const;
    routeplan_check_input& input() { return input_; }
    const routeplan_check_input& input() const { return input_; }

    // Trace lines go here (the trace has no user pointer).
    void on_trace(const char* line);

  private:
    struct queued;
    int32_t find(int32_t x, int32_t y, uint32_t type) const;
    int32_t note(int32_t slot, routeplan_check_fate fate);
    void counted_point(const gvm_rg_maneuver& m, routeplan_check_maneuver* n);
    int32_t phrase_id(const gvm_prompt_item& item);

    gvm_app_context* ctx_;
    routeplan_check_input input_;
    std::vector<int32_t> fresh_;  // maneuvers listed since the last step
    int64_t odometer_ = 0;
    std::vector<queued> before_;                        // the queue before the prompt
    std::vector<std::pair<uintptr_t, int32_t>> texts_;  // phrase texts of the voice -> ids
    bool texts_read_ = false;
};

// Prints the maneuver list: number, type/sub-type, turn class, point,
// odometer at the point, next road, and when it was first heard or what
// silenced it (as the check decides).
void routeplan_check_print_maneuvers(const routeplan_check_input& input, std::ostream& out);
