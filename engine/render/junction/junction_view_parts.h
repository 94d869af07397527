#pragma once
// What the vector and the compound junction view do alike: the blocks of
// one call, the cache key test, the view's scratch areas and parcel list,
// the road elements of a parcel drawn as often as the view wants each, the
// road elements a node's connections name, and the last steps of a view
// (arrow head, route point symbols, redraw flag).
#include <cstdint>

#include "engine/mapdb/roads/road_records.h"

struct gvm_app_context;
struct gvm_line_symbol;
struct gvm_road_net_view;
struct gvm_view_record;

// Connections of one node the views look at, at most.
constexpr int32_t GVM_JV_NODE_LINKS = 32;

// The blocks of one call, given back on every way out: the scratch block,
// the parcel list and, when asked for, a zeroed block for the link list.
struct gvm_md_junction_blocks {
    uint8_t* scratch = nullptr;
    uint32_t* parcels = nullptr;
    void* links = nullptr;
    gvm_md_junction_blocks() = default;
    gvm_md_junction_blocks(const gvm_md_junction_blocks&) = delete;
    gvm_md_junction_blocks& operator=(const gvm_md_junction_blocks&) = delete;
    ~gvm_md_junction_blocks();
    // False when any block could not be had.
    bool take(int32_t link_bytes);
};

// True when the view on its own slot (not the render slot) need not be
// drawn again: not forced, and the key kept is the junction's.
bool gvm_md_junction_view_kept(const gvm_app_context* ctx, int16_t force, uint32_t kept_parcel, int16_t kept_node,
                               uint32_t parcel, int32_t node);

// Sets the view's screen points at the scratch's start and its map points
// map_offset bytes in, and lists the level-1 parcels that meet its visible
// bounds into the blocks' parcel list: their count, or
// GVM_MD_JUNCTION_NO_PARCEL when none.
int32_t gvm_md_junction_view_parcels(gvm_view_record* view, const gvm_md_junction_blocks& blocks, int32_t map_offset);

// The road element ids the connections of a node of an open road network
// name (at most GVM_JV_NODE_LINKS): their count, -1 for no such node.
int32_t gvm_md_junction_node_roads(const gvm_road_net_view& v, int32_t node, uint16_t* out);

// Draws every road element of the open road network whose box meets the
// view's visible bounds with the pen and symbol set, times(road, arg) times
// each.  The copies drawn.
using gvm_md_junction_road_times = int32_t (*)(const gvm_road_record& road, void* arg);
uint32_t gvm_md_draw_junction_roads(const gvm_view_record* view, gvm_road_net_view& v, const gvm_line_symbol* symbol,
                                    int16_t slot, gvm_md_junction_road_times times, void* arg);

// The last steps of a view whose route class is route_class: the arrow
// head in the class's colour at the arrow's pose (none at 0, 0), the route
// point symbols, and the redraw flag when the junction slot is the render
// slot.  False, with nothing drawn, when the class has no render record.
bool gvm_md_finish_junction_view(gvm_app_context* ctx, gvm_view_record* view, uint32_t route_class, int16_t slot,
                                 int32_t arrow_x, int32_t arrow_y, int32_t arrow_angle);
