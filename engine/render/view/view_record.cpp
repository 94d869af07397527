// Building a view record: units per pixel at the centre's latitude, the
// camera, the visible area of each projection mode, and the perspective
// detail level and size bands.
#include "engine/render/view/view_record.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/base/app_context.h"
#include "engine/base/geometry/planar_geometry.h"
#include "engine/base/geometry/projections.h"
#include "engine/base/geometry/trigonometry.h"
#include "engine/base/records/app_records.h"
#include "engine/render/view/view_math.h"
#include "engine/render/view/view_state.h"

namespace {

// What the builder reads beyond its arguments: the screen of the application
// context and the view state's switches, with the start-up defaults when
// either is missing (a builder run by a tool before any start-up).
struct view_env {
    // Size of the whole screen when the context knows it, otherwise of the view rectangle. Units
    // per pixel are worked out from this size, so a smaller view on the same screen keeps the same
    // scale.
    int32_t width;
    int32_t height;
    int32_t dpi_x;
    int32_t dpi_y;
    int16_t field_of_view;
    // Pixel rows by which the perspective area is shifted; half of it moves each of the near and
    // far rows.
    int16_t trim;
    uint8_t display_mode;
    uint8_t perspective;
};

view_env environment(const gvm_view_record* view) {
    // The fallback size comes from the record's bounds, so these must be set before the call.
    // Bounds are inclusive: 0 to 799 gives 800.
    view_env e{view->right - view->left + 1, view->bottom - view->top + 1, 90, 90, 60, 0, 0, 0};
    gvm_app_context* ctx = gvm_sys_app_context();
    if (ctx && ctx->screen_width > 0 && ctx->screen_height > 0) {
        e.width = ctx->screen_width;
        e.height = ctx->screen_height;
    }
    if (const gvm_view_state* st = gvm_md_view_state(ctx)) {
        if (st->dpi_x > 0) e.dpi_x = static_cast<int32_t>(st->dpi_x);
        if (st->dpi_y > 0) e.dpi_y = static_cast<int32_t>(st->dpi_y);
        e.field_of_view = st->field_of_view;
        e.trim = st->perspective_trim;
        e.display_mode = st->display_mode;
        e.perspective = st->perspective;
    }
    // Width and height are divisors in the scale computation, hence at least 1.
    e.width = std::max(e.width, 1);
    e.height = std::max(e.height, 1);
    return e;
}

int32_t screen_height(const gvm_view_record* view) { return environment(view).height; }

// Ground depth seen r rows above the centre row, and what it needs.
struct camera_d {
    double ts;  // tilt sine / 1024
    double tc;
    double f;
    double h;
    // At or above the horizon the depth is not finite: the caller's fallback.
    bool depth(double r, double* v) const {
        // With f = -100, tc = 0.8, ts = -0.6 and h = -50, row 100 gives den = -80 + 60 = -20 and
        // depth 140 * -50 / -20 = 350. Row 150 gives den = 10, which is above the horizon.
        const double den = f * tc - r * ts;
        if (den >= 0) return false;
        *v = ((r * tc + f * ts) * h) / den;
        return std::isfinite(*v);
    }
    // Divided by f, this is the ground width of one pixel at depth v. In the same example depth
    // 350 gives -210 - 40 = -250, and -250 / -100 = 2.5.
    double ground_scale(double v) const { return v * ts + h * tc; }
};

// Map offset of a ground offset, cut at the 32-bit range.
int32_t ground_to_map(int32_t centre, int64_t d, int32_t units) {
    // Comparing against a quotient avoids forming a product that could overflow. With centre
    // 1000000 and units 100 the limit is 21464836, so an offset of 30000000 returns INT32_MAX.
    if (std::llabs(d) > (INT32_MAX - static_cast<int64_t>(centre)) / units) return d >= 0 ? INT32_MAX : -INT32_MAX;
    return gvm_view_sat32(centre + d * units);
}

// Focal length and camera height are negative 16-bit pixel counts: at least
// one pixel, so that neither divides by 0.
int16_t camera_value(double v) { return static_cast<int16_t>(std::clamp(gvm_view_trunc32(v), INT16_MIN + 200, -1)); }

}  // namespace

uint16_t gvm_md_detail_level_of_scale(int32_t scale) {
    if (scale < 451) return 1;
    if (scale <= 2700) return 2;
    if (scale <= 15200) return 3;
    if (scale <= 85500) return 4;
    if (scale <= 482400) return 5;
    return 6;
}

// Writes to the shared view state, so the last perspective record built decides the detail level
// and bands. For a flat record it returns -1 and leaves them as they were.
int32_t gvm_md_set_perspective_detail(gvm_app_context* ctx, const gvm_view_record* view) {
    gvm_view_state* st = gvm_md_view_state(ctx);
    if (!st || !view || view->mode != GVM_VIEW_PERSPECTIVE) return -1;
    const int32_t s = view->scale;
    const int32_t h = ctx->screen_height > 0 ? ctx->screen_height : view->bottom - view->top + 1;
    // Multiplying before dividing keeps the precision: 10 percent of 480 rows is row 48.
    const auto row = [h](int32_t percent) { return static_cast<int16_t>(h * percent / 100); };
    st->detail_level = gvm_md_detail_level_of_scale(s);
    gvm_size_bands& b = st->bands;
    // Mode 1 leaves the band 0 fields with whatever an earlier call stored.
    auto middle_near = [&](int16_t value) {
        b.mode = 1;
        b.band1_end = row(10);
        b.band1_value = value;
    };
    auto all_three = [&](int16_t far_value, int16_t middle_value) {
        b.mode = 2;
        b.band0_end = row(10);
        b.band0_value = far_value;
        b.band1_end = row(20);
        b.band1_value = middle_value;
    };
    // The limits are tested in rising order, and the last branch is left with 48001 to 85500.
    // Scale 2000 falls to the 2700 limit: on 480 rows, value 59 ends at row 48 and 57 at row 96.
    if (s <= 450 || s > 85500)
        b.mode = 0;
    else if (s <= 1500)
        middle_near(57);
    else if (s <= 2700)
        all_three(59, 57);
    else if (s <= 8500)
        middle_near(60);
    else if (s <= 15200)
        all_three(64, 60);
    else if (s <= 48000)
        middle_near(61);
    else
        all_three(66, 61);
    return 0;
}

void gvm_md_build_view_record(int32_t centre_x, int32_t centre_y, const gvm_screen_rect_record* screen, int32_t scale,
                              int16_t angle, uint16_t perspective, int16_t tilt, gvm_view_record* out,
                              uint16_t* out_mode) {
    if (!out || !screen) return;
    gvm_view_record& v = *out;
    v.left = screen->left;
    v.top = screen->top;
    v.right = screen->right;
    v.bottom = screen->bottom;
    // The bounds are stored above because the environment may fall back on them.
    const view_env env = environment(&v);
    v.display_mode = env.display_mode;
    // A tilt of 0 or less gives a flat view even when perspective is asked for.
    if (perspective == 1 && tilt > 0) {
        v.mode = GVM_VIEW_PERSPECTIVE;
        v.camera_tilt = std::min(tilt, GVM_VIEW_MAX_TILT);
    } else {
        // A flat record carries no camera: its perspective fields read 0.
        v.mode = angle != 0 ? GVM_VIEW_ROTATED : GVM_VIEW_NORTH_UP;
        v.camera_tilt = 0;
        v.top_row = 0;
        v.ground_u = v.ground_v = 0;
        v.ground = {};
        v.near_limit = 0;
        std::memset(v.quad, 0, sizeof v.quad);
    }
    const int16_t a = gvm_view_reduce_angle(angle);
    v.scale = scale;
    v.centre_x = centre_x;
    v.centre_y = centre_y;
    v.angle = a;
    v.field_of_view = env.field_of_view;
    v.perspective_switch = env.perspective;
    // Sines and cosines are integers scaled by 1024, so 30 degrees gives a sine of 512.
    v.angle_sin = static_cast<int16_t>(gvm_geo_sin_deg(a));
    v.angle_cos = static_cast<int16_t>(gvm_geo_cos_deg(a));
    v.screen_centre_x = screen->centre_x;
    v.screen_centre_y = screen->centre_y;
    // Runs the chain from units per pixel to camera to visible area. It reads the mode, scale,
    // centre, angle, field of view and screen centre, so all of them must be set first.
    gvm_md_compute_view_scale(&v);
    // The -1 for a flat view is expected here and ignored.
    gvm_md_set_perspective_detail(gvm_sys_app_context(), &v);
    if (out_mode) *out_mode = static_cast<uint16_t>(v.mode);
}

void gvm_md_compute_view_scale(gvm_view_record* view) {
    gvm_view_record& v = *view;
    double fx = 0.03, fy = 0.028;
    // On failure both factors are reset, whatever the call left in them.
    if (gvm_geo_latitude_factors(v.centre_x, v.centre_y, &fx, &fy) != 0) {
        fx = 0.03;
        fy = 0.028;
    }
    // At these scales fixed factors replace those of the latitude. The larger limit comes first
    // because such scales pass the second test too.
    if (v.scale >= 15000001) {
        fx = 0.025530861927639;
        fy = 0.030813977893218;
    } else if (v.scale >= 5000001) {
        fx = 0.027084123101121;
        fy = 0.030787414671271;
    }
    const view_env env = environment(view);
    double mx = 0, my = 0;
    gvm_geo_pixels_to_meters(env.dpi_x, env.dpi_y, env.width, env.height, &mx, &my);
    // A factor is metres per map unit. With scale 30000, fx 0.03, a screen 0.2 m wide and 800
    // pixels, this is 1000000 * 0.2 / 800 = 250 units per pixel, and metres_x below is 7.5.
    const double ex = ((v.scale / fx) * mx) / env.width;
    const double ey = ((v.scale / fy) * my) / env.height;
    v.exact_units_x = static_cast<float>(ex);
    v.exact_units_y = static_cast<float>(ey);
    // Rounded to nearest and at least 1, since ground_to_map divides by it and the road queries
    // take 0 as a view not yet built.
    v.units_x = std::max(gvm_view_trunc32(ex + 0.5), 1);
    v.units_y = std::max(gvm_view_trunc32(ey + 0.5), 1);
    v.metres_x = static_cast<float>((v.scale * mx) / env.width);
    v.metres_y = static_cast<float>((v.scale * my) / env.height);
    gvm_md_compute_visible_area(view);
}

void gvm_md_compute_visible_area(gvm_view_record* view) {
    gvm_view_record& v = *view;
    v.centre_row = (screen_height(view) - 1) >> 1;
    gvm_md_compute_camera(view);
    // A copy, so that widening it for rotation leaves the record's pixel bounds alone.
    gvm_rect r{v.left, v.top, v.right, v.bottom};
    if (v.mode == GVM_VIEW_PERSPECTIVE) {
        gvm_md_compute_perspective_area(view);
        return;
    }
    if (v.mode == GVM_VIEW_ROTATED)
        gvm_geo_rotate_rect_bounds(v.screen_centre_x, v.screen_centre_y, v.angle_sin, v.angle_cos, &r);
    // With centre 10000, screen centre 400, left 0 and 5 units per pixel, the west edge is 10000 -
    // 400 * 5 = 8000.
    const int64_t min_x = v.centre_x - static_cast<int64_t>(v.screen_centre_x - r.left) * v.units_x;
    // Map y grows upward while rows grow downward, so the smallest y comes from the bottom row and
    // is stored in visible.top.
    const int64_t min_y = v.centre_y - static_cast<int64_t>(r.bottom - v.screen_centre_y) * v.units_y;
    v.visible.left = gvm_view_sat32(min_x);
    v.visible.top = gvm_view_sat32(min_y);
    // The extent is added to the 64-bit minimum before the cut, so a cut left edge does not shift
    // the right one.
    v.visible.right = gvm_view_sat32(min_x + static_cast<int64_t>(r.right - r.left) * v.units_x);
    v.visible.bottom = gvm_view_sat32(min_y + static_cast<int64_t>(r.bottom - r.top) * v.units_y);
}

void gvm_md_compute_camera(gvm_view_record* view) {
    gvm_view_record& v = *view;
    const int16_t fov = std::clamp(v.field_of_view, GVM_VIEW_MIN_FOV, GVM_VIEW_MAX_FOV);
    const int16_t a = static_cast<int16_t>(fov >> 1);
    const double sa = gvm_geo_sin_deg(a), ca = gvm_geo_cos_deg(a);
    // The sine is stored negated, so a tilted camera has a negative tilt_sin.
    v.tilt_sin = -gvm_geo_sin_deg(v.camera_tilt);
    v.tilt_cos = gvm_geo_cos_deg(v.camera_tilt);
    const int32_t h2 = screen_height(view) >> 1;
    // Half the screen height times the cotangent of half the field of view. For 480 rows and 60
    // degrees this is about -415.7, and taking off 0.5 before truncation rounds it to -416.
    const double q = (ca * -h2) / sa;
    // A screen of one row would give a focal length of 0, a divisor of the
    // inverses: the picture needs at least one pixel of focal length.
    v.focal = camera_value(q - 0.5);
    v.camera_height = v.mode == GVM_VIEW_PERSPECTIVE ? camera_value((v.tilt_sin / 1024.0 - ca / sa) * h2) : v.focal;
    // camera_value stops at INT16_MIN + 200, so taking off 200 still fits in 16 bits. The
    // perspective area later replaces this value.
    v.far_value = static_cast<int16_t>(std::max(v.camera_height - 200, INT16_MIN));
    // A flat view has a tilt sine of 0, which would be the divisor here.
    if (v.mode == GVM_VIEW_PERSPECTIVE) v.near_limit = -((v.camera_height * v.tilt_cos - v.focal * 1024) / v.tilt_sin);
}

void gvm_md_compute_perspective_area(gvm_view_record* view) {
    gvm_view_record& v = *view;
    const camera_d cam{v.tilt_sin / 1024.0, v.tilt_cos / 1024.0, static_cast<double>(v.focal),
                       static_cast<double>(v.camera_height)};
    const view_env env = environment(view);
    const int32_t k = env.trim;
    // Half the rectangle's height plus half the trim. Rows 0 to 479 with trim 20 give m = 249, so
    // the near row is -249 and the far row below is 229: the band moves down by 10 rows.
    const int32_t m = (k - v.top + v.bottom) >> 1;
    double d = 0;
    // The bottom row lies below the horizon in every camera the limits allow;
    // a trim that lifts it above still leaves a usable near depth.
    const int32_t vnear = cam.depth(-m, &d) ? gvm_view_trunc32(d) : 1;
    const auto lateral = [&](double depth, int32_t x) {
        return gvm_view_trunc32(((x - v.screen_centre_x) * cam.ground_scale(depth)) / cam.f);
    };
    const int32_t near_left = lateral(vnear, v.left), near_right = lateral(vnear, v.right);
    const int32_t r2 = m - k;
    // Stands in for a depth when the row asked for reaches the horizon, where there is no finite
    // one.
    const int32_t far_ten = gvm_view_sat32(10 * static_cast<int64_t>(vnear));
    const int32_t vfar = cam.depth(r2, &d) ? gvm_view_trunc32(d) : far_ten;
    v.top_row = static_cast<int16_t>(v.top);
    v.far_value = static_cast<int16_t>(gvm_view_trunc32(cam.ground_scale(vfar) + 0.5));
    const int32_t far_right = lateral(vfar, v.right), far_left = lateral(vfar, v.left);
    v.ground_u = 0;
    // Depth of the row where the centre is drawn. This ground point is the pivot of the rotation
    // below and lands on the map centre.
    v.ground_v = cam.depth(v.centre_row - v.screen_centre_y, &d) ? gvm_view_trunc32(d) : far_ten;
    // Left and right are taken at the far depth; top and bottom hold the near and far depths that
    // segment projection relies on.
    v.ground = {far_left, vnear, far_right, vfar};
    const gvm_point corners[4] = {{near_left, vnear}, {near_right, vnear}, {far_right, vfar}, {far_left, vfar}};
    // Starts inverted, so the first corner sets all four sides.
    gvm_rect box{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    for (int i = 0; i < 4; ++i) {
        int32_t gu = 0, gv = 0;
        // The negated sine turns the corner from the view's direction back to the map axes.
        gvm_geo_rotate_point(v.ground_u, v.ground_v, -v.angle_sin, v.angle_cos, corners[i].x, corners[i].y, &gu, &gv);
        const gvm_point p{ground_to_map(v.centre_x, static_cast<int64_t>(gu) - v.ground_u, v.units_x),
                          ground_to_map(v.centre_y, static_cast<int64_t>(gv) - v.ground_v, v.units_y)};
        v.quad[i] = p;
        box.left = std::min(box.left, p.x);
        box.top = std::min(box.top, p.y);
        box.right = std::max(box.right, p.x);
        box.bottom = std::max(box.bottom, p.y);
    }
    // Repeating the first corner closes the outline.
    v.quad[4] = v.quad[0];
    v.visible = box;
}
