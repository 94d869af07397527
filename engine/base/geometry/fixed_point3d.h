#pragma once
#include <cstdint>

// 16.16 fixed-point vectors and matrices of the perspective 3D view
// (65536 = 1.0).  Products are formed in 64 bits and shifted back by 16,
// keeping the low 32 bits.

struct gvm_fx_vec3 {
    int32_t x;
    int32_t y;
    int32_t z;
};

struct gvm_fx_vec4 {
    int32_t x;
    int32_t y;
    int32_t z;
    int32_t w;
};

// Column order: element (row i, column j) is entry i + 4 j.
struct gvm_fx_mat4 {
    int32_t m[16];
};

// Length and normalisation go through single-precision floats scaled by
// the 3D view's conversion factor (the value of one fixed-point unit,
// 2^-16).  The 3D set-up binds the factor of its parameter block here and
// unbinds it (null) when the 3D state goes away; while none is bound the
// length is 0 and normalisation leaves the vector as it is.
void gvm_geo_fx_bind_unit_factor(const float* factor);

void gvm_geo_fx_cross(const gvm_fx_vec3& a, const gvm_fx_vec3& b, gvm_fx_vec3* c);
int32_t gvm_geo_fx_length(const gvm_fx_vec3& v);
void gvm_geo_fx_normalize(gvm_fx_vec3* v);
void gvm_geo_fx_mat4_mul_vec4(const gvm_fx_mat4& m, const gvm_fx_vec4& v, gvm_fx_vec4* out);
