#pragma once
// The traffic data builder: the traffic location file of a map data set
// (device/traffic/location_file.h) and traffic event lists, read from a
// text list or picked among the demo city's roads, and frames of the map
// with the traffic layer.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "device/traffic/traffic_event.h"

// Where the data kit keeps the location file: the "TMC" folder, named by
// its provider ("DEMO") and zone ("CITY") names joined.
constexpr const char* TRAFFICBUILD_KIT_FILE = "TMC/DEMOCITY";

// One location record before it is laid out.
struct trafficbuild_location {
    uint32_t location_id;
    uint32_t parcel_id;  // the parcel whose level-1 road data holds it
    int32_t box[4];      // x0, y0, x1, y1
    int16_t style_index;
    int8_t min_scale_class;
    std::vector<int32_t> points;  // x, y pairs
};

// A style record's content: the road kind and the side flag.
struct trafficbuild_style {
    uint16_t kind;
    uint8_t side;
};

struct trafficbuild_data {
    int32_t bounds[4] = {0, 0, 0, 0};
    std::vector<trafficbuild_style> styles;
    // Every location of every parcel with level-1 road data, sorted by
    // parcel, then location id.
    std::vector<trafficbuild_location> locations;
};

// Style index of a road kind (0..15) and its one-way bits: one record per
// kind and side flag; one-way roads are drawn beside their line.
int16_t trafficbuild_style_index(uint32_t kind, bool one_way);
// Minimum scale class of a road kind: expressways 1, avenues 2, collectors
// and streets 3 (up to 1:50000, as the map draws them), the rest 4.
int8_t trafficbuild_min_class(uint32_t kind);

// The locations of the open map data set: one per road id of each parcel
// with level-1 road data, one record per road element.  0, or -1 with the
// reason in *error.
int32_t trafficbuild_collect(trafficbuild_data* out, std::string* error);
// The location file's bytes: the parcel entries of levels 1 to 4 as
// location_file.h says.  Empty with the reason in *error when a parcel
// overflows its counts or the index its inline area.
std::vector<uint8_t> trafficbuild_encode(const trafficbuild_data& data, std::string* error);
// Collects and writes the file.  0, or -1 with the reason.
int32_t trafficbuild_write_location_file(const std::string& path, trafficbuild_data* data, std::string* error);

// Event lists.  Text: one event a line, "PARCEL LOCATION SPEED" (decimal;
// speed 0..255); blank lines and lines starting with '#' are skipped.  0, or
// -1 with "line N: reason" in *error and nothing in *out.
int32_t trafficbuild_parse_events(const std::string& text, std::vector<gvm_tmc_event>* out, std::string* error);
// n distinct jammed locations near the map's default position (half of
// them within 500 m of it, the rest within 3 km), speeds spread over the
// three route classes (congested, slow, free) in turn.
std::vector<gvm_tmc_event> trafficbuild_jams(const trafficbuild_data& data, int32_t n, uint32_t seed, int32_t centre_x,
                                             int32_t centre_y);
// The records laid out as the overlay takes them (28 bytes each).
std::vector<uint8_t> trafficbuild_event_bytes(const std::vector<gvm_tmc_event>& events);

// The location file of a kit's map into the kit (TRAFFICBUILD_KIT_FILE):
// opens the map data set over a buffer of its own while it runs.  0, or -1
// with the reason.
int32_t trafficbuild_write_kit_file(const std::string& kit, std::string* error);
// Runs fn with the kit's map data set open; -1 with the reason when it does
// not open, else fn's answer.
int32_t trafficbuild_with_map(const std::string& kit, const std::function<int32_t()>& fn, std::string* error);
