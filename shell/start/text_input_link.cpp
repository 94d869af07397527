#include "shell/start/text_input_link.h"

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
    int r = gvm_hmi_open_input_dictionary((folder + "\\" + GVM_DICT_FILE_NAME).c_str());
    gvm_seam_note(("open_input_dictionary " + std::to_string(r)).c_str());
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
