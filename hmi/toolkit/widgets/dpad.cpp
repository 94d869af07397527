// The direction pad of the 3D map: its hit map, the press, the hold loop and
// the pan step.
#include "hmi/toolkit/widgets/dpad.h"

#include <array>
#include <cstdlib>

#include "engine/render/3d/renderer_3d.h"
#include "engine/render/view/view_convert.h"
#include "hmi/layout/layout.h"
#include "hmi/toolkit/app_context.h"
#include "hmi/toolkit/config_values.h"
#include "hmi/toolkit/screens/screens.h"
#include "hmi/toolkit/toolkit_hooks.h"
#include "hmi/toolkit/widgets/buttons.h"

// The direction pad of the 3D map: a diamond of four arrows about 130 pixels
// wide in the middle of a 240 x 120 picture, with a round button at each end.
namespace {
constexpr int k_w = 240;
constexpr int k_h = 120;

// The diamond test is |dx|/65 + |dy|/60 <= 1 scaled to whole numbers, so it reaches 65 pixels
// sideways and 60 up and down. At (120, 20), dx is 0 and dy is -40: 2600 <= 3900, an arrow, and
// since dy is negative it is zone 3.
constexpr uint8_t zone_at(int x, int y) {
    int dx = x - k_w / 2, dy = y - k_h / 2;
    int ax = dx < 0 ? -dx : dx, ay = dy < 0 ? -dy : dy;
    if (ax * 60 + ay * 65 <= 65 * 60) {
        // Splits the diamond by comparing ay/60 with ax/65. Ties go to the vertical arrows, so the
        // exact centre counts as zone 4.
        if (ay * 65 >= ax * 60) return dy < 0 ? 3 : 4;
        return dx < 0 ? 5 : 6;
    }
    // The round buttons are circles of radius 25 around (25, 65) and (215, 65); the row range is
    // just their vertical extent. The diamond spans columns 55 to 185, so it cannot cover either
    // circle.
    if (y >= 40 && y <= 90) {
        int lx = x - 25, rx = x - 215, cy = y - 65;
        if (lx * lx + cy * cy <= 25 * 25) return 1;
        if (rx * rx + cy * cy <= 25 * 25) return 2;
    }
    return 0;
}

// Evaluated at compile time into a row-major table, one byte per pixel; gvm_hmi_dpad_hit_at must
// index it with the same row * k_w + col.
constexpr std::array<uint8_t, k_w * k_h> make_hit_map() {
    std::array<uint8_t, k_w * k_h> m{};
    for (int y = 0; y < k_h; ++y)
        for (int x = 0; x < k_w; ++x) m[y * k_w + x] = zone_at(x, y);
    return m;
}
constexpr std::array<uint8_t, k_w* k_h> k_hit_map = make_hit_map();

// The zone where the pen went down. The hold step compares later pen positions with it and the pan
// step takes its direction from it.
uint32_t g_zone = 0;
// Kept from the press so that the hold step can release the same button, even if the slot changes
// meanwhile.
int g_pressed_button = -1;
int g_button_slot = -1;

bool in_button(const gvm_button& b, int x, int y) { return x >= b.left && x <= b.right && y >= b.top && y <= b.bottom; }

// Fits the hold step to the callback type of the loop: the zone is dropped, the continue flag
// becomes the return value.
int hold_step(const gvm_polled_event* ev) {
    uint32_t zone = 0;
    int cont = 0;
    gvm_hmi_dpad_hold_step(ev, &zone, &cont);
    return cont;
}
}  // namespace

uint8_t gvm_hmi_dpad_hit_at(int col, int row) {
    // Keeps the table index in range; gvm_hmi_dpad_hit relies on it, since points left of or above
    // the pad arrive here as negative numbers.
    if (col < 0 || col >= k_w || row < 0 || row >= k_h) return 0;
    return k_hit_map[row * k_w + col];
}

uint8_t gvm_hmi_dpad_hit(int x, int y) {
    const auto& pad = gvm_hmi_layout_set().Map3DButtonsLayout;
    return gvm_hmi_dpad_hit_at(x - pad.pad_x, y - pad.pad_y);
}

int& gvm_hmi_dpad_button_slot() { return g_button_slot; }
uint32_t gvm_hmi_dpad_zone() { return g_zone; }
void gvm_hmi_set_dpad_zone(uint32_t zone) { g_zone = zone; }

// Blocks in the hold loop until the pen action ends. The zone is stored before the arrow test, so
// a press on a round button returns 0 here while gvm_hmi_dpad_zone already reports 1 or 2.
int gvm_hmi_dpad_press(gvm_input_event* ev) {
    if (!gvm_3d_map_mode_active()) return 0;
    int index = g_button_slot;
    gvm_button* b = gvm_hmi_button(index);
    if (!b || !in_button(*b, ev->x, ev->y)) return 0;
    g_zone = gvm_hmi_dpad_hit(ev->x, ev->y);
    if (g_zone < 3 || g_zone > 6) return 0;
    gvm_hmi_set_first_focus(index);
    b->state = GVM_BUTTON_PRESSED;
    g_pressed_button = index;
    // The zone and the button index must be set before this call, because the hold step reads
    // both. No pan has happened yet; the first one comes from the loop.
    gvm_hmi_repeat_while_held(hold_step);
    return 1;
}

void gvm_hmi_dpad_hold_step(const gvm_polled_event* ev, uint32_t* zone, int* cont) {
    *zone = g_zone;
    *cont = 0;
    // *cont starts at 0, so each event that does not set it ends the loop, unknown types included.
    switch (ev->type) {
        case 1:
            *zone = gvm_hmi_dpad_hit(ev->x, ev->y);
            // Panning goes on while the pen stays on the arrow it started on; sliding to another
            // zone leaves *cont at 0.
            if (*zone == g_zone) {
                gvm_hmi_pan_3d_map_step();
                *cont = 1;
            }
            break;
        case 2:
            if (gvm_button* b = gvm_hmi_button(g_pressed_button)) b->state = GVM_BUTTON_FOCUSED;
            break;
        case 0xFFFF:
            // Pans without looking at the event's position, as the stored zone gives the
            // direction.
            gvm_hmi_pan_3d_map_step();
            *cont = 1;
            break;
        default:
            break;
    }
}

// Moves the centre by projecting it to the screen, shifting it there and converting it back, so a
// step covers the same number of pixels at each map scale.
void gvm_hmi_pan_3d_map_step() {
    gvm_settings* s = gvm_hmi_get_settings();
    gvm_app_context* ctx = gvm_hmi_get_app_context();
    if (!s || !ctx) return;
    const auto map_view = gvm_hmi_toolkit_hooks().get_map_view;
    if (!map_view) return;
    gvm_md_view_args v{};
    map_view(&v);
    // Clamps the level to the scale tables: -1 becomes 0, and GVM_SCALE_LEVELS becomes the last
    // entry.
    int level = s->scale_level < 0 ? 0 : s->scale_level >= GVM_SCALE_LEVELS ? GVM_SCALE_LEVELS - 1 : s->scale_level;
    const bool perspective = v.perspective == 1 && v.tilt > 0;
    // The scale must be in the view before the conversions below, since both directions have to
    // use the same one.
    v.scale = static_cast<int32_t>(perspective ? ctx->scale_table_3d[level] : ctx->scale_table[level]);
    v.centre_x = s->map_centre_x;
    v.centre_y = s->map_centre_y;
    int16_t sx = 0, sy = 0;
    gvm_md_world_to_screen(&v, v.centre_x, v.centre_y, &sx, &sy);
    int step = gvm_hmi_config().arrow_step;
    switch (g_zone) {
        case 3:
            sy -= step;
            break;
        case 4:
            sy += step;
            break;
        case 5:
            sx -= step;
            break;
        case 6:
            sx += step;
            break;
        default:
            return;
    }
    int32_t x = 0, y = 0;
    // A step onto the sky of the perspective view has no map point.
    if (gvm_md_screen_to_world_precise(&v, sx, sy, &x, &y) != 0) return;
    // Written once the conversion has succeeded, so a failed step leaves the old centre whole.
    s->map_centre_x = x;
    s->map_centre_y = y;
}

// The loop ends at the first step that does not ask to go on; input is
// polled with the configured variant, as every press-and-hold loop does.
void gvm_hmi_repeat_while_held(gvm_hold_step_fn step) {
    for (;;) {
        gvm_polled_event ev{GVM_INPUT_NONE, GVM_KEY_NONE, 0, 0};
        if (!gvm_hmi_poll_input(&ev)) {
            ev.type = GVM_INPUT_NONE;
            // With the pen held still, this wait sets the pace: at most about three steps a
            // second.
            gvm_hmi_sleep(300);
        }
        // The step that ends the loop returns before the redraw, so its changes are not drawn
        // here.
        if (!step(&ev)) return;
        gvm_hmi_redraw_screen();
    }
}
