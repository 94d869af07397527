// The positioned elements of a table run and their overlaps, with the
// overlaps the screens' design allows.
#include "hmi/layout/layout_elements.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <map>
#include <regex>

#include "hmi/layout/layout.h"

namespace {

// Pairs of buttons of one record that overlap by design, one per line:
// group, element a, element b (`*` any characters, `|` between
// alternatives, `%` and `[=]` the same characters or index on both sides), and why the screen
// never shows them as two touchable buttons over each other.  A new pair
// is one line here.
constexpr gvm_layout_overlap_rule k_overlaps_by_design[] = {
    // text entry: the input block
    {"TextEntryLayout", "backdrop", "*", "the backdrop is the picture under every key of the block"},
    {"TextEntryLayout", "function_key[2]", "keys_space",
     "the space key: its place beside the handwriting panel and its place under the key grids"},
    {"TextEntryLayout", "stroke_panel", "stroke_*", "the stroke panel is the picture under its box, keys and cells"},
    {"TextEntryLayout", "handwriting_panel|writing_box[*]|candidate[*]",
     "stroke_panel|stroke_box|stroke_key[*]|stroke_cell[*]|stroke_page_up|stroke_page_down",
     "handwriting and strokes are two input methods, never shown together"},
    // dialogs
    {"DialogLayout|ChoiceDialogLayout|CountdownPopupLayout", "panel", "*",
     "the dialog's panel is the picture under its title, icon, message and answers"},
    {"NameInputLayout", "keys_*", "edit|ok|cancel",
     "the name input's two placements (over the keyboard and alone) are never shown together"},
    // settings: an option's label and its mark or tick share one place (the
    // mark image lies over the label image), the pages of a paged screen
    // take the same rows, buttons never shown
    {"DisplaySettingsLayout", "%_text", "%_mark", "an option's label and its mark share one place"},
    {"DisplaySettingsLayout", "hidden_*", "*", "buttons 16 and 17 are never shown"},
    {"DisplaySettingsLayout", "clock_*|day_*|night_*", "render_*|district_*|distance_*",
     "page 1 and page 2 are never shown together"},
    {"SoundSettingsLayout", "%_text|%_text[=]", "%_mark|%_mark[=]", "an option's label and its mark share one place"},
    {"SoundSettingsLayout", "voice_*[*]", "*", "buttons 9 to 12 are never shown"},
    {"SoundSettingsLayout", "slider_track|mute_*|distance_*", "p2_*|p3_*",
     "page 1, page 2 and page 3 are never shown together"},
    {"SoundSettingsLayout", "p2_*", "p3_*", "page 1, page 2 and page 3 are never shown together"},
    {"RouteSettingsLayout", "option_label[=]", "option_mark[=]", "an option's label and its mark share one place"},
    {"AddressAlertLayout", "distance_label[=]", "distance_radio[=]",
     "a choice's label and its radio image share one place"},
    {"AddressAlertLayout", "switch_label", "switch_tick", "the switch's label and its tick share one place"},
    {"PromptDialectLayout", "dialect_label[=]", "dialect_radio[=]",
     "a choice's label and its radio image share one place"},
    {"SpeedAlertLayout", "%_label", "%_tick", "a switch's label and its tick share one place"},
    {"OrientationLayout", "%_label", "%_radio", "a choice's label and its radio image share one place"},
    {"SearchOptionsLayout", "%_label", "%_tick", "a switch's label and its tick share one place"},
    {"TrafficSettingsLayout", "%_label", "%_radio", "the switch's label and its radio image share one place"},
    {"TrafficUpdateLayout", "%_label", "%_radio|%_tick", "an option's label and its mark share one place"},
    {"PromptOptionsLayout", "%_label", "%_tick", "a switch's label and its tick share one place"},
    {"NavigationOptionsLayout", "%_label", "%_radio|%_tick", "an option's label and its mark share one place"},
    {"NavigationOptionsLayout", "photo_*|partner_*|symbols_*|zoom_*", "repeat_*|redraw_*",
     "page 1 and page 2 are never shown together"},
    {"SkinStyleLayout", "%[=]", "%_mark[=]", "a choice's mark is drawn over it"},
    {"SettingsMenuLayout", "home_display|home_sound|home_route|home_dialect|home_style|home_page_1_next",
     "home_speed_alert|home_poi_display|home_navigation|home_search|home_voice_alert|home_gps|home_guide|"
     "home_page_3_next|home_factory_reset|blank[*]",
     "page 1 of the menu takes the cells pages 2 and 3 take"},
    {"SettingsMenuLayout", "home_speed_alert|home_poi_display|home_navigation|home_search|home_voice_alert",
     "home_gps|home_guide|home_page_3_next|home_factory_reset|blank[*]",
     "page 2 of the menu takes the cells page 3 takes"},
    {"SingleToggleLayout", "picture", "close|switch_button", "the hint picture lies under its two buttons"},
    {"GpsStatusLayout", "sky_area", "title_left|title_right", "the sky plot picture lies under the title-bar buttons"},
    // help: the 3D browse button help shows one hot area at a time, each
    // over the picture of the 3D browse screen where the button it explains
    // is, as the back button lies over that picture; the button guide's two
    // back buttons are one button; the topic index's pages take one set of
    // places (six topics on the first page of a 400-high layout)
    {"ThreeDButtonHelpLayout", "hot_area[*]", "hot_area[*]", "one hot area is enabled at a time"},
    {"ThreeDButtonHelpLayout", "back", "hot_area[*]",
     "the back button and the hot areas lie over the picture of the 3D browse screen"},
    {"ButtonGuideLayout", "section1_back", "back", "the back button of section 1 and of sections 2 to 5 is one button"},
    {"HelpTopicIndexLayout", "topic[0]|topic[1]|topic[2]|topic[3]", "topic[4]|topic[5]|topic[6]|topic[7]",
     "the index's two pages are never shown together"},
    // address book and history
    {"PositionCodeLayout", "code_box*|enter_code", "key[*]|clear|delete|find|entry_box*",
     "the code display 891126 and the keypad entry 891125 are two screens, never shown together"},
    {"TrackImportLayout", "tick*", "row", "a candidate's tick is drawn on the row buttons it marks"},
};
// One alternative of a pattern as a regular expression: `*` any run, `%`
// a captured run, `[=]` a captured index.
const std::regex& compiled(const std::string& alternative) {
    static std::map<std::string, std::regex> cache;
    const auto found = cache.find(alternative);
    if (found != cache.end()) return found->second;
    std::string re;
    for (size_t i = 0; i < alternative.size(); ++i) {
        const char c = alternative[i];
        if (alternative.compare(i, 3, "[=]") == 0) {
            re += "\\[([0-9]+)\\]";
            i += 2;
        } else if (c == '*') {
            re += ".*";
        } else if (c == '%') {
            re += "(.+)";
        } else {
            if (std::strchr("[]().+?^$\\{}", c)) re += '\\';
            re += c;
        }
    }
    return cache.emplace(alternative, std::regex(re)).first->second;
}

// The alternatives of `pattern` (split at `|`) that match `name`, each as
// the text its `%` and `[=]` stand for.
std::vector<std::string> matches(const char* pattern, const std::string& name) {
    std::vector<std::string> out;
    const std::string p = pattern;
    for (size_t at = 0;;) {
        const size_t bar = p.find('|', at);
        std::smatch m;
        if (std::regex_match(name, m,
                             compiled(p.substr(at, bar == std::string::npos ? std::string::npos : bar - at)))) {
            std::string key;
            for (size_t k = 1; k < m.size(); ++k) key += m[k].str() + "|";
            out.push_back(key);
        }
        if (bar == std::string::npos) return out;
        at = bar + 1;
    }
}

bool pair_matches(const gvm_layout_overlap_rule& r, const gvm_layout_element& a, const gvm_layout_element& b) {
    if (matches(r.group, a.group).empty()) return false;
    for (const std::string& ia : matches(r.a, a.name))
        for (const std::string& ib : matches(r.b, b.name))
            if (ia == ib) return true;
    return false;
}

}  // namespace

const gvm_layout_overlap_rule* gvm_layout_overlaps_by_design(size_t* count) {
    if (count) *count = std::size(k_overlaps_by_design);
    return k_overlaps_by_design;
}

std::vector<gvm_layout_element> gvm_layout_elements(const gvm_layout_table_info& t, const gvm_layout_set& set,
                                                    const gvm_layout_apart& apart, const gvm_layout_input& in) {
    size_t count = 0;
    const gvm_layout_field_info* fields = gvm_layout_fields(&count);
    std::vector<int> tag(count, -1);
    for (size_t i = 0; i < t.assigned_count; ++i) tag[t.assigned[i].field] = t.assigned[i].tag;
    struct parts {
        gvm_layout_element e;
        bool hx = false, hy = false, hw = false, hh = false;
    };
    std::map<std::pair<std::string, std::string>, parts> by_name;
    for (size_t f = 0; f < count; ++f) {
        const gvm_layout_field_info& fi = fields[f];
        const int role = fi.role;
        if (tag[f] < 0 ||
            (role != GVM_LAYOUT_X && role != GVM_LAYOUT_Y && role != GVM_LAYOUT_W && role != GVM_LAYOUT_H))
            continue;
        const std::string record = std::string(fi.group) + (fi.instance[0] ? "#" : "") + fi.instance;
        std::string name = fi.element[0] ? fi.element : fi.field;
        if (fi.index >= 0) name += "[" + std::to_string(fi.index) + "]";
        parts& p = by_name[{record, name}];
        gvm_layout_element& e = p.e;
        e.record = record, e.group = fi.group, e.instance = fi.instance, e.name = name, e.family = fi.family;
        const int v = static_cast<int>(gvm_layout_field_value(set, apart, f));
        if (role == GVM_LAYOUT_X || role == GVM_LAYOUT_Y) e.given = e.given && tag[f] == GVM_LAYOUT_GIVEN;
        if (role == GVM_LAYOUT_X) {
            e.x = v, p.hx = true;
            e.x_field = record + "." + fi.field + (fi.index >= 0 ? "[" + std::to_string(fi.index) + "]" : "") +
                        (fi.part >= 0 ? ".x" : "");
        }
        if (role == GVM_LAYOUT_Y) e.y = v, p.hy = true;
        if (role == GVM_LAYOUT_W) e.w = v, p.hw = true;
        if (role == GVM_LAYOUT_H) e.h = v, p.hh = true;
        if (fi.image >= 0) e.image = fi.image;
        e.zone = e.zone || fi.zone;
    }
    std::vector<gvm_layout_element> out;
    for (auto& [key, p] : by_name) {
        if (!p.hx || !p.hy) continue;  // a size alone (the title bar) or half a corner
        gvm_layout_element& e = p.e;
        if (p.hw && p.hh) {
            e.has_size = true;
        } else if (e.image >= 0) {
            e.w = gvm_layout_skin_w(in, e.image), e.h = gvm_layout_skin_h(in, e.image);
            e.has_size = e.from_image = true;
        } else {
            e.w = e.h = 0;
        }
        out.push_back(std::move(e));
    }
    return out;
}

bool gvm_layout_element_on_screen(const gvm_layout_element& e, int width, int height) {
    return gvm_layout_on_screen(e.x, e.y, e.has_size ? e.w : 0, e.has_size ? e.h : 0, e.zone, width, height);
}

std::vector<gvm_layout_overlap> gvm_layout_overlaps(const std::vector<gvm_layout_element>& es) {
    std::vector<gvm_layout_overlap> out;
    for (size_t a = 0; a < es.size(); ++a)
        for (size_t b = a + 1; b < es.size() && es[b].record == es[a].record; ++b) {
            const gvm_layout_element &p = es[a], &q = es[b];
            if (!p.from_image || !q.from_image || p.w <= 0 || p.h <= 0 || q.w <= 0 || q.h <= 0) continue;
            if (!(p.x < q.x + q.w && q.x < p.x + p.w && p.y < q.y + q.h && q.y < p.y + p.h)) continue;
            gvm_layout_overlap o{a, b, nullptr};
            for (const gvm_layout_overlap_rule& r : k_overlaps_by_design)
                if (pair_matches(r, p, q) || pair_matches(r, q, p)) {
                    o.why = &r;
                    break;
                }
            out.push_back(o);
        }
    return out;
}
