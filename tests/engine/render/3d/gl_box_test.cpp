// A face of the test box drawn through the device's slots with the 16.16
// matrices, on the fixed-function and the programmable pipeline: its edges
// land on the pixels where P x V x M puts its corners.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/render/3d/matrices.h"
#include "tests/engine/render/3d/gl_context.h"

namespace {

constexpr int k_w = 160, k_h = 96;
constexpr uint32_t k_color_buffer_bit = 0x4000, k_depth_buffer_bit = 0x0100;
constexpr uint32_t k_rgba = 0x1908, k_unsigned_byte = 0x1401, k_fixed = 0x140C, k_triangle_strip = 0x0005;
constexpr uint32_t k_projection = 0x1701, k_modelview = 0x1700, k_vertex_array = 0x8074;
constexpr uint32_t k_vertex_shader = 0x8B31, k_fragment_shader = 0x8B30, k_link_status = 0x8B82;

const float k_unit = GVM_3D_FX_UNIT;

// P: the box projection (fovy 90, near 20, far 5000, y scaled by the frame's
// aspect); V: the camera half the frame width out on +z; M: the face pushed
// back by d.
struct matrices {
    gvm_fx_mat4 p, v, m;
};

matrices box_matrices(int32_t push_back) {
    matrices r{};
    gvm_3d_mat_identity(&r.p);
    gvm_3d_mat_perspective(&r.p, 90.0f, 1.0f, 20.0f, 5000.0f);
    gvm_3d_mat_scale({65536, k_w * 65536 / k_h, 65536}, &r.p);
    gvm_3d_mat_identity(&r.v);
    gvm_3d_mat_look_at(&r.v, 0, 0, (k_w / 2) * 65536, 0, 0, 0, 0, 65536, 0);
    gvm_3d_mat_identity(&r.m);
    gvm_3d_mat_translate({0, 0, -push_back * 65536}, &r.m);
    return r;
}

// The face: 40 x 24 half sizes at z = 0, as a triangle strip of 16.16 points.
const int32_t k_face[12] = {-40 * 65536, -24 * 65536, 0, 40 * 65536, -24 * 65536, 0,
                            -40 * 65536, 24 * 65536,  0, 40 * 65536, 24 * 65536,  0};

// Where the projection puts a point, in window pixels (GL's rows, bottom up).
void window_point(const gvm_fx_mat4& mvp, int32_t x, int32_t y, double* wx, double* wy) {
    gvm_fx_vec4 out{};
    gvm_geo_fx_mat4_mul_vec4(mvp, {x, y, 0, 65536}, &out);
    *wx = (out.x / static_cast<double>(out.w) + 1) * k_w / 2;
    *wy = (out.y / static_cast<double>(out.w) + 1) * k_h / 2;
}

void draw_fixed(gvm_gl_device* d, const matrices& m) {
    gvm_gl_device_header& h = d->header;
    gvm_fx_mat4 vm = m.v;
    gvm_3d_mat_mul(m.m, &vm);
    h.gl_matrix_mode(d, k_projection);
    h.gl_load_identity(d);
    h.gl_mult_matrixx(d, m.p.m);
    h.gl_matrix_mode(d, k_modelview);
    h.gl_load_identity(d);
    h.gl_mult_matrixx(d, vm.m);
    h.gl_color4x(d, 0, 0, 65536, 65536);
    h.gl_enable_client_state(d, k_vertex_array);
    h.gl_vertex_pointer(d, 3, k_fixed, 0, k_face);
    h.gl_draw_arrays(d, k_triangle_strip, 0, 4);
    h.gl_disable_client_state(d, k_vertex_array);
}

uint32_t shader(gvm_gl_device* d, uint32_t kind, const char* source) {
    gvm_gl_device_header& h = d->header;
    const uint32_t s = h.gl_create_shader(d, kind);
    h.gl_shader_source(d, s, 1, &source, nullptr);
    h.gl_compile_shader(d, s);
    return s;
}

void draw_programmable(gvm_gl_device* d, const matrices& m) {
    gvm_gl_device_header& h = d->header;
    const uint32_t vs =
        shader(d, k_vertex_shader, "attribute vec4 pos; uniform mat4 mvp; void main() { gl_Position = mvp * pos; }");
    const uint32_t fs = shader(d, k_fragment_shader,
                               "precision mediump float; uniform vec4 colour; void main() { gl_FragColor = colour; }");
    const uint32_t program = h.gl_create_program(d);
    h.gl_attach_shader(d, program, vs);
    h.gl_attach_shader(d, program, fs);
    h.gl_link_program(d, program);
    int32_t linked = 0;
    h.gl_get_programiv(d, program, k_link_status, &linked);
    ASSERT_EQ(linked, 1);
    h.gl_use_program(d, program);
    gvm_fx_mat4 mvp = m.p;
    gvm_3d_mat_mul(m.v, &mvp);
    gvm_3d_mat_mul(m.m, &mvp);
    float f[16];
    gvm_3d_mat_to_float(mvp, f);
    h.gl_uniform_matrix4fv(d, h.gl_get_uniform_location(d, program, "mvp"), 1, 0, f);
    h.gl_uniform4f(d, h.gl_get_uniform_location(d, program, "colour"), 0, 0, 1, 1);
    const auto pos = static_cast<uint32_t>(h.gl_get_attrib_location(d, program, "pos"));
    h.gl_enable_vertex_attrib_array(d, pos);
    h.gl_vertex_attrib_pointer(d, pos, 3, k_fixed, 0, 0, k_face);
    h.gl_draw_arrays(d, k_triangle_strip, 0, 4);
    h.gl_disable_vertex_attrib_array(d, pos);
    h.gl_use_program(d, 0);
    h.gl_delete_program(d, program);
    h.gl_delete_shader(d, vs);
    h.gl_delete_shader(d, fs);
}

// First and last blue pixel along a row or a column of the read-back frame.
struct span {
    int first = -1, last = -1;
};
span blue_span(const std::vector<uint8_t>& px, bool along_row, int at) {
    span s;
    const int n = along_row ? k_w : k_h;
    for (int i = 0; i < n; ++i) {
        const size_t o = 4 * static_cast<size_t>(along_row ? at * k_w + i : i * k_w + at);
        if (px[o + 2] > 128 && px[o] < 64) {
            if (s.first < 0) s.first = i;
            s.last = i;
        }
    }
    return s;
}

class GlBox : public ::testing::TestWithParam<int> {
  protected:
    void SetUp() override { gvm_geo_fx_bind_unit_factor(&k_unit); }
    void TearDown() override { gvm_geo_fx_bind_unit_factor(nullptr); }
};

TEST_P(GlBox, FaceEdgesLandWhereTheProjectionPutsTheCorners) {
    const int es = GetParam();
    gvm_gl_device* d = gl_test::device(es, 32, k_w, k_h);
    GVM_NEED_GL(d);
    gvm_gl_device_header& h = d->header;
    ASSERT_EQ(h.init(d), 0);
    h.gl_viewport(d, 0, 0, k_w, k_h);
    for (int32_t push_back : {0, 40, 150}) {
        const matrices m = box_matrices(push_back);
        if (es == 1) {
            h.gl_clear_colorx(d, 65536, 65536, 65536, 65536);
        } else {
            h.gl_clear_color(d, 1, 1, 1, 1);
        }
        h.gl_clear(d, k_color_buffer_bit | k_depth_buffer_bit);
        if (es == 1) {
            draw_fixed(d, m);
        } else {
            draw_programmable(d, m);
        }
        ASSERT_EQ(h.gl_get_error(d), 0u);
        h.finish(d);
        std::vector<uint8_t> px(static_cast<size_t>(k_w) * k_h * 4);
        h.gl_read_pixels(d, 0, 0, k_w, k_h, k_rgba, k_unsigned_byte, px.data());

        gvm_fx_mat4 mvp = m.p;
        gvm_3d_mat_mul(m.v, &mvp);
        gvm_3d_mat_mul(m.m, &mvp);
        double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        window_point(mvp, k_face[0], k_face[1], &x0, &y0);
        window_point(mvp, k_face[9], k_face[10], &x1, &y1);
        const span row = blue_span(px, true, k_h / 2);
        const span column = blue_span(px, false, k_w / 2);
        // A pixel is covered when its centre is inside: the first column is
        // the one whose centre passes the left edge.
        EXPECT_NEAR(row.first, x0 - 0.5, 1.0) << "ES " << es << " push " << push_back;
        EXPECT_NEAR(row.last, x1 - 0.5, 1.0);
        EXPECT_NEAR(column.first, y0 - 0.5, 1.0);
        EXPECT_NEAR(column.last, y1 - 0.5, 1.0);
    }
    h.release(d);
}

INSTANTIATE_TEST_SUITE_P(BothPipelines, GlBox, ::testing::Values(1, 2),
                         [](const ::testing::TestParamInfo<int>& i) { return "Es" + std::to_string(i.param); });

}  // namespace
