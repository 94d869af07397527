// The shutdown on WM_CLOSE: everything released in its fixed order; and
// the release of a start that ended early, step by step in reverse.
#include <iterator>
#include <string>

#include "device/bluetooth.h"
#include "device/card/card_watch.h"
#include "device/customer/customer.h"
#include "device/device_services.h"
#include "device/gps/gps_port_scan.h"
#include "device/gps/gps_receiver.h"
#include "device/http/http_client.h"
#include "engine/base/raster/surface.h"
#include "engine/base/seam_trace.h"
#include "engine/mapdb/dataset/map_dataset.h"
#include "engine/nav/route/route_state.h"
#include "engine/render/3d/renderer_3d.h"
#include "engine/render/render_results.h"
#include "hmi/screens/map/map_screens.h"
#include "hmi/toolkit/jpeg/jpeg_thread.h"
#include "hmi/toolkit/memory.h"
#include "hmi/toolkit/screens/screens.h"
#include "hmi/toolkit/sys_wrappers.h"
#include "hmi/toolkit/toolkit.h"
#include "hmi/toolkit/widgets/busy.h"
#include "platform/platform.h"
#include "shell/device/device_services.h"
#include "shell/params/config.h"
#include "shell/params/params.h"
#include "shell/start/records.h"
#include "shell/start/shell_state.h"

// Gives back what a run has taken, by one of two routes. A completed start ends in
// gvm_hmi_shutdown, which first quiets the download and the JPEG thread, saves while the records
// and files are still there, then closes the engine and the devices, and frees the shared memory
// towards the end. A start that broke off ends in gvm_hmi_release_start, which walks a table of
// releases backwards from the step noted in start_reached. Both leave that step at none, so a
// later gvm_hmi_release_start finds nothing to do.
void gvm_hmi_shutdown() {
    gvm_app_context* ctx = gvm_hmi_get_app_context();
    // A download's callbacks use what is released below; a silent server
    // must not hold up the exit.
    gvm_tmc_http_cancel();
    gvm_tmc_http_arm_timer(0);
    // The thread has to end before its events are closed, and before the work buffers are freed,
    // because it was given the JPEG buffer among them.
    gvm_hmi_stop_jpeg_thread();
    gvm_hmi_close_jpeg_events();
    gvm_hmi_show_busy();
    // What a screen keeps in force only while it is shown (a previewed
    // skin) is put back before the saves.
    gvm_hmi_screen_closing();
    // Saving needs the navigation state, the settings and the parameter files, so it comes before
    // gvm_hmi_close_all_params and before the settings are freed.
    if (gvm_hmi_exit_save == 1) {
        gvm_hmi_save_params(GVM_SAVE_NAV_STATE | GVM_SAVE_SETTINGS);
        gvm_seam_note("params_saved");
    }
    gvm_hmi_gesture_destroy();
    gvm_hmi_close_all_params();
    gvm_hmi_hide_busy();
    gvm_hmi_close_resource_pack();
    gvm_snd_close_voice_output(1);
    // The point data is closed before the map database, and while its state block, freed with the
    // module blocks, still exists.
    gvm_hmi_close_ptdata();
    gvm_hmi_route_detail_free();
    gvm_mdb_close();
    gvm_seam_note("rp_release");
    // The planner is released ahead of gvm_hmi_free_module_blocks, which frees the route state it
    // works on.
    gvm_rp_release(ctx);
    gvm_hmi_free_module_blocks();
    gvm_snd_close_voice_output(1);
    gvm_snd_shutdown_stub();
    gvm_hmi_unload_handwriting_recognizer();
    gvm_hmi_free_layout_bitmap_cache();
    gvm_hmi_free_bitmap_buffers();
    gvm_hmi_kill_timer(GVM_MAIN_TIMER);
    gvm_hmi_backlight_power_off();
    gvm_gps_reset_port_scan();
    // A non-zero source is the Bluetooth receiver, 0 the ordinary one; just the one in use is
    // stopped.
    if (gvm_hmi_config().gps_source != 0)
        gvm_hmi_bt_gps_close();
    else
        gvm_gps_stop_receiver();
    // Reception keeps pointers into the settings record, freed below.
    gvm_gps_reset_module();
    // The entry is optional, and it must be called before the customer library is unloaded further
    // down.
    if (gvm_hmi_customer().exit_navi) gvm_hmi_customer().exit_navi(0);
    gvm_3d_shutdown();
    // Puts back the timeouts that finish saved before it set its own.
    gvm_hmi_set_backlight_timeouts(0, gvm_hmi_saved_battery_timeout(), gvm_hmi_saved_ac_timeout());
    // Comes after the last reads of the configuration here: the traffic switch in
    // gvm_hmi_free_module_blocks and the GPS source above.
    gvm_hmi_release_config();
    gvm_hmi_free_work_buffers();
    if (ctx) {
        // The map database lets go of the buffer before the memory under it is freed.
        gvm_mdb_release_buffer();
        gvm_hmi_free(ctx->map_data);
        ctx->map_data = nullptr;
    }
    gvm_hmi_free_settings();
    gvm_hmi_unload_customer_library();
    gvm_hmi_shell().start_reached = gvm_start_step::none;
}

// What each start step took, given back with the calls the shutdown uses.
namespace {
void release_map_buffer() {
    gvm_app_context* ctx = gvm_hmi_get_app_context();
    gvm_mdb_release_buffer();
    if (!ctx) return;
    gvm_hmi_free(ctx->map_data);
    ctx->map_data = nullptr;
    ctx->map_data_size = 0;
}

// Leaves the state blocks allocated. They go in release_records, which the backward walk reaches
// last.
void release_engine() {
    gvm_hmi_close_ptdata();
    gvm_mdb_close();
    gvm_rp_release(gvm_hmi_get_app_context());
}

void release_window() {
    // The stored handle is cleared after the window is destroyed, so later code does not find a
    // dead window.
    plat_destroy_window(gvm_hmi_get_main_window());
    gvm_hmi_set_main_window(nullptr);
}

void release_records() {
    // First, because it still reads the traffic switch from the configuration released below.
    gvm_hmi_free_module_blocks();
    gvm_hmi_free_bitmap_buffers();
    gvm_hmi_release_config();
    gvm_hmi_free_settings();
}

// One row per start step; name goes into the trace line, and the lambdas without captures convert
// to the plain function pointer.
struct start_release {
    gvm_start_step step;
    const char* name;
    void (*release)();
};

// Rows must stand in the order of gvm_start_step, because the walk backwards through them is what
// makes the last step go first.
constexpr start_release k_start_releases[] = {
    {gvm_start_step::records, "records", release_records},
    {gvm_start_step::card_watch, "card_watch", [] { gvm_hmi_card_watch_control(0); }},
    {gvm_start_step::window, "window", release_window},
    {gvm_start_step::recognizer, "recognizer", gvm_hmi_unload_handwriting_recognizer},
    {gvm_start_step::graphics, "graphics", gvm_gdi_shutdown},
    {gvm_start_step::backlight, "backlight", gvm_hmi_backlight_power_off},
    {gvm_start_step::work_buffers, "work_buffers", gvm_hmi_free_work_buffers},
    {gvm_start_step::gesture, "gesture", gvm_hmi_gesture_destroy},
    {gvm_start_step::customer, "customer", [] { gvm_hmi_unload_customer_library(); }},
    {gvm_start_step::jpeg_thread, "jpeg_thread",
     [] {
         gvm_hmi_stop_jpeg_thread();
         gvm_hmi_close_jpeg_events();
     }},
    {gvm_start_step::map_buffer, "map_buffer", release_map_buffer},
    {gvm_start_step::engine, "engine", release_engine},
    {gvm_start_step::params, "params", gvm_hmi_close_all_params},
    {gvm_start_step::speech, "speech",
     [] {
         gvm_snd_close_voice_output(1);
         gvm_snd_shutdown_stub();
     }},
    {gvm_start_step::skin, "skin",
     [] {
         gvm_hmi_close_resource_pack();
         gvm_hmi_free_layout_bitmap_cache();
     }},
};
// Checks the number of rows, not their order: running has the value 16, so 15 rows are needed,
// with none and running having no row.
static_assert(std::size(k_start_releases) == static_cast<size_t>(gvm_start_step::running) - 1,
              "every start step has its release");
}  // namespace

// Stores the step as given, without comparing it with the old one. Steps must be reported in enum
// order, since every step below the stored one counts as taken.
void gvm_hmi_start_reached(gvm_start_step step) { gvm_hmi_shell().start_reached = step; }

void gvm_hmi_release_start() {
    const gvm_start_step reached = gvm_hmi_shell().start_reached;
    for (auto it = std::rbegin(k_start_releases); it != std::rend(k_start_releases); ++it) {
        // With work_buffers reached, the rows from skin down to gesture are skipped, then
        // work_buffers, backlight and the earlier steps are released.
        if (it->step > reached) continue;
        gvm_seam_note(("release " + std::string(it->name)).c_str());
        it->release();
    }
    gvm_hmi_shell().start_reached = gvm_start_step::none;
}
