// The common map buttons and the view buttons: layout, images, actions.
#include "hmi/screens/map/map_buttons.h"

#include "device/customer/customer.h"
#include "device/traffic/traffic_download.h"
#include "engine/base/records/app_records.h"
#include "engine/render/3d/renderer_3d.h"
#include "hmi/layout/layout.h"
#include "hmi/screens/map/auto_zoom.h"
#include "hmi/screens/map/map_parts.h"
#include "hmi/screens/map/map_screens.h"
#include "hmi/screens/places/places_screens.h"
#include "hmi/screens/screen_hooks.h"
#include "hmi/screens/settings/settings_screens.h"
#include "hmi/toolkit/app_context.h"
#include "hmi/toolkit/config_values.h"
#include "hmi/toolkit/packs/resource_pack.h"
#include "hmi/toolkit/packs/skin_tables.h"
#include "hmi/toolkit/screens/screens.h"
#include "hmi/toolkit/skins/map_screen_images.h"
#include "hmi/toolkit/widgets/common_keys.h"
#include "hmi/toolkit/widgets/dpad.h"

namespace {

// Lays out the common map buttons and the view buttons in consecutive slots of the shared button
// table, and keeps their images, states and actions in step with the settings and the navigation
// state. A layout call fills a block from a given start and returns the next free index; the view
// block's start is remembered here and is -1 until the first layout. The update calls then derive
// the faces and flags anew from the current state, so a lasting change belongs in the settings and
// not in a button. A press goes through gvm_hmi_common_map_button_action, which returns the id of
// the next screen.
int g_view_start = -1;
// The two buttons that change in the 3D map mode, and the reshaped one's
// flat and perspective looks.
int g_reshaped = -1, g_disabled = -1;
// Index 0 holds the flat look and index 1 the perspective one. A look whose first image is 0
// counts as not set and is not applied.
gvm_button g_looks[2]{};

constexpr int32_t k_gps_status_screen = 770606;
constexpr int32_t k_traffic_screen = 503;
constexpr int32_t k_position_code_screen = 891126;
constexpr int32_t k_rotation_screen = 300680;
constexpr int k_preset_images[3] = {1608, 1656, 1704};
constexpr int k_zoom_step_images[3] = {11680, 13616, 13568};
constexpr int k_traffic_image = 5528, k_position_code_image = 2480, k_dpad_image = 4048;
constexpr int k_volume_image = 1808, k_view_mode_image = 11328, k_gps_image = 18840;

// The traffic button's groups (GVM_SKIN_TRAFFIC_GROUPS).
enum traffic_look { idle, downloading1, downloading2, ready, receiving1, receiving2, error, off };

const gvm_layout_set& layout() { return gvm_hmi_layout_set(); }
gvm_button& button(int i) { return *gvm_hmi_button(i); }

void place(gvm_button& b, int x, int y, int size_image) { gvm_hmi_place_button(&b, x, y, size_image); }

void set_images(gvm_button& b, uint32_t normal, uint32_t pressed, uint32_t focused, uint32_t disabled) {
    gvm_hmi_set_button_group_images(&b, normal, pressed, focused, disabled);
}

// The offset `at` names the first of four neighbouring skin images, in the order normal, pressed,
// focused, disabled.
void set_group(gvm_button& b, int at) { gvm_hmi_set_button_group(&b, at); }

// A triple of the skin tables (normal, focused, pressed); its normal image
// serves as the disabled one.
void set_triple(gvm_button& b, const gvm_image_triple& t) { set_images(b, t[0], t[2], t[1], t[0]); }

// Turns a group's index into its byte offset in the skin, as the set_group calls expect it.
int group_at(int first, int index) { return first + index * GVM_SKIN_GROUP_BYTES; }

// Disables the button at a limit and frees it again once the limit is gone. Only a disabled button
// is put back to normal, so a button that is pressed or focused at that moment keeps its state
// through an update.
void set_state_3_at(gvm_button& b, bool limit) {
    if (limit)
        b.state = GVM_BUTTON_DISABLED;
    else if (b.state == GVM_BUTTON_DISABLED)
        b.state = GVM_BUTTON_NORMAL;
}

bool traffic_enabled() { return gvm_hmi_config().traffic != 0; }

void save_if_configured() {
    if (gvm_hmi_config().immediate_save != 0) gvm_hmi_screens_save(2);
}

// After a zoom: screens other than those that follow the car look the POIs
// at the map cursor up again.
void recentre_cursor(int32_t screen) {
    // The screen is the one the action was called for, while gvm_hmi_find_pois_at_cursor makes the
    // same test on the current screen.
    if (screen != GVM_SCREEN_MAIN_MAP && screen != GVM_SCREEN_TRACK_MAP && screen != GVM_SCREEN_MAP_BROWSE)
        gvm_hmi_find_pois_at_cursor();
}

// Jumps to the level of one of the three steps; `step` must be 0 to 2, because it indexes the
// level table unchecked. While auto zoom is active the level is left alone, and only the bar, the
// save and the POI lookup follow.
int32_t zoom_bar_step(int step, int32_t screen) {
    gvm_auto_zoom_state& z = gvm_hmi_auto_zoom_state();
    z.scale_offset = 0;
    gvm_settings* s = gvm_hmi_get_settings();
    if (s && z.active == 0) {
        const int16_t before = s->scale_level;
        s->scale_level = static_cast<int16_t>(GVM_ZOOM_STEP_LEVELS[step]);
        // The first step stores its own new level, the others the level that was left. From level
        // 9, step 1 sets level 5 and saves 9, while step 0 sets level 7 and saves 7.
        z.saved_level = step == 0 ? s->scale_level : before;
    }
    gvm_hmi_show_zoom_bar(1);
    save_if_configured();
    recentre_cursor(screen);
    return screen;
}

// Moves the scale by one level and adjusts the two zoom buttons at once, without waiting for the
// next update.
int32_t zoom_button(int start, bool in, int32_t screen) {
    gvm_hmi_auto_zoom_state().scale_offset = 0;
    // A result of 0 also covers a step that has just reached the limit: going in from level 1 to
    // level 0 returns 0, so the pressed button is disabled right away. Any other step frees the
    // opposite button, which may have stood at its own limit.
    const int moved = gvm_hmi_step_map_scale(in ? 1 : 0);
    gvm_button& self = button(start + (in ? GVM_MAP_BUTTON_ZOOM_IN : GVM_MAP_BUTTON_ZOOM_OUT));
    gvm_button& other = button(start + (in ? GVM_MAP_BUTTON_ZOOM_OUT : GVM_MAP_BUTTON_ZOOM_IN));
    if (moved)
        other.state = GVM_BUTTON_NORMAL;
    else
        self.state = GVM_BUTTON_DISABLED;
    recentre_cursor(screen);
    return screen;
}

int32_t volume_button(int32_t screen) {
    // In volume mode 0 the setting is refreshed from gvm_hmi_get_volume before the bar is
    // switched.
    if (gvm_hmi_config().volume_mode == 0)
        if (gvm_settings* s = gvm_hmi_get_settings()) s->volume = static_cast<int32_t>(gvm_hmi_get_volume());
    gvm_hmi_set_full_redraw(1);
    // The volume bar and the zoom bar are not shown together: each button hides the other's bar
    // before it switches its own.
    if (gvm_hmi_is_zoom_bar_shown()) gvm_hmi_hide_zoom_bar();
    gvm_hmi_set_volume_bar_visible(gvm_hmi_map_bars().volume_shown ? 0 : 1);
    return screen;
}

int32_t zoom_bar_button(int32_t screen) {
    gvm_hmi_auto_zoom_state().scale_offset = 0;
    gvm_hmi_set_full_redraw(1);
    if (gvm_hmi_map_bars().volume_shown) gvm_hmi_hide_volume_bar();
    // A second press closes the bar. The bar's state also decides whether the three step buttons
    // are enabled at the next update.
    if (gvm_hmi_is_zoom_bar_shown())
        gvm_hmi_hide_zoom_bar();
    else
        gvm_hmi_show_zoom_bar(1);
    save_if_configured();
    return screen;
}

// Opens the rotation screen from 3D map mode 1 or 2, telling it which of the two it came from (0
// for mode 1, 1 for mode 2). In other modes the press keeps the screen.
int32_t direction_pad(int32_t screen) {
    const int mode = gvm_3d_map_mode_active();
    if (mode != 1 && mode != 2) return screen;
    gvm_hmi_rotate_screen_enter_from(screen, mode == 2 ? 1 : 0);
    return k_rotation_screen;
}

}  // namespace

void gvm_hmi_place_button(gvm_button* b, int x, int y, int size_image) {
    const gvm_skin_image size = gvm_hmi_skin_image(size_image);
    b->left = static_cast<int16_t>(x);
    b->top = static_cast<int16_t>(y);
    // The right and bottom edges belong to the button, hence the minus 1: at x 10 with an image 40
    // wide, the button covers 10 to 49.
    b->right = static_cast<int16_t>(x + size.width - 1);
    b->bottom = static_cast<int16_t>(y + size.height - 1);
}

void gvm_hmi_set_button_group_images(gvm_button* b, uint32_t normal, uint32_t pressed, uint32_t focused,
                                     uint32_t disabled) {
    // The toolkit call takes focused before pressed, the reverse of this function's own order, so
    // the two middle arguments change places here.
    gvm_hmi_set_button_images(b, normal, focused, pressed, disabled);
    // The normal image alone decides the picture kind for the whole button, so the four images of
    // one button should be of the same kind.
    b->memory_picture = gvm_hmi_is_layout_bitmap(normal) ? 1 : 0;
}

void gvm_hmi_set_button_group(gvm_button* b, int at) {
    uint32_t h[GVM_SKIN_GROUP_IMAGES];
    // Image entries stand 8 bytes apart, so a group at 1000 reads the entries at 1000, 1008, 1016
    // and 1024.
    for (int k = 0; k < GVM_SKIN_GROUP_IMAGES; ++k) h[k] = gvm_hmi_skin_image(at + 8 * k).handle;
    gvm_hmi_set_button_group_images(b, h[0], h[1], h[2], h[3]);
}

// Gives the nine buttons their rectangles and their first faces. These are only starting faces,
// since gvm_hmi_update_common_map_buttons replaces those that depend on the settings.
int gvm_hmi_layout_common_map_buttons(int32_t, int start) {
    const auto& B = layout().MapButtonsLayout;
    // The row number is the button's offset in the block, so the rows must stay in the order of
    // the GVM_MAP_BUTTON offsets. The image of a row only gives the button its size.
    const struct {
        int x, y, image;
    } places[GVM_MAP_COMMON_BUTTONS] = {
        {B.volume_x, B.volume_y, k_volume_image},
        {B.view_mode_x, B.view_mode_y, k_view_mode_image},
        {B.gps_x, B.gps_y, k_gps_image},
        {B.zoom_bar_x, B.zoom_bar_y, GVM_SCALE_FIRST[0]},
        {B.zoom_step_x[0], B.zoom_step_y[0], k_zoom_step_images[0]},
        {B.zoom_step_x[1], B.zoom_step_y[1], k_zoom_step_images[1]},
        {B.zoom_step_x[2], B.zoom_step_y[2], k_zoom_step_images[2]},
        {B.zoom_in_x, B.zoom_in_y, GVM_SKIN_ZOOM_IN_GROUP},
        {B.zoom_out_x, B.zoom_out_y, GVM_SKIN_ZOOM_OUT_GROUP},
    };
    for (int k = 0; k < GVM_MAP_COMMON_BUTTONS; ++k) {
        gvm_button& b = button(start + k);
        place(b, places[k].x, places[k].y, places[k].image);
        b.enabled = 1;
        b.state = GVM_BUTTON_NORMAL;
    }
    // Group 4 is the third preset's face with the sound on, by the formula of the update: 2 * 2 +
    // 0.
    set_group(button(start + GVM_MAP_BUTTON_VOLUME), group_at(GVM_SKIN_VOLUME_GROUPS, 4));
    set_group(button(start + GVM_MAP_BUTTON_VIEW_MODE), GVM_SKIN_VIEW_MODE_GROUPS);
    set_group(button(start + GVM_MAP_BUTTON_GPS), GVM_SKIN_GPS_GROUPS);
    set_triple(button(start + GVM_MAP_BUTTON_ZOOM_BAR), gvm_hmi_skin_tables().scale[0]);
    for (int k = 0; k < 3; ++k)
        set_group(button(start + GVM_MAP_BUTTON_ZOOM_STEP + k), group_at(GVM_SKIN_ZOOM_STEP_GROUPS, k));
    set_group(button(start + GVM_MAP_BUTTON_ZOOM_IN), GVM_SKIN_ZOOM_IN_GROUP);
    set_group(button(start + GVM_MAP_BUTTON_ZOOM_OUT), GVM_SKIN_ZOOM_OUT_GROUP);
    return start + GVM_MAP_COMMON_BUTTONS;
}

int gvm_hmi_layout_view_buttons(int start) {
    // The start is stored first of all, because the update, the preset choice and the actions find
    // the view block through it.
    g_view_start = start;
    gvm_hmi_place_view_buttons(start);
    // This loop enables the whole block, so the traffic button has to be switched off after it.
    for (int k = 0; k < GVM_VIEW_BUTTONS; ++k) button(start + k).enabled = 1;
    // Without traffic its button is not laid out.
    if (!traffic_enabled()) button(start + GVM_VIEW_BUTTON_TRAFFIC).enabled = 0;
    return start + GVM_VIEW_BUTTONS;
}

// Runs at layout and again at each update of the view buttons. It touches rectangles and images
// but not the enabled flags, which the callers set.
void gvm_hmi_place_view_buttons(int start) {
    const auto& V = layout().Map3DButtonsLayout;
    for (int k = 0; k < 3; ++k) {
        gvm_button& b = button(start + GVM_VIEW_BUTTON_PRESET + k);
        place(b, V.button_x[k], V.button_y[k], k_preset_images[k]);
        // Each preset has two groups, plain and then selected. All three get the plain one here,
        // which also clears an earlier selection before the update marks the current preset.
        set_group(b, group_at(GVM_SKIN_PRESET_GROUPS, 2 * k));
    }
    gvm_button& traffic = button(start + GVM_VIEW_BUTTON_TRAFFIC);
    if (traffic_enabled()) {
        // The button stands flush with the top right corner: on a display 800 wide, an image 60
        // wide starts at x 740.
        place(traffic, layout().DisplayLayout.width - gvm_hmi_skin_image(k_traffic_image).width, 0, k_traffic_image);
        // The face is set only while the button has none. gvm_hmi_update_traffic_button reads the
        // present face to find the next one, so setting it here each time would hold the animation
        // at its start.
        if (traffic.images[0] == 0) set_group(traffic, GVM_SKIN_TRAFFIC_GROUPS);
    }
    gvm_button& code = button(start + GVM_VIEW_BUTTON_POSITION_CODE);
    place(code, V.button_x[4], V.button_y[4], k_position_code_image);
    set_group(code, GVM_SKIN_POSITION_CODE_GROUP);
    gvm_button& pad = button(start + GVM_VIEW_BUTTON_DPAD);
    place(pad, V.pad_x, V.pad_y, k_dpad_image);
    // The pad's images stand in the order normal, focused, pressed, so the pressed one is 16 bytes
    // on and the focused one 8. The normal image serves as the disabled one too.
    set_images(pad, gvm_hmi_skin_image(k_dpad_image).handle, gvm_hmi_skin_image(k_dpad_image + 16).handle,
               gvm_hmi_skin_image(k_dpad_image + 8).handle, gvm_hmi_skin_image(k_dpad_image).handle);
    // Tells the pad widget which button slot it occupies in the present layout.
    gvm_hmi_dpad_button_slot() = start + GVM_VIEW_BUTTON_DPAD;
}

int gvm_hmi_view_block_start() { return g_view_start; }

// Brings both blocks in line with the settings and the navigation state. If either record is
// absent, the buttons keep the look they have.
void gvm_hmi_update_common_map_buttons(int start) {
    const gvm_settings* s = gvm_hmi_get_settings();
    const gvm_nav_state* nav = gvm_hmi_get_nav_state();
    if (!s || !nav) return;
    gvm_hmi_update_view_buttons();
    gvm_button& volume = button(start + GVM_MAP_BUTTON_VOLUME);
    // Presets 1 and 2 have their own pair of faces, and any other value uses the third pair. With
    // preset 2 and the sound muted, the group is 2 * 1 + 1 = 3.
    const int preset = s->display_preset == 1 || s->display_preset == 2 ? static_cast<int>(s->display_preset) - 1 : 2;
    set_group(volume, group_at(GVM_SKIN_VOLUME_GROUPS, 2 * preset + (s->mute ? 1 : 0)));
    if (s->display_preset < 1 || s->display_preset > 3) volume.flags = 1;
    gvm_button& mode = button(start + GVM_MAP_BUTTON_VIEW_MODE);
    // In heading-up mode the button is a compass with one face for every 10 degrees, turned by
    // 270: heading 0 gives 270 and face 27, heading 95 gives 5 and face 0. The last modulo keeps
    // the index inside the table.
    if (s->view_mode == GVM_VIEW_MODE_HEADING_UP)
        set_triple(mode, gvm_hmi_skin_tables()
                             .compass[static_cast<size_t>(((nav->car.heading + 270) % 360) / 10) % GVM_COMPASS_STEPS]);
    else
        set_group(mode, group_at(GVM_SKIN_VIEW_MODE_GROUPS, s->view_mode == GVM_VIEW_MODE_3D ? 1 : 0));
    gvm_hmi_update_gps_button(start);
    // The level indexes the scale table below, so it is clamped to 0 to 12 for that use. The
    // setting itself is not changed.
    const int level = s->scale_level < 0                     ? 0
                      : s->scale_level > GVM_MAX_SCALE_LEVEL ? GVM_MAX_SCALE_LEVEL
                                                             : s->scale_level;
    set_triple(button(start + GVM_MAP_BUTTON_ZOOM_BAR), gvm_hmi_skin_tables().scale[static_cast<size_t>(level)]);
    // The step buttons belong to the zoom bar and can be pressed only while it is up.
    const uint8_t steps = gvm_hmi_is_zoom_bar_shown() ? 1 : 0;
    for (int k = 0; k < 3; ++k) button(start + GVM_MAP_BUTTON_ZOOM_STEP + k).enabled = steps;
    // Level 0 is the most detailed, so it stops zooming in, and the last level stops zooming out.
    set_state_3_at(button(start + GVM_MAP_BUTTON_ZOOM_IN), s->scale_level <= 0);
    set_state_3_at(button(start + GVM_MAP_BUTTON_ZOOM_OUT), s->scale_level >= GVM_MAX_SCALE_LEVEL);
}

void gvm_hmi_update_view_buttons() {
    const int v = g_view_start;
    const gvm_settings* s = gvm_hmi_get_settings();
    const gvm_nav_state* nav = gvm_hmi_get_nav_state();
    // A negative start means that no view block has been laid out yet.
    if (v < 0 || !s || !nav) return;
    const bool volume = gvm_hmi_map_bars().volume_shown != 0;
    // Placing comes first because it resets the preset faces; the selected preset and the traffic
    // face are put on top of that.
    gvm_hmi_place_view_buttons(v);
    for (int k = 0; k < 3; ++k) {
        gvm_button& b = button(v + GVM_VIEW_BUTTON_PRESET + k);
        // The three presets are reachable only while the volume bar is up.
        b.enabled = volume ? 1 : 0;
        if (!volume) continue;
        b.always_redraw = 1;
        if (static_cast<int>(s->display_preset) == k + 1) {
            // The selected look; its normal image also stands for disabled.
            set_group(b, group_at(GVM_SKIN_PRESET_GROUPS, 2 * k + 1));
            b.images[3] = b.images[0];
        }
    }
    gvm_hmi_update_traffic_button(v);
    gvm_button& pad = button(v + GVM_VIEW_BUTTON_DPAD);
    // Both getters also drop their index when the current screen is not a 3D map screen, so
    // buttons of an earlier screen are not changed from here.
    const int disabled = gvm_hmi_get_3d_disabled_button(), reshaped = gvm_hmi_get_3d_reshaped_button();
    const bool perspective = gvm_3d_map_mode_active() != 0;
    pad.enabled = perspective ? 1 : 0;
    // The pad and this button are enabled in opposite modes: the pad in the perspective view, this
    // one in the flat view.
    if (disabled >= 0) button(disabled).enabled = perspective ? 0 : 1;
    if (reshaped >= 0 && g_looks[perspective ? 1 : 0].images[0] != 0) {
        gvm_button& b = button(reshaped);
        const gvm_button& look = g_looks[perspective ? 1 : 0];
        // Only the rectangle, the images and the picture kind are taken over. The button's enabled
        // flag and state stay its own, so a press is not lost when the look changes.
        b.left = look.left;
        b.top = look.top;
        b.right = look.right;
        b.bottom = look.bottom;
        for (int k = 0; k < 4; ++k) b.images[k] = look.images[k];
        b.memory_picture = look.memory_picture;
    }
    // The position code is not available during a simulated drive and is freed when the drive
    // ends.
    set_state_3_at(button(v + GVM_VIEW_BUTTON_POSITION_CODE), nav->simulation == GVM_SIM_DRIVE);
}

// Picks the traffic face from the receiver's state. While data is being received, each call moves
// the animation one face on, so its pace is the pace of the updates.
void gvm_hmi_update_traffic_button(int start) {
    gvm_button& b = button(start + GVM_VIEW_BUTTON_TRAFFIC);
    const auto look_of = [&](int which) { return gvm_hmi_skin_image(group_at(GVM_SKIN_TRAFFIC_GROUPS, which)).handle; };
    // In the stepping states the button's present face names the next one.
    const auto step = [&](traffic_look first, traffic_look second, traffic_look third) {
        if (b.images[0] == look_of(first)) return second;
        if (b.images[0] == look_of(second)) return third;
        // A face outside the cycle starts it at the first. While receiving, the faces run idle,
        // downloading1, downloading2 and back to idle; an error face also goes to idle first.
        return first;
    };
    traffic_look look = idle;
    switch (gvm_tmc_get_state()) {
        case GVM_TMC_RECEIVING:
            look = step(idle, downloading1, downloading2);
            break;
        case GVM_TMC_RECEIVING_OTHER:
            look = step(ready, receiving1, receiving2);
            break;
        case GVM_TMC_FINISHED:
        case GVM_TMC_PAUSED:
            look = error;
            break;
        case GVM_TMC_LOADED_OTHER:
            look = ready;
            break;
        case GVM_TMC_UNAVAILABLE:
            look = off;
            break;
        default:
            break;
    }
    set_group(b, group_at(GVM_SKIN_TRAFFIC_GROUPS, look));
    if (gvm_hmi_get_current_screen() == GVM_SCREEN_MAP_BROWSE) b.state = GVM_BUTTON_DISABLED;
}

void gvm_hmi_update_gps_button(int start) {
    const gvm_settings* s = gvm_hmi_get_settings();
    const gvm_nav_state* nav = gvm_hmi_get_nav_state();
    if (!s || !nav) return;
    gvm_button& b = button(start + GVM_MAP_BUTTON_GPS);
    set_group(b, group_at(GVM_SKIN_GPS_GROUPS, s->fix_status == GVM_GPS_STATUS_REPLAYED ? 1 : 0));
    // This must follow the set_group above, since a simulated drive replaces all four images with
    // a single one and blocks the button.
    if (nav->simulation == GVM_SIM_DRIVE) {
        const uint32_t image = gvm_hmi_skin_image(GVM_SKIN_GPS_SIMULATION).handle;
        set_images(b, image, image, image, image);
        b.state = GVM_BUTTON_DISABLED;
    } else if (b.state == GVM_BUTTON_DISABLED) {
        b.state = GVM_BUTTON_NORMAL;
    }
}

void gvm_hmi_enable_common_map_buttons(int start, int enabled) {
    const auto on = static_cast<uint8_t>(enabled ? 1 : 0);
    // The three zoom steps are left out on purpose of this list's rule: their flags follow the
    // zoom bar, and switching them on here would make them active without it.
    for (int k : {GVM_MAP_BUTTON_VOLUME, GVM_MAP_BUTTON_VIEW_MODE, GVM_MAP_BUTTON_GPS, GVM_MAP_BUTTON_ZOOM_BAR,
                  GVM_MAP_BUTTON_ZOOM_IN, GVM_MAP_BUTTON_ZOOM_OUT})
        button(start + k).enabled = on;
    if (g_view_start >= 0) button(g_view_start + GVM_VIEW_BUTTON_POSITION_CODE).enabled = on;
    // The bars are worked through these buttons, so they go away together with them.
    if (!enabled) {
        gvm_hmi_hide_volume_bar();
        gvm_hmi_hide_zoom_bar();
    }
}

// Switches off one part of the view block: 0 the presets, 1 traffic, 2 the position code, 3 the
// pad; other values do nothing. The next gvm_hmi_update_view_buttons sets the presets and the pad
// anew from the volume bar and the map mode, while the other two stay off through it.
void gvm_hmi_disable_view_buttons(int which) {
    if (g_view_start < 0) return;
    switch (which) {
        case 0:
            for (int k = 0; k < 3; ++k) button(g_view_start + GVM_VIEW_BUTTON_PRESET + k).enabled = 0;
            break;
        case 1:
            button(g_view_start + GVM_VIEW_BUTTON_TRAFFIC).enabled = 0;
            break;
        case 2:
            button(g_view_start + GVM_VIEW_BUTTON_POSITION_CODE).enabled = 0;
            break;
        case 3:
            button(g_view_start + GVM_VIEW_BUTTON_DPAD).enabled = 0;
            break;
        default:
            break;
    }
}

// Handles the three preset buttons and returns -1 for any other index, which tells the action
// function to look further. Button offsets 0 to 2 stand for presets 1 to 3.
int32_t gvm_hmi_select_display_preset(int index, int, int32_t screen) {
    const int k = index - g_view_start - GVM_VIEW_BUTTON_PRESET;
    if (g_view_start < 0 || k < 0 || k > 2) return -1;
    gvm_settings* s = gvm_hmi_get_settings();
    if (!s) return screen;
    s->display_preset = static_cast<uint32_t>(k + 1);
    // The hook is optional. It runs after the setting is stored, so it can already read the new
    // preset there.
    if (gvm_hmi_screen_hooks().apply_display_preset) gvm_hmi_screen_hooks().apply_display_preset(k + 1);
    // Choosing a preset puts all three road classes back to the common over-speed switch, dropping
    // separate choices made for them.
    s->overspeed_off_low = s->overspeed_off_high = s->overspeed_off_mid = s->overspeed_all_off;
    gvm_hmi_set_volume_bar_visible(1);
    return screen;
}

int32_t gvm_hmi_common_map_button_action(int index, int start, int32_t screen) {
    // The presets are tried first, as they lie in the view block and the switch below knows only
    // offsets from the common start.
    if (gvm_hmi_select_display_preset(index, start, screen) != -1) return screen;
    switch (index - start) {
        case GVM_MAP_BUTTON_VOLUME:
            return volume_button(screen);
        case GVM_MAP_BUTTON_VIEW_MODE:
            gvm_hmi_cycle_view_mode();
            save_if_configured();
            return screen;
        case GVM_MAP_BUTTON_GPS:
            // On the browse screen the button has no action and the screen stays.
            if (screen == GVM_SCREEN_MAP_BROWSE) return screen;
            // The target screen is told where it was entered from before its id is returned; the
            // traffic and position code screens follow the same order.
            gvm_hmi_gps_status_enter_from(screen, 0);
            return k_gps_status_screen;
        case GVM_MAP_BUTTON_ZOOM_BAR:
            return zoom_bar_button(screen);
        case GVM_MAP_BUTTON_ZOOM_STEP:
        case GVM_MAP_BUTTON_ZOOM_STEP + 1:
        case GVM_MAP_BUTTON_ZOOM_STEP + 2:
            return zoom_bar_step(index - start - GVM_MAP_BUTTON_ZOOM_STEP, screen);
        case GVM_MAP_BUTTON_ZOOM_IN:
            return zoom_button(start, true, screen);
        case GVM_MAP_BUTTON_ZOOM_OUT:
            return zoom_button(start, false, screen);
        default:
            break;
    }
    if (g_view_start >= 0 && index == g_view_start + GVM_VIEW_BUTTON_DPAD) return direction_pad(screen);
    // The customer hook may hold the press back: a result other than 0 keeps the screen. The
    // buttons handled above, the pad included, do not ask it.
    if (gvm_hmi_customer().set_minimize && gvm_hmi_customer().set_minimize(0) != 0) return screen;
    if (g_view_start >= 0 && index == g_view_start + GVM_VIEW_BUTTON_TRAFFIC) {
        gvm_hmi_traffic_settings_enter_from(screen, 0);
        return k_traffic_screen;
    }
    if (g_view_start >= 0 && index == g_view_start + GVM_VIEW_BUTTON_POSITION_CODE) {
        gvm_hmi_position_code_enter_from(screen, 0);
        return k_position_code_screen;
    }
    return -2;
}

// A map screen names its two buttons here; a negative index means that it has none.
void gvm_hmi_set_view_control_button_indices(int reshaped, int disabled) {
    g_reshaped = reshaped;
    g_disabled = disabled;
}

void gvm_hmi_set_reshaped_button_looks(const gvm_button& flat, const gvm_button& perspective) {
    g_looks[0] = flat;
    g_looks[1] = perspective;
}

// Reading has a side effect: outside a 3D map screen the index is forgotten, so the next 3D map
// screen has to set it again.
int gvm_hmi_get_3d_disabled_button() {
    if (gvm_3d_is_map_screen()) return g_disabled;
    g_disabled = -1;
    return -1;
}

int gvm_hmi_get_3d_reshaped_button() {
    if (gvm_3d_is_map_screen()) return g_reshaped;
    g_reshaped = -1;
    return -1;
}
