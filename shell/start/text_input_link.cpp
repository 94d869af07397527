#include "shell/start/text_input_link.h"

#include <cstdio>
#include <string>

#include "engine/base/fonts/font_setup.h"
#include "engine/base/seam_trace.h"
#include "hmi/screens/map/map_cursor.h"
#include "hmi/screens/map/map_screens.h"
#include "hmi/screens/places/places_screens.h"
#include "hmi/screens/search/search_screens.h"
#include "hmi/screens/trips/trips_screens.h"
#include "hmi/toolkit/config_values.h"
#include "hmi/toolkit/dialogs/name_input.h"
#include "hmi/toolkit/input/candidates.h"
#include "hmi/toolkit/input/dictionary_format.h"
#include "hmi/toolkit/input/keypad_dictionary.h"
#include "hmi/toolkit/input/text_input.h"
#include "shell/events/dispatch.h"
#include "shell/params/params.h"
#include "shell/params/user_data.h"
#include "shell/start/shell_state.h"

namespace {

// The dictionary lies in the program folder unless the configuration names
// a data folder.
int open_dictionary(const char* program_folder) {
    const char* configured = gvm_hmi_config().data_folder;
    std::string folder = configured[0] ? configured : program_folder;
    const std::string path = folder + "\\" + GVM_DICT_FILE_NAME;
    int r = gvm_hmi_open_input_dictionary(path.c_str());
    gvm_seam_note(("open_input_dictionary " + std::to_string(r)).c_str());
    // Start-up goes on without it (the keypad offers no following
    // characters); a file that is there but unusable is named.
    if (r != GVM_DICT_OPENED && r != GVM_DICT_MISSING)
        std::fprintf(stderr, "navi: the keypad dictionary %s: %s (%d)\n", path.c_str(), gvm_hmi_dictionary_problem(r),
                     r);
    return r;
}

void close_dictionary() {
    gvm_hmi_close_input_dictionary();
    gvm_seam_note("close_input_dictionary");
}

gvm_address_book_view address_book() { return {gvm_hmi_user_points(), gvm_hmi_user_data().user_point_count}; }

// A key the edit window hands on reaches the screens as the window
// procedure's own input event.
int dispatch_key(gvm_input_event* ev) {
    gvm_input_event* shared = gvm_hmi_get_input_event();
    *shared = *ev;
    return gvm_hmi_dispatch_input(shared);
}

void set_name_search_keys(const char16_t* text) {
    char16_t* keys = gvm_hmi_name_search_keys();
    int n = 0;
    for (; text && text[n] && n < GVM_NAME_SEARCH_KEYS; ++n) keys[n] = text[n];
    keys[n] = 0;
}

const char16_t* name_search_key_text() { return gvm_hmi_name_search_keys(); }

// The name input reads the user-data tables and the records of the screens
// that open it.
void install_name_input_hooks() {
    static_assert(GVM_USER_POINT_BYTES == GVM_USER_POINT_SIZE && GVM_GROUP_BYTES == GVM_GROUP_SIZE &&
                  GVM_GROUPS_LIMIT == GVM_GROUPS_MAX && GVM_TRIP_BYTES == GVM_SAVED_ROUTE_SIZE &&
                  GVM_TRACK_BYTES == GVM_TRACK_SIZE);
    gvm_name_input_hooks h{};
    h.user_points = gvm_hmi_user_points;
    h.user_point_count = [] { return int{gvm_hmi_user_data().user_point_count}; };
    h.groups = [] { return gvm_hmi_user_data().groups.data(); };
    h.group_count = [] { return &gvm_hmi_user_data().group_count; };
    h.trips = [] { return gvm_hmi_user_data().routes.data(); };
    h.trip_count = [] { return int{gvm_hmi_user_data().route_count}; };
    h.tracks = gvm_hmi_stored_tracks;
    h.track_count = [] { return int{gvm_hmi_user_data().track_count}; };
    h.set_groups_changed = gvm_hmi_set_groups_changed;
    // The trips hear of the saves, so that a cancelled new trip can put
    // the file back as well.
    h.save_params = [](uint32_t mask) {
        gvm_hmi_trip_note_save(mask);
        return gvm_hmi_save_params(mask);
    };
    h.save_addr_params = gvm_hmi_save_addr_params;
    h.edited_group = gvm_hmi_edited_group_record;
    h.selected_group = gvm_hmi_selected_group;
    h.edited_point = gvm_hmi_edited_user_point;
    h.edited_point_index = gvm_hmi_edited_user_point_index;
    h.point_opened_for_edit = gvm_hmi_user_point_opened_for_edit;
    h.trip_old_name = gvm_hmi_trip_old_name;
    h.trip_list_enter_from = gvm_hmi_trip_list_enter_from;
    h.track_list_enter_from = gvm_hmi_track_list_enter_from;
    h.trip_undo_insert = gvm_hmi_trip_undo_insert;
    h.track_rename_apply = gvm_hmi_track_rename_apply;
    h.track_save_current = gvm_hmi_track_save_current;
    h.track_save_current_as = gvm_hmi_track_save_current_as;
    h.default_track_name = gvm_hmi_default_track_name;
    gvm_hmi_set_name_input_hooks(h);
}

}  // namespace

void gvm_hmi_install_text_input_hooks() {
    // The name search's associations come from the search city's dictionary.
    gvm_candidate_hooks candidate_hooks{};
    candidate_hooks.search_district = [](int32_t* code) {
        *code = static_cast<int32_t>(gvm_hmi_get_search_city());
        return 1;
    };
    candidate_hooks.name_search_keys = name_search_key_text;
    gvm_hmi_set_candidate_hooks(candidate_hooks);
    gvm_gdi_set_dictionary_hooks({open_dictionary, close_dictionary});
    gvm_hmi_set_multitap_dispatch(gvm_hmi_dispatch_input);
    gvm_hmi_set_address_book_source(address_book);
    gvm_text_input_hooks hooks{};
    hooks.map_key_code = gvm_hmi_map_key_code;
    hooks.dispatch_input = dispatch_key;
    hooks.mark_user_activity = gvm_hmi_mark_user_activity;
    hooks.play_beep = gvm_hmi_play_beep;
    hooks.edit_reset_wanted = gvm_hmi_edit_reset_wanted;
    hooks.set_name_search_keys = set_name_search_keys;
    hooks.save_params = gvm_hmi_save_params;
    gvm_hmi_set_text_input_hooks(hooks);
    install_name_input_hooks();
}
