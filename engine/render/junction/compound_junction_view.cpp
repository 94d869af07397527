// The compound junction view: both junctions of a compound maneuver at once.
// Until it is drawn it shows nothing.
#include "engine/render/junction/junction_view.h"

int32_t gvm_md_draw_compound_junction_view(gvm_app_context*, int32_t, const gvm_screen_rect_record*, int16_t,
                                           int16_t) {
    return -1;
}
