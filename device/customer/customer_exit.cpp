// The exit of the program by device variant: what the device's own shell is
// told, the volume handed back, and the close of the main window.
#include <cstdio>

#include "device/customer/customer.h"
#include "device/gps/gps_receiver.h"
#include "engine/base/seam_trace.h"
#include "engine/base/sys_port.h"
#include "platform/platform.h"

namespace {
constexpr int k_variant_stops_gps = 14;
constexpr int k_variant_posts_2128 = 21;
constexpr int k_variant_sends_exit = 23;
constexpr int k_variant_empty_sound = 36;
constexpr int32_t k_sound_variant_restores = 2;

// Input that queued behind the quit must not reach the closing program.
void drain_input() {
    plat_msg m{};
    while (plat_peek_message(&m, PLAT_WM_KEYDOWN, PLAT_WM_PEN_LAST, true)) {}
}
}  // namespace

void gvm_hmi_play_empty_sound() {
    const char* folder = gvm_hmi_customer_setup().install_folder;
    char path[256];
    std::snprintf(path, sizeof path, "%s%s%s", folder ? folder : "", "\\", "empty.wav");
    plat_play_wav_file(path);
}

intptr_t gvm_hmi_device_exit(plat_window* win) {
    gvm_seam_note("device_exit");
    switch (gvm_hmi_device_variant()) {
        case k_variant_stops_gps:
            gvm_gps_stop_receiver();
            gvm_sys_stop_worker_thread(1);
            gvm_sys_stop_worker_thread(0);
            break;
        case k_variant_posts_2128:
            plat_broadcast_post(GVM_EXIT_BROADCAST, 2, 0);
            break;
        case k_variant_sends_exit:
            plat_broadcast_send(plat_register_message(GVM_EXIT_MESSAGE_NAME), 1, 0);
            break;
        case k_variant_empty_sound:
            gvm_hmi_play_empty_sound();
            break;
        default:
            break;
    }
    const gvm_customer_procs& procs = gvm_hmi_customer();
    if (gvm_hmi_customer_setup().sound_variant == k_sound_variant_restores && procs.set_volume)
        procs.set_volume(gvm_hmi_device_volume);
    drain_input();
    return plat_send_message(win, PLAT_WM_CLOSE, 0, 0);
}
