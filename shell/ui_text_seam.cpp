// Seam: the UI text table is not built yet; only the fixed path start-up
// falls back on is there.
#include "shell/seam_trace.h"
#include "shell/ui_text.h"

void gvm_hmi_build_ui_texts() { gvm_seam_note("build_ui_texts"); }
void gvm_hmi_fill_ui_text_names() { gvm_seam_note("fill_ui_text_names"); }
const char* gvm_hmi_storage_card_path() { return "\\Storage Card"; }
