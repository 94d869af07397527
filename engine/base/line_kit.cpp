/*
 * Answers integer geometry questions from lookup tables of whole-degree sines and tangents,
 * carrying fractions in 1024ths. The tables are built once, on first use, and then only read; the
 * bearing is a search over the tangent table. The planar distance shifts its sides down before
 * taking an integer root. The clip narrows a parameter range of 0 to 1024 edge by edge and moves
 * the ends only when all four edges leave something visible.
 */
#include "engine/base/line_kit.h"

#include <array>
#include <cmath>
#include <cstdlib>

namespace gvm_line_kit {
namespace {

// floor(1024 x f(d degrees)); the tiny bias keeps exact values such as
// sin 30 = 512 from flooring to 511 through rounding of the double.
struct Tables {
    std::array<int32_t, 91> sine{};
    // Stops at 89 because the tangent of 90 has no finite value.
    std::array<int32_t, 90> tangent{};
    Tables()
    {
        const double rad = 3.14159265358979323846 / 180.0;
        for (int d = 0; d <= 90; ++d)
            sine[d] = static_cast<int32_t>(std::floor(1024.0 * std::sin(d * rad) + 1e-9));
        for (int d = 0; d < 90; ++d)
            tangent[d] = static_cast<int32_t>(std::floor(1024.0 * std::tan(d * rad) + 1e-9));
    }
};

const Tables& tables()
{
    static const Tables t;
    return t;
}

} // namespace

int32_t sin_deg(int32_t angle)
{
    const auto& s = tables().sine;
    int32_t r = std::abs(angle) % 360;
    if (r <= 90) return s[r];
    if (r <= 180) return s[180 - r];
    if (r <= 270) return -s[r - 180];
    return -s[360 - r];
}

int32_t cos_deg(int32_t angle)
{
    const auto& s = tables().sine;
    int32_t r = std::abs(angle) % 360;
    // Cosine is the sine table read from the other end: cos 60 is s[30] = 512 and cos 120 is
    // -s[30] = -512.
    if (r <= 90) return s[90 - r];
    if (r <= 180) return -s[r - 90];
    if (r <= 270) return -s[270 - r];
    return s[r - 270];
}

int32_t tan_deg(int32_t angle)
{
    int32_t a = std::abs(angle);
    if (a == 90) return INT32_MIN;
    if (a > 90) a %= 90;
    return tables().tangent[a];
}

int32_t bearing_deg(int32_t dx, int32_t dy)
{
    if (dy == 0) return dx > 0 ? 90 : 270;
    if (dx == 0) return dy > 0 ? 0 : 180;
    const int64_t adx = std::llabs(static_cast<int64_t>(dx));
    const int64_t ady = std::llabs(static_cast<int64_t>(dy));
    const int64_t t = adx * 1024 / ady;
    int32_t a = 90;
    // Nearly equal sides would otherwise floor to 44: 1000 east and 1001 north give t = 1022,
    // below tangent[45] = 1024.
    if (std::llabs(static_cast<int64_t>(dx) - dy) < 2 && ady > 100) {
        a = 45;
    } else if (t <= 58664) {
        // 58664 is tangent[89]; a larger ratio keeps a = 90.
        const auto& tan = tables().tangent;
        int lo = 0, hi = 89;
        while (lo <= hi) {
            int mid = (lo + hi) >> 1;
            if (t < tan[mid]) {
                hi = mid - 1;
            } else if (mid == 89 || t < tan[mid + 1]) {
                a = mid;
                break;
            } else {
                lo = mid + 1;
            }
        }
    }
    // a is the angle off the north-south axis. With a = 45, south-east gives 135, south-west 225
    // and north-west 315; a north-west vector with a = 0 gives 360, not 0.
    if (dx > 0) return dy < 0 ? 180 - a : a;
    return dy <= 0 ? 180 + a : 360 - a;
}

int32_t isqrt(int64_t n)
{
    if (n < 1) return 0;
    int64_t x = n;
    for (;;) {
        int64_t next = (n / x + x) / 2;
        // The guesses fall from n until a step no longer does, and that step is returned: 8 goes
        // 4, 3, 2, then 3, so 8 yields 3.
        if (next >= x) return static_cast<int32_t>(next);
        x = next;
    }
}

int32_t planar_distance(int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
    int64_t dx = std::llabs(static_cast<int64_t>(x0) - x1);
    int64_t dy = std::llabs(static_cast<int64_t>(y0) - y1);
    int64_t m = dx > dy ? dx : dy;
    // The shift brings the longer side to 32768 or less and costs the low bits: a side of 40001
    // uses s = 5, becomes 1250 and returns as 40000.
    int s = m > 0x40000000 ? 20 : m > 0x2000000 ? 15 : m > 0x100000 ? 10 : m > 32768 ? 5 : 0;
    dx >>= s;
    dy >>= s;
    return static_cast<int32_t>(static_cast<int64_t>(isqrt(dx * dx + dy * dy)) << s);
}

namespace {

bool clip_test(int64_t p, int64_t q, int64_t& t0, int64_t& t1)
{
    if (std::llabs(p) > 0x200000) {
        p >>= 10;
        q >>= 10;
    }
    // A segment parallel to this edge has no crossing; it survives only if it lies on the inner
    // side.
    if (p == 0) return q >= 0;
    int64_t r = q * 1024 / p;
    if (p < 0) {
        if (r > t1) return false;
        if (r > t0) t0 = r;
    } else {
        if (r < t0) return false;
        if (r < t1) t1 = r;
    }
    return true;
}

int32_t clamp32(int64_t v, int32_t lo, int32_t hi)
{
    return static_cast<int32_t>(v < lo ? lo : v > hi ? hi : v);
}

} // namespace

int clip_segment(int32_t& x0, int32_t& y0, int32_t& x1, int32_t& y1,
                 int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    int64_t t0 = 0, t1 = 1024;
    const int64_t dx = static_cast<int64_t>(x1) - x0, dy = static_cast<int64_t>(y1) - y0;
    if (!clip_test(-dx, static_cast<int64_t>(x0) - left, t0, t1)) return 0;
    if (!clip_test(dx, static_cast<int64_t>(right) - x0, t0, t1)) return 0;
    if (!clip_test(-dy, static_cast<int64_t>(y0) - top, t0, t1)) return 0;
    if (!clip_test(dy, static_cast<int64_t>(bottom) - y0, t0, t1)) return 0;
    int64_t nx0 = x0, ny0 = y0, nx1 = x1, ny1 = y1;
    // The far end goes first because it is measured from the unmoved start. For x from 0 to 100
    // with left = 25, t0 is 256 and the start moves to 25.
    if (t1 < 1024) {
        nx1 = nx0 + ((dx * t1 + 512) >> 10);
        ny1 = ny0 + ((dy * t1 + 512) >> 10);
    }
    if (t0 > 0) {
        nx0 += (dx * t0 + 512) >> 10;
        ny0 += (dy * t0 + 512) >> 10;
    }
    // Steps of 1/1024 are coarse on long segments, so a computed end can miss the edge by some
    // units; clamping puts it back.
    x0 = clamp32(nx0, left, right);
    y0 = clamp32(ny0, top, bottom);
    x1 = clamp32(nx1, left, right);
    y1 = clamp32(ny1, top, bottom);
    return 1;
}

} // namespace gvm_line_kit
