// Symbol, render record and class key lookups; palette colours and pens.
#include "engine/render/style/style_lookup.h"

#include <algorithm>

#include "engine/base/app_context.h"
#include "engine/base/raster/canvas.h"
#include "engine/base/raster/gdi.h"
#include "engine/base/records/app_records.h"
#include "engine/render/view/view_state.h"

namespace {

// Turns feature classes into symbols, and symbols into colours and pens, by reading the style
// tables of a view state anew on each call. A class code reaches its symbol index by one of two
// paths: roads through the render records, areas and points through the class entries.
// gvm_md_get_symbol then turns the index into a pointer into the tables, so a later load changes
// what that pointer shows. The record scans rely on the records of one scale group lying together,
// with group 0 first. Stored counts are clamped to the array sizes before they bound a scan.
constexpr uint32_t k_no_edge_tag = 0xF7FFFF;

// A count outside the array is cut to it: -3 reads as no records, 2000 as 1024.
int32_t record_count(const gvm_style_tables* t) { return std::clamp<int32_t>(t->record_count, 0, GVM_RENDER_RECORDS); }

// level_groups has 13 entries, so a context count of 20 still makes level 12 the last one
// accepted.
int32_t level_count(const gvm_app_context* ctx) { return std::clamp(ctx->scale_level_count, 0, GVM_LEVEL_GROUPS); }

bool render_kind(int32_t kind) { return kind == 1 || kind == 4 || kind == 5; }

// With duplicate keys the first entry wins, since the scan returns at the first match.
int32_t find_key(const gvm_class_entry* entries, int16_t count, uint32_t key) {
    const int32_t n = std::clamp<int32_t>(count, 0, GVM_CLASS_ENTRIES);
    for (int32_t i = 0; i < n; ++i)
        if (entries[i].key == key) return i;
    return -1;
}

}  // namespace

const void* gvm_md_get_symbol(gvm_app_context* ctx, int32_t kind, int32_t index) {
    gvm_style_tables* t = gvm_md_style_tables(ctx);
    if (!t || index < 0) return nullptr;
    switch (kind) {
        case 1:
        case 4:
        case 5:
            return index < GVM_LINE_SYMBOLS ? &t->lines[index] : nullptr;
        case GVM_SYMBOL_AREA:
            return index < GVM_AREA_SYMBOLS ? &t->areas[index] : nullptr;
        case GVM_SYMBOL_POINT:
            return index < GVM_POINT_SYMBOLS ? &t->points[index] : nullptr;
        default:
            return nullptr;
    }
}

// The 0 for an unknown level is also the group of the records without a level, so a caller cannot
// tell the two apart by the result.
int32_t gvm_md_level_group(gvm_app_context* ctx, int32_t level) {
    const gvm_style_tables* t = gvm_md_style_tables(ctx);
    if (!t || level < 0 || level >= level_count(ctx)) return 0;
    return t->level_groups[level];
}

const gvm_render_record* gvm_md_find_render_record(gvm_app_context* ctx, int32_t start, int32_t class_code,
                                                   int32_t level, int32_t kind) {
    const gvm_style_tables* t = gvm_md_style_tables(ctx);
    if (!t || !render_kind(kind)) return nullptr;
    const int32_t n = record_count(t);
    if (start < 0 || start >= n) return nullptr;
    uint32_t group = 0;
    if (kind == 1) {
        // The caller's start has passed the range check by now, so kind 1 needs a valid one too;
        // from here both the scan and the fallback use record 0.
        start = 0;
    } else {
        // A level past the last one takes the fallback at once. A negative level goes on, and
        // gvm_md_level_group gives it group 0.
        if (level >= level_count(ctx)) return &t->records[start];
        group = static_cast<uint32_t>(gvm_md_level_group(ctx, level));
    }
    // If the record at start belongs to another group the loop body does not run, and that record
    // is returned as the fallback.
    for (int32_t i = start; i < n && t->records[i].scale_group == group; ++i) {
        const auto cls = static_cast<int32_t>(t->records[i].class_code);
        // In a scale group, class 4203 matches a record of class 3, as both leave 3 modulo 100; in
        // group 0 it would need a record of exactly 4203.
        if (group == 0 ? cls == class_code : cls % 100 == class_code % 100) return &t->records[i];
    }
    return &t->records[start];
}

int32_t gvm_md_lookup_render_symbols(gvm_app_context* ctx, int32_t start, int32_t class_code, int32_t level,
                                     int32_t kind, int32_t* line, int32_t* outline, int32_t* perspective) {
    // Null outputs are pointed at scratch space, so the writes below need no checks of their own.
    int32_t ignored[3];
    if (!line) line = &ignored[0];
    if (!outline) outline = &ignored[1];
    if (!perspective) perspective = &ignored[2];
    *line = *outline = *perspective = 0;
    const gvm_style_tables* t = gvm_md_style_tables(ctx);
    if (!t || !render_kind(kind)) return -1;
    const int32_t n = record_count(t);
    if (start < 0 || start >= n) return -1;
    uint32_t group = 0;
    if (kind == 1) {
        start = 0;
    } else {
        // A negative level is refused here, whereas gvm_md_find_render_record carries on with
        // group 0.
        if (level < 0 || level >= level_count(ctx)) return -1;
        group = static_cast<uint32_t>(gvm_md_level_group(ctx, level));
    }
    for (int32_t i = start; i < n; ++i) {
        const gvm_render_record& r = t->records[i];
        // A class absent from the last group runs off the end of the records and returns 0 with
        // zero indices; absent from an earlier group, it returns -1 here.
        if (r.scale_group != group) return -1;
        if (static_cast<int32_t>(r.class_code) != class_code) continue;
        *line = r.line_symbol;
        *outline = r.outline_symbol;
        *perspective = r.perspective_symbol;
        return 0;
    }
    return 0;
}

int32_t gvm_md_area_symbol_index(gvm_app_context* ctx, uint32_t key, int32_t* index) {
    const gvm_style_tables* t = gvm_md_style_tables(ctx);
    const int32_t i = t ? find_key(t->area_classes, t->area_class_count, key) : -1;
    // The missing index is itself a valid symbol index, so the return value alone tells a missing
    // key from an entry that names the same symbol.
    if (index) *index = i < 0 ? GVM_AREA_SYMBOL_MISSING : t->area_classes[i].symbol;
    return i < 0 ? -1 : 0;
}

const gvm_area_symbol* gvm_md_area_symbol_for_key(gvm_app_context* ctx, uint32_t key) {
    int32_t index = 0;
    // The return code can be dropped because index is filled either way: an unknown key draws with
    // area symbol 0.
    gvm_md_area_symbol_index(ctx, key, &index);
    return static_cast<const gvm_area_symbol*>(gvm_md_get_symbol(ctx, GVM_SYMBOL_AREA, index));
}

int32_t gvm_md_point_symbol_index(gvm_app_context* ctx, uint32_t key, int32_t* index) {
    const gvm_style_tables* t = gvm_md_style_tables(ctx);
    const int32_t i = t ? find_key(t->point_classes, t->point_class_count, key) : -1;
    if (index) *index = i < 0 ? GVM_POINT_SYMBOL_MISSING : t->point_classes[i].symbol;
    return i < 0 ? -1 : 0;
}

uint32_t gvm_md_class_colour(int32_t index) {
    const gvm_view_state* st = gvm_md_current_view_state();
    if (!st) return 0;
    const bool night = st->display_mode == 1;
    if (index < 0 || index >= GVM_PALETTE_SIZE) return night ? 0xFFFFFFu : 0u;
    return night ? st->styles.night_palette[index] : st->styles.day_palette[index];
}

void gvm_md_set_line_pen(const gvm_line_symbol* symbol) {
    gvm_view_state* st = gvm_md_current_view_state();
    if (!st || !symbol) return;
    gvm_gdi_canvas_set_pen(&st->canvas, static_cast<uint16_t>(symbol->colour), symbol->width,
                           static_cast<uint16_t>(symbol->style), -1, 0);
}

void gvm_md_set_slot_area_style(int32_t slot, const gvm_area_symbol* symbol) {
    if (!symbol) return;
    // The mask is applied to the palette colour, not to the index: white 0xFFFFFF becomes
    // 0xF7FFFF.
    const uint32_t pen = gvm_md_class_colour(symbol->outline) & k_no_edge_tag;
    const uint32_t fill = gvm_md_class_colour(symbol->fill) & k_no_edge_tag;
    gvm_gdi_set_draw_style(pen, fill, static_cast<uint16_t>(symbol->outline_width), slot);
}

int32_t gvm_md_set_class_pen(const gvm_view_record* view, int32_t class_code) {
    gvm_app_context* ctx = gvm_sys_app_context();
    gvm_view_state* st = gvm_md_view_state(ctx);
    // Kind 1 ignores the level, so the 0 passed for it has no effect. An unlisted class gets
    // record 0, which leaves an empty record table or a missing view state as the causes of -1.
    const gvm_render_record* r = gvm_md_find_render_record(ctx, 0, class_code, 0, 1);
    if (!st || !r) return -1;
    const gvm_line_symbol* line = gvm_md_line_symbol(ctx, r->line_symbol);
    // The outline index counts only when the switch is set; a null outline becomes colour -1 and
    // width 0 in the pen call.
    const gvm_line_symbol* outline = r->outline_switch != 0 ? gvm_md_line_symbol(ctx, r->outline_symbol) : nullptr;
    // This test comes before the row widths are set, so a record without a line symbol leaves the
    // canvas as it was.
    if (!line) return 0;
    if (view && view->mode == GVM_VIEW_PERSPECTIVE) {
        const gvm_canvas_view cv{view->mode, view->bottom, view->top_row};
        gvm_gdi_canvas_set_row_widths(&st->canvas, &cv, line->width, 0);
    }
    gvm_gdi_canvas_set_pen(&st->canvas, static_cast<uint16_t>(line->colour), line->width,
                           static_cast<uint16_t>(line->style), outline ? outline->colour : -1,
                           outline ? outline->width : 0);
    return 0;
}
