// What the device services get from the shell: the configuration values
// and records the customer library adapter and the card watch read (handed
// over once the configuration is applied), and the hooks of the card-removal
// handling (installed with the other layer hooks).
#include <algorithm>
#include <iterator>

#include "device/card/card_watch.h"
#include "device/customer/customer.h"
#include "hmi/toolkit/config_values.h"
#include "hmi/toolkit/screens/screens.h"
#include "hmi/toolkit/text/string_utils.h"
#include "hmi/toolkit/toolkit.h"
#include "platform/platform.h"
#include "shell/device/device_services.h"
#include "shell/params/param_container.h"
#include "shell/params/params.h"
#include "shell/start/records.h"
#include "shell/start/shell_state.h"

namespace {

char16_t* widen(const char* text, char16_t* buffer, int32_t characters) {
    return gvm_hmi_widen_ascii(text, buffer, characters);
}

void narrow(const char16_t* text, char* buffer, int32_t bytes) { gvm_hmi_narrow_ascii(text, buffer, bytes); }

// Flag a wins when both are set, giving 1; flag b alone gives 2. Only the exact value 1 counts, so
// a flag holding 2 is the same as one holding 0.
int32_t feed_mode(const gvm_config& cfg) {
    if (cfg.nmea_flag_a == 1) return 1;
    return cfg.nmea_flag_b == 1 ? 2 : 0;
}

}  // namespace

void gvm_hmi_link_device_services() {
    const gvm_config& cfg = gvm_hmi_config();
    gvm_settings* s = gvm_hmi_get_settings();
    gvm_customer_setup c;
    c.device_behaviour = cfg.device_code;
    c.sound_variant = cfg.volume_mode32;
    c.config8 = cfg.customer_44;
    c.config14 = cfg.customer_28;
    c.config15 = cfg.customer_36;
    c.config40 = cfg.customer_8;
    c.config41 = cfg.customer_12;
    c.config42 = cfg.customer_16;
    c.config89 = cfg.nmea_parameter;
    c.feed_mode = feed_mode(cfg);
    c.config74 = static_cast<uint16_t>(cfg.deferred_saving);
    // std::copy checks no room in its target, so the two arrays have to stay the same size; a
    // change to one alone stops the build here.
    static_assert(sizeof c.config39 == sizeof cfg.customer_text);
    std::copy(std::begin(cfg.customer_text), std::end(cfg.customer_text), c.config39);
    c.install_folder = gvm_hmi_shell().install_folder;
    // The address of the live setting is handed over, not its value, so the settings record must
    // stay in place while the adapter uses it. Without a settings record the pointer is null.
    c.volume_word = s ? &s->volume : nullptr;
    c.gps = gvm_hmi_get_gps_connection();
    c.widen = widen;
    c.narrow = narrow;
    gvm_hmi_set_customer_setup(c);
    gvm_hmi_set_card_watch_setup({cfg.device_code, gvm_hmi_shell().install_folder, gvm_hmi_get_app_context()});
    // Puts try_again to 1 and done to 0, so running this function again also resets the clock's
    // flags.
    gvm_hmi_clock_state() = {1, 0};
    gvm_hmi_device_volume = 0;
}

// The order matters: parameters are saved while their files can still be used, then all of them
// are closed, and only then is the quit posted.
void gvm_hmi_end_after_card_removal() {
    char folder[256];
    // The checks run left to right and stop at the first failure, so the folder text is used only
    // after the path call has filled it.
    const bool reachable =
        gvm_hmi_param_folder_path(folder, sizeof folder) && plat_card_present() && plat_dir_exists(folder);
    // Saves still pending are joined with the two exit saves, which are added only when
    // gvm_hmi_exit_save is exactly 1. A mask of 0 means there is nothing to write.
    uint32_t mask =
        gvm_hmi_shell().pending_save_mask | (gvm_hmi_exit_save == 1 ? GVM_SAVE_NAV_STATE | GVM_SAVE_SETTINGS : 0);
    if (reachable && mask != 0) gvm_hmi_save_params(mask);
    // Both requests are cleared even when the folder was out of reach, so those saves are dropped
    // rather than tried again later.
    gvm_hmi_shell().pending_save_mask = 0;
    gvm_hmi_exit_save = 0;
    gvm_hmi_close_all_params();
    plat_post_quit(0);
}

void gvm_hmi_install_card_watch_hooks() {
    gvm_hmi_set_card_watch_hooks({gvm_hmi_close_bitmap_file, gvm_hmi_close_all_params, gvm_hmi_end_after_card_removal});
}
