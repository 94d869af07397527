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
// `base` is the pixel at position 0 and `stride` the step between positions,
// so a position costs one multiply-add however the line lies.
struct Line {
    const gvm_canvas* c;
    uint16_t* base;
    int64_t stride;
    int32_t lo, hi;  // inclusive clip bounds of the positions
    uint16_t& at(int64_t p) const { return base[p * stride]; }
    bool in(int64_t p) const { return p >= lo && p <= hi; }
};

Line line_in(const gvm_canvas* c, uint16_t* px, const gvm_clip_box& b, bool columns, int32_t fixed) {
    const int64_t w = c->surface_width;
    return columns ? Line{c, px + fixed * w, 1, b.left, b.right} : Line{c, px + fixed, w, b.top, b.bottom};
}

Line make_line(const gvm_canvas* c, uint16_t* px, bool columns, int32_t fixed) {
    return line_in(c, px, gvm_canvas_clip_inclusive(c), columns, fixed);
}

// Outline band from `first` towards `last` (inclusive): no pixel is drawn
// when a band pixel inside the clip already belongs to a line body, or when
// none of it is inside the clip.
void band(const Line& L, int64_t first, int64_t last, uint16_t O, uint16_t P, int32_t w_first, int32_t w_last) {
    const int64_t a = std::max<int64_t>(std::min(first, last), L.lo),
                  b = std::min<int64_t>(std::max(first, last), L.hi);
    if (a > b) return;
    uint16_t* const q = L.base;
    const int64_t s = L.stride;
    for (int64_t p = a; p <= b; ++p)
        if (body(q[p * s], P)) return;
    // The middle in the outline colour, then the two ends: the last blended
    // over what it held, the first (which wins when they are one) over the pen.
    const bool last_in = last >= a && last <= b && last != first;
    const uint16_t under_last = last_in ? q[last * s] : 0;
    for (int64_t p = a; p <= b; ++p) q[p * s] = O;
    if (last_in) q[last * s] = gvm_gdi_aa_blend(O, under_last, w_last);
    if (first >= a && first <= b) q[first * s] = gvm_gdi_aa_blend(O, P, w_first);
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
    band(L, static_cast<int64_t>(p) + 1, static_cast<int64_t>(p) + 2 - n, O, P, w, 1024 - w);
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
    band(L, p, static_cast<int64_t>(p) + n - 1, O, P, 1024 - w, w);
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
        const int64_t w = c->surface_width;
        uint16_t* const base = steep ? px + u * w : px + u;
        const int64_t step = steep ? 1 : w;
        const auto tagged = static_cast<uint16_t>(P - 2);
        for (int64_t m = m0; m <= m1; ++m) {
            uint16_t& q = base[m * step];
            if (q != tagged) q = P;
        }
    }
    Line cross(int32_t u) const { return line_in(c, px, b, steep, u); }
    bool major_in(int32_t u) const { return steep ? (u >= b.top && u <= b.bottom) : (u >= b.left && u <= b.right); }
};

Corner corner(const gvm_point_record& p, bool steep) { return steep ? Corner{p.y, p.x} : Corner{p.x, p.y}; }

// A horizontal body.  Every column has the same near and far rows, and what
// a column's ends and body write depends on that column's pixels only, so
// the columns are taken a chunk at a time along the rows (the buffer's own
// order): the near ends of the chunk, then its far ends, then its body.
// Each pixel sees the same writes in the same order as column by column.
class HorizontalBody {
  public:
    HorizontalBody(const Sweep& S, int32_t x0, int32_t k) : S_(S), x0_(x0), k_(k) {}

    void near_end(int32_t a) const {
        const int32_t n = S_.c->outline_width;
        if (n == 0) {
            // The next row is set only below an edge row inside the clip.
            if (a < S_.b.top || a > S_.b.bottom) return;
            each(a, [this](uint16_t& px) {
                if (!body(px, S_.P)) px = gvm_gdi_aa_blend(S_.P, px, 1024);
            });
            each(a + 1, [this](uint16_t& px) { set_body(px, S_.P); });
            return;
        }
        band(static_cast<int64_t>(a) + 1, static_cast<int64_t>(a) + 2 - n, 0, 1024);
    }
    void far_end(int32_t z) const {
        const int32_t n = S_.c->outline_width;
        if (n == 0) {
            each(z, [this](uint16_t& px) { set_body(px, S_.P); });
            each(z + 1, [this](uint16_t& px) {
                if (!body(px, S_.P)) px = gvm_gdi_aa_blend(S_.P, px, 0);
            });
            return;
        }
        band(z, static_cast<int64_t>(z) + n - 1, 1024, 0);
    }
    void fill(int64_t y0, int64_t y1) const {
        const auto tagged = static_cast<uint16_t>(S_.P - 2);
        for (int64_t y = std::max<int64_t>(y0, S_.b.top); y <= std::min<int64_t>(y1, S_.b.bottom); ++y) {
            uint16_t* q = row(y);
            for (int32_t i = 0; i < k_; ++i)
                if (q[i] != tagged) q[i] = S_.P;
        }
    }

    static constexpr int32_t k_chunk = 256;

  private:
    uint16_t* row(int64_t y) const { return S_.px + y * S_.c->surface_width + x0_; }
    template <typename F>
    void each(int64_t y, F f) const {
        if (y < S_.b.top || y > S_.b.bottom) return;
        uint16_t* q = row(y);
        for (int32_t i = 0; i < k_; ++i) f(q[i]);
    }
    // The outline band of every column of the chunk (see band()).
    void band(int64_t first, int64_t last, int32_t w_first, int32_t w_last) const {
        const int64_t a = std::max<int64_t>(std::min(first, last), S_.b.top),
                      b = std::min<int64_t>(std::max(first, last), S_.b.bottom);
        if (a > b) return;
        const uint16_t P = S_.P, O = S_.c->outline_colour;
        bool skip[k_chunk] = {};
        for (int64_t y = a; y <= b; ++y) {
            const uint16_t* q = row(y);
            for (int32_t i = 0; i < k_; ++i) skip[i] |= body(q[i], P);
        }
        for (int64_t y = a; y <= b; ++y) {
            uint16_t* q = row(y);
            for (int32_t i = 0; i < k_; ++i) {
                if (skip[i]) continue;
                if (y == first)
                    q[i] = gvm_gdi_aa_blend(O, P, w_first);
                else if (y == last)
                    q[i] = gvm_gdi_aa_blend(O, q[i], w_last);
                else
                    q[i] = O;
            }
        }
    }

    const Sweep& S_;
    int32_t x0_;
    int32_t k_;
};

void horizontal_segment(const Sweep& S, int32_t x0, int32_t x1, int32_t m0, int32_t m1) {
    const int32_t lo = std::max(std::min(x0, x1), S.b.left), hi = std::min(std::max(x0, x1), S.b.right);
    const int32_t a = std::min(m0, m1), z = std::max(m0, m1);
    for (int32_t x = lo; x <= hi; x += HorizontalBody::k_chunk) {
        const HorizontalBody H(S, x, std::min(hi - x + 1, HorizontalBody::k_chunk));
        H.near_end(a);
        H.far_end(z);
        H.fill(static_cast<int64_t>(a) + 2, static_cast<int64_t>(z) - 1);
    }
}

// A vertical body: rows with the same near and far columns, so the bands'
// clipped ranges are worked out once; per row the same steps as near_end(),
// far_end() and the fill, in that order.
void vertical_segment(const Sweep& S, int32_t y0, int32_t y1, int32_t m0, int32_t m1) {
    const int32_t lo = std::max(std::min(y0, y1), S.b.top), hi = std::min(std::max(y0, y1), S.b.bottom);
    const int64_t a = std::min(m0, m1), z = std::max(m0, m1);
    const int32_t n = S.c->outline_width;
    const uint16_t P = S.P, O = S.c->outline_colour, tagged = static_cast<uint16_t>(P - 2);
    const int64_t left = S.b.left, right = S.b.right;
    const auto in = [&](int64_t x) { return x >= left && x <= right; };
    // Near band a+1 .. a+2-n, far band z .. z+n-1 (see near_end, far_end).
    const int64_t near_first = a + 1, near_last = a + 2 - n, far_first = z, far_last = z + n - 1;
    const int64_t na = std::max(std::min(near_first, near_last), left),
                  nb = std::min(std::max(near_first, near_last), right);
    const int64_t fa = std::max(std::min(far_first, far_last), left),
                  fb = std::min(std::max(far_first, far_last), right);
    const int64_t body_a = std::max(a + 2, left), body_b = std::min(z - 1, right);
    const auto band_row = [&](uint16_t* q, int64_t ba, int64_t bb, int64_t first, int64_t last, int32_t w_first,
                              int32_t w_last) {
        if (ba > bb) return;
        for (int64_t x = ba; x <= bb; ++x)
            if (body(q[x], P)) return;
        for (int64_t x = ba; x <= bb; ++x) {
            if (x == first)
                q[x] = gvm_gdi_aa_blend(O, P, w_first);
            else if (x == last)
                q[x] = gvm_gdi_aa_blend(O, q[x], w_last);
            else
                q[x] = O;
        }
    };
    for (int32_t y = lo; y <= hi; ++y) {
        uint16_t* const q = S.px + static_cast<int64_t>(y) * S.c->surface_width;
        if (n == 0) {
            if (in(a)) {
                if (!body(q[a], P)) q[a] = gvm_gdi_aa_blend(P, q[a], 1024);
                if (in(a + 1)) set_body(q[a + 1], P);
            }
            if (in(z)) set_body(q[z], P);
            if (in(z + 1) && !body(q[z + 1], P)) q[z + 1] = gvm_gdi_aa_blend(P, q[z + 1], 0);
        } else {
            band_row(q, na, nb, near_first, near_last, 0, 1024);
            band_row(q, fa, fb, far_first, far_last, 1024, 0);
        }
        for (int64_t x = body_a; x <= body_b; ++x)
            if (q[x] != tagged) q[x] = P;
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
        horizontal_segment(S, A->x, B->x, seg->s1.y, seg->s2.y);
        return;
    }
    if (dx == 0) {
        vertical_segment(S, A->y, B->y, seg->s1.x, seg->s2.x);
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
