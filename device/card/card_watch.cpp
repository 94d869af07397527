// Noticing that the storage card went: the watch thread (card-watch mode 2),
// the check on every device change (mode 1) and the plain device-change
// messages (other modes).
#include <cstdio>
#include <cstring>

#include "device/card/card_watch.h"
#include "device/card/card_watch_state.h"
#include "device/customer/customer.h"
#include "engine/base/seam_trace.h"

// Turns a lost storage card into a frozen interface and a call of gvm_hmi_card_removed, by a route
// picked from the setup's behaviour number. In mode 2 a thread reads device notes and posts a
// message to the main window; in mode 1 a device change prompts a fresh look at the card;
// otherwise the change message itself is judged. The routes share this counter, which is above 0
// while the interface is frozen. The setup has to be stored before the watch starts, because the
// start reads its mode.
std::atomic<int16_t> gvm_hmi_input_suspend{0};

namespace {

constexpr int k_mode_check = 1;
constexpr int k_mode_thread = 2;
constexpr int k_variant_hides_cursor = 11;
constexpr int k_variant_checks_install = 12;
constexpr int k_variant_ignores = 13;
// The watch thread reads in slices so that a stop reaches it soon.
constexpr uint32_t k_watch_slice_ms = 50;
constexpr int k_check_reads = 3;

bool is_card(const plat_device_note& n) { return std::strcmp(n.name, PLAT_CARD_DEVICE) == 0; }

// Takes one off the counter but never below 0, even if the watch thread writes it meanwhile: a
// failed exchange reloads v and the loop tests it again.
void lower_counter() {
    int16_t v = gvm_hmi_input_suspend.load();
    while (v > 0 && !gvm_hmi_input_suspend.compare_exchange_weak(v, static_cast<int16_t>(v - 1))) {}
}

// Mode 2.  A removal of any block device freezes the interface at once and
// goes to the user-interface thread; a hand-over that finds no window yet
// (the watch starts before the window exists) is tried again.
void watch(plat_thread* self, void*) {
    plat_device_queue* q = plat_device_queue_open();
    bool pending = false;
    while (!plat_thread_should_stop(self)) {
        plat_device_note n{};
        if (plat_device_queue_read(q, &n, k_watch_slice_ms) && !n.attached) {
            // Set before the message is posted, because the removal steps do nothing while the
            // counter is 0.
            gvm_hmi_input_suspend = 1;
            pending = true;
        }
        if (pending) {
            plat_window* w = plat_main_window();
            // Stays pending until a window exists and takes the message; the next try follows
            // after a read of at most 50 ms. Removals that come in before then share one message.
            pending = !(w && plat_post_message(w, GVM_WM_CARD_REMOVED, 0, 0));
        }
    }
    plat_device_queue_close(q);
}

// Mode 1: the card's state from a fresh notification queue, which reports
// the present devices at once.
void check_card() {
    plat_device_queue* q = plat_device_queue_open();
    bool seen = false, attached = false;
    // Ends at the first note about the card, at a read that brings nothing, or after three notes.
    for (int i = 0; i < k_check_reads && !seen; ++i) {
        plat_device_note n{};
        if (!plat_device_queue_read(q, &n, 1)) break;
        if (is_card(n)) {
            seen = true;
            attached = n.attached;
        }
    }
    plat_device_queue_close(q);
    if (seen && attached) {
        lower_counter();
        return;
    }
    // Reached when the card is reported gone, and also when no note named it: silence counts as a
    // removal.
    gvm_hmi_input_suspend = 1;
    gvm_hmi_card_removed();
}

void plain_device_change(uintptr_t wparam) {
    const int32_t v = gvm_card_watch_state().setup.behaviour;
    // The mode function turns -1 into 0, which leads here, so -1 has to be sorted out before its
    // digits are used.
    if (v == -1 || gvm_card_units_digit(v) == 0) return;
    const int variant = gvm_hmi_device_variant();
    if (variant == k_variant_hides_cursor) plat_show_cursor(false, false);
    if (wparam == PLAT_DBT_DEVICEARRIVAL) {
        lower_counter();
        return;
    }
    if (wparam != PLAT_DBT_DEVICEREMOVECOMPLETE || variant == k_variant_ignores) return;
    // For this variant a removal counts only if the map file is out of reach; while it can still
    // be found, the interface stays as it was.
    if (variant == k_variant_checks_install) {
        const char* folder = gvm_card_watch_state().setup.install_folder;
        char path[300];
        std::snprintf(path, sizeof path, "%s%sNAVIMAP.BRV", folder ? folder : "", "\\");
        if (plat_file_exists(path)) return;
    }
    // Raised by one, where the other modes set 1, to pair with the single step down on an arrival.
    ++gvm_hmi_input_suspend;
    gvm_hmi_card_removed();
}

}  // namespace

gvm_card_watch_globals& gvm_card_watch_state() {
    static gvm_card_watch_globals g;
    return g;
}

void gvm_hmi_set_card_watch_hooks(const gvm_card_watch_hooks& hooks) { gvm_card_watch_state().hooks = hooks; }

void gvm_hmi_set_card_watch_setup(const gvm_card_watch_setup& setup) {
    // A new setup also releases the guard, so that the next removal is handled, and thaws the
    // interface.
    gvm_card_watch_state().setup = setup;
    gvm_card_watch_state().guard = 0;
    gvm_hmi_input_suspend = 0;
}

int gvm_hmi_card_watch_mode() {
    const int32_t v = gvm_card_watch_state().setup.behaviour;
    // The thousands digit: 2131 gives 2, and so does 12131, since % 10 drops what lies above.
    return v == -1 ? 0 : (v / 1000) % 10;
}

uint32_t gvm_hmi_card_guard() { return gvm_card_watch_state().guard; }

// Repeated calls do no harm to the thread's state: a second start keeps the running thread, and a
// stop without one returns early.
void gvm_hmi_card_watch_control(int start) {
    gvm_seam_note(start ? "card_watch_start" : "card_watch_stop");
    gvm_card_watch_globals& g = gvm_card_watch_state();
    if (gvm_hmi_card_watch_mode() != k_mode_thread) return;
    if (start) {
        if (!g.watch_thread) g.watch_thread = plat_thread_start(watch, nullptr);
        return;
    }
    if (!g.watch_thread) return;
    plat_thread_request_stop(g.watch_thread);
    // Detaching is the fallback for a failed join. The handle is forgotten either way, so a later
    // start creates a new thread.
    if (!plat_thread_join(g.watch_thread, PLAT_INFINITE)) plat_thread_detach(g.watch_thread);
    g.watch_thread = nullptr;
}

void gvm_hmi_on_device_change(uintptr_t wparam, intptr_t) {
    switch (gvm_hmi_card_watch_mode()) {
        case k_mode_thread:
            return;
        case k_mode_check:
            check_card();
            return;
        default:
            plain_device_change(wparam);
    }
}

int gvm_hmi_card_watch_message(uint32_t msg, uintptr_t, intptr_t) {
    if (msg != GVM_WM_CARD_REMOVED) return 0;
    gvm_hmi_card_removed();
    return 1;
}

// Holds the caller for ms milliseconds and discards the messages that arrive, including a further
// GVM_WM_CARD_REMOVED. A quit message ends the wait early and stays queued for the message loop.
void gvm_card_frozen_wait(uint32_t ms) {
    const uint32_t end = plat_tick_ms() + ms;
    for (;;) {
        // The signed difference survives the tick counter's wrap: end 0x10 and now 0xFFFFFFF0
        // leave 32 ms. This holds for waits below 2^31 ms.
        const int32_t left = static_cast<int32_t>(end - plat_tick_ms());
        if (left <= 0) return;
        plat_msg m{};
        if (plat_peek_message(&m, PLAT_WM_QUIT, PLAT_WM_QUIT, false)) return;
        // Two ranges that leave out PLAT_WM_QUIT, so a quit arriving after the test above is not
        // removed here.
        if (plat_peek_message(&m, 1, PLAT_WM_QUIT - 1, true) ||
            plat_peek_message(&m, PLAT_WM_QUIT + 1, 0xFFFFFFFFu, true))
            continue;
        plat_wait_message(static_cast<uint32_t>(left));
    }
}
