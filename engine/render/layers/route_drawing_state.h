#pragma once
// What the planned route's drawing keeps in the view state: the wide-line
// values the route's polylines are drawn with when the wide-line switch is
// on (they stay until the next route drawing), the expansion scratch lent
// to route planning for the length of one drawing, and the counts of the
// last drawing.
#include <cstdint>

struct gvm_md_wide_lines {
    uint8_t on;     // 1: line style 100 is drawn as wide segments with an outline
    uint8_t alpha;  // top byte of both colours
    uint16_t line_width;
    uint32_t fill_colour;  // 0xAABBGGRR
    uint16_t outline_width;
    uint16_t reserved;
    uint32_t outline_colour;  // 0xAABBGGRR
};
static_assert(sizeof(gvm_md_wide_lines) == 16);

// Counts of the last route drawing, for the tools and the benchmarks.
struct gvm_md_route_draw_counts {
    uint32_t pieces;         // pieces drawn or joined
    uint32_t points;         // points in them
    uint32_t polylines;      // joined polylines drawn with their arrows
    uint32_t entries;        // route entries matched in the parcels in view
    uint32_t cache_asks;     // expansions asked of the expanded-link cache
    uint32_t cache_refused;  // expansions the cache could not take
    uint32_t blocks;         // blocks opened
};

struct gvm_md_route_drawing {
    gvm_md_wide_lines wide;
    // The expansion scratch while a route is drawn (4096, 1024 and 1024
    // bytes of one buffer), null otherwise.
    uint8_t* scratch[3];
    gvm_md_route_draw_counts counts;
};
