// navi-route --drive: the demonstration drive stepped along the route as
// its worker would, the prompt due asked for after every step, and what
// was said checked against the drive's odometer (the metres it stepped).
#include "tools/routeplan/lib/route_drive.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "engine/base/geometry/trigonometry.h"
#include "engine/base/records/app_records.h"
#include "engine/base/records/prompt_item.h"
#include "engine/nav/guidance.h"
#include "engine/nav/guidance/announce/prompt_select.h"
#include "engine/nav/guidance/drive/itinerary.h"
#include "engine/nav/guidance/drive/sim_drive.h"
#include "engine/nav/guidance/guidance_engine.h"
#include "engine/nav/guidance/guidance_state.h"
#include "tools/routeplan/lib/route_drive_check.h"
#include "tools/routeplan/lib/route_drive_out.h"
#include "tools/routeplan/lib/route_queue.h"
#include "tools/text_utf8.h"

namespace {

constexpr int32_t k_items = 10;
// Stops a drive that never reports an end: at the default 10 m a step the cap is 20,000 km of
// road, after which the loop leaves with result still 0.
constexpr int32_t k_max_steps = 2000000;
constexpr int32_t k_one_point_m = 10;  // a route shorter than this joins two ends of one point
// The size is in bytes, the text in 16-bit units. The scan stops at a zero unit or at the end of
// the field, so a name that fills its field without a terminator is not read past.
std::string name_of(const uint8_t* bytes, size_t size) {
    const auto* u = reinterpret_cast<const char16_t*>(bytes);
    size_t n = 0;
    while (n < size / 2 && u[n]) ++n;
    return gvm_tool_utf8(u, n);
}

// Gives one word per item, in order: an underscore for an empty one, quoted text when the item
// resolves to text, else its number. Three items may read: 135 _ "Main Street".
std::string words(const gvm_prompt_item* items, int32_t n) {
    std::string o;
    for (int32_t i = 0; i < n; ++i) {
        if (!o.empty()) o += ' ';
        if (items[i].value == GVM_PROMPT_EMPTY)
            o += '_';
        else if (const char16_t* t = gvm_prompt_item_text(items[i]))
            o.append(1, '"').append(gvm_tool_utf8(t)).append(1, '"');
        else
            o += std::to_string(items[i].value);
    }
    return o;
}

// The route is listed from its first step until the destination has been printed or the cursor
// returns a negative value. Both exits of the loop reach the close below, which releases the
// cursor.
void print_itinerary(gvm_app_context* ctx, std::ostream& out) {
    gvm_rg_itinerary_cursor* c = nullptr;
    if (gvm_rg_open_itinerary(ctx, 1, &c) != 0) {
        out << "itinerary: none\n";
        return;
    }
    out << "itinerary:\n";
    for (int16_t i = 0; i < 10000; ++i) {
        gvm_rg_itinerary_step s{};
        const int32_t r = gvm_rg_get_itinerary_step(c, i, &s);
        if (r < 0) break;
        out << "  " << i << " kind " << s.kind << " code " << s.turn_code << " turn " << s.turn_class << " at "
            << s.distance << " m (+" << s.distance_from_previous << ") " << s.x << "," << s.y << " link kind "
            << s.link_kind << " " << name_of(s.name, sizeof s.name) << "\n";
        if (r == GVM_RG_ITINERARY_DESTINATION) break;
    }
    gvm_rg_close_itinerary(c);
}

}  // namespace

// The order of the setup matters. The route's turns are read first, because reading them moves the
// ring along the route. The recorder then hooks the trace before guidance restarts, so maneuvers
// listed by the restart are caught too. Each step then runs drive, odometer, recorder,
// announcement and recorder again, and the check judges what was gathered.
int32_t routeplan_drive(gvm_app_context* ctx, const routeplan_drive_options& o, std::ostream& out, std::ostream& err,
                        routeplan_drive_result* result_out) {
    gvm_rg_state* g = gvm_rg_state_of(ctx);
    if (!g || !ctx->car || !ctx->nav) return 1;
    routeplan_tts_voice voice;
    if (!o.voice.empty() && !voice.start(o.voice, err)) return 1;
    *ctx->car = {};
    ctx->nav->simulation = GVM_SIM_DRIVE;
    std::vector<routeplan_check_step> turns;
    routeplan_check_route_steps(ctx, &turns);
    // A pair whose ends snap to one point of the road has nothing to drive.
    // (The ring, filled from the route's start, then holds the whole route.)
    const gvm_rg_ring& ring = g->ring;
    // A value of 1 in the top two bits of the last leg's span marks a ring that reaches the
    // route's end. Without that mark total_length covers a window of the route and says nothing
    // about its whole length.
    const bool whole = ring.leg_count > 0 && (ring.legs[ring.leg_count - 1].span >> 30) == 1;
    if (whole && ring.total_length < k_one_point_m) {
        out << "the start and the destination snap to one point (" << ring.total_length
            << " m apart on the road): no drive\n";
        // Counts as success even with the check on; driven stays false, so the caller knows there
        // is nothing to draw.
        return 0;
    }
    if (result_out) result_out->driven = true;
    std::vector<routeplan_turn_junction> junctions;
    routeplan_route_turns(ctx, &junctions);
    routeplan_check_recorder rec(ctx);
    if (gvm_rg_restart(ctx) != 0) {
        err << "navi-route: guidance did not restart\n";
        return 1;
    }
    print_itinerary(ctx, out);
    routeplan_drive_outputs files;
    if (!files.start(ctx, o, err)) return 1;
    if (const int32_t r = gvm_rg_demo_start(); r != 0) {
        err << "navi-route: the drive did not start (" << r << ")\n";
        return 1;
    }
    double odometer_m = 0;
    int32_t last_x = 0, last_y = 0;
    bool first = true;
    int32_t result = 0, steps = 0, prompts = 0;
    while (result == 0 && steps < k_max_steps) {
        int32_t band = 0;
        result = gvm_rg_demo_step(o.speed, o.step, &band);
        // Runs before the odometer adds its first distance, so the jump from 0,0 to the route's
        // start is not counted as ground covered.
        if (first && result != -1) {
            // The first step puts the car on the route's start.
            first = false;
            last_x = ctx->car->x;
            last_y = ctx->car->y;
        }
        ++steps;
        // A failed step is neither written nor recorded. Another nonzero result still goes through
        // the rest of the body once, so a prompt due on the last step is kept.
        if (result == -1) break;
        files.step(ctx);
        // The odometer runs on the ground the car covered (a step of map
        // units is not the same number of metres in every direction).
        odometer_m += gvm_geo_distance_double(last_x, last_y, ctx->car->x, ctx->car->y);
        last_x = ctx->car->x;
        last_y = ctx->car->y;
        // Rounded for the records while the sum stays in double, so the rounding of single steps
        // does not add up over the drive.
        const auto odometer = static_cast<int64_t>(odometer_m + 0.5);
        // Must come before the announcement: it copies the queue as it stands, and the recorder
        // later finds the entry spoken by comparing that copy with the queue.
        rec.before_prompt(ctx->car->x, ctx->car->y, odometer, o.speed);
        gvm_prompt_item items[k_items]{};
        int16_t slot = -1;
        const int32_t n = files.announce(ctx, items, k_items, &slot);
        if (n <= 0) continue;
        ++prompts;
        int32_t distance = 0;
        std::string what = "-";
        const int32_t recorded = rec.prompt(items, n, slot, o.speed);
        if (slot >= 0 && slot < 3) {
            const gvm_rg_maneuver& m = g->slots[slot];
            distance = m.head.distance;
            what = std::to_string(m.head.type) + "/" + std::to_string(m.head.turn_class);
            // The index is valid here, since the recorder refuses a prompt only when it has no
            // items and n is above 0. The maneuver itself may still be -1, which leaves the
            // engine's own distance in place.
            if (const int32_t id = rec.input().prompts[static_cast<size_t>(recorded)].maneuver; id >= 0) {
                const routeplan_check_maneuver& mm = rec.input().maneuvers[static_cast<size_t>(id)];
                what += " #" + std::to_string(id + 1);
                // Distance left by the odometer: a maneuver listed at 1200 with 800 m to go has
                // 500 m left when the prompt comes at 1500.
                distance = static_cast<int32_t>(mm.seen_at + mm.distance - odometer);
            }
        }
        std::ostringstream line;
        line << "step " << steps << " car " << ctx->car->x << "," << ctx->car->y << " odometer " << odometer << " slot "
             << slot << " maneuver " << what << " engine "
             << (slot >= 0 && slot < GVM_RG_SLOTS ? g->slots[slot].head.distance : 0) << " m odometer " << distance
             << " m: " << words(items, n) << "\n";
        out << line.str();
        files.prompt(line.str());
    }
    gvm_rg_demo_stop();
    routeplan_check_print_maneuvers(rec.input(), out);
    // Copied in the recorder's order, so point i carries the number i + 1 that the printed list
    // and the prompt lines use.
    if (result_out)
        for (const routeplan_check_maneuver& m : rec.input().maneuvers) result_out->maneuvers.push_back({m.x, m.y});
    const bool files_ok = files.finish(out, err);
    out << "steps " << steps << " result " << result << " prompts " << prompts << "\n";
    routeplan_check_input& in = rec.input();
    // The check needs the turns and junctions read before the drive. They are handed over here
    // because the maneuver list printed above does without them.
    in.steps = std::move(turns);
    in.junctions = std::move(junctions);
    in.step_m = o.step;
    in.arrived = result == GVM_RG_DEMO_END;
    const routeplan_check_result checked = routeplan_check_drive(in, out);
    // The check runs and prints its findings either way; the option decides whether they count in
    // the result. Without it a failed step or failed output files give 1.
    if (!o.check) return result == -1 || !files_ok ? 1 : 0;
    return checked.ok() && files_ok ? 0 : 1;
}
