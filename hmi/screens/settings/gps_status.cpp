// The GPS status screen 770606: the sky plot with a symbol per satellite of
// the satellite table, a signal bar per satellite, the count of satellites
// with signal, the time (UTC+8), the speed and the position code of the car
// or of the map centre.  It draws only while its refresh flag is set: the
// fix handler (or, in the one-second tick mode, the main tick) sets it and
// redraws after every fix, as do handled input, enter-from and resume.
#include <algorithm>
#include <cmath>
#include <iterator>

#include "device/gps/gps_receiver.h"
#include "device/gps/nmea.h"
#include "engine/base/raster/gdi.h"
#include "engine/base/records/gps_fix.h"
#include "engine/mapdb/search/position_code.h"
#include "hmi/layout/layout.h"
#include "hmi/screens/settings/gps_screens.h"
#include "hmi/screens/settings/settings_images.h"
#include "hmi/screens/settings/settings_screens.h"
#include "hmi/screens/settings/skin_buttons.h"
#include "hmi/toolkit/app_context.h"
#include "hmi/toolkit/config_values.h"
#include "hmi/toolkit/packs/bitmap_drawing.h"
#include "hmi/toolkit/packs/resource_pack.h"
#include "hmi/toolkit/screens/screen_drawing.h"
#include "hmi/toolkit/screens/screen_trace.h"
#include "hmi/toolkit/skins/skin_loaders.h"
#include "hmi/toolkit/text/string_utils.h"
#include "hmi/toolkit/text/ui_text.h"
#include "hmi/toolkit/widgets/button_screen.h"
#include "hmi/toolkit/widgets/buttons.h"
#include "hmi/toolkit/widgets/key_focus.h"
#include "hmi/toolkit/widgets/text_box.h"

namespace {

// Turns the receiver's fix and satellite table into one picture. A draw takes the request by
// clearing g.fresh, paints background, plot, title and buttons, formats the texts into g, and adds
// them and the satellites before the frame is presented. Code outside reaches the flag by
// reference, and the view hands out the formatted texts. Enter chooses how the time runs and has
// to come before the first draw for that choice to count.
constexpr int32_t k_screen = GVM_SCREEN_GPS_STATUS;
// The two title buttons are the ones that act; the other four are static areas whose positions the
// text drawing reads back.
enum : int { k_back = 0, k_back2 = 1, k_sky = 2, k_count_line = 3, k_time_line = 4, k_speed_line = 5 };
constexpr int k_button_count = 6;
constexpr int32_t k_main_map = 650100, k_track_map = 650200;
// UI texts.
constexpr int k_text_satellites = 83, k_text_time = 84, k_text_speed = 85, k_text_kmh = 90;
// Colours (0x00BBGGRR) and the signal scale.
constexpr uint32_t k_colour_key = 0xFF0000;  // pure blue
constexpr uint32_t k_bar_outline = 0x006600;
constexpr uint32_t k_bar_default = 0x00FF00;
constexpr uint32_t k_level_colour = 0x0000FF;  // pure red
constexpr int k_level_max = 50;
// One knot is 1.852 km/h, and 1.852 / 3600 gives this factor.
constexpr double k_kmh_per_speed_unit = 0.0005144444444444444;  // knots x 3600 to km/h
constexpr int k_from_pack = 1;
constexpr size_t k_text_room = 64;

// The four texts are kept here, not on the stack, because the view returns pointers to them. The
// shown time also persists between draws, as the own clock counts on from it.
struct screen_state {
    gvm_button_list list{0, nullptr};
    int32_t caller = 0;
    int32_t param = 0;
    int focus = 0;
    int pressed = -1;
    uint16_t fresh = 0;
    bool own_clock = false;
    gvm_clock_time shown{0, 0, 0};
    bool clock_started = false;
    char16_t count[k_text_room] = {};
    char16_t time[k_text_room] = {};
    char16_t speed[k_text_room] = {};
    char16_t code[k_text_room] = {};
};
screen_state g;

void draw_now() { gvm_hmi_gps_status_draw(nullptr); }

// Missing settings count as no fix, so the texts fall back to their empty forms.
bool valid_fix() {
    const gvm_settings* s = gvm_hmi_get_settings();
    return s && s->fix_status == GVM_GPS_STATUS_VALID;
}

const gvm_gps_fix* fix() {
    const gvm_nav_state* nav = gvm_hmi_get_nav_state();
    return nav ? &nav->gps_fix : nullptr;
}

// A static line of the screen: enabled, never pressable, without images.
void place_line(int index, int x, int y, int w, int h) {
    gvm_button* b = gvm_hmi_button(index);
    if (!b) return;
    b->left = static_cast<int16_t>(x);
    b->top = static_cast<int16_t>(y);
    // Right and bottom are the last pixel inside: x = 10 with w = 100 gives 109.
    b->right = static_cast<int16_t>(x + w - 1);
    b->bottom = static_cast<int16_t>(y + h - 1);
    gvm_hmi_init_button(b, 0, 0, 0, 0);
    b->enabled = 1;
    b->state = GVM_BUTTON_DISABLED;
}

// Takes the position from the button but the size from the layout, so a text box may be larger or
// smaller than its line.
gvm_rect box_at(const gvm_button* b, gvm_layout_xy size) {
    return {b->left, b->top, static_cast<int16_t>(b->left + size.x), static_cast<int16_t>(b->top + size.y)};
}

// The bar gap by resolution class: 6 on 2 and 6, 7 on 3, the table's own on
// 4, 7, 8 and 9, else 0.
void set_bar_gap() {
    // Writes into the shared layout table, not a copy, so it has to run before draw_satellites
    // spaces the bars. Repeating it at each draw gives the same value.
    auto& L = gvm_hmi_layout_set().GpsStatusLayout;
    switch (gvm_hmi_resolution_class()) {
        case 2:
        case 6:
            L.bar_gap = 6;
            break;
        case 3:
            L.bar_gap = 7;
            break;
        case 4:
        case 7:
        case 8:
        case 9:
            break;
        default:
            L.bar_gap = 0;
    }
}

// The satellite number's line under a bar: offset below the box, height and
// text size by resolution class.
struct label_line {
    int offset, height, size;
};
label_line bar_label_line() {
    switch (gvm_hmi_resolution_class()) {
        case 4:
            return {8, 22, 1};
        case 8:
            return {5, 19, 1};
        case 9:
            return {6, 20, 3};
        case 10:
            return {6, 20, 1};
        case 5:
            return {0, 20, 1};
        default:
            return {0, 14, 1};
    }
}

void format_time() {
    const char16_t* label = gvm_hmi_ui_text(k_text_time);
    const gvm_gps_fix* f = fix();
    // Once started, the own clock no longer looks at the fix and runs on when reception is lost.
    // 23:59:59 carries through all three fields to 00:00:00.
    if (g.own_clock && g.clock_started) {
        // One second per draw, from the fix time of the first draw.
        gvm_clock_time& t = g.shown;
        if (++t.second == 60) {
            t.second = 0;
            if (++t.minute == 60) {
                t.minute = 0;
                t.hour = (t.hour + 1) % 24;
            }
        }
        gvm_hmi_swprintf(g.time, k_text_room, u"%s:%02d:%02d:%02d", label, t.hour, t.minute, t.second);
        return;
    }
    if (!valid_fix() || !f) {
        gvm_hmi_swprintf(g.time, k_text_room, u"%s:--:--", label);
        return;
    }
    g.shown = gvm_hmi_gps_local_time(f->utc_hhmmss);
    // Set only after a valid fix has given the start time; until then each draw shows the dashes
    // and tries again.
    if (g.own_clock) g.clock_started = true;
    gvm_hmi_swprintf(g.time, k_text_room, u"%s:%02d:%02d:%02d", label, g.shown.hour, g.shown.minute, g.shown.second);
}

void format_texts() {
    if (valid_fix())
        gvm_hmi_gps_satellite_count_text(g.count, k_text_room, true);
    else
        gvm_hmi_swprintf(g.count, k_text_room, u"%s:%d", gvm_hmi_ui_text(k_text_satellites), 0);
    format_time();
    const gvm_gps_fix* f = fix();
    if (valid_fix() && f) {
        const double v = f->speed * k_kmh_per_speed_unit;
        // Cut off, not rounded: a speed of 36000 gives 18.52, so whole is 18 and tenth is 185 % 10
        // = 5, shown as 18.5.
        const int whole = static_cast<int>(v);
        const int tenth = static_cast<int>(v * 10) % 10;
        gvm_hmi_swprintf(g.speed, k_text_room, u"%s:%d.%d%s", gvm_hmi_ui_text(k_text_speed), whole, tenth,
                         gvm_hmi_ui_text(k_text_kmh));
    } else {
        gvm_hmi_swprintf(g.speed, k_text_room, u"%s:%d.0%s", gvm_hmi_ui_text(k_text_speed), 0,
                         gvm_hmi_ui_text(k_text_kmh));
    }
    // The car on the map screens, else the map centre.
    int32_t x = 0, y = 0;
    const gvm_nav_state* nav = gvm_hmi_get_nav_state();
    const gvm_settings* s = gvm_hmi_get_settings();
    // Only the two map screens as caller select the car. With neither block available the code is
    // formed from 0, 0.
    if ((g.caller == k_main_map || g.caller == k_track_map) && nav) {
        x = nav->car.x;
        y = nav->car.y;
    } else if (s) {
        x = s->map_centre_x;
        y = s->map_centre_y;
    }
    char code[16] = {};
    gvm_srch_map_to_position_code(x, y, code);
    gvm_hmi_format_text(g.code, k_text_room, "P\xC2\xEB: %S", code);
}

void draw_texts(int slot) {
    const auto& L = gvm_hmi_layout_set().GpsStatusLayout;
    const gvm_rect count = box_at(gvm_hmi_button(k_count_line), L.count_text);
    const gvm_rect time = box_at(gvm_hmi_button(k_time_line), L.time_text);
    const gvm_rect speed = box_at(gvm_hmi_button(k_speed_line), L.speed_text);
    gvm_hmi_draw_text_aligned(GVM_TEXT_CENTRE_Y, &count, g.count, L.text_colour, -1, L.text_font, slot);
    gvm_hmi_draw_text_aligned(GVM_TEXT_CENTRE_Y, &time, g.time, L.text_colour, -1, L.text_font, slot);
    gvm_hmi_draw_text_aligned(GVM_TEXT_CENTRE_Y, &speed, g.speed, L.text_colour, -1, L.text_font, slot);
    // Not every table gives the code line a place.
    if (L.code_size.x > 0 && L.code_size.y > 0) {
        const gvm_rect code{L.code_box.x, L.code_box.y, static_cast<int16_t>(L.code_box.x + L.code_size.x),
                            static_cast<int16_t>(L.code_box.y + L.code_size.y)};
        gvm_hmi_draw_text_aligned(GVM_TEXT_CENTRE_Y, &code, g.code, L.text_colour, -1, L.text_font, slot);
    }
}

void draw_satellites(int slot) {
    const auto& L = gvm_hmi_layout_set().GpsStatusLayout;
    const gvm_gps_satellites* table = gvm_gps_get_satellites();
    if (!table) return;
    // Without a valid fix no satellite counts as received.
    if (!valid_fix()) gvm_gps_clear_satellite_signals();
    // The count is capped at the array's size, so a larger value cannot lead the loop past its
    // end.
    const int count = std::min<int>(table->count, GVM_GPS_MAX_SATELLITES);
    const gvm_skin_image on = gvm_hmi_skin_image(GVM_SKIN_SATELLITE_RECEIVED);
    const gvm_skin_image off = gvm_hmi_skin_image(GVM_SKIN_SATELLITE_UNRECEIVED);
    const int cls = gvm_hmi_resolution_class();
    const int32_t cfg_colour = gvm_hmi_config().signal_colour;
    // A configured colour of 0 stands for the default, so black cannot be chosen as the fill.
    const uint32_t fill = cfg_colour == 0 ? k_bar_default : static_cast<uint32_t>(cfg_colour);
    const label_line label = bar_label_line();
    for (int i = 0; i < count; ++i) {
        const gvm_gps_satellite& s = table->sat[i];
        gvm_sky_point p = gvm_hmi_sky_plot_point(L.sky_box.x, L.sky_box.y, L.sky_size.x, L.sky_size.y, s.elevation,
                                                 s.azimuth);
        // This resolution class shifts the symbols by a fixed amount from the computed point.
        if (cls == 8) {
            p.x += 6;
            p.y += 10;
        }
        const gvm_skin_image& symbol = s.signal != 0 ? on : off;
        // The point is the symbol's centre, so half its size is taken off to get the top left
        // corner.
        gvm_hmi_draw_bitmap(p.x - symbol.width / 2, p.y - symbol.height / 2, symbol.width, symbol.height,
                            symbol.handle, k_colour_key, slot, k_from_pack);
        // The bar's box.
        const int left = L.bar_x + i * (L.bar_width + L.bar_gap);
        const int right = left + L.bar_width;
        const int top = L.bar_top, bottom = L.bar_top + L.bar_height;
        // Caps both the bar and the number drawn in it: a signal of 63 fills the bar and reads 50.
        const int level = std::min<int>(s.signal, k_level_max);
        char16_t number[8];
        if (level != 0) {
            // The two pixels taken off keep the bar inside its box. With a bar_height of 52, level
            // 25 gives 25 pixels and level 50 gives 50, whose top edge is bottom - 51, one below
            // the box's top.
            const int h = level * (L.bar_height - 2) / k_level_max;
            gvm_gdi_draw_rect(left + 1, bottom - 1 - h, right - 1, bottom - 1, 0, k_bar_outline, fill, slot);
            gvm_hmi_swprintf(number, std::size(number), u"%d", level);
            // Covers the whole box height, so the number stays centred there however short the bar
            // is.
            const gvm_rect in_box{static_cast<int16_t>(left), static_cast<int16_t>(top), static_cast<int16_t>(right + 2),
                                  static_cast<int16_t>(bottom)};
            gvm_hmi_draw_text_aligned(GVM_TEXT_CENTRE_X | GVM_TEXT_CENTRE_Y, &in_box, number, k_level_colour, -1, 1,
                                      slot);
        }
        // Reuses the buffer, which is fine because the level has been drawn by now. The number
        // appears for satellites without signal too.
        gvm_hmi_swprintf(number, std::size(number), u"%d", s.id);
        // The line is at least as high as the number's glyphs.
        int text_w = 0, text_h = 0;
        gvm_hmi_text_extent(label.size, number, &text_w, &text_h);
        // The label's height is a minimum; a taller glyph stretches the line downwards while its
        // top stays put.
        const int line_h = std::max(label.height, text_h + 1);
        const gvm_rect under{static_cast<int16_t>(left), static_cast<int16_t>(bottom + label.offset),
                             static_cast<int16_t>(right), static_cast<int16_t>(bottom + label.offset + line_h)};
        gvm_hmi_draw_text_aligned(GVM_TEXT_CENTRE_X | GVM_TEXT_CENTRE_Y, &under, number, L.bar_label_colour, -1,
                                  label.size, slot);
    }
}

}  // namespace

gvm_sky_point gvm_hmi_sky_plot_point(int plot_x, int plot_y, int plot_w, int plot_h, int elevation, int azimuth) {
    constexpr double k_rad = 3.14159265358979323846 / 180.0;
    const int cx = plot_x + plot_w / 2, cy = plot_y + plot_h / 2;
    // Azimuth runs clockwise from north, the angle here anticlockwise from east, hence 90 -
    // azimuth. East (90) becomes 0, and west (270) becomes -180 and then 180.
    int a = 90 - azimuth;
    if (a < 0) a += 360;
    // Overhead (90 degrees) falls on the centre and the horizon (0) at half the plot's width. In a
    // 200 by 200 plot at 0, 0, elevation 0 and azimuth 90 give r = 100 and the point 200, 100; the
    // sine is subtracted because y grows downwards.
    const double r = plot_w * std::cos(elevation * k_rad) * 0.5;
    return {static_cast<int>(cx + r * std::cos(a * k_rad)), static_cast<int>(cy - r * std::sin(a * k_rad))};
}

gvm_clock_time gvm_hmi_gps_local_time(int32_t hhmmss) {
    // For 171530 the hour is (17 + 8) % 24 = 1, with minute 15 and second 30. The change of day is
    // not reported, and the remainders keep minute and second below 60.
    return {(hhmmss / 10000 % 24 + 8) % 24, hhmmss % 10000 / 100 % 60, hhmmss % 100 % 60};
}

int gvm_hmi_gps_satellite_count_text(char16_t* out, size_t room, bool labelled) {
    // Stays 0 when there is no satellite table.
    int n = 0;
    if (const gvm_gps_satellites* t = gvm_gps_get_satellites())
        for (int i = 0; i < std::min<int>(t->count, GVM_GPS_MAX_SATELLITES); ++i)
            if (t->sat[i].signal > 0) ++n;
    if (labelled) {
        gvm_hmi_swprintf(out, room, u"%s:%d", gvm_hmi_ui_text(k_text_satellites), n);
        return n;
    }
    // Raises the returned count along with the text: one satellite with signal gives 3 here, but 1
    // in the labelled form.
    n = std::max(n, 3);
    gvm_hmi_swprintf(out, room, u"%d", n);
    return n;
}

// Hands out the flag itself, so a caller can set it and then ask for a draw.
uint16_t& gvm_hmi_gps_status_fresh() { return g.fresh; }

void gvm_hmi_gps_status_layout() {
    gvm_hmi_clear_buttons();
    g.list = {k_button_count, gvm_hmi_button(0)};
    const auto& L = gvm_hmi_layout_set().GpsStatusLayout;
    gvm_hmi_place_skin_button(gvm_hmi_button(k_back), L.title_left.x, L.title_left.y, GVM_SKIN_TITLE_BACK_BUTTON);
    gvm_hmi_place_skin_button(gvm_hmi_button(k_back2), L.title_right.x, L.title_right.y, GVM_SKIN_TITLE_MAP_BUTTON);
    const gvm_skin_image sky = gvm_hmi_skin_image(GVM_SKIN_SKY_PLOT);
    // The area takes its size from the plot's image, so it follows the skin and not the layout
    // table.
    place_line(k_sky, L.sky_area.x, L.sky_area.y, sky.width, sky.height);
    place_line(k_count_line, L.count_line.x, L.count_line.y, L.line_size.x, L.line_size.y);
    place_line(k_time_line, L.time_line.x, L.time_line.y, L.line_size.x, L.line_size.y);
    place_line(k_speed_line, L.speed_line.x, L.speed_line.y, L.line_size.x, L.line_size.y);
}

// Leaves g.fresh alone, so after a plain enter nothing is drawn until something sets the flag.
// Clearing clock_started makes the own clock wait for a fix time again.
void gvm_hmi_gps_status_enter() {
    gvm_hmi_gps_status_layout();
    g.focus = 0;
    g.own_clock = gvm_hmi_config().fast_tick == 1;
    g.clock_started = false;
}

void gvm_hmi_gps_status_enter_from(int32_t caller, int32_t param) {
    gvm_hmi_trace_opened(k_screen, caller, param);
    g.caller = caller;
    g.param = param;
    gvm_hmi_gps_status_enter();
    g.fresh = 1;
}

// The clock fields are not touched, so an own clock that had started continues from the last time
// shown.
void gvm_hmi_gps_status_resume(int32_t) {
    gvm_hmi_gps_status_layout();
    g.focus = 0;
    g.fresh = 1;
}

void gvm_hmi_gps_status_draw(const gvm_screen*) {
    if (!g.fresh) return;
    // Cleared before painting, so one request gives one draw and a repeated call returns at once.
    g.fresh = 0;
    if (!g.list.first) gvm_hmi_gps_status_layout();
    const int slot = gvm_hmi_screen_slot();
    gvm_hmi_set_full_redraw(1);
    const auto& L = gvm_hmi_layout_set().GpsStatusLayout;
    // Needed before draw_satellites, which reads the gap this sets.
    set_bar_gap();
    const gvm_skin_image sky = gvm_hmi_skin_image(GVM_SKIN_SKY_PLOT);
    gvm_hmi_draw_body_background();
    gvm_hmi_draw_bitmap(L.sky_area.x, L.sky_area.y, sky.width, sky.height, sky.handle, k_colour_key, slot, k_from_pack);
    gvm_hmi_draw_title_bar(gvm_hmi_skin_image(GVM_SKIN_GPS_STATUS_TITLE).handle, slot);
    if (g.focus >= 0) gvm_hmi_set_focus(&g.list, g.focus, slot);
    gvm_hmi_draw_buttons(&g.list);
    format_texts();
    draw_texts(slot);
    // After the background and the plot, so that the symbols lie on top of them.
    draw_satellites(slot);
    gvm_hmi_present_frame(slot, 0);
    gvm_hmi_set_full_redraw(0);
}

namespace {
int32_t action(int button) {
    if (button == k_back || button == k_back2) return gvm_hmi_goto_screen(k_screen, g.caller);
    return k_screen;
}
}  // namespace

int32_t gvm_hmi_gps_status_input(gvm_input_event* ev) {
    // Drops a pending request, so input that changes nothing here leaves the screen as it is.
    g.fresh = 0;
    if (!ev) return k_screen;
    // Kept because the handler changes g.focus through the pointer it gets; the comparison
    // afterwards shows whether a key moved it.
    const int focus_before = g.focus;
    gvm_button_screen_choices c;
    c.first_entry = k_sky;  // cannot take the focus: key 0 without focus does nothing
    c.back_button = k_back;
    c.key0_needs_enabled = true;
    c.common_keys = GVM_COMMON_KEYS_SETTINGS;
    c.redraw = [] {
        // Without this the draw would return at once, as the flag was cleared on the way in.
        g.fresh = 1;
        draw_now();
    };
    const int32_t next = gvm_hmi_button_screen_input({k_screen, &g.list, &g.focus, &g.pressed}, c, action, ev);
    // Handled input draws again: a key that moved the focus, the pen.
    if (next == k_screen &&
        (g.focus != focus_before || ev->type == GVM_INPUT_PEN_DOWN || ev->type == GVM_INPUT_PEN_UP ||
         (ev->type == GVM_INPUT_KEY && ev->key == GVM_KEY_CONFIRM)))
        g.fresh = 1;
    return next;
}

// The pointers lead into g, so their texts change with the next draw and are emptied by a reset.
gvm_gps_status_view gvm_hmi_gps_status_view() { return {g.caller, g.focus, g.count, g.time, g.speed, g.code}; }

void gvm_hmi_reset_gps_status() { g = {}; }
