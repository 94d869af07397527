// The announcement queue over maneuver sequences read from the input:
// whatever the sequence, the queue's rules hold (the driver says which).
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/engine/nav/guidance/announce_queue_driver.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string fail = announce_test::run_queue_sequence(data, size);
    if (!fail.empty()) {
        std::fprintf(stderr, "%s\n", fail.c_str());
        std::abort();
    }
    return 0;
}
