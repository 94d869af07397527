#pragma once
// What the renderer keeps in the view state between and during frames: the
// cache key of the per-row width table, the area scratch while the area
// layer runs, and the counts of the last frame per layer (read by the frame
// command and the benchmark).
#include <cstdint>

// The layers whose work is counted, in drawing order.
enum gvm_md_stat_layer : int32_t {
    GVM_MD_STAT_AREAS = 0,  // areas and lines
    GVM_MD_STAT_NAMES,
    GVM_MD_STAT_STYLED_LINES,  // class 49
    GVM_MD_STAT_ROADS,
    GVM_MD_STAT_ROUTE,
    GVM_MD_STAT_POIS,
    GVM_MD_STAT_POINT_OBJECTS,
    GVM_MD_STAT_LAYERS
};

struct gvm_md_layer_stats {
    uint32_t drawn;       // elements handed on to the rasterisers
    uint32_t skipped;     // elements outside the view, too small, unreadable
    uint32_t blocks;      // blocks opened
    uint32_t points;      // points projected
    uint32_t over_limit;  // elements of more than 2000 points, refused
    uint32_t lists_cut;   // parcel lists that stopped at their capacity
};

// What the last call of a junction view did (the map frame leaves it alone).
enum : int32_t { GVM_JV_KIND_NONE = 0, GVM_JV_KIND_VECTOR = 1, GVM_JV_KIND_FACILITY = 2, GVM_JV_KIND_COMPOUND = 3 };
struct gvm_md_junction_stats {
    int32_t kind;
    int32_t result;
    uint32_t parcel;  // the junction's (vector) or the compound's first link's
    int32_t node;
    int32_t scale;
    uint32_t roads[4];  // roads drawn per pass: vector 0, 1 and 3; compound junction roads in 1
    uint32_t route_links;
    uint32_t blocks;  // blocks opened
    uint32_t parcels;
    uint32_t cached;  // 1: the view's own slot still showed the junction
};

struct gvm_md_frame_state {
    // Key of the per-row width table (the canvas's perspective width factors).
    uint32_t row_key_scale;
    int16_t row_key_tilt;
    uint16_t row_key_width;
    uint16_t row_key_height;
    uint16_t row_key_valid;
    uint8_t* area_scratch;  // while the area layer runs, else null
    gvm_md_layer_stats stats[GVM_MD_STAT_LAYERS];
    int32_t active;  // the layer being counted, or -1
    gvm_md_junction_stats junction;
};

// The counts of the layer being drawn, or null between layers.
inline gvm_md_layer_stats* gvm_md_active_stats(gvm_md_frame_state& f) {
    return f.active >= 0 && f.active < GVM_MD_STAT_LAYERS ? &f.stats[f.active] : nullptr;
}
