// The key focus: the best button in a direction by the geometry of the
// button rectangles, the fall-backs and the wrap-around, scrolling groups
// of row buttons, the focus and the mark images.
#include "hmi/toolkit/widgets/key_focus.h"

#include <cmath>
#include <initializer_list>

#include "hmi/layout/layout.h"
#include "hmi/toolkit/packs/resource_pack.h"
#include "hmi/toolkit/sys_wrappers.h"
#include "hmi/toolkit/widgets/buttons.h"

namespace {

// Above the distance between two points with 16-bit coordinates (about 92,682 at most), so a first
// candidate beats it.
constexpr double k_no_candidate = 1000000.0;
constexpr double k_two_pi = 6.28318530718;
constexpr double k_degrees = 57.29577951307855;

bool in_list(const gvm_button_list* list, int i) { return list && list->first && i >= 0 && i < list->count; }

struct centre {
    double x, y;
};
// The halving is done in integers, so half pixels are dropped: edges 10 and 15 give 12.
centre centre_of(const gvm_button& b) {
    return {static_cast<double>((b.left + b.right) / 2), static_cast<double>((b.top + b.bottom) / 2)};
}

// The sector of the angle under which `c` is seen from `s` (90 degrees
// pointing down).
int sector(const gvm_button& s, const gvm_button& c) {
    const centre a = centre_of(s), b = centre_of(c);
    double angle = std::atan2(b.y - a.y, b.x - a.x);
    // atan2 yields -180 to 180 degrees; negative angles are turned into 180 to 360 so that the
    // sectors can be tested in rising order.
    if (angle < 0) angle += k_two_pi;
    angle *= k_degrees;
    // Straight sectors are 14 degrees wide, diagonal ones 76. Right straddles zero and therefore
    // needs two tests. From centre (100, 100) to (200, 150) the angle is about 26.6 degrees,
    // down-right. Equal centres give 0, right.
    if (angle <= 7 || angle > 353) return GVM_DIR_RIGHT;
    if (angle <= 83) return GVM_DIR_DOWN_RIGHT;
    if (angle <= 97) return GVM_DIR_DOWN;
    if (angle <= 173) return GVM_DIR_DOWN_LEFT;
    if (angle <= 187) return GVM_DIR_LEFT;
    if (angle <= 263) return GVM_DIR_UP_LEFT;
    if (angle <= 277) return GVM_DIR_UP;
    return GVM_DIR_UP_RIGHT;
}

// Relies on the four straight codes, 241 to 244, being consecutive.
bool straight(int d) { return d >= GVM_DIR_UP && d <= GVM_DIR_RIGHT; }

// The direction of `c` from `s`: for the straight directions the overlap of
// the rectangles decides first (more than 5 pixels across, or any overlap
// down the side), for the diagonals only the angle.
int direction_of(const gvm_button& s, const gvm_button& c, bool by_overlap) {
    if (by_overlap) {
        // The test across comes first, so a button overlapping both ways counts as up or down.
        // With s spanning columns 0 to 99, a c starting at 94 passes (94 >= 94, six shared
        // columns) and one starting at 95 does not.
        if (s.left <= c.right - 5 && s.right - 5 >= c.left) return s.top >= c.bottom ? GVM_DIR_UP : GVM_DIR_DOWN;
        if (s.top <= c.bottom && s.bottom >= c.top) return s.right - 5 <= c.left ? GVM_DIR_RIGHT : GVM_DIR_LEFT;
    }
    return sector(s, c);
}

double distance(const gvm_button& s, const gvm_button& c) {
    const centre a = centre_of(s), b = centre_of(c);
    return std::sqrt((b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y));
}

// A button the keys may focus: enabled, not static, with an area.
bool focusable(const gvm_button& b) {
    // The state comparison depends on the order of the state values: those above
    // GVM_BUTTON_FOCUSED are refused. Equal edges also rule out a rectangle left all zero.
    return b.enabled != 0 && b.state <= GVM_BUTTON_FOCUSED && b.left != b.right && b.top != b.bottom;
}

// The defaults mean "nothing found": index -1, and a distance that loses against real candidates.
struct found {
    int index = -1;
    double distance = k_no_candidate;
};

// Scans the whole list for the nearest focusable button lying in direction d, without falling back
// to another direction.
found best_in(int i, int d, const gvm_button_list* list) {
    found f;
    if (!in_list(list, i)) return f;
    const gvm_button& s = list->first[i];
    for (int j = 0; j < list->count; ++j) {
        if (j == i) continue;
        const gvm_button& c = list->first[j];
        if (!focusable(c)) continue;
        // Left and right stay within the row, and a row means exactly equal tops. A neighbour one
        // pixel lower is skipped here and can be reached through the wrap-around.
        if ((d == GVM_DIR_LEFT || d == GVM_DIR_RIGHT) && c.top != s.top) continue;
        if (direction_of(s, c, straight(d)) != d) continue;
        const double dist = distance(s, c);
        // Strictly smaller, so the lower index wins when two buttons are equally far away.
        if (dist < f.distance) f = {j, dist};
    }
    return f;
}

// The closest of the candidates in the directions given, the earlier
// direction on equal distances.
found closest_of(int i, const gvm_button_list* list, std::initializer_list<int> directions) {
    found f;
    for (int d : directions) {
        const found g = best_in(i, d, list);
        if (g.index >= 0 && g.distance < f.distance) f = g;
    }
    return f;
}

// Left: the right-most button of the nearest row above, else of the bottom
// row.  Right: the left-most of the nearest row below (within the layout),
// else of the top row.
int wrap_around(int i, int d, const gvm_button_list* list) {
    // Rows are told apart by their top edge. With rows at 40, 80 and 120, left from 80 goes to row
    // 40, left from 40 to row 120, and right from 120 back to row 40.
    const int t = list->first[i].top;
    const int height = gvm_hmi_layout_set().DisplayLayout.height;
    bool have_near = false, have_any = false;
    int near_row = 0, any_row = 0;
    for (int j = 0; j < list->count; ++j) {
        const gvm_button& b = list->first[j];
        // The starting button is not left out: in a single row, left from the left-most button
        // lands on the right-most, and a lone button finds itself.
        if (!focusable(b)) continue;
        if (d == GVM_DIR_LEFT) {
            if (b.top < t && (!have_near || b.top > near_row)) near_row = b.top, have_near = true;
            if (!have_any || b.top > any_row) any_row = b.top, have_any = true;
        } else {
            if (b.top > t && b.top <= height && (!have_near || b.top < near_row)) near_row = b.top, have_near = true;
            if (!have_any || b.top < any_row) any_row = b.top, have_any = true;
        }
    }
    if (!have_any) return -1;
    const int row = have_near ? near_row : any_row;
    int pick = -1;
    for (int j = 0; j < list->count; ++j) {
        const gvm_button& b = list->first[j];
        if (!focusable(b) || b.top != row) continue;
        // The first pass fixed the row, this one takes its far end: the largest left edge for
        // left, the smallest for right.
        if (pick < 0 || (d == GVM_DIR_LEFT ? b.left > list->first[pick].left : b.left < list->first[pick].left))
            pick = j;
    }
    return pick;
}

template <typename Offset>
int scroll_group(int first, int rows, int items, int16_t* focus, Offset* offset, const gvm_input_event* ev,
                 const gvm_button_list* list) {
    // Shared by the 16-bit and 32-bit entry points, which differ in the offset type.
    if (!ev || !focus || !offset || ev->type != GVM_INPUT_KEY) return 0;
    const int key = ev->key;
    const int last = first + rows - 1;
    // On the first row the contents move by one item and the focus stays on the same button, which
    // then shows the previous item.
    if (key == 2 && *focus == first && *offset > 0) {
        *offset = static_cast<Offset>(*offset - 1);
        return 1;
    }
    // Stops at the last full page: with 5 rows and 8 items the offset grows to 3, as 5 + 3 < 8
    // fails.
    if (key == 3 && *focus == last && rows + *offset < items) {
        *offset = static_cast<Offset>(*offset + 1);
        return 1;
    }
    if ((key == 4 || key == 5) && (*focus == first || *focus == last)) {
        const int d = gvm_hmi_key_to_direction(key);
        // A neighbour in the same row is left to the screen's usual handling; the fall-back below
        // is for edge rows that have none.
        if (best_in(*focus, d, list).index >= 0) return 0;
        const int vertical = *focus == first ? GVM_DIR_UP : GVM_DIR_DOWN;
        // Diagonal neighbours and the vertical one compete by distance; on equal distances the
        // earlier in the list wins.
        const found f = key == 4 ? closest_of(*focus, list, {GVM_DIR_UP_LEFT, GVM_DIR_DOWN_LEFT, vertical})
                                 : closest_of(*focus, list, {GVM_DIR_UP_RIGHT, GVM_DIR_DOWN_RIGHT, vertical});
        if (f.index >= 0) *focus = static_cast<int16_t>(f.index);
        // The key counts as used even if no button was found, which keeps the screen from going on
        // to the wrap-around.
        return 1;
    }
    return 0;
}

// Entry 0 has no images and also serves out-of-range sets; callers test `on` against 0 before
// drawing a mark.
constexpr gvm_mark_images k_switch_sets[3] = {{0, 0}, {14864, 14872}, {19240, 19248}};
constexpr gvm_mark_images k_select_sets[3] = {{14888, 14896}, {18472, 18480}, {20672, 20680}};

void put_mark(int index, int image) {
    gvm_button* b = gvm_hmi_button(index);
    if (!b) return;
    // The same handle goes into all four images, so the mark looks alike in each button state.
    const uint32_t h = gvm_hmi_skin_image(image).handle;
    gvm_hmi_set_button_images(b, h, h, h, h);
}

}  // namespace

// Other keys give GVM_DIR_NONE, 240, which lies below the range gvm_hmi_next_focus accepts and so
// ends there as -1.
int gvm_hmi_key_to_direction(int key) {
    switch (key) {
        case 2:
            return GVM_DIR_UP;
        case 3:
            return GVM_DIR_DOWN;
        case 4:
            return GVM_DIR_LEFT;
        case 5:
            return GVM_DIR_RIGHT;
        case 6:
            return GVM_DIR_UP_LEFT;
        case 7:
            return GVM_DIR_DOWN_LEFT;
        case 8:
            return GVM_DIR_UP_RIGHT;
        case 9:
            return GVM_DIR_DOWN_RIGHT;
        default:
            return GVM_DIR_NONE;
    }
}

// Tries the direction itself first. Up and down then fall back to their two diagonals, left and
// right to the wrap-around; a diagonal key has no fall-back.
int gvm_hmi_next_focus(int focus, int direction, const gvm_button_list* list) {
    if (!in_list(list, focus) || direction < GVM_DIR_UP || direction > GVM_DIR_DOWN_RIGHT) return -1;
    const found f = best_in(focus, direction, list);
    if (f.index >= 0) return f.index;
    switch (direction) {
        case GVM_DIR_UP:
            return closest_of(focus, list, {GVM_DIR_UP_LEFT, GVM_DIR_UP_RIGHT}).index;
        case GVM_DIR_DOWN:
            return closest_of(focus, list, {GVM_DIR_DOWN_LEFT, GVM_DIR_DOWN_RIGHT}).index;
        case GVM_DIR_LEFT:
        case GVM_DIR_RIGHT:
            return wrap_around(focus, direction, list);
        default:
            return -1;
    }
}

int gvm_hmi_key_scroll_group(int first, int rows, int items, int16_t* focus, int16_t* offset, const gvm_input_event* ev,
                             const gvm_button_list* list) {
    return scroll_group(first, rows, items, focus, offset, ev, list);
}

int gvm_hmi_key_scroll_group32(int first, int rows, int items, int16_t* focus, int32_t* offset,
                               const gvm_input_event* ev, const gvm_button_list* list) {
    return scroll_group(first, rows, items, focus, offset, ev, list);
}

// Clears before it sets, so the list does not end with two focused buttons. Pressed and static
// buttons keep their state in both passes.
void gvm_hmi_set_focus(gvm_button_list* list, int index, int) {
    if (!list || !list->first) return;
    for (int i = 0; i < list->count; ++i) {
        gvm_button& b = list->first[i];
        if (b.enabled != 0 && b.state != GVM_BUTTON_PRESSED && b.state != GVM_BUTTON_DISABLED)
            b.state = GVM_BUTTON_NORMAL;
    }
    // An index of -1 therefore just removes the focus.
    if (!in_list(list, index)) return;
    gvm_button& b = list->first[index];
    if (b.enabled != 0 && b.state != GVM_BUTTON_PRESSED && b.state != GVM_BUTTON_DISABLED) b.state = GVM_BUTTON_FOCUSED;
}

gvm_mark_images gvm_hmi_switch_mark_images(int set) {
    return set == 1 || set == 2 ? k_switch_sets[set] : k_switch_sets[0];
}

gvm_mark_images gvm_hmi_select_mark_images(int set) {
    return set >= 0 && set <= 2 ? k_select_sets[set] : gvm_mark_images{0, 0};
}

void gvm_hmi_set_switch_mark(int index, int on, int set) {
    const gvm_mark_images m = gvm_hmi_switch_mark_images(set);
    if (m.on != 0) put_mark(index, on ? m.on : m.off);
    // This state puts the button out of reach of the key focus. It is set even when the set has no
    // images.
    if (gvm_button* b = gvm_hmi_button(index)) b->state = GVM_BUTTON_DISABLED;
}

void gvm_hmi_set_select_mark(int index, int selected, int set) {
    const gvm_mark_images m = gvm_hmi_select_mark_images(set);
    if (m.on != 0) put_mark(index, selected ? m.on : m.off);
    // Set 2 returns before the state change, so a check box keeps its current state and can still
    // be focused.
    if (set == 2) return;
    if (gvm_button* b = gvm_hmi_button(index)) b->state = GVM_BUTTON_DISABLED;
}
