// Seam: the fix handler is not built yet.  It only keeps what the shell
// hands it; the continuation never runs.
#include "device/device_services.h"

#include "engine/base/seam_trace.h"

void gvm_gps_on_fix() { gvm_seam_note("gps_on_fix"); }
void gvm_gps_record_track_point() { gvm_seam_note("gps_record_track_point"); }
void gvm_gps_record_track_point_named(const char16_t*) { gvm_seam_note("gps_record_track_point_named"); }
int gvm_gps_dead_reckoning_active() { return 0; }
