// Panning by key and by pen, the long-press test, the user points' pen
// test and label, the screens' prompt player.
#include "hmi/screens/map/map_pan.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "device/voice/voice_output.h"
#include "engine/base/byte_order.h"
#include "engine/base/raster/gdi.h"
#include "engine/base/records/app_records.h"
#include "engine/base/sys_port.h"
#include "engine/render/view/view_convert.h"
#include "hmi/layout/layout.h"
#include "hmi/screens/map/map_buttons.h"
#include "hmi/screens/map/map_cursor.h"
#include "hmi/screens/map/map_parts.h"
#include "hmi/screens/map/map_scale.h"
#include "hmi/screens/map/map_screens.h"
#include "hmi/screens/map/map_window.h"
#include "hmi/screens/map/road_shields.h"
#include "hmi/screens/screen_hooks.h"
#include "hmi/toolkit/app_context.h"
#include "hmi/toolkit/config_values.h"
#include "hmi/toolkit/packs/resource_pack.h"
#include "hmi/toolkit/screens/screens.h"
#include "hmi/toolkit/skins/map_screen_images.h"
#include "hmi/toolkit/sys_wrappers.h"
#include "hmi/toolkit/widgets/buttons.h"
#include "hmi/toolkit/widgets/text_box.h"

namespace {

// Pans the map by working in screen points: the centre's own screen point is shifted by a small
// step, turned back into a map point, and that point becomes the new centre. The key loop and the
// pen loop both run on this path and end on input, on a quit request, or where the shifted point
// has no usable map point. The pen test on the user points leaves its result in g_selected, which
// the label drawing reads later, so the test has to come first. Prompts pass through one mute
// check, and the sky strip is placed from the car heading.
int g_selected = -1;

constexpr int k_beep_phrase = 1;
constexpr int k_reroute_phrase = 2;
constexpr int k_user_point_size = 216;
constexpr int k_user_point_name = 8;
constexpr int k_user_point_icon = 52;
constexpr int k_small_pin_icons = 999;  // icon values below take the small pin
constexpr int k_book_icons = 64;        // icon values 0..63 are the address book's own icons

// A step outside 1..25 becomes 1, not the nearest bound: 30 gives 1, and so does 0, which would
// otherwise leave the map standing still.
int clamp_step(int value) { return value >= 1 && value <= GVM_PAN_REACH ? value : 1; }

int32_t long_press_ms() {
    const int32_t t = gvm_hmi_config().pan_interval;
    return t < 1 ? GVM_LONG_PRESS_MS : t;
}

// The loops test a new centre here before storing it, so a refused point leaves the caller's
// centre as it was.
bool in_pan_box(int32_t x, int32_t y) {
    return x >= GVM_PAN_BOX_WEST && x <= GVM_PAN_BOX_EAST && y >= GVM_PAN_BOX_SOUTH && y <= GVM_PAN_BOX_NORTH;
}

// One polled event; when none is waiting the loop yields for a pass
// instead of spinning (the clock moves on, input arrives).  The poll's
// answer: non-zero for an event that ends a hold.
int poll_or_wait(gvm_polled_event* ev) {
    *ev = {GVM_INPUT_NONE, GVM_KEY_NONE, 0, 0};
    // The answer and the event type are separate: a pen move can come back with answer 0 and still
    // fill ev. The wait is therefore skipped when either one is set, and the caller sees the move
    // at once.
    const int taken = gvm_hmi_poll_input(ev);
    if (taken || ev->type != GVM_INPUT_NONE) return taken;
    gvm_hmi_sleep(GVM_PAN_PASS_MS);
    return 0;
}

// The view of the current map screen centred on (x, y).
gvm_md_view_args view_at(int32_t x, int32_t y) {
    // The screen's own view is filled in first and the centre replaced after, so scale, window and
    // camera stay those of the current screen.
    gvm_md_view_args v{};
    gvm_hmi_map_view_args(&v);
    v.centre_x = x;
    v.centre_y = y;
    return v;
}

// The map point under (sx, sy) of the map centred on (x, y); false when
// it has none (the sky of the perspective view).
bool point_under(int32_t x, int32_t y, int sx, int sy, int32_t* out_x, int32_t* out_y) {
    const gvm_md_view_args v = view_at(x, y);
    // Without a scale there is nothing to convert with, so the point counts as missing, just like
    // one in the sky.
    if (v.scale == 0) return false;
    return gvm_md_screen_to_world_precise(&v, static_cast<int16_t>(sx), static_cast<int16_t>(sy), out_x, out_y) == 0;
}

// Projects the centre through a view centred on itself. This gives the place where the screen
// shows its centre, which need not be the middle of the display; offsets of both pan loops are
// counted from it.
void start_of(int32_t x, int32_t y, int* sx, int* sy) {
    const gvm_md_view_args v = view_at(x, y);
    int16_t px = 0, py = 0;
    gvm_md_world_to_screen(&v, x, y, &px, &py);
    *sx = px;
    *sy = py;
}

// Screen y grows downwards, so 241 is up and 242 down. With step 5, direction 246 gives (-5, 5),
// down and to the left.
void direction_steps(int direction, int step, int* dx, int* dy) {
    static constexpr int k_dirs[8][2] = {{0, -1}, {0, 1}, {-1, 0}, {1, 0}, {-1, -1}, {-1, 1}, {1, -1}, {1, 1}};
    *dx = *dy = 0;
    // An unknown direction leaves both steps 0; the loop then still redraws and waits for input,
    // but the offset does not grow.
    if (direction < 241 || direction > 248) return;
    *dx = k_dirs[direction - 241][0] * step;
    *dy = k_dirs[direction - 241][1] * step;
}

// The pen pan's steps toward the pen from the centre's point.
void pen_steps(int step, int sx0, int sy0, int px, int py, int* xs, int* ys) {
    // An axis moves unless the other distance is at least three times as long, in whole-number
    // division. For dx = 10, dy = 29 the ratio is 2 and the pan is diagonal; for dy = 30 it is 3
    // and the pan is purely vertical. The zero tests also guard the divisions.
    const int dx = px - sx0, dy = py - sy0;
    *xs = dx != 0 && std::abs(dy) / std::abs(dx) < 3 ? (dx < 1 ? -step : step) : 0;
    *ys = dy != 0 && std::abs(dx) / std::abs(dy) < 3 ? (dy < 1 ? -step : step) : 0;
}

// Holds the pan flag up for as long as the object lives, so each return of the key loop lowers it.
// The pen loop does not use this and must lower the flag itself on its exits.
struct pan_flag {
    pan_flag() {
        gvm_hmi_pan_loop_flag() = 1;
        gvm_hmi_reset_camera_bar();
    }
    ~pan_flag() { gvm_hmi_pan_loop_flag() = 0; }
};

// 998 still takes the small pin, 999 the large one. The pen test applies the same limit, so the
// touched box matches the drawn pin.
int pin_size_image(int icon) { return icon < k_small_pin_icons ? GVM_SKIN_PIN_SMALL : GVM_SKIN_PIN_LARGE; }

int user_points(const uint8_t** records) { return gvm_hmi_screens_user_points(records); }

}  // namespace

// The start point is projected once, while the view is rebuilt around the new centre on each pass.
// The offset from the start point is thus the distance moved per pass, and as it grows the pan
// speeds up.
void gvm_hmi_map_pan_loop(int32_t* centre_x, int32_t* centre_y, int direction, void (*redraw)()) {
    if (!centre_x || !centre_y) return;
    const pan_flag flag;
    const int step = clamp_step(gvm_hmi_config().button_pan_step);
    int dx = 0, dy = 0;
    direction_steps(direction, step, &dx, &dy);
    int sx0 = 0, sy0 = 0;
    start_of(*centre_x, *centre_y, &sx0, &sy0);
    int sx = sx0, sy = sy0;
    for (;;) {
        // The reach is tested before the step is added: with step 10 the offset runs 10, 20, 30
        // and then stays at 30.
        if (std::abs(sx - sx0) < GVM_PAN_REACH) sx += dx;
        if (std::abs(sy - sy0) < GVM_PAN_REACH) sy += dy;
        int32_t x = 0, y = 0;
        // Leaving here keeps the last good centre, which has already been redrawn.
        if (!point_under(*centre_x, *centre_y, sx, sy, &x, &y) || !in_pan_box(x, y)) return;
        *centre_x = x;
        *centre_y = y;
        if (redraw) redraw();
        // Tested after the move, so a short press still shifts the map by one step, and
        // single-step panning stops after exactly that one.
        if (gvm_hmi_config().single_step_pan != 0 || gvm_hmi_quit_requested()) return;
        gvm_polled_event ev{};
        if (poll_or_wait(&ev)) return;
    }
}

// Runs in two phases. Until the delay is over the map stands still and a release counts as a tap;
// after it the offset grows pass by pass as in the key loop, with the direction following the pen.
void gvm_hmi_map_press_pan_loop(const gvm_input_event* ev, int32_t* centre_x, int32_t* centre_y, void (*redraw)()) {
    if (!ev || !centre_x || !centre_y) return;
    gvm_hmi_pan_loop_flag() = 1;
    gvm_hmi_reset_camera_bar();
    const uint32_t start = gvm_sys_get_tick_count();
    const int step = clamp_step(gvm_hmi_config().pen_pan_step);
    int sx0 = 0, sy0 = 0;
    start_of(*centre_x, *centre_y, &sx0, &sy0);
    int xs = 0, ys = 0;
    pen_steps(step, sx0, sy0, ev->x, ev->y, &xs, &ys);
    int sx = sx0, sy = sy0;
    bool tap = true, turned = false, by_input = false;
    // With no configured time this is 200 + 50 = 250 ms.
    const auto delay = static_cast<uint32_t>(long_press_ms() + GVM_PEN_PAN_DELAY_MS);
    for (;;) {
        if (gvm_hmi_quit_requested()) break;
        // The unsigned difference stays right when the tick counter wraps: from 0xFFFFFFF0 to 0x10
        // is 32 ms.
        if (gvm_sys_get_tick_count() - start >= delay) {
            tap = false;
            if (turned || std::abs(sx - sx0) < GVM_PAN_REACH) sx += xs;
            if (turned || std::abs(sy - sy0) < GVM_PAN_REACH) sy += ys;
            turned = false;
            int32_t x = 0, y = 0;
            // This exit bypasses the end of the function, so it has to lower the flag and set
            // gvm_hmi_pen_up_seen itself.
            if (!point_under(*centre_x, *centre_y, sx, sy, &x, &y) || !in_pan_box(x, y)) {
                gvm_hmi_pan_loop_flag() = 0;
                gvm_hmi_pen_up_seen = 1;
                return;
            }
            *centre_x = x;
            *centre_y = y;
            if (redraw) redraw();
        }
        gvm_polled_event p{};
        const int taken = poll_or_wait(&p);
        // A key ends the hold even when the poll answers 0.
        if (taken || p.type == GVM_INPUT_KEY) {
            by_input = true;
            break;
        }
        if (p.type == GVM_INPUT_PEN_DOWN) {  // a move: the pen's new place
            int nx = 0, ny = 0;
            pen_steps(step, sx0, sy0, static_cast<int16_t>(p.x), static_cast<int16_t>(p.y), &nx, &ny);
            // A pen that wanders without changing the steps keeps the speed built up so far. A
            // real turn starts again from the centre's point; otherwise the old offset would go on
            // pulling the map the old way.
            if (nx != xs || ny != ys) {
                xs = nx;
                ys = ny;
                sx = sx0;
                sy = sy0;
                turned = true;
            }
        }
    }
    // A tap is input before the delay ran out, say a release after 120 of 250 ms. The map centres
    // on the pen-down point, not on a later one, and redraw is not called, so showing the new
    // centre is left to the caller. A quit request changes nothing.
    if (by_input && tap) {
        int32_t x = 0, y = 0;
        if (point_under(*centre_x, *centre_y, ev->x, ev->y, &x, &y) && in_pan_box(x, y)) {
            *centre_x = x;
            *centre_y = y;
        }
    }
    gvm_hmi_pan_loop_flag() = 0;
    gvm_hmi_pen_up_seen = 1;
}

// The pen must come down outside the map's hot areas and stay there without input that ends a
// hold; pen moves answered with 0 do not interrupt it.
int32_t gvm_hmi_long_press_test(int32_t stay_id, int32_t long_id, const gvm_input_event* ev) {
    if (!ev || ev->type != GVM_INPUT_PEN_DOWN) return stay_id;
    const uint32_t start = gvm_sys_get_tick_count();
    gvm_hmi_pen_up_seen = 1;
    if (gvm_hmi_hit_test_map_hot_areas(ev) != 0) return stay_id;
    for (;;) {
        if (gvm_hmi_quit_requested()) return stay_id;
        gvm_polled_event p{};
        if (poll_or_wait(&p)) return stay_id;
        // Input is polled before the time is tested, so a release waiting just as the time runs
        // out still gives stay_id.
        if (static_cast<int32_t>(gvm_sys_get_tick_count() - start) > long_press_ms()) return long_id;
    }
}

// Clears the selection first, so a pen point that hits nothing deselects.
void gvm_hmi_hit_test_user_points(int x, int y) {
    g_selected = -1;
    const uint8_t* records = nullptr;
    const int count = user_points(&records);
    if (count <= 0) return;
    int32_t large[8], small[8];
    const gvm_skin_image big = gvm_hmi_skin_image(GVM_SKIN_PIN_LARGE), little = gvm_hmi_skin_image(GVM_SKIN_PIN_SMALL);
    // The two pin boxes are converted to map points once, and the records are then compared in map
    // units without projecting them one by one. The box reaches down from the pen because a pin
    // stands on its point: a pen on the pin lies above the point.
    gvm_hmi_pen_box_to_map(x, y, big.width, big.height, large);
    gvm_hmi_pen_box_to_map(x, y, little.width, little.height, small);
    for (int i = 0; i < count; ++i) {
        const uint8_t* r = records + static_cast<size_t>(i) * k_user_point_size;
        const int32_t* box = gvm_get_u16(r + k_user_point_icon) < k_small_pin_icons ? small : large;
        if (gvm_hmi_point_in_polygon(gvm_get_i32(r), gvm_get_i32(r + 4), box, 4)) {
            // Where pins overlap, the first in record order wins.
            g_selected = i;
            return;
        }
    }
}

// For a convex outline in either winding: the point is inside when it lies on the same side of all
// edges. For the square (0,0), (4,0), (4,4), (0,4), the point (2,2) gives 8 for each edge, while
// (5,2) gives 20, 8, then -4, and the change of sign rejects it.
int gvm_hmi_point_in_polygon(int32_t x, int32_t y, const int32_t* points, int count) {
    if (!points || count < 1) return 0;
    const auto cross = [&](int a, int b) {
        // Doubles, since products of map-unit differences do not fit 32 bits.
        const double ax = static_cast<double>(points[2 * a]) - x, ay = static_cast<double>(points[2 * a + 1]) - y;
        const double bx = static_cast<double>(points[2 * b]) - x, by = static_cast<double>(points[2 * b + 1]) - y;
        return ax * by - bx * ay;
    };
    double previous = cross(count - 1, 0);
    if (previous == 0) return 1;
    for (int i = 0; i + 1 < count; ++i) {
        const double c = cross(i, i + 1);
        if (c * previous < 0) return 0;
        previous = c;
    }
    return 1;
}

// The corners go round the outline, an order the polygon test depends on. In the perspective view
// the result is in general no rectangle.
int gvm_hmi_screen_box_to_map(const gvm_md_view_args* view, int left, int top, int right, int bottom, int32_t out[8]) {
    const int corners[4][2] = {{left, top}, {right, top}, {right, bottom}, {left, bottom}};
    for (int i = 0; i < 4; ++i) {
        // Preset, because the conversion's answer is not looked at.
        out[2 * i] = out[2 * i + 1] = 0;
        gvm_md_screen_to_world(view, static_cast<int16_t>(corners[i][0]), static_cast<int16_t>(corners[i][1]),
                               &out[2 * i], &out[2 * i + 1]);
    }
    return 1;
}

void gvm_hmi_pen_box_to_map(int x, int y, int width, int height, int32_t out[8]) {
    const gvm_settings* s = gvm_hmi_get_settings();
    const gvm_md_view_args v = view_at(s ? s->map_centre_x : 0, s ? s->map_centre_y : 0);
    gvm_hmi_screen_box_to_map(&v, x - width / 2, y, x + width / 2, y + height, out);
}

void gvm_hmi_draw_selected_user_point_label() {
    const gvm_settings* s = gvm_hmi_get_settings();
    const uint8_t* records = nullptr;
    const int count = user_points(&records);
    // The index is checked against the current count again, since the list may have shrunk after
    // the pen test. Labels appear at scale levels below 5.
    if (!s || !gvm_hmi_is_full_redraw() || g_selected < 0 || g_selected >= count || s->scale_level >= 5) return;
    const uint8_t* r = records + static_cast<size_t>(g_selected) * k_user_point_size;
    // One unit more than the 20 copied, so a name that fills its field still ends in zero.
    char16_t name[21]{};
    std::memcpy(name, r + k_user_point_name, 40);
    if (gvm_hmi_get_current_screen() == GVM_SCREEN_LIST_ITEM_PREVIEW) {
        const gvm_map_preview_point& p = gvm_hmi_map_preview_point();
        if (p.name[0] && std::char_traits<char16_t>::compare(p.name, name, 20) == 0) return;
    }
    int16_t sx = 0, sy = 0;
    if (gvm_hmi_project_to_screen(s->map_centre_x, s->map_centre_y, gvm_get_i32(r), gvm_get_i32(r + 4), &sx, &sy) != 0)
        return;
    const int icon = gvm_get_u16(r + k_user_point_icon);
    // Only the height is needed: the callout points half an icon above the point. Icons 0..63 use
    // the book image, 64..998 the small pin, the rest the large one.
    const int height =
        gvm_hmi_skin_image(icon < k_book_icons ? GVM_SKIN_USER_POINT_ICONS : pin_size_image(icon)).height;
    const auto& L = gvm_hmi_layout_set().UserPointLabelLayout;
    gvm_hmi_draw_callout(sx, sy - height / 2, name, L.font_size, L.text_colour, L.bubble_colour1, L.bubble_colour2, 1,
                         0, gvm_hmi_screen_slot());
}

// Stored unchecked; the label drawing tests the range.
void gvm_hmi_set_selected_user_point(int index) { g_selected = index; }
int gvm_hmi_get_selected_user_point() { return g_selected; }

// Without settings the prompts play; only a mute value of exactly 1 silences them.
void gvm_hmi_play_prompt_list(int count, const gvm_prompt_item* items) {
    const gvm_settings* s = gvm_hmi_get_settings();
    if (s && s->mute == 1) return;
    gvm_snd_play_prompt_list(count, items);
}

namespace {
void play_phrase(int phrase) {
    // Sent through the list player, so mute covers the beep and the re-route prompt too.
    const gvm_prompt_item item{gvm_snd_is_tts_voice() ? 1u : 0u, gvm_snd_resolve_phrase(phrase)};
    gvm_hmi_play_prompt_list(1, &item);
}
}  // namespace

void gvm_hmi_play_beep() { play_phrase(k_beep_phrase); }
void gvm_hmi_play_reroute_prompt() { play_phrase(k_reroute_phrase); }

// For width 720, factor 4 and heading 100 the strip moves about 8 pixels a degree, 800 in all,
// which leaves an offset of about 80.
int gvm_hmi_sky_offset(int width, int factor, int heading) {
    if (width <= 0) return 0;
    const int h = heading == 0 ? 360 : heading;
    // A multiplication by a 360th in single precision, as the sky always
    // turned: heading 360 may land a pixel short of a whole turn.
    const float k = static_cast<float>(width) * static_cast<float>(factor) * 0.0027777778f;
    return static_cast<int>(k * static_cast<float>(h)) % width;
}

void gvm_hmi_draw_3d_sky(int32_t skip_on_tall) {
    const gvm_settings* s = gvm_hmi_get_settings();
    const gvm_nav_state* nav = gvm_hmi_get_nav_state();
    const auto& D = gvm_hmi_layout_set().DisplayLayout;
    if (!s || !nav || (skip_on_tall == 1 && D.height > D.width) || s->view_mode != GVM_VIEW_MODE_3D) return;
    const int slot = gvm_hmi_screen_slot();
    const gvm_skin_image day = gvm_hmi_skin_image(GVM_SKIN_SKY_DAY);
    constexpr uint32_t k_grey = 0x808080;
    // Drawn before the image test, so the grey strip remains when the sky image is missing. Its
    // width is that of the day image, at night too.
    gvm_gdi_draw_rect(0, 0, day.width - 1, gvm_hmi_top_bar_height() - 1, 0, k_grey, k_grey, slot);
    const gvm_skin_image sky = s->night_mode ? gvm_hmi_skin_image(GVM_SKIN_SKY_NIGHT) : day;
    if (sky.handle == 0 || sky.width <= 0) return;
    const gvm_hmi_display_values* values = gvm_hmi_display_values_record();
    const int offset = gvm_hmi_sky_offset(sky.width, values ? values->sky_repeat : 4, nav->car.heading);
    // Two copies side by side close the gap left of the offset: at width 720 and offset 80 they
    // start at 80 and -640.
    gvm_hmi_draw_overlay_image(sky, offset, 0, slot);
    gvm_hmi_draw_overlay_image(sky, offset - sky.width, 0, slot);
}
