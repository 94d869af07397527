// Fuzzes the road-list reader from memory: a list either reads, giving
// roads of at least one stretch with a stated length of 1 m to 524287 m each
// and nodes at distinct positions, or names a line and a reason.  Lists that
// read and span a few kilometres are built into networks too.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string_view>

#include "tools/mapbuild/lib/roads/road_list.h"

namespace {
void check(bool ok) {
    if (!ok) __builtin_trap();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    mapbuild_road_import list;
    if (!mapbuild_read_road_list(text, &list)) {
        check(!list.error.text.empty() && list.error.line >= 0);
        return 0;
    }
    check(!list.roads.empty() && list.road_line.size() == list.roads.size());
    int32_t lo_x = INT32_MAX, lo_y = INT32_MAX, hi_x = INT32_MIN, hi_y = INT32_MIN;
    size_t stretches = 0;
    for (const mapbuild_road& r : list.roads) {
        check(r.points.size() >= 2 && r.lengths_m.size() + 1 == r.points.size());
        for (const double m : r.lengths_m) check(m >= 1 && m <= 524287);
        for (size_t i = 0; i + 1 < r.points.size(); ++i) check(r.points[i] != r.points[i + 1]);
        for (const mapbuild_xy& p : r.points) {
            lo_x = std::min(lo_x, p.x), hi_x = std::max(hi_x, p.x);
            lo_y = std::min(lo_y, p.y), hi_y = std::max(hi_y, p.y);
        }
        stretches += r.lengths_m.size();
    }
    check(static_cast<int64_t>(stretches) == list.links);
    // About 10 km each way: a few level-1 cells, so that each run stays short.
    if (int64_t{hi_x} - lo_x < 400000 && int64_t{hi_y} - lo_y < 300000 && list.links < 200) {
        const mapbuild_road_network net = mapbuild_build_road_network(list.roads);
        check(net.error_road < static_cast<int32_t>(list.roads.size()));
    }
    return 0;
}
