#pragma once
// Shared state of the platform layer's own files; nothing outside platform/
// includes this.
#include "platform/platform.h"

#include <cstdint>
#include <memory>
#include <string>

namespace gvm_plat {

// A display: where frames go and where input comes from.  Its functions run
// on the UI thread only, except wake().
struct backend {
    virtual ~backend() = default;
    // Opens the window (or its headless stand-in) of the given size.
    virtual bool open(int width, int height, const char* title) = 0;
    virtual void close() = 0;
    virtual void resize(int width, int height) = 0;
    // Shows the whole window picture (width * height RGB565, packed).
    virtual void present(const uint16_t* frame, int width, int height) = 0;
    // Turns input that is due at `now` into posted messages.
    virtual void pump(uint64_t now) = 0;
    // Time of the next scripted input, or -1.
    virtual int64_t next_input_time() = 0;
    // Longest a UI wait may block before pump() must run again (ms), -1 for
    // "until woken".
    virtual int wait_slice_ms() = 0;
    virtual bool uses_virtual_clock() = 0;
    virtual void raise() = 0;
    virtual void show_cursor(bool show, bool wait_shape) = 0;
    virtual void keep_screen_on(bool on) = 0;
    virtual int message_box(const char* text, const char* caption, uint32_t style) = 0;
};

std::unique_ptr<backend> make_headless_backend(const plat_config& cfg);
std::unique_ptr<backend> make_sdl_backend(const plat_config& cfg);
backend* current_backend();

// Clock: milliseconds since plat_init, real or virtual.
void clock_start(bool virtual_clock);
bool clock_is_virtual();
uint64_t clock_now();
// Virtual clock only: moves the clock forward to t (never back).
void clock_advance_to(uint64_t t);
// True while a thread holds the clock (plat_clock_hold), or a sleeper of
// plat_clock_held_sleep is due and has not taken its hold yet.
bool clock_held();
// The earliest wake-up of plat_clock_held_sleep (-1: none) and whether one
// is due now.
int64_t clock_next_wake();
bool clock_wake_due();

// Message queue start and stop (with plat_init / plat_shutdown).
void queue_reset();
// Called by the backend on the UI thread: posts an input message stamped now.
void queue_post_input(uint32_t msg, uintptr_t wparam, intptr_t lparam);
// Called by the backend on the UI thread: each UTF-16 unit of a typed text
// as a WM_CHAR to the focused window.
void queue_post_typed_text(const char16_t* units, size_t count);
// True while posted or sent messages or a paint wait for the UI thread.
bool queue_has_pending();
// True while the UI thread waits in its main loop (a get over every message),
// not in a loop nested in a handler.
bool queue_main_loop_waiting();
// The window's current picture (for frame marks).
bool queue_copy_frame(std::vector<uint16_t>* pixels, int* width, int* height);

// Outside-message listener (started with the window) and the instance lock.
void outside_start();
void outside_stop();
void instance_release();
std::string runtime_dir();

void sound_reset();
void system_reset();
void serial_reset();
void storage_watch_reset();
// The card's root monitor runs from the window's creation (or the first
// notification queue) until the window goes while no queue is open, or
// until plat_shutdown.
void storage_monitor_start();
void storage_monitor_stop();
// True while plat_set_card_present(false) holds the card out: no path under
// the root can be reached.
bool storage_card_taken_out();
// A card note on its way through a reader thread: pushed to a queue whose
// reader waits for it, or read and not yet handled (the reader has not come
// back for the next note).  The virtual clock waits for such a hand-over.
bool storage_handover_pending();

}  // namespace gvm_plat

namespace gvm_plat {
// Handled by the platform itself on the UI thread, never shown to the
// window procedure: the outside request to bring the window to the front.
constexpr uint32_t k_internal_raise = 0xBF01;
}  // namespace gvm_plat
