// The gesture recogniser over strokes drawn in code (straight strokes by
// their chord, circles by their side, a check mark, the tiny box), the
// stroke buffer's limit, and what the gesture screen does with each code:
// the volume and zoom limits, the home gesture without a home place, a
// route gesture's points.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "device/customer/customer.h"
#include "engine/base/records/app_records.h"
#include "hmi/layout/layout.h"
#include "hmi/screens/map/extras/gestures.h"
#include "hmi/screens/screen_hooks.h"
#include "hmi/toolkit/app_context.h"

namespace {

// Turns simple geometry into strokes, feeds them point by point into the global stroke buffer, and
// checks which code the recogniser gives and what carrying it out changes. Drawing starts the
// buffer afresh, and recognising or carrying out then works on whatever it holds. The fixture
// replaces the global context, display size, address store and volume procedures for the length of
// a test and puts the old ones back afterwards. The device's volume is this variable, which the
// replaced procedures read and write.
uint32_t g_device_volume = 0;

struct point {
    double x, y;
};

// A stroke through the corner points, a point every `step` pixels.
std::vector<point> polyline(std::vector<point> corners, double step = 4) {
    // Only the first corner is stored up front; each segment then adds its points after the start,
    // so no corner appears twice. The list of corners must not be empty.
    std::vector<point> out{corners.front()};
    for (size_t i = 1; i < corners.size(); ++i) {
        const point a = corners[i - 1], b = corners[i];
        const double length = std::hypot(b.x - a.x, b.y - a.y);
        // At least one point per segment, so that a segment shorter than the step still reaches
        // its end. A length of 69 with a step of 4 gives 17 points.
        const int n = std::max(1, static_cast<int>(length / step));
        // Interpolating by k / n puts the last point exactly on the corner, which the rows testing
        // a chord of 69 against 70 depend on.
        for (int k = 1; k <= n; ++k) out.push_back({a.x + (b.x - a.x) * k / n, a.y + (b.y - a.y) * k / n});
    }
    return out;
}

// A circle of `side` pixels from its rightmost point, counter-clockwise as
// seen on the screen (sign 1) or clockwise (-1), 360 degrees less `gap`.
std::vector<point> circle(double side, int sign, double gap = 30) {
    std::vector<point> out;
    const double r = side / 2, cx = 300, cy = 200;
    // Five degrees a point up to 330 gives 67 points. The stroke stays open, yet it passes 0, 90,
    // 180 and 270 degrees, so its bounding box still has the full side.
    for (double t = 0; t <= 360 - gap; t += 5) {
        const double a = sign * t * 3.14159265358979 / 180;
        // Screen y grows downwards, so the sine is subtracted to make a positive angle run
        // counter-clockwise to the eye.
        out.push_back({cx + r * std::cos(a), cy - r * std::sin(a)});
    }
    return out;
}

// Starting the stroke drops the previous one, so calls in a row do not mix. The stroke needs at
// least one point, and coordinates are rounded to whole pixels.
void draw(const std::vector<point>& stroke) {
    gvm_hmi_gesture_start_stroke(static_cast<int32_t>(std::lround(stroke[0].x)),
                                 static_cast<int32_t>(std::lround(stroke[0].y)));
    for (size_t i = 1; i < stroke.size(); ++i)
        gvm_hmi_gesture_add_point(static_cast<int32_t>(std::lround(stroke[i].x)),
                                  static_cast<int32_t>(std::lround(stroke[i].y)));
}

class Gestures : public ::testing::Test {
  protected:
    std::unique_ptr<gvm_app_context> ctx = std::make_unique<gvm_app_context>();
    std::unique_ptr<gvm_settings> settings = std::make_unique<gvm_settings>();
    std::unique_ptr<gvm_nav_state> nav = std::make_unique<gvm_nav_state>();
    // Room for four address records of 88 bytes, all zero, which the tests use as places not yet
    // set.
    std::vector<uint8_t> places = std::vector<uint8_t>(4 * 88, 0);
    gvm_app_context* before = nullptr;
    gvm_screen_hooks hooks_before{};
    gvm_customer_procs procs_before{};
    decltype(gvm_hmi_layout_set().DisplayLayout) display_before{};

    void SetUp() override {
        before = gvm_hmi_get_app_context();
        ctx->settings = settings.get();
        ctx->nav = nav.get();
        ctx->car = &nav->car;
        gvm_hmi_set_app_context(ctx.get());
        display_before = gvm_hmi_layout_set().DisplayLayout;
        display(800, 480);
        hooks_before = gvm_hmi_screen_hooks();
        // Works on a copy of the current hooks, so that all but the address store stay as they
        // were.
        gvm_screen_hooks h = hooks_before;
        static Gestures* self = nullptr;
        // The hook captures nothing and reaches the fixture through this static pointer. Each test
        // has a new fixture object, so the pointer must be set again every time or it would refer
        // to a destroyed one.
        self = this;
        h.address_store = [] {
            gvm_address_store a;
            a.places = self->places.data();
            return a;
        };
        gvm_hmi_set_screen_hooks(h);
        // Saved before the two volume entries are overwritten in place, so that TearDown can put
        // the whole table back.
        procs_before = gvm_hmi_customer();
        gvm_hmi_customer().get_volume = [](int) { return g_device_volume; };
        gvm_hmi_customer().set_volume = [](uint32_t v) {
            g_device_volume = v;
            return 1;
        };
    }
    void TearDown() override {
        gvm_hmi_customer() = procs_before;
        gvm_hmi_set_screen_hooks(hooks_before);
        gvm_hmi_layout_set().DisplayLayout = display_before;
        gvm_hmi_set_app_context(before);
    }
    static void display(int w, int h) {
        gvm_hmi_layout_set().DisplayLayout.width = static_cast<int16_t>(w);
        gvm_hmi_layout_set().DisplayLayout.height = static_cast<int16_t>(h);
    }
    // Fills record k, which starts at byte 88 * k: x at offset 0, y at 4 and the UTF-16 name from
    // 8. The terminator is not copied, so the name relies on the record being zero beforehand and
    // must leave room for a zero after it.
    void set_place(int k, int32_t x, int32_t y, const char16_t* name) {
        uint8_t* r = places.data() + 88 * k;
        std::memcpy(r, &x, 4);
        std::memcpy(r + 4, &y, 4);
        std::memcpy(r + 8, name, 2 * std::char_traits<char16_t>::length(name));
    }
};

TEST_F(Gestures, StrokesAndTheirCodes) {
    struct row {
        const char* what;
        int w, h;  // the display
        std::vector<point> stroke;
        int32_t code;
    };
    // The pairs 69 and 70, and 59 and 60, sit on either side of the smallest accepted chord and
    // circle at 480 by 272. Below them the stroke is unknown, not too small.
    const row rows[] = {
        {"one point", 800, 480, {{100, 100}}, GVM_GESTURE_TOO_SMALL},
        {"a tiny box", 800, 480, polyline({{100, 100}, {170, 140}}), GVM_GESTURE_TOO_SMALL},
        {"right, chord 69", 480, 272, polyline({{100, 100}, {169, 100}}), GVM_GESTURE_UNKNOWN},
        {"right, chord 70", 480, 272, polyline({{100, 100}, {170, 100}}), GVM_GESTURE_VOLUME_UP},
        {"right, four points", 800, 480, {{100, 100}, {150, 101}, {200, 102}, {250, 103}}, GVM_GESTURE_VOLUME_UP},
        {"left", 800, 480, polyline({{400, 200}, {200, 205}}), GVM_GESTURE_VOLUME_DOWN},
        {"down", 800, 480, polyline({{300, 100}, {305, 300}}), GVM_GESTURE_ZOOM_OUT},
        {"up", 800, 480, polyline({{300, 300}, {296, 100}}), GVM_GESTURE_ZOOM_IN},
        {"check mark", 800, 480, polyline({{100, 100}, {160, 160}, {280, 40}}), GVM_GESTURE_RETURN_TRIP},
        {"counter-clockwise, side 59", 480, 272, circle(59, 1), GVM_GESTURE_UNKNOWN},
        {"counter-clockwise, side 60", 480, 272, circle(60, 1), GVM_GESTURE_HOME},
        {"clockwise, side 59", 480, 272, circle(59, -1), GVM_GESTURE_UNKNOWN},
        {"clockwise, side 60", 480, 272, circle(60, -1), GVM_GESTURE_OFFICE},
        {"counter-clockwise, large", 800, 480, circle(200, 1), GVM_GESTURE_HOME},
        {"clockwise, large", 800, 480, circle(200, -1), GVM_GESTURE_OFFICE},
        {"a zigzag", 800, 480, polyline({{100, 100}, {200, 200}, {300, 100}, {400, 200}, {200, 150}}),
         GVM_GESTURE_UNKNOWN},
    };
    for (const row& r : rows) {
        // The size is set for every row, because the rows change between two displays and the
        // limits being tested belong to the smaller one.
        display(r.w, r.h);
        draw(r.stroke);
        EXPECT_EQ(gvm_hmi_gesture_recognise(), r.code) << r.what;
    }
}

TEST_F(Gestures, DirectionsOfLines) {
    // Angles grow clockwise on the screen: right is near 0, down 90, left near 180, up 270. One
    // pixel in 20 is about 2.86 degrees, expected as 2; to the left the result is 178, which fits
    // taking the whole 2 from 180.
    const gvm_stroke_point right[] = {{0, 0}, {10, 0}, {20, 1}};
    const gvm_stroke_point down[] = {{5, 0}, {5, 10}, {5, 20}};
    const gvm_stroke_point up[] = {{5, 20}, {5, 10}, {5, 0}};
    const gvm_stroke_point left[] = {{20, 0}, {10, 0}, {0, 1}};
    EXPECT_EQ(gvm_hmi_gesture_direction(right, 3), 2);
    EXPECT_EQ(gvm_hmi_gesture_direction(down, 3), 90);
    EXPECT_EQ(gvm_hmi_gesture_direction(up, 3), 270);
    EXPECT_EQ(gvm_hmi_gesture_direction(left, 3), 178);
    // A single point has no direction, and -1 lies outside the range of angles.
    EXPECT_EQ(gvm_hmi_gesture_direction(right, 1), -1);
}

TEST_F(Gestures, TheStrokeKeepsItsFirst1025PointsAndTellsADrag) {
    gvm_hmi_gesture_start_stroke(10, 10);
    gvm_hmi_gesture_add_point(10, 10);
    EXPECT_EQ(gvm_hmi_stroke().count, 1) << "the same point twice is one";
    EXPECT_EQ(gvm_hmi_gesture_is_drag(), 0);
    // This point is 19 across and 18 down from the start, about 26 in a straight line, so the
    // limit of 20 applies to each axis and not to the distance.
    gvm_hmi_gesture_add_point(29, 28);
    EXPECT_EQ(gvm_hmi_gesture_is_drag(), 0) << "19 pixels";
    gvm_hmi_gesture_add_point(10, 30);
    EXPECT_EQ(gvm_hmi_gesture_is_drag(), 1) << "20 pixels down";
    for (int i = 0; i < 2000; ++i) gvm_hmi_gesture_add_point(100 + i, 100);
    EXPECT_EQ(gvm_hmi_stroke().count, GVM_STROKE_POINTS);
    // Three points are in the buffer before the loop, so index 3 holds x = 100 and the last index,
    // 1024, holds 1121. Points past the limit are dropped and overwrite nothing.
    EXPECT_EQ(gvm_hmi_stroke().points[GVM_STROKE_POINTS - 1].x, 100 + GVM_STROKE_POINTS - 4);
}

TEST_F(Gestures, VolumeAndZoomStopAtTheirLimits) {
    struct row {
        const char* what;
        std::vector<point> stroke;
        uint32_t volume_before;
        int16_t level_before;
        uint32_t volume_after;
        int16_t level_after;
        const char16_t* said;  // null: the alert sound
    };
    const std::vector<point> right = polyline({{100, 200}, {400, 200}}), left = polyline({{400, 200}, {100, 200}});
    const std::vector<point> up = polyline({{300, 400}, {300, 100}}), down = polyline({{300, 100}, {300, 400}});
    // One volume step is 6553: 30000 becomes 36553 or 23447, while 60000 is held at 65535 and 3000
    // at 0. The alert marks arrival at a limit, so going from level 1 to 0 or from 11 to 12 still
    // changes the level but is not spoken.
    const row rows[] = {
        {"volume up", right, 30000, 5, 36553, 5, u"音量增大"},
        {"volume up at 60000", right, 60000, 5, 65535, 5, nullptr},
        {"volume down", left, 30000, 5, 23447, 5, u"音量减小"},
        {"volume down at 3000", left, 3000, 5, 0, 5, nullptr},
        {"zoom in", up, 100, 5, 100, 4, u"地图放大"},
        {"zoom in at level 1", up, 100, 1, 100, 0, nullptr},
        {"zoom in at level 0", up, 100, 0, 100, 0, nullptr},
        {"zoom out", down, 100, 5, 100, 6, u"地图缩小"},
        {"zoom out at level 11", down, 100, 11, 100, 12, nullptr},
    };
    for (const row& r : rows) {
        g_device_volume = r.volume_before;
        settings->scale_level = r.level_before;
        draw(r.stroke);
        gvm_hmi_gesture_carry_out();
        EXPECT_EQ(g_device_volume, r.volume_after) << r.what;
        // The settings take the new volume only when it changed. The zoom rows leave it alone and
        // so expect the 0 set at the end of the previous row.
        EXPECT_EQ(static_cast<uint32_t>(settings->volume), r.volume_before == r.volume_after ? 0u : r.volume_after)
            << r.what;
        EXPECT_EQ(settings->scale_level, r.level_after) << r.what;
        const gvm_gesture_view v = gvm_hmi_gesture_view();
        EXPECT_EQ(v.clip, r.said == nullptr) << r.what;
        if (r.said) {
            // A missing text is compared as an empty string, so it fails the check instead of
            // building a string from null.
            EXPECT_EQ(std::u16string(v.spoken ? v.spoken : u""), r.said) << r.what;
        }
        settings->volume = 0;
    }
}

TEST_F(Gestures, VolumeWhileMutedChangesNothing) {
    settings->mute = 1;
    g_device_volume = 30000;
    draw(polyline({{100, 200}, {400, 200}}));
    gvm_hmi_gesture_carry_out();
    EXPECT_EQ(g_device_volume, 30000u);
    // The gesture is still recognised while muted; only its effect, the spoken text and the alert
    // are left out.
    EXPECT_EQ(gvm_hmi_gesture_view().code, GVM_GESTURE_VOLUME_UP);
    EXPECT_EQ(gvm_hmi_gesture_view().spoken, nullptr);
    EXPECT_FALSE(gvm_hmi_gesture_view().clip);
}

TEST_F(Gestures, RouteGesturesNeedTheirPlaces) {
    // Without a home place: nothing pending, nothing planned.
    draw(circle(200, 1));
    gvm_hmi_gesture_carry_out();
    EXPECT_EQ(gvm_hmi_gesture_view().code, GVM_GESTURE_HOME);
    EXPECT_EQ(gvm_hmi_gesture_view().pending, 0);
    EXPECT_EQ(std::u16string(gvm_hmi_gesture_view().spoken), u"无法执行,请先设置家的地址");
    // With nothing pending, running the route just leads to the main map and the destination stays
    // unset.
    EXPECT_EQ(gvm_hmi_gesture_run_route(), GVM_SCREEN_MAIN_MAP);
    EXPECT_EQ(settings->dest.set, 0);
    // With the office: pending.
    set_place(1, 410610000, 81170000, u"公司");
    draw(circle(200, -1));
    gvm_hmi_gesture_carry_out();
    EXPECT_EQ(gvm_hmi_gesture_view().code, GVM_GESTURE_OFFICE);
    EXPECT_EQ(gvm_hmi_gesture_view().pending, 1);
    // The return trip needs both ends of a route.
    draw(polyline({{100, 100}, {160, 160}, {280, 40}}));
    gvm_hmi_gesture_carry_out();
    EXPECT_EQ(gvm_hmi_gesture_view().code, GVM_GESTURE_RETURN_TRIP);
    EXPECT_EQ(gvm_hmi_gesture_view().pending, 0);
    settings->start.set = settings->dest.set = 1;
    // Nothing is drawn again: the check mark is still in the stroke buffer, and only the two route
    // ends set above make the difference.
    gvm_hmi_gesture_carry_out();
    EXPECT_EQ(gvm_hmi_gesture_view().pending, 1);
}

}  // namespace
