// Fuzzes the saved trips over stored records: random bytes become the trip
// records and their count as RPParams or RouteList may hand them over (the
// shell's load checks no field of a trip); then the saved trips open, a row
// is pressed, the trip is used on the trip planning, calculated with a
// planner double, saved as a new trip and deleted at a random index.  The
// count must stay within 0..500, the working copy's counts within their
// slots, its route mode one of the four, and every name end inside its
// field.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/base/records/app_records.h"
#include "hmi/screens/route/route_request.h"
#include "hmi/screens/screen_hooks.h"
#include "hmi/screens/trips/trip_screens.h"
#include "hmi/toolkit/app_context.h"

namespace {

std::vector<uint8_t> g_trips(GVM_TRIPS_MAX* sizeof(gvm_trip_record));
int16_t g_count = 0;
uint8_t g_ticks[GVM_TRIPS_MAX];
gvm_settings g_settings{};
gvm_nav_state g_nav{};
gvm_car_state g_car{};
gvm_route_request g_request{};
gvm_app_context g_ctx{};
int g_planned = 0;

void fail(const char* what) {
    std::fprintf(stderr, "trip_records: %s\n", what);
    std::abort();
}

void setup() {
    g_ctx.settings = &g_settings;
    g_ctx.nav = &g_nav;
    g_ctx.car = &g_car;
    g_ctx.route_request = &g_request;
    g_ctx.route_area_table = g_ctx.avoid;
    gvm_hmi_set_app_context(&g_ctx);
    gvm_screen_hooks h;
    h.save_params = [](uint32_t) { return 0; };
    h.trip_store = [] { return gvm_trip_store{g_trips.data(), &g_count, g_ticks}; };
    gvm_hmi_set_screen_hooks(h);
    // The planner double: it takes the request and plans nothing; the map
    // names no point.
    gvm_route_engine e{};
    e.calculate = [](gvm_route_request*) {
        ++g_planned;
        return int32_t{-1};
    };
    e.road_name = [](int32_t, int32_t, int16_t, char16_t*, int32_t*) { return int32_t{0}; };
    e.named_place = [](int32_t, int32_t, int16_t, int16_t, char16_t*, int32_t*) { return int32_t{1}; };
    gvm_hmi_route_engine() = e;
    gvm_hmi_set_current_screen(GVM_SCREEN_SAVED_TRIPS);
}

bool ends(const char16_t* name) { return std::find(name, name + 20, u'\0') != name + 20; }

void check() {
    if (g_count < 0 || g_count > GVM_TRIPS_MAX) fail("the trip count left 0..500");
    const gvm_trip_working_copy& t = gvm_hmi_trip_working_copy();
    if (t.via_count < 0 || t.via_count > GVM_TRIP_VIAS) fail("a via count out of range");
    if (t.avoid_count < 0 || t.avoid_count > GVM_TRIP_AVOIDS) fail("an avoid count out of range");
    if (t.route_mode != 1 && t.route_mode != 2 && t.route_mode != 8 && t.route_mode != 16) fail("a route mode");
    for (const gvm_route_point_slot* s : {&t.start, &t.via1, &t.via2, &t.avoid, &t.dest})
        if (!ends(s->name)) fail("a point name runs on");
    for (int i = 0; i < gvm_hmi_trip_count(); ++i) {
        gvm_trip_record r;
        if (!gvm_hmi_trip_get(i, &r) || !ends(r.name)) fail("a trip name runs on");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = (setup(), true);
    (void)ready;
    if (size < 8) return 0;
    std::fill(g_trips.begin(), g_trips.end(), 0);
    const int count = (data[0] | data[1] << 8) % (GVM_TRIPS_MAX + 1);
    const uint8_t row = data[2], removed = data[3], removed_high = data[4];
    data += 8;
    size -= 8;
    // The records from the bytes, the first ones whole, the rest repeated.
    const size_t n = std::min(size, g_trips.size());
    for (size_t at = 0; n > 0 && at < static_cast<size_t>(count) * sizeof(gvm_trip_record); at += n)
        std::memcpy(g_trips.data() + at, data, std::min(n, static_cast<size_t>(count) * sizeof(gvm_trip_record) - at));
    g_count = static_cast<int16_t>(count);
    g_settings = {};
    g_nav = {};
    gvm_hmi_reset_trip_screens();
    // The working copy as the trip planning loads it from sound settings.
    gvm_hmi_trip_working_copy().route_mode = GVM_TRIP_MODE_RECOMMENDED;
    gvm_hmi_trip_list_enter_from(GVM_SCREEN_MAIN_MENU, 0);
    gvm_hmi_trip_list_action(GVM_TRIPS_LIST + 2 + row % 6);
    check();
    gvm_hmi_trip_list_action(GVM_TRIPS_USE);
    check();
    gvm_hmi_trip_plan_action(GVM_TRIP_PLAN_START);
    check();
    gvm_hmi_trip_plan_action(GVM_TRIP_PLAN_SAVE);
    gvm_hmi_trip_undo_insert();
    check();
    gvm_hmi_trip_delete(static_cast<uint16_t>(removed | removed_high << 8));
    check();
    gvm_hmi_trip_clear_all();
    if (g_count != 0) fail("delete all kept trips");
    return 0;
}
