// The scene on Mesa: a frame of models drawn through the scene renderer and
// composited into an RGB565 target, on OpenGL ES 1 and 2 with both read-back
// formats; the texture cache and the limits of the model drawing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/base/geometry/fixed_point3d.h"
#include "engine/base/records/app_records.h"
#include "engine/mapdb/blocks/block_cache.h"
#include "engine/mapdb/dataset/map_dataset.h"
#include "engine/render/3d/matrices.h"
#include "engine/render/3d/scene_state.h"
#include "engine/render/view/view_state.h"
#include "tests/engine/render/3d/gl_context.h"
#include "tests/engine/render/3d/model_fixture.h"

using namespace model_test;

namespace {

// Draws small model sets and the demo city with the scene renderer, composites each frame into an
// RGB565 image that starts white, and checks the pixels, the frame statistics and the texture
// cache. A test opens its model set, then start() makes the device, binds the unit factor and sets
// up the scene; frame() draws and composites, and the statistics are read after that. The GlScene
// tests run once for each pairing of OpenGL ES version and read-back format. The pipeline
// comparison runs both versions itself, one after the other.
const float k_gl_scene_unit = GVM_3D_FX_UNIT;
// Small enough for checks that visit each pixel: 160 x 96 is 15,360 pixels.
constexpr int k_gl_w = 160, k_gl_h = 96;
// Both the box and the view are placed here, so the model's own origin falls on the map centre of
// the view.
const mapbuild_xy k_gl_centre = mapbuild_city_km(0.5, 0.5);

struct pipeline {
    int es;
    int bits;
    uint8_t readback;
};

// Test names may hold letters, digits and underscores and must differ from each other; the first
// pairing becomes Es1_16_rgb565.
std::string pipeline_name(const ::testing::TestParamInfo<pipeline>& i) {
    return "Es" + std::to_string(i.param.es) + "_" + std::to_string(i.param.bits) +
           (i.param.readback == GVM_3D_READBACK_RGBA ? "_rgba" : "_rgb565");
}

// A perspective view of the scene at the centre: 1 metre a pixel, tilt 45,
// the map centre 300 m ahead of the camera's foot.
gvm_scene_view gl_view(int16_t tilt = 45, int16_t angle = 0, int16_t ground_v = 300) {
    gvm_scene_view v{};
    v.projection = 2;
    v.field_of_view = 40;
    // Distances in metres with a negative sign: the focal distance is 200 m, the camera stands 300
    // m up and the view ends at 1500 m.
    v.focal = -200;
    v.camera_height = -300;
    v.far_value = -1500;
    v.tilt = tilt;
    v.angle = angle;
    v.ground_v = ground_v;
    v.centre_x = k_gl_centre.x;
    v.centre_y = k_gl_centre.y;
    v.scale = 1500;
    // 0.001 km further on each axis, so the differences below are the map units in one metre,
    // which is what metres_x and metres_y of 1 go with.
    const mapbuild_xy one = mapbuild_city_km(0.501, 0.501);
    v.units_x = static_cast<float>(one.x - k_gl_centre.x);
    v.units_y = static_cast<float>(one.y - k_gl_centre.y);
    v.metres_x = v.metres_y = 1.0f;
    // Wide enough to take in the models placed some metres round the centre, so that a missing
    // model is not due to this rectangle.
    v.visible = {k_gl_centre.x - 100000, k_gl_centre.y - 100000, k_gl_centre.x + 100000, k_gl_centre.y + 100000};
    return v;
}

// A scene on a device of the library, with a model set open.
class GlScene : public ::testing::TestWithParam<pipeline> {
  protected:
    gvm_app_context ctx{};
    gvm_gl_device* d = nullptr;

    bool start(const pipeline& p) {
        d = gl_test::device(p.es, p.bits, k_gl_w, k_gl_h);
        // Returns before anything is bound or set up. d stays null, which the tests hand to
        // GVM_NEED_GL and TearDown checks.
        if (!d) return false;
        // Bound before the scene is set up, because the fixed-point lengths come out as 0 without
        // a factor. The pointer is kept, so it has to point to something that outlives the test.
        gvm_geo_fx_bind_unit_factor(&k_gl_scene_unit);
        ctx.gl_device = d;
        EXPECT_EQ(gvm_3d_scene_init(&ctx), 0);
        // The flag in the call below names the read-back format as the one field to take; the
        // other values are not meant to change the scene.
        gvm_3d_scene_options o{p.readback, 0, 10000, 6};
        EXPECT_EQ(gvm_3d_set_scene_options(&ctx, &o, GVM_3D_OPT_READBACK_FORMAT), 0);
        return true;
    }
    void TearDown() override {
        // Without a device no scene was set up, so there is none to release. The factor is unbound
        // in either case, since it is shared by the process.
        if (d) gvm_3d_scene_release(&ctx);
        gvm_geo_fx_bind_unit_factor(nullptr);
    }
    gvm_3d_scene* scene() { return gvm_3d_scene_of(d); }
    // Draws the view and composites it into a white target.
    std::vector<uint16_t> frame(const gvm_scene_view& v, int32_t* drawn_result = nullptr) {
        const int r = gvm_3d_draw_scene(&ctx, &v);
        if (drawn_result) *drawn_result = r;
        // White marks a pixel the scene left alone; changed() relies on this value.
        std::vector<uint16_t> px(k_gl_w * k_gl_h, 0xFFFF);
        gvm_3d_composite_target t{};
        t.format = 2;
        t.width = k_gl_w;
        t.height = k_gl_h;
        t.reference_x = (k_gl_w - 1) / 2;  // frame columns are screen columns
        t.reference_y = k_gl_h / 2;
        // The last column and row, inclusive: 159 and 95. The first two values stay 0 from the
        // initialisation.
        t.window[2] = k_gl_w - 1;
        t.window[3] = k_gl_h - 1;
        t.pixels = px.data();
        // Four bytes a pixel, 61,440 in all, is enough for RGBA and twice what RGB565 needs, so
        // both formats share the size.
        std::vector<uint8_t> buffer(k_gl_w * k_gl_h * 4);
        EXPECT_EQ(gvm_3d_compose_scene(&ctx, &t, buffer.size(), buffer.data()), 0);
        return px;
    }
};

// Starts inside out, so the first pixel found sets all four edges. With no pixel the edges mean
// nothing, so check count first.
struct gl_bbox {
    int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
    int count = 0;
};

gl_bbox changed(const std::vector<uint16_t>& px) {
    gl_bbox b;
    for (int y = 0; y < k_gl_h; ++y)
        for (int x = 0; x < k_gl_w; ++x)
            if (px[y * k_gl_w + x] != 0xFFFF) {
                b.x0 = std::min(b.x0, x);
                b.x1 = std::max(b.x1, x);
                b.y0 = std::min(b.y0, y);
                b.y1 = std::max(b.y1, y);
                ++b.count;
            }
    return b;
}

// Where the scene's matrices put a point of the model at (mx, my) metres:
// screen x and row (from the top), in pixels.
void project(const gvm_3d_scene* s, double x, double y, double z, double* sx, double* sy) {
    // The matrices are stored by columns in 16.16: row r, column k is m[k * 4 + r] / 65536. The
    // point goes through the model view matrix into eye space first.
    double eye[4] = {}, clip[4] = {};
    const double p[4] = {x, y, z, 1};
    for (int r = 0; r < 4; ++r)
        for (int k = 0; k < 4; ++k) eye[r] += s->modelview.m[k * 4 + r] / 65536.0 * p[k];
    // Then through the projection. Dividing by clip[3] gives -1 to 1, which maps to 0 to 160
    // across, so 0 lands on 80. The row is subtracted from the height because OpenGL counts rows
    // from the bottom.
    for (int r = 0; r < 4; ++r)
        for (int k = 0; k < 4; ++k) clip[r] += s->projection.m[k * 4 + r] / 65536.0 * eye[k];
    *sx = (clip[0] / clip[3] + 1) / 2 * k_gl_w;
    *sy = k_gl_h - (clip[1] / clip[3] + 1) / 2 * k_gl_h;
}

// The default colour gives red 240 and nothing else, 0xF000 in RGB565. The entry joins geometry
// set 1 to texture set 7 by their ids; part 1 of the texture set serves slot 0, the walls, and the
// roof's slot -1 has no texture.
mapbuild_model_files one_box(uint16_t format = 2, uint32_t colour = 0xF0000000) {
    mapbuild_model_files f;
    f.entries.push_back(entry_at(k_gl_centre, 1, 7));
    f.records.push_back(record(1, 1, mapbuild_geometry_bytes(box_mesh(40, 30, 60, 0, -1)), 0, 0, 1));
    f.records.push_back(record(7, 3, mapbuild_texture_bytes(plain_texture(format, 8, 8, colour)), 1, 0, 1));
    return f;
}

}  // namespace

TEST_P(GlScene, ABoxCompositesWhereItsCornersProject) {
    model_set set("scene_box", one_box());
    set.open();
    if (!start(GetParam())) GVM_NEED_GL(d);
    const auto px = frame(gl_view());
    const gvm_3d_frame_stats* st = gvm_3d_scene_stats(&ctx);
    ASSERT_NE(st, nullptr);
    EXPECT_EQ(st->listed, 1);
    EXPECT_EQ(st->drawn, 1);
    EXPECT_EQ(st->shadowed, 0);
    // The outline of a convex box reaches its extremes at its corners, so projecting the eight
    // corners gives the rectangle the drawn pixels should fill.
    double x0 = 1e9, y0 = 1e9, x1 = -1e9, y1 = -1e9;
    for (double x : {-20.0, 20.0})
        for (double y : {-15.0, 15.0})
            for (double z : {0.0, 60.0}) {
                double sx = 0, sy = 0;
                project(scene(), x, y, z, &sx, &sy);
                x0 = std::min(x0, sx);
                x1 = std::max(x1, sx);
                y0 = std::min(y0, sy);
                y1 = std::max(y1, sy);
            }
    const gl_bbox b = changed(px);
    ASSERT_GT(b.count, 100);
    // A pixel counts as covered by its centre, half a pixel in from its edge. With a left edge at
    // 60.2 the first covered pixel is 60, its centre at 60.5, and 60.2 - 0.5 = 59.7 lies within
    // the tolerance.
    EXPECT_NEAR(b.x0, x0 - 0.5, 1.0);
    EXPECT_NEAR(b.x1, x1 - 0.5, 1.0);
    EXPECT_NEAR(b.y0, y0 - 0.5, 1.0);
    EXPECT_NEAR(b.y1, y1 - 0.5, 1.0);
    // The facade's red and the roof's grey are there.
    int red = 0, grey = 0;
    for (uint16_t p : px) {
        // The walls' red 240 is 30 of 31 in five bits, with green at 0. The bound of 24 leaves
        // room for rounding on the way through the pipeline.
        red += (p >> 11) > 24 && ((p >> 5) & 63) < 8;
        // The untextured roof is a middle grey, about half of 31 in both red and blue.
        grey += (p >> 11) >= 14 && (p >> 11) <= 17 && (p & 31) >= 14 && (p & 31) <= 17;
    }
    EXPECT_GT(red, 50);
    EXPECT_GT(grey, 20);
}

TEST(GlScenePipelines, AgreeWithinAStep) {
    model_set set("scene_agree", one_box());
    set.open();
    std::vector<uint16_t> frames[2];
    for (int es = 1; es <= 2; ++es) {
        // Both runs use 32 bits and the RGBA read-back, so the OpenGL ES version is the one thing
        // that differs.
        gvm_gl_device* d = gl_test::device(es, 32, k_gl_w, k_gl_h);
        GVM_NEED_GL(d);
        gvm_geo_fx_bind_unit_factor(&k_gl_scene_unit);
        gvm_app_context ctx{};
        ctx.gl_device = d;
        ASSERT_EQ(gvm_3d_scene_init(&ctx), 0);
        gvm_3d_scene_options o{GVM_3D_READBACK_RGBA, 0, 0, 0};
        ASSERT_EQ(gvm_3d_set_scene_options(&ctx, &o, GVM_3D_OPT_READBACK_FORMAT), 0);
        // Turned by 30 degrees, so the outline has slanting edges, where two rasterisers are most
        // likely to differ.
        gvm_scene_view v = gl_view(50, 30);
        ASSERT_EQ(gvm_3d_draw_scene(&ctx, &v), 0);
        std::vector<uint16_t> px(k_gl_w * k_gl_h, 0xFFFF);
        gvm_3d_composite_target t{};
        t.format = 2;
        t.width = k_gl_w;
        t.height = k_gl_h;
        t.reference_x = (k_gl_w - 1) / 2;
        t.reference_y = 10;
        t.window[2] = k_gl_w - 1;
        t.window[3] = k_gl_h - 1;
        t.pixels = px.data();
        std::vector<uint8_t> buffer(k_gl_w * k_gl_h * 4);
        ASSERT_EQ(gvm_3d_compose_scene(&ctx, &t, buffer.size(), buffer.data()), 0);
        // Kept as a copy, because the image and the scene are gone before the other version draws.
        frames[es - 1] = px;
        gvm_3d_scene_release(&ctx);
    }
    gvm_geo_fx_bind_unit_factor(nullptr);
    int differ = 0, covered = 0;
    for (size_t i = 0; i < frames[0].size(); ++i) {
        const uint16_t a = frames[0][i], b = frames[1][i];
        // Counts the pixels drawn by the first version; the allowance below grows with them.
        covered += a != 0xFFFF;
        const int dr = std::abs((a >> 11) - (b >> 11)), dg = std::abs(((a >> 5) & 63) - ((b >> 5) & 63)),
                  db = std::abs((a & 31) - (b & 31));
        // Green has six bits and red and blue five, so one step of red or blue is as large as two
        // of green.
        differ += dr > 1 || dg > 2 || db > 1;
    }
    EXPECT_GT(covered, 100);
    // Two in a hundred of the covered pixels and four more: 1,000 covered pixels allow 24 to
    // differ.
    EXPECT_LE(differ, covered / 50 + 4) << "pixels that differ by more than a step (edges)";
}

TEST_P(GlScene, TheFirstBandIsASilhouetteThatShadows) {
    model_set set("scene_shadow", one_box());
    set.open();
    if (!start(GetParam())) GVM_NEED_GL(d);
    // The map centre 155 m ahead of the camera's foot: the box's depth
    // (0.707 x (155 + 300) = 322 m) is within a band (130 m) of the focal
    // distance (200 m), and it is in view.
    const auto px = frame(gl_view(45, 0, 155));
    EXPECT_EQ(gvm_3d_scene_stats(&ctx)->shadowed, 1);
    // The grey (187, 189, 187) packed as RGB565: 0xB800 | 0x05E0 | 0x17 = 0xBDF7.
    const uint16_t shade = ((187 & 0xF8) << 8) | ((189 & 0xFC) << 3) | (187 >> 3);
    const auto n = std::count(px.begin(), px.end(), shade);
    EXPECT_GT(n, 100) << "black pixels become the grey shadow over white";
    // If the two counts are equal, no pixel shows the box's red or grey: the whole model became
    // shadow.
    EXPECT_EQ(n, changed(px).count) << "and nothing else";
}

TEST_P(GlScene, SharedSlotsGreyGroupsAndAFullCache) {
    // Model 1: four walls sharing slot 0 and a roof in slot 1 whose part is
    // missing (grey); model 2: format 3 textures (counted, not shown).
    mapbuild_model_files f = one_box();
    // Replaces the geometry of the first record, so the roof now asks for slot 1 while the texture
    // set still has a single part.
    f.records[0].data = mapbuild_geometry_bytes(box_mesh(40, 30, 60, 0, 1));
    const mapbuild_xy east = mapbuild_city_km(0.52, 0.5);
    f.entries.push_back(entry_at(east, 2, 8));
    f.records.push_back(record(2, 1, mapbuild_geometry_bytes(box_mesh(10, 10, 20, 0, -1)), 0, 0, 1));
    f.records.push_back(record(8, 3, mapbuild_texture_bytes(plain_texture(3, 16, 16, 0x10203000)), 1, 0, 1));
    model_set set("scene_cache", f);
    set.open();
    if (!start(GetParam())) GVM_NEED_GL(d);
    frame(gl_view());
    gvm_3d_scene* s = scene();
    ASSERT_EQ(s->textures.count, 2) << "one texture for the four walls, one of format 3";
    // Format 2 takes two bytes a pixel and format 3 three: 128 + 768 = 896. The second texture
    // counts although it is not shown.
    EXPECT_EQ(s->textures.bytes, 8u * 8 * 2 + 16u * 16 * 3);
    const gvm_3d_cached_texture& wall = s->textures.entries[0];
    EXPECT_EQ(wall.set_id, 7u);
    EXPECT_EQ(wall.slot, 0);
    EXPECT_EQ(s->textures.entries[1].format, 3);
    EXPECT_EQ(gvm_3d_scene_stats(&ctx)->drawn, 2);

    // 256 entries all used in this frame: a new texture gets -4 and the
    // model's groups from there draw grey; the next frame purges.
    gvm_3d_texture_cache& c = s->textures;
    const uint16_t before = c.count;
    // Fills the rest of the cache with made-up 1 x 1 textures. Their set ids start at 1000 + the
    // index, so none can be taken for sets 7, 8 or 9.
    for (uint16_t i = before; i < GVM_3D_TEXTURE_CACHE_SIZE; ++i) c.entries[i] = {1, 0, 2, 1, 1, 1000u + i, 0, 0, 2};
    c.count = GVM_3D_TEXTURE_CACHE_SIZE;
    // The byte total has to match the entries: 254 new ones of two bytes add 508 to the 896.
    c.bytes += 2 * (GVM_3D_TEXTURE_CACHE_SIZE - before);
    gvm_mdb_state* st = gvm_mdb_current_state();
    gvm_3d_loaded_model m{};
    const gvm_3d_model_entry e = as_entry(f.entries[0]);
    // Fresh key: the set's textures as set 9.
    ASSERT_EQ(gvm_3d_load_model(&e, &m), 0u);
    // No cached entry has this id, so the lookup misses and a new texture has to be made from the
    // pixels the model already holds.
    m.texture_id = 9;
    uint32_t names[GVM_3D_MAX_RESOLVED] = {};
    EXPECT_EQ(gvm_3d_resolve_model_textures(d, &m, names), 0) << "the cache holds 256 used entries";
    EXPECT_EQ(c.count, GVM_3D_TEXTURE_CACHE_SIZE);
    // Stands in for the start of a new frame, where nothing has been used yet; marking entry 0
    // gives the purge one entry it has to keep.
    for (int i = 0; i < c.count; ++i) c.entries[i].used = 0;
    c.entries[0].used = 1;
    // One result for each group, four walls and the roof; the roof counts although its name is 0.
    EXPECT_EQ(gvm_3d_resolve_model_textures(d, &m, names), 5);
    EXPECT_EQ(c.count, 2) << "the purge kept the used entry and made the new one";
    EXPECT_NE(names[0], 0u);
    EXPECT_EQ(names[0], names[3]) << "walls share slot 0";
    EXPECT_EQ(names[4], 0u) << "slot 1 has no part: grey";
    // The model gets its own texture id back before its release, so that it is given back under
    // the set it was loaded with.
    m.texture_id = 7;
    gvm_3d_release_model(&m);
    (void)st;
}

TEST_P(GlScene, LimitsSkipModelsAndGroups) {
    // Model 1: 65,537 vertices; model 2: detail 5; model 3: a group whose
    // indices pass the vertex count; model 4: a good box.
    mapbuild_model_files f;
    mapbuild_mesh3d big = box_mesh(10, 10, 10);
    // One more than the 65,536 vertices a 16-bit index can reach. The added vertices are copies of
    // the first, so the mesh is too large without changing its shape.
    big.vertices.resize(65537, big.vertices[0]);
    const mapbuild_xy p[4] = {mapbuild_city_km(0.49, 0.5), mapbuild_city_km(0.5, 0.5), mapbuild_city_km(0.51, 0.5),
                              mapbuild_city_km(0.5, 0.51)};
    mapbuild_mesh3d bad = box_mesh(10, 10, 10);
    // A box of five quads has far fewer than 200 vertices, so this index points past them.
    bad.groups[0].indices[0] = 200;
    const mapbuild_mesh3d meshes[4] = {big, box_mesh(10, 10, 10), bad, box_mesh(10, 10, 10)};
    for (uint32_t i = 0; i < 4; ++i) {
        f.entries.push_back(entry_at(p[i], i + 1, 7, i == 1 ? 5 : 1));
        f.records.push_back(record(i + 1, 1, mapbuild_geometry_bytes(meshes[i]), 0, 0, 1));
    }
    f.records.push_back(record(7, 3, mapbuild_texture_bytes(plain_texture(2, 8, 8, 0x0000F000)), 1, 0, 1));
    model_set set("scene_limits", f);
    set.open();
    if (!start(GetParam())) GVM_NEED_GL(d);
    gvm_3d_scene_options o{};
    o.max_detail = 4;
    ASSERT_EQ(gvm_3d_set_scene_options(&ctx, &o, GVM_3D_OPT_MAX_DETAIL), 0);
    frame(gl_view());
    // A copy, because the second frame below gets statistics of its own.
    const gvm_3d_frame_stats st = *gvm_3d_scene_stats(&ctx);
    EXPECT_EQ(st.listed, 4);
    EXPECT_EQ(st.drawn, 2) << "the model of 65,537 vertices and the one of detail 5 are skipped";
    EXPECT_EQ(st.skipped, 2);
    // Five groups of the good box and four of the bad one. A bad index costs a model that group,
    // not the rest of it.
    EXPECT_EQ(st.draw_calls, 5 + 4) << "the bad group is not drawn";
    o.max_detail = 6;
    ASSERT_EQ(gvm_3d_set_scene_options(&ctx, &o, GVM_3D_OPT_MAX_DETAIL), 0);
    frame(gl_view());
    // With the limit at 6 the model of detail 5 comes back; the one with too many vertices is
    // still skipped.
    EXPECT_EQ(gvm_3d_scene_stats(&ctx)->drawn, 3);
}

TEST_P(GlScene, TheCityDrawsWithItsSetsEvictedBetweenFrames) {
    // A map-data buffer of 3 MiB instead of the usual 8, so the city's sets do not all stay loaded
    // and the frames have to load them again.
    model_set set("scene_city", mapbuild_city_models(), 3);
    set.open();
    if (!start(GetParam())) GVM_NEED_GL(d);
    gvm_mdb_state* st = gvm_mdb_current_state();
    int drawn = 0;
    for (int k = 0; k < 6; ++k) {
        gvm_scene_view v = gl_view(50, static_cast<int16_t>(60 * k));
        // The view crosses the city from (-0.6, 0.3) to (0.65, -0.2) km while it turns by 60
        // degrees a frame, so the frames ask for different models.
        const mapbuild_xy c = mapbuild_city_km(-0.6 + 0.25 * k, 0.3 - 0.1 * k);
        v.centre_x = c.x;
        v.centre_y = c.y;
        v.visible = {c.x - 30000, c.y - 30000, c.x + 30000, c.y + 30000};
        frame(v);
        const gvm_3d_frame_stats& s = *gvm_3d_scene_stats(&ctx);
        EXPECT_GT(s.listed, 0) << k;
        drawn += s.drawn;
        // A frame must give back each set it took. One reference left behind would keep its set
        // from being evicted, and the small buffer would fill up.
        for (int32_t i = 0; i < st->cache_count; ++i) ASSERT_LE(st->cache[i].refs, 0) << "frame " << k;
    }
    EXPECT_GT(drawn, 30);
}

// Each version runs with both formats, and each format goes with its own depth: RGB565 with 16
// bits, RGBA with 32.
INSTANTIATE_TEST_SUITE_P(PipelinesAndReadBacks, GlScene,
                         ::testing::Values(pipeline{1, 16, GVM_3D_READBACK_RGB565},
                                           pipeline{1, 32, GVM_3D_READBACK_RGBA}, pipeline{2, 32, GVM_3D_READBACK_RGBA},
                                           pipeline{2, 16, GVM_3D_READBACK_RGB565}),
                         pipeline_name);
