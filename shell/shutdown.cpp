// The shutdown on WM_CLOSE: everything released in its fixed order.
#include "device/bluetooth.h"
#include "device/customer.h"
#include "device/device_services.h"
#include "device/gps_port_scan.h"
#include "device/gps_receiver.h"
#include "device/http_client.h"
#include "engine/base/seam_trace.h"
#include "engine/mapdb/map_dataset.h"
#include "engine/nav/route/route_state.h"
#include "engine/render/render_seam.h"
#include "hmi/screens/map_screens.h"
#include "hmi/toolkit/busy.h"
#include "hmi/toolkit/jpeg_thread.h"
#include "hmi/toolkit/memory.h"
#include "hmi/toolkit/screens.h"
#include "hmi/toolkit/sys_wrappers.h"
#include "hmi/toolkit/toolkit.h"
#include "shell/config.h"
#include "shell/device_services.h"
#include "shell/params.h"
#include "shell/records.h"
#include "shell/shell_state.h"

void gvm_hmi_shutdown() {
    // The context may be null. It is still asked for first, because its map block is freed near
    // the end, long after the release steps that use it have begun.
    gvm_app_context* ctx = gvm_hmi_get_app_context();
    // A download's callbacks use what is released below; a silent server
    // must not hold up the exit.
    gvm_tmc_http_cancel();
    gvm_tmc_http_arm_timer(0);
    gvm_hmi_stop_jpeg_thread();
    gvm_hmi_close_jpeg_events();
    // The busy display covers both the saving and the closing of the parameter files, and is
    // hidden once both are done.
    gvm_hmi_show_busy();
    // Each run starts with this flag at 1, so an exit saves unless something has changed it. The
    // save has to come before the parameter files are closed below.
    if (gvm_hmi_exit_save == 1) {
        gvm_hmi_save_params(GVM_SAVE_NAV_STATE | GVM_SAVE_SETTINGS);
        gvm_seam_note("params_saved");
    }
    gvm_hmi_gesture_destroy();
    gvm_hmi_close_all_params();
    gvm_hmi_hide_busy();
    gvm_hmi_close_resource_pack();
    gvm_snd_close_voice_output(1);
    gvm_hmi_close_ptdata();
    gvm_hmi_route_detail_free();
    gvm_mdb_close();
    gvm_seam_note("rp_release");
    gvm_rp_release(ctx);
    gvm_hmi_free_module_blocks();
    gvm_snd_close_voice_output(1);
    gvm_snd_shutdown_stub();
    gvm_hmi_unload_handwriting_recognizer();
    gvm_hmi_free_layout_bitmap_cache();
    gvm_hmi_free_bitmap_buffers();
    // The main tick stops here, before the receiver, the configuration and the settings it could
    // still reach are released.
    gvm_hmi_kill_timer(GVM_MAIN_TIMER);
    gvm_hmi_backlight_power_off();
    gvm_gps_reset_port_scan();
    // The GPS source is read from the configuration, so this choice must stay ahead of
    // gvm_hmi_release_config.
    if (gvm_hmi_config().gps_source != 0)
        gvm_hmi_bt_gps_close();
    else
        gvm_gps_stop_receiver();
    // Reception keeps pointers into the settings record, freed below.
    gvm_gps_reset_module();
    // The customer's exit call is optional, hence the null test. It runs while the customer
    // library is still loaded, since unloading is the last step.
    if (gvm_hmi_customer().exit_navi) gvm_hmi_customer().exit_navi(0);
    gvm_3d_shutdown();
    gvm_hmi_set_backlight_timeouts(0, 0, 0);
    gvm_hmi_release_config();
    gvm_hmi_free_work_buffers();
    if (ctx) {
        gvm_mdb_release_buffer();
        gvm_hmi_free(ctx->map_data);
        // Clearing the pointer keeps a later reader of the context from using or freeing the block
        // again.
        ctx->map_data = nullptr;
    }
    gvm_hmi_free_settings();
    gvm_hmi_unload_customer_library();
}
