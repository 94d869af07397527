// The volume bar and the zoom bar over the map, the zoom steps of the zoom
// buttons and keys, and the on-map hot areas.
#include "device/customer/customer.h"
#include "device/fix/fix_handling.h"
#include "engine/base/records/app_records.h"
#include "engine/base/records/route_records.h"
#include "hmi/layout/layout.h"
#include "hmi/screens/map/auto_zoom.h"
#include "hmi/screens/map/map_buttons.h"
#include "hmi/screens/map/map_parts.h"
#include "hmi/screens/map/map_screens.h"
#include "hmi/screens/map/panels/gps_clock.h"
#include "hmi/screens/map/road_shields.h"
#include "hmi/screens/screen_hooks.h"
#include "hmi/toolkit/app_context.h"
#include "hmi/toolkit/config_values.h"
#include "hmi/toolkit/packs/resource_pack.h"
#include "hmi/toolkit/packs/skin_tables.h"
#include "hmi/toolkit/screens/screens.h"
#include "hmi/toolkit/skins/map_screen_images.h"
#include "hmi/toolkit/sys_wrappers.h"
#include "hmi/toolkit/widgets/volume_slider.h"
#include "platform/platform.h"

namespace {

// Both bars keep a flag and a start tick here. The flag decides drawing and hit tests, the tick
// drives the auto-hide, and callers can change one without the other through gvm_hmi_map_bars.
gvm_map_bars g_bars{};

// Eight steps from 0 reach 65528, so a ninth, clamped to 65535, is needed for full volume; going
// down from 65535, eight steps leave 7 and the ninth gives 0.
constexpr int32_t k_volume_step = 8191;
constexpr int32_t k_volume_max = 65535;
constexpr int k_key_up = 2, k_key_down = 3, k_key_volume_up = 16, k_key_volume_down = 17;

// The tick, never 0 (0 marks a bar never touched).
uint32_t now() {
    const uint32_t t = plat_tick_ms();
    return t == 0 ? 1 : t;
}

// A bar's auto-hide: 1 when it was hidden now.
int auto_hide(uint16_t& shown, uint32_t& time) {
    // Both must be clear to skip the check: a bar whose flag alone was cleared, as the main map's
    // Back key does, still runs out here and returns 1 once.
    if (!shown && time == 0) return 0;
    // The unsigned difference stays right when the tick wraps: from 0xFFFFFFF0 to 0x10 is 32 ms.
    if (static_cast<uint32_t>(plat_tick_ms() - time) <= GVM_MAP_BAR_MS) return 0;
    shown = 0;
    time = 0;
    return 1;
}

// With left 10 and width 5 it holds x from 11 to 15; a zero width or height holds no point.
struct area {
    int left, top, width, height;
    // The left edge itself lies outside, the right edge inside.
    bool holds(int x, int y) const { return left < x && x <= left + width && top < y && y <= top + height; }
};

area of_image(int x, int y, int image) {
    const gvm_skin_image size = gvm_hmi_skin_image(image);
    return {x, y, size.width, size.height};
}

// Only the low 16 bits of present count; a missing context or route view means no route.
bool route_exists() {
    const gvm_app_context* ctx = gvm_hmi_get_app_context();
    const auto* view = ctx ? static_cast<const gvm_rp_route_view*>(ctx->route_view) : nullptr;
    return view && (view->present & 0xFFFF) != 0;
}

}  // namespace

gvm_map_bars& gvm_hmi_map_bars() { return g_bars; }

// Hiding also clears the tick, so the auto-hide does not report this bar again; showing a bar that
// is already up restarts its time.
void gvm_hmi_set_volume_bar_visible(int shown) {
    g_bars.volume_shown = shown ? 1 : 0;
    g_bars.volume_time = shown ? now() : 0;
}

void gvm_hmi_hide_volume_bar() { gvm_hmi_set_volume_bar_visible(0); }

// The argument is ignored; the bar's time starts again and the settings are saved whether or not
// the bar is shown.
void gvm_hmi_volume_bar_touched(int) {
    g_bars.volume_time = now();
    gvm_hmi_screens_save(2);
}

int gvm_hmi_volume_bar_auto_hide() { return auto_hide(g_bars.volume_shown, g_bars.volume_time); }

void gvm_hmi_volume_save_and_beep() {
    gvm_hmi_screens_save(2);
    gvm_hmi_play_beep();
}

// Returns 1 when the bar used up the key and 0 when the screen must handle it, so a screen calls
// this before its own key handling, as the main map does. Keys 0 and 1 only close the bar.
int gvm_hmi_volume_bar_key(const gvm_input_event* ev) {
    if (!g_bars.volume_shown || !ev) return 0;
    gvm_settings* s = gvm_hmi_get_settings();
    const int key = ev->key;
    if (key == 0 || key == 1) {
        gvm_hmi_hide_volume_bar();
        return 1;
    }
    // These keys keep their meaning on the screen while the bar is up. A key that is neither
    // listed here nor a volume key, such as 13, is used up: the unchanged volume is saved again
    // with a beep, and the bar's time is not restarted.
    if ((key >= 4 && key <= 12) || key == 14 || (key >= 54 && key <= 59)) return 0;
    if (!s) return 1;
    int32_t volume = s->volume;
    if (key == k_key_up || key == k_key_volume_up) {
        // Clamped at the top: 60000 + 8191 would be 68191 and becomes 65535.
        volume = volume + k_volume_step > k_volume_max ? k_volume_max : volume + k_volume_step;
        g_bars.volume_time = now();
    } else if (key == k_key_down || key == k_key_volume_down) {
        volume = volume - k_volume_step < 0 ? 0 : volume - k_volume_step;
        g_bars.volume_time = now();
    }
    s->volume = volume;
    gvm_hmi_set_volume(volume);
    // Mute follows the volume: stepping down to 0 sets it, and any step that leaves a volume above
    // 0 clears it.
    s->mute = volume == 0 ? 1 : 0;
    gvm_hmi_volume_save_and_beep();
    return 1;
}

// The bar at the volume bar's place, its knob on the knob's travel (volume
// 0 at the bottom, 65535 at the top: the track the pen reads), the speaker
// or the muted speaker at the bar's bottom left.
void gvm_hmi_draw_volume_bar() {
    if (gvm_hmi_config().fixed_toolbar != 0 || !g_bars.volume_shown) return;
    const auto& H = gvm_hmi_layout_set().MapHotAreasLayout;
    const int slot = gvm_hmi_screen_slot();
    const gvm_skin_image bar = gvm_hmi_skin_image(GVM_SKIN_VOLUME_BAR);
    // The bar is drawn first because the knob and the speaker lie over it.
    gvm_hmi_draw_overlay_image(bar, H.volume_zone_x, H.volume_zone_y, slot);
    const gvm_settings* s = gvm_hmi_get_settings();
    const int y = gvm_hmi_volume_knob_at(s ? s->volume : 0, H.knob_bottom, H.knob_top);
    gvm_hmi_draw_overlay_image(gvm_hmi_skin_image(GVM_SKIN_VOLUME_KNOB), H.knob_x, y, slot);
    const gvm_skin_image speaker =
        gvm_hmi_skin_image(s && s->mute == 1 ? GVM_SKIN_VOLUME_MUTED : GVM_SKIN_VOLUME_SPEAKER);
    // Aligns the bottom edges: with the zone at y 100, a bar 200 high and a speaker 30 high, the
    // speaker starts at 270.
    gvm_hmi_draw_overlay_image(speaker, H.volume_zone_x, H.volume_zone_y + bar.height - speaker.height, slot);
}

void gvm_hmi_show_zoom_bar(int shown) {
    g_bars.zoom_shown = shown ? 1 : 0;
    g_bars.zoom_time = shown ? now() : 0;
}

void gvm_hmi_hide_zoom_bar() { gvm_hmi_show_zoom_bar(0); }
int gvm_hmi_is_zoom_bar_shown() { return g_bars.zoom_shown; }

// Subtracting both offsets maps the three zoom step buttons to 0 to 2. Pressing one shows the bar
// or restarts its time; start comes back unchanged for every index.
int gvm_hmi_check_zoom_bar_button(int start, int index) {
    const int step = index - start - GVM_MAP_BUTTON_ZOOM_STEP;
    if (step >= 0 && step < 3) gvm_hmi_show_zoom_bar(1);
    return start;
}

int gvm_hmi_zoom_bar_auto_hide() { return auto_hide(g_bars.zoom_shown, g_bars.zoom_time); }

// The zoom key mode: 0 makes the zoom keys step with the zoom bar shown
// (gvm_hmi_zoom_step_by_key), another value the plain scale step
// (gvm_hmi_step_map_scale).  No screen or setting changes it.
namespace {
uint16_t g_zoom_key_mode = 0;
}  // namespace

uint16_t& gvm_hmi_zoom_key_mode() { return g_zoom_key_mode; }
int gvm_hmi_zoom_key_mode_value() { return g_zoom_key_mode; }

// Moves the scale level by one within 0 to GVM_MAX_SCALE_LEVEL and beeps instead when it is
// already at the end. Unlike gvm_hmi_step_map_scale it neither looks at the auto zoom nor saves.
void gvm_hmi_zoom_step_by_key(int down) {
    gvm_settings* s = gvm_hmi_get_settings();
    const bool was_hidden = g_bars.zoom_shown == 0;
    gvm_hmi_show_zoom_bar(1);
    // A bar that was hidden is drawn before the level changes, so it first appears with the old
    // level.
    if (was_hidden) gvm_hmi_draw_current_and_wait();
    if (!s) return;
    if (down && s->scale_level > 0)
        --s->scale_level;
    else if (!down && s->scale_level < GVM_MAX_SCALE_LEVEL)
        ++s->scale_level;
    else
        gvm_hmi_play_beep();
    // Taken again after the drawing above, so the time spent there does not shorten the bar's
    // stay.
    g_bars.zoom_time = now();
}

// Returns 1 while a further step is possible, not whether the level changed: from level 1 down,
// the level becomes 0, it beeps and returns 0; the next call returns 0 without a beep.
int gvm_hmi_step_map_scale(int down) {
    gvm_settings* s = gvm_hmi_get_settings();
    if (!s) return 0;
    gvm_auto_zoom_state& z = gvm_hmi_auto_zoom_state();
    const int16_t limit = down ? 0 : GVM_MAX_SCALE_LEVEL;
    if (down ? s->scale_level < 1 : s->scale_level >= GVM_MAX_SCALE_LEVEL) return 0;
    // While the auto zoom is active the level stays as it is, though the call still returns 1;
    // otherwise the saved level is kept equal to the new one.
    if (z.active == 0) {
        s->scale_level = static_cast<int16_t>(s->scale_level + (down ? -1 : 1));
        z.saved_level = s->scale_level;
    }
    if (gvm_hmi_config().immediate_save != 0) gvm_hmi_screens_save(2);
    if (s->scale_level == limit) {
        gvm_hmi_play_beep();
        return 0;
    }
    return 1;
}

// Tells which area a pen-down hits. The areas are tested in a fixed order and the first match
// wins, so moving a test changes the result where areas overlap.
int gvm_hmi_hit_test_map_hot_areas(const gvm_input_event* ev) {
    if (!ev || ev->type != GVM_INPUT_PEN_DOWN || gvm_gps_dead_reckoning_active() || !gvm_hmi_is_map_screen())
        return GVM_HOT_NONE;
    int approach = 0;
    const int panel = gvm_hmi_prepare_junction_panel(&approach);
    const gvm_layout_set& L = gvm_hmi_layout_set();
    const auto& B = L.MapButtonsLayout;
    const int x = ev->x, y = ev->y;
    if (of_image(B.zoom_bar_x, B.zoom_bar_y, GVM_SCALE_FIRST[0]).holds(x, y)) return GVM_HOT_ZOOM_BAR;
    // The step pictures take the pen only while the bar is shown.
    if (g_bars.zoom_shown) {
        static constexpr int k_codes[3] = {GVM_HOT_ZOOM_STEP_1, GVM_HOT_ZOOM_STEP_2, GVM_HOT_ZOOM_STEP_3};
        static constexpr int k_images[3] = {11680, 13616, 13568};
        for (int k = 0; k < 3; ++k)
            if (of_image(B.zoom_step_x[k], B.zoom_step_y[k], k_images[k]).holds(x, y)) return k_codes[k];
    }
    const gvm_rect& ticker = gvm_hmi_ticker_hot_rect();
    if (area{ticker.left, ticker.top, ticker.right - ticker.left, ticker.bottom - ticker.top}.holds(x, y) &&
        ticker.right > ticker.left && ticker.bottom > ticker.top)
        return GVM_HOT_TICKER;
    const auto& H = L.MapHotAreasLayout;
    // The clock takes the pen only when the junction panel call reported an approach, the case in
    // which the guidance areas below are off.
    if (approach) {
        const gvm_clock_place clock = gvm_hmi_gps_clock_place();
        if (area{clock.x, clock.y, H.status_width, H.status_height}.holds(x, y)) return GVM_HOT_CLOCK;
    }
    const bool guided = route_exists() && gvm_hmi_is_car_map_screen() &&
                        gvm_hmi_get_current_screen() != GVM_SCREEN_TRACK_MAP && approach == 0 && panel == 0;
    const auto& S = L.StatusLineLayout;
    const int digit_height = gvm_hmi_skin_image(GVM_SKIN_DIGITS).height;
    // The zone runs from zone_top to the bottom of the digits: with zone_top 200, box_y 210 and
    // digits 20 high it is 30 high and ends at 230.
    if (area{S.box_x, S.zone_top, S.box_width, S.box_y + digit_height - S.zone_top}.holds(x, y) && guided)
        return GVM_HOT_REMAINING;
    const bool maneuver = area{H.turn_box_x, H.turn_box_y, H.turn_box_width, H.turn_box_height}.holds(x, y) ||
                          area{H.turn_icon_x, H.turn_icon_y, 0, 0}.holds(x, y);
    if (maneuver && guided) return GVM_HOT_MANEUVER;
    if (of_image(B.volume_x, B.volume_y, 1808).holds(x, y)) return GVM_HOT_VOLUME_BUTTON;
    if (g_bars.volume_shown && gvm_hmi_config().fixed_toolbar == 0) {
        const auto& W = L.MapWindowLayout;
        // The strip shares its corner and height with the whole bar, so it has to be tested first.
        // Only a hit on the strip restarts the bar's time here.
        if (area{H.volume_zone_x, H.volume_zone_y, W.volume_strip_width, W.volume_bar_height}.holds(x, y)) {
            g_bars.volume_time = now();
            return GVM_HOT_VOLUME_STRIP;
        }
        if (area{H.volume_zone_x, H.volume_zone_y, W.volume_bar_width, W.volume_bar_height}.holds(x, y))
            return GVM_HOT_VOLUME_BAR;
    }
    return GVM_HOT_NONE;
}
