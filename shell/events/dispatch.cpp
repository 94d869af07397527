// Input dispatch: the current screen's pen hooks, the direction pad, the
// keys and map hot areas every screen shares, then the screen's own input.
#include <initializer_list>

#include "device/customer/customer.h"
#include "hmi/layout/layout.h"
#include "hmi/screens/map/map_screens.h"
#include "hmi/screens/search/search_screens.h"
#include "hmi/screens/settings/settings_screens.h"
#include "hmi/toolkit/input/text_input.h"
#include "hmi/toolkit/screens/screens.h"
#include "hmi/toolkit/widgets/busy.h"
#include "hmi/toolkit/widgets/dpad.h"
#include "hmi/toolkit/widgets/volume_slider.h"
#include "shell/events/dispatch.h"
#include "shell/params/config.h"
#include "shell/params/params.h"
#include "shell/start/records.h"

// Hot-area codes of the map screens that the dispatcher acts on.
namespace {
constexpr int k_area_route_detail = 12;
constexpr int k_area_volume = 15;

// The member pointer picks which hook of the current screen's record to run. A missing record
// gives 1, which the dispatcher takes as handled for pen down and pen up; a record without that
// hook gives 0, so the event goes on.
int call_hook(gvm_screen_hook_fn gvm_screen::*slot, gvm_input_event* ev) {
    const gvm_screen* r = gvm_hmi_get_screen_record(gvm_hmi_get_current_screen());
    if (!r) return 1;
    gvm_screen_hook_fn hook = r->*slot;
    return hook ? hook(ev, r) : 0;
}

void set_and_save_volume(int32_t volume) {
    if (gvm_settings* s = gvm_hmi_get_settings()) s->volume = volume;
    gvm_hmi_set_volume(volume);
    gvm_hmi_volume_save_and_beep();
}

}  // namespace

// The on-map volume control: a tap on the slider sets the volume, a drag of
// the knob follows the pen, a tap on the mute area toggles the sound.
void gvm_hmi_volume_control(gvm_input_event* ev) {
    const auto& L = gvm_hmi_layout_set().MapHotAreasLayout;
    gvm_settings* s = gvm_hmi_get_settings();
    int top = L.knob_top, bottom = L.knob_bottom, knob_h = L.knob_height;
    // The knob's travel: volume 0 at the bottom, 65535 at the top, as the
    // bar draws it.
    int unit = bottom > top ? gvm_hmi_volume_track_step(bottom, top) : 0;
    int32_t volume = s ? s->volume : 0;
    // With no travel the knob is placed at the bottom and the volume helpers are not called; only
    // the mute area then still works.
    int knob = unit ? gvm_hmi_volume_knob_at(volume, bottom, top) : bottom;
    int y = ev->y;
    const gvm_rect mute{L.mute_left, L.mute_top, L.mute_right, L.mute_bottom};
    // Tested before the slider, so the mute area wins where the two overlap.
    if (ev->x >= mute.left && ev->x <= mute.right && y >= mute.top && y <= mute.bottom) {
        if (s) s->mute = s->mute == 1 ? 0 : 1;
        gvm_hmi_save_params(2);
        return;
    }
    if (unit == 0) return;
    // With top 100, bottom 300, the knob at 200 and 20 high, y from 98 to 200 or from 220 to 320
    // sets the volume directly, while 201 to 219 starts a drag.
    if ((y >= top - 2 && y <= knob) || (y >= knob + knob_h && y <= bottom + knob_h)) {
        set_and_save_volume(gvm_hmi_volume_at(y, bottom, top));
    } else if (y > knob && y < knob + knob_h) {
        // The drag starts from the present volume and writes its result back through the word,
        // which is then capped: 70000 becomes 65535.
        uint32_t word = static_cast<uint32_t>(volume);
        gvm_hmi_volume_drag(ev, bottom, top, &word);
        set_and_save_volume(static_cast<int32_t>(word > 65535 ? 65535 : word));
    }
}

namespace {
// Returns 1 when a map hot area took the event.
int common_hot_areas(gvm_input_event* ev) {
    int code = gvm_hmi_hit_test_map_hot_areas(ev);
    bool pen_down = ev->type == GVM_INPUT_PEN_DOWN;
    bool fixed_toolbar = gvm_hmi_config().fixed_toolbar != 0;
    gvm_map_bars& bars = gvm_hmi_map_bars();
    // A pen down elsewhere hides the volume bar, and the next test does the same for the zoom bar.
    // Neither takes the event, so the same tap still reaches what lies under it.
    if (!fixed_toolbar && code != 14 && code != 15 && code != 16 && pen_down && bars.volume_shown)
        bars.volume_shown = 0;
    if (bars.zoom_shown && pen_down && code != 1 && code != 4 && code != 5 && code != 7) bars.zoom_shown = 0;
    if (code == k_area_route_detail && gvm_hmi_get_current_screen() != GVM_SCREEN_MAP_BROWSE) {
        // The route detail screen is told where it was opened from, so this must come before the
        // current screen changes.
        gvm_hmi_route_detail_enter_from(gvm_hmi_get_current_screen(), 0);
        gvm_hmi_set_current_screen(GVM_SCREEN_ROUTE_DETAIL);
        return 1;
    }
    if (code == k_area_volume && !fixed_toolbar) {
        gvm_hmi_volume_control(ev);
        return 1;
    }
    return 0;
}
}  // namespace

int gvm_hmi_call_pen_down_hook(gvm_input_event* ev) { return call_hook(&gvm_screen::pen_down_hook, ev); }
int gvm_hmi_call_pen_up_hook(gvm_input_event* ev) { return call_hook(&gvm_screen::pen_up_hook, ev); }
int gvm_hmi_call_pen_move_hook(gvm_input_event* ev) { return call_hook(&gvm_screen::pen_move_hook, ev); }

// Each stage can end the event: first the pen hooks and direction pad, then the shared keys and
// hot areas, last the screen's own input. The early returns skip the redraw at the end, so a hook
// that takes an event gets no redraw from here.
int gvm_hmi_dispatch_input(gvm_input_event* ev) {
    if (ev->type == GVM_INPUT_PEN_MOVE && gvm_hmi_get_current_screen() != GVM_SCREEN_GESTURE)
        return gvm_hmi_call_pen_move_hook(ev);
    if (ev->type == GVM_INPUT_PEN_UP && gvm_hmi_call_pen_up_hook(ev) != 0) return 0;
    if (ev->type == GVM_INPUT_PEN_DOWN) {
        if (gvm_hmi_dpad_press(ev)) return 0;
        if (gvm_hmi_call_pen_down_hook(ev) != 0) return 0;
    }
    // Keys are tried first, and a taken key skips the hot areas too. An event taken by either one
    // still leads to the redraw below.
    if (!gvm_hmi_handle_common_keys(ev) && !common_hot_areas(ev)) {
        // The record is looked up afresh because a hook may have changed the screen. The input
        // handler returns the screen to show next.
        if (const gvm_screen* r = gvm_hmi_get_screen_record(gvm_hmi_get_current_screen()); r && r->input)
            gvm_hmi_set_current_screen(r->input(ev));
        // Screen -1 leaves with 1 before anything is drawn, as there is no screen left to redraw.
        if (gvm_hmi_get_current_screen() == -1) return 1;
    }
    gvm_hmi_redraw_screen();
    gvm_hmi_hide_busy();
    return 0;
}

int gvm_hmi_handle_common_keys(gvm_input_event* ev) {
    switch (ev->key) {
        case 60:
            if (ev->type != GVM_INPUT_KEY) return 0;
            if (gvm_settings* s = gvm_hmi_get_settings()) {
                s->mute = s->mute == 1 ? 0 : 1;
                gvm_hmi_sound_screen_set_mute(s->mute);
            }
            return 1;
        case 61:
            // The shortcut reports 0 when it took the key, so the result is turned round: 1 here
            // keeps the event from the screen's own input.
            return gvm_hmi_open_nearby_shortcut(1920, ev) == 0;
        case 62:
            return gvm_hmi_open_nearby_shortcut(1921, ev) == 0;
        default:
            return 0;
    }
}
