// Seam: the settings and information screens that are not built yet, and
// the hook record the shell fills.
#include "hmi/screens/settings/settings_screens.h"

#include <strings.h>

#include <cstdio>

#include "device/bluetooth.h"
#include "device/customer/customer.h"
#include "device/gps/gps_baud_rates.h"
#include "device/gps/gps_port_scan.h"
#include "device/gps/gps_receiver.h"
#include "engine/base/seam_trace.h"
#include "hmi/screens/placeholder_screen.h"
#include "hmi/toolkit/app_context.h"
#include "hmi/toolkit/config_values.h"
#include "hmi/toolkit/screens/screen_trace.h"
#include "hmi/toolkit/screens/screens.h"
#include "hmi/toolkit/skins/colour_schemes.h"
#include "hmi/toolkit/sys_wrappers.h"
#include "hmi/toolkit/text/string_utils.h"
#include "hmi/toolkit/text/ui_text.h"
#include "hmi/toolkit/widgets/busy.h"
#include "hmi/toolkit/widgets/text_box.h"

namespace {
// Holds the one shared record of callbacks through which settings screens reach the shell. The
// skin and style page, for one, takes save_params from it on OK and goes on without saving when
// that hook is empty.
gvm_settings_screen_hooks g_hooks;
}  // namespace

// Replaces the whole record by copy, so hooks left empty in the new one are cleared too.
void gvm_hmi_set_settings_screen_hooks(const gvm_settings_screen_hooks& hooks) { g_hooks = hooks; }
// Refers to the live record, so a kept reference sees later replacements.
const gvm_settings_screen_hooks& gvm_hmi_settings_screen_hooks() { return g_hooks; }
