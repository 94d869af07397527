// Fuzzes the pair lines of navi-route: any text either gives pairs of at
// most two via points or names the first bad line with a reason.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/routeplan/lib/route_batch.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 65536) return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<routeplan_pair> pairs;
    int32_t bad = 0;
    std::string reason;
    if (routeplan_parse_pairs(text, &pairs, &bad, &reason)) {
        for (const routeplan_pair& p : pairs)
            if (p.vias.size() > 2) __builtin_trap();
    } else {
        int32_t lines = 1;
        for (const char c : text) lines += c == '\n';
        if (bad < 1 || bad > lines || reason.empty()) __builtin_trap();
    }
    return 0;
}
