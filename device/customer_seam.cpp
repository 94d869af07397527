// Seam: the customer library adapter is not built yet.  No library is found,
// so the procedure table stays empty and every hook is skipped; the device
// exit is the general one: close the main window.
#include "device/customer.h"
#include "engine/base/seam_trace.h"
#include "platform/platform.h"

namespace {
gvm_customer_procs g_procs;
}  // namespace

gvm_customer_procs& gvm_hmi_customer() { return g_procs; }

void gvm_hmi_customer_before_init() {
    gvm_seam_note("customer_before_init");
    if (g_procs.before_sys_init) g_procs.before_sys_init(nullptr);
}

void gvm_hmi_customer_after_init() {
    gvm_seam_note("customer_after_init");
    if (g_procs.after_sys_init) g_procs.after_sys_init(0);
}

int gvm_hmi_unload_customer_library() {
    gvm_seam_note("unload_customer_library");
    g_procs = {};
    return 1;
}

void gvm_hmi_cus_reset_gps_com() { gvm_seam_note("cus_reset_gps_com"); }

void gvm_hmi_customer_mode_init(int32_t screen, int arg) {
    if (g_procs.mode_init) g_procs.mode_init(screen, arg);
}

void gvm_hmi_set_volume(int32_t volume) {
    if (volume < 0 || volume > 65535) volume = 65535;
    if (g_procs.set_volume) g_procs.set_volume(static_cast<uint32_t>(volume));
}

uint32_t gvm_hmi_get_volume() { return g_procs.get_volume ? g_procs.get_volume(0) : 0; }

intptr_t gvm_hmi_device_exit(plat_window* win) {
    gvm_seam_note("device_exit");
    return plat_send_message(win, PLAT_WM_CLOSE, 0, 0);
}
