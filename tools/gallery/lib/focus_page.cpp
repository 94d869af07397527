/*
 * Plays scripted key presses against the toolkit's focus search and dialogs, and after each step
 * saves a frame and adds a text line with the focus and screen. For each display size a runner
 * brings up the page host, then the skin, and then its steps; a failure ends the whole run but
 * keeps the lines gathered so far. The focus page holds its own focus and scroll offset and
 * rebuilds its buttons for every step. The dialogs page instead sends keys through the shell's
 * input dispatch and reads the focus back from the toolkit.
 */
#include "tools/gallery/lib/focus_page.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>

#include "engine/base/fonts/font.h"
#include "engine/base/raster/gdi.h"
#include "engine/base/raster/surface.h"
#include "engine/base/records/app_records.h"
#include "hmi/toolkit/app_context.h"
#include "hmi/toolkit/config_values.h"
#include "hmi/toolkit/dialogs/dialogs.h"
#include "hmi/toolkit/packs/resource_pack.h"
#include "hmi/toolkit/screens/screens.h"
#include "hmi/toolkit/skins/colour_schemes.h"
#include "hmi/toolkit/skins/map_icons.h"
#include "hmi/toolkit/skins/skin_loaders.h"
#include "hmi/toolkit/toolkit.h"
#include "hmi/toolkit/widgets/buttons.h"
#include "hmi/toolkit/widgets/key_focus.h"
#include "hmi/toolkit/widgets/text_box.h"
#include "hmi/toolkit/widgets/text_buttons.h"
#include "platform/platform.h"
#include "shell/events/dispatch.h"
#include "shell/start/shell_state.h"
#include "tools/gallery/lib/page_host.h"

namespace gallery {

namespace {

namespace fs = std::filesystem;
constexpr int k_slot = k_page_slot;
// Current screen behind both pages, and the screen the dialogs are told to return to.
constexpr int32_t k_opener = 770400;  // a screen of the table, run by the placeholder

host_options focus_host(const std::string& kit, int w, int h) {
    host_options o = screen_host(kit, "focus", w, h, "", "GVM_GALLERY_FOCUS", nullptr);
    o.backup_slot = 1;
    return o;
}

// Skin 1 of the display's pack with the layer hooks; the dialogs' timer
// and the text buttons ended with the page.
struct focus_screen_up {
    // A constructor cannot return a result, so callers test this before they go on; it turns true
    // only after the skin is loaded and the hooks are in.
    bool up = false;
    focus_screen_up(int w, int h, std::string* error) {
        if (load_display_skin(1, w, h) != 1) {
            *error = "skin 1 of " + std::to_string(w) + "x" + std::to_string(h) + " does not load";
            return;
        }
        gvm_hmi_install_layer_hooks();
        up = true;
    }
    // Runs after a failed skin load too, since the constructor still ends normally. Declare the
    // object after the page_host, so that it is destroyed first, while the host is still there.
    ~focus_screen_up() {
        gvm_hmi_kill_timer(GVM_SCREEN_COUNTDOWN_POPUP);
        gvm_hmi_free_text_buttons();
    }
    // A copy would kill the timer and free the text buttons a second time, while the first object
    // is still in use.
    focus_screen_up(const focus_screen_up&) = delete;
    focus_screen_up& operator=(const focus_screen_up&) = delete;
};

bool save(const std::string& folder, const std::string& name, int w, int h, focus_page_result* r, std::string* error) {
    return save_page_slot(folder, name, w, h, &r->frames, error);
}

std::string folder_of(const focus_page_options& o, const char* page, int w, int h) {
    // Without an output folder no directory is made and the empty name is passed on to the save.
    if (o.out.empty()) return "";
    const std::string f = (fs::path(o.out) / page / (std::to_string(w) + "x" + std::to_string(h))).string();
    std::error_code ec;
    fs::create_directories(f, ec);
    return f;
}

// Widens byte by byte, which is right for ASCII only; here it gets nothing but numbers from
// std::to_string.
std::u16string ascii(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// --- focus -------------------------------------------------------------------

constexpr int k_grid = 12, k_disabled = 5, k_no_area = 10;
// The group's buttons follow the grid's 0-11 directly. Five rows show a window on nine items, so
// the offset runs from 0 to 4.
constexpr int k_group_first = 12, k_group_rows = 5, k_group_items = 9;

// The three lists are views of one row of toolkit buttons: all covers 0-16, grid 0-11 and group
// 12-16. Their pointers are null until lay_out_focus has run, so that has to come before the first
// press_key.
struct focus_screen {
    int w = 0, h = 0;
    int16_t focus = 0;  // in the whole screen: the grid's 0-11, the group's 12-16
    // Number of items scrolled off above the group's first row.
    int16_t offset = 0;
    gvm_button_list all{k_group_first + k_group_rows, nullptr};
    gvm_button_list grid{k_grid, nullptr};
    gvm_button_list group{k_group_rows, nullptr};
};

gvm_rect cell(const focus_screen& s, int i) {
    const int cw = s.w / 9, ch = s.h / 8, gap = s.w / 80;
    // Four cells to a row, with inclusive right and bottom edges. At 800x480 a cell is 88x60 with
    // a gap of 10, so i = 5 gives x = 33 + 98 = 131, y = 96 + 70 = 166 and the rectangle 131, 166,
    // 218, 225.
    const int x = s.w / 24 + (i % 4) * (cw + gap), y = s.h / 5 + (i / 4) * (ch + gap);
    return {x, y, x + cw - 1, y + ch - 1};
}

void lay_out_focus(focus_screen& s) {
    gvm_hmi_clear_buttons();
    s.all.first = s.grid.first = gvm_hmi_button(0);
    s.group.first = gvm_hmi_button(k_group_first);
    for (int i = 0; i < k_grid; ++i) {
        gvm_rect r = cell(s, i);
        // Left and right edge coincide, so the focus search meets a button without width between
        // two normal ones.
        if (i == k_no_area) r.right = r.left;
        gvm_hmi_init_text_button(gvm_hmi_button(i), r, ascii(std::to_string(i + 1)).c_str());
    }
    // Set after the loop, which initialises this button like the others.
    gvm_hmi_button(k_disabled)->state = GVM_BUTTON_DISABLED;
    // At 800x480 the group starts at x = 466, clear of the grid's right edge at 414, and its last
    // row covers y = 344 to 391.
    const int rh = s.h / 10, gap = s.h / 60, x = s.w / 2 + s.w / 12, top = s.h / 5 + rh / 2;
    for (int k = 0; k < k_group_rows; ++k) {
        const int y = top + k * (rh + gap);
        // With offset 4 the last row reads 4 + 4 + 1 = 9. The total in the label is plain text and
        // has to follow k_group_items.
        const std::u16string label = u"项目 " + ascii(std::to_string(s.offset + k + 1)) + u" / 9";
        gvm_hmi_init_text_button(gvm_hmi_button(k_group_first + k), {x, y, x + s.w / 3, y + rh - 1}, label.c_str());
    }
    // The focus index counts over the whole list, which is why press_key converts group rows back
    // to it.
    gvm_hmi_set_focus(&s.all, s.focus, k_slot);
}

void draw_focus(focus_screen& s, const char16_t* title) {
    gvm_gdi_fill_surface(0x30, 0x38, 0x40, k_slot);
    const gvm_rect strip{0, 0, s.w - 1, s.h / 10};
    gvm_gdi_draw_rect(strip.left, strip.top, strip.right, strip.bottom, 1, 0x202020, 0x604830, k_slot);
    gvm_hmi_draw_text_in_box(GVM_TEXT_CENTRE_X | GVM_TEXT_CENTRE_Y, &strip, title, 0xFFFFFF, -1, 3, k_slot);
    // The fill above has wiped the earlier buttons, so full redraw is on for this one pass and off
    // again before the frame is presented.
    gvm_hmi_set_full_redraw(1);
    gvm_hmi_draw_buttons(&s.all);
    gvm_hmi_set_full_redraw(0);
    gvm_hmi_present_frame(k_slot, 0);
}

// A key as a screen with this grid and group handles it: in the group the
// scrolling first, then the focus moved within the grid or the group.
void press_key(focus_screen& s, int key) {
    const gvm_input_event ev{GVM_INPUT_KEY, static_cast<uint16_t>(key), 0, 0};
    const int direction = gvm_hmi_key_to_direction(key);
    if (s.focus < k_group_first) {
        // The search sees the grid's list only, so no key leads from the grid into the group. A
        // negative result means no target, and the focus stays where it was.
        const int next = gvm_hmi_next_focus(s.focus, direction, &s.grid);
        if (next >= 0) s.focus = static_cast<int16_t>(next);
        return;
    }
    int16_t row = static_cast<int16_t>(s.focus - k_group_first);
    // Takes row and offset by address and may change both. Only when it returns zero does the
    // ordinary focus search run, so one key does not scroll and then move the focus as well.
    if (!gvm_hmi_key_scroll_group(0, k_group_rows, k_group_items, &row, &s.offset, &ev, &s.group)) {
        const int next = gvm_hmi_next_focus(row, direction, &s.group);
        if (next >= 0) row = static_cast<int16_t>(next);
    }
    // Back to an index over the whole screen: row 3 becomes 15.
    s.focus = static_cast<int16_t>(k_group_first + row);
}

bool run_focus_size(const focus_page_options& o, int w, int h, focus_page_result* r, std::string* error) {
    page_host x(focus_host(o.kit, w, h), error);
    if (!x.up) return false;
    focus_screen_up screen(w, h, error);
    if (!screen.up) return false;
    const std::string folder = folder_of(o, "focus", w, h);
    gvm_hmi_set_current_screen(k_opener);
    focus_screen s;
    s.w = w;
    s.h = h;
    struct step {
        const char* name;
        int key;  // -1 none, else a key; -2 the focus put on the group's first row
    };
    // Each step starts from the focus the one before left behind, so removing or reordering one
    // changes all that follow. The names tell which move the step is meant to show.
    const step steps[] = {
        {"start", -1},
        {"right", 5},
        {"right_2", 5},
        {"right_3", 5},
        {"wrap_next_row", 5},
        {"right_past_static", 5},
        {"down_fallback", 3},
        {"down_none", 3},
        {"right_past_no_area", 5},
        {"wrap_first_row", 5},
        {"left_wraps_last_row", 4},
        {"up_right_none", 8},
        {"group_first_row", -2},
        {"group_down", 3},
        {"group_down_2", 3},
        {"group_down_3", 3},
        {"group_down_4", 3},
        {"group_scroll", 3},
        {"group_scroll_2", 3},
        {"group_scroll_3", 3},
        {"group_scroll_4", 3},
        {"group_at_end", 3},
        {"group_up", 2},
        {"group_up_2", 2},
        {"group_up_3", 2},
        {"group_up_4", 2},
        {"group_scroll_back", 2},
    };
    int n = 0;
    for (const step& st : steps) {
        // The first step has no key, so the buttons are laid out once before a key is tried
        // against them.
        if (st.key >= 0) press_key(s, st.key);
        if (st.key == -2) s.focus = k_group_first;
        lay_out_focus(s);
        draw_focus(s, u"按键焦点");
        char name[64];
        // The running number keeps the files in step order when sorted by name; it starts at 00
        // for each size.
        std::snprintf(name, sizeof name, "%02d_%s", n++, st.name);
        char line[160];
        std::snprintf(line, sizeof line, "%dx%d %s: focus %d screen %d offset %d", w, h, name, s.focus,
                      gvm_hmi_get_current_screen(), s.offset);
        r->lines.push_back(line);
        if (!save(folder, name, w, h, r, error)) return false;
    }
    // Missing fonts are only noted in the lines and do not fail the page.
    if (!x.fonts) r->lines.push_back(std::to_string(w) + "x" + std::to_string(h) + ": no fonts in the kit");
    return true;
}

// --- dialogs -----------------------------------------------------------------

void gallery_ok(uint16_t) {}
// Does nothing, like gallery_ok: the requests get a callback to call, and a choice made on the
// page has no effect beyond the dialog itself.
void gallery_choice(uint16_t) {}

void fill_request(const char16_t* title, const char16_t* text, uint16_t style, uint16_t icon) {
    gvm_message_request& m = gvm_hmi_message_request();
    // Clears what an earlier dialog left. The copies below bring no terminating zero, so the
    // cleared array supplies it, and the texts must be shorter than their arrays.
    m = {};
    m.return_screen = k_opener;
    std::copy_n(title, std::char_traits<char16_t>::length(title), m.title);
    std::copy_n(text, std::char_traits<char16_t>::length(text), m.text);
    m.button_style = style;
    m.icon_kind = icon;
    m.ok_callback = gallery_ok;
}

// Opens dialog 0-5 and returns its screen number, which the caller still has to make current.
int32_t open_dialog(int which) {
    switch (which) {
        case 0:
            return gvm_hmi_show_message(u"没有找到符合条件的地点。");
        case 1:
            return gvm_hmi_show_confirm(u"确定删除选择的项?", gallery_ok, 0);
        case 2:
            fill_request(u"提示", u"起点与终点距离太近,是否继续计算路线?", 1, 1);
            return gvm_hmi_show_confirm_box(k_opener, 0, 3);
        case 3:
            fill_request(u"提示", u"保存成功,是否查看地址簿分组?", 0, 2);
            return gvm_hmi_show_followup_dialog(k_opener, 1);
        case 4: {
            gvm_choice4_request& c = gvm_hmi_choice4_request();
            c = {};
            const std::u16string title = u"名称已存在", text = u"该名称已经存在,请选择处理方式。";
            std::copy(title.begin(), title.end(), c.title);
            std::copy(text.begin(), text.end(), c.text);
            for (auto& cb : c.choices) cb = gallery_choice;
            // Its result is not used for the screen number, so the dialog's constant is returned
            // instead.
            gvm_hmi_choice4_enter_from(k_opener, 0);
            return GVM_SCREEN_CHOICE4_DIALOG;
        }
        default: {
            gvm_countdown_request q{};
            // The page never waits for these seconds; the ticks are sent by hand.
            q.seconds = 10;
            q.return_screen = k_opener;
            const std::u16string text = u"即将开始模拟导航";
            std::copy(text.begin(), text.end(), q.text);
            return gvm_hmi_show_countdown_popup(q);
        }
    }
}

bool run_dialogs_size(const focus_page_options& o, int w, int h, focus_page_result* r, std::string* error) {
    page_host x(focus_host(o.kit, w, h), error);
    if (!x.up) return false;
    focus_screen_up screen(w, h, error);
    if (!screen.up) return false;
    const std::string folder = folder_of(o, "dialogs", w, h);
    struct step {
        const char* name;
        int open;  // the dialog opened (0-5), or -1
        int key;   // a key, -1 none, -2 a countdown tick
    };
    // Names, key lists and the cases of open_dialog share one index, so a new dialog has to be
    // added at the same place in all three, and the loop's count of six raised.
    const char* k_names[] = {"message", "confirm", "confirm_box", "followup", "choice4", "countdown"};
    std::vector<step> steps;
    const std::vector<std::vector<std::pair<const char*, int>>> keys = {
        {{"close", 0}},
        {{"focus_ok", 4}, {"focus_cancel", 5}, {"back", 1}},
        {{"focus_ok", 4}, {"choose_ok", 0}},
        {{"focus_yes", 4}, {"back", 1}},
        {{"focus_left", 4}, {"focus_up", 2}, {"back", 1}},
        {{"tick", -2}, {"tick_2", -2}, {"focus_cancel", 5}, {"choose_cancel", 0}},
    };
    int n = 0;
    for (int d = 0; d < 6; ++d) {
        // The opener is made current, resumed and drawn first, so each dialog starts from the same
        // screen and not from what the previous one left.
        gvm_hmi_set_current_screen(k_opener);
        gvm_hmi_resume_current_screen();
        gvm_hmi_redraw_screen();
        gvm_hmi_set_current_screen(open_dialog(d));
        gvm_hmi_redraw_screen();
        // The key -1 sends nothing, so the first shot shows the dialog as it opened.
        std::vector<std::pair<std::string, int>> shots = {{std::string(k_names[d]) + "_open", -1}};
        for (const auto& [name, key] : keys[static_cast<size_t>(d)])
            shots.emplace_back(std::string(k_names[d]) + "_" + name, key);
        for (const auto& [name, key] : shots) {
            if (key == -2) {
                // Called directly instead of waiting for the timer, so the number of ticks in a
                // shot does not depend on how fast the page runs.
                gvm_hmi_countdown_tick(nullptr, 0, GVM_SCREEN_COUNTDOWN_POPUP, 0);
            } else if (key >= 0) {
                gvm_input_event ev{GVM_INPUT_KEY, static_cast<uint16_t>(key), 0, 0};
                gvm_hmi_dispatch_input(&ev);
            }
            // Asked again after each key, since a key may close the dialog and change the screen.
            const int32_t screen = gvm_hmi_get_current_screen();
            const gvm_dialog_view v = gvm_hmi_dialog_view(screen);
            char file[80];
            // The number runs on across the dialogs: message takes 00 and 01, so confirm_open is
            // 02.
            std::snprintf(file, sizeof file, "%02d_%s", n++, name.c_str());
            char line[160];
            // Without a button list there is no focus to report, and the line says -1.
            std::snprintf(line, sizeof line, "%dx%d %s: focus %d screen %d", w, h, file, v.list ? v.focus : -1, screen);
            r->lines.push_back(line);
            if (!save(folder, file, w, h, r, error)) return false;
        }
    }
    if (!x.fonts) r->lines.push_back(std::to_string(w) + "x" + std::to_string(h) + ": no fonts in the kit");
    return true;
}

bool run_sizes(const focus_page_options& o, focus_page_result* result, std::string* error,
               const std::function<bool(int, int)>& one) {
    if (!fs::is_directory(o.kit)) {
        *error = o.kit + ": not a folder";
        return false;
    }
    std::vector<std::pair<int, int>> sizes = o.sizes;
    // An empty size list stands for these two displays.
    if (sizes.empty()) sizes = {{800, 480}, {480, 272}};
    (void)result;
    for (const auto& [w, h] : sizes)
        if (!one(w, h)) return false;
    return true;
}

}  // namespace

// The lambda captures by reference, which holds because run_sizes calls it before returning. Lines
// and frames of all sizes gather in the one result.
bool run_focus_page(const focus_page_options& o, focus_page_result* result, std::string* error) {
    return run_sizes(o, result, error, [&](int w, int h) { return run_focus_size(o, w, h, result, error); });
}

bool run_dialogs_page(const focus_page_options& o, focus_page_result* result, std::string* error) {
    return run_sizes(o, result, error, [&](int w, int h) { return run_dialogs_size(o, w, h, result, error); });
}

}  // namespace gallery
