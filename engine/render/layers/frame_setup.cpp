// The frame set-up: style level and render group of the scale, the label
// colours, the view record, the label carry-over and the canvas; the
// perspective row width table and the background.
#include <algorithm>
#include <cstdint>

#include "engine/base/raster/raster.h"
#include "engine/base/records/app_records.h"
#include "engine/render/layers/frame_steps.h"
#include "engine/render/layers/render_frame.h"
#include "engine/render/style/style_lookup.h"
#include "engine/render/view/view_services.h"
#include "engine/render/view/view_state.h"

namespace {

constexpr int32_t k_max_scale_levels = 32;
constexpr int32_t k_row_table_rows = 1024;

// When the symbol is missing, the main colour is 0, the second is 0xFFFFFFFF and size_code is not
// written. A symbol whose second colour is -1 gives the same 0xFFFFFFFF, so callers see one value
// for no second colour.
uint32_t point_key_colour(gvm_app_context* ctx, uint32_t key, bool second, int16_t* size_code) {
    int32_t index = GVM_POINT_SYMBOL_MISSING;
    gvm_md_point_symbol_index(ctx, key, &index);
    const auto* p = static_cast<const gvm_point_symbol*>(gvm_md_get_symbol(ctx, GVM_SYMBOL_POINT, index));
    if (!p) return second ? 0xFFFFFFFFu : 0u;
    if (size_code) *size_code = p->size_code;
    if (second) return p->second_colour == -1 ? 0xFFFFFFFFu : gvm_md_class_colour(p->second_colour);
    return gvm_md_class_colour(p->colour);
}

void fill_label_colours(gvm_app_context* ctx, gvm_view_record* v) {
    v->road_name_colour = point_key_colour(ctx, GVM_POINT_KEY_ROAD_NAME, false, &v->road_name_size_code);
    v->road_name_second_colour = point_key_colour(ctx, GVM_POINT_KEY_ROAD_NAME, true, nullptr);
    v->point_halo_colour = point_key_colour(ctx, GVM_POINT_KEY_POINT_HALO, false, nullptr);
    v->road_halo_colour = point_key_colour(ctx, GVM_POINT_KEY_ROAD_HALO, false, nullptr);
}

void set_canvas(gvm_app_context* ctx, gvm_view_state* st, int16_t slot, const gvm_screen_rect_record* screen,
                const gvm_view_record& v, bool main_view) {
    gvm_rect b{};
    gvm_md_get_surface_rect32(&b, slot);
    // The surface rectangle includes its right and bottom edges: 0 to 479 is 480 pixels wide.
    // Negative sizes are raised to 0 before the unsigned cast, which would turn them into huge
    // ones.
    const int32_t width = b.right - b.left + 1;
    const int32_t height = b.bottom - b.top + 1;
    gvm_gdi_canvas_set_size(&st->canvas, static_cast<uint32_t>(std::max(width, 0)),
                            static_cast<uint32_t>(std::max(height, 0)));
    // Perspective frames clip to the whole screen, a flat main view to its surface, and a second
    // view to its own screen rectangle, whose inclusive edges need the + 1.
    if (v.mode == GVM_VIEW_PERSPECTIVE)
        gvm_gdi_canvas_set_clip(&st->canvas, 0, 0, ctx->screen_width, ctx->screen_height);
    else if (main_view)
        gvm_gdi_canvas_set_clip(&st->canvas, 0, 0, width, height);
    else
        gvm_gdi_canvas_set_clip(&st->canvas, screen->left, screen->top, screen->right + 1, screen->bottom + 1);
    const gvm_canvas_view cv{v.mode, v.bottom, v.top_row};
    gvm_gdi_canvas_set_target(&st->canvas, &cv, static_cast<uint16_t>(slot));
}

// Width in pixels of the road strip at ground depth row y (see the table
// builder); 64-bit so that no camera overflows.
struct strip_model {
    int64_t ts, tc, f, h, yc, u;
    // Distance on the ground from the point below the camera to what row y shows, which is h times
    // the tangent of the tilt plus the row's own angle. A zero denominator is a ray parallel to
    // the ground and gives 0.
    int64_t ground(int64_t y) const {
        const int64_t den = tc * f - ts * (yc - y);
        return den == 0 ? 0 : h * (tc * (yc - y) + ts * f) / den;
    }
    // d is the depth along the viewing axis; the shifts take out the 1/1024 scale of sine and
    // cosine. Both edges of a strip of half width u are projected and truncated separately, so f *
    // u = 500 at d = 300 gives 1 + 1 = 2, not 3.
    int64_t width(int64_t y) const {
        const int64_t d = ((h * tc) >> 10) + ((ground(y) * ts) >> 10);
        if (d == 0) return 0;
        return (f * u) / d - (-(f * u)) / d;
    }
};

}  // namespace

// Picks the first level whose table value is not below the scale, so the table has to ascend. With
// 100, 200, 400 a scale of 150 gives level 1, and 500 falls back to the last level, 2. The 64-bit
// comparison keeps a negative scale from turning into a large unsigned number.
int16_t gvm_md_style_level_of_scale(gvm_app_context* ctx, int32_t scale, int32_t perspective_table) {
    if (!ctx) return 0;
    const int32_t count = std::clamp(ctx->scale_level_count, 0, std::min(k_max_scale_levels, GVM_SCALE_LEVELS));
    if (count == 0) return 0;
    const uint32_t* table = perspective_table ? ctx->scale_table_3d : ctx->scale_table;
    for (int32_t i = 0; i < count; ++i)
        if (static_cast<int64_t>(table[i]) >= scale) return static_cast<int16_t>(i);
    return static_cast<int16_t>(count - 1);
}

// Returns 0 both for a match in the first record and when there are no tables or no match, so
// callers cannot tell these apart.
int32_t gvm_md_first_render_record_of_level(gvm_app_context* ctx, int32_t level) {
    const gvm_style_tables* t = gvm_md_style_tables(ctx);
    if (!t) return 0;
    const auto group = static_cast<uint32_t>(gvm_md_level_group(ctx, level));
    const int32_t n = std::clamp<int32_t>(t->record_count, 0, GVM_RENDER_RECORDS);
    for (int32_t i = 0; i < n; ++i)
        if (t->records[i].scale_group == group) return i;
    return 0;
}

int32_t gvm_md_prepare_frame_view(gvm_app_context* ctx, int16_t slot, int32_t centre_x, int32_t centre_y,
                                  const gvm_screen_rect_record* screen, int32_t scale, int16_t angle, int16_t view_mode,
                                  uint16_t main_view, gvm_view_record* out) {
    gvm_view_state* st = gvm_md_view_state(ctx);
    if (!st || !screen || !out) return -1;
    // The perspective scale table is chosen only when perspective is on and the camera has a
    // positive tilt.
    const int32_t table = st->perspective == 1 && st->camera_tilt > 0 ? 1 : 0;
    *out = {};
    uint16_t mode = 0;
    // A second view is requested with perspective and tilt at 0, whatever the main view uses.
    gvm_md_build_view_record(centre_x, centre_y, screen, scale, angle, main_view ? st->perspective : 0,
                             main_view ? st->camera_tilt : 0, out, &mode);
    out->style_level = static_cast<uint32_t>(gvm_md_style_level_of_scale(ctx, scale, table));
    // Reads the style level stored just above, so these two assignments must stay in this order.
    out->render_group_start =
        static_cast<uint32_t>(gvm_md_first_render_record_of_level(ctx, static_cast<int32_t>(out->style_level)));
    fill_label_colours(ctx, out);
    if (main_view) {
        // With names switched off the labels are cleared before the carry-over runs, not after it.
        if (ctx->display && ctx->display->names_off) gvm_md_clear_labels(ctx);
        gvm_md_carry_labels(ctx, centre_x, centre_y, slot, out, view_mode);
    }
    // Comes after the carry-over, so a perspective frame also drops the labels just carried. The
    // mode tested is the one in the finished record, not the requested setting.
    if (out->mode == GVM_VIEW_PERSPECTIVE) {
        gvm_md_clear_labels(ctx);
        gvm_md_clear_icon_slots(ctx);
        out->perspective_frame = 1;
    }
    // Set before the record is copied into the view state, so that the stored view knows its slot
    // too.
    out->surface_slot = slot;
    (main_view ? st->main_view : st->second_view) = *out;
    set_canvas(ctx, st, slot, screen, *out, main_view != 0);
    return 0;
}

void gvm_md_build_row_width_table(gvm_app_context* ctx, const gvm_view_record* view) {
    gvm_view_state* st = gvm_md_view_state(ctx);
    if (!st || !view) return;
    gvm_md_frame_state& fs = st->frame;
    // The table is kept while screen size, tilt and scale are unchanged; a new input to the widths
    // would need its own part in this key.
    if (fs.row_key_valid && fs.row_key_width == ctx->screen_width && fs.row_key_height == ctx->screen_height &&
        fs.row_key_tilt == view->camera_tilt && fs.row_key_scale == static_cast<uint32_t>(view->scale))
        return;
    fs.row_key_valid = 1;
    fs.row_key_width = ctx->screen_width;
    fs.row_key_height = ctx->screen_height;
    fs.row_key_tilt = view->camera_tilt;
    fs.row_key_scale = static_cast<uint32_t>(view->scale);
    strip_model m{view->tilt_sin, view->tilt_cos, view->focal, view->camera_height, view->centre_row, 0};
    if (m.f == 0) return;
    const int64_t tcf = m.tc * m.f;
    // Ground distance at the centre row, where the row's own angle is zero and the general formula
    // reduces to h * ts / tc.
    const int64_t q0 = tcf == 0 ? 0 : m.h * m.ts * m.f / tcf;
    // Chooses the half width that projects to about 16 pixels at the centre row, a strip of about
    // 32. A depth of 800 and a focal length of 400 give u = 32, and 400 * 32 / 800 = 16 on each
    // side.
    m.u = (((m.ts * q0 + m.h * m.tc) >> 10) * 16) / m.f;
    const int64_t wt = m.width(view->top);
    const int64_t wb = m.width(view->bottom);
    const int32_t rows = std::min<int32_t>(ctx->screen_height, k_row_table_rows);
    const int64_t h = ctx->screen_height;
    // Only the top and bottom widths are computed exactly; rows between are interpolated and
    // rounded. From 10 to 50 over 400 rows, row 100 gets 10 + (4000 + 200) / 400 = 20. A screen
    // height of 0 skips the loop and with it the division.
    for (int32_t y = 0; y < rows; ++y)
        st->canvas.perspective_width_factors[y] = static_cast<uint8_t>(wt + (y * (wb - wt) + h / 2) / h);
}

void gvm_md_draw_background(gvm_app_context* ctx, int16_t slot) {
    gvm_view_state* st = gvm_md_view_state(ctx);
    if (!st) return;
    if (ctx->display && (ctx->display->label_options & GVM_LABEL_NO_BACKGROUND)) return;
    const gvm_area_symbol* a = gvm_md_area_symbol_for_key(ctx, GVM_AREA_KEY_MAP_BACKGROUND);
    // A missing background symbol falls back to colour class 0.
    const uint32_t c = gvm_md_class_colour(a ? a->fill : 0);
    const auto red = static_cast<uint8_t>(c & 0xFF);
    const auto green = static_cast<uint8_t>((c >> 8) & 0xFF);
    // Red sits in the low byte and blue in the third; 0xF7 clears bit 19 of the colour, the same
    // bit the area filler masks out.
    const auto blue = static_cast<uint8_t>((c >> 16) & 0xF7);
    gvm_gdi_fill_surface(red, green, blue, slot);
    // Keeps the fill colour packed as 5-6-5 bits, which the dash patterns use for their gaps. Red
    // 0xC0, green 0xD0 and blue 0xE0 give 0xC69C. When the background is switched off, the earlier
    // value stays.
    st->canvas.background_colour = static_cast<uint32_t>(((red & 0xF8) << 8) | ((green & 0xFC) << 3) | (blue >> 3));
}
