// Seam: the storage-card watch and the required-files check are not built
// yet.  The card never goes away and no file is asked for.
#include "device/card_watch.h"
#include "engine/base/seam_trace.h"

int32_t gvm_hmi_input_suspend = 0;

void gvm_hmi_card_watch_control(int start) { gvm_seam_note(start ? "card_watch_start" : "card_watch_stop"); }
void gvm_hmi_on_device_change(uintptr_t, intptr_t) { gvm_seam_note("device_change"); }
int gvm_hmi_check_required_files() { return gvm_seam_answer("check_required_files", 1); }
