// Seam: the position-code screen and the address-book import are not built
// yet; each opens as a placeholder that goes back to its caller.
#include "hmi/screens/places/places_screens.h"

#include "hmi/screens/placeholder_screen.h"
#include "hmi/toolkit/screens/screen_trace.h"
#include "hmi/toolkit/screens/screens.h"

void gvm_hmi_position_code_enter_from(int32_t caller, int32_t param) {
    gvm_hmi_trace_opened(GVM_SCREEN_POSITION_CODE, caller, param);
    gvm_placeholder_set_caller(GVM_SCREEN_POSITION_CODE, caller);
}

void gvm_hmi_addr_import_enter_from(int32_t caller, int32_t param) {
    gvm_hmi_trace_opened(GVM_SCREEN_ADDR_IMPORT, caller, param);
    gvm_placeholder_set_caller(GVM_SCREEN_ADDR_IMPORT, caller);
}

// The destination list is not built yet: it shows no entries, so the
// preview it would open has no entry to read.
const int16_t* gvm_hmi_dest_list_index_table() { return nullptr; }
int gvm_hmi_dest_list_count() { return 0; }
