#pragma once
// One renderer frame with its report: the time between the layer
// callbacks (the frame's own timing points) and the counts the renderer
// keeps per layer.
#include <cstdint>
#include <string>
#include <vector>

struct gvm_app_context;

struct maprender_frame_timing {
    int32_t layer;  // the callback's layer id
    double ms;      // since the previous callback (or the frame's start)
};

struct maprender_frame_result {
    uint32_t result = 0;
    double total_ms = 0;
    std::vector<maprender_frame_timing> timings;
};

// Draws the frame of the whole screen into the slot (north-up, rotated by
// the angle, or perspective with the tilt) and measures it.
maprender_frame_result maprender_frame(gvm_app_context* ctx, int32_t centre_x, int32_t centre_y, int32_t scale,
                                       int16_t angle, int16_t tilt, int16_t slot);
// The lines of the report: each interval with its layers' counts.
std::string maprender_frame_text(gvm_app_context* ctx, const maprender_frame_result& r);
