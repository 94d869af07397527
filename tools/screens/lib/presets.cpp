#include "tools/screens/lib/presets.h"

#include <algorithm>
#include <charconv>

#include "engine/base/records/app_records.h"

namespace screens {
namespace {

constexpr int64_t k_map_low = -648000000, k_map_high = 648000000;
constexpr int k_name_units = 19;
constexpr int64_t k_track_points = 1000;
constexpr int64_t k_user_points = 2000;

#define GVM_SETTING(f) \
    { #f, offsetof(gvm_settings, f), sizeof(gvm_settings::f), std::is_signed_v < decltype(gvm_settings::f)> }
#define GVM_NAV(f) \
    { #f, offsetof(gvm_nav_state, f), sizeof(gvm_nav_state::f), std::is_signed_v < decltype(gvm_nav_state::f)> }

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
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) n += c >= 0xF0 ? 2 : 1;
    return n;
}

std::string joined(const std::vector<std::string>& w, size_t from) {
    std::string out;
    for (size_t i = from; i < w.size(); ++i) out += (i > from ? " " : "") + w[i];
    return out;
}

bool name_ok(const std::string& name, std::string* why) {
    if (name.empty()) return *why = "a name is missing", false;
    if (utf16_units(name) > k_name_units)
        return *why = "the name '" + name + "' is longer than " + std::to_string(k_name_units) + " characters", false;
    return true;
}

bool field_value_ok(const std::vector<preset_field>& fields, const std::vector<std::string>& w, std::string* why) {
    if (w.size() != 3) return *why = "expected preset " + w[0] + " NAME VALUE", false;
    const auto f = std::find_if(fields.begin(), fields.end(), [&](const preset_field& p) { return w[1] == p.name; });
    if (f == fields.end()) return *why = "no " + w[0] + " field named '" + w[1] + "'", false;
    const int bits = 8 * f->size;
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
    int64_t v = 0;
    if (!to_int(x, k_map_low, k_map_high, &v) || !to_int(y, k_map_low, k_map_high, &v))
        return *why = "'" + x + " " + y + "' is not a map point (map units)", false;
    return true;
}

bool slot_ok(const std::string& slot) {
    if (slot == "start" || slot == "dest") return true;
    for (const char* kind : {"via", "avoid"})
        for (int i = 1; i <= 10; ++i)
            if (slot == kind + std::to_string(i)) return true;
    return false;
}

}  // namespace

const std::vector<preset_field>& preset_setting_fields() {
    static const std::vector<preset_field> k{
        GVM_SETTING(cursor_distance_line),
        GVM_SETTING(gps_signal_voice),
        GVM_SETTING(auto_day_night),
        GVM_SETTING(portrait),
        GVM_SETTING(night),
        GVM_SETTING(mute),
        GVM_SETTING(script),
        GVM_SETTING(overspeed_all_off),
        GVM_SETTING(sim_interval),
        GVM_SETTING(fix_status),
        GVM_SETTING(skin_index),
        GVM_SETTING(style_pack_index),
        GVM_SETTING(route_mode),
        GVM_SETTING(speech_voice),
        GVM_SETTING(name_search_flag),
        GVM_SETTING(search_city),
        GVM_SETTING(volume),
        GVM_SETTING(day_start_hour),
        GVM_SETTING(day_start_minute),
        GVM_SETTING(day_end_hour),
        GVM_SETTING(day_end_minute),
        GVM_SETTING(map_centre_x),
        GVM_SETTING(map_centre_y),
        GVM_SETTING(scale_level),
        GVM_SETTING(view_mode),
        GVM_SETTING(sim_repeat),
        GVM_SETTING(display_preset),
        GVM_SETTING(guidance_option1),
        GVM_SETTING(gps_date),
        GVM_SETTING(transition),
    };
    return k;
}

const std::vector<preset_field>& preset_nav_fields() {
    static const std::vector<preset_field> k{
        GVM_NAV(guidance_option_word),
        GVM_NAV(speech),
        GVM_NAV(route_option),
        GVM_NAV(simulation),
        GVM_NAV(point_objects),
        {"car_x", offsetof(gvm_nav_state, car) + offsetof(gvm_car_state, x), 4, true},
        {"car_y", offsetof(gvm_nav_state, car) + offsetof(gvm_car_state, y), 4, true},
        {"car_heading", offsetof(gvm_nav_state, car) + offsetof(gvm_car_state, heading), 2, false},
    };
    return k;
}

#undef GVM_SETTING
#undef GVM_NAV

const std::vector<std::string>& preset_kinds() {
    static const std::vector<std::string> k{"setting", "nav",   "route-point", "user-point", "user-points",
                                            "group",   "place", "track",       "trip"};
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
        if (w.size() < 5 || !slot_ok(w[1]))
            return *why = "expected preset route-point SLOT X Y NAME (start, dest, via1-via10, avoid1-avoid10)", false;
        return map_point_ok(w[2], w[3], why) && name_ok(joined(w, 4), why);
    }
    if (kind == "user-point") {
        if (w.size() < 5) return *why = "expected preset user-point X Y GROUP NAME", false;
        if (!to_int(w[3], 0, 19, &v)) return *why = "'" + w[3] + "' is not a group number (0-19)", false;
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
    if (kind == "track") {
        if (w.size() < 4 || (w.size() - 2) % 2 != 0 || static_cast<int64_t>(w.size() - 2) / 2 > k_track_points)
            return *why = "expected preset track NAME X Y [X Y]... (at most 1000 points)", false;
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
