#pragma once
// Lookups over the style tables (style_tables.h) and the pens the drawing
// parts set from them.  Nothing reads the tables directly but through
// these: a symbol by kind and index, the render record of a feature class
// at a scale level, the symbol of an area or point class key, a palette
// colour of the current display mode.
#include <cstdint>

#include "engine/render/style/style_tables.h"

struct gvm_app_context;
struct gvm_view_record;

// Symbol kinds: 1, 4 and 5 line symbols, 2 area symbols, 3 point symbols.
enum : int32_t { GVM_SYMBOL_LINE = 1, GVM_SYMBOL_AREA = 2, GVM_SYMBOL_POINT = 3 };

// The symbol record, or null for another kind or an index outside its table.
const void* gvm_md_get_symbol(gvm_app_context* ctx, int32_t kind, int32_t index);
inline const gvm_line_symbol* gvm_md_line_symbol(gvm_app_context* ctx, int32_t index) {
    return static_cast<const gvm_line_symbol*>(gvm_md_get_symbol(ctx, GVM_SYMBOL_LINE, index));
}

// Render records.  Kind 1 looks the class up among the records without a
// level (group 0, from the first record); kinds 4 and 5 among the records
// of the level's scale group from `start` (the group's first record), a
// record matching when the class codes agree modulo 100.  When nothing
// matches, the record at `start` serves (the range's fallback style).
// Null for another kind or a start outside the records.
const gvm_render_record* gvm_md_find_render_record(gvm_app_context* ctx, int32_t start, int32_t class_code,
                                                   int32_t level, int32_t kind);
// The exact form: only an equal class counts.  0 with the record's line,
// outline and perspective symbol indices, 0 with all three 0 when the
// records end first; -1 for a bad kind, start or level, or when a record of
// another group ends the scan.
int32_t gvm_md_lookup_render_symbols(gvm_app_context* ctx, int32_t start, int32_t class_code, int32_t level,
                                     int32_t kind, int32_t* line, int32_t* outline, int32_t* perspective);
// Scale group of a level; 0 for a level outside the context's levels.
int32_t gvm_md_level_group(gvm_app_context* ctx, int32_t level);

// Class keys: 0 and the symbol index, or -1 with the missing key's index
// (area symbol 0, point symbol 2).
int32_t gvm_md_area_symbol_index(gvm_app_context* ctx, uint32_t key, int32_t* index);
const gvm_area_symbol* gvm_md_area_symbol_for_key(gvm_app_context* ctx, uint32_t key);
int32_t gvm_md_point_symbol_index(gvm_app_context* ctx, uint32_t key, int32_t* index);

// Palette colour (0x00BBGGRR) of the display mode: night palette at night.
// An index outside 0..255 is white at night and black by day.
uint32_t gvm_md_class_colour(int32_t index);

// The view state canvas's pen from a line symbol (no outline); null
// changes nothing.
void gvm_md_set_line_pen(const gvm_line_symbol* symbol);
// A surface slot's draw style from an area symbol; both colours lose bit
// 19, the edge tag of the anti-aliased lines.
void gvm_md_set_slot_area_style(int32_t slot, const gvm_area_symbol* symbol);
// The canvas pen of a class without a level (the route's and junction
// views' pseudo-classes): line and outline symbols, and in the perspective
// view the row widths.  -1 when no record serves the class; 0 otherwise,
// also when its record names no line symbol (nothing changes then).
int32_t gvm_md_set_class_pen(const gvm_view_record* view, int32_t class_code);
