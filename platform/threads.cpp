// Threads with a cooperative stop flag and a bounded join (a thread is never
// ended by force), events, and the atomic words of the busy-wait locks.
#include "platform/platform.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace {
// Shared by the handle and the running thread, so either may go first.
struct thread_state {
    // Guards ended, which join waits for through cv. The stop flag is atomic, so the thread can
    // poll it without the lock.
    std::mutex mu;
    std::condition_variable cv;
    bool ended = false;
    bool detached = false;
    std::atomic<bool> stop{false};
};
}  // namespace

struct plat_thread {
    std::shared_ptr<thread_state> st;
    std::thread th;
};

struct plat_event {
    std::mutex mu;
    std::condition_variable cv;
    bool manual;
    bool set;
};

plat_thread* plat_thread_start(plat_thread_proc proc, void* arg) {
    if (!proc) return nullptr;
    auto* t = new plat_thread;
    t->st = std::make_shared<thread_state>();
    try {
        t->th = std::thread([st = t->st, proc, arg] {
            // The thread's own view of itself, so the handle may be freed
            // (plat_thread_detach) while the thread still polls its flag.
            plat_thread self;
            // Only the state is filled in, and self lives on this thread's stack: proc may poll
            // it, but must not join or detach it, nor keep the pointer after returning.
            self.st = st;
            proc(&self, arg);
            std::lock_guard lk(st->mu);
            st->ended = true;
            st->cv.notify_all();
        });
    } catch (...) {
        // std::thread throws when the system cannot start a thread; the caller gets null instead
        // of the exception.
        delete t;
        return nullptr;
    }
    return t;
}

// Only raises the flag. The thread ends when its procedure polls plat_thread_should_stop and
// returns.
void plat_thread_request_stop(plat_thread* t) {
    if (t) t->st->stop = true;
}

bool plat_thread_should_stop(plat_thread* t) { return t && t->st->stop.load(); }

// On true the handle is freed and must not be used again. On false the time ran out and the handle
// is still valid, so it has to be joined again or detached.
bool plat_thread_join(plat_thread* t, uint32_t timeout_ms) {
    if (!t) return true;
    {
        std::unique_lock lk(t->st->mu);
        auto ended = [&] { return t->st->ended; };
        if (timeout_ms == PLAT_INFINITE)
            t->st->cv.wait(lk, ended);
        else if (!t->st->cv.wait_for(lk, std::chrono::milliseconds(timeout_ms), ended))
            return false;
    }
    // The thread has already marked itself ended, so this waits only for its last steps. It must
    // come before the delete, because destroying a joinable std::thread terminates the program.
    t->th.join();
    delete t;
    return true;
}

// Frees the handle while the thread runs on; from then on it can be neither stopped nor joined
// through it.
void plat_thread_detach(plat_thread* t) {
    if (!t) return;
    t->th.detach();
    delete t;
}

bool plat_thread_running(plat_thread* t) {
    if (!t) return false;
    std::lock_guard lk(t->st->mu);
    return !t->st->ended;
}

plat_event* plat_event_create(bool manual_reset, bool initially_set) {
    auto* e = new plat_event;
    e->manual = manual_reset;
    e->set = initially_set;
    return e;
}

// No thread may still be waiting on the event, as its mutex and condition variable go with it.
void plat_event_destroy(plat_event* e) { delete e; }

void plat_event_set(plat_event* e) {
    if (!e) return;
    std::lock_guard lk(e->mu);
    e->set = true;
    // Wakes every waiter for both kinds of event. With an automatic one, the first to get the lock
    // clears the flag and the others go back to waiting.
    e->cv.notify_all();
}

void plat_event_reset(plat_event* e) {
    if (!e) return;
    std::lock_guard lk(e->mu);
    e->set = false;
}

// The flag is tested before any sleep, so an event set earlier returns at once and a time-out of 0
// just looks.
bool plat_event_wait(plat_event* e, uint32_t timeout_ms) {
    if (!e) return false;
    std::unique_lock lk(e->mu);
    auto is_set = [&] { return e->set; };
    if (timeout_ms == PLAT_INFINITE)
        e->cv.wait(lk, is_set);
    else if (!e->cv.wait_for(lk, std::chrono::milliseconds(timeout_ms), is_set))
        return false;
    // An automatic event is used up by the wait that succeeds. Sets do not add up: two before a
    // wait let only one waiter through.
    if (!e->manual) e->set = false;
    return true;
}

uint32_t plat_atomic_exchange(uint32_t* word, uint32_t value) {
    return std::atomic_ref<uint32_t>(*word).exchange(value);
}

bool plat_atomic_compare_exchange(uint32_t* word, uint32_t expected, uint32_t desired) {
    // A failed exchange writes the value found into expected, which is a local copy here; the
    // caller learns only that it failed.
    return std::atomic_ref<uint32_t>(*word).compare_exchange_strong(expected, desired);
}

uint32_t plat_atomic_load(const uint32_t* word) {
    // The cast is there because atomic_ref needs a non-const object; the word is only read.
    return std::atomic_ref<uint32_t>(*const_cast<uint32_t*>(word)).load();
}

void plat_atomic_store(uint32_t* word, uint32_t value) { std::atomic_ref<uint32_t>(*word).store(value); }

int32_t plat_atomic_add(int32_t* word, int32_t delta) {
    // fetch_add returns the old value, so delta is added once more to give the new one: 5 with -1
    // returns 4.
    return std::atomic_ref<int32_t>(*word).fetch_add(delta) + delta;
}
