#pragma once
// The demonstration drive's worker: a thread of its own that paces the drive
// and hands every step to the user-interface thread as a synchronous request
// (WM_USER+100 with a request code and the worker request record), which the
// shell's request handler answers there.  The thread never touches the
// engine, the records or the screen; it reads only the words below, which
// are atomic.
#include <atomic>
#include <cstdint>

// The record of every request of the worker, answered on the user-interface
// thread while the worker waits in its send.
struct gvm_worker_request {
    int32_t x;       // a map x for the handler (the saved car position with the end request)
    int32_t y;
    int32_t aux;     // not used by the drive's requests
    int32_t result;  // the handler's answer: 0 go on, anything else stop or end
};
static_assert(sizeof(gvm_worker_request) == 16);

// The drive's requests.
constexpr uint16_t GVM_DEMO_REQUEST_START = 2025;  // start the simulated drive; result 0 when it could
constexpr uint16_t GVM_DEMO_REQUEST_STEP = 2026;   // one step; result non-zero at the route's end
constexpr uint16_t GVM_DEMO_REQUEST_END = 4025;    // stop it, back to the main map
constexpr uint16_t GVM_DEMO_REQUEST_LOOP = 4030;   // back to the start position for another pass

// Pacing: the sleep between steps while the program is not in the
// foreground, the pause before the drive starts over, and the speed and step
// advance of a step at the fastest interval and at every other.
constexpr uint32_t GVM_DEMO_BACKGROUND_MS = 600;
constexpr uint32_t GVM_DEMO_LOOP_PAUSE_MS = 2000;
constexpr int16_t GVM_DEMO_FASTEST_INTERVAL = 8;
constexpr int GVM_DEMO_FAST_SPEED = 50;
constexpr int GVM_DEMO_FAST_ADVANCE = 20;
constexpr int GVM_DEMO_SPEED = 25;
constexpr int GVM_DEMO_ADVANCE = 15;

// What the worker loop reaches of the program.  The thread's own: sends to
// the main window in slices (giving up once stopping), sleeps on the
// program's clock holding it between wake-ups, reads the stop flag of the
// worker port and the foreground test.  Tests hand their own.
struct gvm_demo_worker_env {
    void* user = nullptr;
    // The request handled on the user-interface thread; false when it was
    // not taken (the worker is stopping, or no window answers).
    bool (*send)(void* user, uint16_t code, gvm_worker_request* record) = nullptr;
    // Sleeps ms; false when the stop came first.
    bool (*sleep)(void* user, uint32_t ms) = nullptr;
    bool (*stopping)(void* user) = nullptr;
    bool (*foreground)(void* user) = nullptr;
};

// The words the worker reads, written on the user-interface thread: the
// simulation interval and the loop switch as the settings hold them
// (published at the start, by the speed buttons and by every frame of the
// drive's screen), and the saved car position (at the start).
struct gvm_demo_shared {
    std::atomic<int16_t> interval{200};
    std::atomic<uint16_t> loop{0};
    std::atomic<int32_t> saved_x{0};
    std::atomic<int32_t> saved_y{0};
    // The start request was refused (the last run of the loop).
    std::atomic<bool> start_failed{false};
};
gvm_demo_shared& gvm_hmi_demo_shared();
// The settings' simulation interval and loop switch into the shared words.
void gvm_hmi_publish_demo_settings();

// The worker loop over env; returns when the drive ended (the end request
// sent, or not deliverable).
uint32_t gvm_hmi_demo_run(const gvm_demo_worker_env& env);
// The thread routine (the worker port's), the loop over the thread's own env.
uint32_t gvm_hmi_demo_thread();

// Start: the car position and heading saved, the no-signal continuation
// ended, the receiver stopped, the worker started.  Stop: the worker
// stopped (only marked while a request is being answered: the worker may
// wait in it, and ends after it), the car put back, positioning and the
// receiver restarted.
void gvm_hmi_start_demo_drive();
void gvm_hmi_stop_demo_drive();
// Every leg of the route becomes open again (the map redrawn anew).
void gvm_hmi_clear_route_highlight();
// The speed and step advance of the next step (the step request's handler).
int gvm_hmi_demo_speed();
int gvm_hmi_demo_step_advance();
