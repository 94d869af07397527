// The rotating box: the set-up chosen by tick, the pacing, the faces and
// their texture coordinates, the keyframe steps; then on real Mesa, on both
// pipelines, the frames: face corners where projection, camera and keyframe
// put them, a GL error that stops the frames, missing slots and objects,
// the off-surface switch and the reset after the box.
#include "engine/render/3d/box_transition.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/app_context.h"
#include "engine/base/raster/surface.h"
#include "engine/base/records/app_records.h"
#include "engine/render/3d/renderer_3d.h"
#include "engine/render/3d/scene_api.h"
#include "engine/render/3d/transitions.h"
#include "engine/render/render_hooks.h"
#include "engine/render/view/view_state.h"
#include "platform/platform.h"
#include "tests/engine/mapdb/mapdb_fixture.h"
#include "tests/engine/render/3d/gl_context.h"
#include "tools/configbuild/lib/config3d_builder.h"

namespace fs = std::filesystem;

namespace {

// Size of the display, the surfaces and the box's front face. Several tests pass the same size as
// the literal 800u | (480u << 16), so a change here has to be made there too.
constexpr int k_box_w = 800, k_box_h = 480;

TEST(BoxSetup, TheTickChoosesAmongTheOtherThree) {
    // The expected values follow one rule: take tick % 3 and add 1 if the result is not below the
    // last set-up. After 1, tick 1 gives 1, which is raised to 2; after 2, tick 1 gives 1 and
    // stays. The last set-up therefore never repeats.
    const struct {
        uint32_t tick;
        int last;
        int want;
    } cases[] = {
        {0, 0, 1},           {1, 0, 2},  {2, 0, 3},  {3, 0, 1},  // the first box never takes set-up 0
        {0, 1, 0},           {1, 1, 2},  {2, 1, 3},              //
        {0, 2, 0},           {1, 2, 1},  {2, 2, 3},              //
        {9, 3, 0},           {10, 3, 1}, {11, 3, 2},             // after 3 a tick divisible by 3 gives 0
        {0xFFFFFFFFu, 3, 0},                                     // 2^32 - 1 is divisible by 3
    };
    for (const auto& c : cases) {
        EXPECT_EQ(gvm_3d_choose_cube_setup(c.tick, c.last), c.want) << c.tick << " after " << c.last;
    }
}

TEST(BoxPacing, PeriodsAndPauses) {
    EXPECT_EQ(gvm_3d_frame_period(25), 40u);
    EXPECT_EQ(gvm_3d_frame_period(20), 50u);
    // The period is 1000 divided by the rate, rounded down: 33.3 becomes 33, and for 255 below 3.9
    // becomes 3.
    EXPECT_EQ(gvm_3d_frame_period(30), 33u);
    EXPECT_EQ(gvm_3d_frame_period(0), 1000u);  // a frame rate of 0 counts as 1
    EXPECT_EQ(gvm_3d_frame_period(255), 3u);
    EXPECT_EQ(gvm_3d_frame_pause(40, 1000, 1050), 0u);  // a 50 ms frame is not followed by a sleep
    EXPECT_EQ(gvm_3d_frame_pause(40, 1000, 1040), 0u);
    EXPECT_EQ(gvm_3d_frame_pause(40, 1000, 1010), 30u);
    // From 0xFFFFFFF0 to 0x10 is 32 ms in unsigned arithmetic, which leaves 8 of the 40.
    EXPECT_EQ(gvm_3d_frame_pause(40, 0xFFFFFFF0u, 0x10u), 8u);  // the tick count wrapped
}

TEST(BoxFaces, TextureCoordinatesShowTheCentredPicture) {
    // Coordinates are fixed point with 65536 for the whole texture. The picture is centred: 400
    // columns of 512 leave a margin of 56 on each side, and 56 / 512 of 65536 is 56 * 128. In
    // height, 240 of 256 leaves 8 rows, or 8 * 256. A face larger than its texture is halved
    // first, which is why 800 x 480 and 400 x 240 give the same result.
    const struct {
        int fw, fh, tw, th;
        bool pixels;
        std::array<int32_t, 4> want;  // s0 s1 t0 t1
    } cases[] = {
        // An 800 x 480 face shows exactly the 400 x 240 picture: columns
        // 56..455 and rows 8..247 of the 512 x 256 texture.
        {800, 480, 512, 256, true, {56 * 128, 456 * 128, 8 * 256, 248 * 256}},
        {400, 240, 512, 256, true, {56 * 128, 456 * 128, 8 * 256, 248 * 256}},
        {512, 256, 512, 256, true, {0, 65536, 0, 65536}},
        {256, 256, 512, 256, true, {128 * 128, 384 * 128, 0, 65536}},
        {480, 480, 256, 256, true, {8 * 256, 248 * 256, 8 * 256, 248 * 256}},  // halved: 240 x 240
        {3, 3, 7, 7, true, {18724, 46811, 18724, 46811}},                      // 2/7 and 5/7, truncated
        {800, 480, 512, 256, false, {0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        int32_t got[4];
        gvm_3d_face_tex_coords(c.fw, c.fh, c.tw, c.th, c.pixels, got);
        EXPECT_EQ((std::array<int32_t, 4>{got[0], got[1], got[2], got[3]}), c.want)
            << c.fw << "x" << c.fh << " on " << c.tw << "x" << c.th;
    }
}

TEST(BoxFaces, SixFacesOfFourCornersWithTheirTextures) {
    // Only the addresses of these values matter: the test checks which pointer ends up on which
    // face.
    uint16_t a = 1, b = 2, c = 3;
    const gvm_3d_texture_entry entries[] = {
        {0, GVM_3D_PIXELS_565, 0, 512, 256, &a},
        {4, GVM_3D_PIXELS_RGBA, 0, 512, 256, &b},
        {4, GVM_3D_PIXELS_565, 0, 512, 256, &c},  // a second entry of face 4: the first wins
        {2, GVM_3D_PIXELS_565, 0, 512, 256, nullptr},
    };
    // Only four entries are given, two of them for face 4, so faces 1, 3 and 5 have none. All six
    // faces must be built all the same.
    gvm_3d_face_list list{};
    ASSERT_EQ(gvm_3d_build_box(800, 480, 480, entries, 4, &list), 0);
    ASSERT_EQ(list.count, 6);
    // The box is centred on the origin, so its corners lie at half of each size, in 16.16 fixed
    // point.
    constexpr int32_t hw = 400 << 16, hh = 240 << 16, hd = 240 << 16;
    // Face order is front (z = +hd), back, left (x = -hw), right, top (y = +hh), bottom. Within a
    // face the corners go edge by edge, two on one edge and then two on the opposite one, not
    // round the outline, so a change of order would twist the face.
    const int32_t corners[6][4][3] = {
        {{-hw, -hh, hd}, {hw, -hh, hd}, {-hw, hh, hd}, {hw, hh, hd}},
        {{-hw, -hh, -hd}, {hw, -hh, -hd}, {-hw, hh, -hd}, {hw, hh, -hd}},
        {{-hw, -hh, -hd}, {-hw, -hh, hd}, {-hw, hh, -hd}, {-hw, hh, hd}},
        {{hw, -hh, -hd}, {hw, -hh, hd}, {hw, hh, -hd}, {hw, hh, hd}},
        {{-hw, hh, hd}, {hw, hh, hd}, {-hw, hh, -hd}, {hw, hh, -hd}},
        {{-hw, -hh, hd}, {hw, -hh, hd}, {-hw, -hh, -hd}, {hw, -hh, -hd}},
    };
    for (int f = 0; f < 6; ++f) {
        const gvm_3d_face& face = list.faces[f];
        // No GL device exists in this test, so the list can carry no texture name yet;
        // texture_index keeps the face's number.
        EXPECT_EQ(face.texture, -1);
        EXPECT_EQ(face.texture_index, f);
        ASSERT_EQ(face.vertex_count, 4);
        for (int v = 0; v < 4; ++v) {
            EXPECT_EQ(face.vertices[v].x, corners[f][v][0]) << f << " " << v;
            EXPECT_EQ(face.vertices[v].y, corners[f][v][1]) << f << " " << v;
            EXPECT_EQ(face.vertices[v].z, corners[f][v][2]) << f << " " << v;
        }
    }
    EXPECT_EQ(list.faces[0].pixels, &a);
    EXPECT_EQ(list.faces[4].pixels, &b);
    EXPECT_EQ(list.faces[4].format, GVM_3D_PIXELS_RGBA);
    // Face 2 has an entry without pixels and face 1 has no entry at all; both end up without a
    // picture.
    EXPECT_EQ(list.faces[2].pixels, nullptr);
    EXPECT_EQ(list.faces[1].pixels, nullptr);
    // Face 0 (800 x 480): (s0, t1), (s1, t1), (s0, t0), (s1, t0), the
    // bottom corners taking the picture's last rows.
    const int32_t st[4][2] = {{56 * 128, 248 * 256}, {456 * 128, 248 * 256}, {56 * 128, 8 * 256}, {456 * 128, 8 * 256}};
    for (int v = 0; v < 4; ++v) {
        EXPECT_EQ(list.faces[0].vertices[v].s, st[v][0]) << v;
        EXPECT_EQ(list.faces[0].vertices[v].t, st[v][1]) << v;
        EXPECT_EQ(list.faces[2].vertices[v].s, 0);
    }
    // Face 4 is 800 x 480 too (width x depth); faces without pixels have
    // coordinates 0.
    EXPECT_EQ(list.faces[4].vertices[0].s, 56 * 128);
    EXPECT_EQ(list.faces[4].vertices[3].t, 8 * 256);
    // A missing entry table is refused even when the count is 0.
    EXPECT_EQ(gvm_3d_build_box(800, 480, 480, nullptr, 0, &list), GVM_3D_BOX_MISSING);
    EXPECT_EQ(gvm_3d_build_box(800, 480, 480, entries, 4, nullptr), GVM_3D_BOX_MISSING);
}

TEST(BoxKeyframes, NeutralStepsAreSkipped) {
    const float unit = GVM_3D_FX_UNIT;
    // The matrix functions read the unit through this pointer to a local variable, so it has to be
    // unbound before the test returns.
    gvm_geo_fx_bind_unit_factor(&unit);
    // A translation counts as one step, each axis with a non-zero angle as one, and a scale other
    // than 1 as one. The last case has 1 + 3 + 1 = 5.
    const struct {
        gvm_3d_keyframe k;
        int steps;
    } cases[] = {
        {{{0, 0, 0}, {0, 30, 0}, {1, 1, 1}}, 1},  // about y only: one rotation
        {{{0, 0, -240}, {0, 0, 0}, {1, 1, 1}}, 1},
        {{{0, 0, 0}, {0, 0, 0}, {1, 1, 1}}, 0},
        {{{5, 0, 0}, {10, 20, 30}, {1, 2, 1}}, 5},
    };
    for (const auto& c : cases) {
        gvm_fx_mat4 m{};
        gvm_3d_mat_identity(&m);
        EXPECT_EQ(gvm_3d_keyframe_transform(c.k, &m), c.steps);
    }
    gvm_fx_mat4 m{}, want{};
    gvm_3d_mat_identity(&m);
    gvm_3d_mat_identity(&want);
    gvm_3d_keyframe_transform(cases[0].k, &m);
    // The axis is in fixed point, 65536 being 1.0. The keyframe must give exactly this matrix,
    // element by element, with no tolerance.
    gvm_3d_mat_rotate(30.0f, 0, 65536, 0, &want);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(m.m[i], want.m[i]) << i;
    gvm_geo_fx_bind_unit_factor(nullptr);
}

// ---------------------------------------------------------------------------
// On a GL device of the entry library, through the 3D start-up.

std::vector<std::vector<uint16_t>> g_box_frames;
// The device's slots are plain function pointers that cannot carry a test object, so the wrappers
// report through globals. SetUp clears them because they outlive each test.
int g_box_deleted_textures = 0;
int g_box_releases = 0;
// The number of kept frames after which a GL error is raised; -1 matches no count and so raises
// none.
int g_box_error_at_frame = -1;
void (*g_box_library_present)(gvm_gl_device*, int32_t, int32_t) = nullptr;
void (*g_box_library_delete_textures)(gvm_gl_device*, gvm_gl::sizei, const gvm_gl::uint*) = nullptr;
void (*g_box_library_release)(gvm_gl_device*) = nullptr;

// Keeps a copy of each frame without row padding. The stride is in bytes, so the source advances
// through a byte pointer, and pixel (x, y) is afterwards found at y * width + x.
void box_keep_frame(void*, int, int, int width, int height, const uint16_t* pixels, size_t stride) {
    std::vector<uint16_t> f(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y)
        std::memcpy(f.data() + static_cast<size_t>(y) * width, reinterpret_cast<const uint8_t*>(pixels) + y * stride,
                    static_cast<size_t>(width) * 2);
    g_box_frames.push_back(std::move(f));
}

void box_counting_present(gvm_gl_device* d, int32_t a, int32_t b) {
    // The library's present runs first and hands the frame to box_keep_frame, so the count already
    // includes the current frame. With 3 set, the error is raised after the third frame has been
    // kept.
    g_box_library_present(d, a, b);
    if (static_cast<int>(g_box_frames.size()) == g_box_error_at_frame)
        d->header.gl_enable(d, 0xFFFF);  // GL_INVALID_ENUM
}
void box_counting_delete_textures(gvm_gl_device* d, gvm_gl::sizei n, const gvm_gl::uint* names) {
    // Counts texture names, not calls, so deleting two textures in one call or in two gives the
    // same total.
    g_box_deleted_textures += n;
    g_box_library_delete_textures(d, n, names);
}
void box_counting_release(gvm_gl_device* d) {
    ++g_box_releases;
    // The library may leave this slot empty; the release is counted either way.
    if (g_box_library_release) g_box_library_release(d);
}

// Each test runs with the parameter 1 or 2, which config() writes into the configuration to choose
// the pipeline. SetUp prepares platform, surfaces, context and map but leaves the 3D side down, so
// a test can alter the configuration before it calls start().
class BoxFrames : public ::testing::TestWithParam<int> {
  protected:
    gvm_app_context ctx{};
    gvm_settings settings{};
    std::unique_ptr<uint64_t[]> view_block = std::make_unique<uint64_t[]>(GVM_MD_STATE_SIZE / 8);
    fs::path root;
    std::unique_ptr<mapdb_test::map_set> map;
    // GoogleTest calls TearDown even when SetUp stopped early, so the platform is shut down only
    // if it was started.
    bool platform_ = false;

    void SetUp() override {
        // Checked first: the library's own device tells whether EGL works.
        GVM_NEED_GL(gl_test::device(GetParam(), 32));
        // The process id keeps test processes that run at the same time out of each other's
        // folders.
        root = fs::temp_directory_path() / ("gvm-box-test-" + std::to_string(::getpid()));
        fs::remove_all(root);
        fs::create_directories(root / "run");
        plat_config c;
        c.backend = "headless";
        c.data_dir = root.string();
        c.program_dir = GVM_BIN_DIR;
        c.runtime_dir = (root / "run").string();
        c.frame_dir = root.string();
        ASSERT_EQ(plat_init(&c), 0);
        platform_ = true;
        gvm_gdi_set_surface_layout("2110");
        gvm_gdi_set_display(k_box_w, k_box_h, nullptr);
        ASSERT_NE(gvm_gdi_create_surfaces(k_box_w, k_box_h), nullptr);
        std::strcpy(ctx.data_folder, "\\Storage Card");
        ctx.screen_width = k_box_w;
        ctx.screen_height = k_box_h;
        // The same surface index that screen() reads and fills.
        ctx.display_slot = 2;
        ctx.settings = &settings;
        ctx.view_state = view_block.get();
        for (int i = 0; i < GVM_SCALE_LEVELS; ++i) ctx.scale_table_3d[i] = 450u << i;  // the scene's largest scale
        settings.transition_effects = 1;
        gvm_sys_set_app_context(&ctx);
        gvm_md_init_state(&ctx);
        map = std::make_unique<mapdb_test::map_set>("box");
        ASSERT_EQ(map->open(), 0);
        g_box_frames.clear();
        g_box_deleted_textures = g_box_releases = 0;
        g_box_error_at_frame = -1;
    }
    void TearDown() override {
        // The 3D side goes down first, while the context, surfaces and platform it was started on
        // still exist.
        gvm_3d_shutdown();
        // The module state is global. Without this, the last set-up, a pending transition or the
        // captured screens would carry over into the next test.
        gvm_3d_state() = gvm_3d_module{};
        gvm_sys_set_app_context(nullptr);
        gvm_gdi_free_surfaces();
        // A test may have closed the map itself and emptied the pointer; it must not be closed a
        // second time.
        if (map) gvm_mdb_close();
        map.reset();
        if (platform_) plat_shutdown();
        std::error_code ec;
        // The overload with an error code does not throw, so a failed clean-up cannot break the
        // teardown.
        fs::remove_all(root, ec);
    }
    configbuild_3d config() const {
        configbuild_3d c = configbuild_3d_kit();
        c.block[GVM_3D_CFG_PARAM_A] = static_cast<uint8_t>(GetParam());
        return c;
    }
    // Starts the 3D side on the configuration; the library's frames are
    // kept, its texture deletions and releases counted.
    void start(const configbuild_3d& c) {
        // The configuration reaches the 3D side only through this file, so it has to be written
        // before gvm_3d_init.
        ASSERT_TRUE(configbuild_3d_write(c, (root / "Navi3DCfg.dll").string(), nullptr));
        ASSERT_EQ(gvm_3d_init(&ctx), 0);
        ASSERT_EQ(gvm_3d_is_ready(), 1);
        gvm_3d_state().window.present = box_keep_frame;
        gvm_gl_device_header& h = device()->header;
        // Confirms that the pipeline asked for is the one running: an ES2 level exactly when the
        // parameter is 2.
        ASSERT_EQ(h.gl_level >= GVM_GL_LEVEL_ES2, GetParam() == 2);
        // Each library entry is saved before its wrapper goes in. Saving a slot that already holds
        // the wrapper would make the wrapper call itself without end.
        g_box_library_present = h.present;
        h.present = box_counting_present;
        g_box_library_delete_textures = h.gl_delete_textures;
        h.gl_delete_textures = box_counting_delete_textures;
        g_box_library_release = h.release;
        h.release = box_counting_release;
    }
    gvm_gl_device* device() const { return static_cast<gvm_gl_device*>(ctx.gl_device); }
    static uint16_t* screen() { return gvm_gdi_get_surface_pixels(2); }
    static void fill_screen(uint16_t colour) { std::fill(screen(), screen() + k_box_w * k_box_h, colour); }
};

// Where the box's front-face corners land on the frame by the program's
// own matrices: projection P and camera V of the box, the keyframe's M;
// pixels top down.  (The camera's 16.16 look-at is a little short of the
// exact one: on this pose about a pixel and a quarter at the right edge.)
std::array<std::array<double, 2>, 4> box_projected_front(const gvm_3d_keyframe& k) {
    gvm_fx_mat4 p{}, v{};
    gvm_3d_box_projection(nullptr, k_box_w, k_box_h, &p);
    gvm_3d_box_camera(nullptr, k_box_w, &v);
    gvm_fx_mat4 mvp = p;
    gvm_fx_mat4 m = v;
    // The keyframe is applied on top of the camera matrix, and the product below puts the
    // projection in front, so a corner passes through keyframe, camera and projection in that
    // order.
    gvm_3d_keyframe_transform(k, &m);
    gvm_3d_mat_mul(m, &mvp);
    float f[16];
    gvm_3d_mat_to_float(mvp, f);
    std::array<std::array<double, 2>, 4> out{};
    const double corners[4][2] = {{-400, -240}, {400, -240}, {-400, 240}, {400, 240}};
    for (int i = 0; i < 4; ++i) {
        // 240 is half the depth of 480: the front face before the keyframe moves it.
        const double in[4] = {corners[i][0], corners[i][1], 240, 1};
        double clip[4] = {};
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) clip[r] += f[c * 4 + r] * in[c];  // column-major
        // After the division by w, the range -1 to 1 is spread over the frame. A y of +1 becomes
        // row 0 because frame rows count downwards; the centre lands on column 400, row 240.
        out[i] = {(clip[0] / clip[3] + 1) / 2 * k_box_w, (1 - clip[1] / clip[3]) / 2 * k_box_h};
    }
    return out;
}

TEST_P(BoxFrames, FaceCornersLandWhereTheMatricesPutThem) {
    start(config());
    std::vector<uint16_t> texture(GVM_3D_TEXTURE_BYTES / 2);
    fill_screen(0xF800);  // red old screen
    // The texture is made from whatever the screen shows at this moment, so the red fill has to
    // come first.
    gvm_3d_make_screen_texture(texture.data(), GVM_3D_TEXTURE_PLAIN);
    const gvm_3d_texture_entry entries[6] = {
        {0, GVM_3D_PIXELS_565, 0, 512, 256, texture.data()}, {1, GVM_3D_PIXELS_565, 0, 512, 256, nullptr},
        {2, GVM_3D_PIXELS_565, 0, 256, 256, nullptr},        {3, GVM_3D_PIXELS_565, 0, 256, 256, nullptr},
        {4, GVM_3D_PIXELS_565, 0, 512, 256, nullptr},        {5, GVM_3D_PIXELS_565, 0, 512, 256, nullptr},
    };
    // Far enough back that no side face shows; turned about z only.
    const gvm_3d_keyframe keys[2] = {{{0, 0, -240}, {0, 0, 0}, {1, 1, 1}}, {{60, -30, -900}, {0, 0, 25}, {1, 1, 1}}};
    // The first keyframe moves the box back by half its depth, which puts the front face at z = 0.
    const gvm_3d_animation animation{2, 20, keys};
    // Width in the low 16 bits and height in the high 16; the depth follows as its own argument.
    ASSERT_EQ(gvm_3d_animate_box(&ctx, 800u | (480u << 16), 480, 0, entries, 6, &animation), 0);
    ASSERT_EQ(g_box_frames.size(), 2u);
    // Only face 0 has pixels, so only one texture was made and has to be deleted.
    EXPECT_EQ(g_box_deleted_textures, 1);
    // The first keyframe fills the frame with the picture.
    int red = 0;
    // A pixel counts as red when its five red bits are at least 28 of 31 and its green and blue
    // bits are all zero.
    for (uint16_t p : g_box_frames[0]) red += (p >> 11) >= 28 && (p & 0x7FF) == 0;
    // 384000 pixels less 2560, about one pixel all round the frame.
    EXPECT_GE(red, k_box_w * k_box_h - 2 * (k_box_w + k_box_h))
        << "only the outermost pixels may mix with the texture's border";
    // The second: the red pixels' bounds are those of the projected corners.
    const auto corners = box_projected_front(keys[1]);  // the unit factor is bound while the 3D side is ready
    double min_x = 1e9, max_x = -1e9, min_y = 1e9, max_y = -1e9;
    for (const auto& c : corners) {
        min_x = std::min(min_x, c[0]), max_x = std::max(max_x, c[0]);
        min_y = std::min(min_y, c[1]), max_y = std::max(max_y, c[1]);
    }
    int bx0 = k_box_w, bx1 = -1, by0 = k_box_h, by1 = -1;
    for (int y = 0; y < k_box_h; ++y)
        for (int x = 0; x < k_box_w; ++x)
            if ((g_box_frames[1][static_cast<size_t>(y) * k_box_w + x] >> 11) >= 8) {
                // The threshold of 8 out of 31 also takes in edge pixels that are partly blended
                // with the black background.
                bx0 = std::min(bx0, x), bx1 = std::max(bx1, x);
                by0 = std::min(by0, y), by1 = std::max(by1, y);
            }
    EXPECT_NEAR(bx0, min_x, 1.0);
    // bx1 is the last red column, while the projected corner is an edge position, so the column's
    // right side, bx1 + 1, is compared. The same holds for by1.
    EXPECT_NEAR(bx1 + 1, max_x, 1.0);
    EXPECT_NEAR(by0, min_y, 1.0);
    EXPECT_NEAR(by1 + 1, max_y, 1.0);
    // Outside the face the clear colour: black.
    EXPECT_EQ(g_box_frames[1][0], 0);
}

TEST_P(BoxFrames, AGlErrorStopsTheFramesAndTheTexturesStillGo) {
    start(config());
    std::vector<uint16_t> a(GVM_3D_TEXTURE_BYTES / 2, 0x07E0), b(GVM_3D_TEXTURE_BYTES / 2, 0x001F);
    const gvm_3d_texture_entry entries[6] = {
        {0, GVM_3D_PIXELS_565, 0, 512, 256, a.data()}, {1, GVM_3D_PIXELS_565, 0, 512, 256, nullptr},
        {2, GVM_3D_PIXELS_565, 0, 256, 256, nullptr},  {3, GVM_3D_PIXELS_565, 0, 256, 256, nullptr},
        {4, GVM_3D_PIXELS_565, 0, 512, 256, b.data()}, {5, GVM_3D_PIXELS_565, 0, 512, 256, nullptr},
    };
    const gvm_3d_config& c = gvm_3d_state().config;
    const gvm_3d_animation animation{c.keyframe_count[1], 20, c.keyframes[1]};
    g_box_error_at_frame = 3;
    // 0x0500 is GL_INVALID_ENUM: the function hands the GL error code back as its result.
    EXPECT_EQ(gvm_3d_animate_box(&ctx, 800u | (480u << 16), 480, 0, entries, 6, &animation), 0x0500);
    EXPECT_EQ(g_box_frames.size(), 3u);
    // Faces 0 and 4 had pixels. Stopping early must not skip the deletion of their textures.
    EXPECT_EQ(g_box_deleted_textures, 2);

    // A GL error left from before does not stop the frames.
    g_box_frames.clear();
    g_box_error_at_frame = -1;
    // Raised before the call. If it were taken for an error of the first frame, the run would
    // return 0x0500 with a single frame kept.
    device()->header.gl_enable(device(), 0xFFFF);
    const gvm_3d_animation short_one{4, 20, c.keyframes[1]};
    EXPECT_EQ(gvm_3d_animate_box(&ctx, 800u | (480u << 16), 480, 0, entries, 6, &short_one), 0);
    EXPECT_EQ(g_box_frames.size(), 4u);
}

TEST_P(BoxFrames, MissingObjectsShapesSlotsAndMemory) {
    start(config());
    const gvm_3d_texture_entry entries[1] = {{0, GVM_3D_PIXELS_565, 0, 512, 256, nullptr}};
    const gvm_3d_config& c = gvm_3d_state().config;
    const gvm_3d_animation animation{c.keyframe_count[0], 20, c.keyframes[0]};
    // Three frames announced without a table is a missing object, whereas no_frames below, with a
    // table but a count of 0, is a valid run that draws nothing.
    const gvm_3d_animation no_keys{3, 20, nullptr};
    const gvm_3d_animation no_frames{0, 20, c.keyframes[0]};
    const uint32_t size = 800u | (480u << 16);
    EXPECT_EQ(gvm_3d_animate_box(nullptr, size, 480, 0, entries, 1, &animation), GVM_3D_BOX_MISSING);
    EXPECT_EQ(gvm_3d_animate_box(&ctx, size, 480, 0, nullptr, 1, &animation), GVM_3D_BOX_MISSING);
    EXPECT_EQ(gvm_3d_animate_box(&ctx, size, 480, 0, entries, 1, nullptr), GVM_3D_BOX_MISSING);
    EXPECT_EQ(gvm_3d_animate_box(&ctx, size, 480, 0, entries, 1, &no_keys), GVM_3D_BOX_MISSING);
    EXPECT_EQ(gvm_3d_animate_box(&ctx, size, 0, 0, entries, 1, &animation), GVM_3D_BOX_BAD_SHAPE);
    EXPECT_EQ(gvm_3d_animate_box(&ctx, size, 480, 1, entries, 1, &animation), GVM_3D_BOX_BAD_SHAPE);
    EXPECT_EQ(gvm_3d_animate_box(&ctx, size, 480, 0, entries, 1, &no_frames), 0);
    // None of the calls above may have presented a frame, neither the refused ones nor the empty
    // animation.
    EXPECT_TRUE(g_box_frames.empty());

    gvm_gl_device_header& h = device()->header;
    const auto clear = h.gl_clear;
    // One slot is emptied at a time and put back before the next check, so that each refusal has a
    // single cause and the shutdown later finds the table complete.
    h.gl_clear = nullptr;
    EXPECT_EQ(gvm_3d_animate_box(&ctx, size, 480, 0, entries, 1, &animation), GVM_3D_BOX_MISSING_SLOT);
    h.gl_clear = clear;
    const auto present = h.present;
    h.present = nullptr;  // kind 1 presents every frame
    EXPECT_EQ(gvm_3d_animate_box(&ctx, size, 480, 0, entries, 1, &animation), GVM_3D_BOX_MISSING_SLOT);
    h.present = present;
    void* const scene = h.scene_state;
    // An absent scene is reported as a missing object, not as a missing slot.
    h.scene_state = nullptr;
    EXPECT_EQ(gvm_3d_animate_box(&ctx, size, 480, 0, entries, 1, &animation), GVM_3D_BOX_MISSING);
    h.scene_state = scene;
    EXPECT_TRUE(g_box_frames.empty());

    // This comes last because nothing reopens the map afterwards. Emptying the pointer keeps
    // TearDown from closing it again.
    gvm_mdb_close();  // no engine pool: no face list
    map.reset();
    EXPECT_EQ(gvm_3d_animate_box(&ctx, size, 480, 0, entries, 1, &animation), GVM_3D_BOX_NO_MEMORY);
}

TEST_P(BoxFrames, TheCubeTransitionPacesSwitchesSurfacesAndResets) {
    configbuild_3d c = config();
    // Every set is cut to three keyframes, so the frame count and the time are the same whichever
    // set-up the tick chooses.
    for (auto& set : c.keyframes) set.resize(3);
    c.block[GVM_3D_CFG_FRAME_RATE] = 25;
    c.block[GVM_3D_CFG_RESET_AFTER_CUBE] = 1;
    start(c);
    const auto recorded = gl_test::entry<void (*)(int32_t*, int32_t*, int32_t*)>("gvmgles_recorded");
    ASSERT_NE(recorded, nullptr);
    int32_t off = 0, surface = 0, calls_before = 0, calls = 0;
    // Start-up may already have made calls, so the count before the transition is taken as the
    // base.
    recorded(&off, &surface, &calls_before);

    fill_screen(0xF800);
    // The request captures the old screen and the run captures the new one, so the screen has to
    // change between the two calls.
    gvm_3d_request_transition(6);
    EXPECT_EQ(gvm_3d_state().pending_kind, 6);
    fill_screen(0x001F);
    // Read directly before the run, so that the choice can be recomputed from the same tick. The
    // module is fresh here, with 0 as its last set-up.
    const uint32_t t0 = plat_tick_ms();
    gvm_3d_run_transition();
    EXPECT_EQ(gvm_3d_state().pending_kind, 0);
    EXPECT_EQ(gvm_3d_state().last_cube_setup, gvm_3d_choose_cube_setup(t0, 0));
    EXPECT_EQ(g_box_frames.size(), 3u);
    EXPECT_EQ(plat_tick_ms() - t0, 3u * 40u) << "three frames of 40 ms on the virtual clock";
    recorded(&off, &surface, &calls);
    EXPECT_EQ(calls - calls_before, 2);
    EXPECT_EQ(surface, 1);
    EXPECT_EQ(g_box_releases, 1) << "the renderer is set up again after the box";
    // One texture for the old screen and one for the new.
    EXPECT_EQ(g_box_deleted_textures, 2);
    // The old screen's texture in A, the new one's in B: red and blue in
    // the picture, black around it.
    const uint16_t* a = gvm_3d_state().capture_a;
    const uint16_t* b = gvm_3d_state().capture_b;
    // Row 100, column 200 lies inside the picture's columns 56 to 455 and rows 8 to 247; row 2,
    // checked below, lies in the border above it.
    EXPECT_EQ(a[100 * 512 + 200], 0xF800);
    EXPECT_EQ(b[100 * 512 + 200], 0x001F);
    EXPECT_EQ(a[2 * 512 + 200], 0);

    // Without byte 0x11 the renderer stays as it is; without 0x27 the
    // surface is not switched.
    c.block[GVM_3D_CFG_RESET_AFTER_CUBE] = 0;
    c.block[GVM_3D_CFG_OFF_SURFACE] = 0;
    // The changed bytes take effect only when the file is written and read again, so the 3D side
    // is taken down and started anew.
    gvm_3d_shutdown();
    start(c);
    // Cleared after the restart, because the shutdown above may itself have released the first
    // device.
    g_box_releases = 0;
    g_box_frames.clear();
    recorded(nullptr, nullptr, &calls_before);
    // After 3 the choice can only be 0, 1 or 2, so the check below holds for any tick and also
    // shows that the value was updated.
    gvm_3d_state().last_cube_setup = 3;
    gvm_3d_request_transition(6);
    gvm_3d_run_transition();
    recorded(nullptr, nullptr, &calls);
    EXPECT_EQ(calls, calls_before);
    EXPECT_EQ(g_box_releases, 0);
    EXPECT_LE(gvm_3d_state().last_cube_setup, 2);
    EXPECT_EQ(g_box_frames.size(), 3u);
}

TEST_P(BoxFrames, AFrameRateOfZeroCountsAsOne) {
    configbuild_3d c;
    ASSERT_TRUE(configbuild_3d_variant("frame-rate-0", &c));
    for (auto& set : c.keyframes) set.resize(2);
    // This variant does not come from config(), so the pipeline has to be set by hand.
    c.block[GVM_3D_CFG_PARAM_A] = static_cast<uint8_t>(GetParam());
    start(c);
    fill_screen(0x07E0);
    gvm_3d_request_transition(6);
    const uint32_t t0 = plat_tick_ms();
    gvm_3d_run_transition();
    EXPECT_EQ(g_box_frames.size(), 2u);
    // A rate of 0 counts as 1, which makes the period 1000 ms; two keyframes take 2000.
    EXPECT_EQ(plat_tick_ms() - t0, 2000u) << "two frames of a second each";
}

// Runs every BoxFrames test once per pipeline; the suffix Es1 or Es2 in the test name tells which
// one failed.
INSTANTIATE_TEST_SUITE_P(Pipelines, BoxFrames, ::testing::Values(1, 2),
                         [](const ::testing::TestParamInfo<int>& i) { return "Es" + std::to_string(i.param); });

}  // namespace
