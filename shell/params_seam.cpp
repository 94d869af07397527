// Seam: the parameter and user-data files are not built yet.  Nothing is
// written or read; a save request is noted by its mask.
#include <string>

#include "shell/params.h"
#include "shell/seam_trace.h"

uint32_t gvm_hmi_pending_save_mask = 0;
uint16_t gvm_hmi_save_busy = 0;

int gvm_hmi_save_params(uint32_t mask)
{
    std::string note = "save_params " + std::to_string(mask);
    gvm_seam_note(note.c_str());
    return 1;
}

void gvm_hmi_param_write_test() { gvm_seam_note("param_write_test"); }
void gvm_hmi_load_all_params() { gvm_seam_note("load_all_params"); }
void gvm_hmi_close_all_params() { gvm_seam_note("close_all_params"); }
void gvm_hmi_default_place_names() { gvm_seam_note("default_place_names"); }
