// The name of a map point for the route point slots: the nearest road's
// name, else the nearest POI's.
#include <cstring>

#include "engine/base/geometry/trigonometry.h"
#include "engine/mapdb/roads/road_network.h"
#include "engine/mapdb/search/proximity.h"
#include "hmi/screens/map/map_screens.h"

namespace {

constexpr int32_t k_name_units = 20;
constexpr int32_t k_road_radius_m = 200;
constexpr int32_t k_poi_radius_m = 500;

}  // namespace

int32_t gvm_hmi_point_to_name(int32_t x, int32_t y, char16_t* name) {
    if (!name) return 0;
    std::memset(name, 0, sizeof(char16_t) * k_name_units);
    double mx = 0, my = 0;
    if (gvm_geo_latitude_factors(x, y, &mx, &my) == 0 && mx > 0) {
        int16_t link = -1;
        uint32_t parcel = 0;
        int32_t kind = 0;
        const auto radius = static_cast<int32_t>(k_road_radius_m / mx);
        if (gvm_mdb_nearest_road(1, x, y, radius, &link, &parcel, &kind) == 0 &&
            gvm_mdb_road_name(parcel, link, name, 2 * k_name_units) == 0 && name[0])
            return 1;
    }
    gvm_srch_result poi{};
    int32_t count = 1;
    if (gvm_srch_poi_nearby(x, y, k_poi_radius_m, 0, nullptr, nullptr, 2, 1, &count, &poi) == 0 && count == 1) {
        std::memset(name, 0, sizeof(char16_t) * k_name_units);
        for (int32_t i = 0; i < k_name_units - 1 && poi.name[i]; ++i) name[i] = poi.name[i];
        return 2;
    }
    std::memset(name, 0, sizeof(char16_t) * k_name_units);
    return 0;
}
