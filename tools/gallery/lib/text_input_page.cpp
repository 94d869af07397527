#include "tools/gallery/lib/text_input_page.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "engine/base/raster/gdi.h"
#include "engine/base/raster/surface.h"
#include "hmi/toolkit/config_values.h"
#include "hmi/toolkit/input/edit_field.h"
#include "hmi/toolkit/input/edit_window.h"
#include "hmi/toolkit/input/text_input.h"
#include "hmi/toolkit/screens/screens.h"
#include "hmi/toolkit/screens/window.h"
#include "hmi/toolkit/skins/skin_loaders.h"
#include "hmi/toolkit/toolkit_hooks.h"
#include "hmi/toolkit/widgets/buttons.h"
#include "hmi/toolkit/widgets/text_box.h"
#include "hmi/toolkit/widgets/text_buttons.h"
#include "platform/platform.h"
#include "tools/gallery/lib/page_host.h"
#include "tools/text_utf8.h"

namespace gallery {

namespace {

namespace fs = std::filesystem;

// The fixture text screen: a field in the text-input slot under a title,
// three buttons of its own under the field, and what the screen heard.
constexpr int32_t k_text_screen = 770017;
constexpr int k_insert = 0, k_delete = 1, k_clear = 2, k_buttons = 3;
constexpr int k_field_slot = 10;
// Keys of the device's key table the screen answers: F1 switches to the
// self-drawn field, F2 turns the traditional display on.  Posted to the
// main window so that a switch never ends the edit window inside its own
// procedure.
constexpr uint32_t k_screen_key = PLAT_WM_USER + 1;
constexpr int k_key_self_drawn = 1, k_key_traditional = 2;
constexpr uint32_t k_vk_end = 35;  // not in the key table: it reaches the edit window
const char16_t* const k_screen_text = u"ROUTE 12";
const char16_t* const k_inserted = u"国道";

struct fixture {
    page_host* host = nullptr;
    int kind = 1;  // text input's field: 1 the edit window, 0 the self-drawn field
    gvm_input_field_desc desc{};
    std::u16string own;    // the text the screen puts into a new field
    std::u16string heard;  // the last text handed to the screen
    int pressed = -1;      // the button held down
    int beeps = 0;
    int refused = 0;  // rotations the program refused
};
fixture g_fx;

gvm_button_list own_buttons() { return {k_buttons, gvm_hmi_button(0)}; }

void display_size(int* w, int* h) { plat_screen_size(w, h); }

// The display's size in the context, and the main window over the whole
// display (as the program's paint moves it).
int store_sizes() {
    int w = 0, h = 0;
    display_size(&w, &h);
    g_fx.host->ctx.screen_width = static_cast<uint16_t>(w);
    g_fx.host->ctx.screen_height = static_cast<uint16_t>(h);
    if (g_fx.host->window) plat_move_window(g_fx.host->window, 0, 0, w, h);
    return 1;
}

void heard(const char16_t* text) { g_fx.heard = text ? text : u""; }

void lay_out() {
    int w = 0, h = 0;
    display_size(&w, &h);
    gvm_hmi_clear_buttons();
    const int top = h / 10 + 12, field_h = std::max(h / 9, 24);
    gvm_hmi_set_button_rect(gvm_hmi_button(k_field_slot), gvm_rect{20, top, w - 21, top + field_h});
    const int y = top + field_h + 16, bh = std::max(h / 9, 28), gap = 12;
    const int bw = (w - 40 - 2 * gap) / k_buttons;
    const char16_t* labels[k_buttons] = {u"插入", u"删除", u"清除"};
    for (int i = 0; i < k_buttons; ++i) {
        const int x = 20 + i * (bw + gap);
        gvm_hmi_init_text_button(gvm_hmi_button(i), gvm_rect{x, y, x + bw - 1, y + bh - 1}, labels[i]);
    }
    g_fx.desc = {};
    g_fx.desc.keyboard_hidden = 1;
    g_fx.desc.input_method = 1;
    g_fx.desc.edit_kind = static_cast<int16_t>(g_fx.kind);
    g_fx.desc.edit_index = k_field_slot;
    g_fx.desc.edit_count = 1;
    g_fx.desc.end_index = k_field_slot + 1;
}

void begin() {
    gvm_hmi_begin_text_input(gvm_hmi_button(0), &g_fx.desc, heard, nullptr, nullptr, nullptr, nullptr, k_page_slot);
    if (g_fx.kind == 1) gvm_hmi_show_edit_window();
    gvm_hmi_put_input_text(g_fx.own.c_str());
}

// The screen's resume: text input ends and begins again over the layout of
// the display as it is now (after a rotation: the held text comes back).
void resume(int32_t) {
    gvm_hmi_end_text_input();
    lay_out();
    begin();
}

std::u16string field_text() {
    char16_t text[GVM_EDIT_TEXT_MAX + 1] = {};
    gvm_hmi_read_input_text(text, GVM_EDIT_TEXT_MAX + 1);
    return text;
}

void draw() {
    if (!g_fx.host || !g_fx.host->window) return;
    int w = 0, h = 0;
    display_size(&w, &h);
    gvm_gdi_fill_surface(0x30, 0x38, 0x40, k_page_slot);
    const gvm_rect strip{0, 0, w - 1, h / 10};
    gvm_gdi_draw_rect(strip.left, strip.top, strip.right, strip.bottom, 1, 0x202020, 0x604830, k_page_slot);
    std::u16string title = g_fx.kind == 1 ? u"文字输入：编辑窗口" : u"文字输入：自绘输入框";
    if (gvm_hmi_config().traditional_input == 1) title += u"（繁体显示）";
    gvm_hmi_draw_text_in_box(GVM_TEXT_CENTRE_X | GVM_TEXT_CENTRE_Y, &strip, title.c_str(), 0xFFFFFF, -1, 3,
                             k_page_slot);
    gvm_button_list list = own_buttons();
    gvm_hmi_set_full_redraw(1);
    gvm_hmi_draw_buttons(&list);
    gvm_hmi_set_full_redraw(0);
    gvm_hmi_draw_text_input();
    const gvm_button* last = gvm_hmi_button(k_insert);
    const int line_h = std::max(h / 12, 20);
    int y = last->bottom + 16;
    for (const std::u16string& line : {u"输入框：" + field_text(), u"屏幕收到：" + g_fx.heard}) {
        const gvm_rect box{20, y, w - 21, y + line_h};
        gvm_hmi_draw_text_in_box(GVM_TEXT_CENTRE_Y, &box, line.c_str(), 0xE0E0E0, -1, 3, k_page_slot);
        y += line_h + 6;
    }
    gvm_rect16 rect{};
    gvm_gdi_get_surface_rect(&rect, k_page_slot);
    const int stride = rect.right - rect.left + 1;
    plat_present(g_fx.host->window, 0, 0, w, h, gvm_gdi_get_surface_pixels(k_page_slot), size_t(stride) * 2);
}

// The buttons act on the field that exists: the edit window as the
// keyboard's keys do (characters sent, then the change step), the
// self-drawn field through its own operations.
void act(int button) {
    plat_window* edit = gvm_hmi_edit_window();
    switch (button) {
        case k_insert:
            if (g_fx.kind == 1 && edit)
                for (const char16_t* c = k_inserted; *c; ++c) plat_send_message(edit, PLAT_WM_CHAR, *c, 0);
            else
                gvm_hmi_edit_insert(k_inserted);
            break;
        case k_delete:
            if (g_fx.kind == 1 && edit) {
                if (gvm_hmi_edit_window_backspace() == 1) plat_send_message(edit, PLAT_WM_CHAR, 8, 0);
            } else {
                gvm_hmi_edit_request(GVM_EDIT_CHAR, 8);
            }
            break;
        case k_clear:
            gvm_hmi_text_input().explicit_edit = 1;
            if (g_fx.kind == 1 && edit)
                plat_send_message(edit, PLAT_WM_SETTEXT, 0, reinterpret_cast<intptr_t>(u""));
            else
                gvm_hmi_edit_clear();
            break;
        default:
            return;
    }
    gvm_hmi_input_text_changed();
}

bool in_field(int x, int y) {
    const gvm_button* f = gvm_hmi_button(k_field_slot);
    return x >= f->left && x <= f->right && y >= f->top && y <= f->bottom;
}

void pen_down(int x, int y) {
    const gvm_input_event ev{GVM_INPUT_PEN_DOWN, 0, static_cast<int16_t>(x), static_cast<int16_t>(y)};
    gvm_button_list list = own_buttons();
    g_fx.pressed = gvm_hmi_hit_test_buttons(&list, &ev);
    if (g_fx.pressed >= 0)
        gvm_hmi_press_button(g_fx.pressed, &list);
    else if (g_fx.kind == 0 && in_field(x, y))
        gvm_hmi_edit_place_point(x, y);
}

void pen_up() {
    if (g_fx.pressed < 0) return;
    const int button = g_fx.pressed;
    g_fx.pressed = -1;
    gvm_button_list list = own_buttons();
    gvm_hmi_reset_button_states(&list);
    act(button);
}

void screen_key(int code) {
    if (code == k_key_self_drawn && g_fx.kind == 1) {
        gvm_hmi_end_text_input();
        g_fx.kind = 0;
        g_fx.own = k_screen_text;
        lay_out();
        begin();
    } else if (code == k_key_traditional) {
        gvm_hmi_config().traditional_input = 1;
    }
}

int map_key(uintptr_t vk) {
    if (vk == PLAT_VK_F1) return k_key_self_drawn;
    if (vk == PLAT_VK_F1 + 1) return k_key_traditional;
    return -1;
}

// A key of the table that the edit window routed to the screens.
int dispatch_key(gvm_input_event* ev) {
    if (ev && ev->type == GVM_INPUT_KEY && g_fx.host) plat_post_message(g_fx.host->window, k_screen_key, ev->key, 0);
    return 1;
}

bool display_is_portrait() {
    int w = 0, h = 0;
    display_size(&w, &h);
    return w <= h;
}

// The display turned: the sizes of the turned display, the skin of the
// other orientation and the screen laid out again, as the program's
// rotation request does.  A refused rotation turns the display back (the
// hook below), which the window hears again: then nothing is left to do.
void rotated() {
    store_sizes();
    gvm_settings& s = g_fx.host->settings;
    if (display_is_portrait() == (s.portrait != 0)) return;
    const uint8_t want = s.portrait ? 0 : 1;
    s.portrait = want;
    gvm_hmi_toggle_orientation(s.skin);
    if (s.portrait != want) ++g_fx.refused;
}

// The program's display hook: the display turned to the orientation asked
// for (the script turned it already when the rotation came from there).
int rotate_display(int want_portrait, int) {
    if (display_is_portrait() != (want_portrait != 0))
        plat_set_display_orientation(want_portrait ? PLAT_DMDO_90 : PLAT_DMDO_0);
    store_sizes();
    return 1;
}

intptr_t page_proc(plat_window* win, uint32_t msg, uintptr_t wparam, intptr_t lparam) {
    switch (msg) {
        case PLAT_WM_CTLCOLOREDIT:
            return gvm_hmi_edit_ctlcolor(wparam, lparam);
        case PLAT_WM_ERASEBKGND:
            return 1;
        case PLAT_WM_PAINT:
            draw();
            return 0;
        case PLAT_WM_LBUTTONDOWN:
            pen_down(plat_lparam_x(lparam), plat_lparam_y(lparam));
            return 0;
        case PLAT_WM_LBUTTONUP:
            pen_up();
            return 0;
        case PLAT_WM_KEYDOWN:
            if (const int code = map_key(wparam); code > 0) screen_key(code);
            return 0;
        case k_screen_key:
            screen_key(static_cast<int>(wparam));
            return 0;
        case PLAT_WM_CHAR:
            // Typed while no edit window has the focus: into the self-drawn
            // field, then the change step.
            if (g_fx.kind == 0 && gvm_hmi_edit_request(GVM_EDIT_CHAR, wparam)) gvm_hmi_input_text_changed();
            return 0;
        case PLAT_WM_SETTINGCHANGE:
            rotated();
            return 0;
        default:
            return plat_def_window_proc(win, msg, wparam, lparam);
    }
}

// The page's hooks and screen table for as long as a host runs.
struct page_hooks {
    gvm_toolkit_hooks saved = gvm_hmi_toolkit_hooks();
    gvm_screen table[1] = {};
    explicit page_hooks(page_host* host) {
        g_fx = fixture{};
        g_fx.host = host;
        gvm_toolkit_hooks h = saved;
        h.rotate_display = rotate_display;
        h.store_surface_sizes = store_sizes;
        gvm_hmi_set_toolkit_hooks(h);
        gvm_text_input_hooks t{};
        t.map_key_code = map_key;
        t.dispatch_input = dispatch_key;
        t.play_beep = [] { ++g_fx.beeps; };
        t.edit_reset_wanted = [] { return 1; };
        gvm_hmi_set_text_input_hooks(t);
        table[0].id = k_text_screen;
        table[0].resume = resume;
        gvm_hmi_set_screen_table(table, 1);
        gvm_hmi_set_main_window(host->window);
    }
    ~page_hooks() {
        gvm_hmi_end_text_input();
        gvm_hmi_free_text_buttons();
        gvm_hmi_set_main_window(nullptr);
        gvm_hmi_set_screen_table(nullptr, 0);
        gvm_hmi_set_text_input_hooks({});
        gvm_hmi_set_toolkit_hooks(saved);
        gvm_hmi_clear_orientation_change_flag();
        g_fx = fixture{};
    }
};

host_options text_host(const std::string& kit, int w, int h, const std::string& script) {
    return screen_host(kit, "text-input", w, h, script, "GVM_GALLERY_TEXT", page_proc);
}

// Skin 1 of the display's pack, the orientation following the display, the
// edit window's input variant; the fixture screen current and begun.
bool start_screen(int w, int h, std::string* error) {
    gvm_hmi_config().orientation = -1;
    gvm_hmi_config().text_input_variant = 1;
    if (gvm_hmi_load_landscape_skin(1) != 1) {
        *error = "skin 1 of " + std::to_string(w) + "x" + std::to_string(h) + " does not load";
        return false;
    }
    gvm_hmi_set_current_screen(k_text_screen);
    lay_out();
    begin();
    return true;
}

struct spot {
    int x = 0, y = 0;
};
struct spots {
    spot edit_after_third;   // a tap that puts the edit window's caret after "ROU"
    spot field_after_route;  // a tap that puts the self-drawn field's point after "ROUTE"
    spot button[k_buttons];
};

spot centre_of(const gvm_button* b) { return {(b->left + b->right) / 2, (b->top + b->bottom) / 2}; }

// The places the script taps, from the fixture as laid out: the edit
// window is asked where a tap puts its caret (its own hit test), the
// self-drawn field's point goes where the text's width puts it.
bool find_spots(const std::string& kit, int w, int h, spots* out, std::string* error) {
    page_host x(text_host(kit, w, h, ""), error);
    if (!x.up) return false;
    page_hooks hooks(&x);
    if (!start_screen(w, h, error)) return false;
    for (int i = 0; i < k_buttons; ++i) out->button[i] = centre_of(gvm_hmi_button(i));
    plat_window* edit = gvm_hmi_edit_window();
    if (!edit) {
        *error = "no edit window";
        return false;
    }
    int ex = 0, ey = 0, ew = 0, eh = 0;
    plat_get_window_rect(edit, &ex, &ey, &ew, &eh);
    plat_send_message(edit, PLAT_WM_SETTEXT, 0, reinterpret_cast<intptr_t>(k_screen_text));
    int found = -1;
    for (int px = 0; px < ew && found < 0; ++px) {
        plat_send_message(edit, PLAT_WM_LBUTTONDOWN, 1, plat_make_lparam(px, eh / 2));
        plat_send_message(edit, PLAT_WM_LBUTTONUP, 0, plat_make_lparam(px, eh / 2));
        uint32_t start = 0, end = 0;
        plat_send_message(edit, GVM_EM_GETSEL, reinterpret_cast<uintptr_t>(&start), reinterpret_cast<intptr_t>(&end));
        if (end == 3) found = px;
    }
    if (found < 0) {
        *error = "no tap puts the edit window's caret after the third character";
        return false;
    }
    out->edit_after_third = {ex + found, ey + eh / 2};
    screen_key(k_key_self_drawn);
    const gvm_edit_field& f = gvm_hmi_edit_field();
    out->field_after_route = {f.left + 2 + gvm_hmi_edit_text_width(k_screen_text, 5), f.top + f.height / 2};
    return true;
}

std::string at(const spot& s) { return std::to_string(s.x) + " " + std::to_string(s.y); }

struct step {
    const char* name;
    std::string command;  // the script command at the step's start; empty: none
};

std::vector<step> steps(const spots& s) {
    return {
        {"start", ""},
        {"type_route_12", "type ROUTE 12"},
        {"tap_between_u_and_t", "tap " + at(s.edit_after_third)},
        {"delete", "tap " + at(s.button[k_delete])},
        {"key_end", "key " + std::to_string(k_vk_end)},
        {"type_past_19", "type 0 NORTH GATE 4 EAST"},
        {"key_self_drawn_field", "key F1"},
        {"tap_after_route", "tap " + at(s.field_after_route)},
        {"insert", "tap " + at(s.button[k_insert])},
        {"delete_again", "tap " + at(s.button[k_delete])},
        {"key_traditional", "key F2"},
        {"type_traditional", "type 門"},
        {"rotate_90", "rotate 90"},
        {"rotate_back", "rotate 0"},
    };
}

// A step every 2 s of the headless clock; its frame is taken 600 ms after
// its command.
constexpr uint64_t k_step_ms = 2000;
constexpr uint64_t k_settle_ms = 600;

std::string script_of(const std::vector<step>& ss) {
    std::string text;
    for (size_t k = 0; k < ss.size(); ++k)
        if (!ss[k].command.empty()) text += std::to_string((k + 1) * k_step_ms) + " " + ss[k].command + "\n";
    return text + std::to_string((ss.size() + 2) * k_step_ms) + " quit\n";
}

// Everything queued so far handled (paints included).
void drain() {
    plat_msg m{};
    for (int n = 0; n < 10000 && plat_peek_message(&m, 0, 0, true); ++n) {
        if (m.message == PLAT_WM_QUIT) return;
        plat_dispatch_message(&m);
    }
}

bool run_size(const sized_page_options& o, int w, int h, sized_page_result* r, std::string* error) {
    spots where;
    if (!find_spots(o.kit, w, h, &where, error)) return false;
    const std::vector<step> ss = steps(where);
    page_host x(text_host(o.kit, w, h, script_of(ss)), error);
    if (!x.up) return false;
    page_hooks hooks(&x);
    if (!start_screen(w, h, error)) return false;
    const std::string folder = size_folder(o, w, h);
    int refused = 0;
    for (size_t k = 0; k < ss.size(); ++k) {
        const uint64_t until = (k + 1) * k_step_ms + k_settle_ms;
        while (plat_tick_ms() < until) {
            plat_sleep(static_cast<uint32_t>(until - plat_tick_ms()));
            drain();
        }
        draw();
        drain();
        char name[64];
        std::snprintf(name, sizeof name, "%02d_%s", static_cast<int>(k), ss[k].name);
        int dw = 0, dh = 0;
        display_size(&dw, &dh);
        std::string line = std::to_string(w) + "x" + std::to_string(h) + " " + name + ": field \"" +
                           gvm_tool_utf8(field_text().c_str()) + "\" screen \"" + gvm_tool_utf8(g_fx.heard.c_str()) +
                           "\"";
        if (dw != w || dh != h) line += " display " + std::to_string(dw) + "x" + std::to_string(dh);
        if (g_fx.refused > refused) line += " rotation refused";
        refused = g_fx.refused;
        r->lines.push_back(line);
        if (folder.empty()) continue;
        const std::string path = (fs::path(folder) / (std::string(name) + ".png")).string();
        if (!plat_save_frame_png(path.c_str())) {
            *error = "cannot write " + path;
            return false;
        }
        r->frames.push_back(path);
    }
    if (!x.fonts) r->lines.push_back(std::to_string(w) + "x" + std::to_string(h) + ": no fonts in the kit");
    return true;
}

}  // namespace

bool run_text_input_page(const text_input_page_options& o, text_input_page_result* result, std::string* error) {
    return run_sized_page(o, {{800, 480}, {480, 272}, {640, 480}}, run_size, result, error);
}

}  // namespace gallery
