#pragma once
// The layout values of the current resolution and skin that the shell reads.
#include <cstdint>

#include "engine/base/types.h"

struct gvm_layout_vars {
    int16_t width;
    int16_t height;
    int16_t title_bar_height;
    int16_t volume_top;           // slider top T of the map's volume bar
    int16_t volume_bottom;        // slider bottom B
    int16_t volume_knob_height;   // knob height H
    gvm_rect mute_area;
    int16_t dpad_left;            // position of the direction pad picture
    int16_t dpad_top;
};

gvm_layout_vars& gvm_hmi_layout();
