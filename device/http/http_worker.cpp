// The download worker, message 3025, timer 10317 and the periodic download.
//
// Each download is a job shared by the user-interface thread and its worker:
// the request copy, the cancel word, the body buffer and the result.  The
// worker never touches module state, so a worker that cannot be joined in
// time (a host lookup cannot be cut short) is let go and ends on its own
// without harming the next download.
#include <atomic>
#include <cstring>
#include <memory>
#include <optional>

#include "device/http/http_client.h"
#include "device/http/http_download.h"
#include "platform/clock_hold.h"
#include "platform/platform.h"

namespace {

// How long the user-interface thread waits for a worker that was asked to
// stop, or that has posted "finished" and is about to return.
constexpr uint32_t k_join_ms = 2000;

struct http_job {
    gvm_tmc_download_request request{};
    plat_window* window = nullptr;
    uint32_t cancel = 0;
    std::atomic<bool> finished{false};
    // The worker holds a headless run's clock from its start until its
    // request is sent (or the download ended before): the request belongs
    // to the tick the download started at, not to a later one the clock
    // would jump to while the worker waits for its turn on a busy machine.
    std::atomic<bool> holds_clock{false};
    bool started_reported = false;  // user-interface thread only
    int32_t result = -1;
    uint32_t length = 0;
    int32_t status = GVM_HTTP_STATUS_FAILED;
    std::array<uint8_t, GVM_TMC_HTTP_BUFFER_SIZE> body;
};

struct kept_request {
    gvm_tmc_download_request request;
    uint32_t period_s;
};

struct http_module {
    gvm_tmc_download_request stored{};  // the periodic download's copy
    uint32_t period_s = 0;
    plat_thread* worker = nullptr;
    std::shared_ptr<http_job> job;  // the worker's download until its finished callback ran
    std::optional<kept_request> kept;
    int32_t result = -1;  // only while the finished callback runs
};
http_module g;

template <size_t N>
bool terminated(const char (&text)[N]) {
    return std::memchr(text, 0, N) != nullptr;
}

void post(const http_job& job, uintptr_t what) { plat_post_message(job.window, PLAT_WM_HTTP_WORKER, what, 0); }

void release_clock(http_job& job) {
    if (job.holds_clock.exchange(false)) plat_clock_release();
}

void request_sent(void* arg) { release_clock(*static_cast<http_job*>(arg)); }

// Ends the worker after it finished or was asked to stop.
void let_worker_go() {
    if (!g.worker) return;
    if (!plat_thread_join(g.worker, k_join_ms)) plat_thread_detach(g.worker);
    g.worker = nullptr;
}

void finish_download() {
    let_worker_go();
    std::shared_ptr<http_job> job = std::move(g.job);
    std::optional<kept_request> kept = std::move(g.kept);
    g.kept.reset();
    g.result = job->result;
    if (job->request.finished) job->request.finished(job->body.data(), job->length, job->status);
    g.result = -1;
    job.reset();
    // A request made while this download ran; one the callback made itself
    // is newer and already running.
    if (kept && !g.worker) gvm_tmc_http_request(&kept->request, kept->period_s);
}

}  // namespace

void gvm_tmc_http_thread(plat_thread*, void* arg) {
    std::unique_ptr<std::shared_ptr<http_job>> hold(static_cast<std::shared_ptr<http_job>*>(arg));
    http_job& job = **hold;
    post(job, GVM_TMC_HTTP_MESSAGE_STARTED);
    const gvm_tmc_download_request& r = job.request;
    gvm_http_reply reply{GVM_HTTP_BAD_TARGET, 0};
    if (terminated(r.host) && terminated(r.path))
        reply = gvm_tmc_http_download(
            {r.host, r.port, r.numeric_host, r.path, job.body, r.progress, &job.cancel, request_sent, &job});
    release_clock(job);
    job.result = reply.code;
    job.length = reply.length;
    job.status = gvm_tmc_http_download_status(reply);
    if (plat_atomic_load(&job.cancel) != 0) return;
    job.finished = true;
    post(job, GVM_TMC_HTTP_MESSAGE_FINISHED);
}

int gvm_tmc_http_start_async(const gvm_tmc_download_request* copy) {
    gvm_tmc_http_arm_timer(g.period_s);
    // Without the main window nobody would hear of the download or join it.
    plat_window* window = plat_main_window();
    if (g.worker || !copy || !window) return 0;
    auto job = std::make_shared<http_job>();
    job->request = *copy;
    job->window = window;
    auto* arg = new std::shared_ptr<http_job>(job);
    job->holds_clock = true;
    plat_clock_hold();
    plat_thread* t = plat_thread_start(gvm_tmc_http_thread, arg);
    if (!t) {
        release_clock(*job);
        delete arg;
        return 0;
    }
    g.worker = t;
    g.job = std::move(job);
    return 1;
}

int gvm_tmc_http_request(const gvm_tmc_download_request* request, uint32_t period_s) {
    if (!request) return 0;
    if (g.worker) {
        g.kept = kept_request{*request, period_s};
        return 0;
    }
    g.stored = *request;
    g.period_s = period_s;
    return gvm_tmc_http_start_async(&g.stored);
}

void gvm_tmc_http_on_timer(plat_window*, uint32_t, uintptr_t, uint32_t) {
    // The window procedure drops every message while the storage card is
    // out, "finished" too; a worker left unjoined would skip every later tick.
    if (g.worker && g.job->finished) finish_download();
    if (!g.worker) gvm_tmc_http_start_async(&g.stored);
}

void gvm_tmc_http_arm_timer(uint32_t period_s) {
    plat_window* w = plat_main_window();
    if (!w) return;
    plat_kill_timer(w, GVM_TMC_HTTP_TIMER_ID);
    if (period_s < 1) return;
    uint64_t ms = std::min<uint64_t>(uint64_t{period_s} * 1000, 0x7FFFFFFF);
    plat_set_timer(w, GVM_TMC_HTTP_TIMER_ID, static_cast<uint32_t>(ms), gvm_tmc_http_on_timer);
}

int gvm_tmc_http_on_message(uint32_t msg, uintptr_t wparam, intptr_t) {
    if (msg != PLAT_WM_HTTP_WORKER) return 0;
    if (!g.worker) return 1;
    if (wparam == GVM_TMC_HTTP_MESSAGE_STARTED) {
        // A cancelled worker's message may still be queued: each download
        // reports its start once.
        if (!g.job->started_reported) {
            g.job->started_reported = true;
            if (g.job->request.started) g.job->request.started();
        }
        return 1;
    }
    if (wparam == GVM_TMC_HTTP_MESSAGE_FINISHED) {
        if (g.job->finished) finish_download();
        return 1;
    }
    return 0;
}

void gvm_tmc_http_cancel() {
    g.kept.reset();
    if (!g.worker) return;
    plat_atomic_store(&g.job->cancel, 1);
    // A worker let go (a host lookup that cannot be cut short) must not
    // hold the clock after its download was given up.
    release_clock(*g.job);
    let_worker_go();
    g.job.reset();
}

bool gvm_tmc_http_running() { return g.worker != nullptr; }

int32_t gvm_tmc_http_result() { return g.result; }

void gvm_tmc_http_reset_module() {
    gvm_tmc_http_cancel();
    gvm_tmc_http_arm_timer(0);
    g = http_module{};
    gvm_tmc_http_set_limits(GVM_TMC_HTTP_WAIT_MS, GVM_TMC_HTTP_DEADLINE_MS);
}
