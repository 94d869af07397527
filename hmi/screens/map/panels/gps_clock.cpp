// The GPS clock over the map: the receiver's UTC time of day as local time
// eight hours ahead, hours and minutes in the skin's digit images; four
// placeholders while there is no receiver fix (the digits, colon and blank
// digit of the remaining distance and time read-out).  It stands where the map's
// hot area of the clock is (MapHotAreasLayout's status zone), raised by the
// tool bar's height on an upright display while the tool bar is shown, and
// each digit advances by the digit image's width.
#include "hmi/screens/map/panels/gps_clock.h"

#include <vector>

#include "engine/base/records/app_records.h"
#include "engine/base/records/gps_fix.h"
#include "hmi/layout/layout.h"
#include "hmi/screens/map/main_map.h"
#include "hmi/screens/map/map_parts.h"
#include "hmi/screens/map/map_window.h"
#include "hmi/screens/map/road_shields.h"
#include "hmi/toolkit/app_context.h"
#include "hmi/toolkit/config_values.h"
#include "hmi/toolkit/packs/bitmap_drawing.h"
#include "hmi/toolkit/packs/resource_pack.h"
#include "hmi/toolkit/skins/map_screen_images.h"
#include "hmi/toolkit/skins/overlay_images.h"
#include "hmi/toolkit/skins/skin_loaders.h"
#include "hmi/toolkit/widgets/buttons.h"

gvm_clock_time gvm_hmi_gps_clock_time(int32_t utc_hhmmss) {
    const int32_t t = utc_hhmmss;
    gvm_clock_time c;
    c.hours = ((t / 10000) % 24 + GVM_CLOCK_HOURS_AHEAD) % 24;
    c.minutes = ((t - (t / 10000) * 10000) / 100) % 60;
    // A time the receiver never sends (negative) still reads as a time.
    if (c.hours < 0) c.hours += 24;
    if (c.minutes < 0) c.minutes += 60;
    return c;
}

gvm_clock_place gvm_hmi_gps_clock_place() {
    const auto& H = gvm_hmi_layout_set().MapHotAreasLayout;
    const auto& D = gvm_hmi_layout_set().DisplayLayout;
    const bool upright = D.width < D.height;
    const int lift = upright && gvm_hmi_tool_bar_hidden() == 0
                         ? gvm_hmi_skin_image(GVM_SKIN_TOOL_BAR_GROUPS).height
                         : 0;
    return {H.status_x, H.status_y - lift};
}

std::vector<int> gvm_hmi_gps_clock_images(uint16_t fix_status, int32_t utc_hhmmss) {
    std::vector<int> images;
    if (fix_status == GVM_GPS_STATUS_VALID) {
        const gvm_clock_time c = gvm_hmi_gps_clock_time(utc_hhmmss);
        for (int d : {c.hours / 10, c.hours % 10, -1, c.minutes / 10, c.minutes % 10})
            images.push_back(d < 0 ? GVM_SKIN_READOUT_COLON : GVM_SKIN_DIGITS + 8 * d);
    } else {
        images = {GVM_SKIN_READOUT_BLANK, GVM_SKIN_READOUT_BLANK, GVM_SKIN_READOUT_COLON, GVM_SKIN_READOUT_BLANK,
                  GVM_SKIN_READOUT_BLANK};
    }
    return images;
}

void gvm_hmi_draw_gps_clock() {
    if (gvm_hmi_pan_loop_flag() != 0 && gvm_hmi_config().draw_while_panning == 0) return;
    const gvm_settings* s = gvm_hmi_get_settings();
    const gvm_nav_state* nav = gvm_hmi_get_nav_state();
    if (!s || !nav) return;
    const gvm_clock_place at = gvm_hmi_gps_clock_place();
    const int slot = gvm_hmi_screen_slot();
    // A digit advances by the digit image's width whatever stands there.
    const int advance = gvm_hmi_skin_image(GVM_SKIN_DIGITS).width;
    int x = at.x;
    for (int image : gvm_hmi_gps_clock_images(s->fix_status, nav->gps_fix.utc_hhmmss)) {
        const gvm_skin_image im = gvm_hmi_skin_image(image);
        if (image >= GVM_SKIN_DIGITS && image < GVM_SKIN_DIGITS + 80)
            gvm_hmi_draw_digit_image((image - GVM_SKIN_DIGITS) / 8, x, at.y);
        else
            gvm_hmi_draw_overlay_image(im, x, at.y, slot);
        x += image == GVM_SKIN_READOUT_COLON ? im.width : advance;
    }
}
