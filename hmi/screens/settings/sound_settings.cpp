// The sound settings 770703, on three pages of working copies: the volume
// slider and mute, the announcement distance (page 1), the GPS, camera and
// bracketed-name announcements (page 2), the facility announcements (page
// 3).  Only the volume reaches the device at once; OK writes the copies,
// applies the option string and saves with mask 3, every other way out
// gives the device the stored volume back.  The volume drag serves the map
// screens' volume bar too.
#include <algorithm>
#include <cstdint>

#include "device/card/card_watch.h"
#include "device/customer/customer.h"
#include "device/voice/voice_output.h"
#include "engine/render/3d/transitions.h"
#include "hmi/layout/layout.h"
#include "hmi/screens/map/map_buttons.h"
#include "hmi/screens/map/map_cursor.h"
#include "hmi/screens/map/map_parts.h"
#include "hmi/screens/settings/room_state.h"
#include "hmi/screens/settings/settings_images.h"
#include "hmi/screens/settings/settings_screens.h"
#include "hmi/screens/settings/skin_buttons.h"
#include "hmi/toolkit/app_context.h"
#include "hmi/toolkit/config_values.h"
#include "hmi/toolkit/packs/resource_pack.h"
#include "hmi/toolkit/screens/screen_drawing.h"
#include "hmi/toolkit/screens/screen_trace.h"
#include "hmi/toolkit/screens/screens.h"
#include "hmi/toolkit/sys_wrappers.h"
#include "hmi/toolkit/widgets/button_screen.h"
#include "hmi/toolkit/widgets/buttons.h"
#include "hmi/toolkit/widgets/key_focus.h"
#include "hmi/toolkit/widgets/text_box.h"
#include "hmi/toolkit/widgets/volume_slider.h"

namespace {

// Returned as the next screen it means "stay here"; the volume drag also compares the current
// screen with it to tell the flat slider from the map's upright bar.
constexpr int32_t k_screen = 770703;
// The values are the buttons' places in the list, and some loops run over stretches of them
// (k_prev to k_cancel, k_track to k_mute_mark, k_distance_text to k_distance_box, k_p3_caption to
// k_p3_mark_2). A button put inside such a stretch is enabled along with it.
enum : int {
    k_prev,
    k_next,
    k_ok,
    k_cancel,
    k_hidden,
    k_track,
    k_thumb,
    k_mute_text,
    k_mute_mark,
    k_voice_text_0,
    k_voice_text_1,
    k_voice_mark_0,
    k_voice_mark_1,
    k_distance_text,
    k_distance_mark,
    k_shorter,
    k_longer,
    k_distance_box,
    k_gps_text,
    k_gps_mark,
    k_camera_text,
    k_camera_mark,
    k_p3_caption,
    k_p3_text_0,
    k_p3_text_1,
    k_p3_text_2,
    k_p3_mark_0,
    k_p3_mark_1,
    k_p3_mark_2,
    k_bracket_text,
    k_bracket_mark,
    k_camera10_text,
    k_camera10_mark,
    k_button_count
};
static_assert(k_button_count == GVM_SOUND_SETTINGS_BUTTONS);

constexpr int32_t k_effect_close = 5;
constexpr uint32_t k_save_all = 3;
constexpr int32_t k_volume_max = 65535;
// Eight steps up from 0 give 65528; the ninth is clamped to 65535.
constexpr int32_t k_volume_step = 8191;
constexpr int k_key_lower = 4, k_key_raise = 5, k_key_next_page = 16, k_key_prev_page = 17;
// The option characters of this screen (offsets into the option string).
constexpr int k_char_facility_2 = 0, k_char_facility_1 = 1, k_char_facility_0 = 2, k_char_bracket = 3,
              k_char_camera10 = 4, k_char_camera = 5, k_char_gps = 9, k_char_distance = 10, k_char_distance_b = 11;
// Indexed by the copies' distance. The order must match k_distance_texts and the indices
// gvm_hmi_prompt_distance_index returns.
constexpr int32_t k_distances_km[3] = {2, 5, 10};
constexpr const char16_t* k_distance_texts[3] = {u"2km", u"5km", u"10km"};
constexpr int k_distance_size = 3;
// The pen may land this many pixels outside the track's ends.
constexpr int k_track_slack = 2;
// The drag: the working volume follows the pen this often; the loop waits
// this long for input before it looks again.
constexpr uint32_t k_drag_follow_ms = 150;
constexpr uint32_t k_drag_wait_ms = 20;

// What the buttons change until OK. The options are held as the numbers 0 and 1, which lets the
// actions flip them with an exclusive or; the characters '0' and '1' exist only in the stored
// string.
struct copies {
    uint32_t volume = 0;  // 0..65535 (the drag's variable)
    uint8_t mute = 0;
    int16_t voice = 0;  // 1 the synthesized voice, 0 recorded phrases
    uint8_t option[12] = {};
    int16_t distance = 0;  // 0 2 km, 1 5 km, 2 10 km
};

// All the screen's state between calls. A null list.first means that nothing is laid out yet, and
// the draw function then does it.
struct screen_state {
    gvm_button_list list{0, nullptr};
    int32_t caller = 0;
    int32_t param = 0;
    int focus = k_cancel;
    int pressed = -1;
    int page = 1;
    bool open = false;  // the working copies are live
    copies c;
};
screen_state g;

void draw_now() { gvm_hmi_sound_settings_draw(nullptr); }

// Takes 64 bits so that a step below 0 or a large unsigned value is still whole when it is
// clamped, before the narrowing.
int32_t clamp_volume(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, 0, k_volume_max)); }

void set_state(int index, uint8_t state) {
    if (gvm_button* b = gvm_hmi_button(index)) b->state = state;
}

// Lifts only the static state and keeps every other one. The page set-up runs on each draw, so
// setting NORMAL outright would wipe whatever state a button is in at that moment.
void back_from_static(int index) {
    gvm_button* b = gvm_hmi_button(index);
    if (b && b->state == GVM_BUTTON_DISABLED) b->state = GVM_BUTTON_NORMAL;
}

// Separate from the state: the track and the distance box are static yet enabled on page 1, while
// buttons of other pages are not enabled at all.
void enable(int index, bool on = true) {
    if (gvm_button* b = gvm_hmi_button(index)) b->enabled = on ? 1 : 0;
}

// Decides whether page 2 has its camera row. Without the row the camera option is still copied in
// and written back as it was.
bool listed() { return gvm_hmi_map_data_is_listed() != 0; }

bool no_slider() { return gvm_hmi_config().fixed_toolbar != 0; }

// The type-10 camera option can be chosen only while camera alerts are on.
void camera10_choosable(bool on) {
    set_state(k_camera10_text, on ? GVM_BUTTON_NORMAL : GVM_BUTTON_DISABLED);
    set_state(k_camera10_mark, on ? GVM_BUTTON_NORMAL : GVM_BUTTON_DISABLED);
}

// Fills the copies from the stored settings, except the voice, which the enter function takes from
// the navigation state. Without settings the copies keep their values.
void take_copies() {
    const gvm_settings* s = gvm_hmi_get_settings();
    if (!s) return;
    copies& c = g.c;
    c.volume = static_cast<uint32_t>(clamp_volume(s->volume));
    c.mute = s->mute == 1 ? 1 : 0;
    // Any character other than '1' counts as off. The second distance character is not read; it is
    // set from the first below.
    for (int i : {k_char_facility_2, k_char_facility_1, k_char_facility_0, k_char_bracket, k_char_camera10,
                  k_char_camera, k_char_gps, k_char_distance})
        c.option[i] = s->option_string[i] == '1' ? 1 : 0;
    // Keeps the rule that the type-10 option is never on without the camera option, even if the
    // stored string says so.
    if (c.option[k_char_camera] == 0) c.option[k_char_camera10] = 0;
    c.option[k_char_distance_b] = c.option[k_char_distance];
    // A stored 5 gives index 1 and 10 gives index 2; any other distance gives 0, so it shows as 2
    // km and OK stores it as 2.
    c.distance = static_cast<int16_t>(gvm_hmi_prompt_distance_index(s->prompt_distance_km));
}

// The option string's characters this screen writes, in the order written.
constexpr int k_written[] = {k_char_camera,     k_char_gps,        k_char_bracket,  k_char_camera10,  k_char_facility_2,
                             k_char_facility_1, k_char_facility_0, k_char_distance, k_char_distance_b};

int32_t leave() {
    gvm_3d_request_transition(k_effect_close);
    // Tells the input function that this way out has already settled the volume. Left true after
    // OK, it would make the input function call the restore a second time.
    g.open = false;
    if (g.caller == GVM_SCREEN_SETTINGS_MENU) {
        gvm_hmi_settings_menu_layout();
        return GVM_SCREEN_SETTINGS_MENU;
    }
    return gvm_hmi_goto_screen(k_screen, g.caller);
}

// The track's step in volume units per pixel, 0 where the track is too
// short or too long to map (the slider is then off).
int32_t slider_step() {
    const auto& L = gvm_hmi_layout_set().SoundSettingsLayout;
    // The order of the ends is tested first, so an empty or reversed track never reaches the step
    // calculation.
    return L.slider_max_x > L.slider_min_x ? gvm_hmi_volume_track_step(L.slider_min_x, L.slider_max_x) : 0;
}

void volume_to_device_and_save(int32_t volume) {
    gvm_hmi_set_volume(volume);
    gvm_hmi_volume_save_and_beep();
}

}  // namespace

// An index into k_distances_km; any distance other than 5 or 10 counts as 2 km.
int gvm_hmi_prompt_distance_index(int32_t km) { return km == 5 ? 1 : km == 10 ? 2 : 0; }

// Gives -1 where the track cannot be mapped, so a caller has to test for it before using the
// result as a volume.
int32_t gvm_hmi_volume_slider_volume(int x) {
    const auto& L = gvm_hmi_layout_set().SoundSettingsLayout;
    return slider_step() ? gvm_hmi_volume_at(x, L.slider_min_x, L.slider_max_x) : -1;
}

// Places the buttons of all three pages at once; the page set-up at the end picks those in use. It
// reads the page and the camera option, so both must be set before the call.
int gvm_hmi_sound_settings_layout() {
    gvm_hmi_clear_buttons();
    g.list = {k_button_count, gvm_hmi_button(0)};
    const auto& L = gvm_hmi_layout_set().SoundSettingsLayout;
    // Copies of the positions, because the rows may be moved below and the layout set itself must
    // stay as it is.
    gvm_layout_xy mute = L.mute_text, mute_mark = L.mute_mark, distance = L.distance_text,
                  distance_mark = L.distance_mark, shorter = L.distance_shorter, longer = L.distance_longer,
                  box = L.distance_box;
    if (no_slider()) {
        // Without the slider the rows below it move up one row each.
        mute.y = mute_mark.y = L.slider_track.y;
        // Each row takes the layout's own height of the row above, not the moved one. With the
        // track at 100, mute at 150 and distance at 200, mute goes to 100, distance to 150 and the
        // chooser to 200.
        distance.y = distance_mark.y = L.mute_text.y;
        shorter.y = longer.y = box.y = L.distance_text.y;
    }
    // One entry for each button but k_hidden, which gets no place or image.
    const struct {
        int index;
        gvm_layout_xy at;
        int image;
        bool own_disabled;
    } k_places[] = {
        {k_prev, L.page_prev, 9600, true},
        {k_next, L.page_next, 9632, true},
        {k_ok, L.ok, 9408, true},
        {k_cancel, L.cancel, 9440, true},
        {k_track, L.slider_track, GVM_SKIN_VOLUME_TRACK, false},
        {k_thumb, {L.slider_min_x, L.slider_thumb_y}, GVM_SKIN_VOLUME_THUMB, false},
        {k_mute_text, mute, 10000, true},
        {k_mute_mark, mute_mark, GVM_SKIN_TICK, false},
        {k_voice_text_0, L.voice_text[0], 9936, false},
        {k_voice_text_1, L.voice_text[1], 9968, false},
        {k_voice_mark_0, L.voice_mark[0], GVM_SKIN_RADIO, false},
        {k_voice_mark_1, L.voice_mark[1], GVM_SKIN_RADIO, false},
        {k_distance_text, distance, 10080, true},
        {k_distance_mark, distance_mark, GVM_SKIN_TICK, false},
        {k_shorter, shorter, 9760, true},
        {k_longer, longer, 9792, true},
        {k_distance_box, box, GVM_SKIN_DISTANCE_BOX, false},
        {k_gps_text, L.p2_text[0], 10120, true},
        {k_gps_mark, L.p2_mark[0], GVM_SKIN_TICK, false},
        {k_camera_text, L.p2_text[1], 15488, true},
        {k_camera_mark, L.p2_mark[1], GVM_SKIN_TICK, false},
        {k_p3_caption, L.p3_caption, 10112, false},
        {k_p3_text_0, L.p3_text[0], 16184, true},
        {k_p3_text_1, L.p3_text[1], 16216, true},
        {k_p3_text_2, L.p3_text[2], 16248, true},
        {k_p3_mark_0, L.p3_mark[0], GVM_SKIN_TICK, false},
        {k_p3_mark_1, L.p3_mark[1], GVM_SKIN_TICK, false},
        {k_p3_mark_2, L.p3_mark[2], GVM_SKIN_TICK, false},
        {k_bracket_text, L.p2_text[2], 20576, true},
        {k_bracket_mark, L.p2_mark[2], GVM_SKIN_TICK, false},
        {k_camera10_text, L.p2_text[3], 20608, true},
        {k_camera10_mark, L.p2_mark[3], GVM_SKIN_TICK, false},
    };
    for (const auto& p : k_places)
        gvm_hmi_place_skin_button(gvm_hmi_button(p.index), p.at.x, p.at.y, p.image, p.own_disabled);
    // The thumb's top: half a mark's height under the layout's value.
    gvm_button* thumb = gvm_hmi_button(k_thumb);
    const int16_t drop = static_cast<int16_t>(gvm_hmi_skin_image(GVM_SKIN_RADIO).height / 2);
    // Both edges move by the same amount, so the height stays. For a mark 24 pixels high that is
    // 12 pixels down, and the pen's band follows because it is taken from these edges.
    thumb->top = static_cast<int16_t>(thumb->top + drop);
    thumb->bottom = static_cast<int16_t>(thumb->bottom + drop);
    // Static: the track, the distance box, page 3's caption; never shown:
    // button 4 and the voice kind's texts and marks.
    for (int i : {k_track, k_distance_box, k_p3_caption}) set_state(i, GVM_BUTTON_DISABLED);
    // The page set-up turns everything off and enables none of these five, so they stay off on
    // every page.
    for (int i : {k_hidden, k_voice_text_0, k_voice_text_1, k_voice_mark_0, k_voice_mark_1}) {
        set_state(i, GVM_BUTTON_DISABLED);
        enable(i, false);
    }
    // The page set-up does not touch the state of these two buttons, so it has to be worked out
    // from the copies after each placing.
    camera10_choosable(g.c.option[k_char_camera] == 1);
    gvm_hmi_sound_settings_enable_page(g.page);
    return k_button_count;
}

// Turns all buttons off, then on again those of the page, and moves the focus where it cannot
// stay. It runs on layout, page turn and every draw, so it must give the same result when
// repeated.
void gvm_hmi_sound_settings_enable_page(int page) {
    // Out-of-range pages go to the nearest end: 0 becomes 1 and 4 becomes 3.
    g.page = page < 1 ? 1 : page > 3 ? 3 : page;
    for (int i = 0; i < k_button_count; ++i) enable(i, false);
    if (g.page == 1) {
        // On the first page the previous arrow stays visible but static, so a focus resting on it
        // moves over to the next arrow. Page 3 does the same the other way round.
        set_state(k_prev, GVM_BUTTON_DISABLED);
        back_from_static(k_next);
        if (g.focus == k_prev) g.focus = k_next;
        // With the fixed toolbar the track and the thumb are left out and only the mute row is
        // enabled from this stretch.
        for (int i = k_track; i <= k_mute_mark; ++i) enable(i, !(no_slider() && (i == k_track || i == k_thumb)));
        for (int i = k_distance_text; i <= k_distance_box; ++i) enable(i);
    } else if (g.page == 2) {
        back_from_static(k_prev);
        back_from_static(k_next);
        for (int i : {k_gps_text, k_gps_mark, k_bracket_text, k_bracket_mark, k_camera10_text, k_camera10_mark})
            enable(i);
        if (listed()) {
            enable(k_camera_text);
            enable(k_camera_mark);
        }
    } else {
        set_state(k_next, GVM_BUTTON_DISABLED);
        back_from_static(k_prev);
        if (g.focus == k_next) g.focus = k_prev;
        for (int i = k_p3_caption; i <= k_p3_mark_2; ++i) enable(i);
    }
    // These four belong to every page. They must be on again before the focus check below, which
    // would otherwise take the focus off them.
    for (int i = k_prev; i <= k_cancel; ++i) enable(i);
    // The chooser follows the announcement-distance option; the box itself
    // only shows the distance and stays static.
    for (int i : {k_shorter, k_longer}) {
        if (g.c.option[k_char_distance] == 1)
            back_from_static(i);
        else
            set_state(i, GVM_BUTTON_DISABLED);
    }
    // Comes last, when the page's buttons are settled. With the focus on the mute mark, a turn to
    // page 2 finds that button off and puts the focus on cancel.
    if (g.focus >= 0 && g.focus < k_button_count && gvm_hmi_button(g.focus)->enabled == 0) g.focus = k_cancel;
}

// Sets the ticks from the copies. The actions change only the copies, so this has to run before
// each drawing for a change to show.
void gvm_hmi_sound_settings_marks() {
    const copies& c = g.c;
    gvm_hmi_set_select_mark(k_mute_mark, c.mute == 1, 0);
    gvm_hmi_set_select_mark(k_distance_mark, c.option[k_char_distance] == 1, 0);
    gvm_hmi_set_select_mark(k_gps_mark, c.option[k_char_gps] == 1, 0);
    if (listed()) gvm_hmi_set_select_mark(k_camera_mark, c.option[k_char_camera] == 1, 0);
    // The facility names count against the rows, but the offsets agree: row 0 shows character 0,
    // row 1 character 1 and row 2 character 2. The actions pair them the same way.
    gvm_hmi_set_select_mark(k_p3_mark_0, c.option[k_char_facility_2] == 1, 0);
    gvm_hmi_set_select_mark(k_p3_mark_1, c.option[k_char_facility_1] == 1, 0);
    gvm_hmi_set_select_mark(k_p3_mark_2, c.option[k_char_facility_0] == 1, 0);
    gvm_hmi_set_select_mark(k_bracket_mark, c.option[k_char_bracket] == 1, 0);
    gvm_hmi_set_select_mark(k_camera10_mark, c.option[k_char_camera10] == 1, 0);
}

void gvm_hmi_volume_thumb_place() {
    const auto& L = gvm_hmi_layout_set().SoundSettingsLayout;
    gvm_button* thumb = gvm_hmi_button(k_thumb);
    // The position comes from the working volume, so each redraw during a drag moves the thumb. On
    // a track that cannot be mapped the thumb stays at the left end.
    const int x = slider_step() ? gvm_hmi_volume_knob_at(g.c.volume, L.slider_min_x, L.slider_max_x) : L.slider_min_x;
    // Keeps the distance between the edges: a thumb from 40 to 60 placed at 100 ends at 120.
    const int width = thumb->right - thumb->left;
    thumb->left = static_cast<int16_t>(x);
    thumb->right = static_cast<int16_t>(x + width);
}

void gvm_hmi_sound_settings_enter() {
    g.page = 1;
    const gvm_nav_state* nav = gvm_hmi_get_nav_state();
    // Without the voice switch or the navigation state the copy keeps its earlier value.
    if (gvm_snd_tts_switch && nav) g.c.voice = nav->tts_voice == 1 ? 1 : 0;
    gvm_settings* s = gvm_hmi_get_settings();
    // In volume mode 0 the device's present volume becomes the stored one. This must come before
    // the copies are taken, and it makes cancel go back to the volume found on entry.
    if (s && gvm_hmi_config().volume_mode == 0) s->volume = clamp_volume(gvm_hmi_get_volume());
    take_copies();
    g.focus = k_cancel;
    g.open = true;
    gvm_hmi_sound_settings_layout();
}

void gvm_hmi_sound_settings_enter_from(int32_t caller, int32_t param) {
    gvm_hmi_trace_opened(k_screen, caller, param);
    // The screen leave() goes back to.
    g.caller = caller;
    g.param = param;
    gvm_hmi_sound_settings_enter();
}

// Back from a common key's screen or a turn of the display: laid out
// again, the copies kept.
void gvm_hmi_sound_settings_resume(int32_t) {
    gvm_hmi_sound_settings_layout();
    // The input function clears this on the way to another screen. Unless it is set again, a later
    // way out other than OK or cancel would not give the stored volume back.
    g.open = true;
}

void gvm_hmi_sound_settings_restore_volume() {
    if (const gvm_settings* s = gvm_hmi_get_settings()) gvm_hmi_set_volume(s->volume);
}

// Writes the copies into the settings and the navigation state, then passes them on. If either is
// missing nothing at all is written, not even the volume.
void gvm_hmi_sound_settings_apply() {
    gvm_settings* s = gvm_hmi_get_settings();
    gvm_nav_state* nav = gvm_hmi_get_nav_state();
    if (!s || !nav) return;
    copies& c = g.c;
    // Both tests compare the old voice with the chosen one, so they must run before the navigation
    // state is overwritten. Only a real change reaches the voice output.
    if (nav->tts_voice == 1 && c.voice == 0) gvm_snd_set_tts_voice(0);
    if (nav->tts_voice == 0 && c.voice == 1) gvm_snd_set_tts_voice(s->tts_dialect);
    if (gvm_snd_tts_switch) nav->tts_voice = c.voice;
    s->mute = c.mute;
    c.option[k_char_distance_b] = c.option[k_char_distance];
    // Writes only the nine characters in k_written; offsets 6 to 8, for instance, keep what is
    // stored.
    for (int i : k_written) s->option_string[i] = c.option[i] == 1 ? '1' : '0';
    s->prompt_distance_km = k_distances_km[std::clamp<int>(c.distance, 0, 2)];
    // Runs after the string is written, since it is handed the stored string and not the copies.
    // The hook may be unset.
    if (const auto apply = gvm_hmi_settings_screen_hooks().apply_display_options) apply(s->option_string);
    s->volume = clamp_volume(c.volume);
    gvm_hmi_set_volume(s->volume);
    // Last, when every setting above has its new value.
    if (const auto save = gvm_hmi_settings_screen_hooks().save_params) save(k_save_all);
}

// Carries out one button and returns the next screen. A text and its mark share a case, so either
// one flips the option; apart from OK and cancel nothing here touches the stored settings.
int32_t gvm_hmi_sound_settings_action(int button) {
    copies& c = g.c;
    switch (button) {
        case k_prev:
        case k_next:
            // The page keys call this directly, past the static state of the arrows, so the ends
            // are tested here as well.
            if ((button == k_prev && g.page > 1) || (button == k_next && g.page < 3)) {
                gvm_hmi_set_full_redraw(1);
                gvm_hmi_sound_settings_enable_page(g.page + (button == k_next ? 1 : -1));
            }
            return k_screen;
        case k_ok:
            gvm_hmi_sound_settings_apply();
            return leave();
        case k_cancel:
            gvm_hmi_sound_settings_restore_volume();
            return leave();
        case k_mute_text:
        case k_mute_mark:
            if (c.mute == 0) {
                c.mute = 1;
            } else {
                c.mute = 0;
                // Turning the sound back on also chooses the synthesized voice; if recorded
                // phrases were in use, OK then switches the voice output.
                c.voice = 1;
            }
            break;
        case k_distance_text:
        case k_distance_mark:
            // Both distance characters change together. The chooser's two buttons follow on the
            // next draw, through the page set-up.
            c.option[k_char_distance] = c.option[k_char_distance] == 1 ? 0 : 1;
            c.option[k_char_distance_b] = c.option[k_char_distance];
            break;
        case k_shorter:
            // Goes round: from 2 km (0) to 10 km (2), otherwise one down. The longer button goes
            // round the other way.
            c.distance = static_cast<int16_t>(c.distance <= 0 ? 2 : c.distance - 1);
            break;
        case k_longer:
            c.distance = static_cast<int16_t>(c.distance >= 2 ? 0 : c.distance + 1);
            break;
        case k_gps_text:
        case k_gps_mark:
            c.option[k_char_gps] ^= 1;
            break;
        case k_camera_text:
        case k_camera_mark:
            c.option[k_char_camera] ^= 1;
            // Turning the camera option off drops the type-10 option too, and turning it on again
            // does not bring it back.
            if (c.option[k_char_camera] == 0) c.option[k_char_camera10] = 0;
            camera10_choosable(c.option[k_char_camera] == 1);
            break;
        case k_p3_text_0:
        case k_p3_mark_0:
            c.option[k_char_facility_2] ^= 1;
            break;
        case k_p3_text_1:
        case k_p3_mark_1:
            c.option[k_char_facility_1] ^= 1;
            break;
        case k_p3_text_2:
        case k_p3_mark_2:
            c.option[k_char_facility_0] ^= 1;
            break;
        case k_bracket_text:
        case k_bracket_mark:
            c.option[k_char_bracket] ^= 1;
            break;
        case k_camera10_text:
        case k_camera10_mark:
            c.option[k_char_camera10] ^= 1;
            break;
        default:
            break;
    }
    return k_screen;
}

// Returns 1 when the key was used up. It acts only with the focus on the thumb of page 1;
// otherwise 0 leaves the key to the common handling.
int gvm_hmi_volume_keys(const gvm_input_event* ev) {
    if (!ev || ev->type != GVM_INPUT_KEY || g.focus != k_thumb || g.page != 1) return 0;
    if (ev->key != k_key_lower && ev->key != k_key_raise) return 0;
    // Reckoned in signed 64 bits, because the volume is unsigned: 3000 lowered by 8191 gives -5191
    // and clamps to 0 instead of wrapping to a huge value.
    const int64_t v = static_cast<int64_t>(g.c.volume) + (ev->key == k_key_raise ? k_volume_step : -k_volume_step);
    g.c.volume = static_cast<uint32_t>(clamp_volume(v));
    volume_to_device_and_save(static_cast<int32_t>(g.c.volume));
    return 1;
}

// A touch beside the thumb makes the volume jump there, a touch on it starts the drag, and one
// outside the band or beyond the ends does nothing.
void gvm_hmi_volume_slider_pen(gvm_input_event* ev) {
    if (!ev || ev->type != GVM_INPUT_PEN_DOWN || g.page != 1 || no_slider()) return;
    const auto& L = gvm_hmi_layout_set().SoundSettingsLayout;
    const int32_t step = slider_step();
    if (step == 0) return;
    const gvm_button* thumb = gvm_hmi_button(k_thumb);
    const gvm_button* track = gvm_hmi_button(k_track);
    // The band: the rows of the track and the thumb.
    const int top = std::min(track->top, thumb->top), bottom = std::max(track->bottom, thumb->bottom);
    if (ev->y < top || ev->y > bottom) return;
    const int width = thumb->right - thumb->left + 1;
    const int thumb_x = gvm_hmi_volume_knob_at(g.c.volume, L.slider_min_x, L.slider_max_x);
    const int x = ev->x;
    // The right end reaches a thumb's width further, as the track's ends are positions of the
    // thumb's left edge. For a track from 40 to 240 and a thumb 20 wide at 100, touches at 38 to
    // 100 and 120 to 262 jump, and 101 to 119 drag.
    if ((x >= L.slider_min_x - k_track_slack && x <= thumb_x) ||
        (x >= thumb_x + width && x <= L.slider_max_x + width + k_track_slack)) {
        g.c.volume = static_cast<uint32_t>(gvm_hmi_volume_at(x, L.slider_min_x, L.slider_max_x));
    } else if (x > thumb_x && x < thumb_x + width) {
        // The drag moves the working volume itself: the thumb follows.
        gvm_hmi_volume_drag(ev, L.slider_max_x, L.slider_min_x, &g.c.volume);
        g.c.volume = static_cast<uint32_t>(clamp_volume(g.c.volume));
    } else {
        return;
    }
    // With the focus on the thumb the volume keys work right after the touch; the press the button
    // handling may have noted is dropped.
    g.focus = k_thumb;
    g.pressed = -1;
    // Reached after the drag has ended, so a drag sets and saves the volume once and not at every
    // step.
    volume_to_device_and_save(static_cast<int32_t>(g.c.volume));
}

// The drag of a volume thumb until the pen is lifted: every 150 ms the last
// pen position gives the volume (across from `left` to `right` on the
// sound settings, up from `right` to `left` on the map's vertical bar) and
// the screen is drawn again; the lift's position gives the last volume (a
// tap on the thumb moves nothing).  Ends on the lift, a quit request or
// input suspended; waits for input between looks, never spins.
void gvm_hmi_volume_drag(gvm_input_event* ev, int right, int left, uint32_t* volume) {
    if (!ev || !volume) return;
    const bool across = gvm_hmi_get_current_screen() == k_screen;
    const int span = right - left;
    // An empty or reversed track, or one with more pixels than volume units, cannot be mapped.
    if (span <= 0 || span > k_volume_max) return;
    // Across: volume 0 at `left`; up the map's bar: volume 0 at `right`
    // (the bar's bottom).
    const auto map = [&](int px, int py) {
        return across ? gvm_hmi_volume_at(px, left, right) : gvm_hmi_volume_at(py, right, left);
    };
    int x = ev->x, y = ev->y;
    uint32_t last = gvm_sys_get_tick_count();
    for (;;) {
        // Without a window no pen can come up: nothing to follow.
        if (!gvm_hmi_get_main_window() || gvm_hmi_quit_requested() || gvm_hmi_input_suspend > 0) break;
        gvm_polled_event p{GVM_INPUT_NONE, GVM_KEY_NONE, 0, 0};
        const int done = gvm_hmi_poll_input(&p);
        // Only pen events carry a position; after anything else the last one stands.
        if (p.type == GVM_INPUT_PEN_DOWN || p.type == GVM_INPUT_PEN_UP) {
            x = static_cast<int16_t>(p.x);
            y = static_cast<int16_t>(p.y);
        }
        // Tested after the position is taken, so the place of the lift counts for the final
        // volume.
        if (done && p.type == GVM_INPUT_PEN_UP) break;
        // Sleeps only when no input was waiting, so queued pen events are worked off without
        // delay.
        if (p.type == GVM_INPUT_NONE) gvm_hmi_sleep(k_drag_wait_ms);
        const uint32_t now = gvm_sys_get_tick_count();
        // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to 0x90
        // it is 160, enough for a step.
        if (now - last >= k_drag_follow_ms) {
            last = now;
            gvm_hmi_volume_drag_step(volume, map(x, y), !across);
        }
    }
    // Mapping an unmoved pen would shift the volume by where on the thumb it was touched.
    if (x != ev->x || y != ev->y) *volume = static_cast<uint32_t>(map(x, y));
}

// The volume is written before the redraw, which takes the thumb's position from it. For the map's
// bar the bar is also kept visible.
void gvm_hmi_volume_drag_step(uint32_t* volume, int32_t value, int keep_bar) {
    *volume = static_cast<uint32_t>(clamp_volume(value));
    if (keep_bar) gvm_hmi_set_volume_bar_visible(1);
    gvm_hmi_redraw_screen();
}

// Changes the working copy only; the stored mute follows with OK.
void gvm_hmi_sound_screen_set_mute(int flag) { g.c.mute = flag == 1 ? 1 : 0; }

// The volume and page keys are tried first, then the common button handling, and last the slider,
// which sees a pen touch only if the screen is not being left.
int32_t gvm_hmi_sound_settings_input(gvm_input_event* ev) {
    if (!ev) return k_screen;
    if (ev->type == GVM_INPUT_KEY) {
        if (gvm_hmi_volume_keys(ev)) return k_screen;
        if (ev->key == k_key_next_page) return gvm_hmi_sound_settings_action(k_next);
        if (ev->key == k_key_prev_page) return gvm_hmi_sound_settings_action(k_prev);
    }
    gvm_button_screen_choices ch;
    ch.first_entry = k_ok;
    ch.back_button = k_cancel;
    ch.key0_needs_enabled = true;
    ch.common_keys = GVM_COMMON_KEYS_SETTINGS;
    ch.redraw = draw_now;
    // Noted before the handling. OK and cancel clear g.open through leave(), so the restore below
    // is for the other ways out, such as a common key.
    const bool was_open = g.open;
    const int32_t next =
        gvm_hmi_button_screen_input({k_screen, &g.list, &g.focus, &g.pressed}, ch, gvm_hmi_sound_settings_action, ev);
    if (next == k_screen && ev->type == GVM_INPUT_PEN_DOWN && g.page == 1) gvm_hmi_volume_slider_pen(ev);
    // Leaving by any way but OK: the device gets the stored volume back.
    if (next != k_screen && was_open && g.open) {
        gvm_hmi_sound_settings_restore_volume();
        g.open = false;
    }
    return next;
}

// Marks, thumb and page set-up come before the page is drawn, as they change the very buttons it
// draws.
void gvm_hmi_sound_settings_draw(const gvm_screen*) {
    if (!g.list.first) gvm_hmi_sound_settings_layout();
    gvm_hmi_set_full_redraw(1);
    gvm_hmi_sound_settings_marks();
    if (g.page == 1) gvm_hmi_volume_thumb_place();
    gvm_hmi_sound_settings_enable_page(g.page);
    gvm_hmi_draw_settings_page(GVM_SKIN_SOUND_SETTINGS_TITLE, &g.list, g.focus);
    // The distance goes on after the buttons, since its box is one of them and would cover the
    // text.
    if (g.page == 1) {
        const gvm_button* b = gvm_hmi_button(k_distance_box);
        const gvm_rect box{b->left, b->top, b->right, b->bottom};
        gvm_hmi_draw_text_aligned(
            GVM_TEXT_CENTRE_X | GVM_TEXT_CENTRE_Y, &box, k_distance_texts[std::clamp<int>(g.c.distance, 0, 2)],
            gvm_hmi_layout_set().SpeedAlertLayout.value_colour, -1, k_distance_size, gvm_hmi_screen_slot());
    }
    gvm_hmi_present_settings_page();
}

// Points into the live working copy: a write through it shows at the next draw but does not reach
// the device by itself, and nothing clamps it here.
uint32_t* gvm_hmi_sound_settings_volume_word() { return &g.c.volume; }

// A snapshot by value; later changes on the screen do not show in it.
gvm_sound_settings_view gvm_hmi_sound_settings_view() {
    const copies& c = g.c;
    gvm_sound_settings_view v{};
    v.caller = g.caller;
    v.page = g.page;
    v.focus = g.focus;
    v.volume = static_cast<int32_t>(c.volume);
    v.mute = c.mute;
    v.voice = c.voice;
    for (int i = 0; i < 12; ++i) v.option[i] = c.option[i];
    v.distance_km = k_distances_km[std::clamp<int>(c.distance, 0, 2)];
    return v;
}

// Clears list.first as well, so the next draw lays the screen out afresh, on page 1 with the focus
// on cancel.
void gvm_hmi_reset_sound_settings() { g = {}; }
