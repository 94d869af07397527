#pragma once
// 16.16 fixed-point matrices of the 3D scene and the rotating-box
// transition.  They follow OpenGL's conventions (column vectors,
// column-major storage, every operation multiplies on the right), so a
// matrix built here equals the one the fixed-function pipeline builds with
// the same calls; the programmable pipeline takes it converted to floats.
#include <cstdint>

#include "engine/base/geometry/fixed_point3d.h"

constexpr int32_t GVM_3D_FX_ONE = 65536;
// The value of one 16.16 unit (2^-16), the factor of the float conversion.
constexpr float GVM_3D_FX_UNIT = 1.52587890625e-05f;

// f32 to 16.16: times 65536, truncated toward zero; values past the 16.16
// range clamp to its ends and a NaN gives 0.
int32_t gvm_3d_fx_from_float(float v);

void gvm_3d_mat_zero(gvm_fx_mat4* m);
void gvm_3d_mat_identity(gvm_fx_mat4* m);
void gvm_3d_mat_copy(const gvm_fx_mat4& source, gvm_fx_mat4* destination);
// m := m x n.
void gvm_3d_mat_mul(const gvm_fx_mat4& n, gvm_fx_mat4* m);
// m := m x T(v); element 15 stays as it is.
void gvm_3d_mat_translate(const gvm_fx_vec3& v, gvm_fx_mat4* m);
// m := m x R(angle in degrees, axis in 16.16); a zero axis changes nothing.
void gvm_3d_mat_rotate(float angle, int32_t x, int32_t y, int32_t z, gvm_fx_mat4* m);
// m := m x S(v).
void gvm_3d_mat_scale(const gvm_fx_vec3& v, gvm_fx_mat4* m);
// m := m x L x T(-eye), the classic look-at.  Needs the unit factor bound
// (gvm_geo_fx_bind_unit_factor) for its normalisations.
void gvm_3d_mat_look_at(gvm_fx_mat4* m, int32_t eye_x, int32_t eye_y, int32_t eye_z, int32_t centre_x, int32_t centre_y,
                        int32_t centre_z, int32_t up_x, int32_t up_y, int32_t up_z);
// m := the perspective projection; m is left as it is when far equals near,
// the half angle's sine is 0 or aspect is 0.
void gvm_3d_mat_perspective(gvm_fx_mat4* m, float fovy, float aspect, float near_plane, float far_plane);
void gvm_3d_mat_to_float(const gvm_fx_mat4& m, float* destination);
