// Seam: the sample-route and 3D landmark demonstrations are not built yet;
// the display preset they keep is noted when it would be applied.
#include "engine/base/seam_trace.h"
#include "hmi/screens/help/help_screens.h"

void gvm_hmi_apply_pending_view_preset() { gvm_seam_note("apply_pending_view_preset"); }
