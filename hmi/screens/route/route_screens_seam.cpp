// Seam: the route point and route option screens are not built yet.  The
// via and avoid slots are cleared here (the dead reckoning's end and the
// avoid areas follow with the route point screens, noted); the route
// options open as a placeholder that goes back to its caller.
#include "hmi/screens/route/route_screens.h"

#include <iterator>

#include "engine/base/records/app_records.h"
#include "engine/base/seam_trace.h"
#include "hmi/screens/placeholder_screen.h"
#include "hmi/toolkit/app_context.h"
#include "hmi/toolkit/screens/screen_trace.h"

namespace {
constexpr int32_t k_route_options = 836766;
constexpr size_t k_cleared_avoid_slots = 10;
}  // namespace

void gvm_hmi_clear_via_avoid_points() {
    gvm_seam_note("clear_via_avoid_points");
    gvm_settings* s = gvm_hmi_get_settings();
    if (!s) return;
    s->via_count = 0;
    for (gvm_route_point_slot& v : s->via) v = {};
    s->avoid_count = 0;
    for (size_t i = 0; i < k_cleared_avoid_slots && i < std::size(s->avoid); ++i) s->avoid[i] = {};
}

void gvm_hmi_route_options_enter_from(int32_t caller, int32_t param) {
    gvm_hmi_trace_opened(k_route_options, caller, param);
    gvm_placeholder_set_caller(k_route_options, caller);
}
