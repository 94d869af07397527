// The view state's initialisation and its setters and getters.
#include "engine/render/view/view_state.h"

#include <algorithm>
#include <cstring>

#include "engine/base/app_context.h"
#include "engine/base/records/app_records.h"
#include "engine/render/style/style_files.h"
#include "engine/render/view/view_services.h"

namespace {

constexpr int16_t k_default_fov = 60;
constexpr int16_t k_default_tilt = 60;
constexpr uint16_t k_junction_margin = 20;
constexpr uint16_t k_junction_size = 24;
constexpr uint32_t k_junction_view_scale = 8000;
constexpr uint32_t k_mercator_tile = 256;

// The value arrows use a 15-bit spacing field at bits 2-16 (map) and 17-31
// (junction views).
constexpr uint32_t k_map_spacing_shift = 2;
constexpr uint32_t k_junction_spacing_shift = 17;
// Applied before the shift when a spacing is stored and shifted into place to clear the old one,
// so neither field can spill into its neighbour.
constexpr uint32_t k_spacing_mask = 0x7FFF;

// Keeps the top 5, 6 and 5 bits of red, green and blue. For 255, 128, 64 the parts are 0xF800,
// 0x0400 and 0x0008, which gives 0xFC08.
uint16_t rgb565(const gvm_overlay_colour& c) {
    return static_cast<uint16_t>(((c.red & 0xF8) << 8) | ((c.green & 0xFC) << 3) | (c.blue >> 3));
}

// The canvas's copy of the colours its brushes must leave alone.
void copy_overlay_to_canvas(gvm_view_state* st) {
    // The installed table keeps the count its caller gave, so the limit is applied again here
    // before entries are read.
    const uint16_t n = std::min<uint16_t>(st->overlay.count, GVM_MD_OVERLAY_COLOURS);
    st->canvas.overlay_count = n;
    // Runs over all slots, not just the first n, so colours left from a longer earlier table are
    // zeroed.
    for (uint16_t i = 0; i < GVM_MD_OVERLAY_COLOURS; ++i)
        st->canvas.overlay_colours[i] = i < n ? st->overlay.entries[i].rgb565 : 0;
}

// Gives the three perspective bands the same size code and box. The other fields of the block are
// not touched and keep the zeros of the state's clear.
void default_label_styles(gvm_label_style_block* b) {
    for (int i = 0; i < 3; ++i) {
        b->size_codes[i] = 3;
        b->box_sizes[i] = {16, 16};
    }
}

}  // namespace

gvm_view_state* gvm_md_view_state(gvm_app_context* ctx) {
    return ctx ? static_cast<gvm_view_state*>(ctx->view_state) : nullptr;
}

gvm_view_state* gvm_md_current_view_state() { return gvm_md_view_state(gvm_sys_app_context()); }

uint32_t gvm_md_state_size() { return GVM_MD_STATE_SIZE; }

// Clears the block, then sets the values whose default is not zero. Calling it again drops
// everything the setters installed, callbacks included.
int32_t gvm_md_init_state(gvm_app_context* ctx) {
    gvm_view_state* st = gvm_md_view_state(ctx);
    if (!st) return -1;
    // Clears the full allocation size, not sizeof the struct, so the block must really be that
    // large. It has to come first, since it would wipe any default set earlier.
    std::memset(static_cast<void*>(st), 0, GVM_MD_STATE_SIZE);
    // This word lives in the application context, not in the state block, so the clear above does
    // not reach it.
    ctx->view_word = k_junction_view_scale;
    st->dpi_x = ctx->view_size[0];
    st->dpi_y = ctx->view_size[1];
    st->main_view = {};
    st->second_view = {};
    st->junction_metrics = {k_junction_margin, k_junction_size, 0};
    st->field_of_view = k_default_fov;
    st->camera_tilt = k_default_tilt;
    st->redraw = 1;
    st->detail_level = 1;
    st->bands.mode = 0;
    default_label_styles(&st->label_styles);
    gvm_gdi_canvas_init(&st->canvas);
    gvm_gdi_canvas_init_mercator(&st->mercator, k_mercator_tile);
    // Follows the canvas initialisation so that call cannot overwrite it. The state's own line
    // mode is still 0 from the clear.
    st->canvas.line_mode = static_cast<uint16_t>(st->line_mode);
    gvm_md_load_default_style_files(ctx);
    st->drawing_enabled = 1;
    return 0;
}

// Both callbacks are replaced together, and null is accepted, so passing null removes one.
void gvm_md_set_layer_callbacks(gvm_md_layer_callback before, gvm_md_layer_callback after) {
    gvm_view_state* st = gvm_md_current_view_state();
    if (!st) return;
    st->before_layers = before;
    st->after_layer = after;
}

int32_t gvm_md_set_day_night(int16_t mode) {
    gvm_app_context* ctx = gvm_sys_app_context();
    gvm_view_state* st = gvm_md_view_state(ctx);
    if (!st) return -1;
    gvm_md_drawing_claim claim(ctx);
    // Any mode other than 1 counts as day. The palette is applied again only when the resulting
    // value differs from the stored one.
    const uint8_t m = mode == 1 ? 1 : 0;
    if (m != st->display_mode) {
        st->display_mode = m;
        st->redraw = 1;
        gvm_md_apply_palette(ctx);
    }
    return 0;
}

int32_t gvm_md_set_perspective(uint8_t on, int16_t tilt, int16_t field_of_view, int16_t trim) {
    gvm_app_context* ctx = gvm_sys_app_context();
    gvm_view_state* st = gvm_md_view_state(ctx);
    if (!st) return -1;
    gvm_md_drawing_claim claim(ctx);
    // Tilts of 0 or below stay as given: they ask for the flat view.
    const int16_t t = std::min(tilt, GVM_VIEW_MAX_TILT);
    if (on != st->perspective || (on != 0 && t != st->camera_tilt)) {
        st->perspective_trim = trim;
        // Out-of-range values are moved to the nearest limit, not refused: 0 becomes 2 and 200
        // becomes 170.
        st->field_of_view = std::clamp(field_of_view, GVM_VIEW_MIN_FOV, GVM_VIEW_MAX_FOV);
        st->camera_tilt = t;
        st->perspective = on;
    }
    return 0;
}

// Each output pointer may be null when the caller does not need that value. Tilt and trim are
// signed in the state, so a trim of -5 arrives as 65531 and must be cast back to int16_t.
int32_t gvm_md_get_perspective(uint32_t* on, uint16_t* tilt, uint16_t* field_of_view, uint16_t* trim) {
    const gvm_view_state* st = gvm_md_current_view_state();
    if (!st) return -1;
    if (on) *on = st->perspective;
    if (tilt) *tilt = static_cast<uint16_t>(st->camera_tilt);
    if (field_of_view) *field_of_view = static_cast<uint16_t>(st->field_of_view);
    if (trim) *trim = static_cast<uint16_t>(st->perspective_trim);
    return 0;
}

int32_t gvm_md_set_junction_view_metrics(const gvm_junction_view_metrics* metrics) {
    gvm_view_state* st = gvm_md_current_view_state();
    if (!st || !metrics) return -1;
    // Comparing bytes equals comparing fields here, because the two 16-bit and one 32-bit members
    // fill the 8 bytes without padding. Equal metrics return early and cause no redraw.
    if (std::memcmp(metrics, &st->junction_metrics, sizeof *metrics) == 0) return 0;
    st->junction_metrics = *metrics;
    st->redraw = 1;
    return 0;
}

int32_t gvm_md_get_junction_view_metrics(gvm_junction_view_metrics* metrics) {
    const gvm_view_state* st = gvm_md_current_view_state();
    if (!st || !metrics) return -1;
    *metrics = st->junction_metrics;
    return 0;
}

int32_t gvm_md_set_point_draw_hook(gvm_app_context* ctx, gvm_md_point_hook hook) {
    gvm_view_state* st = gvm_md_view_state(ctx);
    // A null hook is refused, so an installed hook can be replaced through this setter but not
    // removed.
    if (!st || !hook) return -1;
    st->point_hook = hook;
    return 0;
}

void gvm_md_set_map_arrow_spacing(gvm_app_context* ctx, int32_t spacing) {
    gvm_view_state* st = gvm_md_view_state(ctx);
    if (!st) return;
    // The field covers 0x1FFFC; bits 0 and 1 and the junction spacing above it are kept. Spacing
    // 100 is stored as 400. Only the low 15 bits survive, so 32768 becomes 0.
    const uint32_t field = k_spacing_mask << k_map_spacing_shift;
    st->arrow_spacing =
        (st->arrow_spacing & ~field) | ((static_cast<uint32_t>(spacing) & k_spacing_mask) << k_map_spacing_shift);
}

void gvm_md_set_junction_arrow_spacing(gvm_app_context* ctx, int32_t spacing) {
    gvm_view_state* st = gvm_md_view_state(ctx);
    if (!st) return;
    // The field covers 0xFFFE0000 and reaches bit 31, which is why the arithmetic is unsigned. The
    // map spacing and the two lowest bits are kept.
    const uint32_t field = k_spacing_mask << k_junction_spacing_shift;
    st->arrow_spacing =
        (st->arrow_spacing & ~field) | ((static_cast<uint32_t>(spacing) & k_spacing_mask) << k_junction_spacing_shift);
}

int32_t gvm_md_set_map_arrow_callback(gvm_app_context* ctx, gvm_md_arrow_callback cb) {
    gvm_view_state* st = gvm_md_view_state(ctx);
    if (!st || !cb) return -1;
    st->map_arrow = cb;
    return 0;
}

int32_t gvm_md_set_junction_arrow_callback(gvm_app_context* ctx, gvm_md_arrow_callback cb) {
    gvm_view_state* st = gvm_md_view_state(ctx);
    if (!st || !cb) return -1;
    st->junction_arrow = cb;
    return 0;
}

int32_t gvm_md_set_shield_sizes(gvm_app_context* ctx, int32_t count, const gvm_size_pair* sizes) {
    gvm_view_state* st = gvm_md_view_state(ctx);
    if (!st || !sizes || count < 0 || count > GVM_MD_SHIELD_SIZES) return -1;
    // Entries from count upward keep their earlier sizes, and a count of 0 succeeds without
    // changing any.
    std::copy(sizes, sizes + count, st->shield_sizes);
    return 0;
}

int32_t gvm_md_set_icon_size(gvm_app_context* ctx, uint32_t packed) {
    gvm_view_state* st = gvm_md_view_state(ctx);
    // The halves are read as signed values, so one of 0x8000 or more turns negative and is refused
    // below. For example, 0x00200018 gives width 24 and height 32.
    const auto w = static_cast<int16_t>(packed & 0xFFFF), h = static_cast<int16_t>(packed >> 16);
    if (!st || w < 1 || h < 1) return -1;
    st->icon_size = {w, h};
    return 0;
}

int32_t gvm_md_set_scene_callback(gvm_app_context* ctx, gvm_md_scene_callback cb) {
    gvm_view_state* st = gvm_md_view_state(ctx);
    if (!st) return -1;
    // Unlike the arrow and point setters, this one accepts null, which removes the scene callback.
    st->scene = cb;
    return 0;
}

int32_t gvm_md_set_label_style_block(gvm_app_context* ctx, const gvm_label_style_block* block) {
    gvm_view_state* st = gvm_md_view_state(ctx);
    if (!st || !block) return -1;
    st->label_styles = *block;
    return 0;
}

int32_t gvm_md_set_road_filter_flag(gvm_app_context* ctx, int32_t value) {
    gvm_view_state* st = gvm_md_view_state(ctx);
    if (!st) return -1;
    // Only the low byte is kept, so 256 is stored as 0.
    st->road_filter = static_cast<uint8_t>(value & 0xFF);
    return 0;
}

int32_t gvm_md_get_perspective_band(gvm_app_context* ctx, int32_t x, int32_t y) {
    const gvm_view_state* st = gvm_md_view_state(ctx);
    // The band rows belong to a perspective record, so a flat main view gives -1. That differs
    // from the 2 the band function returns for its own missing arguments.
    if (!st || st->main_view.mode != GVM_VIEW_PERSPECTIVE) return -1;
    return gvm_md_perspective_band(st, &st->main_view, x, y);
}

int32_t gvm_md_set_overlay_colours(gvm_app_context* ctx, uint32_t, const gvm_overlay_colour_table* table) {
    gvm_view_state* st = gvm_md_view_state(ctx);
    if (!st || !table) return -1;
    st->overlay = *table;
    const uint16_t n = std::min<uint16_t>(table->count, GVM_MD_OVERLAY_COLOURS);
    // The conversion works on the state's copy, leaving the caller's table untouched. It must
    // finish before the canvas copy, which reads only the converted words.
    for (uint16_t i = 0; i < n; ++i) st->overlay.entries[i].rgb565 = rgb565(st->overlay.entries[i]);
    copy_overlay_to_canvas(st);
    return 0;
}
