// Seam: the position-code screen is not built yet; it opens as a
// placeholder that goes back to its caller.
#include "hmi/screens/places/places_screens.h"

#include "hmi/screens/placeholder_screen.h"
#include "hmi/toolkit/screens/screen_trace.h"
#include "hmi/toolkit/screens/screens.h"

void gvm_hmi_position_code_enter_from(int32_t caller, int32_t param) {
    gvm_hmi_trace_opened(GVM_SCREEN_POSITION_CODE, caller, param);
    gvm_placeholder_set_caller(GVM_SCREEN_POSITION_CODE, caller);
}
