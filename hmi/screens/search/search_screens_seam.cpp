// Seam: the search screens other than the name search and the nearby
// screens are not built yet.

#include "engine/base/seam_trace.h"
#include "hmi/screens/placeholder_screen.h"
#include "hmi/screens/search/search_menu_screens.h"
#include "hmi/screens/search/search_screens.h"
#include "hmi/toolkit/screens/screen_trace.h"
#include "hmi/toolkit/screens/screens.h"

namespace {
// A screen not built yet opens as a placeholder that goes back to its
// caller.
void open_placeholder(int32_t id, int32_t caller, int32_t param) {
    gvm_hmi_trace_opened(id, caller, param);
    gvm_placeholder_set_caller(id, caller);
}
}  // namespace

namespace {
uint32_t g_category_browse_memory = 10000;
uint32_t g_station_search_memory = 10000;
}  // namespace

uint32_t& gvm_hmi_category_browse_memory() { return g_category_browse_memory; }
uint32_t& gvm_hmi_station_search_memory() { return g_station_search_memory; }


// The POIs at a point and their detail open as placeholders.
void gvm_hmi_point_poi_list_enter_from(int32_t caller, int32_t param) { open_placeholder(800000, caller, param); }
void gvm_hmi_poi_detail_enter_from(int32_t caller, int32_t param) { open_placeholder(800009, caller, param); }

// The venue list and the bus and metro station search open as
// placeholders that go back to their caller.
void gvm_hmi_venue_list_enter_from(int32_t caller, int32_t param) { open_placeholder(881107, caller, param); }
void gvm_hmi_station_search_enter_from(int32_t caller, int32_t param) { open_placeholder(660003, caller, param); }
