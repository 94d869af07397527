// Seam: the demonstration drive and trip planning screens are not built
// yet.  The drive opens as a placeholder that goes back to its caller; the
// trip planning's reload and its destination cleared are noted.
#include "hmi/screens/route/route_screens.h"

#include "engine/base/seam_trace.h"
#include "hmi/screens/placeholder_screen.h"
#include "hmi/screens/route/route_points.h"
#include "hmi/toolkit/screens/screen_trace.h"
#include "hmi/toolkit/screens/screens.h"

namespace {
void open_placeholder(int32_t id, int32_t caller, int32_t param) {
    gvm_hmi_trace_opened(id, caller, param);
    gvm_placeholder_set_caller(id, caller);
}
}  // namespace

void gvm_hmi_demo_drive_enter_from(int32_t caller, int32_t param) {
    open_placeholder(GVM_SCREEN_MAP_BROWSE, caller, param);
}
void gvm_hmi_trip_load_route_points() { gvm_seam_note("trip_load_route_points"); }
void gvm_hmi_trip_clear_destination() { gvm_seam_note("trip_clear_destination"); }
