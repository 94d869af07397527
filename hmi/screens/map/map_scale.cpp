// Map scales, the route fit and the road under the map cursor.
#include "hmi/screens/map/map_scale.h"

#include <algorithm>
#include <climits>
#include <iterator>

#include "engine/base/geometry/projections.h"
#include "engine/base/records/route_records.h"
#include "engine/mapdb/roads/road_network.h"
#include "engine/nav/route/route_state.h"
#include "engine/render/3d/renderer_3d.h"
#include "engine/render/style/style_files.h"
#include "engine/render/style/style_lookup.h"
#include "engine/render/view/view_convert.h"
#include "hmi/screens/map/auto_zoom.h"
#include "hmi/screens/map/main_map.h"
#include "hmi/screens/map/map_parts.h"
#include "hmi/screens/map/map_window.h"
#include "hmi/screens/route/route_request.h"
#include "hmi/toolkit/app_context.h"
#include "hmi/toolkit/screens/screens.h"
#include "hmi/toolkit/widgets/buttons.h"
#include "hmi/toolkit/widgets/common_keys.h"

namespace {

// Turns scale levels into map scales, finds the centre and scale that show a whole route, and
// looks up the road under the map cursor. The cursor road is shared state:
// gvm_hmi_cursor_road_state fills g_cursor_road and keeps it only when the road lies on the
// planned route, and gvm_hmi_draw_cursor_road draws it once and clears it. The state therefore has
// to be asked before the drawing; updating the via and avoid buttons asks it too. The scale offset
// in g_auto_zoom goes into the scales handed out, including the one used to draw the road.
gvm_link_penalty g_cursor_road{};
gvm_auto_zoom_state g_auto_zoom{};

constexpr int32_t k_degree = 3600000;        // map units
constexpr int32_t k_cursor_road_levels = 4;  // from scale level 4 on no road is looked at
constexpr int32_t k_route_class = 10001;     // the planned route's render class
constexpr int32_t k_shape_points = 200;

// Only the low 16 bits of present count, and a route without legs is treated as no route.
bool route_present(const gvm_app_context& ctx) {
    const auto* view = static_cast<const gvm_rp_route_view*>(ctx.route_view);
    return view && (view->present & 0xFFFF) != 0 && view->header.leg_count > 0;
}

// Starts inside out, so the first add sets all four sides. A single point gives left == right,
// which is not empty.
struct box {
    int32_t left = INT32_MAX, top = INT32_MAX, right = INT32_MIN, bottom = INT32_MIN;
    bool empty() const { return left > right; }
    void add(int32_t x, int32_t y) {
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
    }
};

// Calls f(item) for every item of every leg of the current route.
template <typename F>
void for_each_item(gvm_app_context* ctx, F f) {
    // f receives the leg, the item and whether it is the leg's last item. Returning true ends the
    // whole walk, not just the current leg. The leg count is capped at GVM_RP_MAX_LEGS, and a leg
    // without items is passed over.
    gvm_rp_state* st = gvm_rp_state_of(ctx);
    const auto* view = static_cast<const gvm_rp_route_view*>(ctx->route_view);
    if (!st || !view) return;
    const uint32_t legs = std::min(view->header.leg_count, GVM_RP_MAX_LEGS);
    for (uint32_t l = 0; l < legs; ++l) {
        const gvm_rp_leg& leg = view->header.legs[l];
        const gvm_rp_item* items = gvm_rp_items_of_leg(*st, leg);
        if (!items) continue;
        const uint32_t n = gvm_rp_leg_item_count(leg);
        for (uint32_t i = 0; i < n; ++i)
            if (f(leg, items[i], i + 1 == n)) return;
    }
}

// Compares bytes with a zeroed record, so a single non-zero byte makes it count as filled.
bool record_empty(const gvm_link_penalty& r) {
    const gvm_link_penalty zero{};
    return std::equal(reinterpret_cast<const uint8_t*>(&r), reinterpret_cast<const uint8_t*>(&r + 1),
                      reinterpret_cast<const uint8_t*>(&zero));
}

}  // namespace

// Given out by reference: a scale_offset written through it shifts the scales that
// gvm_hmi_scale_of_level returns from then on.
gvm_auto_zoom_state& gvm_hmi_auto_zoom_state() { return g_auto_zoom; }

// 0 stands for no scale: no context, or a level outside 0..GVM_SCALE_LEVELS - 1.
int32_t gvm_hmi_scale_of_level(int32_t level, int32_t perspective) {
    gvm_app_context* ctx = gvm_hmi_get_app_context();
    if (ctx == nullptr || level < 0 || level >= GVM_SCALE_LEVELS) return 0;
    if (!perspective) return static_cast<int32_t>(ctx->scale_table[level]) + g_auto_zoom.scale_offset;
    // A side effect of asking for a perspective scale: the 3D renderer, once ready, is switched to
    // that level's detail.
    if (gvm_3d_is_ready() == 1) gvm_3d_set_detail_level(level);
    return static_cast<int32_t>(ctx->scale_table_3d[level]) + g_auto_zoom.scale_offset;
}

void gvm_hmi_init_view_step_table() {
    gvm_app_context* ctx = gvm_hmi_get_app_context();
    if (!ctx || !ctx->settings) return;
    // The view mode is read at the time of the call and decides which set of scales is loaded.
    const bool perspective = ctx->settings->view_mode == GVM_VIEW_MODE_3D;
    gvm_md_set_scale_levels(ctx, GVM_MAP_SCALE_COUNT, perspective ? GVM_MAP_SCALES_PERSPECTIVE : GVM_MAP_SCALES_FLAT,
                            nullptr);
}

// Boxes the route, adds a margin, and takes the scale that the longer side needs. The outputs are
// valid only when the answer is 1: the centre may already be written when a missing screen size
// makes it 0.
int32_t gvm_hmi_fit_route_view(int32_t* centre_x, int32_t* centre_y, int32_t* scale) {
    gvm_app_context* ctx = gvm_hmi_get_app_context();
    if (!ctx || !ctx->settings || !ctx->nav) return 0;
    box b;
    if (route_present(*ctx)) {
        const auto* view = static_cast<const gvm_rp_route_view*>(ctx->route_view);
        for (uint32_t l = 0; l < std::min(view->header.leg_count, GVM_RP_MAX_LEGS); ++l) {
            const gvm_rp_leg& leg = view->header.legs[l];
            b.add(leg.start_x, leg.start_y);
            b.add(leg.end_x, leg.end_y);
        }
        for_each_item(ctx, [&](const gvm_rp_leg&, const gvm_rp_item& item, bool last) {
            // The last item of a leg is left out; the leg's end point was added above.
            if (!last) b.add(item.x, item.y);
            return false;
        });
    }
    const gvm_settings& s = *ctx->settings;
    // A replay with a destination set discards the route's box and fits just the start and the
    // destination.
    if (ctx->nav->simulation == GVM_SIM_REPLAY && s.dest.set) {
        b = {};
        b.add(s.start.x, s.start.y);
        b.add(s.dest.x, s.dest.y);
    }
    if (b.empty()) return 0;
    *centre_x = static_cast<int32_t>((static_cast<int64_t>(b.left) + b.right) / 2);
    *centre_y = static_cast<int32_t>((static_cast<int64_t>(b.top) + b.bottom) / 2);
    // An eighth of the extent goes on both sides, so a box 800000 wide becomes 1000000. The margin
    // is dropped when the eighth reaches a degree, that is, for extents from 8 degrees up.
    const int32_t wide = (b.right - b.left) / 8, high = (b.bottom - b.top) / 8;
    if (wide < k_degree) {
        b.left -= wide;
        b.right += wide;
    }
    if (high < k_degree) {
        b.top -= high;
        b.bottom += high;
    }
    // Width and height are measured along the middle lines of the widened box, since the ground
    // length of a degree of longitude changes with latitude.
    const int32_t mid_x = static_cast<int32_t>((static_cast<int64_t>(b.left) + b.right) / 2);
    const int32_t mid_y = static_cast<int32_t>((static_cast<int64_t>(b.top) + b.bottom) / 2);
    const auto east_west = static_cast<int64_t>(gvm_geo_gk_distance_xian80(b.left, mid_y, b.right, mid_y));
    const auto north_south = static_cast<int64_t>(gvm_geo_gk_distance_xian80(mid_x, b.top, mid_x, b.bottom));
    // view_size is held at 1 or more against a division by zero. With 800 pixels and a view size
    // of 100, w is 2032; an east-west distance of 20000 then gives 200000 / 2032 = 98, so a scale
    // of 98000. The larger result of the two directions is used, so that both fit.
    const int64_t w = static_cast<int64_t>(ctx->screen_width) * 254 / std::max<int>(ctx->view_size[0], 1);
    const int64_t h = static_cast<int64_t>(ctx->screen_height) * 254 / std::max<int>(ctx->view_size[1], 1);
    if (w <= 0 || h <= 0) return 0;
    *scale = static_cast<int32_t>(std::max(east_west * 10 / w, north_south * 10 / h) * 1000);
    return 1;
}

gvm_link_penalty& gvm_hmi_cursor_road() { return g_cursor_road; }
void gvm_hmi_clear_cursor_road() { g_cursor_road = {}; }

// The first two answers return before the record is touched, so a road found earlier stays in
// place then.
int gvm_hmi_cursor_road_state() {
    gvm_app_context* ctx = gvm_hmi_get_app_context();
    if (!ctx || !ctx->settings || !route_present(*ctx)) return GVM_CURSOR_ROAD_NO_ROUTE;
    if (ctx->settings->scale_level >= k_cursor_road_levels) return GVM_CURSOR_ROAD_COARSE;
    g_cursor_road = {};
    if (gvm_hmi_avoid_record_at_point(ctx->settings->map_centre_x, ctx->settings->map_centre_y, &g_cursor_road) != 1) {
        g_cursor_road = {};
        return GVM_CURSOR_ROAD_OFF_ROUTE;
    }
    bool on_route = false;
    for_each_item(ctx, [&](const gvm_rp_leg&, const gvm_rp_item& item, bool) {
        // The item's level picks which parcel and link pair of the record to compare; a negative
        // slot cannot match.
        const int pair = gvm_link_penalty_slot(gvm_rp_item_level(item));
        on_route = pair >= 0 && g_cursor_road.parcel[pair] == item.parcel && g_cursor_road.link[pair] == item.link;
        // Stops the walk at the first match, so a later item cannot overwrite on_route.
        return on_route;
    });
    // A road off the route is dropped, which leaves nothing for the drawing.
    if (!on_route) g_cursor_road = {};
    return on_route ? GVM_CURSOR_ROAD_ON_ROUTE : GVM_CURSOR_ROAD_OFF_ROUTE;
}

void gvm_hmi_draw_cursor_road(int32_t x, int32_t y, int32_t, int32_t) {
    gvm_app_context* ctx = gvm_hmi_get_app_context();
    if (!ctx || !ctx->settings || ctx->settings->scale_level >= k_cursor_road_levels) return;
    if (record_empty(g_cursor_road) || g_cursor_road.parcel[1] == 0) return;
    // Scale level 3 draws the record's second pair, levels below it the first.
    const bool level2 = ctx->settings->scale_level == 3;
    int32_t points[2 * k_shape_points];
    // Goes in as the room in points, two integers each, and comes back as the number found. Fewer
    // than two points make no line, and the record is then dropped.
    int32_t count = k_shape_points;
    const int pair = level2 ? 1 : 0;
    if (gvm_mdb_road_shape(g_cursor_road.parcel[pair], g_cursor_road.link[pair], &count, points) < 2) {
        gvm_hmi_clear_cursor_road();
        return;
    }
    // Keeps the loop inside the array whatever count came back.
    count = std::min(count, k_shape_points);
    const gvm_screen_view& v = gvm_hmi_screen_view();
    gvm_md_view_args a{x,
                       y,
                       v.left,
                       v.top,
                       v.right,
                       v.bottom,
                       v.car_x,
                       v.car_y,
                       gvm_hmi_scale_of_level(ctx->settings->scale_level, v.perspective),
                       static_cast<uint16_t>(v.perspective),
                       v.camera,
                       v.angle};
    // Stays 1 when the style has no record or no line symbol for the route class.
    int16_t width = 1;
    if (const gvm_render_record* r = gvm_md_find_render_record(ctx, 0, k_route_class, 0, 1))
        if (const gvm_line_symbol* line = gvm_md_line_symbol(ctx, r->line_symbol)) width = line->width;
    constexpr uint32_t k_colour = 80u | 10u << 8 | 220u << 16;
    // Projected piece by piece, so a segment that cannot be projected is skipped and the rest of
    // the road still appears.
    for (int32_t i = 0; i + 1 < count; ++i) {
        int32_t seg[4];
        if (gvm_md_project_segment(&a, points[2 * i], points[2 * i + 1], points[2 * i + 2], points[2 * i + 3], &seg[0],
                                   &seg[1], &seg[2], &seg[3]) != 0)
            continue;
        gvm_md_draw_screen_polyline(k_colour, -1, width, 0, seg, 2, static_cast<int16_t>(gvm_hmi_screen_slot()));
    }
    // One drawing per lookup: the road shows again only after the record is filled anew.
    gvm_hmi_clear_cursor_road();
}

void gvm_hmi_update_via_avoid_buttons(gvm_button* buttons, int via, int avoid, int enable) {
    if (!buttons) return;
    gvm_button& v = buttons[via];
    gvm_button& a = buttons[avoid];
    bool via_usable = false, avoid_usable = false, avoid_greyed = false;
    // With the tool bar hidden both buttons go off, except on the point map. The road is then not
    // looked up either, and g_cursor_road stays as it is.
    if (enable != 0 && (gvm_hmi_tool_bar_hidden() == 0 || gvm_hmi_get_current_screen() == GVM_SCREEN_POINT_MAP)) {
        switch (gvm_hmi_cursor_road_state()) {
            case GVM_CURSOR_ROAD_OFF_ROUTE:
                // Off the route the avoid button is shown but greyed; via remains usable.
                via_usable = avoid_usable = avoid_greyed = true;
                break;
            case GVM_CURSOR_ROAD_ON_ROUTE:
                via_usable = avoid_usable = true;
                break;
            case GVM_CURSOR_ROAD_COARSE:
                // At coarse scales no road is looked up, so avoid is off, while via needs no road.
                via_usable = true;
                break;
            default:
                break;
        }
    }
    // A button that becomes usable keeps its state only when it was usable
    // and not drawn disabled already.
    const auto set = [](gvm_button& b, bool usable, bool greyed) {
        // The state is left alone here; the test below resets it when the button comes back.
        if (!usable) {
            b.enabled = 0;
            return;
        }
        // A button already enabled keeps, say, its pressed look across updates. One greyed off the
        // route returns to normal once the cursor is on it. Greying comes last, or this reset
        // would undo it.
        if (b.enabled != 1 || b.state == GVM_BUTTON_DISABLED) b.state = GVM_BUTTON_NORMAL;
        b.enabled = 1;
        if (greyed) b.state = GVM_BUTTON_DISABLED;
    };
    set(v, via_usable, false);
    set(a, avoid_usable, avoid_greyed);
}
