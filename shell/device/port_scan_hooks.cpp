// How the GPS port scan (device/) reaches the busy indicator, the serial port
// screen and the UI texts, and how the settings screens reach the GPS
// connection block, the parameter save, the external commands' start-up
// hand-over and the factory reset's services.  The scan runs each of its hooks
// on the user-interface thread through worker request 2028 (ui_request.cpp).
#include "device/gps/gps_port_scan.h"
#include "hmi/screens/settings/settings_screens.h"
#include "hmi/toolkit/screens/screens.h"
#include "hmi/toolkit/text/ui_text.h"
#include "hmi/toolkit/widgets/busy.h"
#include "shell/device/device_services.h"
#include "shell/events/external_commands.h"
#include "shell/params/config.h"
#include "shell/params/main_params.h"
#include "shell/params/params.h"
#include "shell/params/user_data.h"
#include "shell/start/records.h"

namespace {
// Entries of the UI text table.
constexpr int k_text_scanning = 77;
constexpr int k_text_baud_rate_is = 78;
constexpr int k_text_scan_done_port_is = 79;
constexpr int k_text_none_found = 80;
}  // namespace

const char16_t* gvm_hmi_port_scan_text(gvm_gps_scan_text which) {
    switch (which) {
        case gvm_gps_scan_text::scanning:
            return gvm_hmi_ui_text(k_text_scanning);
        case gvm_gps_scan_text::baud_rate_is:
            return gvm_hmi_ui_text(k_text_baud_rate_is);
        case gvm_gps_scan_text::scan_done_port_is:
            return gvm_hmi_ui_text(k_text_scan_done_port_is);
        case gvm_gps_scan_text::none_found:
            return gvm_hmi_ui_text(k_text_none_found);
    }
    return nullptr;
}

void gvm_hmi_install_port_scan_hooks() {
    gvm_gps_set_scan_hooks({gvm_hmi_show_busy, gvm_hmi_hide_busy, gvm_hmi_gps_set_port_name, gvm_hmi_redraw_screen,
                            gvm_hmi_gps_port_sync_lists, gvm_hmi_gps_port_apply, gvm_hmi_port_scan_text, nullptr});
    gvm_settings_screen_hooks settings;
    settings.gps_connection = gvm_hmi_get_gps_connection();
    settings.save_params = gvm_hmi_save_params;
    settings.nav_command_ready = &gvm_hmi_nav_command_ready();
    settings.nav_command_held = &gvm_hmi_nav_command_pending();
    settings.run_held_command = gvm_hmi_run_copydata_request;
    settings.run_request_file = gvm_hmi_run_dest_file_request;
    settings.reset_settings = gvm_hmi_reset_settings;
    settings.reload_config = [] {
        gvm_hmi_load_config_file();
        gvm_hmi_apply_config();
    };
    settings.address_book_count = &gvm_hmi_user_data().user_point_count;
    settings.apply_display_options = gvm_hmi_apply_display_options;
    gvm_hmi_set_settings_screen_hooks(settings);
}
