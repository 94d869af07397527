/*
 * Builds a demo map set in memory and writes it to one folder. The road model comes first, then
 * three place indexes, the districts, crossings, point objects and pictures are added to the same
 * model, and a single write puts it on disk. City models, the place patch, plug-in points and
 * stations follow as separate writes into that folder. The steps share the model, the road list
 * and the error string, and the first failure ends the run.
 */
#include "tools/mapbuild/lib/city_set.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>

#include "engine/mapdb/map_keys.h"
#include "tools/mapbuild/lib/crossing_index_builder.h"
#include "tools/mapbuild/lib/demo/demo_city.h"
#include "tools/mapbuild/lib/demo/demo_downtown_pois.h"
#include "tools/mapbuild/lib/demo/demo_nearby_pois.h"
#include "tools/mapbuild/lib/demo/demo_places.h"
#include "tools/mapbuild/lib/demo/demo_pois.h"
#include "tools/mapbuild/lib/models/city_models.h"
#include "tools/mapbuild/lib/pictures/city_pictures.h"
#include "tools/mapbuild/lib/plugin_points_builder.h"
#include "tools/mapbuild/lib/point_object_builder.h"

// Failures found here return -1, and the last write's own code is passed on as the result. The
// error pointer must be valid, and so must the report, which is read when the model write fails;
// the network may be null. A late failure leaves the files already written in the folder.
int32_t mapbuild_write_city_set(const std::string& folder, mapbuild_report* report, std::string* error,
                                mapbuild_road_network* network, mapbuild_city_pictures* pictures,
                                const mapbuild_city_set_options& set) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) {
        *error = "cannot create " + folder + ": " + ec.message();
        return -1;
    }
    mapbuild_model model;
    mapbuild_road_network net;
    // The same 7.5 makes the road list below, so change both together: the picture step takes the
    // model, those roads and this network side by side.
    if (mapbuild_demo_city_model(&model, error, 7.5, &net) != 0) return -1;
    // The POIs: the province's index, the map's POI layers and a patch.
    const std::vector<mapbuild_road> roads = mapbuild_demo_city(7.5);
    std::vector<mapbuild_poi> pois = mapbuild_demo_city_pois(roads);
    const std::vector<mapbuild_poi> downtown = mapbuild_demo_downtown_pois(roads);
    pois.insert(pois.end(), downtown.begin(), downtown.end());
    // The patch table rewrites the last chunk of the city's own places.
    const std::vector<mapbuild_poi_patch> patched = mapbuild_demo_city_poi_patch(pois);
    // These join only after the patch was taken, so the patch is worked out from the city and
    // downtown places alone.
    const std::vector<mapbuild_poi> car_services = mapbuild_demo_city_car_services();
    pois.insert(pois.end(), car_services.begin(), car_services.end());
    const std::vector<mapbuild_poi> nearby = mapbuild_demo_nearby_pois();
    pois.insert(pois.end(), nearby.begin(), nearby.end());
    mapbuild_poi_index_options options;
    options.title = u"岭南省";
    options.scramble_mode = model.scramble_mode;
    mapbuild_poi_index index;
    if (mapbuild_poi_index_bytes(pois, options, &index, error) != 0 || mapbuild_add_map_pois(pois, &model, error) != 0)
        return -1;
    model.province_files[mapbuild_poi_file_name(MAPBUILD_CITY_CODE)] = index.bytes;
    // The search city beside it: its districts and its own province index.
    const std::vector<mapbuild_category> search_city = mapbuild_demo_search_city_districts();
    // Appending puts the search city's level 1 entry behind the demo city's lower levels, hence
    // the partition below: levels 1, 2, 3 followed by 1, 3 become 1, 1, 2, 3, 3, with the order
    // inside each group kept.
    model.districts.insert(model.districts.end(), search_city.begin(), search_city.end());
    // The provinces stand at the front of the district file (the engine
    // finds the provinces with data among them): the search city, a
    // province-level city, beside the demo city's province.
    std::stable_partition(model.districts.begin(), model.districts.end(),
                          [](const mapbuild_category& d) { return d.level == 1; });
    // Only the title changes between indexes; the scramble mode stays the model's.
    options.title = u"海川市";
    mapbuild_poi_index search_index;
    if (mapbuild_poi_index_bytes(mapbuild_demo_search_city_pois(set.venues), options, &search_index, error) != 0)
        return -1;
    model.province_files[mapbuild_poi_file_name(MAPBUILD_SEARCH_CITY)] = search_index.bytes;
    // The index that belongs to no single province.
    options.title = u"全国";
    mapbuild_poi_index general_index;
    if (mapbuild_poi_index_bytes(mapbuild_demo_general_pois(), options, &general_index, error) != 0) return -1;
    model.province_files[MAPBUILD_GENERAL_INDEX_FILE] = general_index.bytes;
    if (mapbuild_add_city_crossings(&model, error) != 0) return -1;
    if (mapbuild_add_point_objects(mapbuild_demo_city_point_objects(), &model, error) != 0) return -1;
    if (mapbuild_add_city_pictures(&model, roads, net, error, pictures) != 0) return -1;
    // Moved out only after the pictures have used it, and before the write, so a caller can
    // receive the network even when -1 is returned.
    if (network) *network = std::move(net);
    if (mapbuild_write(model, folder, report) != 0) {
        *error = report->error;
        return -1;
    }
    if (mapbuild_write_city_models(folder, model.scramble_mode, error) != 0) return -1;
    // This call reports by code alone, so the message is put together here.
    if (int rc = mapbuild_write_poi_patch(folder, '/', model.name, 0, 'B', patched, true)) {
        *error = "cannot write the POI patch table (" + std::to_string(rc) + ")";
        return -1;
    }
    // The map plug-in points of both provinces.
    if (!mapbuild_write_plugin_file(folder, mapbuild_plugin_file_bytes(mapbuild_demo_plugin_provinces()), error))
        return -1;
    mapbuild_pt_set stations = mapbuild_demo_city_stations();
    stations.packages.push_back(mapbuild_demo_search_city_stations());
    return mapbuild_write_point_data(stations, folder + "/" + GVM_PT_FOLDER, error);
}
