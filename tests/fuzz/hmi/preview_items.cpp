// Fuzzes the items the map previews show: random bytes become the search
// result list (names without their terminator, any category), the item
// locators, the preview item count and index an opener leaves, the nearby
// result array with its count and selected index, and the names the map
// answers; then the list-item preview is opened, stepped, named and asked
// for a route, and the result preview opened, stepped and asked for its
// point.  Every name must end inside its field, the shown item stay inside
// the list and the shown result inside the results.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/base/records/app_records.h"
#include "engine/nav/route/link_expansion.h"
#include "hmi/screens/map/map_parts.h"
#include "hmi/screens/map/previews/previews.h"
#include "hmi/screens/route/route_points.h"
#include "hmi/screens/route/route_request.h"
#include "hmi/screens/search/search_frontend.h"
#include "hmi/screens/search/search_screens.h"
#include "hmi/toolkit/app_context.h"
#include "hmi/toolkit/screens/screens.h"

namespace {

gvm_settings g_settings{};
gvm_nav_state g_nav{};
gvm_car_state g_car{};
gvm_route_request g_request{};
gvm_app_context g_ctx{};
char16_t g_road[20];
gvm_srch_result g_nearby[GVM_NEARBY_RESULTS];

void fail(const char* what) {
    std::fprintf(stderr, "preview_items: %s\n", what);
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
        *distance = 10;
        return g_road[0] ? 1 : 0;
    };
    e.named_place = [](int32_t, int32_t, int16_t, int16_t, char16_t*, int32_t*) { return 1; };
    // The route request is not planned: the previews' requests stop at the
    // route-mode question.
    gvm_hmi_route_engine() = e;
}

template <typename T>
void take(const uint8_t*& data, size_t& size, T* out) {
    const size_t n = std::min(size, sizeof(T));
    std::memcpy(out, data, n);
    data += n;
    size -= n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = (setup(), true);
    (void)ready;
    g_settings = {};
    g_settings.ask_route_mode = 1;
    gvm_hmi_set_current_screen(GVM_SCREEN_NAME_SEARCH);
    uint8_t n_results = 0;
    take(data, size, &n_results);
    gvm_srch_result* results = gvm_hmi_search_results();
    for (int i = 0; i < n_results % 8; ++i) take(data, size, &results[i]);
    for (int i = 0; i < 8; ++i) gvm_hmi_item_locators()[i] = {static_cast<int32_t>(i * 1000003), -i};
    int16_t count = 0, index = 0;
    take(data, size, &count);
    take(data, size, &index);
    take(data, size, &g_road);
    uint8_t moves = 0;
    take(data, size, &moves);

    gvm_hmi_preview_item_count() = count;
    gvm_hmi_preview_item_index() = index;
    if (index >= 0 && index < count) gvm_hmi_build_map_preview_point(index);
    gvm_hmi_list_item_map_enter_from(GVM_SCREEN_NAME_SEARCH, moves & 1 ? GVM_LIST_PREVIEW_NAMELESS : 0);
    for (int k = 0; k < 8; ++k) {
        const gvm_list_preview_view v = gvm_hmi_list_preview_view();
        if (v.item != -1 && (v.item < 0 || v.item >= count)) fail("the item left the list");
        check_name(gvm_hmi_map_preview_point().name, 40);
        char16_t name[20];
        gvm_hmi_list_preview_point_name(name);
        check_name(name, 20);
        gvm_hmi_list_item_map_action(moves >> k & 1 ? GVM_LIST_PREVIEW_NEXT : GVM_LIST_PREVIEW_PREVIOUS);
    }
    gvm_hmi_list_preview_prepare_route();
    check_name(g_settings.dest.name, 20);

    int16_t selected = 0;
    int32_t nearby_count = 0;
    take(data, size, &selected);
    take(data, size, &nearby_count);
    for (int i = 0; i < 8 && size > 0; ++i) take(data, size, &g_nearby[i]);
    gvm_hmi_nearby_results() = {g_nearby, nearby_count, selected};
    take(data, size, &g_settings.map_centre_x);
    gvm_hmi_result_map_enter_from(776655, 0);
    for (int k = 0; k < 4; ++k) {
        const int16_t at = gvm_hmi_result_preview_view().index;
        const int32_t n = std::clamp<int32_t>(nearby_count, 0, GVM_NEARBY_RESULTS);
        if (at != -1 && (at < 0 || at >= n)) fail("the result left the results");
        gvm_hmi_result_map_action(moves >> k & 1 ? GVM_RESULT_PREVIEW_NEXT : GVM_RESULT_PREVIEW_PREVIOUS);
    }
    gvm_hmi_result_preview_prepare_route();
    check_name(g_settings.dest.name, 20);
    gvm_hmi_nearby_results() = {nullptr, 0, -1};
    return 0;
}
