#pragma once
// One renderer frame with its report: the time between the layer
// callbacks (the frame's own timing points) and the counts the renderer
// keeps per layer.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/base/records/types.h"

struct gvm_app_context;

struct maprender_frame_timing {
    int32_t layer;  // the callback's layer id
    double ms;      // since the previous callback (or the frame's start)
};

// What the label pass drew, from its own record: the counts it keeps and
// the boxes it reported, checked against the screen and each other.
struct maprender_label_check {
    int drawn = 0;       // labels the pass drew
    int moved = 0;       // names and shields moved along their road to fit inside
    int off_screen = 0;  // labels not placed: no place of theirs fits inside
    int dropped = 0;     // left out by the pass: their box would leave the window
    int cut = 0;         // drawn boxes not wholly on the screen
    int overlaps = 0;    // pairs of drawn boxes that overlap (touching edges allowed)
};

struct maprender_frame_result {
    uint32_t result = 0;
    double total_ms = 0;
    std::vector<maprender_frame_timing> timings;
    maprender_label_check labels;
};

// Runs the label pass as the redraw does and checks what it drew: every
// box inside the window, no two overlapping.
maprender_label_check maprender_check_labels(gvm_app_context* ctx, int16_t slot, const gvm_rect& window,
                                             const std::vector<gvm_rect>& drawn);
// Collects the boxes the label pass draws while it lives.
class maprender_label_boxes {
  public:
    maprender_label_boxes();
    ~maprender_label_boxes();
    maprender_label_boxes(const maprender_label_boxes&) = delete;
    maprender_label_boxes& operator=(const maprender_label_boxes&) = delete;
    const std::vector<gvm_rect>& boxes() const;
    void clear();
};
// One line: labels drawn, moved inside, dropped, and "cut C overlaps O".
std::string maprender_label_text(const maprender_label_check& c);

// Draws the frame of the whole screen into the slot (north-up, rotated by
// the angle, or perspective with the tilt) and measures it.
maprender_frame_result maprender_frame(gvm_app_context* ctx, int32_t centre_x, int32_t centre_y, int32_t scale,
                                       int16_t angle, int16_t tilt, int16_t slot);
// The lines of the report: each interval with its layers' counts.
std::string maprender_frame_text(gvm_app_context* ctx, const maprender_frame_result& r);
