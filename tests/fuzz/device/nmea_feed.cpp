// libFuzzer target over the NMEA feed: any text, in any delivery sizes and
// feed modes, must neither read out of bounds nor hand on a fix that is
// flagged valid with an impossible position, speed or course.  The same
// text then runs on through the receiver and the position-fix handler as
// the main map takes fixes (positioning, no map, no route): every fix is
// handled, and only a fix with a position inside the acceptance box
// reaches positioning.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "device/fix/fix_handling.h"
#include "device/gps/gps_receiver.h"
#include "device/gps/nmea.h"
#include "engine/base/app_context.h"
#include "engine/base/records/app_records.h"
#include "engine/base/records/host_transform.h"
#include "engine/base/records/types.h"
#include "engine/nav/positioning/positioning.h"
#include "engine/render/view/view_state.h"

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

void on_fix(void*, const gvm_nmea_state& st) {
    const gvm_gps_fix& f = st.fix;
    if (!(f.flags & GVM_FIX_NO_POSITION)) {
        check(f.y >= -90 * GVM_UNITS_PER_DEGREE && f.y <= 90 * GVM_UNITS_PER_DEGREE);
        check(f.x >= -GVM_UNITS_180_DEGREES && f.x <= GVM_UNITS_180_DEGREES);
        check(f.course < 360);
        check(f.utc_hhmmss >= 0 && f.utc_hhmmss <= 235960);
    } else {
        check(f.x == 0 && f.y == 0 && f.speed == 0);
    }
    check((f.flags & GVM_FIX_CLEARED_BY_RMC) == 0);
    check(st.status <= GVM_GPS_STATUS_REPLAYED);
}

// The program's records the handler reads, made once.
struct handler_records {
    gvm_nav_state nav{};
    std::unique_ptr<gvm_settings> settings = std::make_unique<gvm_settings>();
    std::vector<uint64_t> positioning = std::vector<uint64_t>((gvm_loc_state_size() + 7) / 8);
    std::vector<uint8_t> view = std::vector<uint8_t>(gvm_md_state_size());
    gvm_app_context ctx{};
};
handler_records& records() {
    static handler_records r;
    return r;
}

int32_t main_map() { return 650100; }
int takes_fixes() { return 1; }
int receiver_started(int) { return 1; }
uint32_t g_handled = 0, g_handed = 0;

void run_handler() {
    const gvm_gps_fix f = records().nav.gps_fix;
    ++g_handed;
    gvm_gps_on_fix();
    const gvm_gps_handler_state& h = gvm_gps_handler();
    check(h.fate != gvm_gps_fix_fate::none);
    ++g_handled;
    if (h.fate == gvm_gps_fix_fate::positioned)
        check((f.flags & GVM_FIX_NO_POSITION) == 0 && gvm_gps_in_acceptance_box(f.x, f.y));
    if (h.fate == gvm_gps_fix_fate::outside_box) check(!gvm_gps_in_acceptance_box(f.x, f.y));
    check(!h.continuing);  // no route to continue along
}

void through_the_handler(const char* text, size_t n, size_t step, int32_t mode) {
    handler_records& r = records();
    r.nav = {};
    *r.settings = {};
    r.ctx = {};
    r.ctx.nav = &r.nav;
    r.ctx.car = &r.nav.car;
    r.ctx.settings = r.settings.get();
    r.ctx.positioning_state = r.positioning.data();
    r.ctx.view_state = r.view.data();
    r.ctx.transform = &gvm_host_identity_transform;
    gvm_app_context* before = gvm_sys_app_context();
    gvm_sys_set_app_context(&r.ctx);
    gvm_loc_init(&r.ctx);
    gvm_gps_reset_module();
    gvm_gps_reset_handler();
    gvm_gps_ui_hooks h{};
    h.run_fix_handler = run_handler;
    h.current_screen = main_map;
    h.is_position_screen = takes_fixes;
    h.redraws_on_fix = takes_fixes;
    gvm_gps_set_ui_hooks(h);
    gvm_gps_set_config({mode, 0, 0});
    gvm_gps_set_customer_procs({nullptr, receiver_started, nullptr});
    gvm_gps_start_receiver(&r.nav.gps_fix, &r.settings->fix_status);
    g_handled = g_handed = 0;
    for (size_t i = 0; i < n; i += step) gvm_gps_feed_nmea(text + i, static_cast<int32_t>(n - i < step ? n - i : step));
    check(g_handled == g_handed);
    gvm_gps_stop_receiver();
    gvm_gps_reset_module();
    gvm_gps_reset_handler();
    gvm_sys_set_app_context(before);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    gvm_nmea_state st;
    st.config.feed_mode = data[0] % 3;
    st.config.invalid_tolerance = static_cast<int8_t>(data[1]);
    size_t step = 1 + data[1] % 97;
    const char* text = reinterpret_cast<const char*>(data + 2);
    size_t n = size - 2;
    for (size_t i = 0; i < n; i += step) gvm_nmea_feed(st, text + i, n - i < step ? n - i : step, on_fix, nullptr);
    check(st.satellites.count >= 0 && st.satellites.count <= GVM_GPS_MAX_SATELLITES);
    check(st.satellites_with_signal <= st.satellites.count);
    for (int i = 0; i < st.satellites.count; ++i) {
        check(st.satellites.sat[i].elevation <= 90 && st.satellites.sat[i].azimuth < 360);
    }
    check(st.group_length < GVM_NMEA_GROUP_SIZE && st.line_length < GVM_NMEA_LINE_SIZE);
    // Feed modes 0 and 1 run the handler on this thread (mode 2 posts).
    through_the_handler(text, n, step, data[0] % 2);
    return 0;
}
