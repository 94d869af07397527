// Seam: external navigation commands are not built yet; a command leaves
// the current screen as it is.
#include "engine/base/seam_trace.h"
#include "hmi/toolkit/screens.h"
#include "shell/external_commands.h"

int32_t gvm_hmi_external_command(uintptr_t, const plat_copydata*) {
    gvm_seam_note("external_command");
    return gvm_hmi_get_current_screen();
}
