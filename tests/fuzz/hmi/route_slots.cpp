// Fuzzes the route point slots and the destination history as they are
// stored: random bytes become the settings' slots, counts and history
// entries (names without their terminator, counts out of range), and the
// names the map answers; then the proximity rules, the naming, the via and
// avoid setting (route-mode choice on, so nothing is planned), the history
// insertion and the clearing run.  Every name read back must end inside
// its field and the history count stay within 0..100.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/base/records/app_records.h"
#include "engine/nav/route/link_expansion.h"
#include "hmi/screens/map/map_screens.h"
#include "hmi/screens/route/route_points.h"
#include "hmi/screens/route/route_request.h"
#include "hmi/screens/route/route_screens.h"
#include "hmi/toolkit/app_context.h"
#include "hmi/toolkit/screens/screens.h"

namespace {

gvm_settings g_settings{};
gvm_nav_state g_nav{};
gvm_car_state g_car{};
gvm_route_request g_request{};
gvm_app_context g_ctx{};
char16_t g_road[20], g_place[20];
int32_t g_place_result = 1;

void fail(const char* what) {
    std::fprintf(stderr, "route_slots: %s\n", what);
    std::abort();
}

void check_name(const char16_t* name, size_t units) {
    if (std::find(name, name + units, u'\0') == name + units) fail("a name runs past its field");
}

void setup() {
    g_ctx.settings = &g_settings;
    g_ctx.nav = &g_nav;
    g_ctx.car = &g_car;
    g_ctx.route_request = &g_request;
    g_ctx.route_area_table = g_ctx.avoid;
    gvm_hmi_set_app_context(&g_ctx);
    gvm_route_engine e{};
    e.road_name = [](int32_t, int32_t, int16_t, char16_t* name, int32_t* distance) {
        std::memcpy(name, g_road, sizeof g_road);
        *distance = g_road[0];
        return g_road[0] ? 1 : 0;
    };
    e.named_place = [](int32_t, int32_t, int16_t, int16_t units, char16_t* text, int32_t* distance) {
        std::memcpy(text, g_place, sizeof(char16_t) * static_cast<size_t>(std::min<int16_t>(units, 20)));
        *distance = g_place[1];
        return g_place_result;
    };
    gvm_hmi_route_engine() = e;
    gvm_hmi_set_current_screen(GVM_SCREEN_MAIN_MAP);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = (setup(), true);
    (void)ready;
    constexpr size_t k_slots =
        offsetof(gvm_settings, history) + sizeof g_settings.history - offsetof(gvm_settings, via);
    constexpr size_t k_head = sizeof g_road + sizeof g_place + 8;
    if (size < k_head) return 0;
    std::memcpy(g_road, data, sizeof g_road);
    std::memcpy(g_place, data + sizeof g_road, sizeof g_place);
    const uint8_t* p = data + sizeof g_road + sizeof g_place;
    g_place_result = p[0] & 1;
    g_settings = {};
    g_settings.via_count = p[1];
    g_settings.avoid_count = p[2];
    std::memcpy(&g_settings.history_count, p + 3, 2);
    std::memcpy(&g_settings.map_centre_x, p + 4, 4);
    g_settings.ask_route_mode = 1;
    p += 8;
    const size_t rest = std::min(size - k_head, k_slots);
    std::memcpy(reinterpret_cast<uint8_t*>(&g_settings) + offsetof(gvm_settings, via), p, rest);
    gvm_hmi_route_points() = {};
    gvm_hmi_message_request();

    gvm_hmi_via_too_close(g_settings, g_settings.map_centre_x, g_settings.map_centre_y);
    gvm_hmi_avoid_too_close(g_settings, g_settings.map_centre_x, g_settings.map_centre_y);
    char16_t name[20];
    gvm_hmi_point_to_name(g_settings.dest.x, g_settings.dest.y, name);
    check_name(name, 20);
    gvm_hmi_set_via_point(GVM_SCREEN_MAIN_MAP, 0);
    gvm_hmi_set_avoid_point(660010, 0);
    gvm_hmi_add_route_to_history();
    if (g_settings.history_count < 0 || g_settings.history_count > 100) fail("history count out of range");
    const int added = g_settings.via[0].set == GVM_SLOT_SET_POINT ? 3 : 2;  // start, via point, destination
    for (int i = 0; i < g_settings.history_count && i < added; ++i) check_name(g_settings.history[i].name, 19);
    gvm_hmi_clear_via_avoid_points();
    if (g_settings.via_count != 0 || g_settings.avoid_count != 0) fail("counts left after clearing");
    return 0;
}
