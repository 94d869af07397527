// Body of an anti-aliased wide segment: the quadrilateral between its two
// long sides, swept along the major axis with one run per step; each side
// gets an anti-aliased edge pixel or outline band weighted by its walker's
// 10-bit fraction.  The caps are left to the round brushes.
#include "engine/base/raster/aa_raster.h"

#include <algorithm>
#include <cstdlib>

namespace {

bool body(uint16_t p, uint16_t F) { return p == F || p == static_cast<uint16_t>(F - 2); }

void set_body(uint16_t& px, uint16_t P) {
    if (px != static_cast<uint16_t>(P - 2)) px = P;
}

// Positions along one axis of the buffer with the other coordinate fixed:
// columns of a row (left/right ends) or rows of a column (top/bottom ends).
struct Line {
    const gvm_canvas* c;
    uint16_t* px;
    bool columns;  // positions are columns
    int32_t fixed;
    int32_t lo, hi;  // inclusive clip bounds of the positions
    uint16_t& at(int64_t p) const {
        const int64_t x = columns ? p : fixed, y = columns ? fixed : p;
        return px[y * c->surface_width + x];
    }
    bool in(int64_t p) const { return p >= lo && p <= hi; }
};

Line make_line(const gvm_canvas* c, uint16_t* px, bool columns, int32_t fixed) {
    const gvm_clip_box b = gvm_canvas_clip_inclusive(c);
    return columns ? Line{c, px, true, fixed, b.left, b.right} : Line{c, px, false, fixed, b.top, b.bottom};
}

// Outline band of n positions from `first` towards `last` (inclusive): no
// pixel is drawn when a band pixel inside the clip already belongs to a
// line body, or when none of it is inside the clip.
void band(const Line& L, int64_t first, int64_t last, int32_t n, uint16_t O, uint16_t P, int32_t w_first,
          int32_t w_last) {
    const int64_t a = std::max<int64_t>(std::min(first, last), L.lo),
                  b = std::min<int64_t>(std::max(first, last), L.hi);
    if (a > b) return;
    for (int64_t p = a; p <= b; ++p)
        if (body(L.at(p), P)) return;
    for (int64_t p = a; p <= b; ++p) {
        uint16_t& px = L.at(p);
        if (p == first)
            px = gvm_gdi_aa_blend(O, P, w_first);
        else if (p == last)
            px = gvm_gdi_aa_blend(O, px, w_last);
        else
            px = O;
    }
    (void)n;
}

// Near end (left of a row run, top of a column run): p is the edge pixel,
// the run starts at p + 1.
void near_end(const Line& L, int32_t p, int32_t w) {
    const int32_t n = L.c->outline_width;
    const uint16_t P = L.c->pen_colour, O = L.c->outline_colour;
    if (n == 0) {
        if (!L.in(p)) return;
        uint16_t& px = L.at(p);
        if (!body(px, P)) px = gvm_gdi_aa_blend(P, px, 1024 - w);
        if (L.in(static_cast<int64_t>(p) + 1)) set_body(L.at(static_cast<int64_t>(p) + 1), P);
        return;
    }
    band(L, static_cast<int64_t>(p) + 1, static_cast<int64_t>(p) + 2 - n, n, O, P, w, 1024 - w);
}

// Far end (right of a row run, bottom of a column run): p is the run's last
// pixel, the edge pixel is p + 1.
void far_end(const Line& L, int32_t p, int32_t w) {
    const int32_t n = L.c->outline_width;
    const uint16_t P = L.c->pen_colour, O = L.c->outline_colour;
    if (n == 0) {
        if (L.in(p)) set_body(L.at(p), P);
        const int64_t q = static_cast<int64_t>(p) + 1;
        if (L.in(q) && !body(L.at(q), P)) L.at(q) = gvm_gdi_aa_blend(P, L.at(q), w);
        return;
    }
    band(L, p, static_cast<int64_t>(p) + n - 1, n, O, P, 1024 - w, w);
}

int32_t rnd(int64_t v) { return static_cast<int32_t>((v + 512) >> 10); }

struct Corner {
    int32_t u;  // major coordinate
    int32_t v;  // minor coordinate
};

struct Walker {
    Corner s, e;  // start and end corner in sweep order
    int32_t v;
    int32_t f;
};

int32_t cap_slope(Corner a, Corner b) {
    if (a.u == b.u) return 0;
    return static_cast<int32_t>(std::abs(a.v - b.v) * 1024LL / std::abs(a.u - b.u));
}

struct Sweep {
    const gvm_canvas* c;
    uint16_t* px;
    bool steep;  // major axis y
    gvm_clip_box b;
    uint16_t P;

    // Fills minor positions m0..m1 at major position u with the pen colour.
    // A stamped brush centre (P - 2) keeps its tag, as in the span flush,
    // so the next segment's brush at a shared vertex is not blended twice.
    void fill(int32_t u, int64_t m0, int64_t m1) const {
        const int64_t lo = steep ? b.left : b.top, hi = steep ? b.right : b.bottom;
        m0 = std::max(m0, lo);
        m1 = std::min(m1, hi);
        for (int64_t m = m0; m <= m1; ++m) {
            const int64_t x = steep ? m : u, y = steep ? u : m;
            uint16_t& q = px[y * c->surface_width + x];
            if (q != static_cast<uint16_t>(P - 2)) q = P;
        }
    }
    Line cross(int32_t u) const { return make_line(c, px, steep, u); }
    bool major_in(int32_t u) const { return steep ? (u >= b.top && u <= b.bottom) : (u >= b.left && u <= b.right); }
};

Corner corner(const gvm_point_record& p, bool steep) { return steep ? Corner{p.y, p.x} : Corner{p.x, p.y}; }

void axis_segment(const Sweep& S, int32_t u0, int32_t u1, int32_t m0, int32_t m1) {
    const int32_t lo = std::min(u0, u1), hi = std::max(u0, u1);
    const int32_t ulo = S.steep ? S.b.top : S.b.left, uhi = S.steep ? S.b.bottom : S.b.right;
    const int32_t a = std::min(m0, m1), z = std::max(m0, m1);
    for (int32_t u = std::max(lo, ulo); u <= hi && u <= uhi; ++u) {
        const Line L = S.cross(u);
        near_end(L, a, 0);
        far_end(L, z, 0);
        S.fill(u, static_cast<int64_t>(a) + 2, static_cast<int64_t>(z) - 1);
    }
}

}  // namespace

void gvm_gdi_aa_run_left_end(const gvm_canvas* c, uint16_t* pixels, int32_t x, int32_t y, int32_t w) {
    const gvm_clip_box b = gvm_canvas_clip_inclusive(c);
    if (pixels == nullptr || y < b.top || y > b.bottom) return;
    near_end(make_line(c, pixels, true, y), x, w);
}

void gvm_gdi_aa_run_right_end(const gvm_canvas* c, uint16_t* pixels, int32_t x, int32_t y, int32_t w) {
    const gvm_clip_box b = gvm_canvas_clip_inclusive(c);
    if (pixels == nullptr || y < b.top || y > b.bottom) return;
    far_end(make_line(c, pixels, true, y), x, w);
}

void gvm_gdi_aa_run_top_end(const gvm_canvas* c, uint16_t* pixels, int32_t x, int32_t y, int32_t w) {
    const gvm_clip_box b = gvm_canvas_clip_inclusive(c);
    if (pixels == nullptr || x < b.left || x > b.right) return;
    near_end(make_line(c, pixels, false, x), y, w);
}

void gvm_gdi_aa_run_bottom_end(const gvm_canvas* c, uint16_t* pixels, int32_t x, int32_t y, int32_t w) {
    const gvm_clip_box b = gvm_canvas_clip_inclusive(c);
    if (pixels == nullptr || x < b.left || x > b.right) return;
    far_end(make_line(c, pixels, false, x), y, w);
}

void gvm_gdi_aa_wide_segment(const gvm_canvas* c, const gvm_end_record* A, const gvm_end_record* B,
                             const gvm_wide_segment* seg, uint16_t* pixels, uint16_t outline_colour, uint16_t P) {
    (void)outline_colour;
    if (pixels == nullptr) return;
    const int32_t dx = B->x - A->x, dy = B->y - A->y;
    const bool steep = dy != 0 && (dx == 0 || std::abs(dx) < std::abs(dy));
    const Sweep S{c, pixels, steep, gvm_canvas_clip_inclusive(c), P};
    if (S.b.left > S.b.right || S.b.top > S.b.bottom) return;
    if (dy == 0) {
        axis_segment(S, A->x, B->x, seg->s1.y, seg->s2.y);
        return;
    }
    if (dx == 0) {
        axis_segment(S, A->y, B->y, seg->s1.x, seg->s2.x);
        return;
    }
    const bool same_sign = (dx < 0) == (dy < 0);
    const int32_t du = steep ? std::abs(dy) : std::abs(dx), dv = steep ? std::abs(dx) : std::abs(dy);
    const int32_t g = static_cast<int32_t>(static_cast<int64_t>(dv) * 1024 / du);
    const bool a_first = steep ? A->y < B->y : A->x < B->x;

    // Side 1 runs through the first corners, side 2 through the second;
    // each is taken from its corner of smaller major coordinate.
    const Corner s1 = corner(seg->s1, steep), e1 = corner(seg->e1, steep);
    const Corner s2 = corner(seg->s2, steep), e2 = corner(seg->e2, steep);
    Walker side1{a_first ? s1 : e1, a_first ? e1 : s1, 0, 0};
    Walker side2{a_first ? s2 : e2, a_first ? e2 : s2, 0, 0};
    // Near side: the upper (shallow) or left (steep) one.
    bool side1_near;
    if (steep) {
        side1_near = true;
    } else {
        // The side through A's corner of larger y is the lower one; the
        // first corner's side on a tie.
        side1_near = seg->s1.y < seg->s2.y;
    }
    Walker near = side1_near ? side1 : side2, far = side1_near ? side2 : side1;
    near.v = near.s.v;
    far.v = far.s.v;
    const int32_t u_from = (a_first ? s1 : e1).u, u_to = (a_first ? e2 : s2).u;
    const int32_t k1 = cap_slope(near.s, far.s), k2 = cap_slope(near.e, far.e);
    const int32_t walk = same_sign ? 1 : -1;

    auto step = [&](Walker& w, int32_t u) {
        if (u < w.s.u || u > w.e.u) return;
        w.f += walk * g;
        if (w.f >= 1024) {
            w.f -= 1024;
            ++w.v;
        } else if (w.f < 0) {
            w.f += 1024;
            --w.v;
        }
    };
    for (int32_t u = std::min(u_from, u_to); u <= std::max(u_from, u_to); ++u) {
        if (S.major_in(u)) {
            const int64_t nv = near.v, fv = far.v;
            if (u < near.s.u)
                S.fill(u, far.s.v - rnd(static_cast<int64_t>(u - far.s.u) * k1), fv - 1);
            else if (u < far.s.u)
                S.fill(u, nv + 2, near.s.v + rnd(static_cast<int64_t>(u - near.s.u) * k1));
            else if (u > far.e.u)
                S.fill(u, nv + 2, near.e.v + rnd(static_cast<int64_t>(near.e.u - u) * k2));
            else if (u > near.e.u)
                S.fill(u, far.e.v - rnd(static_cast<int64_t>(far.e.u - u) * k2), fv - 1);
            else
                S.fill(u, nv + 2, fv - 1);
            const Line L = S.cross(u);
            if (u >= near.s.u && u <= near.e.u) near_end(L, near.v, near.f);
            if (u >= far.s.u && u <= far.e.u) far_end(L, far.v, far.f);
        }
        step(near, u);
        step(far, u);
    }
}
