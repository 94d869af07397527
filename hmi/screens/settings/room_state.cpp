// The state the room's screens start a run with.
#include "hmi/screens/settings/room_state.h"
#include "hmi/screens/settings/settings_screens.h"

void gvm_hmi_reset_settings_screens() {
    gvm_hmi_reset_disclaimer();
    gvm_hmi_reset_startup_reminder();
    gvm_hmi_reset_main_menu();
}
