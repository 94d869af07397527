#pragma once
// The traffic download's HTTP/1.1 client: one GET at a time on a worker
// thread, its start and end reported to the main window as message 3025, and
// timer 10317 repeating the download at the requested period.
//
// Threads: everything here runs on the user-interface thread except the
// worker itself (gvm_tmc_http_thread) and the progress callback, which runs
// on the worker.  The worker owns its socket, body buffer and result until it
// posts "finished"; the user-interface thread joins it before it reads them.
#include <cstddef>
#include <cstdint>

struct plat_thread;
struct plat_window;

// HTTP result codes.
enum : int32_t {
    GVM_HTTP_OK = 0,
    GVM_HTTP_BAD_TARGET = 1,           // host or path missing, or not fit for a request line
    GVM_HTTP_NO_SOCKET = 1001,         // no socket could be made
    GVM_HTTP_CONNECT_FAILED = 1002,    // host not resolved, malformed dotted address, or connect refused
    GVM_HTTP_REQUEST_TOO_LONG = 1003,  // the request text does not fit the request buffer
    GVM_HTTP_SEND_FAILED = 1004,
    GVM_HTTP_BAD_REPLY = 1005,      // header or length line missing, malformed or too large
    GVM_HTTP_STATUS_NOT_OK = 1006,  // the server answered with a status other than 2xx
    GVM_HTTP_NO_REPLY = 1007,       // nothing arrived within the wait after sending
    GVM_HTTP_BODY_CUT = 1008,       // the body ended before its announced length
};

// Download status handed to the finished callback.
enum : int32_t {
    GVM_HTTP_STATUS_FAILED = 0,         // anything else
    GVM_HTTP_STATUS_DATA = 1,           // result 0 and at least one byte
    GVM_HTTP_STATUS_NO_CONNECTION = 2,  // result 1001 or 1002
};

constexpr size_t GVM_TMC_HTTP_NAME_SIZE = 260;          // host name and path fields
constexpr size_t GVM_TMC_HTTP_BUFFER_SIZE = 102400;     // the body buffer
constexpr size_t GVM_TMC_HTTP_REQUEST_SIZE = 1024;      // the request text buffer
constexpr uint32_t GVM_TMC_HTTP_MESSAGE_STARTED = 11;   // message 3025 wParam
constexpr uint32_t GVM_TMC_HTTP_MESSAGE_FINISHED = 21;  // message 3025 wParam
constexpr uintptr_t GVM_TMC_HTTP_TIMER_ID = 10317;

using gvm_tmc_http_started_cb = void (*)();
// On the worker: the body so far, its length as far as announced, bytes received.
using gvm_tmc_http_progress_cb = void (*)(const uint8_t* data, uint32_t total, uint32_t received);
using gvm_tmc_http_finished_cb = void (*)(const uint8_t* data, uint32_t length, int32_t status);

// Download request record; the client keeps a copy of it.
struct gvm_tmc_download_request {
    char host[GVM_TMC_HTTP_NAME_SIZE];  // zero-terminated
    uint32_t port;
    uint32_t numeric_host;              // 1: host is a dotted IPv4 address
    char path[GVM_TMC_HTTP_NAME_SIZE];  // "/..." or an absolute "http://..." target, zero-terminated
    gvm_tmc_http_started_cb started;
    gvm_tmc_http_progress_cb progress;
    gvm_tmc_http_finished_cb finished;
};

// One download, on the calling thread.  *data: the body buffer (at least
// GVM_TMC_HTTP_BUFFER_SIZE bytes), or null for the module's own buffer, whose
// address is then written back.  *length: the body bytes received.
int32_t gvm_tmc_http_get(const char* host, uint32_t port, uint32_t numeric_host, const char* path, uint8_t** data,
                         uint32_t* length, gvm_tmc_http_progress_cb progress);

// Copies the record and starts the periodic download (period in seconds; 0:
// once).  While a download runs, the request is kept instead (a newer one
// replaces it) and started as soon as that download's finished callback ran.
// 1 started, 0 kept or not started.
int gvm_tmc_http_request(const gvm_tmc_download_request* request, uint32_t period_s);
// Re-arms the timer with the kept period, then starts a worker on the copy
// unless one runs: 1 started, 0 already running (or no thread).
int gvm_tmc_http_start_async(const gvm_tmc_download_request* copy);
// Timer 10317: starts the stored request again unless a worker still runs
// (a worker whose "finished" message was lost is joined and reported first).
void gvm_tmc_http_on_timer(plat_window* win, uint32_t msg, uintptr_t id, uint32_t tick);
// Kills timer 10317 and, for a period of 1 s or more, sets it again.
void gvm_tmc_http_arm_timer(uint32_t period_s);
// The window procedure's handler for message 3025; 1 when handled.
int gvm_tmc_http_on_message(uint32_t msg, uintptr_t wparam, intptr_t lparam);
// The worker (arg: the download the client prepared).
void gvm_tmc_http_thread(plat_thread* self, void* arg);

// Stops the running download at its next wait and joins it; neither its
// finished callback nor a kept request runs.  The timer stays armed.
void gvm_tmc_http_cancel();
// True while a worker exists (started and not yet joined).
bool gvm_tmc_http_running();
// The result code of the download whose finished callback runs now; -1 at
// any other time (the result is forgotten after the callback).
int32_t gvm_tmc_http_result();

// Module settings: the longest wait for connect, each send and each receive,
// and the deadline of a whole download, in milliseconds.
constexpr uint32_t GVM_TMC_HTTP_WAIT_MS = 5000;
constexpr uint32_t GVM_TMC_HTTP_DEADLINE_MS = 30000;
void gvm_tmc_http_set_limits(uint32_t wait_ms, uint32_t deadline_ms);

// Reads a traffic server setting "host" or "host:port" (port 1..65535,
// default 80) into a request record's host, port and numeric-host flag.
// False, leaving the record as it was, when the text does not fit.
bool gvm_tmc_http_parse_server(const char* text, gvm_tmc_download_request* request);

// Cancels, kills the timer, forgets every request and restores the limits.
void gvm_tmc_http_reset_module();
