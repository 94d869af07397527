#include "shell/start/text_input_link.h"

#include <cstdio>
#include <string>

#include "engine/base/fonts/font_setup.h"
#include "engine/base/seam_trace.h"
#include "hmi/toolkit/config_values.h"
#include "hmi/toolkit/input/dictionary_format.h"
#include "hmi/toolkit/input/keypad_dictionary.h"
#include "shell/events/dispatch.h"
#include "shell/params/user_data.h"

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

}  // namespace

void gvm_hmi_install_text_input_hooks() {
    gvm_gdi_set_dictionary_hooks({open_dictionary, close_dictionary});
    gvm_hmi_set_multitap_dispatch(gvm_hmi_dispatch_input);
    gvm_hmi_set_address_book_source(address_book);
}
