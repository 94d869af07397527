#pragma once
// The drawing primitives the layers hand their elements to: line, area and
// point-name elements, the polylines in stored or map coordinates, the area
// filler with the screens' polygon hook, the perspective band admission of
// roads, and the maneuver markers.  Elements are read only through the
// block layer's accessors; nothing here allocates: the layers lend the
// frame's point buffers.
//
// Results: 0 drawn or skipped, -1 a missing or unreadable element,
// GVM_MD_TOO_MANY_POINTS an element of more than 2000 points (not drawn).
#include <cstdint>

#include "engine/base/records/types.h"

struct gvm_app_context;
struct gvm_view_record;
struct gvm_mdb_block;
struct gvm_line_symbol;
struct gvm_area_symbol;
struct gvm_point_symbol;
struct gvm_md_layer_stats;
struct gvm_mdb_shape;

constexpr int32_t GVM_MD_TOO_MANY_POINTS = static_cast<int32_t>(0x80041002u);
// The line style of the planned route's polylines.
constexpr int32_t GVM_MD_ROUTE_LINE_STYLE = 100;
// Bytes of the area filler's work buffer (ground points, clipped ring and
// screen points of one element of up to 2000 points).
constexpr int32_t GVM_MD_AREA_SCRATCH_BYTES = 128000;

int32_t gvm_md_draw_line_element(int16_t slot, gvm_mdb_block* block, const gvm_view_record* view,
                                 const gvm_line_symbol* symbol, int32_t* screen_points);
int32_t gvm_md_draw_area_element(int16_t slot, gvm_mdb_block* block, const gvm_view_record* view,
                                 const gvm_area_symbol* symbol, uint32_t area_class, int32_t* screen_points,
                                 uint8_t* work);
// Fills a polygon of screen points (i32 pairs): the context's polygon hook
// first (1: it filled it), else with the symbol's colours.
int32_t gvm_md_fill_area(const int32_t* points, int32_t count, const gvm_area_symbol* symbol, uint32_t area_class,
                         int32_t reserved, int16_t slot);
// A point of interest: its icon (with avoid_overlap 1 only where an icon
// slot is free) and, with draw_name, its name under the icon at once; with
// avoid_overlap GVM_MD_POI_NAMES_PLACED the name is a point label instead,
// placed against the other labels (never over another name) and drawn by
// the label pass.
constexpr int32_t GVM_MD_POI_NAMES_PLACED = 2;
int32_t gvm_md_draw_poi(int16_t slot, gvm_mdb_block* block, const gvm_view_record* view, int32_t avoid_overlap,
                        int32_t draw_name, uint32_t colour, uint32_t second_colour, int16_t size_code);
// A point feature's name: offered to the view state's point hook, then
// placed in the point-name list (as_label) or drawn at once.
int32_t gvm_md_draw_point_name(int16_t slot, gvm_mdb_block* block, const gvm_view_record* view,
                               const gvm_point_symbol* symbol, int32_t as_label);

// Polylines: stored points (u16 pairs of the block) or map points (i32
// pairs), projected into screen_points (capacity of the view record) and
// drawn with the canvas pen: dashed or patterned by the symbol's style,
// plain or anti-aliased by the view state's line mode.
int32_t gvm_md_draw_stored_polyline(int16_t slot, const gvm_view_record* view, const gvm_mdb_block* block,
                                    const uint8_t* stored, int32_t count, int32_t* screen_points, int32_t line_style,
                                    const gvm_line_symbol* symbol);
int32_t gvm_md_draw_map_polyline(int16_t slot, const gvm_view_record* view, const gvm_mdb_block* block,
                                 const int32_t* map_points, int32_t count, int32_t* screen_points, int32_t line_style,
                                 const gvm_line_symbol* symbol);

// The planned route's joined polyline of map points (i32 pairs): drawn with
// the canvas pen (as wide segments with an outline when the view state's
// wide-line switch is on) and stamped with direction arrows of width
// arrow_width and length twice that.
int32_t gvm_md_draw_arrow_polyline(int16_t slot, const gvm_view_record* view, const int32_t* map_points, int32_t count,
                                   int32_t* screen_points, int32_t arrow_width);

// Perspective band admission of a road by the bottom row of its screen box:
// 1 draw, 0 skip.
int32_t gvm_md_road_in_band(gvm_app_context* ctx, const gvm_view_record* view, int32_t row, int32_t road_kind);
// Half-width units of a text: 2 per wide character, 1 per narrow one.
int32_t gvm_md_text_half_widths(const char16_t* text);

// Maneuver flags of the guidance's maneuver list, moved by (dx, dy) and
// kept inside the clip rectangle {x0, y0, x1, y1}.
int32_t gvm_md_place_maneuver_flag(int16_t slot, int32_t x, int32_t y, int32_t dx, int32_t dy,
                                   const gvm_view_record* view, int32_t kind, const gvm_rect* clip);
void gvm_md_draw_maneuver_markers(int32_t dx, int32_t dy, const gvm_view_record* view, int16_t slot,
                                  const gvm_rect* clip);

// The stored bounding box of the current line or area element, decoded.
int32_t gvm_md_element_box(const gvm_mdb_block* block, gvm_rect* out);

// Whether the current line or area element is one to draw in the view: a
// shape of at most GVM_MD_MAX_ELEMENT_POINTS points whose box meets the
// visible map and, in the perspective view, is more than a speck on the
// screen.  The shape of an element to draw is given back; an element
// passed over is counted in the layer's statistics.
enum class gvm_md_element_admission { draw, no_shape, too_many_points, out_of_view };
gvm_md_element_admission gvm_md_admit_element(const gvm_mdb_block* block, const gvm_view_record* view,
                                              gvm_md_layer_stats* stats, gvm_mdb_shape* shape);
