// Seam: text measuring and drawing in boxes is not built yet (it needs the
// fonts); a text is noted as drawn whole.
#include "shell/seam_trace.h"
#include "shell/text_box.h"

const char16_t* gvm_hmi_draw_text_in_box(int, const gvm_rect*, const char16_t*, uint32_t, int32_t, int, int)
{
    gvm_seam_note("draw_text_in_box");
    return nullptr;
}
