/*
 * Checks the words of a preset line and maps field names to places in the program's record images.
 * Two tables describe the fields by offset, element size, signedness and element count.
 * find_preset_field turns NAME or NAME[I] into a table entry and an index, and preset_field_value
 * and put_preset_field use that pair to read or write the bytes. check_preset tests word counts,
 * number ranges and name lengths for each kind and changes no record. It has to run before
 * put_preset_field, which parses its value without reporting errors.
 */
#include "tools/screens/lib/presets.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <type_traits>

#include "engine/base/records/app_records.h"

namespace screens {
namespace {

// Both limits are accepted values, and x and y are tested against the same pair.
constexpr int64_t k_map_low = -648000000, k_map_high = 648000000;
constexpr int k_name_units = 19;
// The track message in check_preset writes this number out as text, so the two have to be changed
// together.
constexpr int64_t k_track_points = 1000;
constexpr int64_t k_user_points = 2000;

// check_preset passes this to name_ok in place of the default limit, for history entries alone.
constexpr int k_history_name_units = 18;

// Strips every array dimension first, so a member int16_t[4] gives 2, the same as a single
// int16_t.
template <typename T>
constexpr int element_size() {
    return static_cast<int>(sizeof(std::remove_all_extents_t<T>));
}
// Counts elements over all dimensions: a plain number gives 1 and an int[3][4] gives 12, addressed
// by one flat index.
template <typename T>
constexpr int element_count() {
    return static_cast<int>(sizeof(T) / sizeof(std::remove_all_extents_t<T>));
}
// An enum member comes out as unsigned, because std::is_signed is false for enum types whatever
// their underlying type is.
template <typename T>
constexpr bool element_signed() {
    return std::is_signed_v<std::remove_all_extents_t<T>>;
}

// A member of the record by its own name; arrays of numbers take an index,
// arrays of char are texts.
#define GVM_MEMBER(record, f)                                                        \
    preset_field {                                                                   \
#f, offsetof(record, f), element_size < decltype(record::f)>(),              \
            element_signed < decltype(record::f)>() &&                               \
                !std::is_same_v < std::remove_all_extents_t < decltype(record::f)>,  \
            char>, element_count < decltype(record::f)>(), 0, 0,                     \
            std::is_same_v < std::remove_all_extents_t < decltype(record::f)>, char> \
    }
// The member's name becomes the word a steps file has to write, so renaming a record member
// changes what presets accept. A char member is entered as unsigned text even where the platform's
// char is signed.
#define GVM_SETTING(f) GVM_MEMBER(gvm_settings, f)
#define GVM_NAV(f) GVM_MEMBER(gvm_nav_state, f)

// Accepts a string that is a decimal number from end to end and lies in lo to hi, both included.
// from_chars takes a leading minus but no plus and no blanks, so "-5" passes while "+5", " 5" and
// "5x" are refused. *v is set on success and otherwise left alone.
bool to_int(const std::string& s, int64_t lo, int64_t hi, int64_t* v) {
    int64_t x = 0;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), x);
    if (s.empty() || r.ec != std::errc() || r.ptr != s.data() + s.size() || x < lo || x > hi) return false;
    *v = x;
    return true;
}

// UTF-16 units of UTF-8 text (a four-byte sequence takes two).
int utf16_units(const std::string& s) {
    int n = 0;
    // Continuation bytes (10xxxxxx) add nothing, so a character is counted at its lead byte: C3 A9
    // gives 1 and F0 9F 98 80 gives 2.
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) n += c >= 0xF0 ? 2 : 1;
    return n;
}

// Gives an empty string when from is at or past the end, which name_ok then reports as a missing
// name.
std::string joined(const std::vector<std::string>& w, size_t from) {
    std::string out;
    for (size_t i = from; i < w.size(); ++i) out += (i > from ? " " : "") + w[i];
    return out;
}

bool name_ok(const std::string& name, std::string* why, int units = k_name_units) {
    // The comma operator stores the message first and then returns false; the same form is used in
    // the checks below.
    if (name.empty()) return *why = "a name is missing", false;
    if (utf16_units(name) > units)
        return *why = "the name '" + name + "' is longer than " + std::to_string(units) + " characters", false;
    return true;
}

bool field_value_ok(const std::vector<preset_field>& fields, const std::vector<std::string>& w, std::string* why) {
    if (w.size() != 3) return *why = "expected preset " + w[0] + " NAME VALUE", false;
    int index = 0;
    const preset_field* f = find_preset_field(fields, w[1], &index, why);
    if (!f) {
        // Puts the kind into the message of find_preset_field: "no field named 'x'" becomes "no
        // setting field named 'x'". Messages about a wrong index start differently and pass
        // through unchanged.
        if (why->rfind("no field", 0) == 0) *why = "no " + w[0] + why->substr(2);
        return false;
    }
    // A text is measured in bytes against the member's size, the same count at which
    // put_preset_field stops copying.
    if (f->text) {
        if (w[2].size() > static_cast<size_t>(f->count))
            return *why = "'" + w[2] + "' is longer than " + w[1] + " (" + std::to_string(f->count) + " characters)",
                   false;
        return true;
    }
    // The range follows from the width: a signed 2-byte element takes -32768 to 32767, a 4-bit
    // field 0 to 15, and an unsigned 4-byte element 0 to 4294967295. The shifts are done in 64
    // bits because 1 << 32 would not fit an int.
    const int bits = f->bits ? f->bits : 8 * f->size;
    const int64_t lo = f->is_signed ? -(int64_t{1} << (bits - 1)) : 0;
    const int64_t hi = f->is_signed ? (int64_t{1} << (bits - 1)) - 1 : (int64_t{1} << bits) - 1;
    int64_t v = 0;
    if (!to_int(w[2], lo, hi, &v))
        return *why = "'" + w[2] + "' does not fit " + w[1] + " (" + std::to_string(lo) + " to " + std::to_string(hi) +
                      ")",
               false;
    return true;
}

bool map_point_ok(const std::string& x, const std::string& y, std::string* why) {
    // The parsed number is thrown away; the check needs just the verdict of to_int.
    int64_t v = 0;
    if (!to_int(x, k_map_low, k_map_high, &v) || !to_int(y, k_map_low, k_map_high, &v))
        return *why = "'" + x + " " + y + "' is not a map point (map units)", false;
    return true;
}

bool slot_ok(const std::string& slot) {
    if (slot == "start" || slot == "dest") return true;
    // Comparing with the number as to_string spells it refuses "via0" and "via01", which parsing
    // the digits could let through.
    for (int i = 1; i <= static_cast<int>(GVM_VIA_SLOTS); ++i)
        if (slot == "via" + std::to_string(i)) return true;
    for (int i = 1; i <= static_cast<int>(GVM_AVOID_SLOTS); ++i)
        if (slot == "avoid" + std::to_string(i)) return true;
    return false;
}

}  // namespace

const std::vector<preset_field>& preset_setting_fields() {
    // Built at the first call and never changed afterwards, so the entry pointers that
    // find_preset_field returns stay valid until the program ends.
    static const std::vector<preset_field> k{
        GVM_SETTING(show_next_maneuvers),
        GVM_SETTING(cursor_distance_line),
        GVM_SETTING(gps_signal_voice),
        GVM_SETTING(auto_day_night),
        GVM_SETTING(portrait),
        GVM_SETTING(nearby_search_range),
        GVM_SETTING(user_point_alert),
        GVM_SETTING(night_mode),
        GVM_SETTING(mute),
        GVM_SETTING(history_count),
        GVM_SETTING(script),
        GVM_SETTING(overspeed_all_off),
        GVM_SETTING(overspeed_off_low),
        GVM_SETTING(overspeed_off_high),
        GVM_SETTING(overspeed_off_mid),
        GVM_SETTING(overspeed_limit_low),
        GVM_SETTING(overspeed_limit_high),
        GVM_SETTING(overspeed_limit_mid),
        GVM_SETTING(sim_interval),
        GVM_SETTING(fix_status),
        GVM_SETTING(via_count),
        GVM_SETTING(avoid_count),
        GVM_SETTING(map_changed),
        GVM_SETTING(user_point_alert_distance),
        GVM_SETTING(road_name_district),
        GVM_SETTING(search_city_follows_car),
        GVM_SETTING(skin),
        GVM_SETTING(map_style),
        GVM_SETTING(ask_route_mode),
        GVM_SETTING(tts_dialect),
        GVM_SETTING(camera_alert),
        GVM_SETTING(junction_photo_option),
        GVM_SETTING(junction_partner_option),
        GVM_SETTING(auto_zoom_at_maneuvers),
        GVM_SETTING(show_route_overview),
        GVM_SETTING(ask_resume_navigation),
        GVM_SETTING(keyboard_start_option),
        GVM_SETTING(search_city),
        GVM_SETTING(name_search_hint),
        GVM_SETTING(saved_heading),
        GVM_SETTING(saved_x),
        GVM_SETTING(saved_y),
        GVM_SETTING(volume),
        GVM_SETTING(day_start_hour),
        GVM_SETTING(day_start_minute),
        GVM_SETTING(night_start_hour),
        GVM_SETTING(night_start_minute),
        GVM_SETTING(map_centre_x),
        GVM_SETTING(map_centre_y),
        GVM_SETTING(scale_level),
        GVM_SETTING(view_mode),
        GVM_SETTING(name_input_method),
        GVM_SETTING(search_query),
        GVM_SETTING(demo_drive_repeat),
        GVM_SETTING(poi_copy_count),
        GVM_SETTING(poi_copy_has_1210),
        GVM_SETTING(poi_copy_codes),
        GVM_SETTING(display_preset),
        GVM_SETTING(option_string),
        GVM_SETTING(prompt_distance_km),
        GVM_SETTING(last_map_patch),
        GVM_SETTING(last_gps_date),
        GVM_SETTING(reminder_date),
        GVM_SETTING(transition_effects),
    };
    return k;
}

const std::vector<preset_field>& preset_nav_fields() {
    // Fields inside a nested record need the offsets of both levels added up, because GVM_NAV
    // describes direct members. The two 4-bit entries share one 4-byte element and differ in their
    // shift.
    constexpr size_t display = offsetof(gvm_nav_state, display);
    constexpr size_t request = offsetof(gvm_nav_state, route_request);
    constexpr size_t car = offsetof(gvm_nav_state, car);
    static const std::vector<preset_field> k{
        GVM_NAV(guidance_option_word),
        GVM_NAV(tts_voice),
        {"fewest_tolls", request + offsetof(gvm_route_request, fewest_tolls), 4, true},
        GVM_NAV(route_option),
        {"render_option_flag", display + offsetof(gvm_display_settings, fields), 4, false, 1, GVM_DISPLAY_RENDER_OPTION,
         4},
        {"full_map_redraw", display + offsetof(gvm_display_settings, fields), 4, false, 1, GVM_DISPLAY_FULL_MAP_REDRAW,
         4},
        {"poi_display_mode", display + offsetof(gvm_display_settings, poi_mode), 1, false},
        GVM_NAV(simulation),
        GVM_NAV(point_objects),
        GVM_NAV(poi_category_count),
        GVM_NAV(poi_categories),
        {"car_x", car + offsetof(gvm_car_state, x), 4, true},
        {"car_y", car + offsetof(gvm_car_state, y), 4, true},
        {"car_heading", car + offsetof(gvm_car_state, heading), 2, false},
    };
    return k;
}

const preset_field* find_preset_field(const std::vector<preset_field>& fields, const std::string& name, int* index,
                                      std::string* why) {
    const size_t open = name.find('[');
    // Without a bracket, open is npos and substr takes the whole name.
    const std::string base = name.substr(0, open);
    const auto f = std::find_if(fields.begin(), fields.end(), [&](const preset_field& p) { return base == p.name; });
    if (f == fields.end()) return *why = "no field named '" + base + "'", nullptr;
    *index = 0;
    // A text has a count above 1 but is addressed as a whole, and an array of one element is
    // treated as a plain number, so NAME[0] is refused for both.
    const bool indexed = f->count > 1 && !f->text;
    if (open == std::string::npos) {
        if (indexed) return *why = base + " is an array: name an element as " + base + "[I]", nullptr;
        return &*f;
    }
    int64_t i = 0;
    // The test for the closing bracket has to come before the subtraction: for "abc[" the size is
    // 4 and open is 3, and 4 - 3 - 2 would wrap around. For "abc[3]" it leaves one character, "3";
    // "abc[]" leaves none and to_int refuses it.
    if (!indexed || name.back() != ']' || !to_int(name.substr(open + 1, name.size() - open - 2), 0, f->count - 1, &i))
        return *why = "'" + name + "' is not an element of " + base +
                      (indexed ? " (0 to " + std::to_string(f->count - 1) + ")" : ""),
               nullptr;
    *index = static_cast<int>(i);
    return &*f;
}

int64_t preset_field_value(const uint8_t* record, const preset_field& f, int index) {
    const uint8_t* at = record + f.offset + static_cast<size_t>(index) * static_cast<size_t>(f.size);
    uint32_t u = 0;
    // Puts the bytes together with the lowest first, so the record image needs no particular
    // alignment.
    for (int i = 0; i < f.size; ++i) u |= static_cast<uint32_t>(at[i]) << (8 * i);
    // Bit fields are returned unsigned: from 0x1230, shift 4 and width 4 give 3.
    if (f.bits) return (u >> f.shift) & ((1u << f.bits) - 1);
    if (!f.is_signed) return u;
    // Moves the element's sign bit to bit 31 and shifts back, which copies the sign: the 2-byte
    // value 0xFFFE becomes 0xFFFE0000 and then -2.
    const int unused = 32 - 8 * f.size;
    return static_cast<int32_t>(u << unused) >> unused;
}

void put_preset_field(uint8_t* record, const preset_field& f, int index, const std::string& value) {
    uint8_t* at = record + f.offset + static_cast<size_t>(index) * static_cast<size_t>(f.size);
    if (f.text) {
        // Clears the whole member first, so nothing of a longer earlier text remains behind a
        // shorter one.
        std::memset(at, 0, static_cast<size_t>(f.count));
        std::memcpy(at, value.data(), std::min(value.size(), static_cast<size_t>(f.count)));
        return;
    }
    // A negative number becomes its two's complement pattern, and the loop at the end stores as
    // many low bytes as the element has: -1 in two bytes is FF FF.
    auto v = static_cast<uint32_t>(std::strtoll(value.c_str(), nullptr, 10));
    if (f.bits) {
        const uint32_t mask = ((1u << f.bits) - 1) << f.shift;
        // Reads the whole element through a copy of the entry without its bit width, so the
        // neighbouring bits survive. With 0x12 stored, shift 4, width 4 and value 3, the mask is
        // 0xF0 and the result is 0x32.
        v = (static_cast<uint32_t>(preset_field_value(record, {f.name, f.offset, f.size, false}, index)) & ~mask) |
            ((v << f.shift) & mask);
    }
    for (int i = 0; i < f.size; ++i) at[i] = static_cast<uint8_t>(v >> (8 * i));
}

#undef GVM_SETTING
#undef GVM_NAV
#undef GVM_MEMBER

// A kind added here also needs its own branch in check_preset, where whatever passes the other
// branches is checked as a trip.
const std::vector<std::string>& preset_kinds() {
    static const std::vector<std::string> k{
        "setting", "nav",   "route-point", "history",     "user-point", "user-points", "user-point-icon",
        "group",   "place", "track",       "shown-track", "recording",  "trip"};
    return k;
}

bool check_preset(const std::vector<std::string>& w, std::string* why) {
    if (w.empty() || std::find(preset_kinds().begin(), preset_kinds().end(), w[0]) == preset_kinds().end()) {
        *why = "expected preset KIND (";
        for (const std::string& k : preset_kinds()) *why += (k == preset_kinds().front() ? "" : ", ") + k;
        *why += ")";
        return false;
    }
    const std::string& kind = w[0];
    int64_t v = 0;
    if (kind == "setting") return field_value_ok(preset_setting_fields(), w, why);
    if (kind == "nav") return field_value_ok(preset_nav_fields(), w, why);
    if (kind == "route-point") {
        // The fifth word is the first word of the name, which makes it obligatory.
        if (w.size() < 5 || !slot_ok(w[1]))
            return *why = "expected preset route-point SLOT X Y NAME (start, dest, via1-via10, avoid1-avoid11)", false;
        return map_point_ok(w[2], w[3], why) && name_ok(joined(w, 4), why);
    }
    if (kind == "history") {
        if (w.size() < 4 || (w[1] != "S" && w[1] != "P" && w[1] != "G"))
            return *why = "expected preset history KIND X Y NAME (KIND S start, P via, G destination)", false;
        // An entry without a name is what a point the map could not name
        // leaves in the history.
        return map_point_ok(w[2], w[3], why) &&
               (w.size() == 4 || name_ok(joined(w, 4), why, k_history_name_units));
    }
    if (kind == "user-point") {
        if (w.size() < 5) return *why = "expected preset user-point X Y GROUP NAME", false;
        if (!to_int(w[3], 0, 19, &v)) return *why = "'" + w[3] + "' is not a group number (0-19)", false;
        return map_point_ok(w[1], w[2], why) && name_ok(joined(w, 4), why);
    }
    if (kind == "user-point-icon") {
        if (w.size() < 5) return *why = "expected preset user-point-icon X Y ICON NAME", false;
        if (!to_int(w[3], -32768, 32767, &v))
            return *why = "'" + w[3] + "' is not an icon number (-32768-32767)", false;
        return map_point_ok(w[1], w[2], why) && name_ok(joined(w, 4), why);
    }
    if (kind == "user-points") {
        if (w.size() != 2 || !to_int(w[1], 1, k_user_points, &v))
            return *why = "expected preset user-points N (1-" + std::to_string(k_user_points) + ")", false;
        return true;
    }
    if (kind == "group")
        return w.size() >= 2 ? name_ok(joined(w, 1), why) : (*why = "expected preset group NAME", false);
    if (kind == "place") {
        if (w.size() < 5 || !to_int(w[1], 1, 4, &v)) return *why = "expected preset place I X Y NAME (I 1-4)", false;
        return map_point_ok(w[2], w[3], why) && name_ok(joined(w, 4), why);
    }
    if (kind == "track" || kind == "shown-track" || kind == "recording") {
        // A stored track may come without points, as a damaged recording
        // would leave it.
        const size_t least = kind == "track" ? 2 : 4;
        // Testing the size first keeps w.size() - 2 from wrapping around. What follows the name
        // must be pairs: a track of 2 words has no points, a recording of 4 words has one, and 5
        // words are refused. The name is a single word because numbers follow it.
        if (w.size() < least || (w.size() - 2) % 2 != 0 || static_cast<int64_t>(w.size() - 2) / 2 > k_track_points)
            return *why = "expected preset " + kind + " NAME X Y [X Y]... (at most 1000 points)", false;
        if (!name_ok(w[1], why)) return false;
        for (size_t i = 2; i + 1 < w.size(); i += 2)
            if (!map_point_ok(w[i], w[i + 1], why)) return false;
        return true;
    }
    // trip
    if (w.size() != 7) return *why = "expected preset trip SX SY START DX DY DEST", false;
    if (!map_point_ok(w[1], w[2], why) || !map_point_ok(w[4], w[5], why)) return false;
    return name_ok(w[3], why) && name_ok(w[6], why);
}

}  // namespace screens
