// Display rotation between portrait and landscape, and the warning box.
#include "engine/base/seam_trace.h"
#include "hmi/screens/map/map_screens.h"
#include "hmi/toolkit/screens/screens.h"
#include "hmi/toolkit/sys_wrappers.h"
#include "hmi/toolkit/text/ui_text.h"
#include "hmi/toolkit/toolkit.h"
#include "platform/platform.h"
#include "shell/device/device_services.h"

namespace {
constexpr int k_text_unsupported = 214;  // "System don't support the operation!(100)"
int g_remembered_rotation = PLAT_DMDO_0;
}  // namespace

int gvm_hmi_is_portrait_display() {
    int w = 0, h = 0;
    plat_screen_size(&w, &h);
    // A square screen counts as portrait.
    return w <= h ? 1 : 0;
}

int gvm_hmi_rotation_supported() { return plat_rotation_supported() ? 1 : 0; }

int gvm_hmi_current_rotation() { return plat_display_orientation(); }

// Works back from the present shape to the unturned one: a screen that measures 480 by 800 while
// turned to PLAT_DMDO_270 is portrait now, so its natural shape is landscape and the result is 0.
int gvm_hmi_natural_portrait() {
    const int portrait = gvm_hmi_is_portrait_display();
    return gvm_hmi_current_rotation() != PLAT_DMDO_0 ? !portrait : portrait;
}

int gvm_hmi_rotate_display(int want_portrait, int remember) {
    gvm_seam_note("rotate_display");
    if (remember) g_remembered_rotation = gvm_hmi_current_rotation();
    if (!gvm_hmi_rotation_supported()) return 1;
    const int layout_portrait = gvm_hmi_is_portrait();
    // Layout and display already agree, so no turn is needed, whatever the caller asked for.
    if (layout_portrait == gvm_hmi_is_portrait_display()) return 1;
    // From here the display differs from the layout, and only a turn towards the layout's shape is
    // accepted. The refusal still returns 1; 0 comes only from a failed orientation call.
    if ((want_portrait != 0) != (layout_portrait != 0)) {
        gvm_hmi_warning_box(gvm_hmi_ui_text(k_text_unsupported));
        return 1;
    }
    // On a naturally landscape panel, asking for portrait gives PLAT_DMDO_270 and asking for
    // landscape gives PLAT_DMDO_0.
    const int turn = gvm_hmi_natural_portrait() == (want_portrait != 0) ? PLAT_DMDO_0 : PLAT_DMDO_270;
    return plat_set_display_orientation(turn) ? 1 : 0;
}
