#pragma once
// The one polygon work area of the graphics layer, kept inside the surface
// table so that filling allocates nothing while drawing.
#include <cstdint>

constexpr int GVM_GDI_CLIP_WORDS = 32768;  // i32 words of the clip buffer
constexpr int GVM_GDI_MAX_POLYGON_POINTS = 4096;
constexpr int GVM_GDI_MAX_EDGES = 4096;

// An edge of the scan-line filler.  `next` is a pointer (widened from the
// 32-bit word of the in-memory record).
struct gvm_gdi_edge {
    gvm_gdi_edge* next;
    int32_t x;          // x on the current scan line
    int32_t top;        // first scan line of the edge
    int32_t step;       // whole x change per line, signed
    int32_t direction;  // +1 when dx >= 1, else -1
    int32_t error;
    int32_t increment;
    int32_t decrement;
    int32_t rows;  // scan lines left
};

struct gvm_gdi_polygon_work_area {
    int32_t clip[GVM_GDI_CLIP_WORDS];
    gvm_gdi_edge* pending;
    gvm_gdi_edge* active;
    gvm_gdi_edge edges[GVM_GDI_MAX_EDGES];
    int16_t pattern_width;
    int16_t pattern_height;
    const uint16_t* pattern;
};
