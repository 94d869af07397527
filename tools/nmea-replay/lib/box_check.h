#pragma once
// The fix handler drops every fix outside its acceptance box (60 to 156
// degrees east, 1 1/3 to 65 1/3 degrees north): a log of a map elsewhere
// replays without a car.  A replay of a log whose fixes lie mostly outside
// the box warns and ends with GVM_REPLAY_OUTSIDE_BOX.
#include <cstdint>
#include <cstdio>

// The replay's result when more than half of its fixes lie outside the box;
// nmea-replay exits with 1.
constexpr int GVM_REPLAY_OUTSIDE_BOX = 6;

// rc, or GVM_REPLAY_OUTSIDE_BOX with the warning on stderr when more than
// half of the fixes lie outside the box.
inline int gvm_replay_box_check(int rc, uint32_t fixes, uint32_t outside) {
    if (rc != 0 || fixes == 0 || outside * 2 <= fixes) return rc;
    std::fprintf(stderr,
                 "nmea-replay: warning: %u of %u fixes lie outside the fix acceptance box (60 to 156 degrees east, "
                 "1.33 to 65.33 degrees north), where the fix handler drops them; a map moved into it "
                 "(navi-mapbuild --shift-east) can be driven\n",
                 outside, fixes);
    return GVM_REPLAY_OUTSIDE_BOX;
}
