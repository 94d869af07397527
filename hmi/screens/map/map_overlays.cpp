// The map overlay callbacks: user points, configured point labels,
// tracks, route point markers, route arrows, the road label of spoken names
// and the names of route points.  None keeps state between calls.
#include "hmi/screens/map/map_overlays.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

#include "device/fix/fix_handling.h"
#include "engine/base/geometry/trigonometry.h"
#include "engine/base/raster/gdi.h"
#include "engine/base/records/app_records.h"
#include "engine/base/records/route_records.h"
#include "engine/mapdb/roads/road_network.h"
#include "engine/render/view/view_convert.h"
#include "engine/render/view/view_record.h"
#include "hmi/layout/layout.h"
#include "hmi/screens/map/extras/plugin_points.h"
#include "hmi/screens/map/map_drawing_hooks.h"
#include "hmi/screens/map/map_screens.h"
#include "hmi/screens/map/road_shields.h"
#include "hmi/screens/screen_hooks.h"
#include "hmi/toolkit/app_context.h"
#include "hmi/toolkit/config_values.h"
#include "hmi/toolkit/packs/resource_pack.h"
#include "hmi/toolkit/packs/skin_tables.h"
#include "hmi/toolkit/skins/map_icons.h"
#include "hmi/toolkit/skins/overlay_images.h"
#include "hmi/toolkit/skins/skin_loaders.h"
#include "hmi/toolkit/text/string_utils.h"
#include "hmi/toolkit/widgets/text_box.h"

namespace {

constexpr int32_t k_point_margin = 12;  // pixels around the screen rectangle
// Tracks get a wider margin than points because both ends of a segment must lie inside it: a
// segment with one end more than 50 pixels outside the rectangle is not drawn.
constexpr int32_t k_track_margin = 50;
constexpr int32_t k_icon_numbers = 63;
constexpr int32_t k_small_pin_last = 98;  // index; the numbers 1..99
constexpr int32_t k_middle_pin_last = 998;
constexpr int k_label_size = 3;
constexpr int k_label_size_800 = 1;
constexpr int k_stored_tracks = 5;
constexpr int k_label_units = 256;
constexpr uint32_t k_no_fill = 0xFFFFFFFFu;
constexpr uint16_t k_track_width = 4;
// Packs red into the low byte and blue into the third, unlike a 16-bit RGB565 pixel: rgb(0, 51,
// 153) gives 0x993300.
constexpr uint32_t rgb(uint32_t r, uint32_t g, uint32_t b) { return r | g << 8 | b << 16; }
// Indexed by a track's position in the stored list, so it needs an entry for each of the
// k_stored_tracks positions gvm_hmi_draw_tracks can reach.
constexpr uint32_t k_track_colours[k_stored_tracks] = {rgb(135, 129, 189), rgb(0, 51, 153), rgb(102, 255, 0),
                                                       rgb(0, 255, 255), rgb(199, 178, 153)};
constexpr uint32_t k_recording_colour = rgb(51, 102, 51);

// The point records are raw bytes, so fields are copied out with memcpy; this works at any offset,
// where a cast pointer would need alignment.
int32_t get_i32(const uint8_t* p) {
    int32_t v = 0;
    std::memcpy(&v, p, sizeof v);
    return v;
}
int16_t get_i16(const uint8_t* p) {
    int16_t v = 0;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// The visible bounds widened by half their width and height on each side.
bool in_widened_bounds(const gvm_rect* b, int32_t x, int32_t y) {
    // Half sizes are computed in 64 bits so that far-apart map coordinates can't overflow. With
    // left 0 and right 100 the half width is 50, and x from -50 to 150 passes, both ends included.
    // Null bounds accept no point.
    if (!b) return false;
    const int64_t hw = (static_cast<int64_t>(b->right) - b->left) / 2;
    const int64_t hh = (static_cast<int64_t>(b->bottom) - b->top) / 2;
    return x >= b->left - hw && x <= b->right + hw && y >= b->top - hh && y <= b->bottom + hh;
}

// Works in screen pixels, after projection, with the margins added on both sides and the edges
// included. A null rectangle fails, so callers then draw nothing.
bool near_screen(const gvm_screen_rect_record* r, int32_t x, int32_t y, int32_t mx, int32_t my) {
    return r && x >= r->left - mx && x <= r->right + mx && y >= r->top - my && y <= r->bottom + my;
}

// The offset dx, dy is added after the view's conversion, in pixels. The outputs are written only
// on success, so callers have to check the result before using them.
bool project(const gvm_view_record* view, int32_t x, int32_t y, int32_t dx, int32_t dy, int32_t* sx, int32_t* sy) {
    int16_t px = 0, py = 0;
    if (!view || gvm_md_view_world_to_screen(view, x, y, &px, &py) != 0) return false;
    *sx = px + dx;
    *sy = py + dy;
    return true;
}

const gvm_settings* settings() { return gvm_hmi_get_settings(); }

// A text box wholly on the screen: a number or label the screen's edge
// would cut is left out (the pin or the point stays).
bool on_screen(const gvm_rect& box) {
    const gvm_app_context* ctx = gvm_hmi_get_app_context();
    // The right and bottom comparisons are strict: on a screen 800 wide, a box may reach x = 799
    // but not 800.
    return ctx && box.left >= 0 && box.top >= 0 && box.right < ctx->screen_width && box.bottom < ctx->screen_height;
}

// Clamped because the result indexes the scale tables; without settings it is level 0.
int32_t scale_level() {
    const gvm_settings* s = settings();
    return s ? std::clamp<int32_t>(s->scale_level, 0, GVM_SCALE_LEVELS - 1) : 0;
}

// The scale of the current level in the current view mode's table.
uint32_t current_scale() {
    const gvm_app_context* ctx = gvm_hmi_get_app_context();
    const gvm_settings* s = settings();
    // A missing context or settings gives 0, which passes the user points' upper scale limit.
    if (!ctx || !s) return 0;
    const int32_t level = scale_level();
    return s->view_mode == GVM_VIEW_MODE_3D ? ctx->scale_table_3d[level] : ctx->scale_table[level];
}

// Draws a numbered pin whose bottom centre stands on the point. The index counts from 0 and the
// printed number from 1, so the image changes with the digits: index 98 prints 99 on the first
// pin, 99 prints 100 on the second, and 999 prints 1000 on the third.
void draw_pin(int32_t x, int32_t y, int32_t index, int32_t slot) {
    const int which = index <= k_small_pin_last ? 0 : index <= k_middle_pin_last ? 1 : 2;
    const gvm_skin_image pin = gvm_hmi_skin_image(GVM_SKIN_PINS + 8 * which);
    gvm_hmi_draw_overlay_image(pin, x - pin.width / 2, y - pin.height, slot);
    // ox moves both sides of the number's box, so a negative value widens it: with a pin 20 wide
    // and ox -6 the box runs from x - 16 to x + 16. oy moves only the top; the bottom stays at the
    // point.
    int32_t ox = -6, oy = -2;
    switch (gvm_hmi_resolution_class()) {
        case 4:
            ox = -10;
            oy = 8;
            break;
        case 8:
            ox = 0;
            oy = -5;
            break;
        case 9:
            ox = 0;
            oy = -3;
            break;
        default:
            break;
    }
    char16_t number[12] = {};
    gvm_hmi_format_text(number, std::size(number), "%d", index + 1);
    const gvm_rect box{x - pin.width / 2 + ox, y - pin.height + oy, x + pin.width / 2 - ox, y};
    if (!on_screen(box)) return;
    const auto& P = gvm_hmi_layout_set().PoiIconLayout;
    gvm_hmi_draw_text_aligned(GVM_TEXT_CENTRE_X | GVM_TEXT_CENTRE_Y, &box, number, P.number_colour, -1, P.number_size,
                              slot);
}

}  // namespace

// Numbers 1 to 63 select an icon centred on the point; other numbers fall back to the numbered pin
// standing on it.
void gvm_hmi_draw_user_point_icon(int32_t x, int32_t y, int32_t icon, const char16_t*, int32_t index, int32_t slot) {
    if (icon >= 1 && icon <= k_icon_numbers) {
        const auto& icons = gvm_hmi_skin_tables().user_point_icon;
        // The skin's table may hold fewer than 63 icons. A number past its end draws nothing, not
        // even the pin.
        if (static_cast<size_t>(icon) > icons.size()) return;
        const uint32_t handle = icons[static_cast<size_t>(icon - 1)];
        // Only the handle is replaced, so each icon is positioned by the width and height of the
        // first icon's image.
        gvm_skin_image image = gvm_hmi_skin_image(GVM_USER_POINT_ICON_FIRST);
        image.handle = handle;
        gvm_hmi_draw_overlay_image(image, x - image.width / 2, y - image.height / 2, slot);
        return;
    }
    draw_pin(x, y, index, slot);
}

// Two independent limits apply: the map scale decides on the stored points, the scale level on the
// labels. Points hidden by the first limit don't stop the labels from being drawn.
void gvm_hmi_draw_user_points(const gvm_view_record* view, const gvm_rect* visible,
                              const gvm_screen_rect_record* screen, int32_t dx, int32_t dy, int16_t slot) {
    if (current_scale() <= GVM_USER_POINT_MAX_SCALE) {
        const uint8_t* records = nullptr;
        const int count = std::clamp(gvm_hmi_screens_user_points(&records), 0, 2000);
        for (int i = 0; records && i < count; ++i) {
            const uint8_t* r = records + GVM_USER_POINT_RECORD * static_cast<size_t>(i);
            const int32_t x = get_i32(r + GVM_USER_POINT_X), y = get_i32(r + GVM_USER_POINT_Y);
            int32_t sx = 0, sy = 0;
            // The test in map units comes first, so points far outside the view are never
            // projected; sx and sy are valid only once project has succeeded.
            if (!in_widened_bounds(visible, x, y) || !project(view, x, y, dx, dy, &sx, &sy) ||
                !near_screen(screen, sx, sy, k_point_margin, k_point_margin))
                continue;
            // The record's name field is 40 bytes, 20 units, and may be full; the 21st unit stays
            // zero and terminates it.
            char16_t name[21] = {};
            std::memcpy(name, r + GVM_USER_POINT_NAME, 40);
            // Passing i keeps a pin's number tied to the record's place in the list, even when
            // earlier points were skipped as off the screen.
            gvm_hmi_draw_user_point_icon(sx, sy, get_i16(r + GVM_USER_POINT_ICON), name, i, slot);
        }
    }
    if (scale_level() >= GVM_OVERLAY_LABEL_LEVELS) return;
    gvm_hmi_draw_plugin_points(view, visible, screen, dx, dy, slot);
    const gvm_config& cfg = gvm_hmi_config();
    // The first point needs no check here because the callee rejects an empty name. The second
    // must also have both coordinates non-zero.
    gvm_hmi_draw_configured_point_label(view, visible, screen, cfg.point_x, cfg.point_y, cfg.point_name, dx, dy, slot);
    if (cfg.point2_x != 0 && cfg.point2_y != 0 && cfg.point2_name[0] != 0)
        gvm_hmi_draw_configured_point_label(view, visible, screen, cfg.point2_x, cfg.point2_y, cfg.point2_name, dx, dy,
                                            slot);
}

// Draws the text centred above the point, shifted right by half an icon. The box is the text's
// height wider than the text: for w 60, h 16, icon 24 and a point at (200, 100) it spans x 174 to
// 250 and y 72 to 88.
void gvm_hmi_draw_configured_point_label(const gvm_view_record* view, const gvm_rect* visible,
                                         const gvm_screen_rect_record* screen, int32_t x, int32_t y,
                                         const char16_t* text, int32_t dx, int32_t dy, int32_t slot) {
    if (!text || !text[0] || !in_widened_bounds(visible, x, y)) return;
    int32_t sx = 0, sy = 0;
    if (!project(view, x, y, dx, dy, &sx, &sy)) return;
    int w = 0, h = 0;
    gvm_hmi_text_extent(k_label_size, text, &w, &h);
    if (!near_screen(screen, sx, sy, (w + h) / 2, h / 2)) return;
    const auto& D = gvm_hmi_layout_set().DisplayLayout;
    const int size = D.width == 800 && D.height == 480 ? k_label_size_800 : k_label_size;
    const int icon = gvm_hmi_map_icon_size();
    const int32_t left = sx + icon / 2 - (w + h) / 2, top = sy - icon / 2 - h;
    const gvm_settings* s = settings();
    const gvm_nav_state* nav = gvm_hmi_get_nav_state();
    const bool night = s && s->night_mode != 0;
    const uint32_t ink = night ? 0xFFFFFF : 0x000000, outline = night ? 0x000000 : 0xFFFFFF;
    // Tests the box grown by one pixel on each side, the reach of the outline copies below, so the
    // label appears whole or not at all.
    if (!on_screen({left - 1, top - 1, left + w + h + 1, top + h + 1})) return;
    const auto put = [&](int32_t ox, int32_t oy, uint32_t colour) {
        const gvm_rect box{left + ox, top + oy, left + w + h + ox, top + h + oy};
        gvm_hmi_draw_text_aligned(GVM_TEXT_CENTRE_X | GVM_TEXT_CENTRE_Y, &box, text, colour, -1, size, slot);
    };
    // The outline is four copies of the text, each shifted by one pixel. The ink has to follow
    // them, or they would cover it.
    if (nav && (nav->display.halo & 1) != 0) {
        put(-1, 0, outline);
        put(1, 0, outline);
        put(0, -1, outline);
        put(0, 1, outline);
    }
    put(0, 0, ink);
}

// Draws each pair of neighbouring points as its own line, so a rejected pair leaves a gap without
// ending the track. It sets no colour or width: the caller must set the slot's draw style first.
// Fewer than two points draw nothing.
void gvm_hmi_draw_track_line(const uint8_t* track, const gvm_view_record* view, const gvm_rect* visible,
                             const gvm_screen_rect_record* screen, int32_t dx, int32_t dy, int32_t slot) {
    if (!track) return;
    const auto* t = reinterpret_cast<const gvm_gps_track*>(track);
    const int32_t n = std::clamp<int32_t>(t->count, 0, GVM_TRACK_DRAWN_POINTS);
    for (int32_t i = 0; i + 1 < n; ++i) {
        const gvm_point a = t->points[i], b = t->points[i + 1];
        // Only the segment's first end is tested in map units; the second is held to the screen
        // margin after projection.
        if (!in_widened_bounds(visible, a.x, a.y)) continue;
        int32_t p[4] = {};
        if (!project(view, a.x, a.y, dx, dy, &p[0], &p[1]) || !project(view, b.x, b.y, dx, dy, &p[2], &p[3])) continue;
        if (!near_screen(screen, p[0], p[1], k_track_margin, k_track_margin) ||
            !near_screen(screen, p[2], p[3], k_track_margin, k_track_margin))
            continue;
        // Points this far apart are not joined, which keeps a break in the track from showing as a
        // long straight line.
        if (gvm_geo_distance_double(a.x, a.y, b.x, b.y) >= GVM_TRACK_GAP_METRES) continue;
        gvm_gdi_draw_polyline(p, 2, slot);
    }
}

// The stored tracks come first and the one being recorded last, so it lies on top where they
// cross.
void gvm_hmi_draw_tracks(const gvm_view_record* view, const gvm_rect* visible, const gvm_screen_rect_record* screen,
                         int32_t dx, int32_t dy, int16_t slot) {
    const uint8_t* records = nullptr;
    const int count = std::clamp(gvm_hmi_screens_stored_tracks(&records), 0, k_stored_tracks);
    for (int i = 0; records && i < count; ++i) {
        const uint8_t* track = records + sizeof(gvm_gps_track) * static_cast<size_t>(i);
        // A track with a zero flag is skipped but keeps its position, so the others don't change
        // colour.
        if (reinterpret_cast<const gvm_gps_track*>(track)->flag == 0) continue;
        gvm_gdi_set_draw_style(k_track_colours[i], k_no_fill, k_track_width, slot);
        gvm_hmi_draw_track_line(track, view, visible, screen, dx, dy, slot);
    }
    const uint8_t* recording = gvm_hmi_screens_recording_track();
    if (recording && reinterpret_cast<const gvm_gps_track*>(recording)->flag != 0) {
        gvm_gdi_set_draw_style(k_recording_colour, k_no_fill, k_track_width, slot);
        gvm_hmi_draw_track_line(recording, view, visible, screen, dx, dy, slot);
    }
}

void gvm_hmi_draw_route_point_markers(const gvm_view_record* view, const gvm_rect* visible,
                                      const gvm_screen_rect_record*, int32_t dx, int32_t dy, int16_t) {
    const gvm_settings* s = settings();
    if (!s || !visible) return;
    const gvm_route_point_slot* slots[] = {&s->start, &s->dest, &s->avoid[0], &s->via[0], &s->via[1]};
    for (const gvm_route_point_slot* p : slots) {
        // These points must lie within the visible bounds themselves, not the widened ones used
        // for user points and tracks.
        if (p->set != 1 || p->x < visible->left || p->x > visible->right || p->y < visible->top ||
            p->y > visible->bottom)
            continue;
        int32_t sx = 0, sy = 0;
        if (project(view, p->x, p->y, dx, dy, &sx, &sy)) gvm_hmi_draw_point_marker_stub();
    }
}

// Turns a direction into an index from 0 to 179, one per two degrees. acos alone covers only half
// the circle, so the sine's sign picks the half: cosine 0 gives 90 degrees and index 45 with a
// positive sine, 270 degrees and index 135 with a negative one.
int32_t gvm_hmi_route_arrow_index(int sine, int cosine) {
    // The inputs are scaled by 1024. Rounding could push the ratio just past 1, where acos returns
    // NaN, which has no valid integer conversion.
    const double c = std::clamp(cosine / 1024.0, -1.0, 1.0);
    int32_t angle = static_cast<int32_t>(std::acos(c) * 180.0 / M_PI);
    if (sine <= 0) angle = 360 - angle;
    // Sine 0 with cosine 1024 makes the angle 360; without the remainder the index would be 180,
    // one past the last arrow.
    return (angle % 360) / 2;
}

int gvm_hmi_draw_route_arrow(int x, int y, int, int, int sine, int cosine, int slot) {
    gvm_skin_image image = gvm_hmi_skin_image(GVM_CAR_ARROW_SIZE_IMAGE);
    // The skin's arrow table needs 180 entries, as the index is not checked against its size.
    image.handle = gvm_hmi_skin_tables().car_arrow[static_cast<size_t>(gvm_hmi_route_arrow_index(sine, cosine))];
    gvm_hmi_draw_overlay_image(image, x - image.width / 2, y - image.height / 2, slot);
    return 0;
}

int gvm_hmi_view_hook_stub(void*, int, int, int) { return 0; }

// `out` is both input and output: it arrives holding the road's terminated name and leaves holding
// the label composed from route number and name.
int gvm_hmi_road_label_text(uint32_t parcel, int32_t link, char16_t* out, int32_t capacity) {
    if (!out || capacity < 1) return -1;
    char16_t name[k_label_units] = {};
    // The name is copied aside first because `out` is overwritten with the label at the end.
    gvm_hmi_wcscpy(name, std::size(name), out, GVM_COPY_CUT);
    char16_t number[24] = {};
    gvm_hmi_road_route_number(parcel, link, number, std::size(number));
    char16_t label[k_label_units] = {};
    gvm_hmi_compose_road_label(number, name, label, std::size(label));
    gvm_hmi_wcscpy(out, static_cast<size_t>(capacity), label, GVM_COPY_CUT);
    return 0;
}

// The settings slot's name: the start, the destination (the last leg's end)
// or the via point after leg `index`; at most the slot's 20 units and what
// the buffer holds, terminated.
int32_t gvm_hmi_get_route_point_name(int32_t index, void* buffer, int32_t size) {
    // The size is in bytes, so 2 is the least that holds a terminator.
    if (!buffer || size < 2) return -1;
    auto* out = static_cast<char16_t*>(buffer);
    // Emptied before the checks that follow, so a caller that gets -1 from them still has a valid
    // empty string.
    out[0] = 0;
    const gvm_settings* s = gvm_hmi_get_settings();
    const gvm_app_context* ctx = gvm_hmi_get_app_context();
    if (!s) return -1;
    const auto* view = ctx ? static_cast<const gvm_rp_route_view*>(ctx->route_view) : nullptr;
    // Comparing with the leg count before the via slots matters: with two legs, index 0 is the
    // first via point and index 1 the destination, although a second via slot exists. With one
    // leg, index 0 is already the destination.
    const int32_t legs = view ? static_cast<int32_t>(view->header.leg_count) : 0;
    const gvm_route_point_slot* slot = nullptr;
    if (index == 65535)
        slot = &s->start;
    else if (index == legs - 1)
        slot = &s->dest;
    else if (index >= 0 && index < static_cast<int32_t>(std::size(s->via)))
        slot = &s->via[index];
    if (!slot) return -1;
    // Converts bytes to units and keeps one for the terminator: 10 bytes leave room for 4 units,
    // 42 or more for the full 20. The bound also stops the loop on a name that fills its slot
    // without a terminator.
    const int32_t room = std::min<int32_t>(size / 2 - 1, static_cast<int32_t>(std::size(slot->name)));
    int32_t i = 0;
    for (; i < room && slot->name[i]; ++i) out[i] = slot->name[i];
    out[i] = 0;
    return 0;
}
