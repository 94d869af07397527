// The library's entry and the main routine: one instance, the configuration,
// the main window, system initialisation and the message loop.
#include "shell/start/entry.h"

#include <algorithm>
#include <string>

#include "device/card/card_watch.h"
#include "device/customer/customer.h"
#include "device/device_services.h"
#include "engine/base/raster/surface.h"
#include "engine/base/seam_trace.h"
#include "engine/base/text/text_encoding.h"
#include "engine/mapdb/dataset/map_dataset.h"
#include "hmi/screens/help/help_screens.h"
#include "hmi/screens/places/places_screens.h"
#include "hmi/screens/search/nearby/nearby.h"
#include "hmi/screens/search/search_frontend.h"
#include "hmi/screens/search/search_menu_screens.h"
#include "hmi/screens/search/search_screens.h"
#include "hmi/screens/settings/settings_screens.h"
#include "hmi/toolkit/input/keypad_dictionary.h"
#include "hmi/toolkit/jpeg/jpeg_thread.h"
#include "hmi/toolkit/memory.h"
#include "hmi/toolkit/screens/screens.h"
#include "hmi/toolkit/sys_wrappers.h"
#include "hmi/toolkit/toolkit.h"
#include "platform/platform.h"
#include "shell/device/device_services.h"
#include "shell/events/external_commands.h"
#include "shell/params/config.h"
#include "shell/start/records.h"
#include "shell/start/shell_state.h"

namespace {
// Class and title: the original kept them in a section shared by every
// process that loaded the library; here a second instance learns of the
// first through the platform's instance lock instead, and nothing outside
// this process sees our memory.
gvm_shell_state g_shell;

std::string utf8(const char16_t* text) {
    char buf[40 * 3 + 1];
    gvm_sys_utf16_to_utf8(text, sizeof buf, buf);
    return buf;
}

void default_name(char16_t* name, const char16_t* fallback) {
    if (name[0] != 0) return;
    int i = 0;
    for (; fallback[i] && i < 39; ++i) name[i] = fallback[i];
    name[i] = 0;
}

// Each run starts from the state a freshly loaded library has: no
// configuration values yet either (with the memory mode 0, the context's
// blocks come from reserved pages, not from an arena of the last run's mode).
void reset_run_state() {
    gvm_hmi_config() = gvm_config{};
    gvm_hmi_reset_skin_loaders();
    gvm_hmi_install_layer_hooks();
    gvm_hmi_reset_settings_screens();
    gvm_hmi_reset_help_screens();
    gvm_hmi_reset_search_frontend();
    gvm_hmi_reset_places_screens();
    gvm_hmi_reset_name_search();
    gvm_hmi_reset_search_menu_screens();
    gvm_hmi_reset_nearby_screens();
    gvm_hmi_reset_multitap();
    gvm_hmi_nav_command_ready() = 0;
    gvm_hmi_nav_command_pending() = GVM_NAV_PENDING_NONE;
    gvm_hmi_exit_save = 1;
    gvm_hmi_shell().first_paint = 0;
    gvm_hmi_shell().startup_complete = 0;
    gvm_hmi_shell().start_reached = gvm_start_step::none;
    gvm_hmi_shell().tick_period = GVM_TICK_MS;
    gvm_hmi_pen_up_seen = 1;
    gvm_hmi_set_current_screen(GVM_SCREEN_NONE);
    gvm_hmi_set_main_window(nullptr);
}

}  // namespace

gvm_shell_state& gvm_hmi_shell() { return g_shell; }

extern "C" int GVM_DLL_MAIN(uintptr_t* host) {
    if (plat_init(nullptr) != 0) return -1;
    int r = gvm_hmi_dll_main(host);
    plat_shutdown();
    return r;
}

int gvm_hmi_dll_main(const uintptr_t* host) {
    uintptr_t words[GVM_HMI_HOST_WORDS] = {};
    if (host)
        for (int i = 0; i < GVM_HMI_HOST_WORDS; ++i) words[i] = host[i];
    g_shell.host = {words[0], words[1], words[14], words[15], words[4]};
    gvm_snd_set_voice_buffers(reinterpret_cast<void*>(words[14]), reinterpret_cast<void*>(words[15]));
    return gvm_hmi_win_main(reinterpret_cast<void*>(words[1]), reinterpret_cast<void*>(words[2]),
                            reinterpret_cast<const char*>(words[3]),
                            static_cast<int>(words[GVM_HMI_HOST_SHOW_COMMAND]));
}

// 1 the first instance, 0 another one runs; -1 the lock cannot be had (the
// platform says why on stderr), so a second instance could not be told apart.
int gvm_hmi_create_instance_mutex() {
    switch (plat_instance_lock("_TEMPLATEDLG_EXE_MUTEX_NAVI")) {
        case plat_instance::first:
            return 1;
        case plat_instance::exists:
            return 0;
        default:
            return -1;
    }
}

void gvm_hmi_move_window_to_config() {
    const gvm_config& cfg = gvm_hmi_config();
    gvm_app_context* ctx = gvm_hmi_get_app_context();
    int x = cfg.window_position / 1000, y = cfg.window_position % 1000;
    int w = cfg.window_size / 1000, h = cfg.window_size % 1000;
    if (cfg.window_size == 0) {
        w = ctx ? ctx->screen_width : 0;
        h = ctx ? ctx->screen_height : 0;
    }
    plat_move_window(gvm_hmi_get_main_window(), x, y, w, h);
}

int gvm_hmi_win_main(void* instance, void* second, const char* command_line, int show_command) {
    (void)second;
    (void)command_line;
    reset_run_state();
    const int instance_lock = gvm_hmi_create_instance_mutex();
    // Running on without the lock would let a second instance rewrite the
    // parameter files under the first.
    if (instance_lock < 0) return -1;
    if (instance_lock == 0) {
        plat_raise_running_instance();
        return 0;
    }
    int16_t width = 0, height = 0;
    gvm_hmi_init_screen_geometry(&width, &height);
    gvm_hmi_start_reached(gvm_start_step::records);
    // A failed start gives back what it took, so that a host may go on.
    if (!gvm_hmi_apply_config()) {
        gvm_hmi_release_start();
        return -1;
    }
    gvm_seam_note("config_applied");
    gvm_hmi_link_device_services();
    default_name(g_shell.window_class, u"BRENVORA_NAVIGATION");
    default_name(g_shell.window_title, u"BRENVORA NAVI");
    g_shell.instance = instance;
    if (gvm_hwnd running = plat_main_window()) {
        plat_raise_window(running);
        gvm_hmi_release_start();
        return 0;
    }
    gvm_hmi_card_watch_control(1);
    gvm_hmi_start_reached(gvm_start_step::card_watch);
    gvm_hwnd win =
        plat_create_window(utf8(g_shell.window_class).c_str(), utf8(g_shell.window_title).c_str(), gvm_hmi_window_proc);
    gvm_hmi_set_main_window(win);
    if (!win) {
        gvm_hmi_release_start();
        gvm_hmi_sleep(500);
        return 0;
    }
    gvm_hmi_start_reached(gvm_start_step::window);
    gvm_seam_note("window_created");
    gvm_hmi_load_handwriting_recognizer();
    gvm_hmi_start_reached(gvm_start_step::recognizer);
    plat_raise_window(win);
    if (gvm_app_context* ctx = gvm_hmi_get_app_context()) {
        ctx->screen_width = static_cast<uint16_t>(width);
        ctx->screen_height = static_cast<uint16_t>(height);
    }
    gvm_hmi_move_window_to_config();
    gvm_gps_connection* gps = gvm_hmi_get_gps_connection();
    gvm_gps_connection saved = *gps;
    gvm_gdi_set_display(static_cast<uint16_t>(width), static_cast<uint16_t>(height), win);
    gvm_gdi_startup();
    gvm_hmi_start_reached(gvm_start_step::graphics);
    gvm_seam_note("graphics_started");
    std::copy(saved.port, saved.port + sizeof saved.port, gps->port);
    gps->baud = saved.baud;
    gvm_gdi_set_orientation(gvm_hmi_wants_landscape());
    plat_show_window(win, show_command);
    plat_show_cursor(false, false);
    int r = gvm_hmi_system_init();
    if (r == -1) {
        gvm_hmi_message_box(win, u"Navi system start up fail because can not alloc enough memory.", u"System ERROR",
                            16);
        gvm_hmi_sleep(2000);
    }
    if (r != 0) {
        gvm_hmi_release_start();
        return -1;
    }
    gvm_hmi_start_reached(gvm_start_step::running);
    plat_msg m{};
    while (plat_get_message(&m, 0, 0)) plat_dispatch_message(&m);
    // A program ended after a card removal leaves the loop by a quit, with
    // the window still there: the release order runs here.
    if (plat_window_alive(win)) gvm_hmi_close_main_window(win);
    gvm_hmi_card_watch_control(0);
    gvm_hmi_sleep(500);
    return 0;
}
