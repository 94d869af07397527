// Seam: the trip planning screen is not built yet: its reload and its
// destination cleared are noted.
#include "hmi/screens/route/route_screens.h"

#include "engine/base/seam_trace.h"
#include "hmi/screens/route/route_points.h"

void gvm_hmi_trip_load_route_points() { gvm_seam_note("trip_load_route_points"); }
void gvm_hmi_trip_clear_destination() { gvm_seam_note("trip_clear_destination"); }
