// Seam: two state words of the map screens that the settings read and clear:
// the preview's point-set flag and the count of POIs at the map cursor.  No
// screen built so far sets them; they are kept here until one does.
#include "hmi/screens/map/map_screens.h"

namespace {
uint16_t g_preview_point_set = 0;
int32_t g_cursor_poi_count = 0;
}  // namespace

uint16_t& gvm_hmi_map_preview_point_set() { return g_preview_point_set; }
int32_t& gvm_hmi_cursor_poi_count() { return g_cursor_poi_count; }
