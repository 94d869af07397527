/*
 * Keeps the point, road and shield labels of a view, decides which may stand, and reserves places
 * for icons. A label is first laid out as a shape, a box about its screen point, and then placed:
 * it must lie inside the screen and clear its rivals, though a point label may take over a
 * lower-ranked one. Records live in the view state's label area, their counts beside it. Between
 * frames gvm_md_carry_labels moves the surviving labels or empties the lists when the view has
 * changed. Adding works on the current view state; clearing, carrying and sorting take theirs from
 * the context.
 */
#include "engine/render/style/label_lists.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <span>

#include "engine/base/app_context.h"
#include "engine/base/geometry/planar_geometry.h"
#include "engine/base/geometry/sorting.h"
#include "engine/base/records/app_records.h"
#include "engine/base/text/wide_text.h"
#include "engine/render/layers/frame_steps.h"
#include "engine/render/style/draw_utils.h"
#include "engine/render/style/text_measure.h"
#include "engine/render/view/view_services.h"
#include "engine/render/view/view_state.h"

// The lists are laid over the view state's raw label area by a cast, so a struct that outgrows the
// area must stop the build.
static_assert(sizeof(gvm_label_lists) <= GVM_MD_LABEL_AREA);

namespace {

// Point-label classes, highest rank first.
constexpr uint32_t k_priority[] = {2201, 2202, 2203, 2204, 2205, 2001, 2002, 2003, 2004, 1807, 1801, 1802, 1803, 1804,
                                   1805, 1806, 1601, 1602, 1603, 1604, 1606, 1607, 1608, 1609, 1610, 1611, 1605};
// Point labels of these classes are laid out as bare text, centred on their point.
constexpr uint32_t k_no_icon[] = {2201, 2405, 2406};
constexpr int32_t k_north_up_free_scale = 2000000;
// Serves twice: as the class that ranks behind any other, and as the second colour a newly placed
// record starts with.
constexpr uint32_t k_none = 0xFFFFFFFFu;
constexpr int32_t k_plate_bands = 3;

const gvm_display_settings* display() {
    const gvm_app_context* ctx = gvm_sys_app_context();
    return ctx ? ctx->display : nullptr;
}

// Walks the table from the top, and the code met first wins: negative for a, positive for b. 0
// means that neither is listed, which lets the caller go on to another table.
int32_t rank(const uint32_t* table, size_t n, uint32_t a, uint32_t b) {
    for (size_t i = 0; i < n; ++i) {
        // Testing a first makes two equal listed codes give -1, so in place_label a label already
        // standing keeps its place against a newcomer of its own class.
        if (table[i] == a) return -1;
        if (table[i] == b) return 1;
    }
    return 0;
}

// Collision results need their own codes because 0 is taken for no collision.
int32_t list_code(int32_t kind) { return kind == GVM_LABELS_POINT ? 1 : kind == GVM_LABELS_ROAD ? 2 : 3; }

// The first label of a list whose box overlaps.
int32_t first_overlap(gvm_view_state* st, int32_t kind, const gvm_rect* box) {
    int16_t* count = nullptr;
    const gvm_label_record* list = gvm_md_label_list(st, kind, &count);
    // The list is tested before the count: without a view state the count pointer stays null.
    for (int32_t i = 0; list && i < *count; ++i)
        if (gvm_geo_rects_overlap(list[i].box, *box)) return i;
    return -1;
}

// Stores at most GVM_MD_LABEL_TEXT characters and then the terminator, so the output needs room
// for one more than that. A null text gives an empty string.
void copy_text(char16_t* out, const char16_t* text) {
    int32_t n = 0;
    while (text && n < GVM_MD_LABEL_TEXT && text[n]) {
        out[n] = text[n];
        ++n;
    }
    out[n] = 0;
}

// A box of the same size centred on a point.
gvm_rect centred(const gvm_rect& b, int32_t x, int32_t y) {
    const int32_t w = b.right - b.left, h = b.bottom - b.top;
    gvm_rect r;
    // The right edge follows from the left one, so an odd size survives the halving: width 7 at x
    // 100 gives 97 to 104.
    r.left = x - (w >> 1);
    r.right = r.left + w;
    r.top = y - (h >> 1);
    r.bottom = r.top + h;
    return r;
}

// Declared ahead of its body because the add functions call it first.
gvm_label_record* place_label(gvm_view_state* st, const gvm_view_record* view, const gvm_md_label_shape& shape,
                              const char16_t* text, uint32_t class_code, int32_t kind);

// Lays a label out without touching any list. A false result may leave the shape partly written,
// so it must not be used then.
bool shape_label(gvm_view_state* st, const gvm_view_record* view, int32_t x, int32_t y, const char16_t* text,
                 int32_t size_code, uint32_t class_code, int32_t kind, gvm_md_label_shape* out) {
    if (!st || !view || !text) return false;
    const bool perspective = view->mode == GVM_VIEW_PERSPECTIVE;
    // The point and the band are kept in the shape because gvm_md_move_label_shape measures its
    // move from them.
    out->x = x;
    out->y = y;
    out->icon = 0;
    out->band = perspective ? gvm_md_perspective_band(st, view, x, y) : 0;
    out->size_code = size_code;
    // A shield's size depends on its character count alone: n characters take entry n - 1, hence
    // the range test before the lookup. Nothing is measured.
    if (kind == GVM_LABELS_SHIELD) {
        const int32_t n = gvm_md_text_length(text);
        if (n < 1 || n > GVM_MD_MAX_SHIELD_TEXT) return false;
        const gvm_size_pair s = st->shield_sizes[n - 1];
        // Each half is rounded down, so an odd width loses one unit: 25 at x 100 gives 88 to 112.
        out->box = {x - s.width / 2, y - s.height / 2, x + s.width / 2, y + s.height / 2};
        return true;
    }
    // In perspective the band sets the text size and the caller's code is dropped. The low byte is
    // read as signed, so 0xFF becomes -1.
    if (perspective) out->size_code = static_cast<int8_t>(st->label_styles.size_codes[out->band] & 0xFF);
    char16_t buffer[GVM_MD_MEASURE_TEXT];
    int32_t w = 0, h = 0;
    gvm_md_measure_text(text, out->size_code, buffer, sizeof buffer, &w, &h);
    if (kind == GVM_LABELS_POINT) {
        gvm_size_pair icon{};
        gvm_md_label_box_size(&icon, view, x, y);
        const int32_t with_icon = gvm_md_label_has_icon(class_code);
        // The icon's height is passed only when the class has an icon, so a bare label does not
        // reserve room for one.
        gvm_md_text_box(&out->box, w, h, x, y, with_icon ? icon.height : 0, with_icon);
        out->icon = static_cast<uint8_t>(with_icon);
    } else if (perspective && gvm_md_plate_box(st, x, y, gvm_md_text_length(buffer), out->band, &out->box) == 0) {
        // For a label that is no point label the flag marks a plate. When no plate entry takes the
        // length, the plain text box below is used and the flag stays 0.
        out->icon = 1;
    } else {
        gvm_md_text_box(&out->box, w, h, x, y, 0, 0);
    }
    return true;
}

}  // namespace

// Returns a view into the state's own memory: nothing is allocated, and the pointer lives no
// longer than the state.
gvm_label_lists* gvm_md_label_lists(gvm_view_state* st) {
    return st ? reinterpret_cast<gvm_label_lists*>(st->labels) : nullptr;
}

// On success *count points at the counter in the view state itself, so writing through it changes
// the list's length. On a null return it is left alone; callers test the list first.
gvm_label_record* gvm_md_label_list(gvm_view_state* st, int32_t kind, int16_t** count) {
    gvm_label_lists* l = gvm_md_label_lists(st);
    if (!l) return nullptr;
    switch (kind) {
        case GVM_LABELS_POINT:
            *count = &st->label_counts[0];
            return l->point;
        case GVM_LABELS_ROAD:
            *count = &st->label_counts[1];
            return l->road;
        case GVM_LABELS_SHIELD:
            *count = &st->label_counts[2];
            return l->shield;
        default:
            return nullptr;
    }
}

// One index runs through points, shields and then roads, which is not the order of label_counts.
// With 3 points and 2 shields, index 4 is shield 1 and index 5 is road 0.
gvm_label_record* gvm_md_label_at(gvm_view_state* st, int32_t i) {
    for (const int32_t kind : {GVM_LABELS_POINT, GVM_LABELS_SHIELD, GVM_LABELS_ROAD}) {
        int16_t* count = nullptr;
        gvm_label_record* list = gvm_md_label_list(st, kind, &count);
        if (!list) return nullptr;
        if (i < *count) return &list[i];
        i -= *count;
    }
    return nullptr;
}

int32_t gvm_md_label_total(gvm_view_state* st) {
    return st ? st->label_counts[0] + st->label_counts[1] + st->label_counts[2] : 0;
}

// Negative puts a first. The context's own table is asked before the built-in one, and a code
// listed there beats one that is not.
int32_t gvm_md_compare_label_priority(uint32_t a, uint32_t b) {
    // The empty class is settled before any table is asked, so it goes last whatever they hold.
    if (b == k_none) return -1;
    if (a == k_none) return 1;
    const gvm_app_context* ctx = gvm_sys_app_context();
    if (ctx && ctx->nav) {
        // No more than 16 entries of the context's table are read, whatever its count says.
        const int32_t n = std::min<int32_t>(ctx->nav->label_priority_count, 16);
        if (const int32_t r = rank(ctx->nav->label_priority, static_cast<size_t>(n), a, b)) return r;
    }
    const gvm_display_settings* d = display();
    // Mode 1 switches off the built-in ranking only; the context's table has already had its say.
    if (d && ((d->label_options & GVM_LABEL_PRIORITY_MODE) >> 8) == 1) return 0;
    return rank(k_priority, std::size(k_priority), a, b);
}

// Sort callback: the highest rank comes to the front of the list.
int32_t gvm_md_compare_labels(const void* a, const void* b) {
    return gvm_md_compare_label_priority(static_cast<const gvm_label_record*>(a)->class_code,
                                         static_cast<const gvm_label_record*>(b)->class_code);
}

// Codes the table does not know, 0 among them, count as having an icon.
int32_t gvm_md_label_has_icon(uint32_t class_code) {
    return std::find(std::begin(k_no_icon), std::end(k_no_icon), class_code) == std::end(k_no_icon) ? 1 : 0;
}

// With an icon the point is the icon's centre and the text hangs below: y 100, icon 20 and text 12
// give 90 to 122. Without one the text is centred: 94 to 106.
void gvm_md_text_box(gvm_rect* out, int32_t w, int32_t h, int32_t x, int32_t y, int32_t icon_height,
                     int32_t with_icon) {
    out->left = x - (w >> 1);
    out->right = out->left + w;
    if (with_icon) {
        out->top = y - (icon_height >> 1);
        out->bottom = out->top + h + icon_height;
    } else {
        out->top = y - (h >> 1);
        out->bottom = out->top + h;
    }
}

// The plate stands on its point, with its bottom edge at y. On -1 the box is not written, which
// lets shape_label fall back to a text box.
int32_t gvm_md_plate_box(const gvm_view_state* st, int32_t x, int32_t y, int32_t length, int32_t band, gvm_rect* out) {
    if (!st || band < 0 || band >= k_plate_bands) return -1;
    const gvm_plate_style& p = st->label_styles.plates[band];
    const int32_t n = std::clamp<int32_t>(p.count, 0, 20);
    for (int32_t i = 0; i < n; ++i) {
        // The first entry long enough wins, so the order of the entries matters: with limits 4 and
        // 8, length 5 takes the second.
        if (p.entries[i].max_length < length) continue;
        const int32_t W = p.entries[i].width, H = p.entries[i].height;
        out->left = x - (W >> 1);
        out->top = y - H;
        out->right = out->left + W;
        out->bottom = out->top + H;
        return 0;
    }
    return -1;
}

// The sum is formed in 64 bits so that two large coordinates cannot overflow. The shift rounds
// down, not towards zero: -3 and 0 give -2.
void gvm_md_midpoint(int32_t ax, int32_t ay, int32_t bx, int32_t by, int32_t* x, int32_t* y) {
    *x = static_cast<int32_t>((static_cast<int64_t>(ax) + bx) >> 1);
    *y = static_cast<int32_t>((static_cast<int64_t>(ay) + by) >> 1);
}

// Returns the code of the first list with an overlap and sets *index to the label's place in that
// list, or 0 and -1. A point label is tested against points alone, while roads and shields also
// give way to points. The order of the rivals decides which overlap is reported.
int32_t gvm_md_label_collides(const gvm_rect* box, int32_t* index, int32_t kind) {
    gvm_view_state* st = gvm_md_current_view_state();
    *index = -1;
    static constexpr int32_t point_rivals[] = {GVM_LABELS_POINT};
    static constexpr int32_t road_rivals[] = {GVM_LABELS_ROAD, GVM_LABELS_SHIELD, GVM_LABELS_POINT};
    static constexpr int32_t shield_rivals[] = {GVM_LABELS_SHIELD, GVM_LABELS_POINT};
    std::span<const int32_t> rivals = kind == GVM_LABELS_POINT  ? std::span<const int32_t>(point_rivals)
                                      : kind == GVM_LABELS_ROAD ? std::span<const int32_t>(road_rivals)
                                                                : std::span<const int32_t>(shield_rivals);
    for (const int32_t rival : rivals) {
        const int32_t i = first_overlap(st, rival, box);
        if (i >= 0) {
            *index = i;
            return list_code(rival);
        }
    }
    return 0;
}

int32_t gvm_md_point_label_exists(const char16_t* text, int32_t) {
    gvm_view_state* st = gvm_md_current_view_state();
    int16_t* count = nullptr;
    const gvm_label_record* list = gvm_md_label_list(st, GVM_LABELS_POINT, &count);
    if (!list) return 0;
    // Stored names were cut to the record's length, so the new one is cut the same way first;
    // otherwise a long name would never match its own stored copy.
    char16_t cut[GVM_MD_LABEL_TEXT + 1];
    copy_text(cut, text);
    for (int32_t i = 0; i < *count; ++i)
        if (gvm_md_compare_wide_text(list[i].text, cut) == 0) return 1;
    return 0;
}

gvm_rect gvm_md_label_screen(const gvm_view_record* view) {
    return view ? gvm_rect{view->left, view->top, view->right, view->bottom} : gvm_rect{};
}

// Lays out only: no list changes and no refusal is counted, so a caller can try several points
// before placing the shape with gvm_md_add_shaped_label.
int32_t gvm_md_label_shape_at(const gvm_view_record* view, int32_t x, int32_t y, const char16_t* text,
                              int32_t size_code, uint32_t class_code, int32_t kind, gvm_md_label_shape* shape) {
    if (!shape || !shape_label(gvm_md_current_view_state(), view, x, y, text, size_code, class_code, kind, shape))
        return -1;
    return 0;
}

// The shape must come from an earlier layout of the same text, class and kind, because within one
// band its box is shifted without being measured again.
int32_t gvm_md_move_label_shape(const gvm_view_record* view, int32_t x, int32_t y, const char16_t* text,
                                int32_t size_code, uint32_t class_code, int32_t kind, gvm_md_label_shape* shape) {
    gvm_view_state* st = gvm_md_current_view_state();
    if (!shape || !st || !view) return -1;
    // Every box is the same size about its point within one band: boxes
    // are laid out from the point by the measured text, icon, plate or
    // shield size, and only the band (perspective) changes those.
    if (view->mode == GVM_VIEW_PERSPECTIVE && gvm_md_perspective_band(st, view, x, y) != shape->band)
        return shape_label(st, view, x, y, text, size_code, class_code, kind, shape) ? 0 : -1;
    // The shift is taken from the old point, so the point must be updated after the box, not
    // before.
    gvm_md_offset_rect(&shape->box, x - shape->x, y - shape->y);
    shape->x = x;
    shape->y = y;
    return 0;
}

gvm_label_record* gvm_md_add_label(const gvm_view_record* view, int32_t x, int32_t y, const char16_t* text,
                                   int32_t size_code, uint32_t class_code, int32_t kind) {
    gvm_view_state* st = gvm_md_current_view_state();
    gvm_md_label_shape shape;
    gvm_label_record* r = shape_label(st, view, x, y, text, size_code, class_code, kind, &shape)
                              ? place_label(st, view, shape, text, class_code, kind)
                              : nullptr;
    // Counts failed layouts and failed placements alike; without a view state there is nowhere to
    // count.
    if (!r && gvm_md_label_lists(st)) ++gvm_md_label_lists(st)->refused;
    return r;
}

// The box is taken as it stands, so text, class and kind must be those the shape was laid out
// with. A missing argument counts as a refusal too.
gvm_label_record* gvm_md_add_shaped_label(const gvm_view_record* view, const gvm_md_label_shape* shape,
                                          const char16_t* text, uint32_t class_code, int32_t kind) {
    gvm_view_state* st = gvm_md_current_view_state();
    gvm_label_record* r = shape && view && text ? place_label(st, view, *shape, text, class_code, kind) : nullptr;
    if (!r && gvm_md_label_lists(st)) ++gvm_md_label_lists(st)->refused;
    return r;
}

namespace {

gvm_label_record* place_label(gvm_view_state* st, const gvm_view_record* view, const gvm_md_label_shape& shape,
                              const char16_t* text, uint32_t class_code, int32_t kind) {
    int16_t* count = nullptr;
    gvm_label_record* list = gvm_md_label_list(st, kind, &count);
    // The test for a full list comes before the collision test, so taking over another label's
    // record also needs a free slot.
    if (!list || !view || !text || *count >= GVM_MD_MAX_LABELS) return nullptr;
    // A name stands once among the point labels, wherever on the screen its twin lies.
    if (kind == GVM_LABELS_POINT && gvm_md_point_label_exists(text, *count)) return nullptr;
    // The whole box must fit. These labels have a counter of their own, on top of the refusals the
    // add functions count.
    if (!gvm_geo_rect_inside_rect(shape.box, gvm_md_label_screen(view))) {
        ++gvm_md_label_lists(st)->counts.off_screen;
        return nullptr;
    }
    // At 1:2000000 and above, north-up point labels skip the collision test and may overlap; the
    // duplicate and screen tests above still hold for them.
    const bool free_placement =
        kind == GVM_LABELS_POINT && view->mode == GVM_VIEW_NORTH_UP && view->scale >= k_north_up_free_scale;
    gvm_label_record* r = nullptr;
    int32_t index = -1;
    const int32_t hit = free_placement ? 0 : gvm_md_label_collides(&shape.box, &index, kind);
    if (hit == 0) {
        r = &list[(*count)++];
    } else if (kind == GVM_LABELS_POINT && hit == 1 &&
               gvm_md_compare_label_priority(list[index].class_code, class_code) > 0) {
        // The outranked label's record is overwritten in place, so the count and the other labels'
        // positions do not change.
        r = &list[index];
    } else {
        return nullptr;
    }
    *r = {};
    // The record has just been reset, which drops the anchor and colours of a label taken over.
    // The caller fills them in on the returned record, as gvm_md_add_point_label does;
    // gvm_md_carry_labels depends on the anchor.
    r->box = shape.box;
    r->icon = shape.icon;
    r->size_code = static_cast<uint8_t>(shape.size_code);
    r->class_code = class_code;
    r->band = static_cast<int16_t>(shape.band);
    r->second_colour = k_none;
    r->kind = static_cast<uint8_t>(kind);
    copy_text(r->text, text);
    return r;
}

}  // namespace

// Returns null when the slots are full or the place is taken. The pointer refers into the shared
// slot array, which gvm_md_carry_labels empties.
gvm_icon_slot* gvm_md_reserve_icon_slot(const gvm_view_record* view, int32_t x, int32_t y, uint32_t class_code) {
    gvm_label_lists* l = gvm_md_label_lists(gvm_md_current_view_state());
    if (!l || l->icon_count >= GVM_MD_MAX_LABELS) return nullptr;
    gvm_size_pair icon{};
    gvm_md_label_box_size(&icon, view, x, y);
    const int32_t s = icon.height >> 1;
    // Slots keep only their centres, so the size found at the new point stands for the older icons
    // too. With height 24 an icon at x 100 spans 88 to 112 and collides with one at x 120, which
    // starts at 108.
    const gvm_rect box{x - s, y - s, x + s, y + s};
    for (int32_t i = 0; i < l->icon_count; ++i) {
        const gvm_icon_slot& o = l->icons[i];
        if (gvm_geo_rects_overlap(box, gvm_rect{o.x - s, o.y - s, o.x + s, o.y + s})) return nullptr;
    }
    gvm_icon_slot* slot = &l->icons[l->icon_count++];
    *slot = {x, y, class_code};
    return slot;
}

// Reserves under class 0 for callers that need only a yes or no. The context is not used: the slot
// goes into the current view state.
int32_t gvm_md_reserve_icon_slot(gvm_app_context*, const gvm_view_record* view, int32_t x, int32_t y) {
    return gvm_md_reserve_icon_slot(view, x, y, 0) ? 1 : 0;
}

void gvm_md_clear_icon_slots(gvm_app_context* ctx) {
    if (gvm_label_lists* l = gvm_md_label_lists(gvm_md_view_state(ctx))) l->icon_count = 0;
}

// Zero counts are enough to empty the lists. The icon slots and the stored view key are left
// alone, so the next carry still compares with the last view.
void gvm_md_clear_labels(gvm_app_context* ctx) {
    gvm_view_state* st = gvm_md_view_state(ctx);
    if (!st) return;
    st->label_counts[0] = st->label_counts[1] = st->label_counts[2] = 0;
    gvm_md_label_lists(st)->refused = 0;
    gvm_md_label_lists(st)->counts = {};
}

// Labels outlive a frame only while scale, angle, mode and display mode stay the same; the map has
// then merely moved, and each label needs just a new screen position from its anchor.
void gvm_md_carry_labels(gvm_app_context* ctx, int32_t, int32_t, int16_t, const gvm_view_record* view,
                         int16_t road_name_mode) {
    gvm_view_state* st = gvm_md_view_state(ctx);
    gvm_label_lists* l = gvm_md_label_lists(st);
    if (!l || !view) return;
    // The icons are drawn anew by every frame: their slots start empty, or a
    // second flat frame would find its own icons' places taken.
    l->icon_count = 0;
    l->refused = 0;
    l->counts = {};
    const gvm_label_view_key key{view->scale, view->angle, view->mode, view->display_mode, 1};
    const gvm_label_view_key old = l->key;
    // Stored before the comparison, so the next call compares with this view even when this one
    // clears the lists.
    l->key = key;
    if (!old.valid || old.scale != key.scale || old.angle != key.angle || old.mode != key.mode ||
        old.display_mode != key.display_mode) {
        gvm_md_clear_labels(ctx);
        return;
    }
    // With road names off the road list is emptied before the loop, so none of its labels is
    // carried on.
    if (road_name_mode == 0) st->label_counts[1] = 0;
    const gvm_rect screen{view->left, view->top, view->right, view->bottom};
    for (const int32_t kind : {GVM_LABELS_POINT, GVM_LABELS_ROAD, GVM_LABELS_SHIELD}) {
        int16_t* count = nullptr;
        gvm_label_record* list = gvm_md_label_list(st, kind, &count);
        int16_t kept = 0;
        // Survivors are packed towards the front in their old order. kept never passes i, so a
        // write lands only on a record already read, and r is a copy.
        for (int32_t i = 0; i < *count; ++i) {
            gvm_label_record r = list[i];
            int32_t x = 0, y = 0;
            // A label whose anchor the view cannot project is dropped.
            if (gvm_md_project_point(view, r.anchor_x, r.anchor_y, &x, &y) != 0) continue;
            if (kind == GVM_LABELS_POINT && r.icon) {
                gvm_size_pair icon{};
                gvm_md_label_box_size(&icon, view, x, y);
                // The box holds icon and text together, so the text height is won back by
                // subtraction, 32 less an icon of 20 giving 12, and the box is laid out again
                // about the new point.
                const int32_t w = r.box.right - r.box.left, h = r.box.bottom - r.box.top - icon.height;
                gvm_md_text_box(&r.box, w, h, x, y, icon.height, 1);
            } else {
                r.box = centred(r.box, x, y);
            }
            // A label the move would cut at the screen's edge is dropped: its
            // feature places it anew, inside, in this frame.
            if (!gvm_geo_rect_inside_rect(r.box, screen)) continue;
            r.drawn = 0;
            list[kept++] = r;
        }
        *count = kept;
    }
}

// Sorting moves whole records, so a pointer an add function returned earlier may name another
// label afterwards.
void gvm_md_sort_point_labels(gvm_app_context* ctx) {
    gvm_view_state* st = gvm_md_view_state(ctx);
    gvm_label_lists* l = gvm_md_label_lists(st);
    if (!l || st->label_counts[0] < 2) return;
    gvm_sys_qsort(l->point, st->label_counts[0], sizeof(gvm_label_record), gvm_md_compare_labels);
}

// Returns 1 when the label was placed, else 0. A null label is turned away without being counted
// as a refusal.
int32_t gvm_md_add_point_label(gvm_app_context*, const gvm_md_point_label* label) {
    if (!label) return 0;
    gvm_view_state* st = gvm_md_current_view_state();
    // A label that names no view is laid out for the view state's main view.
    const gvm_view_record* view = label->view ? label->view : st ? &st->main_view : nullptr;
    gvm_label_record* r = gvm_md_add_label(view, label->x, label->y, label->name, label->size_code,
                                           label->feature_class, GVM_LABELS_POINT);
    if (!r) return 0;
    // x and y served only for this frame's layout; the anchor is what gvm_md_carry_labels projects
    // to find the label's place in the next view.
    r->anchor_x = label->anchor_x;
    r->anchor_y = label->anchor_y;
    r->text_colour = label->colour;
    // Replaces the empty value place_label has set.
    r->second_colour = label->second_colour;
    r->kind = GVM_LABELS_POINT;
    r->drawn = 0;
    return 1;
}
