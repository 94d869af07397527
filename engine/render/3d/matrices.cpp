/*
 * Builds and combines 4 x 4 matrices in 16.16 integers, element (row r, column c) standing at
 * index 4 * c + r. Rotation and look-at fill a local matrix and pass it to the general product,
 * while translation and scaling update just the columns they affect. Floats enter through one
 * clamping conversion and leave through one scaling loop. Because each operation multiplies on the
 * right, the one called last acts on a vertex first.
 */
#include "engine/render/3d/matrices.h"

#include <cmath>
#include <cstring>

namespace {

// Sums and products keep the low 32 bits, formed in unsigned arithmetic so
// that a wrap is defined.
int32_t cut(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v))); }
int32_t add(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b)); }
int32_t sub(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b)); }
int32_t neg(int32_t a) { return sub(0, a); }
// The product is formed in 64 bits before the shift, so only the result can wrap. The shift rounds
// toward minus infinity: raw -1 times raw 1 gives -1, not 0.
int32_t mul(int32_t a, int32_t b) { return cut((static_cast<int64_t>(a) * b) >> 16); }

constexpr float k_deg_to_rad = static_cast<float>(3.14159265358979323846 / 180.0);
// Half a degree in radians, since the perspective takes the full opening angle but needs the
// tangent of its half.
constexpr float k_half_deg_to_rad = static_cast<float>(3.14159265358979323846 / 360.0);

float sin_f(float a) { return static_cast<float>(std::sin(static_cast<double>(a))); }
float cos_f(float a) { return static_cast<float>(std::cos(static_cast<double>(a))); }

}  // namespace

int32_t gvm_3d_fx_from_float(float v) {
    const double d = static_cast<double>(v) * 65536.0;
    // NaN and the range ends are dealt with before the cast, which is undefined for values an
    // int32_t cannot hold. In range, 1.5 becomes 98304.
    if (std::isnan(d)) return 0;
    if (d >= 2147483647.0) return INT32_MAX;
    if (d <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(d);
}

void gvm_3d_mat_zero(gvm_fx_mat4* m) { *m = gvm_fx_mat4{}; }

void gvm_3d_mat_identity(gvm_fx_mat4* m) {
    *m = gvm_fx_mat4{};
    m->m[0] = m->m[5] = m->m[10] = m->m[15] = GVM_3D_FX_ONE;
}

void gvm_3d_mat_copy(const gvm_fx_mat4& source, gvm_fx_mat4* destination) {
    // memmove allows source and destination to be the same matrix.
    std::memmove(destination->m, source.m, sizeof source.m);
}

void gvm_3d_mat_mul(const gvm_fx_mat4& n, gvm_fx_mat4* m) {
    const gvm_fx_mat4 a = *m;
    const gvm_fx_mat4 b = n;  // n may be m itself
    for (int j = 0; j < 4; ++j) {
        for (int r = 0; r < 4; ++r) {
            int32_t sum = 0;
            // Element (r, j) is row r of the old m times column j of n. Each product is cut to
            // 16.16 before it is summed, so regrouping the terms can change the low bits.
            for (int k = 0; k < 4; ++k) sum = add(sum, mul(a.m[4 * k + r], b.m[4 * j + k]));
            m->m[4 * j + r] = sum;
        }
    }
}

// Only column 3 is updated, and only its rows 0 to 2. This equals the full product when elements
// 3, 7 and 11 are 0, as in a matrix built from rotations, scales and translations.
void gvm_3d_mat_translate(const gvm_fx_vec3& v, gvm_fx_mat4* m) {
    for (int r = 0; r < 3; ++r) {
        const int32_t d = add(add(mul(m->m[r], v.x), mul(m->m[4 + r], v.y)), mul(m->m[8 + r], v.z));
        m->m[12 + r] = add(m->m[12 + r], d);
    }
}

// Column 3 is left alone, so a translation already in m is not scaled.
void gvm_3d_mat_scale(const gvm_fx_vec3& v, gvm_fx_mat4* m) {
    const int32_t s[3] = {v.x, v.y, v.z};
    for (int c = 0; c < 3; ++c) {
        for (int r = 0; r < 4; ++r) m->m[4 * c + r] = mul(m->m[4 * c + r], s[c]);
    }
}

void gvm_3d_mat_rotate(float angle, int32_t x, int32_t y, int32_t z, gvm_fx_mat4* m) {
    const float fx = static_cast<float>(x) * GVM_3D_FX_UNIT;
    const float fy = static_cast<float>(y) * GVM_3D_FX_UNIT;
    const float fz = static_cast<float>(z) * GVM_3D_FX_UNIT;
    const float length = static_cast<float>(std::sqrt(static_cast<double>(fx * fx + fy * fy + fz * fz)));
    // The smallest non-zero axis has length 2^-16, about 1.5e-5, so this returns for the zero axis
    // alone and prevents a division by zero.
    if (!(length >= 1e-7f)) return;
    const int32_t ax = gvm_3d_fx_from_float(fx / length);
    const int32_t ay = gvm_3d_fx_from_float(fy / length);
    const int32_t az = gvm_3d_fx_from_float(fz / length);
    const float rad = angle * k_deg_to_rad;
    const int32_t s = gvm_3d_fx_from_float(sin_f(rad));
    const int32_t c = gvm_3d_fx_from_float(cos_f(rad));
    const int32_t t = sub(GVM_3D_FX_ONE, c);
    // For 90 degrees about z, s is 65536 and c is 0, so element 1 becomes 65536 and element 4
    // becomes -65536: x turns to y.
    gvm_fx_mat4 r{};
    r.m[0] = add(mul(mul(ax, ax), t), c);
    r.m[1] = add(mul(mul(ay, ax), t), mul(az, s));
    r.m[2] = sub(mul(mul(ax, az), t), mul(ay, s));
    r.m[4] = sub(mul(mul(ax, ay), t), mul(az, s));
    r.m[5] = add(mul(mul(ay, ay), t), c);
    r.m[6] = add(mul(mul(ay, az), t), mul(ax, s));
    r.m[8] = add(mul(mul(ax, az), t), mul(ay, s));
    r.m[9] = sub(mul(mul(ay, az), t), mul(ax, s));
    r.m[10] = add(mul(mul(az, az), t), c);
    r.m[15] = GVM_3D_FX_ONE;
    gvm_3d_mat_mul(r, m);
}

void gvm_3d_mat_look_at(gvm_fx_mat4* m, int32_t eye_x, int32_t eye_y, int32_t eye_z, int32_t centre_x, int32_t centre_y,
                        int32_t centre_z, int32_t up_x, int32_t up_y, int32_t up_z) {
    gvm_fx_vec3 f{sub(centre_x, eye_x), sub(centre_y, eye_y), sub(centre_z, eye_z)};
    gvm_geo_fx_normalize(&f);
    gvm_fx_vec3 s{};
    // The up vector must not be parallel to the view direction, or this cross product is zero and
    // gives no side axis.
    gvm_geo_fx_cross(f, gvm_fx_vec3{up_x, up_y, up_z}, &s);
    gvm_geo_fx_normalize(&s);
    gvm_fx_vec3 u{};
    // Not normalised again: s and f are perpendicular unit vectors, so their product already has
    // length 1.
    gvm_geo_fx_cross(s, f, &u);
    gvm_fx_mat4 l{};
    gvm_3d_mat_identity(&l);
    // The side, up and backward axes form the rows of the rotation, hence the steps of 4 between
    // indices.
    l.m[0] = s.x;
    l.m[4] = s.y;
    l.m[8] = s.z;
    l.m[1] = u.x;
    l.m[5] = u.y;
    l.m[9] = u.z;
    l.m[2] = neg(f.x);
    l.m[6] = neg(f.y);
    l.m[10] = neg(f.z);
    gvm_3d_mat_mul(l, m);
    gvm_3d_mat_translate(gvm_fx_vec3{neg(eye_x), neg(eye_y), neg(eye_z)}, m);
}

void gvm_3d_mat_perspective(gvm_fx_mat4* m, float fovy, float aspect, float near_plane, float far_plane) {
    const float h = fovy * k_half_deg_to_rad;
    const float depth = far_plane - near_plane;
    const float sine = sin_f(h);
    if (depth == 0.0f || sine == 0.0f || aspect == 0.0f) return;
    const float cot = cos_f(h) / sine;
    gvm_3d_mat_identity(m);
    m->m[0] = gvm_3d_fx_from_float(cot / aspect);
    m->m[5] = gvm_3d_fx_from_float(cot);
    // With near 1 and far 3 this gives -2 and element 14 gives -3, so depth -1 maps to -1 and
    // depth -3, after division by w = 3, to 1.
    m->m[10] = gvm_3d_fx_from_float(-(far_plane + near_plane) / depth);
    m->m[11] = gvm_3d_fx_from_float(-1.0f);
    m->m[14] = gvm_3d_fx_from_float(-2.0f * far_plane * near_plane / depth);
    // Clears the 1 left by the identity, so that w is exactly -z.
    m->m[15] = 0;
}

void gvm_3d_mat_to_float(const gvm_fx_mat4& m, float* destination) {
    for (int i = 0; i < 16; ++i) destination[i] = static_cast<float>(m.m[i]) * GVM_3D_FX_UNIT;
}
