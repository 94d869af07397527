// Tick count, sleeping and local time.  Headless runs use a virtual clock that
// moves only when the program sleeps or waits, so timers and scripted input
// happen at the same ticks on every run and no real time passes.
#include "platform/clock_hold.h"
#include "platform/internal.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <ctime>
#include <mutex>
#include <set>
#include <thread>

#include "platform/platform.h"

namespace gvm_plat {
namespace {
std::atomic<bool> g_virtual{false};
// Milliseconds since clock_start. Between starts it only grows, through clock_advance_to.
std::atomic<uint64_t> g_virtual_now{0};
std::chrono::steady_clock::time_point g_real_start = std::chrono::steady_clock::now();
std::atomic<int32_t> g_holds{0};
// Wake-ups of the held sleepers (plat_clock_held_sleep).
std::mutex g_wake_mu;
std::condition_variable g_wake_cv;
// A multiset, because several sleepers may wait for the same tick and each must remove just its
// own entry.
std::multiset<uint64_t> g_wakes;
}  // namespace

// The earliest registered wake-up in virtual milliseconds, or -1 when nobody sleeps.
int64_t clock_next_wake() {
    std::lock_guard lk(g_wake_mu);
    return g_wakes.empty() ? -1 : static_cast<int64_t>(*g_wakes.begin());
}

bool clock_wake_due() {
    const int64_t w = clock_next_wake();
    return w >= 0 && static_cast<uint64_t>(w) <= g_virtual_now.load();
}

// The second condition covers the gap between the clock reaching a wake-up and the sleeper taking
// its hold back. With a wake-up at 500 and the clock at 500, the clock counts as held even while
// g_holds is 0.
bool clock_held() { return g_holds.load() > 0 || (g_virtual.load() && clock_wake_due()); }

// Declared ahead because the shift it clears is defined further down.
void clock_reset_shift();

void clock_start(bool virtual_clock) {
    clock_reset_shift();
    g_holds = 0;
    g_virtual = virtual_clock;
    g_virtual_now = 0;
    g_real_start = std::chrono::steady_clock::now();
}

bool clock_is_virtual() { return g_virtual; }

uint64_t clock_now() {
    if (g_virtual) return g_virtual_now.load();
    auto d = std::chrono::steady_clock::now() - g_real_start;
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(d).count());
}

// Raises the clock to t and never turns it back: a failed exchange reloads cur, and the loop ends
// once another thread has gone as far or further. Sleepers test the clock under g_wake_mu, so
// taking that mutex before notifying keeps the signal from falling between a sleeper's test and
// its wait.
void clock_advance_to(uint64_t t) {
    uint64_t cur = g_virtual_now.load();
    while (cur < t && !g_virtual_now.compare_exchange_weak(cur, t)) {}
    std::lock_guard lk(g_wake_mu);
    g_wake_cv.notify_all();
}

}  // namespace gvm_plat

using namespace gvm_plat;

// Wraps to 0 after 2^32 ms, about 49.7 days, so intervals should be taken as unsigned differences.
uint32_t plat_tick_ms() { return static_cast<uint32_t>(clock_now()); }

void plat_sleep(uint32_t ms) {
    if (clock_is_virtual()) {
        // Concurrent sleepers overlap in time: the clock ends at the latest
        // wake-up, not at the sum of the sleeps.
        clock_advance_to(clock_now() + ms);
        // No real time passes here, so the yield offers other threads a turn.
        std::this_thread::yield();
        return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void plat_clock_hold() { ++g_holds; }

// Stops at zero, so a release that arrives after clock_start has cleared the count does not make
// it negative.
void plat_clock_release() {
    int32_t n = g_holds.load();
    while (n > 0 && !g_holds.compare_exchange_weak(n, n - 1)) {}
}

namespace {
// How often a sleeper looks at its cancel word (real time).
constexpr uint32_t k_cancel_poll_ms = 2;

bool cancelled(const uint32_t* cancel) { return cancel && plat_atomic_load(cancel) != 0; }

// Sleeps towards a fixed deadline in slices of at most 2 ms, so slices that overrun do not add up.
// The cancel word is tested first and wins over a deadline reached at the same time.
bool real_sleep(uint32_t ms, const uint32_t* cancel) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        if (cancelled(cancel)) return false;
        const auto now = std::chrono::steady_clock::now();
        if (now >= end) return true;
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(
            end - now, std::chrono::milliseconds(k_cancel_poll_ms)));
    }
}
}  // namespace

bool plat_clock_held_sleep(uint32_t ms, const uint32_t* cancel) {
    if (!clock_is_virtual()) return real_sleep(ms, cancel);
    // Computed and registered while the caller's hold still counts; releasing first would let the
    // clock run past the moment before it is in g_wakes.
    const uint64_t wake = clock_now() + ms;
    std::unique_lock lk(g_wake_mu);
    auto it = g_wakes.insert(wake);
    lk.unlock();
    plat_clock_release();
    lk.lock();
    bool on_time = false;
    for (;;) {
        // The clock is tested before the cancel word, so a wake-up that has been reached counts as
        // on time even if a cancel came too.
        if (g_virtual_now.load() >= wake) {
            on_time = true;
            break;
        }
        if (cancelled(cancel)) break;
        // The timeout is needed for the cancel word, which can change without a notification;
        // clock moves arrive through the condition variable.
        g_wake_cv.wait_for(lk, std::chrono::milliseconds(k_cancel_poll_ms));
    }
    // The hold first, then the wake-up gone: the clock stays held throughout.
    plat_clock_hold();
    g_wakes.erase(it);
    return on_time;
}

namespace {
// Seconds a headless run's clock was set forward (or back) by the program.
std::atomic<int64_t> g_wall_shift{0};

// Wall time without the program's own adjustment. With the virtual clock and a start_time of 1000,
// tick 2500 gives second 1002 and 500 ms. A negative start_time means the system's clock is read
// instead.
time_t unshifted_seconds(uint32_t* millis) {
    const plat_config& cfg = plat_get_config();
    if (clock_is_virtual() && cfg.start_time >= 0) {
        uint64_t t = clock_now();
        *millis = static_cast<uint32_t>(t % 1000);
        return static_cast<time_t>(cfg.start_time + static_cast<int64_t>(t / 1000));
    }
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    *millis = static_cast<uint32_t>(ts.tv_nsec / 1000000);
    return ts.tv_sec;
}

time_t now_seconds(uint32_t* millis) { return unshifted_seconds(millis) + static_cast<time_t>(g_wall_shift.load()); }

bool fields_valid(const plat_local_time& t) {
    return t.year >= 1970 && t.year <= 9999 && t.month >= 1 && t.month <= 12 && t.day >= 1 && t.day <= 31 &&
           t.hour < 24 && t.minute < 60 && t.second < 60;
}

// struct tm counts years from 1900 and months from 0, so March 2024 becomes 124 and 2. The -1 lets
// mktime work out whether daylight saving applies.
tm to_tm(const plat_local_time& t) {
    tm v{};
    v.tm_year = t.year - 1900;
    v.tm_mon = t.month - 1;
    v.tm_mday = t.day;
    v.tm_hour = t.hour;
    v.tm_min = t.minute;
    v.tm_sec = t.second;
    v.tm_isdst = -1;
    return v;
}

plat_clock_result set_clock_to(time_t target) {
    if (!plat_get_config().set_clock) return plat_clock_result::disabled;
    if (plat_is_headless()) {
        uint32_t ms = 0;
        // The shift is measured from the unshifted time, so a second setting replaces the first
        // rather than adding to it. At unshifted second 1000, targets 1600 and then 1700 store 600
        // and then 700. The system's clock stays untouched.
        g_wall_shift = static_cast<int64_t>(target) - static_cast<int64_t>(unshifted_seconds(&ms));
        return plat_clock_result::set;
    }
    timespec ts{};
    ts.tv_sec = target;
    // Linux lets only a privileged process set the clock; otherwise the call fails and the caller
    // gets failed.
    return clock_settime(CLOCK_REALTIME, &ts) == 0 ? plat_clock_result::set : plat_clock_result::failed;
}
}  // namespace

namespace gvm_plat {
void clock_reset_shift() { g_wall_shift = 0; }
}  // namespace gvm_plat

// The permission is checked before the fields, so a run that may not set the clock answers
// disabled even for a malformed time. timegm reads the fields as UTC.
plat_clock_result plat_set_system_time(const plat_local_time& utc) {
    if (!plat_get_config().set_clock) return plat_clock_result::disabled;
    if (!fields_valid(utc)) return plat_clock_result::failed;
    tm v = to_tm(utc);
    const time_t target = timegm(&v);
    return target == static_cast<time_t>(-1) ? plat_clock_result::failed : set_clock_to(target);
}

plat_clock_result plat_set_local_time(const plat_local_time& local) {
    if (!plat_get_config().set_clock) return plat_clock_result::disabled;
    if (!fields_valid(local)) return plat_clock_result::failed;
    tm v = to_tm(local);
    // Unlike timegm, mktime reads the fields in the process's time zone.
    const time_t target = mktime(&v);
    return target == static_cast<time_t>(-1) ? plat_clock_result::failed : set_clock_to(target);
}

// The shift is in whole seconds, so the milliseconds come unchanged from the underlying clock.
// day_of_week counts from Sunday as 0.
void plat_get_local_time(plat_local_time* out) {
    uint32_t ms = 0;
    time_t s = now_seconds(&ms);
    tm lt{};
    localtime_r(&s, &lt);
    out->year = static_cast<uint16_t>(lt.tm_year + 1900);
    out->month = static_cast<uint16_t>(lt.tm_mon + 1);
    out->day_of_week = static_cast<uint16_t>(lt.tm_wday);
    out->day = static_cast<uint16_t>(lt.tm_mday);
    out->hour = static_cast<uint16_t>(lt.tm_hour);
    out->minute = static_cast<uint16_t>(lt.tm_min);
    out->second = static_cast<uint16_t>(lt.tm_sec);
    out->milliseconds = static_cast<uint16_t>(ms);
}

int32_t plat_time_zone_bias_minutes() {
    uint32_t ms = 0;
    time_t s = now_seconds(&ms);
    tm lt{};
    localtime_r(&s, &lt);
    // The sign is UTC minus local time: an offset of 3600 seconds east gives -60. Daylight saving
    // follows the program's shifted time, not the system's.
    return static_cast<int32_t>(-lt.tm_gmtoff / 60);
}
