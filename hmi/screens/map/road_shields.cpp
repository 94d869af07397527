// Road-number shields, road labels with their district, the road-name box
// and the bottom bar of the map screens.
#include "hmi/screens/map/road_shields.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string_view>

#include "engine/base/geometry/trigonometry.h"
#include "engine/base/records/app_records.h"
#include "engine/mapdb/blocks/block_layer.h"
#include "engine/mapdb/roads/road_network.h"
#include "engine/render/3d/renderer_3d.h"
#include "engine/render/view/map_queries.h"
#include "engine/render/view/view_state.h"
#include "hmi/layout/layout.h"
#include "hmi/screens/map/location_text.h"
#include "hmi/screens/map/main_map.h"
#include "hmi/screens/map/map_drawing_hooks.h"
#include "hmi/screens/map/map_parts.h"
#include "hmi/toolkit/app_context.h"
#include "hmi/toolkit/config_values.h"
#include "hmi/toolkit/packs/bitmap_drawing.h"
#include "hmi/toolkit/packs/resource_pack.h"
#include "hmi/toolkit/packs/skin_tables.h"
#include "hmi/toolkit/screens/screens.h"
#include "hmi/toolkit/skins/overlay_images.h"
#include "hmi/toolkit/text/string_utils.h"
#include "hmi/toolkit/widgets/buttons.h"
#include "hmi/toolkit/widgets/text_box.h"

namespace {

// Goes with every bitmap drawn here, whether it comes from memory or from a pack, so shield parts,
// compass letters, the name box and the bottom bar must all be drawn for the same key.
constexpr uint32_t k_image_key = 0xFF0000;
constexpr int k_shield_sizes = 7;
constexpr int16_t k_road_radius = 50;        // pixels around the point
constexpr double k_step_text_metres = 20.0;  // the maneuver map's step text within this of the point
constexpr int32_t k_maneuver_map = 660010;
// Units of a plain road name. The label buffers add 64 more, for the route number before the name
// and the bracketed district after it.
constexpr int k_name_units = 256;
// Counts bytes, not characters: 40 bytes hold 20 UTF-16 units, which is why the caller's buffer
// has 40 / 2 + 1 = 21 units.
constexpr int k_route_no_bytes = 40;

// The values index the first dimension of the skin's shield digit table, so they must keep the
// order of that table.
enum shield_table { k_provincial = 0, k_national = 1, k_national_small = 2 };

// The label belongs to exactly the point (x, y). `set` tells a composed label from the initial
// state, since (0, 0) could not, and an empty label is cached too: a point without a road is not
// composed again on the next draw.
struct road_name_cache {
    bool set = false;
    int32_t x = 0;
    int32_t y = 0;
    char16_t label[k_name_units + 64] = {};
};
road_name_cache g_box;
// The last district a lookup found. A failed lookup leaves it as it was, and resetting the name
// box does not clear it; calls with look_up 0 read it.
char16_t g_last_district[GVM_LOCATION_TEXT_UNITS] = {};

bool digit(char16_t c) { return c >= u'0' && c <= u'9'; }
char16_t upper(char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c; }
// The result is also the letter's place among the compass images, whose skin offsets lie 8 apart:
// 'n' gives 2 and so GVM_SKIN_COMPASS_LETTERS + 16. Reordering the cases would show the wrong
// letters.
int compass_index(char16_t c) {
    switch (upper(c)) {
        case u'W':
            return 0;
        case u'E':
            return 1;
        case u'N':
            return 2;
        case u'S':
            return 3;
        default:
            return -1;
    }
}

// A shield walked left to right: every image it is built of, in order.
// `put` gets each image's handle and size and returns its width.
template <typename Put>
int32_t walk_shield(const char16_t* number, int32_t* height, Put put) {
    // Cleared before any return, so a number without a shield reports height 0 along with width 0.
    // Otherwise the height is that of the letter image alone.
    if (height) *height = 0;
    if (!number) return 0;
    const char16_t first = upper(number[0]);
    if (first != u'G' && first != u'S') return 0;
    const auto& digits = gvm_hmi_skin_tables().shield;
    const auto image = [&](int offset) {
        const gvm_skin_image i = gvm_hmi_skin_image(offset);
        return put(i.handle, i.width, i.height);
    };
    // `c` indexes the table unchecked, so callers test it with digit() first.
    const auto digit_image = [&](int table, char16_t c) {
        const gvm_shield_digit& d = digits[static_cast<size_t>(table)][static_cast<size_t>(c - u'0')];
        return put(d.handle, d.width, d.height);
    };
    // Only for letters with a compass index; the -1 of any other would give an offset before the
    // first compass image.
    const auto compass = [&](char16_t c) {
        const gvm_skin_image i = gvm_hmi_skin_image(GVM_SKIN_COMPASS_LETTERS + 8 * compass_index(c));
        return put(i.handle, i.width, i.height);
    };
    int32_t w = 0;
    if (first == u'S') {
        w += image(GVM_SKIN_SHIELD_S_LEFT);
        const gvm_skin_image letter = gvm_hmi_skin_image(GVM_SKIN_SHIELD_S_LETTER);
        if (height) *height = letter.height;
        w += put(letter.handle, letter.width, letter.height);
        // "S105" becomes left cap, letter, three provincial digits and right cap. The first
        // character that is not a digit ends the walk, and the right cap is added only if that
        // character is the terminator.
        int i = 1;
        for (; digit(number[i]); ++i) w += digit_image(k_provincial, number[i]);
        if (number[i] == 0) w += image(GVM_SKIN_SHIELD_S_RIGHT);
        return w;
    }
    w += image(GVM_SKIN_SHIELD_G_LEFT);
    const gvm_skin_image letter = gvm_hmi_skin_image(GVM_SKIN_SHIELD_G_LETTER);
    if (height) *height = letter.height;
    w += put(letter.handle, letter.width, letter.height);
    const size_t n = std::u16string_view(number).size();
    // A G shield needs a digit straight after the letter; without one the walk ends with the left
    // cap and the letter, and their width is returned.
    if (n < 2 || !digit(number[1])) return w;
    w += digit_image(k_national, number[1]);
    // Adds one character's image to the width. False means that it has none, and the walk then
    // stops without the right cap.
    const auto digit_or_compass = [&](char16_t c) -> bool {
        if (digit(c)) {
            w += digit_image(k_national, c);
            return true;
        }
        if (compass_index(c) >= 0) {
            w += compass(c);
            return true;
        }
        return false;
    };
    if (n >= 3 && !digit_or_compass(number[2])) return w;
    if (n == 4 && !digit_or_compass(number[3])) return w;
    // Five characters put the last two in the small digits: "G1501" is drawn as 1 and 5 at
    // national size, then 0 and 1 small. These two must be digits, as compass letters are not
    // accepted here.
    if (n == 5)
        for (size_t i = 3; i < 5; ++i) {
            if (!digit(number[i])) return w;
            w += digit_image(k_national_small, number[i]);
        }
    w += image(GVM_SKIN_SHIELD_G_RIGHT);
    return w;
}

// Layout bitmaps (tag 0x6C) and pictures in memory (0x6D) are drawn from
// memory, anything else is a packed image's offset.
int image_source(uint32_t handle) {
    const uint32_t tag = handle & ~GVM_LAYOUT_BITMAP_OFFSET_MASK;
    return tag == GVM_LAYOUT_BITMAP_TAG || tag == GVM_LAYOUT_BITMAP_TAG + 0x01000000u ? GVM_SOURCE_MEMORY
                                                                                      : GVM_SOURCE_PACK;
}

bool contains(const char16_t* text, const char16_t* part) {
    return std::u16string_view(text).find(std::u16string_view(part)) != std::u16string_view::npos;
}

const gvm_settings* settings() { return gvm_hmi_get_settings(); }

}  // namespace

void gvm_hmi_road_route_number(uint32_t parcel, int32_t link, char16_t* out, size_t units) {
    if (!out || units == 0) return;
    out[0] = 0;
    // Zero-filled, so a number shorter than the buffer is followed by zero bytes, which end the
    // loop below.
    uint8_t bytes[k_route_no_bytes + 2] = {};
    int32_t length = k_route_no_bytes;
    if (gvm_mdb_road_route_no(parcel, link, bytes, &length) != 0) return;
    size_t i = 0;
    // One unit of `out` is kept for the terminator, and both bytes of a unit must lie within the
    // 40: with 21 units, up to 20 characters are copied.
    for (; i + 1 < units && 2 * i + 1 < static_cast<size_t>(k_route_no_bytes); ++i) {
        // Low byte first: 0x47 0x00 gives 0x0047, 'G'. Joining single bytes does not depend on the
        // alignment of the buffer or the byte order of the machine.
        out[i] = static_cast<char16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
        if (!out[i]) break;
    }
    out[std::min(i, units - 1)] = 0;
}

int32_t gvm_hmi_draw_overlay_image(const gvm_skin_image& image, int32_t x, int32_t y, int32_t slot) {
    // Handle 0 means no image; the width returned is then 0 even if the record holds another.
    if (image.handle == 0) return 0;
    gvm_hmi_draw_bitmap(x, y, image.width, image.height, image.handle, k_image_key, slot, image_source(image.handle));
    return image.width;
}

void gvm_hmi_init_shield_sizes() {
    gvm_app_context* ctx = gvm_hmi_get_app_context();
    if (!ctx) return;
    // One character of a shield is as wide as a national digit; the height
    // is the national cap's.
    const int16_t unit = static_cast<int16_t>(gvm_hmi_skin_tables().shield[k_national][0].width);
    const int16_t height = gvm_hmi_skin_image(GVM_SKIN_SHIELD_G_LEFT).height;
    gvm_size_pair sizes[k_shield_sizes];
    // Entry n - 1 is for n characters: with a digit 10 wide the widths run from 10 to 70, all of
    // one height.
    for (int n = 1; n <= k_shield_sizes; ++n) sizes[n - 1] = {static_cast<int16_t>(n * unit), height};
    gvm_md_set_shield_sizes(ctx, k_shield_sizes, sizes);
    if (ctx->display) gvm_display_set_field(*ctx->display, GVM_DISPLAY_SHIELDS, 1);
}

int32_t gvm_hmi_measure_shield(const char16_t* number, int32_t* height) {
    // Runs the same walk as drawing, with a callback that only hands back widths, so the measured
    // and the drawn width agree for the same number and skin.
    return walk_shield(number, height, [](uint32_t, int32_t w, int32_t) { return w; });
}

int32_t gvm_hmi_draw_shield(int32_t x, int32_t y, const char16_t* number, int32_t slot) {
    int32_t at = x;
    return walk_shield(number, nullptr, [&](uint32_t handle, int32_t w, int32_t h) {
        // An image without a handle is not drawn but still takes its width, which keeps the parts
        // after it where the measured width expects them.
        if (handle != 0) gvm_hmi_draw_bitmap(at, y, w, h, handle, k_image_key, slot, image_source(handle));
        at += w;
        return w;
    });
}

// The map view's shield: drawn centred in the box; a number that has no
// shield is left to the map view's own text (negative).
int32_t gvm_hmi_draw_centred_shield_text(const char16_t* text, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t,
                                         int32_t, int16_t slot) {
    int32_t h = 0;
    const int32_t w = gvm_hmi_measure_shield(text, &h);
    if (w <= 0) return -1;
    // Half the space left over goes on each side: a shield 40 wide in a box from 100 to 200 starts
    // at 100 + (100 - 40) / 2 = 130.
    gvm_hmi_draw_shield(x0 + (x1 - x0 - w) / 2, y0 + (y1 - y0 - h) / 2, text, slot);
    return 0;
}

int32_t gvm_hmi_draw_compass_letter(int32_t x, int32_t y, char16_t letter, int32_t slot) {
    const int i = compass_index(letter);
    if (i < 0) return 0;
    return gvm_hmi_draw_overlay_image(gvm_hmi_skin_image(GVM_SKIN_COMPASS_LETTERS + 8 * i), x, y, slot);
}

int32_t gvm_hmi_compass_letter_width(char16_t letter) {
    const int i = compass_index(letter);
    return i < 0 ? 0 : gvm_hmi_skin_image(GVM_SKIN_COMPASS_LETTERS + 8 * i).width;
}

// Number "G105" with name "105 Road" gives "G105 Road", as only the letter goes in front; with
// "Ring Road" it gives "G105Ring Road", with no space put between. A number that is empty or
// starts with another letter is dropped and the name stands alone.
int gvm_hmi_compose_road_label(const char16_t* number, const char16_t* name, char16_t* out, size_t capacity) {
    if (!out || capacity == 0) return 0;
    out[0] = 0;
    if (!number || !name) return 0;
    const char16_t first = upper(number[0]);
    if (first != u'G' && first != u'S') {
        gvm_hmi_wcscpy(out, capacity, name, GVM_COPY_CUT);
        return 1;
    }
    if (number[1] && contains(name, number + 1)) {
        const char16_t letter[2] = {number[0], 0};
        gvm_hmi_wcscpy(out, capacity, letter, GVM_COPY_CUT);
    } else {
        gvm_hmi_wcscpy(out, capacity, number, GVM_COPY_CUT);
    }
    // The name goes in right behind what was really written, and only the remaining capacity is
    // passed on.
    const size_t used = std::u16string_view(out).size();
    gvm_hmi_wcscpy(out + used, capacity - used, name, GVM_COPY_CUT);
    return 1;
}

void gvm_hmi_append_district_label(int32_t x, int32_t y, char16_t* text, size_t capacity, int look_up) {
    if (!text || capacity == 0) return;
    if (look_up) {
        int32_t found = 0;
        const char16_t* district = gvm_hmi_location_label(x, y, &found);
        // Returns before the stored district is touched, so the text stays as it is and the last
        // district found is kept.
        if (!found || !district || !district[0]) return;
        gvm_hmi_wcscpy(g_last_district, std::size(g_last_district), district, GVM_COPY_CUT);
    }
    if (!g_last_district[0]) return;
    // Joined in a buffer of its own because `text` is an input of the format and also receives the
    // result.
    char16_t joined[k_name_units + 64] = {};
    gvm_hmi_format_text(joined, std::size(joined), "%s(%s)", text, g_last_district);
    if (joined[0] == u'(' && joined[1] == u')') joined[0] = 0;
    gvm_hmi_wcscpy(text, capacity, joined, GVM_COPY_CUT);
}

void gvm_hmi_reset_road_name_box() { g_box = road_name_cache{}; }
const char16_t* gvm_hmi_road_name_box_label() { return g_box.label; }

void gvm_hmi_draw_road_name_box(int32_t x, int32_t y, int32_t slot) {
    const gvm_settings* s = settings();
    if (!s) return;
    uint32_t parcel = 0;
    uint16_t link = 0;
    int32_t distance = 0;
    const bool road = gvm_md_nearest_road(x, y, k_road_radius, &parcel, &link, &distance) == 0;
    if (s->view_mode == GVM_VIEW_MODE_3D) return;
    const bool district = s->road_name_district != 0;
    // Composing asks the map database for name and number, so it is done only when the point
    // differs from the cached one or after a reset.
    if (!g_box.set || g_box.x != x || g_box.y != y) {
        g_box.label[0] = 0;
        int32_t sx = 0, sy = 0;
        char16_t step[k_name_units] = {};
        // On the maneuver map the step's own text wins over the road name, provided that it is not
        // empty and its point is less than 20 metres away.
        if (gvm_hmi_get_current_screen() == k_maneuver_map && gvm_hmi_get_maneuver_step_point(step, &sx, &sy) == 0 &&
            step[0] && gvm_geo_distance_double(sx, sy, x, y) < k_step_text_metres) {
            gvm_hmi_wcscpy(g_box.label, std::size(g_box.label), step, GVM_COPY_CUT);
        } else if (road) {
            char16_t name[k_name_units] = {};
            char16_t number[k_route_no_bytes / 2 + 1] = {};
            // The size is passed in bytes here, while the calls around it take units.
            gvm_mdb_road_name(parcel, link, name, static_cast<int32_t>(sizeof name));
            gvm_hmi_road_route_number(parcel, link, number, std::size(number));
            gvm_hmi_to_halfwidth(name);
            gvm_hmi_compose_road_label(number, name, g_box.label, std::size(g_box.label));
        }
        // An empty label gets no district, or the box would show a bracketed district without a
        // road.
        if (district && g_box.label[0]) gvm_hmi_append_district_label(x, y, g_box.label, std::size(g_box.label), 1);
        g_box.set = true;
        g_box.x = x;
        g_box.y = y;
    } else if (district) {
        // Same point as before, but the district switch may have changed. A "(" in the label is
        // taken as the sign that the suffix is there already, so it is not appended again on each
        // draw; with the switch off, the branch below cuts the label at that bracket.
        if (g_box.label[0] && !contains(g_box.label, u"("))
            gvm_hmi_append_district_label(x, y, g_box.label, std::size(g_box.label), 1);
    } else if (char16_t* open = std::find(g_box.label, g_box.label + std::size(g_box.label), u'(');
               open != g_box.label + std::size(g_box.label)) {
        *open = 0;
    }
    // Without a label not even the box image is drawn.
    if (!g_box.label[0]) return;
    gvm_hmi_draw_name_panel(g_box.label, slot);
}

void gvm_hmi_draw_name_panel(const char16_t* text, int32_t slot) {
    const auto& L = gvm_hmi_layout_set().RoadNameBoxLayout;
    const gvm_skin_image box = gvm_hmi_skin_image(GVM_SKIN_ROAD_NAME_BOX);
    const int32_t top =
        L.image_y + (gvm_hmi_tool_bar_hidden() ? gvm_hmi_layout_set().StatusLineLayout.row_hidden_shift : 0);
    gvm_hmi_draw_overlay_image(box, L.image_x, top, slot);
    // The right and bottom edges are inclusive, hence the - 1: a box 200 wide at x 10 spans 10 to
    // 209.
    const gvm_rect r{L.image_x, top, L.image_x + box.width - 1, top + box.height - 1};
    gvm_hmi_draw_marquee_text(GVM_TEXT_CENTRE_X | GVM_TEXT_CENTRE_Y, &r, text, nullptr, L.text_colour, -1, 0,
                              L.font_size, slot);
}

void gvm_hmi_draw_map_bottom_bar() {
    if (!gvm_hmi_is_full_redraw()) return;
    // While the pan loop flag is set, the bar is drawn only if the configuration allows drawing
    // during panning.
    if (gvm_hmi_pan_loop_flag() != 0 && gvm_hmi_config().draw_while_panning == 0) return;
    if (gvm_3d_map_mode_active()) return;
    const gvm_skin_image bar = gvm_hmi_skin_image(GVM_SKIN_MAP_BOTTOM_BAR);
    const auto& D = gvm_hmi_layout_set().DisplayLayout;
    // Placed from the bottom edge up: a bar 40 high on a display of 480 starts at y 440.
    gvm_hmi_draw_overlay_image(bar, 0, D.height - bar.height, gvm_hmi_screen_slot());
}
