#pragma once
// The layout values of the current resolution and skin that the shell reads.
#include <cstdint>

#include "engine/base/records/types.h"

struct gvm_layout_vars {
    int16_t width;
    int16_t height;
    int16_t title_bar_height;
    int16_t volume_top;          // slider top T of the map's volume bar
    int16_t volume_bottom;       // slider bottom B
    int16_t volume_knob_height;  // knob height H
    gvm_rect mute_area;
    int16_t dpad_left;  // position of the direction pad picture
    int16_t dpad_top;
    uint32_t title_bar_image;
    uint32_t body_image;  // background under the title bar
    uint32_t bottom_bar_image;
    int16_t bottom_bar_height;
    int16_t hint_font;
    uint32_t hint_colour;
    uint32_t flag_images[2];  // maneuver kinds 4 and 5
    int16_t flag_width[2];
    int16_t flag_height[2];
};

gvm_layout_vars& gvm_hmi_layout();
