#pragma once
// Steps of the frame that other parts of the map view provide: the road
// layer (road_layer.cpp), the planned route (route_layer.cpp), the
// point-of-interest and point-object layers (poi_layers.cpp), and the label
// lists (style/label_lists.cpp, drawn by style/label_pass.cpp); the frame
// calls only these entries.
#include <cstdint>

struct gvm_app_context;
struct gvm_view_record;

// Roads of the visible parcels (block type 2), drawing flags 2 from the frame.
int32_t gvm_md_draw_road_layer(gvm_app_context* ctx, uint16_t main_view, gvm_view_record* view, int32_t flags,
                               int16_t view_mode, int16_t slot);
// The planned route (header after the route view's present word), style key 10001.
int32_t gvm_md_draw_route(gvm_app_context* ctx, const void* route_header, uint32_t style_key, gvm_view_record* view,
                          int16_t slot);
int32_t gvm_md_draw_poi_layer(gvm_app_context* ctx, uint16_t main_view, gvm_view_record* view, int16_t slot);
int32_t gvm_md_draw_point_objects(gvm_app_context* ctx, uint16_t main_view, gvm_view_record* view, int16_t slot);

// Label lists: emptied, carried over from the last frame, sorted by priority.
void gvm_md_clear_labels(gvm_app_context* ctx);
void gvm_md_clear_icon_slots(gvm_app_context* ctx);
void gvm_md_carry_labels(gvm_app_context* ctx, int32_t centre_x, int32_t centre_y, int16_t slot,
                         const gvm_view_record* view, int16_t view_mode);
void gvm_md_sort_point_labels(gvm_app_context* ctx);

// A point feature's name offered to the point-name list (the name layer's
// one entry into label placement).  1 placed, 0 not placed.
struct gvm_md_point_label {
    int32_t x;  // screen point
    int32_t y;
    const char16_t* name;
    int16_t size_code;
    uint32_t feature_class;
    int32_t anchor_x;  // map point
    int32_t anchor_y;
    uint32_t colour;                        // 0x00BBGGRR
    uint32_t second_colour;                 // 0xFFFFFFFF none
    const gvm_view_record* view = nullptr;  // the frame's record; null: the main view record
};
int32_t gvm_md_add_point_label(gvm_app_context* ctx, const gvm_md_point_label* label);

// Dashed (symbol style 1) and patterned (style above 1) polylines of screen
// points (i32 pairs) with the canvas pen; line_patterns_plain.cpp draws them
// as plain strokes until the dash walk is built.
struct gvm_line_symbol;
int32_t gvm_md_draw_dashed_polyline(int16_t slot, const gvm_view_record* view, const int32_t* points, int32_t count,
                                    const gvm_line_symbol* symbol);
int32_t gvm_md_draw_patterned_polyline(int16_t slot, const gvm_view_record* view, const int32_t* points, int32_t count,
                                       const gvm_line_symbol* symbol);

// The label drawing pass over the display slot (perspective flag from the
// view record).
struct gvm_screen_rect_record;
void gvm_md_draw_labels(gvm_app_context* ctx, const gvm_view_record* view, const gvm_screen_rect_record* screen,
                        int16_t slot, int32_t perspective);
