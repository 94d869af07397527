/*
 * Takes a road model to a written map folder in stages, each ending the run on failure: network
 * build, layout, folder creation, writing. A demo model is the carrier, its data class 1 emptied
 * before the roads are laid out. The stages hand on the network in *net and the model, which stays
 * in memory until the layout succeeds.
 */
#include "tools/mapbuild/lib/roads/road_set.h"

#include <chrono>

#include <filesystem>
#include <iomanip>
#include <system_error>
#include "tools/mapbuild/lib/roads/road_render_layers.h"

mapbuild_road_set_result mapbuild_write_road_set(const std::string& folder, const std::vector<mapbuild_road>& roads,
                                                 const mapbuild_road_options& options, mapbuild_xy centre,
                                                 mapbuild_road_network* net, std::string* error,
                                                 std::ostream* progress) {
    const auto started = std::chrono::steady_clock::now();
    // The number format set here stays on the caller's stream; endl flushes, so a phase shows
    // before its work begins.
    const auto phase = [&](const std::string& what) {
        if (!progress) return;
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        *progress << "  " << std::fixed << std::setprecision(1) << s << " s: " << what << std::endl;
    };
    phase("building the road networks of " + std::to_string(roads.size()) + " roads");
    *net = mapbuild_build_road_network(roads, options);
    if (!net->error.empty()) {
        *error = net->error;
        return MAPBUILD_ROAD_SET_NOT_BUILT;
    }
    phase("laying out the map blocks");
    mapbuild_model model = mapbuild_demo_model();
    // Emptied before the layout, so no demo parcel remains where the new roads have none.
    model.classes[1].parcels.clear();
    model.default_x = centre.x;
    model.default_y = centre.y;
    mapbuild_road_set_fit fit;
    if (mapbuild_add_road_network(roads, *net, &model, error, &fit) != 0) return MAPBUILD_ROAD_SET_NOT_BUILT;
    // Omissions are no failure: without progress the caller isn't told of them.
    if (progress && (fit.names || fit.route_nos || fit.roads))
        *progress << "  the road sets above level 1 leave out, to fit their format: " << fit.names << " names, "
                  << fit.route_nos << " route numbers, " << fit.roads << " roads" << std::endl;
    std::error_code ec;
    // Tests ec, since the return value is also false for an existing folder.
    std::filesystem::create_directories(folder, ec);
    if (ec) {
        *error = "cannot create " + folder + ": " + ec.message();
        return MAPBUILD_ROAD_SET_NOT_WRITTEN;
    }
    phase("writing " + folder);
    mapbuild_report report;
    if (mapbuild_write(model, folder, &report) != 0) {
        *error = report.error;
        return MAPBUILD_ROAD_SET_NOT_WRITTEN;
    }
    return MAPBUILD_ROAD_SET_WRITTEN;
}
