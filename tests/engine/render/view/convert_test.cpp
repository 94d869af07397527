// Screen and map conversion from the twelve view values, segment projection
// and clipping, and the screens' polylines.
#include "engine/render/view/view_convert.h"
#include "view_fixture.h"

namespace view_test {
namespace {

class Convert : public SurfaceTest {
  protected:
    // Both views look at the same world point with the same scale value, but that point sits at
    // row 240 in the flat view and lower, at row 360, in the tilted one.
    gvm_md_view_args flat{k_x, k_y, 0, 0, 799, 479, 400, 240, 10000, 0, 0, 0};
    gvm_md_view_args persp{k_x, k_y, 0, 0, 799, 479, 400, 360, 10000, 1, 60, 0};
    void SetUp() override {
        SurfaceTest::SetUp();
        ASSERT_EQ(gvm_md_set_perspective(1, 60, 60, 40), 0);
    }
};

// Converting to a pixel and back gives the pixel's lower corner, so the result may fall short of
// the start by less than one pixel's units but never exceed it. The precise and record-based
// variants must agree with the plain ones.
TEST_F(Convert, ThereAndBackNorthUp) {
    gvm_view_record v{};
    gvm_md_view_of_args(&flat, &v);
    // Negative offsets matter because rounding toward zero, instead of down, could return a point
    // beyond the original on that side of the centre.
    for (int32_t d : {0, 1, 5, 17, 1000, -1, -13, -999}) {
        const int32_t x = k_x + d * 7, y = k_y - d * 3;
        int16_t sx = 0, sy = 0;
        ASSERT_EQ(gvm_md_world_to_screen(&flat, x, y, &sx, &sy), 0);
        int32_t bx = 0, by = 0;
        ASSERT_EQ(gvm_md_screen_to_world(&flat, sx, sy, &bx, &by), 0);
        EXPECT_LE(bx, x);
        EXPECT_LE(by, y);
        EXPECT_GT(bx, x - v.units_x);
        EXPECT_GT(by, y - v.units_y);
        int32_t px = 0, py = 0;
        ASSERT_EQ(gvm_md_screen_to_world_precise(&flat, sx, sy, &px, &py), 0);
        EXPECT_EQ(px, bx);
        int16_t qx = 0, qy = 0;
        ASSERT_EQ(gvm_md_world_to_screen_precise(&flat, x, y, &qx, &qy), 0);
        EXPECT_EQ(qx, sx);
        EXPECT_EQ(gvm_md_view_world_to_screen(&v, x, y, &qx, &qy), 0);
        EXPECT_EQ(qy, sy);
    }
}

// A failed conversion still writes a pixel, (1598, -479) for this 799 by 479 rectangle, so it lies
// well outside the screen even if the result code is ignored.
TEST_F(Convert, APointBehindTheCameraGetsTheFarOutsidePixel) {
    int16_t sx = 0, sy = 0;
    gvm_view_record v{};
    gvm_md_view_of_args(&persp, &v);
    ASSERT_EQ(v.mode, GVM_VIEW_PERSPECTIVE);
    const int32_t behind = k_y - 2000 * v.units_y;
    EXPECT_EQ(gvm_md_world_to_screen(&persp, k_x, behind, &sx, &sy), -1);
    EXPECT_EQ(sx, static_cast<int16_t>(2 * 799));
    EXPECT_EQ(sy, static_cast<int16_t>(0 - 479));
    EXPECT_EQ(gvm_md_world_to_screen_precise(&persp, k_x, behind, &sx, &sy), -1);
    EXPECT_EQ(gvm_md_world_to_screen(&persp, k_x, k_y, &sx, &sy), 0);
    EXPECT_EQ(sx, 400);
    EXPECT_EQ(sy, 360);
    int32_t x = 0, y = 0;
    EXPECT_EQ(gvm_md_screen_to_world(&persp, 400, 360, &x, &y), 0);
    // The way back is held to within one pixel's units on either side.
    EXPECT_NEAR(x, k_x, v.units_x);
    EXPECT_NEAR(y, k_y, v.units_y);
}

TEST_F(Convert, SegmentsInTheFlatView) {
    gvm_view_record v{};
    gvm_md_view_of_args(&flat, &v);
    // Nonzero starts make the clearing on failure visible, and the OR is zero only if all four
    // outputs are.
    int32_t a = 9, b = 9, c = 9, d = 9;
    // Both ends off the left side.
    EXPECT_EQ(
        gvm_md_project_segment(&flat, k_x - 900 * v.units_x, k_y, k_x - 500 * v.units_x, k_y + 50, &a, &b, &c, &d), -1);
    EXPECT_EQ(a | b | c | d, 0) << "outputs cleared";
    // Across the whole screen: clipped to the rectangle.
    ASSERT_EQ(gvm_md_project_segment(&flat, k_x - 900 * v.units_x, k_y, k_x + 900 * v.units_x, k_y, &a, &b, &c, &d), 0);
    EXPECT_EQ(a, 0);
    // The right edge is inclusive, so the clipped segment ends on column 799.
    EXPECT_EQ(c, 799);
    EXPECT_EQ(b, 240);
    double x0 = -10, y0 = 5, x1 = 20, y1 = 5;
    // Clips in place and returns 1 when something remains, unlike the projection, which returns 0
    // for success. Row 5 lies inside the box, so only x moves, from -10..20 to 0..10. The next
    // call works on that shortened segment.
    EXPECT_EQ(gvm_md_clip_segment(&x0, &y0, &x1, &y1, 0, 0, 10, 10), 1);
    EXPECT_DOUBLE_EQ(x0, 0);
    EXPECT_DOUBLE_EQ(x1, 10);
    EXPECT_EQ(gvm_md_clip_segment(&x0, &y0, &x1, &y1, 20, 20, 30, 30), 0);
}

TEST_F(Convert, SegmentsInThePerspectiveView) {
    gvm_view_record v{};
    gvm_md_view_of_args(&persp, &v);
    int32_t near_x = 0, near_row = 0;
    // Finds the screen row of the ground's near edge, the expected place for an end that has to be
    // pulled forward.
    gvm_md_ground_to_screen(&v, 0, v.ground.top, &near_x, &near_row);
    const int32_t behind = k_y - 2000 * v.units_y, ahead = k_y + 100 * v.units_y;
    int32_t a = 0, b = 0, c = 0, d = 0;
    ASSERT_EQ(gvm_md_project_segment(&persp, k_x, behind, k_x, ahead, &a, &b, &c, &d), 0);
    EXPECT_EQ(b, near_row) << "the end behind the camera moves onto the bottom row's depth";
    EXPECT_EQ(a, 400);
    EXPECT_LT(d, 360);
    // The same segment reversed: the moved end stays in its own position, so direction is kept.
    ASSERT_EQ(gvm_md_project_segment(&persp, k_x, ahead, k_x, behind, &a, &b, &c, &d), 0);
    EXPECT_EQ(d, near_row);
    // With both ends behind the camera there is nothing left to pull forward.
    EXPECT_EQ(gvm_md_project_segment(&persp, k_x, behind, k_x + 10, behind - 10, &a, &b, &c, &d), -1);
}

// Points are x, y pairs and pixels are addressed as row * 800 + column. The colour has red in its
// low byte, so 0x0000FF becomes 0xF800 in RGB565.
TEST_F(Convert, AScreenPolylineIsDrawnOnItsSlot) {
    std::fill_n(pixels(2), 800 * 480, 0xFFFF);
    const int32_t pts[] = {100, 100, 300, 100, 300, 200};
    EXPECT_EQ(gvm_md_draw_screen_polyline(0x0000FF, -1, 5, 0, pts, 3, 2), 0);
    EXPECT_EQ(pixels(2)[100 * 800 + 200], 0xF800) << "red on the first segment";
    EXPECT_EQ(pixels(2)[150 * 800 + 300], 0xF800) << "and the second";
    EXPECT_EQ(pixels(2)[300 * 800 + 200], 0xFFFF);
    // Fewer than two points, or a null list, still counts as success.
    EXPECT_EQ(gvm_md_draw_screen_polyline(0x0000FF, -1, 5, 0, pts, 1, 2), 0);
    EXPECT_EQ(gvm_md_draw_screen_polyline(0x0000FF, -1, 5, 0, nullptr, 3, 2), 0);
}

}  // namespace
}  // namespace view_test
