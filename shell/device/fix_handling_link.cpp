// What the position-fix handler (device/fix/fix_handling.h) gets of the
// screens and the shell: installed with the other hooks of GPS reception.
#include "device/fix/fix_handling.h"
#include "device/gps/gps_receiver.h"
#include "engine/base/raster/gdi.h"
#include "hmi/layout/layout.h"
#include "hmi/screens/map/map_screens.h"
#include "hmi/screens/search/search_screens.h"
#include "hmi/screens/settings/settings_screens.h"
#include "hmi/screens/trips/trips_screens.h"
#include "hmi/toolkit/app_context.h"
#include "hmi/toolkit/config_values.h"
#include "hmi/toolkit/screens/screens.h"
#include "hmi/toolkit/widgets/text_box.h"
#include "shell/device/device_services.h"
#include "shell/params/params.h"
#include "shell/params/user_data.h"
#include "shell/start/records.h"

// The track functions below view raw bytes as gvm_gps_track and step through them by
// GVM_TRACK_SIZE; with any other struct size they would read across record borders.
static_assert(sizeof(gvm_gps_track) == GVM_TRACK_SIZE);

namespace {

int track_map_in_use() { return gvm_hmi_track_map_flag() != 0 ? 1 : 0; }
void refresh_gps_status() { gvm_hmi_gps_status_fresh() = 1; }
void save_params(uint32_t mask) { gvm_hmi_save_params(mask); }
uint8_t* replan_buffer() { return gvm_hmi_work_buffers().route_work; }

// Gives a view into the user data's own bytes, not a copy: what the fix handler writes through it
// changes the recording track itself.
gvm_gps_track* recording_track() {
    return reinterpret_cast<gvm_gps_track*>(gvm_hmi_user_data().recording_track.data());
}

// Stored tracks are kept oldest first: the newest is the last one.
const gvm_gps_track* newest_stored_track() {
    uint8_t* tracks = gvm_hmi_stored_tracks();
    const int16_t count = gvm_hmi_user_data().track_count;
    // The count comes from the user data, so it is checked before it becomes an offset. An empty
    // list, a negative count or one above GVM_TRACKS_MAX gives null, which the caller must expect.
    if (!tracks || count < 1 || count > static_cast<int16_t>(GVM_TRACKS_MAX)) return nullptr;
    // With 3 stored tracks the newest starts at 2 * GVM_TRACK_SIZE.
    return reinterpret_cast<const gvm_gps_track*>(tracks + (count - 1) * GVM_TRACK_SIZE);
}

// The notice box at the layout's place, the text centred in it.
void draw_reroute_notice(const char16_t* text) {
    const auto& L = gvm_hmi_layout_set().RerouteBoxLayout;
    // A layout with no width or height for the box shows no notice at all.
    if (L.box_width <= 0 || L.box_height <= 0) return;
    const int slot = gvm_hmi_screen_slot();
    // Right and bottom are the last pixels inside the box, hence the -1: x 10 with width 100 ends
    // at 109.
    const gvm_rect box{L.box_x, L.box_y, L.box_x + L.box_width - 1, L.box_y + L.box_height - 1};
    gvm_gdi_draw_rect(box.left, box.top, box.right, box.bottom, 1, L.text_colour, L.back_colour, slot);
    gvm_hmi_draw_text_in_box(GVM_TEXT_CENTRE_X | GVM_TEXT_CENTRE_Y, &box, text, L.text_colour, -1, L.font_size, slot);
}

}  // namespace

// The first three hooks are set by position, so their order must follow the struct's declaration;
// the others are set by name. The small wrappers above adapt shell state, such as flags and
// buffers, to the plain functions the handler calls.
gvm_gps_ui_hooks gvm_hmi_gps_ui_hooks() {
    gvm_gps_ui_hooks h{gvm_hmi_notify_gps_fix, gvm_gps_on_fix, gvm_hmi_sync_clock_from_gps};
    h.current_screen = gvm_hmi_get_current_screen;
    h.redraw_screen = gvm_hmi_redraw_screen;
    h.is_position_screen = gvm_hmi_is_position_screen;
    h.redraws_on_fix = gvm_hmi_redraws_on_fix;
    h.track_map_in_use = track_map_in_use;
    h.refresh_gps_status = refresh_gps_status;
    h.draw_reroute_notice = draw_reroute_notice;
    h.point_to_name = gvm_hmi_point_to_name;
    h.save_params = save_params;
    h.replan_buffer = replan_buffer;
    h.recording_track = recording_track;
    h.newest_stored_track = newest_stored_track;
    h.track_save_current = gvm_hmi_track_save_current;
    h.track_save_current_as = gvm_hmi_track_save_current_as;
    h.check_road_choice = gvm_hmi_check_road_choice;
    h.play_reroute_prompt = gvm_hmi_play_reroute_prompt;
    h.track_off_warning = gvm_hmi_track_off_warning;
    h.overspeed_limit = gvm_hmi_get_overspeed_limit;
    // This is a configuration value and not a function: it is read when the table is built, so the
    // configuration has to be applied before this call.
    h.reroute_phrase = gvm_hmi_config().reroute_prompt;
    return h;
}
