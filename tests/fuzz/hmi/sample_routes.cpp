// Fuzzes the reader of the kit's sample-route file: any text laid over the
// built-in routes and landmarks leaves every route's names terminated
// within their fields and every place on its own screen and button, every
// landmark's scale level a level of the map.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "hmi/screens/help/sample_routes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    gvm_sample_routes routes = gvm_hmi_builtin_sample_routes();
    gvm_landmarks landmarks = gvm_hmi_builtin_landmarks();
    int skipped = -1;
    const int replaced =
        gvm_hmi_parse_demo_places(reinterpret_cast<const char*>(data), size, &routes, &landmarks, &skipped);
    if (replaced < 0 || skipped < 0) abort();
    for (const gvm_landmark& l : landmarks.landmark) {
        if (l.scale_level < 0 || l.scale_level > 12) abort();
        if (gvm_hmi_find_landmark(landmarks, l.screen, l.button) != &l) abort();
        if (l.button < 2 || l.button > 1 + gvm_hmi_landmark_buttons(l.screen)) abort();
    }
    for (const gvm_sample_route& r : routes.route) {
        if (r.start_name[GVM_SAMPLE_NAME_UNITS - 1] != 0 || r.dest_name[GVM_SAMPLE_NAME_UNITS - 1] != 0) abort();
        if (r.start_name[0] == 0 || r.dest_name[0] == 0) abort();
        if (!gvm_hmi_find_sample_route(routes, r.screen, r.button)) abort();
    }
    return 0;
}
