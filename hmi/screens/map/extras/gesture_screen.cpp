// The gesture screen 881111: current while a stroke is drawn on the main
// map; at its end the gesture is recognised, shown, said and carried out
// (volume, zoom), and a route gesture (home, office, return trip) is
// planned from the main map.
#include <algorithm>
#include <cstring>

#include "device/customer/customer.h"
#include "device/voice/announcements.h"
#include "engine/base/raster/gdi.h"
#include "engine/base/records/app_records.h"
#include "hmi/layout/layout.h"
#include "hmi/screens/map/extras/gestures.h"
#include "hmi/screens/map/map_screens.h"
#include "hmi/screens/map/road_shields.h"
#include "hmi/screens/route/route_points.h"
#include "hmi/screens/route/route_result.h"
#include "hmi/screens/route/route_screens.h"
#include "hmi/screens/screen_hooks.h"
#include "hmi/toolkit/app_context.h"
#include "hmi/toolkit/config_values.h"
#include "hmi/toolkit/packs/resource_pack.h"
#include "hmi/toolkit/screens/screen_trace.h"
#include "hmi/toolkit/skins/gesture_images.h"
#include "hmi/toolkit/widgets/busy.h"
#include "hmi/toolkit/widgets/buttons.h"
#include "hmi/toolkit/widgets/common_keys.h"
#include "hmi/toolkit/widgets/text_box.h"

namespace {

// Turns a finished pen stroke into one action with a picture and a sound. Input on the screen runs
// the stroke capture; the release, or a timer when the configuration asks for it, then calls the
// carry-out step, which recognises the stroke, changes volume or zoom at once, or marks a route as
// pending. The picture and the speech follow from what that step left in g_gesture, the state
// shared by the functions here. Control then goes back to the main map, and only from there is a
// pending route planned, so carrying out must come before running the route.
constexpr int32_t k_self = GVM_SCREEN_GESTURE;
constexpr int32_t k_route_result = 698068;
constexpr uint32_t k_end_ms = 2000;
constexpr uint32_t k_after_speech_ms = 100;
constexpr int32_t k_volume_step = 6553;
constexpr int32_t k_volume_max = 65535;
constexpr uint32_t k_white = 0xFFFFFF, k_black = 0x000000;
constexpr int k_home = 0, k_office = 1;        // frequent place records
// A place record holds x at byte 0, y at byte 4 and the name from byte 8; records follow each
// other every 88 bytes, so the office record starts at byte 88.
constexpr size_t k_place_size = 88, k_place_name = 8;

// Outlives a single visit to the screen: the carry-out step fills it, show_and_say uses up the
// sound choice, and the route run clears the code and the pending flag.
struct gesture_state {
    int focus = 0;
    int32_t caller = GVM_SCREEN_MAIN_MAP;
    int32_t param = 0;
    int32_t code = GVM_GESTURE_UNKNOWN;
    // 1 from the moment a route gesture is accepted until its planning has ended or its place
    // turns out to be unset.
    int32_t pending = 0;
    // Points at a string literal, so it needs no freeing. say() and alert() keep this and clip
    // exclusive: setting one clears the other.
    const char16_t* spoken = nullptr;
    bool clip = false;  // the alert sound instead of a text
    // What the last gesture handed to the sound output: its text, or the
    // alert sound.
    const char16_t* said = nullptr;
    bool alerted = false;
};
gesture_state g_gesture;

// With this switch the stroke is ended by the timer started on entry, and the pen-up is ignored.
bool timed_end() { return gvm_hmi_config().pen_down_is_tap == 1; }
bool night() {
    const gvm_settings* s = gvm_hmi_get_settings();
    return s && s->night_mode != 0;
}

void say(const char16_t* text) {
    g_gesture.spoken = text;
    g_gesture.clip = false;
}
void alert() {
    g_gesture.spoken = nullptr;
    g_gesture.clip = true;
}

// Home (0) or office (1) as the address book keeps it; false when the
// place is not set.
bool frequent_place(int k, gvm_route_point_slot* out) {
    // An empty name is what marks a place as not set, whatever its coordinates hold. The caller's
    // slot is written only after that test, so it stays untouched when the result is false.
    const gvm_address_store a = gvm_hmi_screens_address_store();
    if (!a.places) return false;
    const uint8_t* r = a.places + k_place_size * static_cast<size_t>(k);
    char16_t name[20] = {};
    std::memcpy(name, r + k_place_name, sizeof name);
    if (name[0] == 0) return false;
    // The name field may be filled to its last unit, so the 20th is overwritten to guarantee an
    // end.
    name[19] = 0;
    *out = {};
    std::memcpy(&out->x, r, 4);
    std::memcpy(&out->y, r + 4, 4);
    std::memcpy(out->name, name, sizeof name);
    out->set = 1;
    return true;
}

// Applies a step and picks the sound from the unclamped sum, so the alert means the step would
// have passed the end of the range. From 60000 a step up gives 66553: the alert is chosen and
// 65535 is stored. A sum of exactly 65535 or 0 still gets the spoken text.
void change_volume(int32_t delta) {
    gvm_settings* s = gvm_hmi_get_settings();
    if (!s || s->mute) return;  // muted: nothing to say
    const int32_t v = static_cast<int32_t>(gvm_hmi_get_volume()) + delta;
    if (delta > 0)
        v >= k_volume_max + 1 ? alert() : say(u"音量增大");
    else
        v < 0 ? alert() : say(u"音量减小");
    // Clamped only after the sound is chosen, since the clamped value no longer shows an
    // overshoot. The settings and the sound output get the same value.
    s->volume = std::clamp(v, 0, k_volume_max);
    gvm_hmi_set_volume(s->volume);
}

// A positive delta raises the scale level, which zooms out. Unlike the volume, the alert already
// sounds on the step that reaches the end: from level 1 a zoom in gives level 0 and the alert, and
// a further one leaves the level at 0 and alerts again.
void change_zoom(int32_t delta) {
    gvm_settings* s = gvm_hmi_get_settings();
    if (!s) return;
    const int16_t level = s->scale_level;
    if ((delta > 0 && level < GVM_MAX_SCALE_LEVEL) || (delta < 0 && level > 0))
        s->scale_level = static_cast<int16_t>(level + delta);
    const int16_t limit = delta > 0 ? GVM_MAX_SCALE_LEVEL : 0;
    if (s->scale_level == limit)
        alert();
    else
        say(delta > 0 ? u"地图缩小" : u"地图放大");
}

// Pictures lie 8 offsets apart in the day and night sets, in the order of the gesture codes: code
// 103 has index 3 and so offset 24 from the start of its set.
void draw_picture(int index) {
    const int offset = (night() ? GVM_SKIN_GESTURE_NIGHT : GVM_SKIN_GESTURE_DAY) + 8 * index;
    const gvm_skin_image image = gvm_hmi_skin_image(offset);
    const auto& D = gvm_hmi_layout_set().DisplayLayout;
    gvm_hmi_draw_overlay_image(image, (D.width - image.width) / 2, (D.height - image.height) / 2,
                               gvm_hmi_screen_slot());
}

// Shows and says the gesture as the pen-up and the timed end do.
void show_and_say() {
    bool played = false;
    // Recognised gestures go through the screen's own draw. An unknown one draws its picture here,
    // because that draw only knows the codes 100 to 106.
    if (g_gesture.code >= 1) {
        gvm_hmi_gesture_screen_draw(nullptr);
        if (g_gesture.clip) {
            gvm_hmi_play_beep();
            g_gesture.alerted = played = true;
        }
    } else if (g_gesture.code == GVM_GESTURE_UNKNOWN) {
        draw_picture(GVM_SKIN_GESTURE_UNKNOWN);
        gvm_hmi_present_frame(gvm_hmi_screen_slot(), 0);
        say(u"手势未能识别");
    }
    // A stroke that is too small has a negative code and ends silently: no picture, no sound and
    // no wait.
    if (g_gesture.code < 0) return;
    // Both the text and the alert can be missing, as after a volume gesture while muted; then the
    // picture is shown without sound.
    if (!played && g_gesture.spoken) {
        const char16_t* items[1] = {g_gesture.spoken};
        gvm_snd_speak_texts(1, items);
        g_gesture.said = g_gesture.spoken;
    }
    // The choice is used up here so that it can't be played twice; said and alerted keep the
    // record of it until the next gesture.
    g_gesture.spoken = nullptr;
    g_gesture.clip = false;
    gvm_hmi_sleep(k_after_speech_ms);
}

// The route gesture's wait text in the message box.
void wait_text(const char16_t* text) {
    const auto& L = gvm_hmi_layout_set().DialogLayout;
    const int slot = gvm_hmi_screen_slot();
    const gvm_rect box{L.message_x, L.message_y, L.message_x + L.message_width - 1,
                       L.message_y + L.message_height - 1};
    gvm_gdi_draw_rect(box.left, box.top, box.right, box.bottom, 0, k_white, k_white, slot);
    gvm_hmi_draw_text_aligned(GVM_TEXT_CENTRE_X | GVM_TEXT_CENTRE_Y, &box, text, k_black, -1, L.message_size, slot);
}

// Ends the stroke after the fixed time. The gesture is carried out only while its screen is still
// current, but the timer is stopped and the main map entered in either case.
void end_timer_fired(gvm_hwnd, uint32_t, uintptr_t id, uint32_t) {
    if (id != static_cast<uintptr_t>(k_self)) return;
    if (gvm_hmi_get_current_screen() == k_self) {
        gvm_hmi_gesture_carry_out();
        show_and_say();
    }
    // Killed on its first firing, which makes the timer act once per visit.
    gvm_hmi_kill_timer(static_cast<uint32_t>(k_self));
    gvm_hmi_main_map_enter_from(k_self, 0);
    gvm_hmi_set_current_screen(GVM_SCREEN_MAIN_MAP);
    // A route gesture drawn under the release-with-press switch is planned
    // as after a release.
    if (g_gesture.pending) gvm_hmi_set_current_screen(gvm_hmi_gesture_run_route());
    gvm_hmi_redraw_screen();
}

// The end of a stroke by the release: carried out, shown, said; then the
// main map and a pending route gesture.
int32_t pen_up() {
    gvm_hmi_gesture_carry_out();
    show_and_say();
    // If another screen has become current by now, it is kept: the main map is not forced over it
    // and no route is planned.
    if (gvm_hmi_get_current_screen() != k_self) return gvm_hmi_get_current_screen();
    gvm_hmi_set_current_screen(GVM_SCREEN_MAIN_MAP);
    gvm_hmi_main_map_enter_from(k_self, 0);
    const int32_t next = gvm_hmi_gesture_run_route();
    // Marks the result screen as reached by a gesture, and only when planning really led there.
    if (next == k_route_result) gvm_hmi_route_result_gesture_flag() = 1;
    return next;
}

bool common_key(uint16_t key) {
    return key == 10 || key == 11 || key == 12 || key == 16 || key == 17 || (key >= 54 && key <= 59);
}

}  // namespace

// The code is reset before the timer starts, so a redraw before the stroke is recognised shows no
// picture from an earlier gesture.
void gvm_hmi_gesture_screen_enter_from(int32_t caller, int32_t param) {
    gvm_hmi_trace_opened(k_self, caller, param);
    g_gesture.caller = caller;
    g_gesture.param = param;
    g_gesture.code = GVM_GESTURE_UNKNOWN;
    gvm_hmi_gesture_screen_enter();
    if (timed_end()) gvm_hmi_set_timer(static_cast<uint32_t>(k_self), k_end_ms, end_timer_fired);
}

// Leaves the gesture code alone, so a resume, which also runs this, can still redraw the picture
// of the last gesture.
void gvm_hmi_gesture_screen_enter() {
    g_gesture.focus = 0;
    gvm_hmi_map_follows_car_flag() = 1;
}

void gvm_hmi_gesture_screen_resume(int32_t) { gvm_hmi_gesture_screen_enter(); }

// Uses only the stored code and never the record, which is why callers here may pass null. Codes
// outside 100 to 106 add no picture, but the frame is still presented.
void gvm_hmi_gesture_screen_draw(const gvm_screen*) {
    const int32_t code = g_gesture.code;
    if (code >= GVM_GESTURE_HOME && code <= GVM_GESTURE_ZOOM_IN) draw_picture(code - GVM_GESTURE_HOME);
    gvm_hmi_present_frame(gvm_hmi_screen_slot(), 0);
}

int32_t gvm_hmi_gesture_screen_input(gvm_input_event* ev) {
    if (!ev) return k_self;
    switch (ev->type) {
        case GVM_INPUT_PEN_MOVE:
            // Capture runs a nested loop that also dispatches the release, so the whole gesture
            // may be over when it returns. The old code must be cleared first, and the current
            // screen asked for afterwards instead of assuming this one.
            g_gesture.code = GVM_GESTURE_UNKNOWN;
            gvm_hmi_gesture_capture();
            return gvm_hmi_get_current_screen();
        case GVM_INPUT_PEN_UP:
            return timed_end() ? k_self : pen_up();
        case GVM_INPUT_KEY:
            if (!common_key(ev->key)) return k_self;
            // The callback lets the shared key handler repaint this screen.
            return gvm_hmi_handle_common_key(k_self, 0, ev->key, [] { gvm_hmi_gesture_screen_draw(nullptr); });
        default:
            return k_self;
    }
}

// Everything from the previous gesture is cleared before recognition, so an unknown or too small
// stroke leaves no pending route and no sound. Volume and zoom take effect here; route gestures
// are only checked and marked.
void gvm_hmi_gesture_carry_out() {
    g_gesture.pending = 0;
    g_gesture.spoken = g_gesture.said = nullptr;
    g_gesture.clip = g_gesture.alerted = false;
    g_gesture.code = gvm_hmi_gesture_recognise();
    gvm_route_point_slot place{};
    const gvm_settings* s = gvm_hmi_get_settings();
    switch (g_gesture.code) {
        case GVM_GESTURE_HOME:
        case GVM_GESTURE_OFFICE: {
            const bool home = g_gesture.code == GVM_GESTURE_HOME;
            // The place is read only to see that it is set; the route run reads it again.
            if (frequent_place(home ? k_home : k_office, &place)) {
                g_gesture.pending = 1;
                say(home ? u"回家" : u"去单位");
            } else {
                say(home ? u"无法执行,请先设置家的地址" : u"无法执行,请先设置单位的地址");
            }
            break;
        }
        case GVM_GESTURE_RETURN_TRIP:
            // A return trip needs both ends of a route, since it is made by exchanging them.
            if (s && s->start.set && s->dest.set) {
                g_gesture.pending = 1;
                say(u"返航");
            } else {
                say(u"无法执行,请先规划路径");
            }
            break;
        case GVM_GESTURE_VOLUME_UP:
            change_volume(k_volume_step);
            break;
        case GVM_GESTURE_VOLUME_DOWN:
            change_volume(-k_volume_step);
            break;
        case GVM_GESTURE_ZOOM_OUT:
            change_zoom(1);
            break;
        case GVM_GESTURE_ZOOM_IN:
            change_zoom(-1);
            break;
        default:
            break;
    }
}

// Returns the main map unless a route gesture is pending. Otherwise it puts the new start and
// destination into the settings, plans, and returns the screen that planning chose.
int32_t gvm_hmi_gesture_run_route() {
    gvm_settings* s = gvm_hmi_get_settings();
    const gvm_nav_state* nav = gvm_hmi_get_nav_state();
    if (!g_gesture.pending || !s || !nav) return GVM_SCREEN_MAIN_MAP;
    const int32_t code = g_gesture.code;
    wait_text(code == GVM_GESTURE_HOME     ? u"回家路径规划中,请稍候..."
              : code == GVM_GESTURE_OFFICE ? u"去单位路径规划中,请稍候..."
                                           : u"返航路径规划中,请稍候...");
    if (code == GVM_GESTURE_HOME || code == GVM_GESTURE_OFFICE) {
        gvm_route_point_slot place{};
        if (!frequent_place(code == GVM_GESTURE_HOME ? k_home : k_office, &place)) {
            g_gesture.pending = 0;
            return GVM_SCREEN_MAIN_MAP;
        }
        // Home and office start a fresh route from the car, so earlier via and avoid points are
        // dropped. The return trip doesn't clear them here.
        gvm_hmi_clear_via_avoid_points();
        gvm_route_point_slot start{};
        start.x = nav->car.x;
        start.y = nav->car.y;
        gvm_hmi_point_to_name(start.x, start.y, start.name);
        start.name[19] = 0;
        start.set = 1;
        s->start = start;
        s->dest = place;
    } else {
        gvm_route_point_state& points = gvm_hmi_route_points();
        // The old destination is saved before it is overwritten, as it becomes the new start. With
        // start A and destination B the result is B to A; if a start copy C is set, it replaces A
        // first and the result is B to C.
        const gvm_route_point_slot kept = s->dest;
        if (points.start_copy.set == 1) s->start = points.start_copy;
        s->dest = s->start;
        s->start = kept;
        s->start.set = s->dest.set = 1;
        // The copy serves one return trip; left set, it would replace the start again on the next.
        points.start_copy.set = 0;
    }
    // Puts the wait text on the display before planning begins.
    gvm_hmi_present_frame(gvm_hmi_screen_slot(), 0);
    gvm_hmi_show_busy();
    const int32_t next = gvm_hmi_plan_route(GVM_SCREEN_MAIN_MAP, 0);
    gvm_hmi_hide_busy();
    // Cleared after planning, because the code chose the end points above; from here a second call
    // plans nothing.
    g_gesture.code = GVM_GESTURE_UNKNOWN;
    g_gesture.pending = 0;
    if (gvm_hmi_get_current_screen() == GVM_SCREEN_MESSAGE_BOX) {
        gvm_hmi_present_frame(gvm_hmi_screen_slot(), 0);
        gvm_hmi_redraw_screen();
    }
    return next;
}

gvm_gesture_view gvm_hmi_gesture_view() {
    return {g_gesture.code, g_gesture.pending, g_gesture.spoken, g_gesture.clip, g_gesture.said, g_gesture.alerted};
}
