// The off-route check, the automatic re-route and its notice.
#include <cstring>

#include "device/fix/fix_state.h"
#include "engine/base/records/route_records.h"
#include "engine/nav/guidance.h"
#include "engine/nav/positioning/positioning.h"
#include "engine/nav/route/route_calculation.h"
#include "engine/nav/route/route_state.h"

using namespace gvm_fix;

namespace {

// Item space of the re-planning buffer behind its route header.
constexpr uint32_t k_replan_item_space = 0x40000;

// A route is published and its last leg is not passed yet.
bool route_open(gvm_app_context& ctx) {
    gvm_rp_state* rp = gvm_rp_state_of(&ctx);
    if (!rp || !gvm_rp_route_present(*rp)) return false;
    const gvm_rp_route_header& h = rp->view.header;
    // Only the last leg decides, so a route whose earlier legs are passed still counts as open.
    return gvm_rp_leg_state(h.legs[h.leg_count - 1]) != GVM_RP_LEG_PASSED;
}

bool car_off_route(const gvm_car_state& car) {
    const uint32_t match_class = (car.flags & GVM_CAR_MATCH_CLASS) >> GVM_CAR_MATCH_CLASS_SHIFT;
    return (car.flags & GVM_CAR_OFFROAD) && match_class != 1 && car.offroad_distance > GVM_GPS_OFFROAD_DISTANCE;
}

// Runs only when the calculation returned 0. Guidance and map matching start afresh here because
// what they held belongs to the old route.
void after_success(gvm_app_context& ctx) {
    gvm_rg_restart(&ctx);
    gvm_loc_reset_match_state();
    ctx.settings->map_changed = 1;
    // The items lie GVM_RP_HEADER_SIZE bytes into the buffer, so it must have room for the header
    // and the item space behind it. Without a buffer only the copy is skipped.
    if (uint8_t* buffer = hooks().replan_buffer ? hooks().replan_buffer() : nullptr)
        gvm_rp_copy_route(&ctx, reinterpret_cast<gvm_rp_route_header*>(buffer),
                          reinterpret_cast<gvm_rp_item*>(buffer + GVM_RP_HEADER_SIZE), k_replan_item_space);
    if (hooks().play_reroute_prompt) hooks().play_reroute_prompt();
}

// The start point slot becomes the car position, named after its road.
void move_start_slot(gvm_app_context& ctx) {
    gvm_route_point_slot& start = ctx.settings->start;
    start.x = ctx.car->x;
    start.y = ctx.car->y;
    // Cleared even when no naming hook is set, so the old place name never stays with the new
    // coordinates.
    std::memset(start.name, 0, sizeof start.name);
    if (hooks().point_to_name) {
        char16_t name[20] = {};
        hooks().point_to_name(start.x, start.y, name);
        // Ends the text even if the hook filled all 20 characters.
        name[19] = 0;
        std::memcpy(start.name, name, sizeof name);
    }
    start.set = 1;
}

}  // namespace

void gvm_gps_check_off_route() {
    gvm_app_context* ctx = context();
    gvm_gps_handler_state& st = state();
    if (!ctx || !route_open(*ctx) || !car_off_route(*ctx->car)) return;
    const uint32_t now = now_ms();
    // Unsigned subtraction keeps the pause right when the millisecond counter wraps: from
    // 0xFFFFFF00 to 0x100 is 512 ms. Until rerouted is set, last_reroute_ms is not looked at.
    if (st.rerouted && now - st.last_reroute_ms < GVM_GPS_REROUTE_PAUSE_MS) return;
    if (hooks().check_road_choice && hooks().check_road_choice() != 0) return;
    if (hooks().reroute_phrase != 0) play_phrase(*ctx, GVM_GPS_PHRASE_REROUTE);
    gvm_gps_reroute();
    // Set whatever the result, so a failed attempt also waits out the pause. The time was taken
    // before the calculation, whose duration therefore counts towards it.
    st.rerouted = true;
    st.last_reroute_ms = now;
}

int32_t gvm_gps_reroute() {
    gvm_app_context* ctx = context();
    gvm_gps_handler_state& st = state();
    if (!ctx || current_screen() == GVM_GPS_SCREEN_ROUTE_DETAIL) return 0;
    // Must be set before the redraw, since the notice is drawn only while this flag is on.
    st.rerouting = true;
    if (current_screen() != GVM_GPS_SCREEN_ROAD_CHOICE) redraw();
    // The call that brings the counter to GVM_GPS_FULL_REROUTE_EVERY plans in full and resets it;
    // the calls before it only look for a way back to the route.
    st.last_reroute_full = ++st.reroute_counter >= GVM_GPS_FULL_REROUTE_EVERY;
    int32_t r;
    if (st.last_reroute_full) {
        r = gvm_rp_reroute();
        st.reroute_counter = 0;
    } else {
        r = gvm_rp_reroute_to_rejoin();
    }
    st.last_reroute_result = r;
    ++st.reroutes;
    if (r == 0) after_success(*ctx);
    // A failed re-route keeps the old route, but the start moves all the same.
    move_start_slot(*ctx);
    // Cleared before the last redraw, so that the notice can go from the screen.
    st.rerouting = false;
    save(GVM_GPS_SAVE_AFTER_REROUTE);
    if (current_screen() != GVM_GPS_SCREEN_ROAD_CHOICE) redraw();
    return r;
}

// Starts the same pause for a re-route made elsewhere; ms must come from the clock that now_ms()
// reads.
void gvm_gps_note_reroute_time(uint32_t ms) {
    gvm_gps_handler_state& st = state();
    st.rerouted = true;
    st.last_reroute_ms = ms;
}

void gvm_gps_draw_reroute_notice() {
    if (state().rerouting && hooks().draw_reroute_notice) hooks().draw_reroute_notice(GVM_GPS_REROUTE_NOTICE);
}
