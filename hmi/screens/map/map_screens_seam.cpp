// Seam: the map and route screens other than the map window, the common map
// buttons and the bars are not built yet.  Their state words are kept here;
// there is no junction panel, no guidance panel, and what they would draw
// over the map is noted, not drawn.
#include <algorithm>
#include <iterator>
#include <memory>
#include <vector>

#include "hmi/screens/map/map_drawing_hooks.h"
#include "hmi/screens/map/map_screens.h"

#include "engine/base/fonts/font.h"
#include "engine/base/raster/surface.h"
#include "engine/base/records/app_records.h"
#include "engine/base/records/route_records.h"
#include "engine/base/seam_trace.h"
#include "engine/mapdb/dataset/map_dataset.h"
#include "engine/nav/guidance/announce/prompt_compose.h"
#include "engine/render/3d/renderer_3d.h"
#include "engine/render/render_hooks.h"
#include "engine/render/view/view_convert.h"
#include "hmi/screens/placeholder_screen.h"
#include "hmi/toolkit/app_context.h"
#include "hmi/toolkit/config_values.h"
#include "hmi/toolkit/screens/screen_trace.h"
#include "hmi/toolkit/screens/screens.h"
#include "hmi/toolkit/skins/skin_loaders.h"
#include "hmi/toolkit/sys_wrappers.h"
#include "hmi/toolkit/text/string_utils.h"
#include "hmi/toolkit/widgets/dpad.h"

// Nothing to ask or warn about until the screens exist: no road choice is
// prepared.
int gvm_hmi_check_road_choice() { return gvm_seam_answer("check_road_choice", 0); }

void gvm_hmi_gesture_create(void*) { gvm_seam_note("gesture_create"); }
void gvm_hmi_gesture_destroy() { gvm_seam_note("gesture_destroy"); }

void gvm_hmi_load_plugin_points() { gvm_seam_note("load_plugin_points"); }
void gvm_hmi_free_plugin_points() { gvm_seam_note("free_plugin_points"); }

// What the main map asks of the parts not built yet: the gesture capture
// recognises nothing.
int gvm_hmi_gesture_capture() { return gvm_seam_answer("gesture_capture", 1); }
void gvm_hmi_gesture_screen_enter_from(int32_t caller, int32_t param) {
    gvm_hmi_trace_opened(GVM_SCREEN_GESTURE, caller, param);
    gvm_placeholder_set_caller(GVM_SCREEN_GESTURE, caller);
}

// The pending view of the rotation screen is a record the demonstrations
// fill before they change the view; the screen that ends it is not built.
namespace {
int32_t g_pending_view_mode = -1;
int32_t g_pending_scale_level = -1;
}  // namespace

void gvm_hmi_set_pending_rotation_view(uint16_t view_mode, uint16_t scale_level) {
    gvm_seam_note("set_pending_rotation_view");
    g_pending_view_mode = view_mode;
    g_pending_scale_level = scale_level;
}

void gvm_hmi_restore_pending_rotation_view() {
    gvm_seam_note("restore_pending_rotation_view");
    if (gvm_settings* s = gvm_hmi_get_settings()) {
        if (g_pending_view_mode != -1) s->view_mode = static_cast<uint16_t>(g_pending_view_mode);
        if (g_pending_scale_level != -1) s->scale_level = static_cast<int16_t>(g_pending_scale_level);
    }
    g_pending_view_mode = g_pending_scale_level = -1;
}

void gvm_hmi_rotate_screen_enter_from(int32_t caller, int32_t direction) {
    gvm_hmi_trace_opened(GVM_SCREEN_MAP_ROTATION, caller, direction);
    gvm_placeholder_set_caller(GVM_SCREEN_MAP_ROTATION, caller);
}
void gvm_hmi_rotation_enter_from(int32_t caller, int32_t param) {
    gvm_hmi_trace_opened(GVM_SCREEN_MAP_ROTATION, caller, param);
    gvm_placeholder_set_caller(GVM_SCREEN_MAP_ROTATION, caller);
}

namespace {
uint16_t g_preview_point_set = 0;
int32_t g_cursor_poi_count = 0;
}  // namespace

uint16_t& gvm_hmi_map_preview_point_set() { return g_preview_point_set; }
int32_t& gvm_hmi_cursor_poi_count() { return g_cursor_poi_count; }

