// The point queries of the frame command.
#include "tools/maprender/lib/map_query.h"

#include <cstdarg>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "engine/base/app_context.h"
#include "engine/base/geometry/trigonometry.h"
#include "engine/base/records/app_records.h"
#include "engine/base/text/text_encoding.h"
#include "engine/mapdb/dataset/map_dataset.h"
#include "engine/render/view/map_queries.h"
#include "engine/render/view/view_state.h"
#include "tools/mapbuild/lib/reports/report_set.h"
#include "tools/maprender/lib/maprender.h"
#include "tools/maprender/lib/route_host.h"

namespace {

constexpr uint16_t k_width = 800;
constexpr uint16_t k_height = 480;
constexpr int32_t k_scale = 5000;
// A reach in screen pixels, handed over without a view, while the radius below is in metres.
constexpr int32_t k_pick_pixels = 10;
constexpr int32_t k_radius_m = 100;
// Sizes the hit buffer and is also passed as its capacity, so the two stay in step.
constexpr int32_t k_listed = 32;

// Converts a name of at most the given number of UTF-16 units; an empty result becomes a
// placeholder so the printed line still has something in the name's place.
std::string name_of(const char16_t* text, size_t units) {
    const std::string s = mapbuild_utf8(text, units);
    return s.empty() ? "(no name)" : s;
}

// Turns a distance in map units into metres with the north-south factor at the point's latitude;
// the east-west factor is fetched but not used. When the factors cannot be had the text is empty,
// and the caller's line shows map units alone.
std::string metres(int32_t x, int32_t y, double units) {
    double fx = 0, fy = 0;
    char text[48];
    if (gvm_geo_latitude_factors(x, y, &fx, &fy) != 0) return "";
    std::snprintf(text, sizeof text, " (%.1f m)", units * fy);
    return text;
}

// Formats into a fixed buffer, so one call adds at most 255 characters and cuts the rest. The
// attribute lets the compiler check arguments against the format.
__attribute__((format(printf, 2, 3))) void append(std::string* log, const char* format, ...) {
    char line[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    *log += line;
}

}  // namespace

int32_t maprender_query(const std::string& kit, int32_t x, int32_t y, const std::string& route_file, std::string* log,
                        std::string* error) {
    // Declared outside the inner block so that the data set outlives the host and the route, which
    // are destroyed at that block's end.
    const mapbuild_open_set set(std::filesystem::absolute(kit).string());
    if (set.result() != 0) {
        *error = "the map data set of " + kit + " cannot be opened";
        return -1;
    }
    int32_t result = 0;
    {
        // The host comes first because its constructor installs the application context that the
        // next two lines fetch. Destruction runs in reverse, so the route goes while that context
        // is still installed.
        maprender_host host(k_width, k_height);
        gvm_view_state* vs = gvm_md_current_view_state();
        maprender_route_host route(gvm_sys_app_context());
        if (!host.ok() || !vs) {
            *error = "no frame host";
            // The message of a failed route load comes from the load itself; here only the result
            // is set.
            result = -1;
        } else if (!route_file.empty() && !route.load(route_file, error)) {
            result = -1;
        } else {
            // Must precede the pick below, which is given a reach in pixels but no view to measure
            // them in.
            vs->main_view = host.view(x, y, k_scale, 0, 0, 0);
            append(log, "point %d %d\n", x, y);
            gvm_md_road_hit hit{};
            // Only a result of exactly 1 counts as a hit; any other value prints as no road in
            // view.
            if (gvm_md_pick_road_by_class(x, y, k_pick_pixels, 0, nullptr, &hit) == 1)
                append(log, "nearest road %s distance %d%s parcel %u link %u\n", name_of(hit.name, 20).c_str(),
                       hit.distance, metres(x, y, hit.distance).c_str(), hit.parcel, hit.attribute_index);
            else
                append(log, "nearest road: none in view\n");
            std::vector<gvm_md_road_hit> hits(k_listed);
            const int32_t n = gvm_md_list_roads_in_radius(x, y, k_radius_m, hits.data(), k_listed);
            append(log, "roads within %d m: %d\n", k_radius_m, n);
            for (int32_t i = 0; i < n; ++i) {
                const gvm_md_road_hit& h = hits[static_cast<size_t>(i)];
                append(log, "  %s distance %d%s class %u parcel %u link %u\n", name_of(h.name, 20).c_str(), h.distance,
                       metres(x, y, h.distance).c_str(), h.flag_bits_8_11, h.parcel, h.attribute_index);
            }
            if (!route_file.empty()) {
                // A distance at or above the limit constant means there is no route to measure, so
                // it is reported in words and not as a number.
                const double d = gvm_md_distance_to_route(x, y, 0);
                if (d >= GVM_MD_NO_ROUTE_DISTANCE)
                    append(log, "distance to route: no route\n");
                else
                    append(log, "distance to route %.0f%s\n", d, metres(x, y, d).c_str());
            }
        }
    }
    return result;
}
