// The traffic state, the loaded snapshot, the periodic download and its
// callbacks, the customer notifications and the failure message.
#include "device/traffic/traffic_download.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>

#include "device/http/http_client.h"
#include "device/http/http_reply.h"
#include "device/traffic/traffic_event.h"
#include "device/traffic/traffic_module.h"
#include "device/traffic/traffic_overlay.h"
#include "device/traffic/traffic_snapshot.h"
#include "engine/base/app_context.h"
#include "engine/base/geometry/sorting.h"
#include "engine/base/records/app_records.h"

namespace {

// The progress callback, on the download worker, touches only state and progress_state, through
// load and store. The other fields have no such protection and must stay on the user-interface
// thread.
gvm_tmc_download_module g;

// Fetched from the context on each call and not kept, so a table that the shell installs or
// removes counts from the next call on.
uint8_t* table() {
    gvm_app_context* ctx = gvm_sys_app_context();
    return ctx ? static_cast<uint8_t*>(ctx->traffic_service) : nullptr;
}

// A missing table counts as off, so callers may read t once this has answered false.
bool is_off(const uint8_t* t) { return !t || gvm_get_u32(t + GVM_TMC_ZT_AT_OFF) != 0; }

void mark_map_changed() {
    gvm_app_context* ctx = gvm_sys_app_context();
    if (ctx && ctx->settings) ctx->settings->map_changed = 1;
}

void full_redraw() {
    if (g.hooks.full_redraw) g.hooks.full_redraw();
}

int32_t current_screen() { return g.hooks.current_screen ? g.hooks.current_screen() : 0; }

// The stored 3604 lies above the limit of 3600, so gvm_tmc_is_stale answers 1 at once, whatever
// the age was before.
void stale() {
    mark_map_changed();
    g.age = GVM_TMC_STALE_VALUE;
}

// The state code the progress callback stores: the requested zone (the
// entry at the current index) is the current zone, or another.
void refresh_progress_state() {
    // Worked out here on the user-interface thread, so that the worker's callback needs neither
    // the context nor the table.
    g.progress_state.store(gvm_tmc_requested_is_current() ? GVM_TMC_RECEIVING : GVM_TMC_RECEIVING_OTHER);
}

// The update time of an accepted snapshot, "YYYY-MM-DD hh:mm", read before
// the overlay sorts the events over it; nothing unless its bytes are twelve
// digits.
void keep_update_time(const uint8_t* snapshot) {
    const char* d = reinterpret_cast<const char*>(snapshot + GVM_TMC_SNAP_AT_UPDATE_TIME);
    // Cleared first, so a non-digit below leaves an empty text and not the time of the snapshot
    // before.
    g.update_time[0] = 0;
    for (uint32_t i = 0; i < GVM_TMC_UPDATE_TIME_DIGITS; ++i)
        if (d[i] < '0' || d[i] > '9') return;
    // The precisions bound each read, as the digits need no terminator: "202405061230" becomes
    // "2024-05-06 12:30".
    std::snprintf(g.update_time, sizeof g.update_time, "%.4s-%.2s-%.2s %.2s:%.2s", d, d + 4, d + 6, d + 8, d + 10);
}

void accept(const gvm_tmc_snapshot_info& info) {
    // The check has written the new snapshot into the spare buffer. The swap makes it the loaded
    // one and keeps the old buffer for the next reply, without copying or allocating.
    std::swap(g.snapshot, g.spare);
    g.loaded = true;
    g.info = info;
    keep_update_time(g.snapshot.get());
    g.state.store(gvm_tmc_requested_is_current() ? GVM_TMC_LOADED : GVM_TMC_LOADED_OTHER);
    uint8_t* events = g.snapshot.get() + GVM_TMC_SNAPSHOT_HEAD;
    const auto n = static_cast<int32_t>(info.events);
    // Without a location file the overlay keeps nothing; the look-ups still
    // want the events sorted by parcel.
    if (gvm_tmc_set_overlay_events(gvm_sys_app_context(), events, n) != 0 && n > 0)
        gvm_sys_qsort_ctx(events, n, GVM_TMC_EVENT_SIZE, gvm_tmc_compare_events, nullptr);
    // Only an accepted snapshot ends a run of failures here; a status text leaves the count as it
    // is.
    g.failures = 0;
    mark_map_changed();
    const int32_t screen = current_screen();
    if ((g.hooks.is_map_screen && g.hooks.is_map_screen()) || screen == GVM_TMC_REDRAW_SCREEN) full_redraw();
}

// Failures 1 to 10 report code 30 and put the state back to idle; the eleventh switches traffic
// off. On a quiet screen the count goes on growing, so the first failure after leaving it switches
// off. The table is used unchecked, so the caller must have found one.
void failed(int32_t status) {
    uint8_t* t = table();
    ++g.failures;
    const int32_t screen = current_screen();
    if (g.failures > GVM_TMC_MAX_FAILURES && screen != GVM_TMC_QUIET_SCREEN_1 && screen != GVM_TMC_QUIET_SCREEN_2) {
        gvm_tmc_notify_customer_tick();
        gvm_put_u32(t + GVM_TMC_ZT_AT_OFF, 1);
        // Switched off: the server is not asked again until the table is
        // reset, and then with a fresh count.
        gvm_tmc_http_arm_timer(0);
        g.started = false;
        g.failures = 0;
        // Must follow the write of the off flag, so that the saved table carries it.
        if (g.hooks.save_zone_table) g.hooks.save_zone_table();
        gvm_tmc_show_failure(status);
        return;
    }
    gvm_tmc_notify_customer(GVM_TMC_NOTIFY_FAILED);
    g.state.store(GVM_TMC_IDLE);
}

}  // namespace

gvm_tmc_download_module& gvm_tmc_download_state() { return g; }

void gvm_tmc_set_hooks(const gvm_tmc_hooks& hooks) { g.hooks = hooks; }

bool gvm_tmc_set_server(const char* host_port) {
    // Parsed into a temporary request, so text that does not read leaves the earlier server in
    // force.
    gvm_tmc_download_request r{};
    if (!host_port || !gvm_tmc_http_parse_server(host_port, &r)) return false;
    g.host = r.host;
    g.port = r.port;
    g.numeric_host = r.numeric_host;
    return true;
}

bool gvm_tmc_set_request_path(const char* path) {
    // The target check gets the fixed host "h", so the answer does not depend on the server set. A
    // refused path leaves the earlier one in place.
    if (!path || path[0] != '/' || std::strlen(path) >= GVM_TMC_HTTP_NAME_SIZE / 2 ||
        !gvm_tmc_http_target_ok("h", path))
        return false;
    g.path = path;
    return true;
}

const char* gvm_tmc_server_host() { return g.host.c_str(); }

void gvm_tmc_set_centre_rule(bool on) { g.centre_rule = on; }

uint8_t* gvm_tmc_zone_table() { return table(); }

bool gvm_tmc_requested_is_current() {
    const uint8_t* t = table();
    if (!t) return false;
    const auto index = static_cast<int32_t>(gvm_get_u32(t + GVM_TMC_ZT_AT_ZONE_INDEX));
    // The index comes from the table and may be -1 for none, so it is checked before it becomes an
    // offset. Index 2, for example, gives 24 + 2 * 184 = 392.
    if (index < 0 || index >= GVM_TMC_MAX_ZONES) return false;
    const uint8_t* e = t + GVM_TMC_ZT_AT_ENTRIES + uint32_t(index) * GVM_TMC_ZONE_ENTRY_SIZE;
    return gvm_get_u32(e + GVM_TMC_ZE_AT_ZONE) == gvm_get_u32(t + GVM_TMC_ZT_AT_ZONE);
}

void gvm_tmc_start_download() {
    uint8_t* t = table();
    if (is_off(t) || g.host.empty()) return;
    gvm_tmc_download_request r{};
    std::snprintf(r.host, sizeof r.host, "%s", g.host.c_str());
    r.port = g.port;
    r.numeric_host = g.numeric_host;
    r.started = gvm_tmc_on_download_started;
    r.progress = gvm_tmc_on_download_progress;
    r.finished = gvm_tmc_on_download_finished;
    // Set before the zone count is looked at, so a table without zones leaves the state idle and
    // sends nothing.
    g.state.store(GVM_TMC_IDLE);
    if (gvm_get_u32(t + GVM_TMC_ZT_AT_ZONE_COUNT) == 0) return;
    const auto index = static_cast<int32_t>(gvm_get_u32(t + GVM_TMC_ZT_AT_ZONE_INDEX));
    // Stays 0 when the index is out of range; the request then goes out with cpid=0.
    uint32_t provider = 0;
    if (index >= 0 && index < GVM_TMC_MAX_ZONES)
        provider =
            gvm_get_u32(t + GVM_TMC_ZT_AT_ENTRIES + uint32_t(index) * GVM_TMC_ZONE_ENTRY_SIZE + GVM_TMC_ZE_AT_PROVIDER);
    const auto zone = static_cast<int32_t>(gvm_get_u32(t + GVM_TMC_ZT_AT_ZONE));
    const int n =
        std::snprintf(r.path, sizeof r.path, "http://%s%s?cdid=%d&cpid=%d&verid=%s&zlibcomp=1", g.host.c_str(),
                      g.path.c_str(), zone, static_cast<int32_t>(provider), GVM_TMC_VERSION_TEXT);
    // snprintf returns the length the full text needs, so a result at or above the buffer size
    // means a cut path, and the request is dropped.
    if (n < 0 || static_cast<size_t>(n) >= sizeof r.path) return;
    refresh_progress_state();
    // Minutes to seconds in 64 bits: 15 becomes 900, while anything above 71582788 minutes would
    // not fit 32 bits and is held at UINT32_MAX below.
    const uint64_t period = uint64_t{gvm_get_u32(t + GVM_TMC_ZT_AT_PERIOD)} * 60;
    gvm_tmc_http_request(&r, static_cast<uint32_t>(std::min<uint64_t>(period, UINT32_MAX)));
    g.started = true;
}

bool gvm_tmc_download_started() { return g.started; }

// Stops the timer and clears the flag only; the state code stays, so the caller sets
// GVM_TMC_PAUSED itself.
void gvm_tmc_pause_download() {
    if (!g.started) return;
    gvm_tmc_http_arm_timer(0);
    g.started = false;
}

int32_t gvm_tmc_get_state() {
    const uint8_t* t = table();
    if (!t) return GVM_TMC_IDLE;
    if (is_off(t)) return GVM_TMC_UNAVAILABLE;
    return g.state.load();
}

void gvm_tmc_set_state(int32_t code) {
    if (is_off(table())) return;
    g.state.store(code);
}

// An extra of -1 forces the stale age at once; other negative values reset it. Age grows only in
// the finished and paused states, and any other state holds it at 0.
void gvm_tmc_age_tick(int32_t extra) {
    const uint8_t* t = table();
    const auto p = static_cast<int32_t>(g.hooks.tick_seconds);
    if (extra == -1) return stale();
    if (is_off(t) || extra < 0) {
        g.age = 0;
        return;
    }
    const int32_t state = g.state.load();
    if (state != GVM_TMC_FINISHED && state != GVM_TMC_PAUSED) {
        g.age = 0;
        return;
    }
    const int64_t age = int64_t{g.age} + p + extra;
    if (age <= GVM_TMC_STALE_AGE) {
        g.age = static_cast<int32_t>(age);
        return;
    }
    // Separates the tick that crosses the limit from later ones, so the map is marked once. With a
    // 3 second tick, 3598 becomes 3601 and goes on to stale(); the next tick makes 3604 + 3 =
    // 3607, above 3603, and only restores 3604.
    if (age > int64_t{GVM_TMC_STALE_AGE} + p) {
        g.age = GVM_TMC_STALE_VALUE;
        return;
    }
    stale();
}

int32_t gvm_tmc_is_stale() { return g.age > GVM_TMC_STALE_AGE ? 1 : 0; }

// The events stay owned by the module. The next accepted snapshot swaps the buffers and a release
// frees them, so callers fetch the pointer again and do not keep it. Either output may be null.
int32_t gvm_tmc_get_payload(const uint8_t** events, int32_t* count) {
    if (!g.loaded || is_off(table())) return -1;
    if (events) *events = g.snapshot.get() + GVM_TMC_SNAPSHOT_HEAD;
    if (count) *count = static_cast<int32_t>(g.info.events);
    return 0;
}

// Reads 0 while paused, although gvm_tmc_get_record still answers then.
int32_t gvm_tmc_get_record_count() {
    if (!g.loaded || is_off(table()) || g.state.load() == GVM_TMC_PAUSED) return 0;
    return static_cast<int32_t>(g.info.descriptors);
}

// A result of 0 says that a snapshot is loaded, not that the index is in range: outside it *record
// is left untouched, so callers bound the index by the record count.
int32_t gvm_tmc_get_record(int32_t index, const uint8_t** record) {
    if (!g.loaded || is_off(table())) return -1;
    if (index >= 0 && uint32_t(index) < g.info.descriptors && record)
        *record =
            g.snapshot.get() + gvm_tmc_descriptor_offset(g.info.events) + uint32_t(index) * GVM_TMC_DESCRIPTOR_SIZE;
    return 0;
}

const char* gvm_tmc_format_update_time() { return g.loaded ? g.update_time : ""; }

void gvm_tmc_notify_customer(int32_t code) {
    if (!table() || !g.hooks.notify) return;
    // Lives on the stack, so the hook must copy whatever it wants to keep after returning. The
    // leading 1 tells a coded record from the all-zero one of the tick.
    uint8_t record[GVM_TMC_NOTIFY_SIZE] = {};
    gvm_put_u32(record, 1);
    gvm_put_u32(record + 4, static_cast<uint32_t>(code));
    g.hooks.notify(record);
}

void gvm_tmc_notify_customer_tick() {
    if (!table() || !g.hooks.notify) return;
    const uint8_t record[GVM_TMC_NOTIFY_SIZE] = {};
    g.hooks.notify(record);
}

void gvm_tmc_on_download_started() {
    if (!table()) return;
    if (gvm_tmc_select_zone() == 1) {
        gvm_tmc_notify_customer_tick();
        g.list_read = gvm_tmc_read_file_list() == 0;
        if (g.hooks.save_zone_table) g.hooks.save_zone_table();
        // The client keeps this request while the running download ends and
        // starts it right after.
        gvm_tmc_start_download();
    } else if (!g.list_read) {
        g.list_read = gvm_tmc_read_file_list() == 0;
    }
    refresh_progress_state();
    // Comes last because gvm_tmc_start_download above stores the idle state.
    gvm_tmc_set_state(GVM_TMC_STARTED);
}

void gvm_tmc_on_download_progress(const uint8_t*, uint32_t, uint32_t) { g.state.store(g.progress_state.load()); }

void gvm_tmc_on_download_finished(const uint8_t* data, uint32_t length, int32_t status) {
    if (!table()) return;
    // The outcome may replace this: a failure below the limit stores idle, an accepted snapshot
    // stores a loaded code. A status text or a refused reply leaves it finished.
    g.state.store(GVM_TMC_FINISHED);
    if (status != GVM_HTTP_STATUS_DATA) return failed(status);
    if (!g.snapshot) g.snapshot = std::make_unique<uint8_t[]>(GVM_TMC_SNAPSHOT_SIZE);
    if (!g.spare) g.spare = std::make_unique<uint8_t[]>(GVM_TMC_SNAPSHOT_SIZE);
    // Checked into the spare buffer, so a reply that is not accepted leaves the loaded snapshot
    // and its events intact.
    const gvm_tmc_snapshot_info info = gvm_tmc_check_snapshot(data, length, g.spare.get());
    if (info.kind == gvm_tmc_reply_kind::status_text) {
        full_redraw();
        return;
    }
    if (info.kind == gvm_tmc_reply_kind::snapshot) accept(info);
}

void gvm_tmc_show_failure(int32_t status) {
    char16_t text[128] = {};
    // The message's one field is its error code.
    const char16_t* f = GVM_TMC_FAILURE_TEXT;
    size_t o = 0;
    // The reserve of 12 covers the longest number, the 11 characters of -2147483648, and a final
    // zero. At most o goes from 115 to 126, and the zeros set at the start end the text.
    for (; *f && o + 12 < std::size(text); ++f) {
        if (f[0] == u'%' && f[1] == u'd') {
            char digits[12];
            std::snprintf(digits, sizeof digits, "%d", status);
            for (const char* d = digits; *d; ++d) text[o++] = static_cast<char16_t>(*d);
            ++f;
            continue;
        }
        text[o++] = *f;
    }
    if (g.hooks.show_message) g.hooks.show_message(text);
    full_redraw();
}

int32_t gvm_tmc_failure_count() { return g.failures; }

void gvm_tmc_release_download(gvm_app_context* ctx) {
    // The context must let go of the list before it is freed, or it would keep a dangling pointer.
    // A table that is not this list is left alone.
    if (ctx && g.route_events && ctx->route_area_table == g.route_events.get()) {
        ctx->route_area_table = ctx->avoid;
        ctx->avoid_count = 0;
    }
    g.route_events.reset();
    g.snapshot.reset();
    g.spare.reset();
    g.loaded = false;
    g.info = {};
    g.state.store(GVM_TMC_IDLE);
    g.age = 0;
    g.failures = 0;
    g.list_read = false;
    g.started = false;
    // -1 means that no route count is waiting to be restored.
    g.saved_route_count = -1;
}

void gvm_tmc_reset_download_module() {
    gvm_tmc_release_download(gvm_sys_app_context());
    g.hooks = {};
    g.host.clear();
    g.port = 80;
    g.numeric_host = 0;
    g.path = GVM_TMC_DEFAULT_PATH;
    g.centre_rule = true;
    g.works_without_fix = false;
}
