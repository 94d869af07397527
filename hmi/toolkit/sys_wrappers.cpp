// Thin wrappers over the platform: files, folders, sleeping, message
// boxes, the foreground test, the input event and the input poll variants.
#include "hmi/toolkit/sys_wrappers.h"

#include <string>

#include "engine/base/text/text_encoding.h"
#include "hmi/toolkit/config_values.h"
#include "hmi/toolkit/screens/screens.h"
#include "platform/platform.h"

namespace {
// The one input event of the toolkit: gvm_hmi_get_input_event hands out its address, and poll
// variant 1 reads its type to decide about pen moves.
gvm_input_event g_input{};
constexpr uint32_t k_private_first = 0x8625;
constexpr uint32_t k_private_last = 0x8629;

std::string to_utf8(const char16_t* text) {
    if (!text) return {};
    // A UTF-16 unit needs at most three bytes in UTF-8 (a surrogate pair takes four for two
    // units), so n * 3 + 1 holds any text with its terminator. The resize below cuts the string to
    // the bytes written.
    size_t n = gvm_sys_wcslen(text);
    std::string out(n * 3 + 1, '\0');
    gvm_sys_utf16_to_utf8(text, out.size(), out.data());
    out.resize(std::char_traits<char>::length(out.c_str()));
    return out;
}

uint16_t key_index_of(uintptr_t wparam) {
    // Only the low 16 bits of wparam are the key code; a code without an index becomes
    // GVM_KEY_NONE.
    int k = gvm_sys_key_index(static_cast<int16_t>(wparam & 0xFFFF));
    return k < 0 ? GVM_KEY_NONE : static_cast<uint16_t>(k);
}

// The pollers pass type 1 for pen down and move, 2 for pen up. Coordinates are stored in 16
// unsigned bits, so a negative one wraps to a large value.
void pen_event(gvm_polled_event* ev, uint16_t type, intptr_t lparam) {
    ev->type = type;
    ev->key = 0;
    ev->x = static_cast<uint16_t>(plat_lparam_x(lparam));
    ev->y = static_cast<uint16_t>(plat_lparam_y(lparam));
}

// Leaves x and y as they were; they mean nothing while the type is GVM_INPUT_NONE.
void no_event(gvm_polled_event* ev) {
    ev->type = GVM_INPUT_NONE;
    ev->key = GVM_KEY_NONE;
}

// Looks at the toolkit's shared event, not at the one being polled.
bool current_event_is_pen() {
    return g_input.type == GVM_INPUT_PEN_DOWN || g_input.type == GVM_INPUT_PEN_UP || g_input.type == GVM_INPUT_PEN_MOVE;
}

// Key and pen events with the options of the tens and hundreds digits.
int poll_variant_1(gvm_polled_event* ev, int v) {
    // For example, 211 reports keys when pressed (tens digit 1) and passes over key messages while
    // the shared event is a pen event (hundreds digit 2).
    bool key_on_down = (v / 10) % 10 == 1;
    uint32_t first = PLAT_WM_KEYDOWN;
    // Starting the range at the mouse messages leaves key messages in the queue instead of taking
    // and dropping them.
    if (v / 100 == 1 || (v / 100 == 2 && current_event_is_pen())) first = PLAT_WM_MOUSEMOVE;
    no_event(ev);
    plat_msg m{};
    if (!plat_peek_message(&m, first, PLAT_WM_PEN_LAST, true)) {
        // The key driver of some devices reports releases by private messages.
        if (v / 100 != 3 || !plat_peek_message(&m, k_private_first, k_private_last, true)) return 0;
        // The last private message is a release, the first only with wparam 9; others in the range
        // are taken and ignored. A release goes on as a key-up with its own wparam, so it is
        // reported only when keys count on release.
        bool release = m.message == k_private_last || (m.message == k_private_first && m.wparam == 9);
        if (!release) return 0;
        m.message = PLAT_WM_KEYUP;
    }
    switch (m.message) {
        case PLAT_WM_MOUSEMOVE:
        case PLAT_WM_LBUTTONDOWN:
            // The position is filled in although the result is 0; only a pen up or a key makes
            // this variant return 1.
            pen_event(ev, 1, m.lparam);
            return 0;
        case PLAT_WM_LBUTTONUP:
            pen_event(ev, 2, m.lparam);
            return 1;
        case PLAT_WM_KEYDOWN:
            // Exactly one of key down and key up is reported, depending on the tens digit, so the
            // two halves of a press do not count twice.
            if (!key_on_down) return 0;
            ev->type = 0;
            ev->key = key_index_of(m.wparam);
            return 1;
        case PLAT_WM_KEYUP:
            if (key_on_down) return 0;
            ev->type = 0;
            ev->key = key_index_of(m.wparam);
            return 1;
        default:
            return 0;
    }
}

// Unlike variant 1, a pen down already returns 1, and releases of keys are taken and dropped. Keys
// count only when everything above the units digit is 1, as in 12.
int poll_variant_2(gvm_polled_event* ev, int v) {
    no_event(ev);
    plat_msg m{};
    if (!plat_peek_message(&m, PLAT_WM_KEYDOWN, PLAT_WM_PEN_LAST, true)) return 0;
    switch (m.message) {
        case PLAT_WM_LBUTTONDOWN:
            pen_event(ev, 1, m.lparam);
            return 1;
        case PLAT_WM_MOUSEMOVE:
            pen_event(ev, 1, m.lparam);
            return 0;
        case PLAT_WM_LBUTTONUP:
            pen_event(ev, 2, m.lparam);
            return 1;
        case PLAT_WM_KEYDOWN:
            if (v / 10 != 1) return 0;
            ev->type = 0;
            ev->key = key_index_of(m.wparam);
            return 1;
        default:
            return 0;
    }
}

// A key held down: wait up to 350 ms for input; a release counts only when
// nothing else follows it within 300 ms.
int poll_variant_3(gvm_polled_event* ev) {
    uint32_t start = plat_tick_ms();
    plat_msg m{};
    while (!plat_peek_message(&m, PLAT_WM_KEYDOWN, PLAT_WM_PEN_LAST, true)) {
        // The unsigned difference stays right when the tick counter wraps: from 0xFFFFFFF0 to 0x10
        // is 32 ms.
        uint32_t waited = plat_tick_ms() - start;
        // On this timeout ev is not written, so it keeps what the caller put there.
        if (waited >= 350) return 1;
        // Waits only for the time left, since a wake-up may come from a message outside the range,
        // after which the loop peeks again.
        plat_wait_message(350 - waited);
    }
    if (m.message == PLAT_WM_KEYDOWN) {
        ev->type = 1;
        ev->key = key_index_of(m.wparam);
        return 0;
    }
    if (m.message == PLAT_WM_KEYUP) {
        plat_msg next{};
        // Looks at any message without removing it, so what follows the release stays queued for
        // the next poll while the release itself is discarded.
        if (plat_peek_message(&next, 0, 0, false) || plat_wait_message(300)) {
            no_event(ev);
            return 0;
        }
        ev->type = 2;
        ev->key = key_index_of(m.wparam);
        return 1;
    }
    // Pen messages end the wait too, but are dropped as no event.
    no_event(ev);
    return 0;
}
}  // namespace

FILE* gvm_hmi_fopen(const char* path, const char* mode) { return path && mode ? plat_fopen(path, mode) : nullptr; }
int gvm_hmi_create_directory(const char* path) { return plat_create_directory(path) ? 1 : 0; }
int gvm_hmi_delete_file(const char* path) { return plat_delete_file(path) ? 1 : 0; }
const char* gvm_hmi_get_program_folder() { return gvm_sys_get_program_folder(); }

void gvm_hmi_sleep(uint32_t ms) { plat_sleep(ms); }

int gvm_hmi_message_box(gvm_hwnd owner, const char16_t* text, const char16_t* caption, uint32_t style) {
    // Both UTF-8 strings are temporaries that live until the call returns; a null text or caption
    // shows as empty.
    return plat_message_box(owner, to_utf8(text).c_str(), to_utf8(caption).c_str(), style & 0xFFFF);
}

// Asks about the platform's main window, whereas gvm_hmi_is_foreground below asks about the one
// the toolkit has stored.
gvm_hwnd gvm_hmi_foreground_window() {
    gvm_hwnd w = plat_main_window();
    return w && plat_is_foreground(w) ? w : nullptr;
}

int gvm_hmi_is_foreground() {
    gvm_hwnd w = gvm_hmi_get_main_window();
    return w && plat_is_foreground(w) ? 1 : 0;
}

gvm_input_event* gvm_hmi_get_input_event() { return &g_input; }

// Peeks only: the message loop still takes the close or the quit.
int gvm_hmi_quit_requested() {
    plat_msg m{};
    if (plat_peek_message(&m, PLAT_WM_CLOSE, PLAT_WM_CLOSE, false)) return 1;
    if (plat_peek_message(&m, PLAT_WM_QUIT, PLAT_WM_QUIT, false)) return 1;
    plat_window* w = plat_main_window();
    // A main window that exists but is no longer alive counts as a quit; having no window yet does
    // not.
    return w && !plat_window_alive(w) ? 1 : 0;
}

// The units digit of the setting picks the variant and the higher digits are its options: 311 is
// variant 1 with keys on press and the private release messages. Any other units digit goes to the
// engine's own poll.
int gvm_hmi_poll_input(gvm_polled_event* ev) {
    int v = gvm_hmi_config().input_variant;
    switch (v % 10) {
        case 1:
            return poll_variant_1(ev, v);
        case 2:
            return poll_variant_2(ev, v);
        case 3:
            return poll_variant_3(ev);
        default:
            return gvm_sys_poll_input(ev);
    }
}
