// The storage card: the handheld reports its block devices coming and going;
// here the storage root (the configured data folder) is the one card, known
// to the program as "DSK1:".  It counts as gone while the root folder is
// missing or another device is mounted in its place (looked at twice a
// second), or while a test or the headless script has taken it out.  Each
// change reaches every open notification queue and, as PLAT_WM_DEVICECHANGE,
// the main window.
#include "platform/internal.h"

#include <sys/stat.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <set>
#include <thread>

struct plat_device_queue {
    std::deque<plat_device_note> notes;
    bool reader_waiting = false;   // a reader is blocked in plat_device_queue_read
    bool reader_handling = false;  // a read returned a note; the reader has not come back
};

namespace gvm_plat {
namespace {

// As the handheld's notification queue: a few short messages; when a reader
// falls behind, the oldest note goes (the newest tells the card's state).
constexpr size_t k_queue_depth = 5;
constexpr auto k_poll = std::chrono::milliseconds(500);

struct root_id {
    bool present;
    dev_t dev;
    ino_t ino;
    bool operator==(const root_id&) const = default;
};

struct card_state {
    std::mutex mu;
    std::condition_variable cv;  // queue readers and the monitor's stop
    std::set<plat_device_queue*> queues;
    bool root_present = true;  // what the monitor saw
    bool taken_out = false;    // plat_set_card_present(false)
    bool monitor_stop = false;
    std::thread monitor;
    bool present() const { return root_present && !taken_out; }
};
card_state g_card;

std::string root_path() {
    const std::string& r = plat_get_config().data_dir;
    return r.empty() ? std::string(".") : r;
}

root_id look(const std::string& root) {
    struct stat st {};
    if (stat(root.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return {false, 0, 0};
    return {true, st.st_dev, st.st_ino};
}

plat_device_note card_note(bool attached) {
    plat_device_note n{};
    std::snprintf(n.name, sizeof n.name, "%s", PLAT_CARD_DEVICE);
    n.attached = attached;
    return n;
}

void push_locked(plat_device_queue* q, const plat_device_note& n) {
    if (q->notes.size() >= k_queue_depth) q->notes.pop_front();
    q->notes.push_back(n);
}

// Called with the lock held after one of the inputs changed; `was` is the
// card's state before.
void changed_locked(std::unique_lock<std::mutex>& lk, bool was) {
    const bool now = g_card.present();
    if (now == was) return;
    for (plat_device_queue* q : g_card.queues) push_locked(q, card_note(now));
    g_card.cv.notify_all();
    lk.unlock();
    if (plat_window* w = plat_main_window())
        plat_post_message(w, PLAT_WM_DEVICECHANGE, now ? PLAT_DBT_DEVICEARRIVAL : PLAT_DBT_DEVICEREMOVECOMPLETE, 0);
    lk.lock();
}

void monitor(std::string root, root_id was) {
    std::unique_lock lk(g_card.mu);
    while (!g_card.cv.wait_for(lk, k_poll, [] { return g_card.monitor_stop; })) {
        lk.unlock();
        const root_id now = look(root);
        lk.lock();
        if (now == was) continue;
        // A different device in the root's place: the card went and came.
        const bool before = g_card.present();
        if (was.present) {
            g_card.root_present = false;
            changed_locked(lk, before);
        }
        if (now.present) {
            const bool between = g_card.present();
            g_card.root_present = true;
            changed_locked(lk, between);
        }
        was = now;
    }
}

}  // namespace

void storage_monitor_start() {
    std::lock_guard lk(g_card.mu);
    if (g_card.monitor.joinable()) return;
    const std::string root = root_path();
    const root_id now = look(root);
    g_card.root_present = now.present;
    g_card.monitor_stop = false;
    // The state at the start is taken here, so a change right after the call
    // counts even when the thread starts late.
    g_card.monitor = std::thread(monitor, root, now);
}

namespace {
// Ends the monitor thread; called with the lock held, which it lets go
// while it waits for the thread.
void end_monitor_locked(std::unique_lock<std::mutex>& lk) {
    g_card.monitor_stop = true;
    g_card.cv.notify_all();
    std::thread t = std::move(g_card.monitor);
    lk.unlock();
    if (t.joinable()) t.join();
    lk.lock();
    g_card.monitor_stop = false;
}
}  // namespace

void storage_monitor_stop() {
    std::unique_lock lk(g_card.mu);
    if (g_card.queues.empty()) end_monitor_locked(lk);
}

void storage_watch_reset() {
    std::unique_lock lk(g_card.mu);
    end_monitor_locked(lk);
    for (plat_device_queue* q : g_card.queues) delete q;
    g_card.queues.clear();
    g_card.root_present = true;
    g_card.taken_out = false;
    g_card.monitor_stop = false;
}

bool storage_card_taken_out() {
    std::lock_guard lk(g_card.mu);
    return g_card.taken_out;
}

bool storage_handover_pending() {
    std::lock_guard lk(g_card.mu);
    for (const plat_device_queue* q : g_card.queues)
        if (q->reader_handling || (q->reader_waiting && !q->notes.empty())) return true;
    return false;
}

}  // namespace gvm_plat

using namespace gvm_plat;

plat_device_queue* plat_device_queue_open() {
    storage_monitor_start();
    auto* q = new plat_device_queue;
    std::lock_guard lk(g_card.mu);
    if (g_card.present()) push_locked(q, card_note(true));
    g_card.queues.insert(q);
    return q;
}

bool plat_device_queue_read(plat_device_queue* q, plat_device_note* out, uint32_t timeout_ms) {
    if (!q || !out) return false;
    std::unique_lock lk(g_card.mu);
    if (!g_card.queues.count(q)) return false;
    q->reader_handling = false;
    auto ready = [q] { return !q->notes.empty(); };
    q->reader_waiting = true;
    bool got = true;
    if (timeout_ms == PLAT_INFINITE)
        g_card.cv.wait(lk, ready);
    else
        got = g_card.cv.wait_for(lk, std::chrono::milliseconds(timeout_ms), ready);
    q->reader_waiting = false;
    if (!got) return false;
    *out = q->notes.front();
    q->notes.pop_front();
    q->reader_handling = true;
    return true;
}

void plat_device_queue_close(plat_device_queue* q) {
    std::lock_guard lk(g_card.mu);
    if (g_card.queues.erase(q)) delete q;
}

bool plat_card_present() {
    std::lock_guard lk(g_card.mu);
    return g_card.present();
}

void plat_set_card_present(bool present) {
    std::unique_lock lk(g_card.mu);
    const bool was = g_card.present();
    g_card.taken_out = !present;
    changed_locked(lk, was);
}
