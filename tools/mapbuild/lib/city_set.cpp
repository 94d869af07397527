#include "tools/mapbuild/lib/city_set.h"

#include <filesystem>
#include <system_error>

#include "engine/mapdb/map_keys.h"
#include "tools/mapbuild/lib/demo_city.h"
#include "tools/mapbuild/lib/demo_places.h"

int32_t mapbuild_write_city_set(const std::string& folder, mapbuild_report* report, std::string* error,
                                mapbuild_road_network* network) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) {
        *error = "cannot create " + folder + ": " + ec.message();
        return -1;
    }
    mapbuild_model model;
    if (mapbuild_demo_city_model(&model, error, 7.5, network) != 0) return -1;
    if (mapbuild_write(model, folder, report) != 0) {
        *error = report->error;
        return -1;
    }
    return mapbuild_write_point_data(mapbuild_demo_city_stations(), folder + "/" + GVM_PT_FOLDER, error);
}
