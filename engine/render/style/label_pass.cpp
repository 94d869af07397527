/*
 * Draws the labels already placed in the view state's lists, walking them once per pass. Each box
 * is shifted from screen to surface coordinates, then tested against the window, the texts already
 * drawn and the boxes already drawn; what passes is drawn according to its kind. The `drawn` flag
 * in the records links the walk to the blocking test: it is set as a label is accepted and cleared
 * for all labels at the end. Icons and plates come from callbacks of the application context,
 * shields from an installed hook, with plain or ringed text where these draw nothing.
 */
#include "engine/render/style/label_pass.h"

#include <algorithm>
#include <vector>

#include "engine/base/app_context.h"
#include "engine/base/fonts/font.h"
#include "engine/base/geometry/planar_geometry.h"
#include "engine/base/records/app_records.h"
#include "engine/base/text/wide_text.h"
#include "engine/render/style/draw_utils.h"
#include "engine/render/style/label_lists.h"
#include "engine/render/style/text_measure.h"
#include "engine/render/view/view_state.h"

namespace {

constexpr int32_t k_default_icon = 16;
constexpr int32_t k_north_up_free_scale = 2000000;
constexpr uint32_t k_none = 0xFFFFFFFFu;
constexpr int32_t k_halo_offsets[8][2] = {{0, -1}, {-1, -1}, {-1, 0}, {-1, 1}, {0, 1}, {1, 1}, {1, 0}, {1, -1}};
// Bits of the display settings' halo value; the road bit also governs shields drawn as plain text.
constexpr uint8_t k_halo_points = 0x01;
constexpr uint8_t k_halo_roads = 0x02;

gvm_md_shield_text_fn g_shield_text = nullptr;
gvm_md_label_drawn_fn g_drawn = nullptr;

// The background is passed apart from the record because a road name on a drawn plate must not use
// its own.
void draw_text(int32_t x, int32_t y, const gvm_label_record& l, bool halo, uint32_t halo_colour, uint32_t background,
               int32_t slot) {
    if (halo)
        gvm_md_draw_halo_text(x, y, l.text, l.text_colour, background, halo_colour, l.size_code, slot);
    else
        gvm_gdi_draw_text(x, y, l.text, l.text_colour, background, l.size_code, slot);
}

}  // namespace

void gvm_md_set_shield_text_hook(gvm_md_shield_text_fn fn) { g_shield_text = fn; }
void gvm_md_set_label_drawn_hook(gvm_md_label_drawn_fn fn) { g_drawn = fn; }

// For example 123456 gives 1234, 12345 gives 1234 and 1234 stays as it is.
uint32_t gvm_md_icon_code(uint32_t c) { return c >= 100000 ? c / 100 : c >= 10000 ? c / 10 : c; }

void gvm_md_draw_halo_text(int32_t x, int32_t y, const char16_t* text, uint32_t colour, uint32_t background,
                           uint32_t halo, int32_t size_code, int32_t slot) {
    // A ring in the text's own colour would only thicken the glyphs.
    if (halo == colour) halo = ~colour;
    // The ring goes down first, without a background, so that the text itself ends on top.
    for (const auto& d : k_halo_offsets) gvm_gdi_draw_text(x + d[0], y + d[1], text, halo, k_none, size_code, slot);
    gvm_gdi_draw_text(x, y, text, colour, background, size_code, slot);
}

void gvm_md_label_icon_size(gvm_size_pair* out, const gvm_view_state* st, const gvm_view_record* view, int32_t band) {
    *out = {k_default_icon, k_default_icon};
    if (!st) return;
    if (view && view->mode == GVM_VIEW_PERSPECTIVE) {
        // A band outside 0 to 2 keeps the default size instead of reading past the three box
        // sizes.
        if (band >= 0 && band < 3) *out = st->label_styles.box_sizes[band];
    } else if (st->icon_size.width > 0 && st->icon_size.height > 0) {
        *out = st->icon_size;
    }
}

int32_t gvm_md_label_blocked(const gvm_rect* box, const gvm_view_record* view, int32_t ox, int32_t oy, int32_t kind) {
    gvm_view_state* st = gvm_md_current_view_state();
    // From this scale on in the north-up view, point names yield to road names only. Point names
    // come first in the walk, so with the flags clear at its start none of them is held back.
    const bool roads_only =
        kind == GVM_LABELS_POINT && view && view->mode == GVM_VIEW_NORTH_UP && view->scale >= k_north_up_free_scale;
    const int32_t n = gvm_md_label_total(st);
    for (int32_t i = 0; i < n; ++i) {
        const gvm_label_record* l = gvm_md_label_at(st, i);
        if (!l->drawn || (roads_only && l->kind != GVM_LABELS_ROAD)) continue;
        // The stored box is in screen coordinates while `box` is already shifted, so the same
        // origin is taken off here.
        const gvm_rect shrunk{l->box.left - ox + 1, l->box.top - oy + 1, l->box.right - ox - 1, l->box.bottom - oy - 1};
        if (gvm_geo_rects_overlap(shrunk, *box)) return i + 1;
    }
    return 0;
}

int32_t gvm_md_place_plate_text(const gvm_view_state* st, const gvm_label_record* l, const gvm_rect* box, int32_t* x,
                                int32_t* y, int32_t slot) {
    *x = box->left;
    *y = box->top;
    if (!st || !l->icon || l->kind != GVM_LABELS_ROAD || l->band < 0 || l->band > 2) return -1;
    // The text is centred as n characters each p wide. With a box 171 wide and 34 high, 8
    // characters, font size 16 and offset 9, it starts (171 - 128) >> 1 = 21 right of and (34 - 9
    // - 16) >> 1 = 4 below the corner.
    const int32_t n = gvm_md_text_length(l->text), p = gvm_md_font_size(l->size_code);
    const gvm_plate_style& plates = st->label_styles.plates[l->band];
    int32_t offset = 0;
    // The first entry long enough wins, so entries must be in ascending length: 6 characters take
    // the entry for 8. A longer text than any entry allows keeps offset 0.
    for (int32_t i = 0; i < plates.count && i < 20; ++i)
        if (plates.entries[i].max_length >= n) {
            offset = plates.entries[i].text_offset;
            break;
        }
    *x = box->left + (((box->right - box->left) - n * p) >> 1);
    *y = box->top + (((box->bottom - box->top) - offset - p) >> 1);
    const gvm_app_context* ctx = gvm_sys_app_context();
    if (!ctx || !ctx->draw_road_shield_background) return -1;
    return ctx->draw_road_shield_background(box->left, box->top, l->band, n, slot);
}

int32_t gvm_md_label_drawn_before(const char16_t* text, int32_t index) {
    gvm_view_state* st = gvm_md_current_view_state();
    // Relies on the `drawn` flags, so it answers only while a pass runs; after the reset it finds
    // nothing.
    for (int32_t i = 0; i < index; ++i) {
        const gvm_label_record* l = gvm_md_label_at(st, i);
        if (l && l->drawn && gvm_md_compare_wide_text(l->text, text) == 0) return 1;
    }
    return 0;
}

// The lists can be carried into the next frame, where a flag left set would block labels not yet
// drawn there.
void gvm_md_reset_drawn_flags() {
    gvm_view_state* st = gvm_md_current_view_state();
    const int32_t n = gvm_md_label_total(st);
    for (int32_t i = 0; i < n; ++i) gvm_md_label_at(st, i)->drawn = 0;
}

void gvm_md_draw_labels(gvm_app_context* ctx, const gvm_view_record* view, const gvm_screen_rect_record* screen,
                        int16_t slot, int32_t perspective) {
    gvm_view_state* st = gvm_md_view_state(ctx);
    if (!st || !view || !screen) return;
    const gvm_display_settings* d = ctx->display;
    const bool names_off = d && d->names_off != 0;
    const uint8_t halo = d ? d->halo : 0;
    gvm_rect window{}, offset{};
    gvm_md_window_rect(&window, view->centre_x, view->centre_y, view, screen);
    gvm_md_surface_offset_rect(&offset, view->centre_x, view->centre_y, view, screen, slot);
    const int32_t ox = offset.left, oy = offset.top;
    // Window and label boxes must lose the same origin before they can be compared.
    gvm_md_offset_rect(&window, -ox, -oy);
    gvm_label_counts& counts = gvm_md_label_lists(st)->counts;
    // The other two counts belong to placement and are left alone.
    counts.drawn = counts.dropped = 0;
    const int32_t n = gvm_md_label_total(st);
    // The texts drawn so far in this pass (as gvm_md_label_drawn_before
    // finds them, without walking every earlier label again).
    std::vector<const char16_t*> drawn;
    drawn.reserve(static_cast<size_t>(std::max(n, 0)));
    for (int32_t i = 0; i < n; ++i) {
        gvm_label_record& l = *gvm_md_label_at(st, i);
        if (perspective == 1 && l.kind == GVM_LABELS_SHIELD) continue;
        if (names_off && l.kind == GVM_LABELS_POINT) continue;
        // Only accepted labels are in `drawn`, so when one is left out for its box, a later label
        // with the same text still gets its chance.
        if (std::any_of(drawn.begin(), drawn.end(),
                        [&l](const char16_t* t) { return gvm_md_compare_wide_text(t, l.text) == 0; }))
            continue;
        gvm_size_pair icon{0, 0};
        if (l.icon) gvm_md_label_icon_size(&icon, st, view, l.band);
        const int32_t h = l.icon ? icon.height : 0;
        const gvm_rect box{l.box.left - ox, l.box.top - oy, l.box.right - ox, l.box.bottom - oy};
        // A box wholly outside is skipped uncounted; only one cut by the edge counts as dropped.
        if (!gvm_geo_rects_overlap(box, window)) continue;
        // A label cut by the window's edge (its map moved since it was
        // placed) is left out: a cut name is a wrong picture.
        if (!gvm_geo_rect_inside_rect(box, window)) {
            ++counts.dropped;
            continue;
        }
        // Must come before the flag is set, or the label would find itself and be blocked.
        if (gvm_md_label_blocked(&box, view, ox, oy, l.kind)) continue;
        l.drawn = 1;
        drawn.push_back(l.text);
        ++counts.drawn;
        if (g_drawn) g_drawn(&l, &box, slot);
        if (l.kind == GVM_LABELS_POINT) {
            // The text moves below the icon only if the icon was really drawn; otherwise it starts
            // at the top of the box.
            int32_t py = box.top;
            if (l.icon && ctx->draw_poi_icon &&
                ctx->draw_poi_icon(box.left + ((box.right - box.left) >> 1), box.top + (h >> 1),
                                   static_cast<int32_t>(gvm_md_icon_code(l.class_code)), l.band, slot) > 0)
                py = box.top + h;
            draw_text(box.left, py, l, halo & k_halo_points, view->point_halo_colour, l.second_colour, slot);
        } else if (l.kind == GVM_LABELS_SHIELD) {
            if (!g_shield_text ||
                g_shield_text(l.text, box.left, box.top, box.right, box.bottom, l.band, l.size_code, slot) < 0)
                draw_text(box.left, box.top, l, halo & k_halo_roads, view->road_halo_colour, l.second_colour, slot);
        } else {
            int32_t px = 0, py = 0;
            const int32_t plate = gvm_md_place_plate_text(st, &l, &box, &px, &py, slot);
            // On a drawn plate the text gets no background, which would cover the plate.
            draw_text(px, py, l, halo & k_halo_roads, view->road_halo_colour, plate >= 0 ? k_none : l.second_colour,
                      slot);
        }
    }
    gvm_md_reset_drawn_flags();
}
