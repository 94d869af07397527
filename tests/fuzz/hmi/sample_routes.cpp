// Fuzzes the reader of the kit's sample-route file: any text laid over the
// built-in routes leaves every route's names terminated within their
// fields.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "hmi/screens/help/sample_routes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    gvm_sample_routes routes = gvm_hmi_builtin_sample_routes();
    int skipped = -1;
    const int replaced = gvm_hmi_parse_sample_routes(reinterpret_cast<const char*>(data), size, &routes, &skipped);
    if (replaced < 0 || skipped < 0) abort();
    for (const gvm_sample_route& r : routes.route) {
        if (r.start_name[GVM_SAMPLE_NAME_UNITS - 1] != 0 || r.dest_name[GVM_SAMPLE_NAME_UNITS - 1] != 0) abort();
        if (r.start_name[0] == 0 || r.dest_name[0] == 0) abort();
        if (!gvm_hmi_find_sample_route(routes, r.screen, r.button)) abort();
    }
    return 0;
}
