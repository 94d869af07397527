// Polygon clipping and filling on the surface slots.
#include "engine/base/raster/polygon.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "engine/base/raster/raster.h"

namespace {

// Row capacity of the span table. gvm_gdi_fill_convex_spans draws nothing when a polygon needs
// this many rows or more.
constexpr int k_max_convex_rows = 4000;

// Converting a double outside the int32_t range is undefined in C++, so the value is clamped
// first. NaN, the only value unequal to itself, is caught before that because clamping would not
// remove it.
int32_t truncate_to_i32(double v) {
    if (!(v == v)) return 0;
    v = std::clamp(v, double(std::numeric_limits<int32_t>::min()), double(std::numeric_limits<int32_t>::max()));
    return int32_t(v);
}

// An outline colour with its top bit set counts as none, so 0xFFFFFFFF draws no outline.
bool is_signed_colour_set(uint32_t colour) { return int32_t(colour) >= 0; }

// ---- clipping -------------------------------------------------------------

enum class border { bottom, right, top, left };

// All four bounds are inclusive: a point exactly on a border counts as inside.
struct clip_rect {
    int xmin, ymin, xmax, ymax;
};

bool inside(const int32_t* p, border b, const clip_rect& r) {
    switch (b) {
        case border::bottom:
            return gvm_geo_inside_border(p[1], r.ymax, 1);
        case border::right:
            return gvm_geo_inside_border(p[0], r.xmax, 1);
        case border::top:
            return gvm_geo_inside_border(p[1], r.ymin, 0);
        case border::left:
            return gvm_geo_inside_border(p[0], r.xmin, 0);
    }
    return false;
}

// Called only when the edge has one end inside and the other outside this border, so the two ends
// differ in the tested coordinate and the divisor is not zero.
void crossing(const int32_t* a, const int32_t* b, border side, const clip_rect& r, int32_t* out) {
    int x = 0, y = 0;
    switch (side) {
        case border::bottom:
            gvm_geo_cross_horizontal_line(r.ymax, a[0], a[1], b[0], b[1], &x, &y);
            break;
        case border::right:
            gvm_geo_cross_vertical_line(r.xmax, a[0], a[1], b[0], b[1], &x, &y);
            break;
        case border::top:
            gvm_geo_cross_horizontal_line(r.ymin, a[0], a[1], b[0], b[1], &x, &y);
            break;
        case border::left:
            gvm_geo_cross_vertical_line(r.xmin, a[0], a[1], b[0], b[1], &x, &y);
            break;
    }
    out[0] = x;
    out[1] = y;
}

// One pass against one border: n closed points in `in`, the closed result in
// `out` from index 1 with index 0 repeating the last point.  Returns the
// count, or 0 when it would reach `limit` points.
int clip_pass(const int32_t* in, int n, border side, const clip_rect& r, int32_t* out, int limit) {
    // Counting starts at 1 because index 0 is kept for the closing point, filled in at the end. A
    // result of 1 therefore means that no point survived.
    int m = 1;
    if (n < 2) {
        out[0] = n == 1 ? in[0] : 0;
        out[1] = n == 1 ? in[1] : 0;
        return 1;
    }
    auto emit = [&](const int32_t* p) {
        out[2 * m] = p[0];
        out[2 * m + 1] = p[1];
        return ++m < limit;
    };
    // An edge that stays inside adds its end, a leaving edge adds only the crossing, and an
    // entering edge adds the crossing and then its end. Each start point was handled as the end of
    // the edge before it.
    for (int i = 1; i < n; ++i) {
        const int32_t* a = in + 2 * (i - 1);
        const int32_t* b = in + 2 * i;
        bool ia = inside(a, side, r);
        bool ib = inside(b, side, r);
        int32_t c[2];
        if (ia && ib) {
            if (!emit(b)) return 0;
        } else if (ia) {
            crossing(a, b, side, r, c);
            if (!emit(c)) return 0;
        } else if (ib) {
            crossing(a, b, side, r, c);
            if (!emit(c) || !emit(b)) return 0;
        }
    }
    out[0] = out[2 * (m - 1)];
    out[1] = out[2 * (m - 1) + 1];
    // When nothing was emitted, index 0 takes an input point so that the next pass has defined
    // coordinates to copy.
    if (m == 1) {
        out[0] = in[0];
        out[1] = in[1];
    }
    return m;
}

// ---- scan-line fill ------------------------------------------------------

void insert_pending(gvm_gdi_polygon_work_area& w, gvm_gdi_edge* e) {
    // Keeps the list ordered by top row and then by x, since gvm_gdi_activate_edges looks only at
    // its head. Walking a pointer to the link makes insertion at the head the same as elsewhere.
    gvm_gdi_edge** at = &w.pending;
    while (*at && !((*at)->top > e->top || ((*at)->top == e->top && (*at)->x >= e->x))) at = &(*at)->next;
    e->next = *at;
    *at = e;
}

// Sets up integer stepping that rounds x up on every row for both slopes. For dx 7 and dy 3 the
// step is 2 and the remainder 1, so the rows start at 0, 3 and 5; for dx -7 they are 0, -2 and -4.
void init_edge(gvm_gdi_edge& e, int x, int top, int dx, int dy) {
    int adx = std::abs(dx);
    e.x = x;
    e.top = top;
    e.step = adx > dy ? (dx < 0 ? -(adx / dy) : adx / dy) : 0;
    e.direction = dx >= 1 ? 1 : -1;
    e.error = dx >= 0 ? 0 : 1 - dy;
    e.increment = adx > dy ? adx % dy : adx;
    e.decrement = dy;
    // The bottom row is not counted, so where one edge ends and the next begins only the lower
    // edge is present.
    e.rows = dy;
}

bool has_pattern(const gvm_gdi_polygon_work_area& w) {
    return w.pattern && w.pattern_width >= 1 && w.pattern_height >= 1;
}

// ---- convex fill ---------------------------------------------------------

struct convex_span_table {
    int32_t rows;
    int32_t first_row;
    // Column 0 holds the first pixel of a row and column 1 the last, both inclusive.
    int32_t x[k_max_convex_rows][2];
    int32_t position;
};

// One table serves all convex fills, so two of them must not overlap. gvm_gdi_fill_convex_polygon
// ensures this by holding the work area while it fills.
convex_span_table g_spans;

// The second modulo handles negative indexes: wrap(-1, 5) is 4.
int wrap(int i, int n) { return ((i % n) + n) % n; }

// Walks one chain of the convex polygon from `start` in direction `dir`
// (+1 forward, -1 backward) down to `bottom`, writing one column of the span
// table; returns the rows written.
int walk_chain(const int32_t* p, int n, int start, int dir, int bottom, int column, bool skip_first, int x_offset) {
    int position = 0;
    int idx = start;
    bool skip = skip_first;
    // The step limit ends the walk after one trip round the polygon even if bottom is not met.
    for (int steps = 0; idx != bottom && steps < n; ++steps) {
        int next = wrap(idx + dir, n);
        int y0 = p[2 * idx + 1], y1 = p[2 * next + 1];
        // Flat and rising edges add no rows. The skip request therefore stays pending until the
        // first edge that really descends.
        if (y1 - y0 >= 1) {
            gvm_gdi_walk_convex_edge(p[2 * idx] + x_offset, y0, p[2 * next] + x_offset, y1, column, skip ? 1 : 0,
                                     &position);
            skip = false;
        }
        idx = next;
    }
    return position;
}

// ---- shared filler frame --------------------------------------------------

struct fill_frame {
    gvm_gdi_surface_table* table;
    const gvm_gdi_surface_slot* slot;
    int n;  // clipped points
};

// Steps common to both fillers: slot, count, work area, clip to one pixel
// beyond every edge of the slot.  False when nothing is to be drawn (the work
// area is then free).
bool begin_fill(const int32_t* points, int count, int slot, int pattern_width, int pattern_height,
                const uint16_t* pattern, fill_frame* f) {
    f->slot = gvm_gdi_drawable_slot(slot);
    f->table = gvm_gdi_surface_table_get();
    if (!f->slot || !points || count < 3 || count > GVM_GDI_MAX_POLYGON_POINTS) return false;
    // From here on the caller owns the work area and has to release it on every way out. The
    // returns above happen before it is taken.
    if (gvm_gdi_acquire_work_area(f->table) != 0) return false;
    gvm_gdi_polygon_work_area& w = f->table->work;
    bool pat = pattern && pattern_width >= 1 && pattern_height >= 1;
    // The sizes are stored in 16 bits, so they are capped at 0x7FFF. With either size below 1 the
    // pattern is dropped and the fill uses the plain colour.
    w.pattern_width = int16_t(pat ? std::min(pattern_width, 0x7FFF) : 0);
    w.pattern_height = int16_t(pat ? std::min(pattern_height, 0x7FFF) : 0);
    w.pattern = pat ? pattern : nullptr;
    // Edges created by the clipping run along -1 or along the width or height. On a slot 320 wide
    // these are x -1 and x 320, just outside its pixels.
    f->n = gvm_geo_clip_polygon(-1, -1, f->slot->width, f->slot->height, count, points, GVM_GDI_CLIP_WORDS, w.clip);
    return true;
}

// The edge must lie exactly along one of the four seam lines. An edge that only touches or crosses
// a seam does not count.
bool on_seam(const int32_t* a, const int32_t* b, const gvm_gdi_polygon_seam& s) {
    if (a[0] == b[0] && (a[0] == s.x_a || a[0] == s.x_b)) return true;
    return a[1] == b[1] && (a[1] == s.y_a || a[1] == s.y_b);
}

}  // namespace

// ---- clipper entries -----------------------------------------------------

int gvm_geo_inside_border(int value, int border, int at_most) { return at_most ? value <= border : value >= border; }

int gvm_geo_inside_border_strict(int value, int border, int at_most) {
    return at_most ? value < border : value > border;
}

// Packs both tests into two bits: 3 when both ends are inside, 2 for only a, 1 for only b and 0
// for neither.
int gvm_geo_edge_inside_code(int a, int b, int border, int at_most) {
    return gvm_geo_inside_border(a, border, at_most) * 2 + gvm_geo_inside_border(b, border, at_most);
}

int gvm_geo_edge_inside_code_strict(int a, int b, int border, int at_most) {
    return gvm_geo_inside_border_strict(a, border, at_most) * 2 + gvm_geo_inside_border_strict(b, border, at_most);
}

// Solves the line through p and q for x at the given y, in doubles because the products can exceed
// 32 bits. For (0,0) to (10,4) at y 2 the numerator is 20 and the divisor 4, giving 5. A flat edge
// returns px.
void gvm_geo_cross_horizontal_line(int y, int px, int py, int qx, int qy, int* out_x, int* out_y) {
    double d = double(qy) - double(py);
    double num = double(px) * qy - double(py) * qx - (double(px) - qx) * y;
    *out_x = d == 0 ? px : truncate_to_i32(num / d);
    *out_y = y;
}

// The same solution with the axes exchanged: (0,0) to (10,4) at x 5 gives -20 / -10, so y is 2. A
// vertical edge returns py.
void gvm_geo_cross_vertical_line(int x, int px, int py, int qx, int qy, int* out_x, int* out_y) {
    double d = double(px) - double(qx);
    double num = double(px) * qy - double(py) * qx - (double(qy) - py) * x;
    *out_x = x;
    *out_y = d == 0 ? py : truncate_to_i32(num / d);
}

// Clips against the borders one after another. The result is closed, its first point repeated at
// the end, and 0 means bad arguments, too little room or nothing left inside.
int gvm_geo_clip_polygon(int xmin, int ymin, int xmax, int ymax, int count, const int32_t* points, int capacity,
                         int32_t* out) {
    if (!points || !out || count < 3 || capacity < 4 || capacity / 4 < count) return 0;
    // capacity counts 32-bit words. With 400 words each half holds 100 points, and the working
    // copy starts at word 200.
    const int limit = capacity / 4;  // points in each half of out
    int32_t* work = out + 2 * limit;
    const int32_t* last = points + 2 * (count - 1);
    bool closed = last[0] == points[0] && last[1] == points[1];
    int n = closed ? count : count + 1;
    // The working copy with its closing point must fit its half.
    if (n > limit) return 0;
    // memmove allows the input to overlap the second half of out.
    std::memmove(work, points, size_t(count) * 2 * sizeof(int32_t));
    if (!closed) {
        work[2 * count] = points[0];
        work[2 * count + 1] = points[1];
    }
    const clip_rect r{xmin, ymin, xmax, ymax};
    for (border side : {border::bottom, border::right, border::top, border::left}) {
        n = clip_pass(work, n, side, r, out, limit);
        if (n == 0) return 0;
        // Each pass reads work and writes out, so the result goes back for the next border. After
        // the last border it stays in out, where the caller expects it.
        if (side != border::left) std::memcpy(work, out, size_t(n) * 2 * sizeof(int32_t));
    }
    // Only the closing point left: the polygon lies wholly outside.
    return n < 2 ? 0 : n;
}

// ---- work area --------------------------------------------------------------

int gvm_gdi_acquire_work_area(gvm_gdi_surface_table* table) {
    // Does not wait: while the area is held a further request fails at once, and a fill started
    // then draws nothing.
    if (!table || table->work_busy) return -1;
    table->work_busy = 1;
    return 0;
}

void gvm_gdi_release_work_area(gvm_gdi_surface_table* table, int) {
    if (table) table->work_busy = 0;
}

// ---- scan-line filler -----------------------------------------------------

void gvm_gdi_build_edge_table(const int32_t* points, int count, gvm_gdi_polygon_work_area& w) {
    w.pending = nullptr;
    w.active = nullptr;
    int used = 0;
    // Edges beyond GVM_GDI_MAX_EDGES are left out. The first edge joins the last point to the
    // first; for a closed list these coincide and the flat test drops it.
    for (int i = 0; i < count && used < GVM_GDI_MAX_EDGES; ++i) {
        const int32_t* a = points + 2 * (i == 0 ? count - 1 : i - 1);
        const int32_t* b = points + 2 * i;
        // Flat edges carry no x per row, and the edges that meet their ends already bound the
        // span.
        if (a[1] == b[1]) continue;
        const int32_t* up = a[1] < b[1] ? a : b;
        const int32_t* low = a[1] < b[1] ? b : a;
        gvm_gdi_edge& e = w.edges[used++];
        init_edge(e, up[0], up[1], low[0] - up[0], low[1] - up[1]);
        insert_pending(w, &e);
    }
}

// Moves the edges that begin on row y into the active list at their place by x. It has to run for
// each successive row, because an edge whose top was passed would stay at the head and block the
// rest.
void gvm_gdi_activate_edges(int y, gvm_gdi_polygon_work_area& w) {
    while (w.pending && w.pending->top == y) {
        gvm_gdi_edge* e = w.pending;
        w.pending = e->next;
        gvm_gdi_edge** at = &w.active;
        while (*at && (*at)->x < e->x) at = &(*at)->next;
        e->next = *at;
        *at = e;
    }
}

namespace {

// A usable pattern takes precedence over the colour. Otherwise a nonzero top byte selects
// blending, as with 0x80123456, and a zero one a solid band.
void fill_span(int xa, int xb, int y, uint32_t colour, const gvm_gdi_polygon_work_area& w,
               const gvm_gdi_surface_slot& s) {
    if (xa >= xb) return;
    if (has_pattern(w))
        gvm_gdi_pattern_span(xa, xb, y, w.pattern_width, w.pattern_height, w.pattern, s);
    else if (colour >> 24)
        gvm_gdi_blend_span(xa, xb, y, colour, s);
    else
        gvm_gdi_draw_horizontal_band(xa, xb, y, colour, 1, s);
}

// An upright rectangle: its only edges that are not flat are two vertical
// ones over the same rows (a city block on a north-up map).  The scan fill
// would keep both in its lists and give every row the span between them.
struct upright_rect {
    int left, right, top, rows;
};

// Accepts open and closed lists alike, since flat edges are ignored. The points (2,1), (8,1),
// (8,5), (2,5) give left 2, right 8, top 1 and 4 rows. A side split into two edges is refused and
// goes through the edge lists.
bool upright_rect_of(const int32_t* points, int count, upright_rect* out) {
    int found = 0;
    int x[2] = {}, top[2] = {}, rows[2] = {};
    for (int i = 0; i < count; ++i) {
        const int32_t* a = points + 2 * (i == 0 ? count - 1 : i - 1);
        const int32_t* b = points + 2 * i;
        if (a[1] == b[1]) continue;
        if (a[0] != b[0] || found == 2) return false;
        x[found] = a[0];
        top[found] = std::min(a[1], b[1]);
        rows[found] = std::abs(b[1] - a[1]);
        ++found;
    }
    if (found != 2 || top[0] != top[1] || rows[0] != rows[1]) return false;
    *out = {std::min(x[0], x[1]), std::max(x[0], x[1]), top[0], rows[0]};
    return true;
}

}  // namespace

// Pairs the active edges from left to right, the even-odd rule: x values 2, 5, 9 and 12 fill from
// 2 to 5 and from 9 to 12. This needs the list sorted by x, and an edge without a partner draws
// nothing.
void gvm_gdi_fill_edge_spans(int y, uint32_t colour, const gvm_gdi_polygon_work_area& w,
                             const gvm_gdi_surface_slot& s) {
    for (const gvm_gdi_edge* a = w.active; a && a->next; a = a->next->next)
        fill_span(a->x, a->next->x, y, colour, w, s);
}

void gvm_gdi_step_active_edges(gvm_gdi_polygon_work_area& w) {
    gvm_gdi_edge** at = &w.active;
    while (*at) {
        gvm_gdi_edge* e = *at;
        // An edge leaves the list once its last row is drawn. The link at *at already points to
        // the next edge, so at must not advance here.
        if (--e->rows == 0) {
            *at = e->next;
            continue;
        }
        e->x += e->step;
        e->error += e->increment;
        // The remainders have added up to another pixel, so x moves one further in the edge
        // direction and the error drops by the edge height.
        if (e->error > 0) {
            e->error -= e->decrement;
            e->x += e->direction;
        }
        at = &e->next;
    }
}

void gvm_gdi_sort_active_edges(gvm_gdi_polygon_work_area& w) {
    bool swapped = true;
    while (swapped) {
        swapped = false;
        for (gvm_gdi_edge** at = &w.active; *at && (*at)->next; at = &(*at)->next) {
            gvm_gdi_edge* a = *at;
            gvm_gdi_edge* b = a->next;
            // Only a strictly greater x is swapped, so edges with equal x cannot keep the loop
            // running. After a swap the pass continues with the moved edge, which can travel on to
            // the right.
            if (a->x > b->x) {
                a->next = b->next;
                b->next = a;
                *at = b;
                swapped = true;
            }
        }
    }
}

void gvm_gdi_scan_fill(const int32_t* points, int count, uint32_t colour, gvm_gdi_polygon_work_area& w,
                       const gvm_gdi_surface_slot& s) {
    upright_rect r{};
    // The edge table holds at most GVM_GDI_MAX_EDGES edges, so the shortcut is limited to counts
    // it could take in full.
    if (count <= GVM_GDI_MAX_EDGES && upright_rect_of(points, count, &r)) {
        w.pending = w.active = nullptr;
        for (int y = r.top; y < r.top + r.rows; ++y) fill_span(r.left, r.right, y, colour, w, s);
        return;
    }
    gvm_gdi_build_edge_table(points, count, w);
    int y = w.pending ? w.pending->top : 0;
    while (w.pending || w.active) {
        // The order matters: new edges must join before the row is filled, and stepping comes
        // after the fill so that the top row uses the vertex itself. Sorting last restores the x
        // order that the next activation and fill rely on.
        gvm_gdi_activate_edges(y, w);
        gvm_gdi_fill_edge_spans(y, colour, w, s);
        gvm_gdi_step_active_edges(w);
        gvm_gdi_sort_active_edges(w);
        ++y;
    }
}

// Clips, fills, then outlines, all inside one hold of the work area because the clipped points
// live there. If the area is busy or the arguments are refused, nothing is drawn.
void gvm_gdi_fill_polygon(const int32_t* points, int count, uint32_t outline_colour, int outline_width,
                          uint32_t fill_colour, int pattern_width, int pattern_height, const uint16_t* pattern,
                          int slot, const gvm_gdi_polygon_seam* seam) {
    fill_frame f;
    if (!begin_fill(points, count, slot, pattern_width, pattern_height, pattern, &f)) return;
    gvm_gdi_polygon_work_area& w = f.table->work;
    const int32_t* p = w.clip;
    // The clipped list repeats its first point, so 4 entries are the least that can describe a
    // triangle.
    if (fill_colour != GVM_GDI_NO_COLOUR && f.n >= 4) {
        if (f.n > GVM_GDI_MAX_POLYGON_POINTS) {
            gvm_gdi_release_work_area(f.table, 0);
            return;
        }
        gvm_gdi_scan_fill(p, f.n, fill_colour, w, *f.slot);
    }
    if (is_signed_colour_set(outline_colour) && outline_colour != fill_colour && f.n >= 4) {
        // With the closing point included, each pair of neighbours is one edge and no wrap to the
        // start is needed.
        for (int i = 0; i + 1 < f.n; ++i) {
            const int32_t* a = p + 2 * i;
            const int32_t* b = a + 2;
            // The edge lies where the shape was cut, so it is drawn one pixel wide in the fill
            // colour instead of showing an outline across the joined area.
            if (seam && on_seam(a, b, *seam)) {
                // A cut edge without a fill to blend into stays undrawn.
                if (fill_colour != GVM_GDI_NO_COLOUR)
                    gvm_gdi_draw_thick_line(a[0], a[1], b[0], b[1], fill_colour, 1, slot);
                continue;
            }
            gvm_gdi_draw_thick_line(a[0], a[1], b[0], b[1], outline_colour, outline_width, slot);
        }
    }
    gvm_gdi_release_work_area(f.table, 0);
}

void gvm_gdi_fill_polygon_plain(const int32_t* points, int count, uint32_t outline_colour, int outline_width,
                                uint32_t fill_colour, int slot) {
    gvm_gdi_fill_polygon(points, count, outline_colour, outline_width, fill_colour, 0, 0, nullptr, slot);
}

// ---- convex filler --------------------------------------------------------

void gvm_gdi_walk_convex_edge(int x0, int y0, int x1, int y1, int column, int skip, int* position) {
    int dy = y1 - y0;
    if (dy < 1) return;
    int dx = x1 - x0;
    int adx = std::abs(dx);
    int sign = dx >= 1 ? 1 : -1;
    // Starting at 1 - dy for leftward edges gives the same upward rounding of x as init_edge, so
    // both fillers agree on where an edge lies.
    int e = dx < 0 ? 1 - dy : 0;
    int x = x0;
    auto advance = [&] {
        if (dx == 0) return;
        if (adx == dy) {
            x += sign;
        } else if (dy < adx) {
            x += sign * (adx / dy);
            e += adx % dy;
            if (e >= 1) {
                x += sign;
                e -= dy;
            }
        } else {
            e += adx;
            if (e >= 1) {
                x += sign;
                e -= dy;
            }
        }
    };
    // Moves past the tip row without storing it; the edge then supplies one row fewer.
    if (skip) advance();
    for (int k = skip ? 1 : 0; k < dy; ++k) {
        // Rows past the end of the table are counted but not stored, and the caller limits the
        // fill to the table size.
        if (*position >= 0 && *position < g_spans.rows) g_spans.x[*position][column] = x;
        ++*position;
        advance();
    }
}

// Splits the outline at its highest and lowest vertices, walks both chains down into g_spans and
// then draws one span per row. A polygon of no height is ignored.
void gvm_gdi_fill_convex_spans(const int32_t* p, int n, uint32_t colour, const gvm_gdi_surface_slot& s) {
    if (!p || n < 2) return;
    int top = 0, bottom = 0;
    for (int i = 1; i < n; ++i) {
        if (p[2 * i + 1] < p[2 * top + 1]) top = i;
        if (p[2 * i + 1] > p[2 * bottom + 1]) bottom = i;
    }
    int ytop = p[2 * top + 1];
    if (ytop == p[2 * bottom + 1]) return;
    int a = top, b = top;
    // Moves a forwards and b backwards to the two ends of a flat top, which also steps over a
    // repeated closing point. The limit on k covers unusual input.
    for (int k = 0; k < n && p[2 * wrap(a + 1, n) + 1] == ytop; ++k) a = wrap(a + 1, n);
    for (int k = 0; k < n && p[2 * wrap(b - 1, n) + 1] == ytop; ++k) b = wrap(b - 1, n);
    int flat = p[2 * a] != p[2 * b] ? 1 : 0;
    bool left_from_a;
    if (flat) {
        left_from_a = p[2 * a] < p[2 * b];
    } else {
        // With a single tip, the first vertex down each chain decides which one is on the left.
        // For a tip at (0,0), A at (-5,5) and B at (5,5) the cross product is -50, so the chain
        // from a is the left one.
        const int32_t* A = p + 2 * wrap(a + 1, n);
        const int32_t* B = p + 2 * wrap(b - 1, n);
        const int32_t* T = p + 2 * b;
        int64_t cross =
            (int64_t(B[1]) - T[1]) * (int64_t(A[0]) - T[0]) - (int64_t(B[0]) - T[0]) * (int64_t(A[1]) - T[1]);
        left_from_a = cross < 0;
    }
    // A flat top is drawn from its own row, while a tip has no width and is passed over. From y 1
    // to y 5 a flat top gives 4 rows from 1, and a tip gives 3 rows from 2.
    int64_t rows = int64_t(p[2 * bottom + 1]) - ytop - 1 + flat;
    if (rows < 1 || rows >= k_max_convex_rows) return;
    g_spans.rows = int32_t(rows);
    g_spans.first_row = ytop + 1 - flat;
    bool skip = !flat;
    // The right chain is shifted by -1 so that the table holds the last pixel inside. A box from x
    // 2 to x 8 stores 2 and 7, and the drawing loop adds 1 to obtain the end of the span.
    int left_rows =
        left_from_a ? walk_chain(p, n, a, 1, bottom, 0, skip, 0) : walk_chain(p, n, b, -1, bottom, 0, skip, 0);
    int right_rows =
        left_from_a ? walk_chain(p, n, b, -1, bottom, 1, skip, -1) : walk_chain(p, n, a, 1, bottom, 1, skip, -1);
    // A chain that is not monotonic (the polygon was not convex) may cover
    // fewer rows; only rows both chains reached are filled.
    int filled = std::min({left_rows, right_rows, g_spans.rows});
    g_spans.position = filled;
    for (int i = 0; i < filled; ++i) {
        int y = g_spans.first_row + i;
        int xl = g_spans.x[i][0], xr = g_spans.x[i][1] + 1;
        if (colour >> 24)
            gvm_gdi_blend_span(xl, xr, y, colour, s);
        else
            gvm_gdi_draw_horizontal_band(xl, xr, y, colour, 1, s);
    }
}

// Convex counterpart of gvm_gdi_fill_polygon, without pattern or seam. The fill relies on each row
// having a single span, so concave shapes belong in the other filler.
void gvm_gdi_fill_convex_polygon(const int32_t* points, int count, uint32_t outline_colour, int outline_width,
                                 uint32_t fill_colour, int alternate, int slot) {
    fill_frame f;
    if (!begin_fill(points, count, slot, 0, 0, nullptr, &f)) return;
    const int32_t* p = f.table->work.clip;
    if (fill_colour != GVM_GDI_NO_COLOUR && f.n >= 4) {
        if (f.n > GVM_GDI_MAX_POLYGON_POINTS) {
            gvm_gdi_release_work_area(f.table, 0);
            return;
        }
        gvm_gdi_fill_convex_spans(p, f.n, fill_colour, *f.slot);
    }
    if (is_signed_colour_set(outline_colour) && outline_colour != fill_colour && f.n >= 4) {
        for (int i = 0; i + 1 < f.n; ++i) {
            // Leaves out edges 0, 2 and so on. For an unclipped quad from gvm_gdi_draw_wide_line
            // these are the two end caps, so only the long sides get an outline.
            if (alternate && (i & 1) == 0) continue;
            gvm_gdi_draw_thick_line(p[2 * i], p[2 * i + 1], p[2 * i + 2], p[2 * i + 3], outline_colour, outline_width,
                                    slot);
        }
    }
    gvm_gdi_release_work_area(f.table, 0);
}

// With y0 above y1 the fill covers rows y0 to y1 - 1, while the outline is drawn on the corner
// coordinates themselves.
void gvm_gdi_draw_box(int x0, int y0, int x1, int y1, int outline_width, uint32_t outline_colour, uint32_t fill_colour,
                      int slot) {
    const int32_t box[10] = {x0, y0, x1, y0, x1, y1, x0, y1, x0, y0};
    gvm_gdi_fill_convex_polygon(box, 5, outline_colour, outline_width, fill_colour, 0, slot);
}

// ---- wide lines and circles -------------------------------------------------

void gvm_gdi_offset_end_point(int x0, int y0, int x1, int y1, int h, int* out_x, int* out_y) {
    // Moves the second point sideways by h at a right angle to the line. From (0,0) to (10,0) with
    // h 3 the result is (10,-3); with the ends exchanged it falls on the other side.
    double dx = double(x1) - x0, dy = double(y1) - y0;
    double len = std::sqrt(dx * dx + dy * dy);
    // A line of no length has no direction, so it is treated as pointing along x, which also
    // avoids dividing by zero.
    double ux = 1.0, uy = 0.0;
    if (len >= 1e-6) {
        ux = dx / len;
        uy = dy / len;
    }
    *out_x = truncate_to_i32(x1 + std::trunc(h * uy));
    *out_y = truncate_to_i32(y1 + std::trunc(-h * ux));
}

// Continues from a through e to a point h beyond e. From (0,0) through (3,4) with h 5 the factor
// is 2 and the result (6,8). Lines along an axis use exact integers, and equal points return e.
void gvm_gdi_mirror_corner(int ax, int ay, int ex, int ey, int h, int* out_x, int* out_y) {
    if (ax != ex && ay != ey) {
        double dx = double(ex) - ax, dy = double(ey) - ay;
        double f = 1.0 + h / std::sqrt(dx * dx + dy * dy);
        *out_x = truncate_to_i32(ax + std::trunc(dx * f));
        *out_y = truncate_to_i32(ay + std::trunc(dy * f));
    } else if (ax != ex) {
        *out_x = truncate_to_i32(double(ax < ex ? int64_t(ex) + h : int64_t(ex) - h));
        *out_y = ey;
    } else if (ay != ey) {
        *out_x = ex;
        *out_y = truncate_to_i32(double(ay < ey ? int64_t(ey) + h : int64_t(ey) - h));
    } else {
        *out_x = ex;
        *out_y = ey;
    }
}

void gvm_gdi_draw_wide_line(int x0, int y0, int x1, int y1, uint32_t outline_colour, uint32_t fill_colour,
                            int outline_width, int line_width, int slot) {
    // The half width rounds down, so line widths 6 and 7 both give 3 pixels on each side.
    int h = line_width / 2;
    int32_t q[10];
    // Builds the corners in order round the quad. For (0,0) to (10,0) with h 3 they are (10,-3),
    // (10,3), (0,3) and (0,-3), so edges 0 and 2 are the caps. The alternate flag below depends on
    // this order.
    gvm_gdi_offset_end_point(x0, y0, x1, y1, h, &q[0], &q[1]);
    gvm_gdi_mirror_corner(q[0], q[1], x1, y1, h, &q[2], &q[3]);
    gvm_gdi_offset_end_point(x1, y1, x0, y0, h, &q[4], &q[5]);
    gvm_gdi_mirror_corner(q[4], q[5], x0, y0, h, &q[6], &q[7]);
    q[8] = q[0];
    q[9] = q[1];
    gvm_gdi_fill_convex_polygon(q, 5, outline_colour, outline_width, fill_colour, 1, slot);
}

void gvm_gdi_draw_circle(int cx, int cy, int radius, uint32_t outline_colour, uint32_t fill_colour, int outline_width,
                         int slot) {
    if (!gvm_gdi_drawable_slot(slot)) return;
    const gvm_gdi_surface_table* t = gvm_gdi_surface_table_get();
    int32_t corners[2 * GVM_GDI_TRIG_STEPS];
    for (int i = 0; i < GVM_GDI_TRIG_STEPS; ++i) {
        // The table values are scaled by 1024, so radius 100 with an entry of 512 gives 51200 >>
        // 10, or 50. The product is 64-bit and the sum is clamped back to 32 bits.
        corners[2 * i] = truncate_to_i32(double(int64_t(cx) + ((int64_t(t->cosine[i]) * radius) >> 10)));
        corners[2 * i + 1] = truncate_to_i32(double(int64_t(cy) + ((int64_t(t->sine[i]) * radius) >> 10)));
    }
    // The corners are passed open; the clipper adds the closing point.
    gvm_gdi_fill_polygon(corners, GVM_GDI_TRIG_STEPS, outline_colour, outline_width, fill_colour, 0, 0, nullptr, slot);
}
