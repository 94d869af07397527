// The distance unit of the display, the remaining distance and time of the
// route in digit images, the guide line and the current-road box.
#include "hmi/screens/map/guide_line.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <string_view>
#include <vector>

#include "device/fix/fix_handling.h"
#include "engine/base/geometry/projections.h"
#include "engine/base/geometry/trigonometry.h"
#include "engine/base/raster/gdi.h"
#include "engine/base/records/app_records.h"
#include "engine/base/records/route_records.h"
#include "engine/mapdb/blocks/block_layer.h"
#include "engine/mapdb/roads/road_network.h"
#include "engine/nav/guidance/drive/itinerary.h"
#include "engine/render/view/view_convert.h"
#include "hmi/layout/layout.h"
#include "hmi/screens/map/map_parts.h"
#include "hmi/screens/map/map_scale.h"
#include "hmi/screens/map/map_screens.h"
#include "hmi/screens/map/map_window.h"
#include "hmi/screens/map/road_shields.h"
#include "hmi/screens/screen_hooks.h"
#include "hmi/toolkit/app_context.h"
#include "hmi/toolkit/config_values.h"
#include "hmi/toolkit/packs/resource_pack.h"
#include "hmi/toolkit/screens/screens.h"
#include "hmi/toolkit/skins/map_screen_images.h"
#include "hmi/toolkit/skins/overlay_images.h"
#include "hmi/toolkit/text/string_utils.h"
#include "hmi/toolkit/widgets/buttons.h"
#include "hmi/toolkit/widgets/text_box.h"

namespace {

constexpr int32_t k_screen_dpi = 96;
constexpr uint32_t k_line_colour = 0x8008C;  // 0x00BBGGRR
constexpr uint16_t k_line_width = 2;
constexpr uint32_t k_text_colour = 0x8C;
constexpr uint32_t k_halo_colour = 0xFFFFFF;
constexpr int k_text_size = 3;
constexpr int32_t k_label_step = 30;  // pixels from the target end
constexpr int32_t k_min_seconds = 60;
// 360000 s is 100 hours, the highest hour count gvm_hmi_draw_remaining_time puts in digits. With a
// kept average speed of exactly 0 outside a simulated drive, that method shows blanks instead.
constexpr int32_t k_no_speed_seconds = 360000;
constexpr int32_t k_time_dy = 6;
constexpr int32_t k_hundreds_shift = 8;
// A size in bytes: 40 bytes hold 20 char16_t units. The name buffer in
// gvm_hmi_draw_current_road_box has one unit more, which stays 0 as the terminator.
constexpr int k_road_name_bytes = 40;
// gvm_hmi_draw_guide_line draws nothing on these screens.
constexpr int32_t k_preview_screens[] = {660400, 660500, 660700, 660800, 661200, 661300, 661400, 661500};
constexpr char16_t k_dead_reckoning[] = u"惯性导航中";

// The text last put into the current-road box. Each call of gvm_hmi_draw_current_road_box empties
// it first, so it is empty after a call that drew no box.
char16_t g_current_road[320] = {};

const gvm_layout_set& layout() { return gvm_hmi_layout_set(); }

// Only the low 16 bits of the present word count; a missing route view is the same as no route.
bool route_exists(const gvm_app_context& ctx) {
    const auto* view = static_cast<const gvm_rp_route_view*>(ctx.route_view);
    return view && (view->present & 0xFFFF) != 0;
}

// Without a navigation state the display falls back to metres.
uint16_t unit_code() {
    const gvm_nav_state* nav = gvm_hmi_get_nav_state();
    return nav ? gvm_display_distance_unit(nav->display) : GVM_DISTANCE_UNIT_METRES;
}

bool portrait() {
    const auto& D = layout().DisplayLayout;
    return D.width < D.height;
}

// The status line's shift while the main map's tool bar is hidden in
// portrait, on the screens that have that tool bar.
int32_t tool_bar_shift(std::initializer_list<int32_t> screens) {
    if (!portrait() || !gvm_hmi_tool_bar_hidden()) return 0;
    const int32_t current = gvm_hmi_get_current_screen();
    for (int32_t s : screens)
        if (s == current) return layout().StatusLineLayout.row_hidden_shift;
    return 0;
}

// A row of read-out images drawn side by side (digits at the digit width).
struct readout {
    // Kept in drawing order, left to right. The row is collected completely before it is drawn,
    // because centring it needs the total width first.
    std::vector<gvm_skin_image> images;
    // The digit images follow each other 8 offsets apart, so digit 3 is at GVM_SKIN_DIGITS + 24.
    // Nothing checks d, so callers must reduce it to 0-9.
    void digit(int d) { images.push_back(gvm_hmi_skin_image(GVM_SKIN_DIGITS + 8 * d)); }
    void image(int offset) { images.push_back(gvm_hmi_skin_image(offset)); }
    int32_t width() const {
        int32_t w = 0;
        for (const auto& i : images) w += i.width;
        return w;
    }
    // Each image moves x on by its own width, so width() is exactly the span this covers.
    void draw(int32_t x, int32_t y) const {
        const int slot = gvm_hmi_screen_slot();
        for (const auto& i : images) {
            gvm_hmi_draw_overlay_image(i, x, y, slot);
            x += i.width;
        }
    }
};

// The style is set again for every segment, as it belongs to the slot and other drawing may have
// changed it.
void draw_guide_segment(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int slot) {
    gvm_gdi_set_draw_style(k_line_colour, 0xFFFFFFFFu, k_line_width, slot);
    const int32_t points[] = {x1, y1, x2, y2};
    gvm_gdi_draw_polyline(points, 2, slot);
}

}  // namespace

// The output is emptied before the code is looked at, so an unknown code returns 0 and still
// leaves a terminated, empty text. A null or zero-sized buffer returns 0 untouched.
int gvm_hmi_distance_unit_text_for(int32_t code, int large, char16_t* out, size_t capacity) {
    if (!out || capacity == 0) return 0;
    out[0] = 0;
    const char* text = nullptr;
    switch (code) {
        case GVM_DISTANCE_UNIT_METRES:
        case GVM_DISTANCE_UNIT_KILOMETRES:
            text = large ? "km" : "m";
            break;
        case GVM_DISTANCE_UNIT_FEET:
            text = large ? "m" : "Ft";
            break;
        case GVM_DISTANCE_UNIT_YARDS:
            text = large ? "m" : "Yd";
            break;
        default:
            return 0;
    }
    gvm_hmi_format_text(out, capacity, "%S", text);
    return 1;
}

int gvm_hmi_distance_unit_text(int large, char16_t* out, size_t capacity) {
    return gvm_hmi_distance_unit_text_for(unit_code(), large, out, capacity);
}

// For a large metric or imperial value the unit is kilometres or miles. For a small one the
// imperial codes serve directly as the unit of the factor, and metric uses unit 0.
double gvm_hmi_to_display_unit(int large, double metres) {
    const uint16_t code = unit_code();
    const bool imperial = code == GVM_DISTANCE_UNIT_FEET || code == GVM_DISTANCE_UNIT_YARDS;
    uint16_t unit = 0;
    if (large)
        unit = imperial ? GVM_UNIT_MILES : GVM_UNIT_KILOMETERS;
    else
        unit = imperial ? code : 0;
    return metres * gvm_geo_unit_factor(k_screen_dpi, unit);
}

// Distance over kept average speed, in whole seconds with the fraction dropped. A value marked "m"
// is brought to thousands first: 500 "m" at speed 50 gives 0.5 / 50 * 3600 = 36. The last
// parameter is not used.
int32_t gvm_hmi_remaining_time_seconds(double value, const char16_t* unit, int32_t) {
    if (unit && std::u16string_view(unit) == u"m") value *= 0.001;
    const double speed = gvm_gps_kept_average_speed();
    // Written as a negated comparison so that zero, negative and NaN speeds all leave before the
    // division.
    if (!(speed > 0)) return k_no_speed_seconds;
    return static_cast<int32_t>(value / speed * 3600.0);
}

void gvm_hmi_draw_remaining_box(int with_time) {
    const gvm_app_context* ctx = gvm_hmi_get_app_context();
    if (!ctx || !ctx->nav) return;
    // While the map is being panned the read-out is drawn only if the configuration asks for it.
    if (gvm_hmi_pan_loop_flag() != 0 && gvm_hmi_config().draw_while_panning == 0) return;
    int32_t total = 0, total_time = 0, d = 0, t = 0;
    gvm_rg_get_route_totals(&total, &total_time);
    gvm_rg_get_remaining_to_destination(&d, &t);
    // The remaining distance may not exceed the route's total, so the read-out cannot show more
    // than the whole route.
    d = std::min(d, total);
    char16_t unit[8] = {};
    double value = d;
    // The choice of the large unit is made on the distance before conversion, from 1000 upwards.
    if (d >= 1000) {
        value = gvm_hmi_to_display_unit(1, d);
        gvm_hmi_distance_unit_text(1, unit, std::size(unit));
    } else {
        gvm_hmi_distance_unit_text(0, unit, std::size(unit));
    }
    // The distance needs a route; the time below depends only on with_time.
    if (route_exists(*ctx)) gvm_hmi_draw_remaining_distance(value, unit);
    // Guidance's own remaining time is kept only in a simulated drive. Otherwise it is replaced by
    // an estimate from the value and unit just chosen, so this must come after they are set.
    if (ctx->nav->simulation != GVM_SIM_DRIVE) t = gvm_hmi_remaining_time_seconds(value, unit, t);
    // At least one minute is shown: 36 s becomes 60 and reads 00:01. A longer time is cut to whole
    // minutes, so 3725 s gives 1 hour and 62 % 60 = 2 minutes, 01:02.
    t = std::max(t, k_min_seconds);
    if (with_time) gvm_hmi_draw_remaining_time(t / 3600, (t / 60) % 60);
}

void gvm_hmi_draw_remaining_distance(double value, const char16_t* unit) {
    const auto& S = layout().StatusLineLayout;
    const bool point_map = gvm_hmi_get_current_screen() == GVM_SCREEN_POINT_MAP;
    const int32_t x = point_map ? S.point_box_x : S.box_x;
    const int32_t width = point_map ? S.point_box_width : S.box_width;
    const int32_t y = (point_map ? S.point_box_y : S.box_y) +
                      tool_bar_shift({GVM_SCREEN_MAIN_MAP, GVM_SCREEN_TRACK_MAP, GVM_SCREEN_POINT_MAP});
    // A string view must not be built from a null pointer, so a missing unit becomes an empty
    // text.
    const std::u16string_view u(unit ? unit : u"");
    readout r;
    const auto whole = static_cast<int32_t>(value);
    if (u == u"m") {
        // The clamp keeps the number to three digits, and the tests below drop leading zeros: 85
        // draws 8 and 5, while 0 still draws one digit.
        const int32_t v = std::clamp(whole, 0, 999);
        if (v >= 100) r.digit(v / 100);
        if (v >= 10) r.digit(v / 10 % 10);
        r.digit(v % 10);
        r.image(GVM_SKIN_READOUT_M);
    } else {
        if (u == u"km") {
            // The clamp limits the number to five digits, which with the terminator fit the 8-byte
            // buffer.
            const int32_t v = std::clamp(whole, 0, 99999);
            char digits[8] = {};
            const int n = std::snprintf(digits, sizeof digits, "%d", v);
            for (int i = 0; i < n; ++i) r.digit(digits[i] - '0');
            // Below 100 one decimal is added, cut and not rounded: 12.38 gives 12, the point and
            // 123 % 10 = 3. From 100 on only the whole number is drawn.
            if (value < 100) {
                r.image(GVM_SKIN_READOUT_POINT);
                r.digit(static_cast<int32_t>(value * 10) % 10);
            }
        }
        r.image(GVM_SKIN_READOUT_K);
        r.image(GVM_SKIN_READOUT_M);
    }
    // Centres the row in the box: with a width of 120 and images of 80 together it starts 20 to
    // the right of x. A row wider than the box sticks out on both sides.
    r.draw(x + (width - r.width()) / 2, y);
}

void gvm_hmi_draw_remaining_time(int32_t hours, int32_t minutes) {
    const gvm_nav_state* nav = gvm_hmi_get_nav_state();
    const auto& S = layout().StatusLineLayout;
    int32_t x = S.time_x;
    // The time stands above the distance: 6 rows under the read-out's top.
    const int32_t y = S.zone_top + k_time_dy + tool_bar_shift({GVM_SCREEN_MAIN_MAP, GVM_SCREEN_TRACK_MAP});
    readout r;
    const bool demo = nav && nav->simulation == GVM_SIM_DRIVE;
    // Digits need an hour count of 0 to 100 and either a kept speed or a simulated drive, which
    // has its own time. Everything else shows blanks around the colon.
    if (hours <= 100 && hours >= 0 && (gvm_gps_kept_average_speed() != 0 || demo)) {
        // Only 100 itself gets here, because of the test above. The row starts further left to
        // make room for the third digit.
        if (hours >= 100) {
            r.digit(hours / 100);
            x -= k_hundreds_shift;
        }
        r.digit(hours / 10 % 10);
        r.digit(hours % 10);
        r.image(GVM_SKIN_READOUT_COLON);
        r.digit(minutes / 10 % 10);
        r.digit(minutes % 10);
    } else {
        r.image(GVM_SKIN_READOUT_BLANK);
        r.image(GVM_SKIN_READOUT_BLANK);
        r.image(GVM_SKIN_READOUT_COLON);
        r.image(GVM_SKIN_READOUT_BLANK);
        r.image(GVM_SKIN_READOUT_BLANK);
    }
    r.draw(x, y);
}

// Packs the view into the argument record of the segment projection and folds every non-zero
// result into -1. Callers draw nothing then. Perspective, camera and angle are narrowed to 16 bits
// on the way.
int32_t gvm_hmi_project_guide_line(int32_t centre_x, int32_t centre_y, int32_t left, int32_t top, int32_t right,
                                   int32_t bottom, int32_t car_x, int32_t car_y, int32_t scale, int32_t perspective,
                                   int32_t camera, int32_t angle, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                                   int32_t* out_x1, int32_t* out_y1, int32_t* out_x2, int32_t* out_y2) {
    gvm_md_view_args a{};
    a.centre_x = centre_x;
    a.centre_y = centre_y;
    a.left = left;
    a.top = top;
    a.right = right;
    a.bottom = bottom;
    a.screen_x = car_x;
    a.screen_y = car_y;
    a.scale = scale;
    a.perspective = static_cast<uint16_t>(perspective);
    a.tilt = static_cast<int16_t>(camera);
    a.angle = static_cast<int16_t>(angle);
    return gvm_md_project_segment(&a, x1, y1, x2, y2, out_x1, out_y1, out_x2, out_y2) == 0 ? 0 : -1;
}

// Finds the point 30 pixels from the first end, measured along the longer axis and not along the
// line. Returns -1 for a segment shorter than 30 (the point is the first end), 0 for a vertical, 1
// for a horizontal and 2 for a sloping one. If the length reaches 30 but neither axis spans more
// than 30, as with 25 by 25, the point stays at the first end and the result is 2.
int32_t gvm_hmi_guide_label_point(double x1, double y1, double x2, double y2, double* out_x, double* out_y) {
    double x = x1, y = y1;
    bool x_moved = false, y_moved = false;
    // Strict on both sides and indifferent to the order of the ends, so trying minus and then plus
    // the step finds the direction towards the second end.
    const auto between = [](double v, double a, double b) { return (v > a && v < b) || (v > b && v < a); };
    if (between(x1 - k_label_step, x1, x2)) {
        x = x1 - k_label_step;
        x_moved = true;
    } else if (between(x1 + k_label_step, x1, x2)) {
        x = x1 + k_label_step;
        x_moved = true;
    }
    if (between(y1 - k_label_step, y1, y2)) {
        y = y1 - k_label_step;
        y_moved = true;
    } else if (between(y1 + k_label_step, y1, y2)) {
        y = y1 + k_label_step;
        y_moved = true;
    }
    const double dx = x2 - x1, dy = y2 - y1;
    int32_t result = 2;
    if ((std::fabs(dx) < 0.0001 && std::fabs(dy) < 0.0001) || std::hypot(dx, dy) < k_label_step) {
        x = x1;
        y = y1;
        result = -1;
    } else if (std::fabs(dx) < 0.0001) {
        x = x1;
        result = 0;
    } else if (std::fabs(dy) < 0.0001) {
        y = y1;
        result = 1;
    } else {
        const double s = dy / dx;
        // The longer axis keeps its step and the other coordinate is recomputed from the slope,
        // which puts the point on the line. From (100,100) to (200,150) the slope is 0.5, so x is
        // 130 and y is 100 + 30 * 0.5 = 115. From (100,100) to (150,200) the slope is 2, so y is
        // 130 and x is 115.
        if (y_moved && std::fabs(s) > 1.0)
            x = x1 + (y - y1) / s;
        else if (x_moved && std::fabs(s) <= 1.0)
            y = y1 + (x - x1) * s;
    }
    if (out_x) *out_x = x;
    if (out_y) *out_y = y;
    return result;
}

// Draws from a target to the car. The target depends on the screen: the last point of the shown
// track, the destination, or else the map centre. The target is the first end throughout, which is
// what places the label near it and not near the car.
void gvm_hmi_draw_guide_line(int32_t centre_x, int32_t centre_y) {
    const gvm_app_context* ctx = gvm_hmi_get_app_context();
    const gvm_settings* s = ctx ? ctx->settings : nullptr;
    if (!s || !ctx->nav) return;
    const int32_t screen = gvm_hmi_get_current_screen();
    if (std::find(std::begin(k_preview_screens), std::end(k_preview_screens), screen) != std::end(k_preview_screens))
        return;
    const bool browsing = gvm_hmi_map_browse_word() != 0;
    int32_t tx = s->map_centre_x, ty = s->map_centre_y;
    if (screen == GVM_SCREEN_TRACK_MAP) {
        const auto* track = reinterpret_cast<const gvm_gps_track*>(gvm_hmi_screens_shown_track());
        if (!track || track->count < 1) return;
        // A count above the array size is cut, so the index stays inside the points.
        const int16_t last = std::min<int16_t>(track->count, GVM_GPS_TRACK_POINTS) - 1;
        tx = track->points[last].x;
        ty = track->points[last].y;
    } else if (screen == GVM_SCREEN_MAIN_MAP || screen == GVM_SCREEN_MAP_BROWSE) {
        // The main map and the browse screen need a route even while browsing, when the target
        // stays the map centre.
        if (!route_exists(*ctx)) return;
        if (!browsing) {
            tx = s->dest.x;
            ty = s->dest.y;
        }
    }
    const gvm_screen_view& v = gvm_hmi_screen_view();
    // The stored level is clamped before it selects a scale.
    const int32_t level = std::clamp<int32_t>(s->scale_level, 0, GVM_SCALE_LEVELS - 1);
    int32_t ax = 0, ay = 0, bx = 0, by = 0;
    if (gvm_hmi_project_guide_line(centre_x, centre_y, v.left, v.top, v.right, v.bottom, v.car_x, v.car_y,
                                   gvm_hmi_scale_of_level(level, v.perspective), v.perspective, v.camera, v.angle, tx,
                                   ty, ctx->nav->car.x, ctx->nav->car.y, &ax, &ay, &bx, &by) != 0)
        return;
    double cx0 = ax, cy0 = ay, cx1 = bx, cy1 = by;
    // The clip works on doubles in place. Its ends are taken over only on a result of 1; otherwise
    // the projected ends stay as they were.
    if (gvm_md_clip_segment(&cx0, &cy0, &cx1, &cy1, v.left, v.top, v.right, v.bottom) == 1) {
        ax = static_cast<int32_t>(cx0);
        ay = static_cast<int32_t>(cy0);
        bx = static_cast<int32_t>(cx1);
        by = static_cast<int32_t>(cy1);
    }
    if (s->view_mode == GVM_VIEW_MODE_3D) {
        // In 3D only the target end is moved, and before drawing, so the line and the label point
        // both start from the moved end.
        ax -= 1;
        ay -= 5;
    }
    const int slot = gvm_hmi_screen_slot();
    draw_guide_segment(ax, ay, bx, by, slot);
    const bool text = screen != GVM_SCREEN_MAIN_MAP && screen != GVM_SCREEN_TRACK_MAP &&
                      (screen != GVM_SCREEN_MAP_BROWSE || browsing);
    if (!text) return;
    // Measured to the map centre, which is the target in every case that gets this far: the
    // screens aiming at a track point or the destination have returned without a label.
    const double metres = gvm_geo_distance_double(ctx->nav->car.x, ctx->nav->car.y, s->map_centre_x, s->map_centre_y);
    char16_t label[32] = {};
    // Both forms cut and do not round: 999.7 reads 999m, and 1549 reads 1.5km from 1 and 15 % 10.
    if (metres < 1000) {
        gvm_hmi_format_text(label, std::size(label), "%dm", static_cast<int>(metres));
    } else {
        const double km = metres / 1000.0;
        gvm_hmi_format_text(label, std::size(label), "%d.%dkm", static_cast<int>(km), static_cast<int>(km * 10) % 10);
    }
    double px = 0, py = 0;
    gvm_hmi_guide_label_point(ax, ay, bx, by, &px, &py);
    int32_t left = static_cast<int32_t>(px) - 50;
    // When the car is to the right and the centred box would reach back over the target end, the
    // box starts just left of the label point. With ends at 200 and 400 on a level line the point
    // is 230, so left goes from 180 to 225.
    if (left <= ax && ax < bx) left = static_cast<int32_t>(px) - 5;
    const gvm_rect box{left, static_cast<int32_t>(py) - 10, left + 100, static_cast<int32_t>(py) + 10};
    gvm_hmi_draw_text_halo(0, &box, label, k_text_colour, k_halo_colour, -1, k_text_size, slot);
}

// The second point is both the end of the line and the centre of the projection. The first is
// replaced by the car's position while the map follows the car.
void gvm_hmi_draw_preview_guide_line(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    const gvm_app_context* ctx = gvm_hmi_get_app_context();
    if (!ctx || !ctx->nav) return;
    if (gvm_hmi_map_follows_car()) {
        x1 = ctx->nav->car.x;
        y1 = ctx->nav->car.y;
    }
    const gvm_screen_view& v = gvm_hmi_screen_view();
    const gvm_settings* s = ctx->settings;
    const int32_t level = s ? std::clamp<int32_t>(s->scale_level, 0, GVM_SCALE_LEVELS - 1) : 0;
    int32_t ax = 0, ay = 0, bx = 0, by = 0;
    if (gvm_hmi_project_guide_line(x2, y2, v.left, v.top, v.right, v.bottom, v.car_x, v.car_y,
                                   gvm_hmi_scale_of_level(level, v.perspective), v.perspective, v.camera, v.angle, x1,
                                   y1, x2, y2, &ax, &ay, &bx, &by) != 0)
        return;
    draw_guide_segment(ax, ay, bx, by, gvm_hmi_screen_slot());
}

// Points at the shared buffer, so the text changes with the next call of
// gvm_hmi_draw_current_road_box.
const char16_t* gvm_hmi_current_road_label() { return g_current_road; }

void gvm_hmi_draw_current_road_box(int32_t, int32_t, int side_panel, int) {
    // Emptied before the first return, so that a box no longer drawn does not leave its old text
    // behind.
    g_current_road[0] = 0;
    const gvm_app_context* ctx = gvm_hmi_get_app_context();
    const gvm_settings* s = ctx ? ctx->settings : nullptr;
    if (!s || !ctx->nav || s->view_mode == GVM_VIEW_MODE_3D || side_panel) return;
    const int32_t screen = gvm_hmi_get_current_screen();
    if (screen != GVM_SCREEN_MAIN_MAP && (screen != GVM_SCREEN_MAP_BROWSE || gvm_hmi_map_browse_word() != 0)) return;
    const gvm_car_state& car = ctx->nav->car;
    char16_t name[k_road_name_bytes / 2 + 1] = {};
    char16_t number[24] = {};
    char16_t label[std::size(g_current_road)] = {};
    // Parcel 0 or link 0xFFFF means the car is on no known road; the label then stays empty.
    if (car.parcel != 0 && car.link != 0xFFFF) {
        gvm_mdb_road_name(car.parcel, car.link, name, k_road_name_bytes);
        gvm_hmi_road_route_number(car.parcel, car.link, number, std::size(number));
        gvm_hmi_compose_road_label(number, name, label, std::size(label));
    }
    if (!route_exists(*ctx) || !gvm_hmi_is_position_screen()) return;
    const bool dead_reckoning = gvm_gps_dead_reckoning_active() != 0;
    // Dead reckoning has a notice of its own, so it gets the box even where the road has no label.
    if (!label[0] && !dead_reckoning) return;
    const auto& L = layout().RoadNameBoxLayout;
    const gvm_skin_image box = gvm_hmi_skin_image(GVM_SKIN_ROAD_NAME_BOX);
    const int32_t top = L.image_y + (gvm_hmi_tool_bar_hidden() ? layout().StatusLineLayout.row_hidden_shift : 0);
    const int slot = gvm_hmi_screen_slot();
    // The box image goes first because the text is drawn over it.
    gvm_hmi_draw_overlay_image(box, L.image_x, top, slot);
    // Right and bottom are the last pixels inside the image, hence the -1.
    const gvm_rect r{L.image_x, top, L.image_x + box.width - 1, top + box.height - 1};
    // The notice takes the place of the road name and also becomes the text
    // gvm_hmi_current_road_label returns.
    if (dead_reckoning) {
        gvm_hmi_wcscpy(g_current_road, std::size(g_current_road), k_dead_reckoning, GVM_COPY_CUT);
        gvm_hmi_draw_text_aligned(GVM_TEXT_CENTRE_X | GVM_TEXT_CENTRE_Y, &r, g_current_road, L.text_colour, -1,
                                  L.font_size, slot);
        return;
    }
    // The district is added to the local label before the copy, so the shared text and the drawn
    // text are the same.
    if (s->road_name_district) gvm_hmi_append_district_label(car.x, car.y, label, std::size(label), 1);
    gvm_hmi_wcscpy(g_current_road, std::size(g_current_road), label, GVM_COPY_CUT);
    if (!g_current_road[0]) return;
    gvm_hmi_draw_marquee_text(GVM_TEXT_CENTRE_X | GVM_TEXT_CENTRE_Y, &r, g_current_road, nullptr, L.text_colour, -1, 0,
                              L.font_size, slot);
}
