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
#include "engine/nav/guidance/announce/prompt_select.h"
#include "engine/nav/guidance/drive/itinerary.h"
#include "engine/nav/guidance/drive/sim_drive.h"
#include "engine/nav/guidance/guidance_engine.h"
#include "engine/nav/guidance/guidance_state.h"
#include "engine/nav/guidance_seam.h"
#include "tools/routeplan/lib/route_drive_out.h"
#include "tools/routeplan/lib/route_queue.h"
#include "tools/text_utf8.h"

namespace {

constexpr int32_t k_items = 10;
constexpr int32_t k_max_steps = 2000000;
// A maneuver counts as passed once the odometer is this far beyond its
// point (one step of slack is added).
constexpr int32_t k_passed_slack_m = 5;

struct met_maneuver {
    int32_t x = 0, y = 0;
    uint32_t type = 0, turn_class = 0;
    int64_t at_m = 0;          // odometer at the maneuver point, as first seen
    int64_t heard_at = -1;     // odometer at the first prompt that named it
    int32_t first_heard = -1;  // order of first hearing
    std::string road;
};

std::string name_of(const uint8_t* bytes, size_t size) {
    const auto* u = reinterpret_cast<const char16_t*>(bytes);
    size_t n = 0;
    while (n < size / 2 && u[n]) ++n;
    return gvm_tool_utf8(u, n);
}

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

int32_t routeplan_drive(gvm_app_context* ctx, const routeplan_drive_options& o, std::ostream& out, std::ostream& err,
                        routeplan_drive_result* result_out) {
    gvm_rg_state* g = gvm_rg_state_of(ctx);
    if (!g || !ctx->car || !ctx->nav) return 1;
    routeplan_tts_voice voice;
    if (!o.voice.empty() && !voice.start(o.voice, err)) return 1;
    *ctx->car = {};
    ctx->nav->simulation = GVM_SIM_DRIVE;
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
    std::vector<met_maneuver> met;
    const auto find = [&](int32_t x, int32_t y, uint32_t type) -> met_maneuver* {
        for (met_maneuver& m : met)
            if (m.x == x && m.y == y && m.type == type) return &m;
        return nullptr;
    };
    double odometer_m = 0;
    int32_t last_x = 0, last_y = 0;
    bool first = true;
    int32_t result = 0, steps = 0, prompts = 0, heard_order = 0, passed_named = 0, destination_heard = 0;
    bool order_ok = true;
    while (result == 0 && steps < k_max_steps) {
        int32_t band = 0;
        result = gvm_rg_demo_step(o.speed, o.step, &band);
        if (first && result != -1) {
            // The first step puts the car on the route's start.
            first = false;
            last_x = ctx->car->x;
            last_y = ctx->car->y;
        }
        ++steps;
        if (result == -1) break;
        files.step(ctx);
        // The odometer runs on the ground the car covered (a step of map
        // units is not the same number of metres in every direction).
        odometer_m += gvm_geo_distance_double(last_x, last_y, ctx->car->x, ctx->car->y);
        last_x = ctx->car->x;
        last_y = ctx->car->y;
        const auto odometer = static_cast<int64_t>(odometer_m + 0.5);
        for (int32_t s = 0; s < 3; ++s) {
            const gvm_rg_maneuver& m = g->slots[s];
            if (!m.head.active || m.head.type == GVM_RG_TYPE_EMPTY || s >= g->found_count) continue;
            if (find(m.head.x, m.head.y, m.head.type)) continue;
            met_maneuver n;
            n.x = m.head.x;
            n.y = m.head.y;
            n.type = m.head.type;
            n.turn_class = m.head.turn_class;
            n.at_m = odometer + m.head.distance;
            n.road = name_of(m.head.next_road_name, sizeof m.head.next_road_name);
            met.push_back(n);
        }
        gvm_prompt_item items[k_items]{};
        int16_t slot = -1;
        const int32_t n = gvm_vg_get_current_prompt(ctx, 0, k_items, items, &slot);
        if (n <= 0) continue;
        ++prompts;
        int32_t distance = 0;
        std::string what = "-";
        if (slot >= 0 && slot < 3) {
            const gvm_rg_maneuver& m = g->slots[slot];
            distance = m.head.distance;
            what = std::to_string(m.head.type) + "/" + std::to_string(m.head.turn_class);
            if (met_maneuver* mm = find(m.head.x, m.head.y, m.head.type)) {
                if (mm->heard_at < 0) {
                    mm->heard_at = odometer;
                    mm->first_heard = heard_order++;
                }
                if (odometer > mm->at_m + o.step + k_passed_slack_m) ++passed_named;
                if (mm->type == GVM_RG_TYPE_ARRIVAL) destination_heard = 1;
                what += " #" + std::to_string(mm - met.data() + 1);
                distance = static_cast<int32_t>(mm->at_m - odometer);
            }
        }
        std::ostringstream line;
        line << "step " << steps << " car " << ctx->car->x << "," << ctx->car->y << " odometer " << odometer << " slot "
             << slot << " maneuver " << what << " engine "
             << (slot >= 0 && slot < GVM_RG_SLOTS ? g->slots[slot].head.distance : 0) << " m odometer " << distance
             << " m: " << words(items, n) << "\n";
        out << line.str();
        files.prompt(line.str(), items, n);
    }
    gvm_rg_demo_stop();
    // The maneuvers first heard in route order.
    std::vector<const met_maneuver*> heard;
    for (const met_maneuver& m : met)
        if (m.first_heard >= 0) heard.push_back(&m);
    std::sort(heard.begin(), heard.end(),
              [](const met_maneuver* a, const met_maneuver* b) { return a->first_heard < b->first_heard; });
    for (size_t i = 1; i < heard.size(); ++i)
        if (heard[i]->at_m + o.step < heard[i - 1]->at_m) order_ok = false;
    out << "maneuvers:\n";
    int32_t heard_count = 0;
    for (size_t i = 0; i < met.size(); ++i) {
        const met_maneuver& m = met[i];
        heard_count += m.heard_at >= 0 ? 1 : 0;
        out << "  " << i + 1 << " type " << m.type << " turn " << m.turn_class << " at " << m.x << "," << m.y
            << " odometer " << m.at_m << " m next " << m.road
            << (m.heard_at >= 0 ? " heard at " + std::to_string(m.heard_at) + " m" : std::string(" unheard")) << "\n";
    }
    if (result_out)
        for (const met_maneuver& m : met) result_out->maneuvers.push_back({m.x, m.y});
    const bool files_ok = files.finish(out, err);
    const bool ended = result == GVM_RG_DEMO_END;
    out << "steps " << steps << " result " << result << " prompts " << prompts << "\n";
    out << "maneuvers " << met.size() << " heard " << heard_count << " order " << (order_ok ? "ok" : "wrong")
        << " passed " << passed_named << " destination " << (destination_heard ? "heard" : "unheard") << "\n";
    if (!o.check) return result == -1 || !files_ok ? 1 : 0;
    const bool ok = order_ok && passed_named == 0 && destination_heard && ended && files_ok;
    if (!ended) out << "check: the drive ended with " << result << ", not 13\n";
    return ok ? 0 : 1;
}
