// Point features' names, the perspective band admission of roads, text
// half-widths and the maneuver flags.
#include <array>

#include "engine/base/app_context.h"
#include "engine/base/fonts/font.h"
#include "engine/base/records/app_records.h"
#include "engine/base/records/guidance_records.h"
#include "engine/mapdb/blocks/block_layer.h"
#include "engine/render/layers/frame_steps.h"
#include "engine/render/layers/primitives.h"
#include "engine/render/render_hooks.h"
#include "engine/render/style/label_lists.h"
#include "engine/render/style/style_lookup.h"
#include "engine/render/style/text_measure.h"
#include "engine/render/view/view_services.h"
#include "engine/render/view/view_state.h"

namespace {

// Passed as the second colour when a symbol has none; gvm_md_draw_point_name maps a stored -1 to
// it.
constexpr uint32_t k_no_colour = 0xFFFFFFFFu;
// Keeps flags off the top rows of the clip rectangle: with a clip top of 0, a flag at row 7 is
// dropped and one at row 8 is drawn.
constexpr int32_t k_flag_top_margin = 8;
constexpr uint32_t k_type_compound = 8;
constexpr uint32_t k_type_special = 10;
constexpr uint32_t k_type_never = 7;
constexpr size_t k_poi_name_units = 41;  // an 82-byte name buffer

// Cuts trailing digits off long class codes: 123456 gives 1234, 12345 also gives 1234, and 1234
// stays as it is.
int32_t icon_code(uint32_t cls) {
    if (cls >= 100000) return static_cast<int32_t>(cls / 100);
    if (cls >= 10000) return static_cast<int32_t>(cls / 10);
    return static_cast<int32_t>(cls);
}

// The name is centred on the point. It moves down by half an icon height only when the icon hook
// returns 1; without a hook or an icon it starts at the point's own row.
void draw_name_at_once(gvm_app_context* ctx, int16_t slot, gvm_point p, const char16_t* name, uint32_t cls,
                       int16_t size_code, uint32_t colour, uint32_t second) {
    if (ctx && ctx->draw_poi_icon && ctx->draw_poi_icon(p.x, p.y, icon_code(cls), 0, slot) == 1) {
        const gvm_view_state* st = gvm_md_view_state(ctx);
        p.y += st ? st->icon_size.height / 2 : 0;
    }
    const int32_t pixels = gvm_md_font_size(size_code);
    // A half-width unit is half the font size wide, so half the text's width is units * pixels /
    // 4. Three narrow letters at 16 pixels are 24 wide and start 12 to the left.
    p.x -= gvm_md_text_half_widths(name) * pixels / 4;
    gvm_gdi_draw_text(p.x, p.y, name, colour, second, pixels, slot);
}

}  // namespace

int32_t gvm_md_draw_point_name(int16_t slot, gvm_mdb_block* block, const gvm_view_record* view,
                               const gvm_point_symbol* symbol, int32_t as_label) {
    gvm_app_context* ctx = gvm_sys_app_context();
    gvm_view_state* st = gvm_md_view_state(ctx);
    gvm_md_layer_stats* s = st ? gvm_md_active_stats(st->frame) : nullptr;
    gvm_mdb_named_point np{};
    // The statistics come from the view state, so a missing state returns -1 without counting
    // anything.
    if (!st || !view || !symbol || gvm_mdb_element_named_point(block, &np) != 0) {
        if (s) ++s->skipped;
        return -1;
    }
    gvm_point map{};
    gvm_mdb_decode_point(block, np.x, np.y, &map.x, &map.y);
    gvm_point at{};
    if (s) ++s->points;
    if (!gvm_md_project_visible_point(view, &map, &at)) {
        if (s) ++s->skipped;
        return 0;
    }
    // A missing name becomes an empty string, so the hook and the drawing below are never handed
    // null.
    const char16_t* name = np.name ? np.name : u"";
    // A non-zero result means the hook has dealt with the point: nothing is drawn or listed, and
    // it counts neither as drawn nor as skipped.
    if (st->point_hook &&
        st->point_hook(const_cast<char16_t*>(name), static_cast<int>(np.feature_class), at.x, at.y) != 0)
        return 0;
    const uint32_t colour = gvm_md_class_colour(symbol->colour);
    const uint32_t second = symbol->second_colour == -1 ? k_no_colour : gvm_md_class_colour(symbol->second_colour);
    if (s) ++s->drawn;
    if (as_label) {
        // The label carries both the screen position and the map position of the point.
        const gvm_md_point_label label{at.x,   at.y,   name, symbol->size_code, np.feature_class, map.x, map.y,
                                       colour, second, view};
        gvm_md_add_point_label(ctx, &label);
        return 0;
    }
    draw_name_at_once(ctx, slot, at, name, np.feature_class, symbol->size_code, colour, second);
    return 0;
}

int32_t gvm_md_draw_poi(int16_t slot, gvm_mdb_block* block, const gvm_view_record* view, int32_t avoid_overlap,
                        int32_t draw_name, uint32_t colour, uint32_t second, int16_t size_code) {
    gvm_app_context* ctx = gvm_sys_app_context();
    gvm_view_state* st = gvm_md_view_state(ctx);
    gvm_md_layer_stats* s = st ? gvm_md_active_stats(st->frame) : nullptr;
    gvm_mdb_poi_view poi{};
    if (!st || !view || gvm_mdb_element_poi(block, &poi) != 0) {
        if (s) ++s->skipped;
        return -1;
    }
    const gvm_point map{poi.x, poi.y};
    gvm_point at{};
    if (s) ++s->points;
    if (!gvm_md_project_visible_point(view, &map, &at)) {
        if (s) ++s->skipped;
        return 0;
    }
    int32_t band = 0;
    // In perspective the size code of the point's band replaces the caller's. Only its low byte
    // counts, read as signed: 0x02 gives 2 and 0xFF gives -1. In flat views the band stays 0 and
    // the caller's size holds.
    if (view->mode == GVM_VIEW_PERSPECTIVE) {
        band = gvm_md_perspective_band(st, view, at.x, at.y);
        size_code = static_cast<int16_t>(static_cast<int8_t>(st->label_styles.size_codes[band] & 0xFF));
    }
    if (s) ++s->drawn;
    // Only avoid_overlap 1 asks for a slot; for 0 and 2 the test stops before the call, so nothing
    // is reserved. A refused slot drops the icon alone, and the name is still handled below.
    if ((avoid_overlap != 1 || gvm_md_reserve_icon_slot(view, at.x, at.y, poi.class_code) != nullptr) &&
        ctx->draw_poi_icon)
        ctx->draw_poi_icon(at.x, at.y, static_cast<int32_t>(poi.class_code), band, slot);
    if (!draw_name || !poi.name) return 0;
    if (avoid_overlap == GVM_MD_POI_NAMES_PLACED) {
        // The name with its icon as a point label: placed against the other
        // labels and drawn by the label pass, or not at all.
        const gvm_md_point_label label{at.x,  at.y,  poi.name, size_code, poi.class_code,
                                       poi.x, poi.y, colour,   second,    view};
        gvm_md_add_point_label(ctx, &label);
        return 0;
    }
    gvm_size_pair box{};
    gvm_md_label_box_size(&box, view, at.x, at.y);
    std::array<char16_t, k_poi_name_units> text{};
    int32_t w = 0, h = 0;
    // The buffer's size is given in bytes, 82 for 41 units. The text drawn afterwards is the one
    // in this buffer, not poi.name.
    gvm_md_measure_text(poi.name, size_code, text.data(), static_cast<int32_t>(sizeof text), &w, &h);
    // Centres the name and puts it half a label box below the point: at (100, 50) with a width of
    // 60 and a box height of 20 it is drawn at (70, 60).
    gvm_gdi_draw_text(at.x - w / 2, at.y + box.height / 2, text.data(), colour, second, gvm_md_font_size(size_code),
                      slot);
    return 0;
}

int32_t gvm_md_road_in_band(gvm_app_context* ctx, const gvm_view_record* view, int32_t row, int32_t road_kind) {
    const gvm_view_state* st = gvm_md_view_state(ctx);
    // Without a state or a view there are no bands to judge by, so the road is admitted.
    if (!st || !view) return 1;
    const gvm_size_bands& b = st->bands;
    const int32_t top = view->top_row;
    // Each pair is a band's end, counted in rows from the view's top row, and the lowest road kind
    // drawn in it. Mode 1 uses the second pair alone, modes 2 and 3 use both, and any other mode
    // admits every road.
    std::array<std::array<int32_t, 2>, 2> pairs{{{b.band0_end, b.band0_value}, {b.band1_end, b.band1_value}}};
    size_t first = 0;
    if (b.mode == 1)
        first = 1;
    else if (b.mode != 2 && b.mode != 3)
        return 1;
    // The first band that ends below the row decides; the end row itself belongs to the next band.
    // With top 40, an end of 60 and a value of 3, row 80 draws kinds from 3 up, while row 100 goes
    // on to the next pair. Rows past the last end are admitted.
    for (size_t i = first; i < pairs.size(); ++i)
        if (top + pairs[i][0] > row) return road_kind >= pairs[i][1] ? 1 : 0;
    return 1;
}

int32_t gvm_md_text_half_widths(const char16_t* text) {
    int32_t units = 0;
    // Null counts as an empty text. Units from 0x80 up count as wide, so a surrogate pair adds 4.
    for (const char16_t* t = text; t && *t; ++t) units += *t < 0x80 ? 1 : 2;
    return units;
}

int32_t gvm_md_place_maneuver_flag(int16_t slot, int32_t x, int32_t y, int32_t dx, int32_t dy,
                                   const gvm_view_record* view, int32_t kind, const gvm_rect* clip) {
    if (!view || !clip) return 0;
    const gvm_rect& v = view->visible;
    // Tested in map coordinates before the projection, edges included; a flag outside the visible
    // map returns 0, the same as a drawn one.
    if (x < v.left || x > v.right || y < v.top || y > v.bottom) return 0;
    int32_t sx = 0, sy = 0;
    if (const int32_t r = gvm_md_project_point(view, x, y, &sx, &sy); r != 0) return r;
    // The shift comes before the clip test, so it is the moved position that has to lie inside the
    // rectangle.
    sx += dx;
    sy += dy;
    if (sx < clip->left || sx > clip->right || sy < clip->top + k_flag_top_margin || sy > clip->bottom) return 0;
    if (const auto draw = gvm_md_ui().draw_maneuver_flag) draw(slot, sx, sy, kind);
    return 0;
}

void gvm_md_draw_maneuver_markers(int32_t dx, int32_t dy, const gvm_view_record* view, int16_t slot,
                                  const gvm_rect* clip) {
    gvm_app_context* ctx = gvm_sys_app_context();
    const gvm_md_guidance_hooks& g = gvm_md_guidance();
    // Both hooks are needed to walk the list; compound_maneuvers is optional and tested where it
    // is used.
    if (!g.maneuver_count || !g.maneuver) return;
    const int32_t n = g.maneuver_count(ctx);
    for (int32_t i = 0; i < n; ++i) {
        gvm_rg_maneuver_summary m{};
        // Entries that cannot be read, have a negative distance or are of type 7 get no flag, and
        // the walk goes on with the next one.
        if (g.maneuver(ctx, i, &m) != 0 || m.distance < 0 || m.type == k_type_never) continue;
        int32_t kind = 0;
        int32_t x = m.x, y = m.y;
        if (m.type == k_type_special) {
            // Type 10 is flagged only when the top bit of its sub type is set, and then with kind
            // 0.
            if (static_cast<int32_t>(m.sub_type) >= 0) continue;
        } else if (m.type == k_type_compound) {
            // The low nine bits select the case, so 0x201 counts as 1. Values 2 to 4 get no flag,
            // 1 takes its place from the compound's first maneuver, and the others keep their own
            // position with kind 0.
            const uint32_t sub = m.sub_type & 0x1FF;
            if (sub >= 2 && sub <= 4) continue;
            if (sub == 1 && g.compound_maneuvers) {
                gvm_rg_maneuver_summary first{};
                // One record is asked for because first has room for just one. If the call fails,
                // the entry keeps its own position and kind 0.
                int32_t count = 1;
                if (g.compound_maneuvers(ctx, i, &count, &first) == 0) {
                    x = first.x;
                    y = first.y;
                    kind = first.type == 4 ? 4 : first.type == 5 ? 5 : 0;
                }
            }
        } else {
            kind = m.type == 4 ? 4 : m.type == 5 ? 5 : 0;
        }
        // The result is dropped on purpose of the loop: a flag that cannot be projected does not
        // stop the ones after it.
        gvm_md_place_maneuver_flag(slot, x, y, dx, dy, view, kind, clip);
    }
}
