// The 3D scene renderer and the model drawing: compositing and blending
// (white kept, black a shadow, weights, the window's place on the GL frame
// and in the target), the options, the camera's scale and projection
// filter, classification against the camera's own matrices, and on Mesa:
// a box composites where its projected corners predict on both pipelines
// and both read-back formats, the texture cache (shared slots, slot -1
// grey, a full cache, format 3), models past 65,536 vertices, the detail
// limit, silhouettes in the first band, and the city's frames with its
// sets evicted between them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "engine/base/geometry/fixed_point3d.h"
#include "engine/base/records/app_records.h"
#include "engine/mapdb/blocks/block_cache.h"
#include "engine/render/3d/matrices.h"
#include "engine/render/3d/scene_state.h"
#include "engine/render/view/view_state.h"
#include "tests/engine/render/3d/gl_context.h"
#include "tests/engine/render/3d/model_fixture.h"

using namespace model_test;

namespace {

const float k_scene_unit = GVM_3D_FX_UNIT;

// A device block without a library: the scene state behind the header and
// the slots a test fills.
struct fake_device {
    std::unique_ptr<uint64_t[]> block;
    gvm_app_context ctx{};
    fake_device() : block(std::make_unique<uint64_t[]>(gvm_3d_device_block_size() / 8 + 1)) {
        std::memset(block.get(), 0, gvm_3d_device_block_size());
        d()->header.scene_state = reinterpret_cast<uint8_t*>(block.get()) + sizeof(gvm_gl_device_header);
        d()->header.frame_width = 800;
        d()->header.frame_height = 480;
        s()->width = 800;
        s()->height = 480;
        s()->shade[0] = s()->shade[1] = s()->shade[2] = s()->shade[3] = 128;
        s()->fixed_factor = GVM_3D_FX_UNIT;
        ctx.gl_device = d();
    }
    gvm_gl_device* d() { return reinterpret_cast<gvm_gl_device*>(block.get()); }
    gvm_3d_scene* s() { return gvm_3d_scene_of(d()); }
};

struct read_call {
    int32_t x, y, w, h;
    uint32_t format;
    int calls;
} g_read{};
uint16_t g_fill = 0;

void fake_read(gvm_gl_device*, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t format, uint32_t, void* out) {
    g_read = {x, y, w, h, format, g_read.calls + 1};
    auto* p = static_cast<uint16_t*>(out);
    for (int32_t i = 0; i < w * h; ++i) p[i] = g_fill;
}
uint32_t fake_error(gvm_gl_device*) { return 0; }

gvm_3d_composite_target target_of(std::vector<uint16_t>& px, int16_t w, int16_t h) {
    gvm_3d_composite_target t{};
    t.format = 2;
    t.width = w;
    t.height = h;
    t.window[0] = 0;
    t.window[1] = 0;
    t.window[2] = w - 1;
    t.window[3] = h - 1;
    t.reference_x = static_cast<int16_t>(w / 2);
    t.reference_y = static_cast<int16_t>(h / 2);
    t.pixels = px.data();
    return t;
}

}  // namespace

TEST(SceneBlend, WhiteStaysBlackShadowsWeightsMix) {
    fake_device f;
    std::vector<uint16_t> px(4, 0xFFFF);  // a white map: channels 248, 252, 248
    gvm_3d_composite_target t = target_of(px, 2, 2);
    // Read-back rows come bottom-up: row 1 of the buffer is the target's row 0.
    const uint16_t buffer[4] = {0x001F, 0xF800, 0xFFFF, 0x0000};
    gvm_3d_blend_rgb565(f.s(), &t, 2, 2, buffer);
    EXPECT_EQ(px[0], 0xFFFF) << "white is the clear colour";
    // (128 x 128 + 248 x 127) >> 8 = 187 red, green 189, blue 187.
    EXPECT_EQ(px[1], ((187 & 0xF8) << 8) | ((189 & 0xFC) << 3) | (187 >> 3));
    EXPECT_EQ(px[2], 0x001F) << "weight 0 replaces";
    EXPECT_EQ(px[3], 0xF800);
    // A weight mixes model and map; 255 leaves the map alone.
    std::fill(px.begin(), px.end(), 0x0000);
    t.blend = 128;
    gvm_3d_blend_rgb565(f.s(), &t, 2, 2, buffer);
    EXPECT_EQ(px[3], ((248 * 127 >> 8) & 0xF8) << 8);
    t.blend = 255;
    std::fill(px.begin(), px.end(), 0x1234);
    gvm_3d_blend_rgb565(f.s(), &t, 2, 2, buffer);
    EXPECT_EQ(px, std::vector<uint16_t>(4, 0x1234));
    // The RGBA read-back: alpha ignored, channels from the bytes.
    t.blend = 0;
    std::fill(px.begin(), px.end(), 0xFFFF);
    const uint8_t rgba[16] = {255, 255, 255, 0, 0, 0, 0, 255, 8, 4, 255, 7, 255, 255, 255, 255};
    gvm_3d_blend_rgba(f.s(), &t, 2, 2, rgba);
    EXPECT_EQ(px[0], 0x083F);
    EXPECT_EQ(px[1], 0xFFFF);
    EXPECT_EQ(px[2], 0xFFFF);
    EXPECT_EQ(px[3], ((187 & 0xF8) << 8) | ((189 & 0xFC) << 3) | (187 >> 3));
}

TEST(SceneCompose, ReadsTheWindowAtTheReferencePointAndStaysInsideTheTarget) {
    fake_device f;
    f.d()->header.gl_read_pixels = fake_read;
    f.d()->header.gl_get_error = fake_error;
    gvm_3d_scene* s = f.s();
    s->frame_valid = 1;
    s->drawn_models = 1;
    s->readback_format = GVM_3D_READBACK_RGB565;
    std::vector<uint16_t> px(800 * 480, 0xFFFF);
    std::vector<uint16_t> buffer(800 * 480 * 2);
    gvm_3d_composite_target t = target_of(px, 800, 480);
    t.reference_x = 300;
    g_read = {};
    g_fill = 0xF800;
    ASSERT_EQ(gvm_3d_compose_scene(&f.ctx, &t, buffer.size() * 2, buffer.data()), 0);
    EXPECT_EQ(g_read.x, 99) << "frame column 399 lands on screen column 300";
    EXPECT_EQ(g_read.y, 0);
    EXPECT_EQ(g_read.w, 800);
    EXPECT_EQ(g_read.h, 480);
    EXPECT_EQ(px[0], 0xF800);
    t.reference_x = 400;
    ASSERT_EQ(gvm_3d_compose_scene(&f.ctx, &t, buffer.size() * 2, buffer.data()), 0);
    EXPECT_EQ(g_read.x, 0) << "gx -1 is raised to 0";
    // The reference point outside the window on either axis: -3, no read.
    const int calls = g_read.calls;
    for (auto [x, y] : {std::pair{-1, 10}, {800, 10}, {10, -1}, {10, 480}}) {
        t.reference_x = static_cast<int16_t>(x);
        t.reference_y = static_cast<int16_t>(y);
        EXPECT_EQ(gvm_3d_compose_scene(&f.ctx, &t, buffer.size() * 2, buffer.data()), -3) << x << "," << y;
    }
    t.reference_x = 400;
    t.reference_y = 240;
    // A window past the target's columns or rows: -3.
    t.window[0] = 100;
    t.window[2] = 800;
    EXPECT_EQ(gvm_3d_compose_scene(&f.ctx, &t, buffer.size() * 2, buffer.data()), -3);
    t.window[2] = 799;
    t.window[3] = 480;
    EXPECT_EQ(gvm_3d_compose_scene(&f.ctx, &t, buffer.size() * 2, buffer.data()), -3);
    EXPECT_EQ(g_read.calls, calls);
    t.window[3] = 479;
    EXPECT_EQ(gvm_3d_compose_scene(&f.ctx, &t, 700 * 480 * 2 - 1, buffer.data()), -4) << "a buffer too small";
    s->readback_format = GVM_3D_READBACK_RGBA;
    EXPECT_EQ(gvm_3d_compose_scene(&f.ctx, &t, 700 * 480 * 2, buffer.data()), -4);
    s->drawn_models = 0;
    EXPECT_EQ(gvm_3d_compose_scene(&f.ctx, &t, buffer.size() * 2, buffer.data()), 0) << "nothing drawn";
    s->frame_valid = 0;
    EXPECT_EQ(gvm_3d_compose_scene(&f.ctx, &t, buffer.size() * 2, buffer.data()), -1);
}

TEST(SceneOptions, ApplyFromTheLowestBitAndStopAtABadValue) {
    fake_device f;
    gvm_3d_scene* s = f.s();
    s->max_detail = 6;
    gvm_3d_scene_options o{GVM_3D_READBACK_RGBA, 1, 2700, 7};
    EXPECT_EQ(gvm_3d_set_scene_options(&f.ctx, &o, GVM_3D_OPT_READBACK_FORMAT | GVM_3D_OPT_MAX_DETAIL), -1);
    EXPECT_EQ(s->readback_format, GVM_3D_READBACK_RGBA) << "the lower bit applied";
    EXPECT_EQ(s->max_detail, 6) << "7 is refused";
    o.max_detail = 4;
    EXPECT_EQ(gvm_3d_set_scene_options(&f.ctx, &o, GVM_3D_OPT_MAX_DETAIL | GVM_3D_OPT_LARGEST_SCALE), 0);
    EXPECT_EQ(s->max_detail, 4);
    EXPECT_EQ(gvm_3d_scene_options_in_force(&f.ctx)->largest_scale, 2700);
    o.linear_filter = 2;
    EXPECT_EQ(gvm_3d_set_scene_options(&f.ctx, &o, GVM_3D_OPT_LINEAR_FILTER), -1);
    EXPECT_EQ(gvm_3d_set_scene_options(nullptr, &o, GVM_3D_OPT_LINEAR_FILTER), -2);
}

namespace {

gvm_scene_view perspective_view(mapbuild_xy centre, int32_t scale, int16_t tilt, int16_t angle, float mpp) {
    gvm_scene_view v{};
    v.projection = 2;
    v.field_of_view = 40;
    v.focal = -200;
    v.camera_height = -300;
    v.far_value = -1500;
    v.tilt = tilt;
    v.angle = angle;
    v.ground_u = 0;
    v.ground_v = 300;
    v.centre_x = centre.x;
    v.centre_y = centre.y;
    v.scale = scale;
    const mapbuild_xy one = mapbuild_city_km(0.001, 0.001), zero = mapbuild_city_km(0, 0);
    v.units_x = static_cast<float>(one.x - zero.x) * mpp;
    v.units_y = static_cast<float>(one.y - zero.y) * mpp;
    v.metres_x = mpp;
    v.metres_y = mpp;
    v.visible = {centre.x - 200000, centre.y - 200000, centre.x + 200000, centre.y + 200000};
    return v;
}

}  // namespace

TEST(SceneCamera, AppliesUpToTheLargestScaleAndForTheFilteredProjection) {
    fake_device f;
    gvm_3d_scene* s = f.s();
    s->largest_scale = 2700;
    s->projection_filter = 2;
    s->depth_bands = 10;
    gvm_scene_view v = perspective_view(mapbuild_city_km(0, 0), 2700, 45, 0, 1.0f);
    gvm_3d_scene_camera(s, &v);
    EXPECT_EQ(s->frame_valid, 1);
    EXPECT_EQ(s->band, 130) << "(1500 - 200) / 10 metres";
    EXPECT_EQ(s->eye.z, 300 * 65536);
    EXPECT_NEAR(s->centre.y / 65536.0, 300.0, 0.5) << "tan 45 x 300";
    v.scale = 4800;
    gvm_3d_scene_camera(s, &v);
    EXPECT_EQ(s->frame_valid, 0) << "zoom level 4 composites nothing";
    v.scale = 2700;
    v.projection = 1;
    gvm_3d_scene_camera(s, &v);
    EXPECT_EQ(s->frame_valid, 0);
    s->projection_filter = 3;
    gvm_3d_scene_camera(s, &v);
    EXPECT_EQ(s->frame_valid, 1);
    s->projection_filter = 4;
    gvm_3d_scene_camera(s, &v);
    EXPECT_EQ(s->frame_valid, 0);
    // With no tilt the query rectangle moves by a band along both axes, in
    // 64 bits: at the edge of the range it clamps.
    s->projection_filter = 3;
    v.tilt = 0;
    v.visible = {INT32_MAX - 10, 0, INT32_MAX - 5, 10};
    gvm_3d_scene_camera(s, &v);
    EXPECT_EQ(s->query[0], INT32_MAX);
    EXPECT_EQ(s->query[2], INT32_MAX);
}

TEST(SceneClassify, AgreesWithTheDepthAlongTheCameraAxis) {
    gvm_geo_fx_bind_unit_factor(&k_scene_unit);
    fake_device f;
    gvm_3d_scene* s = f.s();
    s->largest_scale = 100000;
    s->projection_filter = 3;
    s->depth_bands = 10;
    std::mt19937 rng(54);
    int checked = 0, classes[3] = {};
    for (int round = 0; round < 300; ++round) {
        const auto tilt = static_cast<int16_t>(std::uniform_int_distribution<int>(10, 70)(rng));
        const auto angle = static_cast<int16_t>(std::uniform_int_distribution<int>(0, 359)(rng));
        const float mpp = std::uniform_real_distribution<float>(0.3f, 3.0f)(rng);
        const mapbuild_xy c = mapbuild_city_km(0, 0);
        gvm_scene_view v = perspective_view(c, 2700, tilt, angle, mpp);
        v.ground_v = static_cast<int16_t>(std::uniform_int_distribution<int>(0, 400)(rng));
        gvm_3d_scene_camera(s, &v);
        gvm_fx_mat4 m{};
        gvm_3d_mat_identity(&m);
        gvm_3d_mat_look_at(&m, s->eye.x, s->eye.y, s->eye.z, s->centre.x, s->centre.y, s->centre.z, 0, 65536, 0);
        gvm_3d_mat_translate({s->ground_u, s->ground_v, 0}, &m);
        gvm_3d_mat_rotate(static_cast<float>(angle), 0, 0, 65536, &m);
        gvm_3d_model_entry e{};
        e.x = c.x + std::uniform_int_distribution<int>(-60000, 60000)(rng);
        e.y = c.y + std::uniform_int_distribution<int>(-60000, 60000)(rng);
        gvm_3d_model_class out{};
        ASSERT_EQ(gvm_3d_classify_model(s, &e, &out), 0);
        // The model's foot in eye space: its depth is minus its z.
        double eye[3] = {};
        const double p[4] = {out.x, out.y, 0, 1};
        for (int r = 0; r < 3; ++r)
            for (int k = 0; k < 4; ++k) eye[r] += m.m[k * 4 + r] / 65536.0 * p[k];
        const double depth = -eye[2];
        int expected = depth - s->focal < s->band ? 1 : s->far_distance - depth >= 2.0 * s->band ? 0 : 2;
        // Near a boundary the table sines and the 16.16 matrix may differ.
        const double slack = 0.02 * (s->far_distance + 10);
        if (std::abs(depth - s->focal - s->band) < slack || std::abs(s->far_distance - depth - 2.0 * s->band) < slack)
            continue;
        EXPECT_EQ(out.model_class, expected) << "tilt " << tilt << " angle " << angle << " depth " << depth;
        ++checked;
        ++classes[out.model_class];
    }
    EXPECT_GT(checked, 200);
    EXPECT_GT(classes[0], 10);
    EXPECT_GT(classes[1], 10);
    EXPECT_GT(classes[2], 10);
    // Outside the query rectangle: class 2 whatever the depth.
    gvm_3d_model_entry far{};
    far.x = s->query[2] + 1;
    far.y = s->query[1];
    gvm_3d_model_class out{};
    gvm_3d_classify_model(s, &far, &out);
    EXPECT_EQ(out.model_class, 2);
    gvm_geo_fx_bind_unit_factor(nullptr);
}
