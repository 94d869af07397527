// GPS reception: the feed's threads and the hand-over of fixes.
//
// The feed keeps a working fix record under its own lock.  Every RMC unit
// publishes a copy (fix, status word, satellites, date) into a one-slot
// mailbox; the user-interface thread takes it into the registered records.
// No customer procedure or shell hook is called with a lock held, because
// the customer library may feed from inside its start procedure and the
// hand-over blocks until the user-interface thread has run the handler.
#include "device/gps/gps_receiver.h"

#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/platform.h"

namespace {

// One RMC unit's outcome, held by value so that it stays readable after the feed lock is released
// and the parser has moved on.
struct fix_report {
    gvm_gps_fix fix;
    uint16_t status;
    gvm_gps_satellites satellites;
    int32_t satellites_with_signal;
    int32_t year, month, day, date_seen;
    bool clock_sync_due;
};

// The parser's side, guarded by its lock. No function here holds this lock and the one in ui_side
// together, so there is no lock order to keep; a change that nests them would introduce one.
struct feed_side {
    std::mutex lock;
    gvm_nmea_state nmea;
    bool registered = false;
    std::thread::id ui_thread;
    gvm_gps_ui_hooks hooks{};
    gvm_gps_customer_procs procs{};
};

struct ui_side {
    std::mutex lock;  // guards the mailbox and the registrations below
    fix_report mailbox{};
    // True between a publish and the take that consumes it. A report nobody took is simply
    // overwritten by the next one.
    bool fresh = false;
    gvm_gps_fix* fix = nullptr;
    uint16_t* status = nullptr;
    uint32_t* packed_date = nullptr;
    // Read on the user-interface thread only.
    gvm_gps_satellites satellites{};
    int32_t satellites_with_signal = 0;
    // Latched from the first dated report. Registering new records leaves the date alone; only the
    // module reset clears it.
    int32_t year = 1900, month = 1, day = 1, date_seen = 0;
};

feed_side& feed() {
    static feed_side f;
    return f;
}

ui_side& ui() {
    static ui_side u;
    return u;
}

// Positional initialisation: the order here must follow the field order of fix_report.
fix_report make_report(const gvm_nmea_state& st) {
    return {st.fix,   st.status, st.satellites, st.satellites_with_signal, st.year,
            st.month, st.day,    st.date_seen,  st.clock_sync_due};
}

// Runs inside gvm_nmea_feed with the feed lock held, so it only stores a copy; publishing and
// hooks wait for hand_over.
void collect(void* ctx, const gvm_nmea_state& st) {
    static_cast<std::vector<fix_report>*>(ctx)->push_back(make_report(st));
}

void publish(const fix_report& r) {
    std::lock_guard g(ui().lock);
    ui().mailbox = r;
    ui().fresh = true;
}

// Needs the feed lock released. Reports go out one at a time because the mailbox has one slot:
// three RMC units in one buffer make three rounds of publish and take or notify, where publishing
// all three first would leave only the last.
void hand_over(const std::vector<fix_report>& reports, const gvm_gps_ui_hooks& hooks, bool direct) {
    for (const fix_report& r : reports) {
        publish(r);
        if (direct) {
            gvm_gps_take_fix();
            if (hooks.run_fix_handler) hooks.run_fix_handler();
        } else {
            (hooks.notify_fix ? hooks.notify_fix : gvm_gps_send_fix_to_ui)();
        }
    }
}

// Registers the records and empties the satellite table (both sides).
void register_records(gvm_gps_fix* fix, uint16_t* status) {
    {
        std::lock_guard g(feed().lock);
        feed_side& f = feed();
        f.ui_thread = std::this_thread::get_id();
        // Both records are needed. With either one null the feed still parses, but collects and
        // publishes nothing.
        f.registered = fix && status;
        gvm_nmea_clear_satellites(f.nmea);
        // The working record starts from the caller's contents, because a take later overwrites
        // the whole registered record and would otherwise lose fields no sentence has set.
        if (fix) f.nmea.fix = *fix;
        if (status) f.nmea.status = *status;
    }
    std::lock_guard g(ui().lock);
    ui_side& u = ui();
    u.fix = fix;
    u.status = status;
    // Drops a report published before this registration, so it cannot land in the new records.
    u.fresh = false;
    u.satellites = {};
    u.satellites_with_signal = 0;
}

}  // namespace

void gvm_gps_set_ui_hooks(const gvm_gps_ui_hooks& hooks) {
    std::lock_guard g(feed().lock);
    feed().hooks = hooks;
    feed().ui_thread = std::this_thread::get_id();
}

// Written only by the user-interface thread (under the lock, which the
// feed's copy takes), so that thread reads them without it.
const gvm_gps_ui_hooks& gvm_gps_get_ui_hooks() { return feed().hooks; }

void gvm_gps_set_customer_procs(const gvm_gps_customer_procs& procs) {
    std::lock_guard g(feed().lock);
    feed().procs = procs;
}

void gvm_gps_set_config(const gvm_nmea_config& config) {
    std::lock_guard g(feed().lock);
    feed().nmea.config = config;
}

void gvm_gps_set_date_word(uint32_t* packed_date) {
    std::lock_guard g(ui().lock);
    // Written only when a take latches the date, so a word installed after that stays untouched
    // until a module reset and a new dated report.
    ui().packed_date = packed_date;
}

void gvm_gps_feed_nmea(const char* data, int32_t length) {
    // A negative length must be stopped here, since the cast to size_t below would turn it into a
    // huge one.
    if (!data || length <= 0) return;
    std::vector<fix_report> reports;
    gvm_gps_ui_hooks hooks;
    bool direct;
    {
        std::lock_guard g(feed().lock);
        feed_side& f = feed();
        bool handing = f.registered;
        gvm_nmea_feed(f.nmea, data, static_cast<size_t>(length), handing ? collect : nullptr, &reports);
        hooks = f.hooks;
        // Decided under the lock, along with the hooks copy, since both are used after it is
        // released. On the user-interface thread the fix is taken in place, except in feed mode 2,
        // which goes through the notification on every thread.
        direct = f.nmea.config.feed_mode != 2 && std::this_thread::get_id() == f.ui_thread;
    }
    hand_over(reports, hooks, direct);
}

void gvm_gps_start_receiver(gvm_gps_fix* fix, uint16_t* status) {
    register_records(fix, status);
    gvm_gps_customer_procs procs;
    {
        std::lock_guard g(feed().lock);
        procs = feed().procs;
    }
    if (procs.reset_gps_com) procs.reset_gps_com();
    // Without a start procedure the records stay registered and keep their present status and
    // flags.
    if (!procs.startup_gps_thread) return;
    // The status and flags are set before the thread starts, so its first
    // sentences are not overwritten by the start.
    {
        std::lock_guard g(feed().lock);
        feed().nmea.status = GVM_GPS_STATUS_NO_FIX;
        feed().nmea.fix.flags = GVM_FIX_AFTER_START;
    }
    if (status) *status = GVM_GPS_STATUS_NO_FIX;
    if (fix) fix->flags = GVM_FIX_AFTER_START;
    procs.startup_gps_thread(0);
}

void gvm_gps_attach_simulated(gvm_gps_fix* fix, uint16_t* status) { register_records(fix, status); }

void gvm_gps_stop_receiver() {
    int (*shutdown)(int);
    {
        std::lock_guard g(feed().lock);
        // Copied out so the call runs unlocked: a shutdown that waits for a thread still inside
        // the feed would otherwise deadlock.
        shutdown = feed().procs.shutdown_gps_thread;
    }
    if (shutdown) shutdown(0);
}

void gvm_gps_send_fix_to_ui() {
    plat_window* w = plat_main_window();
    if (!w) return;
    // The wait blocks the feeding thread, so a failed send can cost it about 3.6 seconds per
    // report.
    if (!plat_send_message_timeout(w, PLAT_WM_COMMAND, PLAT_CMD_NEW_FIX, 0, 3500, nullptr)) plat_sleep(100);
}

int gvm_gps_take_fix() {
    bool sync = false;
    {
        std::lock_guard g(ui().lock);
        ui_side& u = ui();
        if (!u.fresh) return 0;
        u.fresh = false;
        // Refers to the mailbox itself, so it is valid only under this lock; the sync flag is
        // copied out for use afterwards.
        const fix_report& r = u.mailbox;
        if (u.fix) *u.fix = r.fix;
        if (u.status) *u.status = r.status;
        u.satellites = r.satellites;
        u.satellites_with_signal = r.satellites_with_signal;
        if (r.date_seen && !u.date_seen) {
            u.year = r.year;
            u.month = r.month;
            u.day = r.day;
            u.date_seen = 1;
            // Year in the upper 16 bits, month in bits 8 to 15, day in the low byte: 2024-03-15
            // becomes 0x07E8030F.
            if (u.packed_date)
                *u.packed_date = static_cast<uint32_t>(r.year) << 16 | static_cast<uint32_t>(r.month) << 8 |
                                 static_cast<uint32_t>(r.day);
        }
        sync = r.clock_sync_due;
    }
    if (sync) {
        void (*sync_clock)();
        {
            std::lock_guard g(feed().lock);
            sync_clock = feed().hooks.sync_clock;
        }
        if (sync_clock) sync_clock();
    }
    return 1;
}

const gvm_gps_satellites* gvm_gps_get_satellites() { return &ui().satellites; }

int32_t gvm_gps_satellites_with_signal() { return ui().satellites_with_signal; }

void gvm_gps_clear_satellite_signals() {
    ui_side& u = ui();
    for (gvm_gps_satellite& s : u.satellites.sat) s.signal = 0;
    u.satellites_with_signal = 0;
}

// With a valid status but no dated report yet, this gives 1900-01-01 and 0, so callers should test
// the result and not the year.
int32_t gvm_gps_get_date(int32_t* year, int32_t* month, int32_t* day) {
    std::lock_guard g(ui().lock);
    const ui_side& u = ui();
    bool valid = u.status && *u.status == GVM_GPS_STATUS_VALID;
    if (year) *year = valid ? u.year : 1900;
    if (month) *month = valid ? u.month : 1;
    if (day) *day = valid ? u.day : 1;
    return valid ? u.date_seen : 0;
}

// Takes the lock under which gvm_gps_take_fix writes through these same pointers, so time and
// status come from the same take.
void gvm_gps_read_clock(int32_t* utc_hhmmss, uint16_t* status) {
    std::lock_guard g(ui().lock);
    const ui_side& u = ui();
    if (utc_hhmmss) *utc_hhmmss = u.fix ? u.fix->utc_hhmmss : 0;
    if (status) *status = u.status ? *u.status : GVM_GPS_STATUS_NO_FIX;
}

char* gvm_gps_make_log_name(char* buffer) {
    if (!buffer) return buffer;
    plat_local_time t{};
    plat_get_local_time(&t);
    // The remainders bound every field, so the name has at most 19 characters and fits the buffer.
    // 2024-03-05 07:08:09 gives 20240305_070809.log.
    std::snprintf(buffer, GVM_GPS_LOG_NAME_SIZE, "%u%02u%02u_%02u%02u%02u.log", t.year % 10000u, t.month % 100u,
                  t.day % 100u, t.hour % 100u, t.minute % 100u, t.second % 100u);
    return buffer;
}

// Does not call the customer's shutdown procedure, and forgets it, so gvm_gps_stop_receiver has to
// come first if a receiver is running.
void gvm_gps_reset_module() {
    {
        std::lock_guard g(feed().lock);
        feed_side& f = feed();
        f.nmea = gvm_nmea_state{};
        f.registered = false;
        f.hooks = {};
        f.procs = {};
        f.ui_thread = std::this_thread::get_id();
    }
    std::lock_guard g(ui().lock);
    ui_side& u = ui();
    u.mailbox = {};
    u.fresh = false;
    u.fix = nullptr;
    u.status = nullptr;
    u.packed_date = nullptr;
    u.satellites = {};
    u.satellites_with_signal = 0;
    u.year = 1900;
    u.month = 1;
    u.day = 1;
    u.date_seen = 0;
}
