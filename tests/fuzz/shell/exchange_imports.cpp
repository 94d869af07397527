// Fuzzes the exchange file imports: random bytes become the history track
// exchange file HisTrack or the trip exchange file RouteList (its header
// kept right in most runs, so that the descriptor and the records are
// reached), which the import then opens.  An opened track file must hand
// out at most five tracks, each with a point count in 0..1000 and a name
// that ends within its 20 units; an opened trip file at most 500 trips,
// which the trip screens read with their counts, names and route mode held
// in range.  Either must account for every record of its descriptor as
// taken or left out, and answer null past its last.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "device/fix/fix_handling.h"
#include "hmi/screens/trips/trip_screens.h"
#include "hmi/toolkit/sys_wrappers.h"
#include "platform/platform.h"
#include "shell/params/param_container.h"
#include "shell/params/user_data.h"

namespace {

char g_path[GVM_PARAM_PATH_SIZE];
char g_trip_path[GVM_PARAM_PATH_SIZE];

void fail(const char* what) {
    std::fprintf(stderr, "exchange_imports: %s\n", what);
    std::abort();
}

void setup() {
    static char root[] = "/tmp/gvm-fuzz-exchange-XXXXXX";
    if (!mkdtemp(root)) fail("no folder");
    plat_config cfg;
    cfg.backend = "headless";
    cfg.data_dir = root;
    if (plat_init(&cfg) != 0) fail("no platform");
    char folder[GVM_PARAM_PATH_SIZE];
    if (gvm_hmi_export_folder_path("Track", folder, sizeof folder) != GVM_PARAM_OK) fail("no folder name");
    gvm_hmi_create_directory(folder);
    if (gvm_hmi_export_path("Track", "HisTrack", g_path, sizeof g_path) != GVM_PARAM_OK) fail("no file name");
    if (gvm_hmi_export_folder_path("Route", folder, sizeof folder) != GVM_PARAM_OK) fail("no folder name");
    gvm_hmi_create_directory(folder);
    if (gvm_hmi_export_path("Route", "RouteList", g_trip_path, sizeof g_trip_path) != GVM_PARAM_OK)
        fail("no file name");
}

bool ends(const char16_t* name) {
    for (int i = 0; i < 20; ++i)
        if (name[i] == 0) return true;
    return false;
}

// The trip kind: what the trip import lists and reads.
void trip_file() {
    if (gvm_hmi_open_route_import() != GVM_PARAM_OK) {
        if (gvm_hmi_import_count() != 0) fail("a refused file hands out trips");
        return;
    }
    const uint32_t n = gvm_hmi_import_count();
    if (n > GVM_TRIPS_MAX) fail("more than 500 trips");
    if (n + gvm_hmi_import_skipped() != gvm_hmi_import_descriptor().count) fail("trips unaccounted for");
    for (uint32_t i = 0; i < n; ++i) {
        const uint8_t* b = gvm_hmi_import_record(i);
        if (!b) fail("a taken trip is missing");
        const gvm_trip_record r = gvm_hmi_trip_sanitized(b);
        if (r.via_count < 0 || r.via_count > GVM_TRIP_VIAS || r.avoid_count < 0 || r.avoid_count > GVM_TRIP_AVOIDS)
            fail("a count out of range");
        if (r.route_mode != 1 && r.route_mode != 2 && r.route_mode != 8 && r.route_mode != 16) fail("a route mode");
        if (!ends(r.name) || !ends(r.start.name) || !ends(r.dest.name) || !ends(r.via[0].name) ||
            !ends(r.avoid[0].name))
            fail("a name runs on");
    }
    if (gvm_hmi_import_record(n) != nullptr) fail("a trip past the last");
    gvm_hmi_close_import();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = (setup(), true);
    (void)ready;
    if (size < 1) return 0;
    std::vector<uint8_t> image;
    const bool trips = (data[0] & 0x80) != 0;
    // Mostly a right header over the fuzzed descriptor and records.
    if (data[0] % 8 != 0) {
        if (trips)
            gvm_hmi_put_param_header(image, {"Brenvora Navi RoutePlan", 622068, GVM_VERSION_ROUTES});
        else
            gvm_hmi_put_param_header(image, {"Brenvora Navi HistoryTrack", 40288, GVM_VERSION_EXPORT});
        image.resize(GVM_PARAM_HEADER_SIZE);
    }
    image.insert(image.end(), data + 1, data + size);
    FILE* f = gvm_hmi_fopen(trips ? g_trip_path : g_path, "wb");
    if (!f) fail("cannot write the file");
    if (!image.empty()) std::fwrite(image.data(), 1, image.size(), f);
    std::fclose(f);
    if (trips) {
        trip_file();
        return 0;
    }
    if (gvm_hmi_open_track_import() != GVM_PARAM_OK) {
        if (gvm_hmi_import_count() != 0) fail("a refused file hands out tracks");
        return 0;
    }
    const uint32_t n = gvm_hmi_import_count();
    if (n > GVM_TRACKS_MAX) fail("more than five tracks");
    if (n + gvm_hmi_import_skipped() != gvm_hmi_import_descriptor().count) fail("tracks unaccounted for");
    for (uint32_t i = 0; i < n; ++i) {
        const auto* t = reinterpret_cast<const gvm_gps_track*>(gvm_hmi_import_record(i));
        if (!t) fail("a taken track is missing");
        gvm_gps_track copy;
        std::memcpy(&copy, t, sizeof copy);
        if (copy.count < 0 || copy.count > GVM_GPS_TRACK_POINTS) fail("a point count out of range");
        bool ends = false;
        for (char16_t c : copy.name) ends = ends || c == 0;
        if (!ends) fail("a name runs on");
    }
    if (gvm_hmi_import_record(n) != nullptr) fail("a track past the last");
    gvm_hmi_close_import();
    return 0;
}
