// Seam: the button table and the busy indicator are not built yet.  The
// array exists so the direction pad can be pressed; the busy indicator is
// the platform's wait cursor.
#include "platform/platform.h"

#include "shell/buttons.h"
#include "shell/busy.h"
#include "shell/seam_trace.h"

namespace {
gvm_button g_buttons[GVM_BUTTON_COUNT] = {};
int g_first_focus = -1;
bool g_busy = false;
}  // namespace

gvm_button* gvm_hmi_button(int index)
{
    return index >= 0 && index < GVM_BUTTON_COUNT ? &g_buttons[index] : nullptr;
}

void gvm_hmi_set_first_focus(int index) { g_first_focus = index; }

void gvm_hmi_show_busy()
{
    gvm_seam_note("show_busy");
    g_busy = true;
    plat_show_cursor(true, true);
}

void gvm_hmi_hide_busy()
{
    if (!g_busy)
        return;
    gvm_seam_note("hide_busy");
    g_busy = false;
    plat_show_cursor(false, false);
}

void gvm_hmi_reset_button_cache() {}
