// The gesture recogniser: the stroke buffer, the capture loop that reads
// the pen while a stroke is drawn, and the classifier of the stroke by the
// directions of its quarters.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>

#include "hmi/layout/layout.h"
#include "hmi/screens/map/extras/gestures.h"
#include "hmi/toolkit/app_context.h"
#include "hmi/toolkit/config_values.h"
#include "platform/platform.h"

namespace {

// The recogniser: the main window whose pen messages the capture reads.
struct gesture_base {
    // The recogniser is deleted through a pointer to this base, so the destructor must be virtual;
    // it also makes the type polymorphic, which the dynamic_cast in window_of needs.
    virtual ~gesture_base() = default;
};
struct gesture_recogniser final : gesture_base {
    explicit gesture_recogniser(void* w) : window(w) {}
    // Borrowed: destroying the recogniser leaves the window alone.
    void* window;
};

// Owned here and null when there is none. The stroke buffer below does not depend on it and
// outlives it.
gesture_base* g_recogniser = nullptr;
gvm_stroke g_stroke{};

// How long the capture waits for the pen between its tests.
constexpr uint32_t k_poll_ms = 10;
// Degrees per radian, for the result of atan.
constexpr double k_degrees = 57.29577951471995;

uint32_t now_ms() { return gvm_sys_get_tick_count(); }

// Null when there is no recogniser as well as when it was created with a null window; the capture
// ends at once in both cases.
void* window_of() {
    auto* r = dynamic_cast<gesture_recogniser*>(g_recogniser);
    return r ? r->window : nullptr;
}

bool in(int32_t a, int32_t low, int32_t high) { return a >= low && a <= high; }
// Rightward lies around 0 degrees, so its range is split in two: 0 to 40 and 320 up to 360.
bool right_ward(int32_t a) { return a <= 40 || a >= 320; }
// The remainder of a negative number is negative in C++, hence the second step: -90 becomes 270.
int32_t mod360(int32_t a) { return ((a % 360) + 360) % 360; }

// The four quarter directions: true when they pass as a circle the one way
// (sign 1: counter-clockwise, each step turning down in degrees) or the
// other; the total turn out.
bool circle_turns(const int32_t (&a)[4], int sign, int32_t* total) {
    bool wrapped = false;
    *total = 0;
    for (int i = 0; i < 3; ++i) {
        const int32_t step = mod360(sign > 0 ? a[i] - a[i + 1] : a[i + 1] - a[i]);
        // More than half a turn one way is really a turn the other way, so the stroke is no circle
        // of this sign.
        if (step > 180) return false;
        const bool against = sign > 0 ? a[i + 1] >= a[i] : a[i + 1] <= a[i];
        if (against) {
            // Passing 0 degrees makes the numbers jump once, and only one such jump is allowed.
            // Counter-clockwise 90, 0, 270, 180 jumps between 0 and 270 and gives a total of 270.
            // Equal neighbours count as a jump too.
            if (wrapped) return false;
            wrapped = true;
        }
        // Once past half a turn the total is frozen: three steps of 130 would otherwise come out
        // as 390, that is 30, instead of staying at 260.
        if (*total <= 180) *total = mod360(sign > 0 ? a[0] - a[i + 1] : a[i + 1] - a[0]);
    }
    return true;
}

// The check mark: quarters of 0..90 degrees, then as many or more of
// 270..360.
bool check_mark(const int32_t (&a)[4]) {
    // k counts the leading downward quarters. 60, 300, 310, 305 gives k = 1 and passes with three
    // rising quarters; 60, 60, 60, 300 fails, the rising part being shorter. All four of one kind
    // is no check mark.
    int k = 0;
    while (k < 4 && a[k] <= 90) ++k;
    if (k == 0 || k == 4) return false;
    for (int i = 0; i < k; ++i)
        if (a[i] < 0) return false;
    for (int i = k; i < 4; ++i)
        if (!in(a[i], 270, 360)) return false;
    return 4 - k >= k;
}

// Takes the point count, the four quarter directions and the overall direction d. The tests run
// from strict to loose and the first match wins, so their order is part of the result.
int32_t classify(int32_t n, const int32_t (&a)[4], int32_t d) {
    const gvm_stroke_point* p = g_stroke.points;
    int32_t min_x = p[0].x, max_x = p[0].x, min_y = p[0].y, max_y = p[0].y;
    for (int32_t i = 1; i < n; ++i) {
        min_x = std::min(min_x, p[i].x);
        max_x = std::max(max_x, p[i].x);
        min_y = std::min(min_y, p[i].y);
        max_y = std::max(max_y, p[i].y);
    }
    const int32_t w = max_x - min_x, h = max_y - min_y;
    const auto& D = gvm_hmi_layout_set().DisplayLayout;
    // Both sides must be small: a long level stroke has hardly any height and still counts.
    if (w < D.width / 10 && h < D.height / 10) return GVM_GESTURE_TOO_SMALL;
    const double dx = static_cast<double>(p[n - 1].x) - p[0].x, dy = static_cast<double>(p[n - 1].y) - p[0].y;
    // The distance from start to end, not the length drawn. A closed circle has a short one, so
    // circles are judged by their bounding box instead.
    const auto chord = static_cast<int32_t>(std::sqrt(dx * dx + dy * dy));
    const bool short_chord = chord < GVM_GESTURE_MIN_CHORD;
    // Too few points for quarters, so d alone decides. After the right, left and down ranges, 221
    // to 319 is left for up.
    if (n < 5) {
        if (short_chord) return GVM_GESTURE_UNKNOWN;
        if (right_ward(d)) return GVM_GESTURE_VOLUME_UP;
        if (in(d, 140, 220)) return GVM_GESTURE_VOLUME_DOWN;
        if (in(d, 41, 139)) return GVM_GESTURE_ZOOM_OUT;
        return GVM_GESTURE_ZOOM_IN;
    }
    const auto all = [&](auto test) { return std::all_of(std::begin(a), std::end(a), test); };
    const auto unless_short = [&](int32_t code) { return short_chord ? GVM_GESTURE_UNKNOWN : code; };
    if (all(right_ward)) return unless_short(GVM_GESTURE_VOLUME_UP);
    if (all([](int32_t x) { return in(x, 140, 220); })) return unless_short(GVM_GESTURE_VOLUME_DOWN);
    if (all([](int32_t x) { return in(x, 40, 140); })) return unless_short(GVM_GESTURE_ZOOM_OUT);
    if (all([](int32_t x) { return in(x, 220, 320); })) return unless_short(GVM_GESTURE_ZOOM_IN);
    // Must precede the circles: 80, 60, 300, 280 is a check mark but also turns steadily
    // counter-clockwise by 160 degrees, enough for one.
    if (check_mark(a)) return unless_short(GVM_GESTURE_RETURN_TRIP);
    int32_t total = 0;
    const bool big = std::min(w, h) >= GVM_GESTURE_MIN_CIRCLE;
    // A stroke that turns like a circle but is too small or turns too little ends as unknown; the
    // looser tests below do not get it.
    if (circle_turns(a, 1, &total)) return big && total >= 140 ? GVM_GESTURE_HOME : GVM_GESTURE_UNKNOWN;
    if (circle_turns(a, -1, &total)) return big && total >= 140 ? GVM_GESTURE_OFFICE : GVM_GESTURE_UNKNOWN;
    if (in(d, 40, 140)) return GVM_GESTURE_ZOOM_OUT;
    if (in(d, 220, 320)) return GVM_GESTURE_ZOOM_IN;
    // The last resort for an uneven stroke: it counts as down if no point lies above the one
    // before it, as up if none lies below.
    bool down = true, up = true;
    for (int32_t i = 1; i < n; ++i) {
        if (p[i].y < p[i - 1].y) down = false;
        if (p[i].y > p[i - 1].y) up = false;
    }
    if (down) return GVM_GESTURE_ZOOM_OUT;
    if (up) return GVM_GESTURE_ZOOM_IN;
    return GVM_GESTURE_UNKNOWN;
}

// One pen message of the capture; true when it ended the stroke.
bool take_pen_message(const plat_msg& m) {
    if (m.message == PLAT_WM_LBUTTONUP) {
        // The release was already taken off the queue, so it is passed on for the window to see.
        // Its position is not added to the stroke.
        plat_dispatch_message(&m);
        return true;
    }
    if (m.message == PLAT_WM_LBUTTONDOWN || m.message == PLAT_WM_MOUSEMOVE)
        gvm_hmi_gesture_add_point(plat_lparam_x(m.lparam), plat_lparam_y(m.lparam));
    return false;
}

}  // namespace

gvm_stroke& gvm_hmi_stroke() { return g_stroke; }

// Has to run at pen down, before the capture, which measures the holding time from pen_down_ms and
// adds its points behind this first one.
void gvm_hmi_gesture_start_stroke(int32_t x, int32_t y) {
    std::fill(g_stroke.points, g_stroke.points + GVM_STROKE_POINTS - 1, gvm_stroke_point{0, 0});
    g_stroke.count = 0;
    g_stroke.pen_down_ms = now_ms();
    g_stroke.points[0] = {x, y};
    g_stroke.count = 1;
}

void gvm_hmi_gesture_add_point(int32_t x, int32_t y) {
    const int16_t n = g_stroke.count;
    // A full buffer keeps the start of the stroke and drops what follows.
    if (n >= GVM_STROKE_POINTS || n < 0) return;
    // A resting pen adds nothing, so neighbouring points always differ.
    if (n > 0 && g_stroke.points[n - 1].x == x && g_stroke.points[n - 1].y == y) return;
    g_stroke.points[n] = {x, y};
    g_stroke.count = static_cast<int16_t>(n + 1);
}

// Replaces an earlier recogniser. If memory runs out the pointer stays null, and the capture then
// returns at once.
void gvm_hmi_gesture_create(void* window) {
    gvm_hmi_gesture_destroy();
    g_recogniser = new (std::nothrow) gesture_recogniser(window);
}

void gvm_hmi_gesture_destroy() {
    delete g_recogniser;
    g_recogniser = nullptr;
}

int gvm_hmi_gesture_exists() { return g_recogniser ? 1 : 0; }

// Returns 1 on every path; the outcome is in the current screen and the stroke buffer. Leaving the
// main map for the gesture screen also returns, and a further call there goes on with the same
// stroke, since the buffer is not reset here.
int gvm_hmi_gesture_capture() {
    if (!window_of()) return 1;
    const int32_t first = gvm_hmi_get_current_screen();
    if (first != GVM_SCREEN_MAIN_MAP && first != GVM_SCREEN_GESTURE) return 1;
    const bool timed_end = gvm_hmi_config().pen_down_is_tap == 1;
    // Only the pen is read here; other messages wait for the main loop.
    for (;;) {
        if (gvm_hmi_quit_requested()) return 1;
        plat_msg m{};
        if (plat_peek_message(&m, PLAT_WM_MOUSEMOVE, PLAT_WM_LBUTTONUP, true)) {
            if (take_pen_message(m)) return 1;
        } else if (plat_wait_message(k_poll_ms) && !plat_peek_message(&m, PLAT_WM_MOUSEMOVE, PLAT_WM_LBUTTONUP, false)) {
            // The wait ends at once while a message of another kind waits
            // for the main loop (a worker's note, a request): the poll's
            // time passes asleep instead, or the stroke would never go on.
            plat_sleep(k_poll_ms);
        }
        // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10
        // gives 32 ms.
        const uint32_t held = now_ms() - g_stroke.pen_down_ms;
        const int32_t screen = gvm_hmi_get_current_screen();
        if (screen == GVM_SCREEN_MAIN_MAP) {
            // Tested before the drag, so a pen held past the limit opens the point map even if it
            // has also moved far enough.
            if (held > GVM_GESTURE_HOLD_MS) {
                gvm_hmi_set_current_screen(GVM_SCREEN_POINT_MAP);
                return 1;
            }
            if (gvm_hmi_gesture_is_drag()) {
                gvm_hmi_set_current_screen(GVM_SCREEN_GESTURE);
                return 1;
            }
        } else if (screen != GVM_SCREEN_GESTURE) {
            return 1;
        }
        // With the tap setting the stroke also ends by time, without waiting for a release.
        if (timed_end && screen == GVM_SCREEN_GESTURE && held > GVM_GESTURE_TIMED_END_MS) return 1;
    }
}

int gvm_hmi_gesture_is_drag() {
    const int32_t n = g_stroke.count;
    if (n < 2) return 0;
    const gvm_stroke_point p0 = g_stroke.points[0];
    // Each point is measured against the first, not its neighbour, so slow movement adds up, and a
    // stroke that returns to its start still counts.
    for (int32_t i = 1; i < n; ++i)
        if (std::abs(g_stroke.points[i].x - p0.x) >= GVM_GESTURE_DRAG_PX ||
            std::abs(g_stroke.points[i].y - p0.y) >= GVM_GESTURE_DRAG_PX)
            return 1;
    return 0;
}

// Fits a straight line through k points by least squares and gives its direction in whole degrees:
// 0 right, 90 down, since y grows downwards. Fewer than two points give -1.
int32_t gvm_hmi_gesture_direction(const gvm_stroke_point* p, int32_t k) {
    if (!p || k < 2) return -1;
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (int32_t i = 0; i < k; ++i) {
        const double x = p[i].x, y = p[i].y;
        sx += x;
        sy += y;
        sxx += x * x;
        sxy += x * y;
    }
    const gvm_stroke_point first = p[0], last = p[k - 1];
    const double q = sx * sx - k * sxx;
    // All x are practically equal, so the slope would divide by zero; the end points decide
    // between down and up.
    if (std::fabs(q) < 0.00001) return last.y > first.y ? 90 : 270;
    const auto a = static_cast<int32_t>(std::atan((sx * sy - k * sxy) / q) * k_degrees);
    // A slope cannot tell the two ways along a line, so the end points do, by height on steep
    // lines and by x on flat ones. From (0,0) to (1,2) the angle is 63; drawn the other way it is
    // 243.
    if (a > 45) return last.y < first.y ? a + 180 : a;
    if (a > -45) {
        if (last.x < first.x) return a + 180;
        return a < 0 ? a + 360 : a;
    }
    return last.y < first.y ? a + 360 : a + 180;
}

int32_t gvm_hmi_gesture_recognise() {
    const int32_t n = std::clamp<int32_t>(g_stroke.count, 0, GVM_STROKE_POINTS);
    if (n < 2) return GVM_GESTURE_TOO_SMALL;
    const gvm_stroke_point* p = g_stroke.points;
    const int32_t d = gvm_hmi_gesture_direction(p, n);
    int32_t a[4] = {d, d, d, d};
    if (n >= 5) {
        // Neighbouring quarters share a point, and the last takes the remainder: 10 points give q
        // = 2 and the ranges 0-2, 2-4, 4-6 and 6-9. From 5 points on each quarter has at least
        // two, as the direction needs.
        const int32_t q = n / 4;
        a[0] = gvm_hmi_gesture_direction(p, q + 1);
        a[1] = gvm_hmi_gesture_direction(p + q, q + 1);
        a[2] = gvm_hmi_gesture_direction(p + 2 * q, q + 1);
        a[3] = gvm_hmi_gesture_direction(p + 3 * q, n - 3 * q);
    }
    return classify(n, a, d);
}
