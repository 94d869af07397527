// The name of a map point for the route point slots: the nearest road's
// name unless a named place of the map lies nearer; "...附近" only when the
// named-place search itself failed and no road was found.
#include <cstring>

#include "hmi/screens/map/map_screens.h"
#include "hmi/screens/route/route_points.h"
#include "hmi/screens/route/route_request.h"
#include "hmi/toolkit/text/string_utils.h"

namespace {

constexpr int k_name_units = 20;         // a slot's name field
constexpr int16_t k_road_radius = 50;    // pixels of the map view
constexpr int16_t k_place_radius = 500;  // metres
constexpr const char16_t* k_nearby = u"...附近";

}  // namespace

void gvm_hmi_copy_point_name(char16_t* out, int capacity, const char16_t* name) {
    if (!out || capacity < 1) return;
    int i = 0;
    for (; name && i < capacity - 1 && name[i]; ++i) out[i] = name[i];
    for (; i < capacity; ++i) out[i] = 0;
}

int32_t gvm_hmi_point_to_name(int32_t x, int32_t y, char16_t* out) {
    if (!out) return 1;
    char16_t road[k_name_units] = {};
    int32_t road_distance = INT32_MAX;
    const gvm_route_engine& e = gvm_hmi_route_engine();
    if (e.road_name) e.road_name(x, y, k_road_radius, road, &road_distance);
    road[k_name_units - 1] = 0;
    gvm_hmi_to_halfwidth(road);
    char16_t place[k_name_units] = {};
    int32_t place_distance = INT32_MAX;
    const int32_t found = e.named_place ? e.named_place(x, y, k_place_radius, k_name_units, place, &place_distance) : 1;
    if (found == 0) {
        const bool road_nearer = road[0] != 0 && place_distance >= road_distance;
        gvm_hmi_copy_point_name(out, k_name_units, road_nearer ? road : place);
        return 0;
    }
    gvm_hmi_copy_point_name(out, k_name_units, road[0] ? road : k_nearby);
    return 1;
}
