// The window procedure: the single entry of all work on the user-interface
// thread.
#include "device/card/card_watch.h"
#include "device/customer/customer.h"
#include "device/device_services.h"
#include "device/gps/gps_receiver.h"
#include "device/http/http_client.h"
#include "engine/base/raster/surface.h"
#include "engine/base/sys_port.h"
#include "hmi/screens/map/map_screens.h"
#include "hmi/toolkit/input/edit_window.h"
#include "hmi/toolkit/input/text_input.h"
#include "hmi/toolkit/screens/screens.h"
#include "hmi/toolkit/sys_wrappers.h"
#include "platform/platform.h"
#include "shell/events/dispatch.h"
#include "shell/events/external_commands.h"
#include "shell/params/config.h"
#include "shell/start/records.h"
#include "shell/start/shell_state.h"

namespace {
// Receives the window's messages and sends each to its handler: worker requests, pen and key
// input, timer ticks, GPS fixes, painting and external commands. Pen and key messages are written
// into the one shared input event and then dispatched to the current screen; a nonzero answer to a
// key, press or release ends the program. gvm_hmi_pen_up_seen links presses with releases across
// messages. Workers enter through gvm_hmi_send_ui_request, which waits until the window procedure
// has answered.
void set_event(uint16_t type, uint16_t key, intptr_t lparam) {
    gvm_input_event* ev = gvm_hmi_get_input_event();
    ev->type = type;
    ev->key = key;
    ev->x = static_cast<int16_t>(plat_lparam_x(lparam));
    ev->y = static_cast<int16_t>(plat_lparam_y(lparam));
}

void dispatch_or_exit(gvm_hwnd win) {
    if (gvm_hmi_dispatch_input(gvm_hmi_get_input_event()) != 0) gvm_hmi_device_exit(win);
}

// Keeps a slow device from replaying pen moves that queued during a redraw.
void drain_pen_messages() {
    // The last argument removes each message found, so the queued pen input is thrown away, not
    // handled later.
    plat_msg m{};
    while (plat_peek_message(&m, PLAT_WM_MOUSEMOVE, PLAT_WM_PEN_LAST, true)) {}
}

intptr_t on_key_down(gvm_hwnd win, uintptr_t wparam) {
    gvm_hmi_mark_user_activity();
    uint32_t code = static_cast<uint32_t>(gvm_hmi_map_key_code(wparam));
    // With this customer hook present, its answer replaces the code mapped above. It gets a copy
    // of the key, and what it returns goes through the key index once more.
    if (gvm_hmi_customer().hmi_reserve3) {
        uint32_t vk = static_cast<uint32_t>(wparam);
        code = static_cast<uint32_t>(gvm_hmi_customer().hmi_reserve3(&vk));
        int k = gvm_sys_key_index(static_cast<int16_t>(code & 0xFFFF));
        code = k < 0 ? GVM_KEY_NONE : static_cast<uint32_t>(k);
    }
    gvm_input_event* ev = gvm_hmi_get_input_event();
    ev->type = GVM_INPUT_KEY;
    // An unmapped key is -1 from gvm_hmi_map_key_code, which becomes 65535 in this 16-bit field.
    ev->key = static_cast<uint16_t>(code);
    if (gvm_hmi_is_multitap_key(ev->key)) gvm_hmi_multitap_key(ev);
    gvm_hmi_redraw_screen();
    // Tests the event, not the local code, because the multitap handler was given the event and
    // may have changed its key. The redraw above happens even when there is no key to dispatch.
    if (ev->key == GVM_KEY_NONE) return 0;
    dispatch_or_exit(win);
    return 0;
}

intptr_t on_pen_down(gvm_hwnd win, intptr_t lparam) {
    const gvm_config& cfg = gvm_hmi_config();
    // With strict_press on, a press counts only after a release has been seen, so a second press
    // in a row is dropped.
    if (cfg.strict_press != 0 && gvm_hmi_pen_up_seen == 0) return 0;
    gvm_hmi_mark_user_activity();
    set_event(GVM_INPUT_PEN_DOWN, 0, lparam);
    gvm_hmi_pen_up_seen = 0;
    dispatch_or_exit(win);
    // In this mode the press acts as the whole tap: the same event is sent again as a release,
    // without new coordinates, and on_pen_up ignores the real release.
    if (cfg.pen_down_is_tap == 1) {
        gvm_hmi_pen_up_seen = 1;
        gvm_hmi_get_input_event()->type = GVM_INPUT_PEN_UP;
        dispatch_or_exit(win);
        if (cfg.drain_pen != 0 && !gvm_hmi_is_map_screen()) drain_pen_messages();
    }
    return 0;
}

intptr_t on_pen_up(gvm_hwnd win, intptr_t lparam) {
    const gvm_config& cfg = gvm_hmi_config();
    if (cfg.pen_down_is_tap == 1) return 0;
    set_event(GVM_INPUT_PEN_UP, 0, lparam);
    gvm_hmi_pen_up_seen = 1;
    dispatch_or_exit(win);
    if (cfg.drain_pen != 0) drain_pen_messages();
    return 0;
}

}  // namespace

// Looks at the low 16 bits of the key only and returns -1 for a key without an index.
int gvm_hmi_map_key_code(uintptr_t vk) {
    int k = gvm_sys_key_index(static_cast<int16_t>(vk & 0xFFFF));
    return k < 0 ? -1 : k;
}

// The order of the tests matters. Worker requests come before the customer's proc_mess, so that
// hook can't swallow them, whereas the messages in the switch reach their case only if it returns
// 0.
intptr_t gvm_hmi_window_proc(gvm_hwnd win, uint32_t msg, uintptr_t wparam, intptr_t lparam) {
    // The card watch hands a removal over while the input is suspended.
    if (gvm_hmi_card_watch_message(msg, wparam, lparam)) return 0;
    // Suspension drops worker requests too: the send returns with the record unchanged.
    if (gvm_hmi_input_suspend > 0) return 0;
    if (gvm_tmc_http_on_message(msg, wparam, lparam) == 1) return 0;
    if (msg == GVM_APP_REQUEST) {
        gvm_hmi_handle_ui_request(static_cast<uint16_t>(wparam & 0xFFFF), reinterpret_cast<void*>(lparam));
        return 0;
    }
    if (msg == PLAT_WM_CTLCOLOREDIT) return gvm_hmi_edit_ctlcolor(wparam, lparam);
    if (gvm_hmi_customer().proc_mess && gvm_hmi_customer().proc_mess(msg, wparam, lparam, 0) != 0) return 0;
    switch (msg) {
        case PLAT_WM_ACTIVATE:
        case PLAT_WM_ERASEBKGND:
            return 0;
        case PLAT_WM_PAINT:
            gvm_hmi_move_window_to_config();
            gvm_hmi_on_paint();
            return 0;
        case PLAT_WM_CLOSE:
            gvm_hmi_close_main_window(win);
            return 0;
        case PLAT_WM_SETTINGCHANGE:
            gvm_hmi_handle_ui_request(12290, reinterpret_cast<void*>(lparam));
            return 0;
        case PLAT_WM_COPYDATA:
            gvm_hmi_on_copydata(wparam, lparam);
            return 0;
        case PLAT_WM_KEYDOWN:
            return on_key_down(win, wparam);
        case PLAT_WM_CHAR:
            if (gvm_hmi_input_typed_char(static_cast<char16_t>(wparam)) != 0) return 0;
            return plat_def_window_proc(win, msg, wparam, lparam);
        case PLAT_WM_COMMAND:
            if (wparam != PLAT_CMD_NEW_FIX) return plat_def_window_proc(win, msg, wparam, lparam);
            // The fix is taken over first, then acted on.
            gvm_gps_take_fix();
            gvm_gps_on_fix();
            return 0;
        case PLAT_WM_TIMER:
            gvm_hmi_main_tick(static_cast<uint16_t>(wparam & 0xFFFF), lparam);
            return 0;
        case PLAT_WM_MOUSEMOVE:
            gvm_hmi_mark_user_activity();
            set_event(GVM_INPUT_PEN_MOVE, 0, lparam);
            // The result is ignored here, so a pen move can't end the program.
            gvm_hmi_dispatch_input(gvm_hmi_get_input_event());
            return 0;
        case PLAT_WM_LBUTTONDOWN:
            return on_pen_down(win, lparam);
        case PLAT_WM_LBUTTONUP:
            return on_pen_up(win, lparam);
        case PLAT_WM_DEVICECHANGE:
            gvm_hmi_on_device_change(wparam, lparam);
            return 0;
        case PLAT_WM_NMEA_TEXT:
            gvm_gps_feed_nmea(reinterpret_cast<const char*>(lparam), static_cast<int32_t>(wparam));
            return 0;
        default:
            return plat_def_window_proc(win, msg, wparam, lparam);
    }
}

void gvm_hmi_close_main_window(gvm_hwnd win) {
    // The program's own shutdown runs while the drawing layer still exists; the default handling
    // of the close message comes last.
    gvm_hmi_shutdown();
    gvm_gdi_shutdown();
    plat_post_quit(0);
    plat_def_window_proc(win, PLAT_WM_CLOSE, 0, 0);
}

void gvm_hmi_on_paint() {
    // The first paint shows the frame already in the screen slot and holds it for a second;
    // drawing of the current screen starts with the next paint.
    if (gvm_hmi_shell().first_paint == 0) {
        gvm_hmi_shell().first_paint = 1;
        gvm_hmi_present_frame(gvm_hmi_screen_slot(), 0);
        gvm_hmi_sleep(1000);
        return;
    }
    gvm_hmi_redraw_screen();
}

void gvm_hmi_on_copydata(uintptr_t wparam, intptr_t copydata) {
    if (gvm_hmi_config().external_control != 1) return;
    // The command runs first, as its return value is the screen to switch to; the redraw then
    // shows that screen.
    gvm_hmi_set_current_screen(gvm_hmi_on_copydata_command(wparam, reinterpret_cast<const plat_copydata*>(copydata)));
    gvm_hmi_end_text_input();
    gvm_hmi_redraw_screen();
}

intptr_t gvm_hmi_send_ui_request(uint16_t code, void* record) {
    // The send returns only after the message is handled, so the record may live on the caller's
    // stack. The receiver keeps the low 16 bits of the code.
    return plat_send_message(gvm_hmi_get_main_window(), GVM_APP_REQUEST, code, reinterpret_cast<intptr_t>(record));
}

int gvm_hmi_not_on_map_browse() { return gvm_hmi_get_current_screen() != GVM_SCREEN_MAP_BROWSE; }
int gvm_hmi_not_on_track_replay() { return gvm_hmi_get_current_screen() != GVM_SCREEN_TRACK_REPLAY; }
