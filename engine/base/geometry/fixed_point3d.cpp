/*
 * Cross product, length, normalisation and matrix-vector multiplication on 16.16 integers.
 * Products are formed in 64 bits, shifted back and wrapped to 32, while lengths take a detour
 * through floating point with the bound unit factor. Normalisation builds on the length. Only the
 * pointer to the factor is stored, so the float must stay alive until it is unbound.
 */
#include "engine/base/geometry/fixed_point3d.h"

#include <atomic>
#include <cmath>

namespace {

std::atomic<const float*> g_unit_factor{nullptr};

int32_t low32(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v))); }

int64_t mul(int32_t a, int32_t b) { return (static_cast<int64_t>(a) * b) >> 16; }

float real_length(const gvm_fx_vec3& v, float s) {
    const double x = static_cast<float>(v.x) * s;
    const double y = static_cast<float>(v.y) * s;
    const double z = static_cast<float>(v.z) * s;
    return static_cast<float>(std::sqrt(x * x + y * y + z * z));
}

}  // namespace

void gvm_geo_fx_bind_unit_factor(const float* factor) { g_unit_factor.store(factor); }

void gvm_geo_fx_cross(const gvm_fx_vec3& a, const gvm_fx_vec3& b, gvm_fx_vec3* c) {
    // The result is complete before *c is written, so c may point to a or b.
    const gvm_fx_vec3 r{
        low32(static_cast<int64_t>(low32(mul(a.y, b.z))) - low32(mul(a.z, b.y))),
        low32(static_cast<int64_t>(low32(mul(a.z, b.x))) - low32(mul(a.x, b.z))),
        low32(static_cast<int64_t>(low32(mul(a.x, b.y))) - low32(mul(a.y, b.x))),
    };
    *c = r;
}

int32_t gvm_geo_fx_length(const gvm_fx_vec3& v) {
    const float* factor = g_unit_factor.load();
    if (factor == nullptr) {
        return 0;
    }
    // With a factor of 2^-16, {196608, 262144, 0} has real length 5.0 and gives 327680. Larger
    // values saturate because the cast could not hold them.
    const double fixed = static_cast<double>(real_length(v, *factor)) * 65536.0;
    return fixed >= 2147483647.0 ? INT32_MAX : static_cast<int32_t>(fixed);
}

void gvm_geo_fx_normalize(gvm_fx_vec3* v) {
    const float* factor = g_unit_factor.load();
    if (factor == nullptr) {
        return;
    }
    const float l = static_cast<float>(gvm_geo_fx_length(*v)) * *factor;
    // A practically zero length would make the reciprocal blow up, so a unit axis is chosen by the
    // largest signed component; a zero vector becomes the x axis.
    if (std::fabs(l) < 1e-7f) {
        if (v->x >= v->y && v->x >= v->z) {
            *v = {65536, 0, 0};
        } else if (v->y >= v->z) {
            *v = {0, 65536, 0};
        } else {
            *v = {0, 0, 65536};
        }
        return;
    }
    // The 16.16 reciprocal is kept in 64 bits: for a vector shorter than
    // 3 units it does not fit in 32, and the products stay exact.
    const auto k = static_cast<int64_t>((1.0 / l) * 65536.0);
    v->x = low32((v->x * k) >> 16);
    v->y = low32((v->y * k) >> 16);
    v->z = low32((v->z * k) >> 16);
}

void gvm_geo_fx_mat4_mul_vec4(const gvm_fx_mat4& m, const gvm_fx_vec4& v, gvm_fx_vec4* out) {
    const int32_t in[4] = {v.x, v.y, v.z, v.w};
    int32_t r[4] = {};
    for (int i = 0; i < 4; ++i) {
        int64_t sum = 0;
        for (int j = 0; j < 4; ++j) {
            // Each product is wrapped before it is added, and the sum is wrapped again.
            sum += low32(mul(m.m[i + 4 * j], in[j]));
        }
        r[i] = low32(sum);
    }
    *out = {r[0], r[1], r[2], r[3]};
}
