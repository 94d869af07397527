// The guidance panels of the map screens: the next-maneuver panel, the
// facility list, the dispatcher and the GPS button's refresh.
#include "hmi/screens/map/panels/guidance_panels.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "engine/base/records/app_records.h"
#include "engine/nav/guidance/announce/prompt_compose.h"
#include "engine/nav/guidance/guidance_queries.h"
#include "engine/nav/guidance/map_text.h"
#include "engine/render/3d/renderer_3d.h"
#include "hmi/layout/layout.h"
#include "hmi/screens/map/guide_line.h"
#include "hmi/screens/map/map_parts.h"
#include "hmi/screens/map/map_window.h"
#include "hmi/screens/map/panels/panel_maneuvers.h"
#include "hmi/screens/map/road_shields.h"
#include "hmi/toolkit/app_context.h"
#include "hmi/toolkit/config_values.h"
#include "hmi/toolkit/packs/resource_pack.h"
#include "hmi/toolkit/screens/screens.h"
#include "hmi/toolkit/skins/map_screen_images.h"
#include "hmi/toolkit/skins/overlay_images.h"
#include "hmi/toolkit/skins/skin_loaders.h"
#include "hmi/toolkit/text/string_utils.h"
#include "hmi/toolkit/widgets/buttons.h"
#include "hmi/toolkit/widgets/text_box.h"

namespace {

constexpr const char16_t* k_via_text = u"经由地";
constexpr const char16_t* k_destination_text = u"目的地";
// It marks a place in the list of image offsets. gvm_hmi_draw_distance_digits has to test for it
// before it asks the skin for an image, since it is no record offset.
constexpr int k_unit_text = -1;  // a read-out place taken by the unit text
// Counts the terminator too, so a panel text keeps at most 63 characters.
constexpr int k_text_units = 64;
constexpr int32_t k_route_result_screen = 698068;
constexpr int32_t k_traffic_width = 40;  // kept free for the traffic button while traffic is on

const gvm_layout_set& layout() { return gvm_hmi_layout_set(); }

// Without a navigation state the unit falls back to metres and the answer is false.
bool imperial() {
    const gvm_nav_state* nav = gvm_hmi_get_nav_state();
    const uint16_t code = nav ? gvm_display_distance_unit(nav->display) : GVM_DISTANCE_UNIT_METRES;
    return code == GVM_DISTANCE_UNIT_FEET || code == GVM_DISTANCE_UNIT_YARDS;
}

// A map text field of `bytes` bytes in UTF-16: read within the field, so a
// field without its terminator ends at its last character.
void field_text(const uint8_t* field, size_t bytes, char16_t* out, size_t capacity) {
    if (!out || capacity == 0) return;
    out[0] = 0;
    // The copy is zeroed and two bytes longer than the text it may take, so the converter finds a
    // terminator even when the field is filled to its end.
    uint8_t copy[GVM_RG_TEXT_BYTES + 2] = {};
    std::memcpy(copy, field, std::min(bytes, sizeof copy - 2));
    gvm_rg_map_text_to_wide(copy, out, static_cast<int32_t>(capacity));
    // Ends the text inside the buffer even if the conversion used all of it.
    out[capacity - 1] = 0;
}

// A null text gives an empty result, and a long one is cut so that the terminator fits: "abcde"
// into 4 units becomes "abc".
void copy_text(char16_t* out, size_t capacity, const char16_t* text) {
    if (!out || capacity == 0) return;
    size_t i = 0;
    for (; text && text[i] && i + 1 < capacity; ++i) out[i] = text[i];
    out[i] = 0;
}

// Looks for the end of the present text within the capacity. If there is no terminator in that
// range, nothing is appended and the buffer stays as it was.
void append_text(char16_t* out, size_t capacity, const char16_t* text) {
    size_t n = 0;
    while (n < capacity && out[n]) ++n;
    if (n < capacity) copy_text(out + n, capacity - n, text);
}

// A route point slot's name, else the fallback.
void slot_name(const gvm_route_point_slot& slot, const char16_t* fallback, char16_t* out, size_t capacity) {
    // One unit longer than the slot's field and zeroed, so a name that fills the whole field still
    // ends.
    char16_t name[sizeof slot.name / sizeof(char16_t) + 1] = {};
    std::copy(std::begin(slot.name), std::end(slot.name), name);
    copy_text(out, capacity, name[0] ? name : fallback);
}

bool on_guidance_screen() {
    const int32_t screen = gvm_hmi_get_current_screen();
    return screen == GVM_SCREEN_MAIN_MAP || screen == GVM_SCREEN_MAP_BROWSE;
}

}  // namespace

uint32_t gvm_hmi_turn_panel_text_colour() {
    const uint32_t day = layout().TurnPanelLayout.text_colour;
    const gvm_settings* s = gvm_hmi_get_settings();
    // By night the three colour bytes are inverted and the top byte is masked to zero: 0x00102030
    // becomes 0x00EFDFCF. Without settings the day colour is used.
    return s && s->night_mode ? ~day & 0xFFFFFFu : day;
}

namespace {

// The text of the panel in its box with the shield of `number` (may be
// empty) at the box's left: shield, then the text beside it; without a
// shield the text centred both ways.
void draw_panel_text(const char16_t* text, const char16_t* number) {
    const auto& T = layout().TurnPanelLayout;
    const auto& D = layout().DisplayLayout;
    // The text keeps 6 pixels free on both sides of the name box. With name_x 100 and name_width
    // 200 it starts at 106 and is 188 wide.
    int32_t left = T.name_x + 6, width = T.name_width - 12;
    const int32_t unshifted = left;
    int32_t shield_height = 0;
    const int32_t shield = number && number[0] ? gvm_hmi_measure_shield(number, &shield_height) : 0;
    // The text moves right by the shield and a gap of 4 and loses the same width, so its right
    // edge stays put. A shield of 30 turns 106 and 188 into 140 and 154.
    if (shield >= 1) {
        left += shield + 4;
        width -= shield + 4;
    }
    // Taken from the right end alone, so the shield and the start of a left-aligned text do not
    // move.
    if (gvm_hmi_config().traffic != 0) width -= k_traffic_width;
    const int slot = gvm_hmi_screen_slot();
    // Drawn before the text is checked, so the shield appears even when there is no name or no
    // room for one.
    if (shield >= 1) gvm_hmi_draw_shield(unshifted, T.name_y + (T.name_height - shield_height) / 2, number, slot);
    // On this display size a shield takes the place of the name; the text is left out.
    if (shield >= 1 && D.width == 240 && D.height == 320) return;
    if (!text || !text[0] || width < 1) return;
    // The shortening below works in place, and the caller's text is const, so it is done on a
    // copy.
    char16_t shown[k_text_units];
    copy_text(shown, std::size(shown), text);
    gvm_hmi_ellipsize_text(shown, width, T.font_size);
    const gvm_rect box{left, T.name_y, left + width - 1, T.name_y + T.name_height - 1};
    // Beside a shield the text is centred vertically only, so that it begins right after the gap
    // and does not float in the rest of the box.
    const int flags = shield >= 1 ? GVM_TEXT_CENTRE_Y : GVM_TEXT_CENTRE_X | GVM_TEXT_CENTRE_Y;
    gvm_hmi_draw_text_aligned(flags, &box, shown, gvm_hmi_turn_panel_text_colour(), -1, T.font_size, slot);
}

}  // namespace

// Set when the facility list drew a row: the next map window shifts its car
// point for the list, once.
namespace {
uint16_t g_facility_list_shown = 0;
}  // namespace

// Handed out by reference because others write it too: gvm_hmi_draw_facility_row sets it and
// gvm_hmi_reset_facility_focus clears it.
uint16_t& gvm_hmi_facility_list_shown() { return g_facility_list_shown; }

void gvm_hmi_summary_road_name(const gvm_rg_maneuver_summary& m, char16_t* out, size_t capacity) {
    field_text(m.next_road_name, sizeof m.next_road_name, out, capacity);
}

void gvm_hmi_summary_sign_text(const gvm_rg_maneuver_summary& m, char16_t* out, size_t capacity) {
    field_text(m.text, sizeof m.text, out, capacity);
}

std::vector<int> gvm_hmi_distance_digit_images(double distance, int unit_mode) {
    std::vector<int> r;
    // Clamps the number to 0..most, so a negative distance reads 0 and a read-out has at most as
    // many digits as its limit. Digit images lie 8 apart in the skin record: the character 4 gives
    // GVM_SKIN_DIGITS + 32.
    const auto digits = [&](int32_t n, int most) {
        char text[12] = {};
        const int count = std::snprintf(text, sizeof text, "%d", std::clamp<int32_t>(n, 0, most));
        for (int i = 0; i < count; ++i) r.push_back(GVM_SKIN_DIGITS + 8 * (text[i] - '0'));
    };
    // Feet, yards and miles have no unit images: their unit text follows
    // the digits.
    const bool text_unit = imperial();
    if (unit_mode == 0) {
        // The fraction is cut, not rounded: 420.7 metres gives the images 4, 2, 0 and M.
        digits(static_cast<int32_t>(distance), 999);
        r.push_back(text_unit ? k_unit_text : GVM_SKIN_READOUT_M);
        return r;
    }
    const auto whole = static_cast<int32_t>(distance);
    digits(whole, 9999);
    // One decimal is shown below 100 and none from there on, which keeps the read-out short. 12.39
    // gives 1, 2, point, 3: the tenths are 123 % 10, again cut and not rounded.
    if (whole < 100) {
        r.push_back(GVM_SKIN_READOUT_POINT);
        r.push_back(GVM_SKIN_DIGITS + 8 * (static_cast<int32_t>(distance * 10) % 10));
    }
    if (text_unit) {
        r.push_back(k_unit_text);
    } else {
        // The large metric unit is put together from two images, K and M.
        r.push_back(GVM_SKIN_READOUT_K);
        r.push_back(GVM_SKIN_READOUT_M);
    }
    return r;
}

// The unit is chosen by the distance in the small unit, and the caller must hand the value on
// together with unit_mode, because the value alone does not tell its unit. 999 stays 999 with mode
// 0; 1250 metres becomes 1.25 with mode 1.
double gvm_hmi_panel_distance(const gvm_rg_maneuver_summary& m, int* unit_mode) {
    const double small = gvm_hmi_summary_distance(m);
    if (unit_mode) *unit_mode = small >= 1000 ? 1 : 0;
    if (small < 1000) return small;
    // From 1000 feet or yards on the panel shows miles.
    return imperial() ? gvm_hmi_to_display_unit(1, m.distance) : small * 0.001;
}

void gvm_hmi_draw_distance_digits(double distance, int unit_mode) {
    const std::vector<int> images = gvm_hmi_distance_digit_images(distance, unit_mode);
    const auto& H = layout().MapHotAreasLayout;
    const auto& T = layout().TurnPanelLayout;
    char16_t unit[8] = {};
    gvm_hmi_distance_unit_text(unit_mode, unit, std::size(unit));
    int unit_width = 0, unit_height = 0;
    // Measured in the font size it is drawn with below, so that the centring matches what appears.
    gvm_hmi_text_extent(T.font_size, unit, &unit_width, &unit_height);
    int32_t width = 0;
    // A first pass adds up the widths, because the start of a centred row is known only when the
    // whole row is. With a box 100 wide at x 10 and a row of 60, drawing starts at 30.
    for (int at : images) width += at == k_unit_text ? unit_width : gvm_hmi_skin_image(at).width;
    int32_t x = H.turn_box_x + (H.turn_box_width - width) / 2;
    const int slot = gvm_hmi_screen_slot();
    const int digit_height = gvm_hmi_skin_image(GVM_SKIN_DIGITS).height;
    for (int at : images) {
        if (at == k_unit_text) {
            // The unit text gets a box as high as a digit, so it is centred vertically on the
            // digits beside it.
            const gvm_rect box{x, H.turn_box_y, x + unit_width, H.turn_box_y + digit_height - 1};
            gvm_hmi_draw_text_aligned(GVM_TEXT_CENTRE_Y, &box, unit, gvm_hmi_turn_panel_text_colour(), -1, T.font_size,
                                      slot);
            x += unit_width;
            continue;
        }
        // The drawing call returns how far to move on, so x stands at the next image's left edge.
        x += gvm_hmi_draw_overlay_image(gvm_hmi_skin_image(at), x, H.turn_box_y, slot);
    }
}

void gvm_hmi_draw_turn_image(int32_t turn_class) {
    // Class 1 takes the first record and class 6 the one 40 further on. Other values, such as the
    // -1 passed when there is no maneuver, give the default image.
    const int at =
        turn_class >= 1 && turn_class <= 6 ? GVM_SKIN_TURN_CLASSES + 8 * (turn_class - 1) : GVM_SKIN_TURN_DEFAULT;
    const auto& T = layout().TurnPanelLayout;
    gvm_hmi_draw_overlay_image(gvm_hmi_skin_image(at), T.arrow_x, T.arrow_y, gvm_hmi_screen_slot());
}

// Works by appending, so out must already hold a terminated text, if only an empty one. A sign
// that cannot be split leaves it unchanged.
void gvm_hmi_sign_text_label(char16_t* out, size_t capacity, const char16_t* sign) {
    if (!out || capacity == 0 || !sign) return;
    gvm_vg_sign_text split{};
    if (gvm_vg_split_sign_text(sign, &split) != 0) return;
    if (split.name[0]) {
        append_text(out, capacity, split.name);
    } else if (split.direction_count >= 1) {
        append_text(out, capacity, split.directions[0]);
        if (split.direction_count >= 2) {
            append_text(out, capacity, u";");
            // Takes the last direction, so three directions A, B, C read "A;C". The minimum keeps
            // the index inside the array if the count exceeds its entries.
            append_text(out, capacity,
                        split.directions[std::min<int>(split.direction_count, GVM_VG_SIGN_DIRECTIONS) - 1]);
        }
    } else if (split.text[0]) {
        append_text(out, capacity, split.text);
    }
}

void gvm_hmi_maneuver_panel_text(const gvm_rg_maneuver_summary* m, char16_t* out, size_t capacity) {
    if (!out || capacity == 0) return;
    out[0] = 0;
    const gvm_settings* s = gvm_hmi_get_settings();
    if (!s) return;
    // A null summary stands for a route without a maneuver to present, where the panel names the
    // destination.
    if (!m) {
        slot_name(s->dest, k_destination_text, out, capacity);
        return;
    }
    if (m->type == GVM_RG_TYPE_ARRIVAL) {
        // Sub type 1 marks the arrival at a via point; other arrivals take the destination's name.
        if (gvm_hmi_summary_sub_type(*m) == 1)
            slot_name(s->via[0], k_via_text, out, capacity);
        else
            slot_name(s->dest, k_destination_text, out, capacity);
        return;
    }
    gvm_hmi_summary_road_name(*m, out, capacity);
}

int gvm_hmi_draw_maneuver_panel(int hide, int hide_byte) {
    // Either flag hides the panel. The result 3 tells the caller so, and the junction trail is
    // left alone in that case.
    if (hide != 0 || hide_byte != 0) return 3;
    gvm_hmi_clear_junction_trail();
    if (!gvm_hmi_route_planned() || !on_guidance_screen()) return 0;
    char16_t text[k_text_units] = {};
    // The refill has to come first: the index found next and the reference taken below both point
    // into the list it fills.
    const int32_t n = gvm_hmi_refill_panel_maneuvers();
    const int32_t i = n > 0 ? gvm_hmi_first_presented_maneuver() : -1;
    if (i < 0) {
        // A planned route with nothing to present shows the default arrow and the destination,
        // without distance or shield.
        gvm_hmi_draw_turn_image(-1);
        gvm_hmi_maneuver_panel_text(nullptr, text, std::size(text));
        draw_panel_text(text, nullptr);
        return 0;
    }
    const gvm_rg_maneuver_summary& m = gvm_hmi_panel_maneuvers().items[i];
    gvm_hmi_draw_turn_image(static_cast<int32_t>(m.turn_class));
    int mode = 0;
    const double value = gvm_hmi_panel_distance(m, &mode);
    gvm_hmi_maneuver_panel_text(&m, text, std::size(text));
    gvm_hmi_draw_distance_digits(value, mode);
    char16_t number[16] = {};
    uint32_t parcel = 0;
    uint16_t link = 0;
    // An arrival has no road after it to ask for. When the query is skipped or fails, number stays
    // empty and draw_panel_text centres the name.
    if (m.type != GVM_RG_TYPE_ARRIVAL &&
        gvm_rg_get_road_after_maneuver(gvm_hmi_get_app_context(), i, &parcel, &link) == 0)
        gvm_hmi_road_route_number(parcel, link, number, std::size(number));
    draw_panel_text(text, number);
    return 0;
}

// A negative result drops the maneuver from the list. Exits count with sub type 0 alone,
// facilities with any sub type, and forks always count: sub types 5, 3 and 4 have image sets 0, 2
// and 3.
int gvm_hmi_facility_row_set(const gvm_rg_maneuver_summary& m) {
    const uint32_t sub = gvm_hmi_summary_sub_type(m);
    if (m.type == GVM_RG_TYPE_EXIT) return sub == 0 ? 0 : -1;
    if (m.type == GVM_RG_TYPE_FACILITY) return 1;
    if (m.type != GVM_RG_TYPE_FORK) return -1;
    return sub == 5 ? 0 : sub == 3 ? 2 : sub == 4 ? 3 : 4;  // 4: a facility without an image
}

gvm_facility_row_texts gvm_hmi_facility_row_texts(const gvm_rg_maneuver_summary& m) {
    // Zeroed because gvm_hmi_sign_text_label appends to the label it is given.
    gvm_facility_row_texts t{};
    char16_t sign[GVM_RG_TEXT_BYTES / 2 + 1] = {};
    gvm_hmi_summary_sign_text(m, sign, std::size(sign));
    gvm_hmi_sign_text_label(t.label, std::size(t.label), sign);
    char16_t unit[8] = {};
    const double large = gvm_hmi_to_display_unit(1, m.distance);
    // Below one large unit the distance is written as a whole number of the small unit, so 0.42 km
    // reads "420m".
    if (large < 1.0) {
        gvm_hmi_distance_unit_text(0, unit, std::size(unit));
        // Feet and yards are their own small unit, not thousandths of a mile.
        const auto small = static_cast<int32_t>(imperial() ? gvm_hmi_to_display_unit(0, m.distance) : large * 1000);
        gvm_hmi_format_text(t.distance, std::size(t.distance), "%d%s", small, unit);
    } else {
        gvm_hmi_distance_unit_text(1, unit, std::size(unit));
        const auto whole = static_cast<int32_t>(large);
        // The tenths are cut, not rounded: 12.39 gives 12 and 123 % 10 = 3, shown as "12.3" with
        // the unit.
        gvm_hmi_format_text(t.distance, std::size(t.distance), "%d.%d%s", whole, static_cast<int32_t>(large * 10) % 10,
                            unit);
    }
    return t;
}

int gvm_hmi_draw_facility_row(int row, const gvm_rg_maneuver_summary* m, int slot) {
    if (!m || row < 0 || row > 2) return -1;
    const int set = gvm_hmi_facility_row_set(*m);
    if (set < 0) return -1;
    const auto& P = layout().PanelSlotsLayout;
    // Stays zeroed for a set beyond the image table, which leads to a height of 0 and to the early
    // return below.
    gvm_skin_image image{};
    if (set < static_cast<int>(GVM_SKIN_FACILITY_ROWS.size()))
        image = gvm_hmi_skin_image(GVM_SKIN_FACILITY_ROWS[static_cast<size_t>(set)][static_cast<size_t>(row)]);
    if (gvm_hmi_draw_overlay_image(image, P.icon_x[row], P.icon_y[row], slot) > 0) gvm_hmi_facility_list_shown() = 1;
    // The texts are sized from the row's image: the width less the inset, and half the height
    // each, one half for the name and one for the distance.
    const int32_t width = image.width - P.text_inset, height = image.height / 2;
    if (width < 1 || height < 1) return 0;
    gvm_facility_row_texts t = gvm_hmi_facility_row_texts(*m);
    gvm_hmi_ellipsize_text(t.label, width, P.name_size);
    const int both = GVM_TEXT_CENTRE_X | GVM_TEXT_CENTRE_Y;
    const gvm_rect name{P.name_x[row], P.name_y[row], P.name_x[row] + width - 1, P.name_y[row] + height - 1};
    gvm_hmi_draw_text_aligned(both, &name, t.label, P.name_colour, -1, P.name_size, slot);
    const gvm_rect dist{P.dist_x[row], P.dist_y[row], P.dist_x[row] + width - 1, P.dist_y[row] + height - 1};
    gvm_hmi_draw_text_aligned(both, &dist, t.distance, P.dist_colour, -1, P.dist_size, slot);
    return 0;
}

int gvm_hmi_facility_list_rows(gvm_rg_maneuver_summary* rows) {
    const gvm_settings* s = gvm_hmi_get_settings();
    gvm_app_context* ctx = gvm_hmi_get_app_context();
    if (!rows || !s || !ctx || s->show_next_maneuvers == 0) return 0;
    // The limit of three matches the rows array the caller supplies.
    const int32_t n = std::min(gvm_rg_get_maneuver_count(ctx), 3);
    int count = 0;
    for (int32_t i = 0; i < n; ++i) {
        gvm_rg_maneuver_summary m{};
        // Maneuvers that do not qualify leave no gap: if the first and the third do, they become
        // rows 0 and 1.
        if (gvm_hmi_maneuver_or_first_part(i, &m) != 0 || gvm_hmi_facility_row_set(m) < 0) continue;
        rows[count++] = m;
    }
    return count;
}

int gvm_hmi_draw_facility_list(int slot) {
    gvm_rg_maneuver_summary rows[3] = {};
    const int n = gvm_hmi_facility_list_rows(rows);
    for (int row = 0; row < n; ++row) gvm_hmi_draw_facility_row(row, &rows[row], slot);
    return n > 0 ? 1 : 0;
}

void gvm_hmi_draw_guidance_panels(int, int, int list_flag) {
    // Comes before the returns below, so the list does not depend on which screen is shown. Only
    // the low byte of the flag counts.
    if ((list_flag & 0xFF) != 0) gvm_hmi_draw_facility_list(gvm_hmi_screen_slot());
    const int32_t screen = gvm_hmi_get_current_screen();
    if (screen == GVM_SCREEN_POINT_MAP && gvm_hmi_point_map_get_caller() == k_route_result_screen) {
        // The route's remaining distance in the point map's own box (the
        // layout places no time there).
        gvm_hmi_draw_remaining_box(0);
        return;
    }
    // The listed screens keep the clock even while a route is planned; elsewhere a planned route
    // suppresses it.
    switch (screen) {
        case 660010:
        case GVM_SCREEN_LIST_ITEM_PREVIEW:
        case 770503:
        case 660400:
        case 680004:
        case GVM_SCREEN_POINT_MAP:
            break;
        default:
            if (gvm_hmi_route_planned()) return;
    }
    if (!gvm_3d_map_mode_active()) gvm_hmi_draw_gps_clock();
}

void gvm_hmi_refresh_gps_button(int alternate) {
    // The button's index differs between screens; 2 holds for those not named below.
    int index = 2;
    switch (gvm_hmi_get_current_screen()) {
        case 660010:
            index = 13;
            break;
        case GVM_SCREEN_LIST_ITEM_PREVIEW:
            index = 14;
            break;
        case 680004:
            index = 9;
            break;
        default:
            break;
    }
    gvm_button* b = gvm_hmi_button(index);
    // Where the button is absent or disabled, the satellite count is not drawn either.
    if (!b || b->enabled == 0) return;
    b->always_redraw = 1;
    gvm_hmi_draw_satellite_count(alternate);
}
