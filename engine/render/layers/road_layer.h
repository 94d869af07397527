#pragma once
// The road layer's parts (road_layer.cpp): its scale and kind rules, the
// style class code of a road layer, and the road element drawer.
#include <cstdint>

struct gvm_app_context;
struct gvm_line_symbol;
struct gvm_mdb_block;
struct gvm_view_record;
struct gvm_view_state;

// Whether roads of kind k (class id mod 100) show at a scale; the road
// filter byte lets kind 55 show from 1:10000.
bool gvm_md_road_kind_shown(int32_t k, int32_t scale, uint8_t road_filter);
// The class code whose render record styles a road layer: in the
// perspective view (unless it draws plain lines) 100 x the map level of the
// style level's scale + the kind, else the class id.
int32_t gvm_md_road_style_code(gvm_app_context* ctx, const gvm_view_state* st, const gvm_view_record* view,
                               uint32_t class_id);
// One road element of the block's current road: 1 drawn, 0 hidden or out
// of view, -1 unreadable, GVM_MD_TOO_MANY_POINTS over 2000 points.  Its
// name and route number go to the label placement when road names
// (road_names) or shields are on and its label level is below 3.
int32_t gvm_md_draw_road_element(int16_t slot, gvm_mdb_block* block, const gvm_view_record* view,
                                 const gvm_line_symbol* symbol, int32_t road_names, uint32_t text_colour,
                                 uint32_t second_colour, int32_t size_code, uint32_t class_code,
                                 int32_t* screen_points);
