#include "tools/gallery/lib/list_page.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "engine/base/fonts/font.h"
#include "engine/base/raster/gdi.h"
#include "engine/base/raster/surface.h"
#include "engine/base/records/app_records.h"
#include "hmi/toolkit/app_context.h"
#include "hmi/toolkit/config_values.h"
#include "hmi/toolkit/packs/resource_pack.h"
#include "hmi/toolkit/screens/screens.h"
#include "hmi/toolkit/skins/colour_schemes.h"
#include "hmi/toolkit/skins/map_icons.h"
#include "hmi/toolkit/skins/skin_loaders.h"
#include "hmi/toolkit/toolkit.h"
#include "hmi/toolkit/widgets/list_control.h"
#include "hmi/toolkit/widgets/text_box.h"
#include "platform/platform.h"
#include "tools/gallery/lib/page_host.h"

namespace gallery {

namespace {

namespace fs = std::filesystem;
constexpr int k_slot = k_page_slot;
constexpr int k_first_button = 0;
constexpr int32_t k_names_screen = 770400;  // a list screen that is no track list
constexpr int32_t k_track_screen = 770602;  // a track list

// The fixture's items.
const char16_t* const k_places[] = {u"北京", u"上海", u"广州", u"深圳", u"天津", u"重庆", u"成都",
                                    u"武汉", u"杭州", u"南京", u"西安", u"长沙", u"郑州", u"沈阳",
                                    u"青岛", u"苏州", u"厦门", u"大连", u"宁波", u"济南"};
const char16_t* const k_kinds[] = {u"火车站", u"人民公园东门停车场"};

std::u16string name_of(int item) {
    std::u16string s = std::u16string(k_places[item % 20]) + k_kinds[item / 20];
    char digits[16];
    std::snprintf(digits, sizeof digits, " %02d", item + 1);
    for (const char* p = digits; *p; ++p) s.push_back(static_cast<char16_t>(*p));
    return s;
}

const char16_t* names_text(int32_t item, char16_t* buffer, int32_t bytes) {
    const std::u16string s = name_of(item);
    const size_t n = std::min(s.size(), static_cast<size_t>(bytes / 2 - 1));
    std::copy(s.begin(), s.begin() + static_cast<std::ptrdiff_t>(n), buffer);
    return nullptr;
}
int32_t every_third_marked(int32_t item) { return item % 3 == 0 ? 1 : 0; }
int32_t stay(int32_t) { return 0; }

const char16_t* tracks_text(int32_t item, char16_t* buffer, int32_t bytes) {
    const std::u16string s = u"2026-12-" + std::u16string(1, char16_t(u'0' + (item % 9) + 1)) + u" 从" +
                             k_places[item % 20] + u"火车站经环城高速公路到" + k_places[(item + 7) % 20] +
                             u"人民公园东门停车场";
    const size_t n = std::min(s.size(), static_cast<size_t>(bytes / 2 - 1));
    std::copy(s.begin(), s.begin() + static_cast<std::ptrdiff_t>(n), buffer);
    return nullptr;
}

gvm_list g_list{};

// What a step does: a pen down (a hold of the bar reads the rest of its
// input from the script), a pen down and up on a button, a key, or the
// focus put on a row as the key navigation does.
enum class act { none, pen, press_release, key, focus_row, track_list };
struct step {
    const char* name;
    act what;
    int where;  // pen: 0 up arrow, 1 down arrow, 2 below the thumb, 3 the thumb; row: its number; key: code
    std::vector<std::pair<int, std::string>> script;  // times after the step's start, script commands
};

// The page's steps.  A step starts every 5 s of the headless clock.
constexpr uint64_t k_step_ms = 5000;

std::vector<step> steps() {
    return {
        {"first_page", act::none, 0, {}},
        {"tap_down_arrow", act::pen, 1, {{100, "up"}}},
        {"tap_down_arrow_again", act::pen, 1, {{100, "up"}}},
        {"tap_up_arrow", act::pen, 0, {{100, "up"}}},
        {"hold_below_thumb", act::pen, 2, {{1700, "up"}}},
        {"drag_thumb_to_top", act::pen, 3, {{700, "move top"}, {900, "up top"}}},
        {"press_row_3", act::press_release, 3, {}},
        {"focus_last_row", act::focus_row, -1, {}},
        {"key_down", act::key, 3, {}},
        {"key_down_again", act::key, 3, {}},
        {"focus_first_row", act::focus_row, 0, {}},
        {"key_up", act::key, 2, {}},
        {"track_list_focused", act::track_list, 1, {}},
    };
}

struct pen_spot {
    int x, y;
};

// Where a pen step presses, and the track's top, from the list as laid out.
pen_spot spot(int where) {
    const gvm_list_bar bar = gvm_hmi_list_bar(&g_list);
    const int x = bar.track_x + bar.track_width / 2;
    const gvm_button* up = gvm_hmi_button(g_list.first_button);
    const gvm_button* down = gvm_hmi_button(g_list.first_button + 1);
    switch (where) {
        case 0:
            return {x, (up->top + up->bottom) / 2};
        case 1:
            return {x, (down->top + down->bottom) / 2};
        case 2:
            return {x, down->top - 3};
        default:
            return {x, (bar.thumb_top + bar.thumb_bottom) / 2};
    }
}

// The fixture screen's list: as many rows of the style as fit under a
// title strip (at most 6), centred with its bar.
void lay_out_list(int w, int h, gvm_list_row_text_fn text, gvm_list_row_marked_fn marked, int count) {
    gvm_hmi_clear_buttons();
    gvm_list_geometry* g = gvm_hmi_list_default_style();
    const int top = h / 10 + 8, gap = 4;
    const int rows = std::clamp((h - top - 8 + gap) / std::max(g->row_height + gap, 1), 1, 6);
    const int width = g->row_width + g->arrow_width + 8;
    const int height = rows * g->row_height + (rows - 1) * gap;
    gvm_hmi_list_create(&g_list, std::max((w - width) / 2, 0), top, width, height, 0, rows);
    gvm_hmi_list_set_offsets(&g_list, std::max(g->row_height / 3, 4), 0, 0);
    gvm_hmi_list_set_text_align(&g_list, GVM_TEXT_CENTRE_Y);
    gvm_hmi_list_set_callbacks(&g_list, text, stay, marked);
    gvm_hmi_list_layout(&g_list, k_first_button);
    gvm_hmi_list_set_count(&g_list, count);
}

void draw(int w, int h, const char16_t* title) {
    gvm_gdi_fill_surface(0x30, 0x38, 0x40, k_slot);
    const gvm_rect strip{0, 0, w - 1, h / 10};
    gvm_gdi_draw_rect(strip.left, strip.top, strip.right, strip.bottom, 1, 0x202020, 0x604830, k_slot);
    gvm_hmi_draw_text_in_box(GVM_TEXT_CENTRE_X | GVM_TEXT_CENTRE_Y, &strip, title, 0xFFFFFF, -1, 3, k_slot);
    gvm_hmi_list_draw(&g_list);
    gvm_button_list all{GVM_BUTTON_COUNT, gvm_hmi_button(0)};
    gvm_hmi_set_full_redraw(1);
    gvm_hmi_draw_buttons(&all);
    gvm_hmi_set_full_redraw(0);
    gvm_hmi_list_draw_texts(&g_list);
}

// The redraw the hold loop asks for between its pages.
int g_w = 0, g_h = 0;
void redraw_names() { draw(g_w, g_h, u"列表 40 个名称"); }

int focused_button() {
    for (int i = 0; i < g_list.rows_per_page + 2; ++i)
        if (gvm_hmi_button(g_list.first_button + i)->state == GVM_BUTTON_FOCUSED) return g_list.first_button + i;
    return -1;
}

// The script of a size: every step's own input at its time.  Positions
// named "top" are the track's top row, known once the list is laid out;
// the caller lays the list out first.
std::string script_of(const std::vector<step>& ss, int top_y) {
    std::string text;
    for (size_t k = 0; k < ss.size(); ++k) {
        const uint64_t start = (k + 1) * k_step_ms;
        const pen_spot at = ss[k].what == act::pen ? spot(ss[k].where) : pen_spot{0, 0};
        for (const auto& [dt, command] : ss[k].script) {
            const bool to_top = command.find("top") != std::string::npos;
            const std::string verb = command.substr(0, command.find(' '));
            text += std::to_string(start + static_cast<uint64_t>(dt)) + " " + verb + " " + std::to_string(at.x) + " " +
                    std::to_string(to_top ? top_y : at.y) + "\n";
        }
    }
    return text + std::to_string((ss.size() + 2) * k_step_ms) + " quit\n";
}

host_options list_host(const std::string& kit, int w, int h, const std::string& script) {
    return screen_host(kit, "list", w, h, script, "GVM_GALLERY_LIST", nullptr);
}

bool run_size(const sized_page_options& o, int w, int h, sized_page_result* r, std::string* error) {
    const std::vector<step> ss = steps();
    // A first host lays the list out to learn where the steps press.
    std::string script;
    {
        page_host x(list_host(o.kit, w, h, ""), error);
        if (!x.up) return false;
        if (gvm_hmi_load_landscape_skin(1) != 1) {
            *error = "skin 1 of " + std::to_string(w) + "x" + std::to_string(h) + " does not load";
            return false;
        }
        gvm_hmi_list_build_styles();
        lay_out_list(w, h, names_text, every_third_marked, 40);
        // Positions of the pen steps as the list stands when each starts:
        // the arrows and the track's ends do not move, the thumb's place
        // is taken at the drag (the page's state then is the first page
        // after the hold: see below).
        script = script_of(ss, gvm_hmi_list_bar(&g_list).track_top + 1);
    }
    page_host x(list_host(o.kit, w, h, script), error);
    if (!x.up) return false;
    if (gvm_hmi_load_landscape_skin(1) != 1) {
        *error = "skin 1 does not load";
        return false;
    }
    gvm_hmi_list_build_styles();
    g_w = w;
    g_h = h;
    const std::string folder = size_folder(o, w, h);
    gvm_hmi_set_current_screen(k_names_screen);
    lay_out_list(w, h, names_text, every_third_marked, 40);
    gvm_button_list all{GVM_BUTTON_COUNT, gvm_hmi_button(0)};
    int16_t focus = -1;
    const char16_t* title = u"列表 40 个名称";
    for (size_t k = 0; k < ss.size(); ++k) {
        const step& s = ss[k];
        const uint64_t start = (k + 1) * k_step_ms;
        if (plat_tick_ms() < start) plat_sleep(static_cast<uint32_t>(start - plat_tick_ms()));
        std::string note;
        switch (s.what) {
            case act::none:
                break;
            case act::pen: {
                const pen_spot at = spot(s.where);
                const gvm_input_event ev{GVM_INPUT_PEN_DOWN, 0, static_cast<int16_t>(at.x), static_cast<int16_t>(at.y)};
                note = " hit " + std::to_string(gvm_hmi_list_scrollbar_hit(&ev, &g_list));
                gvm_hmi_list_track_scrollbar(&focus, &ev, &all, &g_list, redraw_names);
                focus = static_cast<int16_t>(focused_button());
                break;
            }
            case act::press_release: {
                const int index = g_list.first_button + 2 + s.where;
                gvm_hmi_press_button(index, &all);
                note = " handled " + std::to_string(gvm_hmi_list_handle_button(&g_list, index)) + " item " +
                       std::to_string(g_list.first_visible + s.where);
                break;
            }
            case act::focus_row: {
                const int row = s.where < 0 ? g_list.visible_rows - 1 : s.where;
                focus = static_cast<int16_t>(g_list.first_button + 2 + row);
                gvm_hmi_focus_button(focus, &all);
                break;
            }
            case act::key:
                note = " scrolled " + std::to_string(gvm_hmi_list_key_scroll(&g_list, &focus, s.where, &all));
                break;
            case act::track_list:
                gvm_hmi_set_current_screen(k_track_screen);
                title = u"轨迹列表";
                lay_out_list(w, h, tracks_text, nullptr, 12);
                focus = static_cast<int16_t>(g_list.first_button + 2 + s.where);
                gvm_hmi_focus_button(focus, &all);
                break;
        }
        draw(w, h, title);
        char name[64];
        std::snprintf(name, sizeof name, "%02d_%s", static_cast<int>(k), s.name);
        char line[200];
        std::snprintf(line, sizeof line, "%dx%d %s: first %d focus %d%s", w, h, name, g_list.first_visible,
                      focused_button(), note.c_str());
        r->lines.push_back(line);
        if (!save_page_slot(folder, name, w, h, &r->frames, error)) return false;
    }
    if (!x.fonts) r->lines.push_back(std::to_string(w) + "x" + std::to_string(h) + ": no fonts in the kit");
    return true;
}

}  // namespace

bool run_list_page(const list_page_options& o, list_page_result* result, std::string* error) {
    return run_sized_page(o, {{800, 480}, {480, 272}}, run_size, result, error);
}

}  // namespace gallery
