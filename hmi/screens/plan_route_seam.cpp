// Seam: the route screens' route request is not built yet.  The request is
// recorded (the destination and via points the settings record holds) and
// written as one line on stderr; no route is planned, so the screen that
// asked stays.
#include <cstdio>

#include "engine/base/seam_trace.h"
#include "hmi/screens/map_screens.h"
#include "hmi/toolkit/app_context.h"

int32_t gvm_hmi_plan_route(int32_t from, int32_t param) {
    gvm_seam_note("plan_route");
    const gvm_settings* s = gvm_hmi_get_settings();
    if (s)
        std::fprintf(stderr, "route request from %d (%d): destination %d,%d, %u via, %u avoid\n", from, param,
                     s->dest.x, s->dest.y, s->via_count, s->avoid_count);
    return from;
}
