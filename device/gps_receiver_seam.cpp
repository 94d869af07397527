// Seam: NMEA reception is not built yet.  The receiver start marks the fix
// record as waiting for a fix, as reception does before the first sentence.
#include "device/gps_receiver.h"

#include "shell/seam_trace.h"

void gvm_gps_feed_nmea(const char*, int32_t) {}
int gvm_gps_take_fix() { return 0; }

void gvm_gps_start_receiver(gvm_gps_fix* fix, uint16_t* status)
{
    gvm_seam_note("gps_start_receiver");
    if (status)
        *status = 1;
    if (fix)
        fix->flags |= GVM_FIX_SOURCE_ACTIVE | GVM_FIX_NO_POSITION;
}

void gvm_gps_stop_receiver() { gvm_seam_note("gps_stop_receiver"); }
