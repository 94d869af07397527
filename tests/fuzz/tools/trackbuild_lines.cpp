// Fuzzes the track builder's shared line reader through its three text
// inputs: the drive description, the saved-route list and the sensor fix
// log.  A description that parses builds (when its drive is short) and its
// fix log reads back fix for fix; a route list that parses writes a route of
// the size its legs and items give; a fix log that parses gives fixes whose
// flags agree with their position.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "tools/trackbuild/lib/fix_log.h"
#include "tools/trackbuild/lib/route_writer.h"
#include "tools/trackbuild/lib/track_builder.h"

namespace {
void check(bool ok) {
    if (!ok) __builtin_trap();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<tb_line> lines;
    tb_error e;
    if (!tb_read_lines(text, &lines, &e)) check(e.line >= 1 && !e.reason.empty());
    for (const tb_line& l : lines) check(!l.words.empty() && l.number >= 1);

    tb_route route;
    if (tb_parse_route(text, &route, &e)) {
        size_t expected = 756;
        for (const tb_route_leg& leg : route.legs) expected += 4 + 24 * leg.items.size();
        check(route.legs.size() <= TB_ROUTE_MAX_LEGS && tb_write_route(route).size() == expected);
    } else {
        check(!e.reason.empty());
    }

    tb_track track;
    if (tb_parse_track(text, &track, &e)) {
        // Keep each run short: build only drives of a few kilometres.
        double metres = 0;
        for (size_t i = 0; i + 1 < track.points.size(); ++i) {
            const double dx = double(track.points[i + 1].x) - track.points[i].x;
            const double dy = double(track.points[i + 1].y) - track.points[i].y;
            metres += (dx < 0 ? -dx : dx) * 0.031 + (dy < 0 ? -dy : dy) * 0.031;
        }
        double slowest = 1e9;
        for (const tb_speed_step& s : track.speeds) slowest = s.kmh < slowest ? s.kmh : slowest;
        int64_t standing = 0;
        for (const tb_span& s : track.standstills) standing += s.seconds;
        if (metres < 2000 && slowest >= 5 && standing < 1000 && track.points.size() < 50) {
            std::vector<tb_fix> fixes;
            if (tb_build_track(track, &fixes, &e)) {
                check(!fixes.empty() && !tb_track_nmea(track, fixes).empty());
                // Positions that noise and jumps keep inside the map's range
                // read back (up to about 3.3 million units off the track).
                bool inside = true;
                for (const gvm_point& p : track.points)
                    inside = inside && p.x > -640000000 && p.x < 640000000 && p.y > -320000000 && p.y < 320000000;
                std::vector<tb_log_fix> log;
                if (inside) check(tb_read_fix_log(tb_fix_log(track, fixes), &log, &e) && log.size() == fixes.size());
            }
        }
    } else {
        check(!e.reason.empty());
    }

    std::vector<tb_log_fix> log;
    if (tb_read_fix_log(text, &log, &e)) {
        for (const tb_log_fix& f : log) check(((f.flags & GVM_FIX_NO_POSITION) != 0) == !f.has_position);
    } else {
        check(e.line >= 0 && !e.reason.empty());
    }
    return 0;
}
