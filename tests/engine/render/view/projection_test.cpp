// View records and their projections: the worked perspective example, floor
// offsets, round trips, modes, detail levels and bands, the perspective
// polyline and the camera limits.
#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <random>
#include <vector>

#include "engine/base/geometry/trigonometry.h"
#include "view_fixture.h"

namespace view_test {
namespace {

// Adds nothing to the fixture: tests of this suite build the records they need, while
// WorkedExample below has one prepared.
class Projection : public ViewTest {};

// Plain negation overflows for INT32_MIN, because +2147483648 does not fit in 32 bits; that one
// value maps to INT32_MAX instead.
int32_t opposite(int32_t v) { return v == INT32_MIN ? INT32_MAX : -v; }

// 800 x 480, field of view 60, tilt 60, trim 40, centre drawn at (400, 360).
class WorkedExample : public ViewTest {
  protected:
    gvm_view_record v{};
    void SetUp() override {
        ViewTest::SetUp();
        // The field of view and the trim are not arguments of record(), so they must be set before
        // the record is built; swapping these two calls would build it with other camera values.
        ASSERT_EQ(gvm_md_set_perspective(1, 60, 60, 40), 0);
        v = record(10000, 0, 1, 60, 400, 360);
    }
    // Ground coordinates of a visible-quadrilateral corner (angle 0: exact).
    gvm_point ground_of_corner(int i) const {
        // The map offset from the centre divided by units per pixel gives ground pixels. The
        // centre itself lies at depth ground_v, hence the addition: a near corner 264 pixels south
        // of it has depth 594 - 264 = 330. Nothing is added to u because ground_u is 0 in this
        // example, and without a rotation the map axes are the ground axes.
        return {(v.quad[i].x - v.centre_x) / v.units_x, (v.quad[i].y - v.centre_y) / v.units_y + v.ground_v};
    }
};

TEST_F(WorkedExample, EveryValueFromTheFocalLengthToThePoints) {
    // The camera step is repeated on a copy because the finished record no longer shows its far
    // value: the step alone leaves -822, while v holds -14309 once the visible area has been
    // worked out.
    gvm_view_record camera_only = v;
    gvm_md_compute_camera(&camera_only);
    int32_t px[3] = {}, py[3] = {};
    // Three points tie the ground to the screen: the ground centre must land on the chosen screen
    // centre (400, 360), and a near and a far corner must land close to the left and right
    // borders. The near row 498 lies below the last screen row, 479.
    gvm_md_ground_to_screen(&v, v.ground_u, v.ground_v, &px[0], &py[0]);
    gvm_md_ground_to_screen(&v, -574, 330, &px[1], &py[1]);
    gvm_md_ground_to_screen(&v, 13757, 16179, &px[2], &py[2]);
    // The focal value is negative by convention here; its size agrees with half the screen height
    // over the tangent of half the field of view, 240 / tan 30 = 415.7, cut to 415.
    const struct {
        const char* what;
        int32_t got;
        int32_t want;
    } table[] = {
        {"mode", v.mode, GVM_VIEW_PERSPECTIVE},
        {"focal value", v.focal, -415},
        {"camera height", v.camera_height, -622},
        {"near limit", v.near_limit, 120},
        {"far value before the area", camera_only.far_value, -822},
        {"near depth", v.ground.top, 330},
        {"near-left u", ground_of_corner(0).x, -574},
        {"near-right u", ground_of_corner(1).x, 573},
        {"near corners' depth", ground_of_corner(0).y, 330},
        {"far depth", v.ground.bottom, 16179},
        {"far-left u", v.ground.left, -13792},
        {"far-right u", v.ground.right, 13757},
        {"far corners' depth", ground_of_corner(2).y, 16179},
        {"far value", v.far_value, -14309},
        {"ground centre u", v.ground_u, 0},
        {"ground centre v", v.ground_v, 594},
        {"centre x", px[0], 400},
        {"centre y", py[0], 360},
        {"near-left x", px[1], 1},
        {"near-left y", py[1], 498},
        {"far-right x", px[2], 798},
        {"far-right y", py[2], 21},
    };
    for (const auto& row : table) EXPECT_EQ(row.got, row.want) << row.what;
    // The fifth point repeats the first, so the quadrilateral is a closed ring and can be walked
    // edge by edge without wrapping the index.
    EXPECT_EQ(v.quad[4].x, v.quad[0].x);
    EXPECT_EQ(v.quad[4].y, v.quad[0].y);
}

TEST_F(WorkedExample, ThePointOnTheNearLimitIsBehindTheCamera) {
    // Walk south from the centre to the first map point whose depth is the
    // near limit.
    int32_t y = v.centre_y;
    int32_t u = 0, gv = v.ground_v;
    // Single map units are much finer than a ground pixel, so many steps share one depth. The loop
    // stops at the first y that reaches the limit, which is why y + 1 is still in front of it.
    // Larger steps could jump past the limit, and the assertion after the loop would catch that.
    while (gv > v.near_limit) {
        y -= 1;
        gvm_md_map_to_ground(&v, v.centre_x, y, &u, &gv);
    }
    ASSERT_EQ(gv, v.near_limit);
    int32_t sx = 0, sy = 0;
    // A failed perspective projection still writes its outputs, a fixed point off the screen at
    // (1598, -479), so callers have to look at the return value. An unknown view mode behaves
    // differently and writes nothing.
    EXPECT_EQ(gvm_md_project_point(&v, v.centre_x, y, &sx, &sy), -1);
    EXPECT_EQ(sx, 2 * 799);
    EXPECT_EQ(sy, 0 - 479);
    EXPECT_EQ(gvm_md_project_point(&v, v.centre_x, y + 1, &sx, &sy), 0) << "just in front of it";
}

TEST_F(WorkedExample, PolylineRunsAtTheNearDepth) {
    // Polylines are cut at the near depth, 330, and not at the near limit, 120, where single
    // points start to fail. Depth 250 in the first case could still be projected as a point, yet
    // it gives no run.
    const int32_t near = v.ground.top;
    // A map point at ground (u, depth).
    const auto at = [&](int32_t gu, int32_t depth) {
        // The inverse of ground_of_corner(), valid because the view has angle 0: depth 330 becomes
        // (330 - 594) * units_y, south of the centre.
        return std::array<int32_t, 2>{v.centre_x + gu * v.units_x, v.centre_y + (depth - v.ground_v) * v.units_y};
    };
    const auto line = [&](std::initializer_list<std::array<int32_t, 2>> pts) {
        std::vector<int32_t> flat;
        for (const auto& p : pts) flat.insert(flat.end(), p.begin(), p.end());
        return flat;
    };
    int32_t near_row_x = 0, near_row = 0;
    // At angle 0 the near depth is one horizontal screen row, so the row found for u = 0 also
    // serves for crossings at other u.
    gvm_md_ground_to_screen(&v, 0, near, &near_row_x, &near_row);

    struct Case {
        const char* what;
        std::vector<int32_t> points;
        uint16_t run_capacity;
        int16_t runs;
    };
    // The last line dips once below the near depth and would give two runs; with room for one, the
    // function must report one and leave the rest out.
    const Case cases[] = {
        {"wholly nearer", line({at(-100, near - 80), at(100, near - 10)}), 4, 0},
        {"wholly beyond", line({at(-100, near + 80), at(100, near + 900), at(0, 4000)}), 4, 1},
        {"in, out, in", line({at(-100, near + 300), at(0, near - 60), at(50, near - 50), at(100, near + 300)}), 4, 2},
        {"two runs at a capacity of one", line({at(-100, near + 300), at(0, near - 60), at(100, near + 300)}), 1, 1},
    };
    for (const Case& c : cases) {
        const auto n = static_cast<int16_t>(c.points.size() / 2);
        // The call is told 2 * n points, which is 4 * n values; the two values beyond that, and
        // the one extra length, are guards whose fill must survive.
        std::vector<int32_t> out(static_cast<size_t>(4 * n) + 2, 12345);
        std::vector<uint16_t> lengths(c.run_capacity + 1, 777);
        // Passed in as the number of runs that fit and overwritten with the number produced, so it
        // has to be set again before each call.
        uint16_t runs = c.run_capacity;
        const int16_t got = gvm_md_project_polyline_perspective(&v, nullptr, c.points.data(), n, 0, out.data(), 2 * n,
                                                                lengths.data(), &runs);
        EXPECT_EQ(got, c.runs) << c.what;
        EXPECT_EQ(runs, static_cast<uint16_t>(c.runs)) << c.what;
        EXPECT_EQ(lengths[c.run_capacity], 777) << c.what << ": no run past the capacity";
        EXPECT_EQ(out[out.size() - 1], 12345) << c.what << ": no point past the capacity";
    }

    // Crossing twice: the first run ends and the second starts on the near row.
    const std::vector<int32_t> twice = cases[2].points;
    int32_t out[16];
    uint16_t lengths[4];
    uint16_t runs = 4;
    ASSERT_EQ(gvm_md_project_polyline_perspective(&v, nullptr, twice.data(), 4, 0, out, 8, lengths, &runs), 2);
    // The runs lie back to back in the output. Each has one real point and one crossing, so
    // out[0..3] is the first run and out[4..7] the second; out[3] and out[5] are the y values on
    // either side of the gap. The two points nearer than the near depth leave no trace.
    ASSERT_EQ(lengths[0], 2);
    ASSERT_EQ(lengths[1], 2);
    EXPECT_EQ(out[3], near_row) << "the first run ends with a crossing point";
    EXPECT_EQ(out[5], near_row) << "the second run starts with a crossing point";
}

TEST_F(WorkedExample, AFullOutputStopsAtItsCapacity) {
    // A zigzag across the near depth: every crossing adds a point.
    std::vector<int32_t> pts;
    // Even points lie 400 beyond the near depth and odd ones 40 short of it. In full that makes 20
    // kept points and 39 crossings, 59 in all, well past the 30 points allowed, while the 99 runs
    // allowed are never the limit.
    for (int i = 0; i < 40; ++i) {
        const int32_t depth = v.ground.top + (i % 2 ? -40 : 400);
        pts.push_back(v.centre_x + (i - 20) * 10 * v.units_x);
        pts.push_back(v.centre_y + (depth - v.ground_v) * v.units_y);
    }
    std::vector<int32_t> out(2 * 30 + 2, -7);
    std::vector<uint16_t> lengths(100, 0);
    uint16_t runs = 99;
    const int16_t got =
        gvm_md_project_polyline_perspective(&v, nullptr, pts.data(), 40, 0, out.data(), 30, lengths.data(), &runs);
    // The returned run lengths must add up to no more than the point capacity, since a reader of
    // the output walks it by these lengths. The check for more than one run rules out passing with
    // an almost empty result.
    int32_t total = 0;
    for (int r = 0; r < got; ++r) total += lengths[static_cast<size_t>(r)];
    EXPECT_LE(total, 30);
    EXPECT_EQ(out[60], -7);
    EXPECT_EQ(out[61], -7);
    EXPECT_GT(got, 1);
}

TEST_F(WorkedExample, BoundsOfARectangleBehindTheCameraAreTheRectangle) {
    const int32_t near_y = v.centre_y + (v.ground.top - v.ground_v) * v.units_y;
    // Map y grows northward, so top, the smaller value, is the southern edge. The whole rectangle
    // lies south of the near depth, and the output is then the input in map units, not screen
    // pixels.
    const gvm_rect behind{v.centre_x - 1000, near_y - 90000, v.centre_x + 1000, near_y - 20000};
    gvm_rect out{};
    gvm_md_project_rect_bounds(&v, &behind, &out);
    EXPECT_EQ(out.left, behind.left);
    EXPECT_EQ(out.top, behind.top);
    EXPECT_EQ(out.right, behind.right);
    EXPECT_EQ(out.bottom, behind.bottom);
    const gvm_rect ahead{v.centre_x - 1000, v.centre_y, v.centre_x + 1000, v.centre_y + 1000};
    gvm_md_project_rect_bounds(&v, &ahead, &out);
    EXPECT_LT(out.left, 400);
    EXPECT_GT(out.right, 400);
    EXPECT_LE(out.bottom, 360);
}

TEST_F(Projection, FloorOffsetsNorthUp) {
    gvm_view_record v = record(10000, 0);
    // Ten units per pixel replace the real value to make the table readable. Offsets are floored,
    // not cut towards zero: -1 gives pixel -1 and column 399, -11 gives -2 and column 398, while 9
    // stays in pixel 0. Screen y runs the other way, so dy = -11 gives row 240 + 2 = 242.
    v.units_x = v.units_y = 10;
    const struct {
        int32_t dx, dy, sx, sy;
    } table[] = {{0, 0, 400, 240},   {-1, 0, 399, 240},  {1, 0, 400, 240},   {0, -1, 400, 241},  {0, 1, 400, 240},
                 {-10, 0, 399, 240}, {-11, 0, 398, 240}, {10, 10, 401, 239}, {9, -10, 400, 241}, {0, -11, 400, 242}};
    for (const auto& t : table) {
        int32_t sx = 0, sy = 0;
        EXPECT_EQ(gvm_md_project_point(&v, k_x + t.dx, k_y + t.dy, &sx, &sy), 0);
        EXPECT_EQ(sx, t.sx) << t.dx << "," << t.dy;
        EXPECT_EQ(sy, t.sy) << t.dx << "," << t.dy;
    }
}

TEST_F(Projection, AngleAndModeOfTheBuilder) {
    // The mode follows the angle as passed, the stored angle is reduced: 360 is stored as 0 but
    // still counts as rotated. Perspective needs the flag to be exactly 1 and a tilt above 0, so
    // flag 2 or tilt -5 falls back to a flat mode. A tilt of 200 is held at 89.
    const struct {
        int16_t angle;
        uint16_t perspective;
        int16_t tilt;
        int16_t mode, stored;
    } table[] = {{0, 0, 0, 0, 0},   {360, 0, 0, 1, 0},  {-90, 0, 0, 1, 270}, {45, 0, 60, 1, 45},
                 {720, 0, 0, 1, 0}, {-360, 0, 0, 1, 0}, {0, 1, 60, 2, 0},    {-90, 1, 60, 2, 270},
                 {0, 1, 0, 0, 0},   {30, 1, -5, 1, 30}, {0, 2, 60, 0, 0},    {359, 1, 200, 2, 359}};
    for (const auto& t : table) {
        const gvm_view_record v = record(20000, t.angle, t.perspective, t.tilt);
        EXPECT_EQ(v.mode, t.mode) << t.angle << " " << t.perspective << " " << t.tilt;
        EXPECT_EQ(v.angle, t.stored) << t.angle;
        EXPECT_EQ(v.angle_sin, gvm_geo_sin_deg(t.stored));
        EXPECT_EQ(v.angle_cos, gvm_geo_cos_deg(t.stored));
        if (v.mode == GVM_VIEW_PERSPECTIVE) {
            EXPECT_EQ(v.camera_tilt, std::min<int16_t>(t.tilt, 89));
        } else {
            EXPECT_EQ(v.camera_tilt, 0);
        }
    }
}

TEST_F(Projection, RoundTripsStayWithinAPixel) {
    std::mt19937 rng(38);
    std::uniform_int_distribution<int32_t> off(-6000, 6000);
    std::uniform_int_distribution<int32_t> scales(0, 6);
    const int32_t scale_of[] = {2500, 10000, 40000, 200000, 1000000, 5000000, 50000000};
    ASSERT_EQ(gvm_md_set_perspective(1, 60, 60, 40), 0);
    for (int i = 0; i < 3000; ++i) {
        const int32_t scale = scale_of[scales(rng)];
        const int kind = i % 3;
        // The rotated angle starts at 1 because an angle of 0 would select the north-up mode and
        // its stricter checks.
        const gvm_view_record v = kind == 0   ? record(scale, 0)
                                  : kind == 1 ? record(scale, static_cast<int16_t>(1 + i % 359))
                                              : record(scale, static_cast<int16_t>(i % 360), 1, 60, 400, 360);
        // The offset grows with the scale so that points stay near the screen. At 50000000 the
        // factor is 20000 and the largest offset 120000000, which still fits in 32 bits when added
        // to k_x.
        const int32_t x = k_x + off(rng) * (scale / 2500), y = k_y + off(rng) * (scale / 2500);  // about a screen
        int32_t sx = 0, sy = 0;
        if (gvm_md_project_point(&v, x, y, &sx, &sy) != 0) continue;
        if (sx < -2000 || sx > 2800 || sy < -2000 || sy > 2500) continue;
        int32_t bx = 0, by = 0;
        if (gvm_md_unproject_point(&v, sx, sy, &bx, &by) != 0) continue;
        if (kind == 0) {
            // Projection floors to a pixel and the inverse returns that pixel's south-west corner.
            // With 10 units per pixel, a point 25 east lands in pixel 2 and comes back at 20, 5 to
            // the west.
            EXPECT_LE(bx, x) << "never east";
            EXPECT_LE(by, y) << "never north";
            EXPECT_GT(bx, x - v.units_x) << "at most units per pixel - 1 west";
            EXPECT_GT(by, y - v.units_y) << "at most units per pixel - 1 south";
        } else {
            // Both ways round to whole pixels and the sines are table values:
            // back within two pixels and 1% of the distance from the centre;
            // from scale 2000000 on the rotated inverse multiplies by whole
            // 1024ths of units per pixel (about 10 to 250 of them): 3%.
            int32_t sx2 = 0, sy2 = 0;
            // The error is measured on the screen, not on the map, because in perspective a far
            // pixel covers much more ground than a near one.
            ASSERT_EQ(gvm_md_project_point(&v, bx, by, &sx2, &sy2), 0);
            // Why large rotated scales need more room: 10500 units per pixel, for example, becomes
            // 10 * 1024 = 10240, about 2.5% too small, and the error grows with the distance from
            // the centre.
            const double share = v.mode == GVM_VIEW_ROTATED && scale >= 2000000 ? 0.03 : 0.01;
            const double reach = std::hypot(sx - v.screen_centre_x, sy - v.screen_centre_y) * share;
            const double base = v.mode == GVM_VIEW_PERSPECTIVE ? 3 : 2;
            // For a point 500 pixels from the centre a rotated view may be off by 2 + 5 = 7
            // pixels, or 2 + 15 = 17 at the large scales; perspective starts from 3.
            EXPECT_LE(std::abs(sx2 - sx), base + reach) << "mode " << v.mode << " scale " << scale;
            EXPECT_LE(std::abs(sy2 - sy), base + reach) << "mode " << v.mode << " scale " << scale;
        }
    }
}

TEST_F(Projection, TheRotatedInverseChangesItsArithmeticAt2000000) {
    for (int32_t scale : {1999999, 2000000}) {
        const gvm_view_record v = record(scale, 30);
        for (int32_t sx : {0, 137, 401, 799}) {
            int32_t x = 0, y = 0;
            gvm_md_unproject_point(&v, sx, 100, &x, &y);
            const int64_t p = sx - 400, q = 240 - 100;
            // The sine and cosine are integers in which 1024 stands for 1, so u is the eastward
            // distance in 1024ths of a pixel.
            const int64_t u = q * v.angle_sin + p * v.angle_cos;
            // Above the threshold the whole factor multiplies u directly, so the offset must
            // divide by u without remainder; the 1 stands in for u = 0, where the remainder would
            // divide by zero.
            if (scale >= 2000000) {
                // Units per pixel rounded to a multiple of 1024 first.
                EXPECT_EQ((x - static_cast<int64_t>(v.centre_x)) % (u == 0 ? 1 : u), 0) << sx;
            } else {
                const double exact = static_cast<double>(u) * v.units_x / 1024.0;
                EXPECT_NEAR(static_cast<double>(x) - v.centre_x, exact, 1.0) << sx;
            }
        }
    }
}

TEST_F(Projection, DetailLevelsAndBandsAtEachThreshold) {
    // Each pair of rows brackets a threshold, and the upper bound belongs to the lower step: 450
    // is level 1, 451 level 2. Mode 1 writes only band 1, mode 2 both bands and mode 0 neither, so
    // at 2701 band 0 still shows the 48 and 59 set at 1501. Reordering or removing rows changes
    // what later rows must expect.
    const struct {
        int32_t scale;
        uint16_t detail, mode;
        int16_t end0, value0, end1, value1;
    } table[] = {
        {450, 1, 0, 0, 0, 0, 0},        {451, 2, 1, 0, 0, 48, 57},     {1500, 2, 1, 0, 0, 48, 57},
        {1501, 2, 2, 48, 59, 96, 57},   {2700, 2, 2, 48, 59, 96, 57},  {2701, 3, 1, 48, 59, 48, 60},
        {8500, 3, 1, 48, 59, 48, 60},   {8501, 3, 2, 48, 64, 96, 60},  {15200, 3, 2, 48, 64, 96, 60},
        {15201, 4, 1, 48, 64, 48, 61},  {48000, 4, 1, 48, 64, 48, 61}, {48001, 4, 2, 48, 66, 96, 61},
        {85500, 4, 2, 48, 66, 96, 61},  {85501, 5, 0, 48, 66, 96, 61}, {482400, 5, 0, 48, 66, 96, 61},
        {482401, 6, 0, 48, 66, 96, 61},
    };
    // In order: the fields a band mode does not use keep the last values.
    for (const auto& t : table) {
        // The returned record is not needed; building a perspective record also updates the detail
        // level and bands in the view state.
        record(t.scale, 0, 1, 60);
        const gvm_view_state* st = state();
        EXPECT_EQ(st->detail_level, t.detail) << t.scale;
        EXPECT_EQ(st->bands.mode, t.mode) << t.scale;
        EXPECT_EQ(st->bands.band0_end, t.end0) << t.scale;
        EXPECT_EQ(st->bands.band0_value, t.value0) << t.scale;
        EXPECT_EQ(st->bands.band1_end, t.end1) << t.scale;
        EXPECT_EQ(st->bands.band1_value, t.value1) << t.scale;
    }
}

TEST_F(Projection, AFlatRecordRefusesDetail) {
    record(20000, 0, 1, 60);
    // A copy, since state() points at the live block. Scale 20000 leaves level 4 there, whereas
    // 450 would mean level 1, so a wrongly accepted flat record would show. The copy precedes the
    // flat build, which must not change the detail either.
    const gvm_view_state before = *state();
    const gvm_view_record flat = record(450, 10);
    EXPECT_EQ(gvm_md_set_perspective_detail(ctx.get(), &flat), -1);
    EXPECT_EQ(gvm_md_set_perspective_detail(ctx.get(), nullptr), -1);
    EXPECT_EQ(state()->detail_level, before.detail_level);
    EXPECT_EQ(state()->bands.mode, before.bands.mode);
    EXPECT_EQ(state()->bands.band1_value, before.bands.band1_value);
}

TEST_F(Projection, VisiblePointsAndABadMode) {
    gvm_view_record v = record(10000, 0);
    gvm_point out{-1, -1};
    const gvm_point centre{k_x, k_y};
    // Here 1 means visible and 0 not visible, the reverse of gvm_md_project_point, where 0 is
    // success.
    EXPECT_EQ(gvm_md_project_visible_point(&v, &centre, &out), 1);
    EXPECT_EQ(out.x, 400);
    const gvm_point outside{v.visible.right + 1, k_y};
    EXPECT_EQ(gvm_md_project_visible_point(&v, &outside, &out), 0);
    v.mode = 3;
    int32_t sx = 5, sy = 6;
    EXPECT_EQ(gvm_md_project_point(&v, k_x, k_y, &sx, &sy), -1);
    EXPECT_EQ(gvm_md_unproject_point(&v, 1, 1, &sx, &sy), -1);
    EXPECT_EQ(sx, 5) << "nothing written";
    EXPECT_EQ(sy, 6);
}

// Camera values the system never sets, coordinates at the 32-bit limits and
// the rows on and above the horizon: answers without a division by zero or
// an overflow (the sanitizers watch).
TEST_F(Projection, CameraLimitsHorizonAndExtremeCoordinates) {
    // Tilts and fields of view outside the usable range are included on purpose; the setter has to
    // bring them to at most 89 and to 2 through 170.
    const struct {
        int16_t tilt, fov;
    } cameras[] = {{60, 0}, {60, 1}, {180, 60}, {89, 170}, {1, 2}, {300, 400}, {45, -20}};
    for (const auto& cam : cameras) {
        // Puts the same values in place before each camera, so that nothing of the previous one
        // carries over.
        ASSERT_EQ(gvm_md_set_perspective(0, 0, 60, 0), 0);
        ASSERT_EQ(gvm_md_set_perspective(1, cam.tilt, cam.fov, 40), 0);
        uint32_t on = 0;
        uint16_t tilt = 0, fov = 0, trim = 0;
        gvm_md_get_perspective(&on, &tilt, &fov, &trim);
        EXPECT_LE(tilt, 89);
        EXPECT_GE(fov, 2);
        EXPECT_LE(fov, 170);
        for (int32_t cx : {k_x, INT32_MAX, INT32_MIN, 0}) {
            const gvm_view_record v = record(5000000, 33, 1, cam.tilt, 400, 360, cx, opposite(cx));
            // A focal value of 0 would lose the sign and could end up as a divisor.
            EXPECT_LT(v.focal, 0);
            int horizon_rows = 0;
            for (int32_t row = 0; row < 480; row += 7) {
                int32_t x = 11, y = 12;
                if (gvm_md_unproject_point(&v, 400, row, &x, &y) != 0) {
                    ++horizon_rows;
                    EXPECT_EQ(x, 11) << "nothing written above the horizon";
                    EXPECT_EQ(y, 12);
                }
            }
            for (int32_t px : {INT32_MAX, INT32_MIN, 0, -1}) {
                // The results have no expected values; the calls only have to get through the
                // arithmetic.
                int32_t sx = 0, sy = 0;
                gvm_md_project_point(&v, px, opposite(px), &sx, &sy);
                gvm_md_project_point_precise(&v, px, px, &sx, &sy);
            }
            (void)horizon_rows;
        }
    }
    // A steep camera puts the horizon on the screen (row 166 for a tilt of
    // 80 degrees): the rows on and above it have no map point.
    ASSERT_EQ(gvm_md_set_perspective(1, 80, 60, 40), 0);
    const gvm_view_record v = record(10000, 0, 1, 80, 400, 360);
    int above = 0, below = 0;
    for (int32_t row = 0; row < 480; ++row) {
        int32_t x = 0, y = 0;
        (gvm_md_unproject_point(&v, 400, row, &x, &y) == 0 ? below : above)++;
    }
    EXPECT_GT(above, 0);
    EXPECT_GT(below, 0);
    for (int16_t angle : {0, 90, 271}) {
        for (int32_t c : {INT32_MAX, INT32_MIN}) {
            // The centre and the projected point sit at opposite ends of the range: 2147483647
            // against -2147483647 is a difference of 4294967294, too wide for 32 bits. The angles
            // cover the north-up and the rotated arithmetic.
            const gvm_view_record f = record(102400000, angle, 0, 0, 400, 240, c, c);
            int32_t sx = 0, sy = 0, x = 0, y = 0;
            gvm_md_project_point(&f, opposite(c), opposite(c), &sx, &sy);
            // The screen position is taken from the limits of 16 bits, far outside the screen, to
            // make the products in the inverse large.
            gvm_md_unproject_point(&f, 32767, -32768, &x, &y);
        }
    }
}

}  // namespace
}  // namespace view_test
