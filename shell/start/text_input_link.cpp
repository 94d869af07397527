#include "shell/start/text_input_link.h"

#include <cstdio>
#include <string>

#include "engine/base/fonts/font_setup.h"
#include "engine/base/seam_trace.h"
#include "hmi/screens/map/map_screens.h"
#include "hmi/screens/search/search_screens.h"
#include "hmi/toolkit/config_values.h"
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

}  // namespace

void gvm_hmi_install_text_input_hooks() {
    // The name search's district is not known until the search screens
    // exist: the associations come from the association library meanwhile.
    gvm_candidate_hooks candidate_hooks{};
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
}
