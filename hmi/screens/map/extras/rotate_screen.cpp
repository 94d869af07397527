// The map rotation screen 300680: the view turns around the map cursor by
// stepping the car heading the map window is computed from, one step per
// tick of a zero-period timer, until any input sends it back to its opener.
#include "engine/base/records/app_records.h"
#include "hmi/screens/map/extras/map_extras.h"
#include "hmi/screens/map/map_screens.h"
#include "hmi/toolkit/app_context.h"
#include "hmi/toolkit/screens/screen_trace.h"
#include "platform/platform.h"

namespace {

constexpr int32_t k_self = GVM_SCREEN_MAP_ROTATION;
// The 3D landmark demonstration pages: they get their view back at the end.
constexpr int32_t k_demo_pages[] = {771830, 771930, 772030, 772130};
constexpr int16_t k_none = -1;

struct rotation_state {
    int32_t caller = GVM_SCREEN_MAIN_MAP;
    int32_t direction = 0;
    int32_t step = 0;
    int16_t pending_view_mode = k_none;
    int16_t pending_scale_level = k_none;
};
rotation_state g_rot;

bool is_demo_page(int32_t id) {
    for (int32_t page : k_demo_pages)
        if (page == id) return true;
    return false;
}

// The configured degrees per tick (the 3D configuration's byte, 2 without one).
int32_t configured_step() {
    const gvm_hmi_display_values* v = gvm_hmi_display_values_record();
    return v ? v->rotation_step : 2;
}

void next_tick(gvm_hwnd, uint32_t, uintptr_t, uint32_t) { gvm_hmi_redraw_screen(); }

void stop_timer() { gvm_hmi_kill_timer(static_cast<uint32_t>(k_self)); }

// Pen messages still queued for the window (the tap's release) are taken
// away, so the release does not act on the screen that follows.
void drain_pen_messages() {
    plat_msg m{};
    while (plat_peek_message(&m, PLAT_WM_MOUSEMOVE, PLAT_WM_PEN_LAST, true)) {}
}

}  // namespace

void gvm_hmi_rotate_screen_enter_from(int32_t from, int32_t direction) {
    gvm_hmi_trace_opened(k_self, from, direction);
    g_rot.caller = from;
    g_rot.direction = direction;
    g_rot.step = direction == 0 ? configured_step() : -configured_step();
}

void gvm_hmi_rotate_screen_enter() {}
void gvm_hmi_rotate_screen_resume(int32_t) {}
void gvm_hmi_rotate_screen_layout() {}

void gvm_hmi_rotate_screen_draw(const gvm_screen*) {
    gvm_app_context* ctx = gvm_hmi_get_app_context();
    if (!ctx || !ctx->settings || !ctx->car) return;
    gvm_hmi_set_full_redraw(1);
    gvm_hmi_map_refresh(ctx->settings->map_centre_x, ctx->settings->map_centre_y, 0, 0);
    // The map just drawn used the heading before the step; the next tick
    // shows the stepped one.
    const int32_t heading = (static_cast<int32_t>(ctx->car->heading) - g_rot.step) % 360;
    ctx->car->heading = static_cast<uint16_t>(heading < 0 ? heading + 360 : heading);
    stop_timer();
    gvm_hmi_set_timer(static_cast<uint32_t>(k_self), 0, next_tick);
    gvm_hmi_present_frame(gvm_hmi_screen_slot(), 0);
}

int32_t gvm_hmi_rotate_screen_input(gvm_input_event* ev) {
    stop_timer();
    if (is_demo_page(g_rot.caller)) gvm_hmi_restore_pending_rotation_view();
    if (ev && ev->type == GVM_INPUT_PEN_DOWN) drain_pen_messages();
    return g_rot.caller;
}

void gvm_hmi_set_pending_rotation_view(int16_t view_mode, int16_t scale_level) {
    g_rot.pending_view_mode = view_mode;
    g_rot.pending_scale_level = scale_level;
}

void gvm_hmi_restore_pending_rotation_view() {
    if (gvm_settings* s = gvm_hmi_get_settings()) {
        if (g_rot.pending_view_mode != k_none) s->view_mode = static_cast<uint16_t>(g_rot.pending_view_mode);
        if (g_rot.pending_scale_level != k_none) s->scale_level = g_rot.pending_scale_level;
    }
    g_rot.pending_view_mode = g_rot.pending_scale_level = k_none;
}

gvm_rotation_view gvm_hmi_rotation_view() {
    return {g_rot.caller, g_rot.step, g_rot.pending_view_mode, g_rot.pending_scale_level};
}
