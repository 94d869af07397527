/*
 * Drives handwriting and five-stroke entry on a hand-built 800x480 screen and records what the
 * field and the candidates hold after each stage. run_handwriting_page brings up the host and
 * hw_screen_up, fills the buttons with lay_out, starts text input on them, then alternates between
 * write, which posts pen messages, wait, which lets the commit delay pass, and recorder::step,
 * which draws and saves. The helpers share the toolkit's global button array and its handwriting
 * and candidate state, so lay_out has to run before anything draws or writes. A failed step ends
 * the page, while a missing recogniser or dictionary only adds a line.
 */
#include "tools/gallery/lib/handwriting_page.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "engine/base/fonts/font.h"
#include "engine/base/raster/gdi.h"
#include "engine/base/raster/surface.h"
#include "engine/base/records/app_records.h"
#include "hmi/layout/layout.h"
#include "hmi/toolkit/app_context.h"
#include "hmi/toolkit/config_values.h"
#include "hmi/toolkit/input/candidates.h"
#include "hmi/toolkit/input/edit_field.h"
#include "hmi/toolkit/input/handwriting.h"
#include "hmi/toolkit/input/keypad_dictionary.h"
#include "hmi/toolkit/input/text_input.h"
#include "hmi/toolkit/packs/resource_pack.h"
#include "hmi/toolkit/screens/screens.h"
#include "hmi/toolkit/screens/window.h"
#include "hmi/toolkit/skins/colour_schemes.h"
#include "hmi/toolkit/skins/map_icons.h"
#include "hmi/toolkit/skins/skin_loaders.h"
#include "hmi/toolkit/toolkit.h"
#include "hmi/toolkit/widgets/buttons.h"
#include "hmi/toolkit/widgets/text_box.h"
#include "platform/platform.h"
#include "tools/gallery/lib/page_host.h"
#include "tools/inkdata/lib/test_ink.h"
#include "tools/text_utf8.h"

namespace gallery {

namespace {

namespace fs = std::filesystem;
constexpr int k_w = 800, k_h = 480, k_slot = k_page_slot;
// The fixture screen's slots.
constexpr int k_area = 1, k_panel0 = 2, k_panel1 = 3, k_field = 4, k_function = 10, k_cand = 20;
// Slots index one shared button array, so the ranges must not meet. The candidates take 20 to 27,
// the stroke keys start at 40 and the stroke candidates at 50, which leaves room for 30 cells
// before k_prev at 80.
constexpr int k_stroke_keys = 40, k_stroke_cands = 50, k_prev = 80, k_next = 81;
constexpr int k_candidates = 8;

// The page's host: a main window the handwriting windows belong to, and
// the program folder in the environment, where the association library
// finds "Phrase2.dat" as under the launcher; skin 1 loaded.  Text input and
// the recogniser, the association library and the dictionary end with it.
struct hw_screen_up {
    // Stays false until the skin has loaded. The constructor returns normally on failure, so the
    // destructor's teardown runs then too and the caller has to test this flag.
    bool up = false;
    hw_screen_up(const page_host& host, std::string* error) {
        plat_config_to_env(plat_get_config());
        gvm_hmi_set_main_window(host.window);
        if (gvm_hmi_load_landscape_skin(1) != 1) {
            *error = "skin 1 of 800x480 does not load";
            return;
        }
        up = true;
    }
    ~hw_screen_up() {
        // Text input ends while its hooks are still set. The handwriting window is closed before
        // the main window it belongs to is taken away.
        gvm_hmi_end_text_input();
        gvm_hmi_set_text_input_hooks({});
        gvm_hmi_close_handwriting_window();
        gvm_hmi_unload_handwriting_recognizer();
        gvm_hmi_unload_association_library();
        gvm_hmi_close_input_dictionary();
        gvm_hmi_set_main_window(nullptr);
    }
    // A copy would run the teardown of the same global state twice.
    hw_screen_up(const hw_screen_up&) = delete;
    hw_screen_up& operator=(const hw_screen_up&) = delete;
};

// The whole button is reset first, so no state from an earlier layout survives. Coordinates are
// narrowed to 16 bits and must fit them.
void set_rect(int slot, int l, int t, int r, int b) {
    gvm_button* x = gvm_hmi_button(slot);
    *x = {};
    x->left = static_cast<int16_t>(l), x->top = static_cast<int16_t>(t);
    x->right = static_cast<int16_t>(r), x->bottom = static_cast<int16_t>(b);
}

// The fixture screen from the layout's text-entry values: the field, the
// candidate keys over the handwriting area, the area split into two panels
// (the keyboard lays its own writing boxes), the stroke keys, the stroke
// candidates and the page keys.
void lay_out(gvm_input_field_desc* desc, int method) {
    const auto& L = gvm_hmi_layout_set().TextEntryLayout;
    // The page lays out once per input method, so the buttons of the earlier method have to go
    // before the new ones are set.
    gvm_hmi_clear_buttons();
    *desc = {};
    desc->input_method = static_cast<int16_t>(method);
    desc->handwriting_wanted = 1;
    desc->ink_style = 4;
    desc->handwriting_area_index = k_area;
    desc->panel_first = k_panel0;
    desc->panel_count = 2;
    desc->edit_index = k_field;
    desc->edit_count = 1;
    desc->function_first = k_function;
    desc->function_count = 7;
    desc->candidate_first = k_cand;
    desc->candidate_count = k_candidates;
    desc->end_index = 90;
    // A layout without panel values gets the right half of the display. Position and size fall
    // back together, so a layout's x is not paired with the fixture's width. The fallback area is
    // 400 to 800 across and 180 to 480 down, and its halves meet at 600.
    const int ax = L.panel_width > 0 ? L.panel_x : 400, aw = L.panel_width > 0 ? L.panel_width : 400;
    const int ay = L.panel_height > 0 ? L.panel_y : 180, ah = L.panel_height > 0 ? L.panel_height : 300;
    // The clamp keeps an area that starts low on the display from reaching below the surface.
    set_rect(k_area, ax, ay, ax + aw, std::min(ay + ah, k_h));
    set_rect(k_panel0, ax, ay, ax + aw / 2, std::min(ay + ah, k_h));
    set_rect(k_panel1, ax + aw / 2, ay, ax + aw, std::min(ay + ah, k_h));
    set_rect(k_field, 20, 60, 380, 100);
    const int cw = L.candidate_width > 0 ? L.candidate_width : 50,
              ch = L.candidate_height > 0 ? L.candidate_height : 50;
    for (int i = 0; i < k_candidates; ++i) {
        // Without layout positions the keys stand in a row from the area's left edge, 4 pixels
        // above it. With the fallback numbers the last key has x = 400 + 7 * 50 = 750 and y = 180
        // - 50 - 4 = 126, and so covers 750 to 799 by 126 to 175.
        const int x = L.candidate_width > 0 ? L.candidate_x[i] : ax + i * cw;
        const int y = L.candidate_width > 0 ? L.candidate_y[i] : ay - ch - 4;
        set_rect(k_cand + i, x, y, x + cw - 1, y + ch - 1);
    }
    for (int i = 0; i < GVM_STROKES_MAX; ++i)
        set_rect(k_stroke_keys + i, L.stroke_key_x[i], L.stroke_key_y[i], L.stroke_key_x[i] + 70,
                 L.stroke_key_y[i] + 50);
    // The number of cells comes from the toolkit, and the same call bounds the loops in draw and
    // stroke_text, so all of them agree on what a page is.
    const int per = gvm_hmi_stroke_per_page();
    for (int k = 0; k < per; ++k)
        set_rect(k_stroke_cands + k, L.stroke_cell_x[k], L.stroke_cell_y[k], L.stroke_cell_x[k] + 70,
                 L.stroke_cell_y[k] + 56);
    set_rect(k_prev, L.stroke_page_up_x, L.stroke_page_up_y, L.stroke_page_up_x + 40, L.stroke_page_up_y + 50);
    set_rect(k_next, L.stroke_page_down_x, L.stroke_page_down_y, L.stroke_page_down_x + 40, L.stroke_page_down_y + 50);
    // Tells the toolkit which buttons play which part. The stroke calls in run_handwriting_page
    // pass these same slot numbers.
    gvm_hmi_set_stroke_slots({k_stroke_keys, k_stroke_cands, k_prev, k_next});
}

void box(int slot, uint32_t fill, const char16_t* label = nullptr) {
    const gvm_button* b = gvm_hmi_button(slot);
    // A disabled key is filled grey whatever colour the caller asks for, so the code that sets the
    // button states has to run before the box is drawn.
    const bool off = b->state == GVM_BUTTON_DISABLED;
    gvm_gdi_draw_rect(b->left, b->top, b->right, b->bottom, 1, 0x404040, off ? 0x908880 : fill, k_slot);
    if (label) {
        const gvm_rect r{b->left, b->top, b->right, b->bottom};
        gvm_hmi_draw_text_in_box(GVM_TEXT_CENTRE_X | GVM_TEXT_CENTRE_Y, &r, label, 0x000000, -1, 2, k_slot);
    }
}

// The fixture screen: its title, the keys of the method as plain boxes (the
// keyboard's images come with the keyboard), then text input's own drawing
// (the field, the candidate or stroke texts, the handwriting area).
void draw(const gvm_input_field_desc& desc, const char16_t* title) {
    gvm_gdi_fill_surface(0x30, 0x38, 0x40, k_slot);
    const gvm_rect strip{0, 0, k_w - 1, 48};
    gvm_gdi_draw_rect(strip.left, strip.top, strip.right, strip.bottom, 1, 0x202020, 0x604830, k_slot);
    gvm_hmi_draw_text_in_box(GVM_TEXT_CENTRE_X | GVM_TEXT_CENTRE_Y, &strip, title, 0xFFFFFF, -1, 3, k_slot);
    if (desc.input_method == 0) {
        for (int i = 0; i < k_candidates; ++i) box(k_cand + i, 0xF0F0F0);
    } else {
        // The order is that of the buttons: slot 40 is the horizontal stroke, which the page later
        // presses twice for "hh".
        const char16_t* strokes[] = {u"一", u"丨", u"丿", u"丶", u"乛"};
        // The strip the typed strokes show on (the keyboard's background).
        const gvm_button* cell = gvm_hmi_button(k_stroke_cands);
        // Placed from the first candidate cell: 26 pixels high, ending 2 pixels above it.
        gvm_gdi_draw_rect(cell->left, cell->top - 28, cell->left + 150, cell->top - 2, 1, 0x404040, 0xF0F0F0, k_slot);
        for (int i = 0; i < GVM_STROKES_MAX; ++i) box(k_stroke_keys + i, 0xD0E0F0, strokes[i]);
        for (int k = 0; k < gvm_hmi_stroke_per_page(); ++k) box(k_stroke_cands + k, 0xF0F0F0);
        gvm_hmi_draw_keyboard_texts();  // sets the keys' states for this page
        // The cells are boxed a second time because box takes its fill from the button state,
        // which the call above has just set.
        for (int k = 0; k < gvm_hmi_stroke_per_page(); ++k) box(k_stroke_cands + k, 0xF0F0F0);
        box(k_prev, 0xD0E0F0, u"<");
        box(k_next, 0xD0E0F0, u">");
    }
    // The accessor returns a reference, so this zeroes the toolkit's own value and nothing carries
    // over from the previous step's drawing.
    gvm_hmi_handwriting_area_paints() = 0;
    gvm_hmi_draw_text_input();
    gvm_rect16 rect{};
    gvm_gdi_get_surface_rect(&rect, k_slot);
    // The last argument is the length of a row in bytes. The surface's right edge is inclusive and
    // a pixel takes 2 bytes, so an edge of 799 gives 800 * 2 = 1600.
    plat_present(plat_main_window(), 0, 0, k_w, k_h, gvm_gdi_get_surface_pixels(k_slot),
                 static_cast<size_t>(rect.right - rect.left + 1) * 2);
}

// Empties the queue, including messages that the handlers post meanwhile, and returns without
// waiting for more.
void pump() {
    plat_msg m;
    while (plat_peek_message(&m, 0, 0, true)) plat_dispatch_message(&m);
}

// Dispatches messages until ms have passed on the tick clock. The first pump delivers what is
// already posted before time is spent, and the last one takes what came due at the end. The
// elapsed time is an unsigned difference, so the loop condition holds when the tick counter wraps.
void wait(uint32_t ms) {
    const uint32_t start = plat_tick_ms();
    pump();
    while (plat_tick_ms() - start < ms)
        if (plat_wait_message(ms - (plat_tick_ms() - start))) pump();
    pump();
}

// The pen over one panel: down, a move every 5 pixels, up, as the pen
// arrives from the display (to the capture holder once it holds it).
void write(const test_ink_character& c, int panel_slot, int size) {
    // panel_slot must be k_panel0 or k_panel1, as its distance from k_panel0 also picks the panel
    // window. That window has to exist already.
    const gvm_button* p = gvm_hmi_button(panel_slot);
    // Centres the character's square in the panel. In the fallback panel of 400 to 600 by 180 to
    // 480, size 160 gives left = 400 + 40 / 2 = 420 and top = 180 + 140 / 2 = 250.
    const int left = p->left + (p->right - p->left - size) / 2, top = p->top + (p->bottom - p->top - size) / 2;
    plat_window* panel = gvm_hmi_handwriting().panels[panel_slot - k_panel0];
    for (const auto& s : test_ink_pen_paths(c, left, top, size, 5)) {
        for (size_t i = 0; i < s.size(); ++i) {
            const uint32_t msg = i == 0              ? PLAT_WM_LBUTTONDOWN
                                 : i + 1 == s.size() ? PLAT_WM_LBUTTONUP
                                                     : PLAT_WM_MOUSEMOVE;
            // The paths are in display coordinates while the window expects its own, hence the
            // subtraction: 420, 250 in that panel becomes 20, 70. The parameter 1 says that the
            // left button is held, and the release carries 0.
            plat_post_message(panel, msg, msg == PLAT_WM_LBUTTONUP ? 0 : 1,
                              plat_make_lparam(s[i].x - p->left, s[i].y - p->top));
        }
        // Delivers one stroke before the next is posted. The pause has to stay shorter than
        // input_panel_ms, or the character could be committed between two of its strokes.
        wait(120);
    }
}

std::string field_text() {
    char16_t t[GVM_EDIT_TEXT_MAX + 1] = {};
    gvm_hmi_edit_get_text(t, GVM_EDIT_TEXT_MAX + 1);
    return gvm_tool_utf8(t);
}

// Takes the first element of each candidate's text and puts a space between them. With no
// candidates the result is empty.
std::string candidate_text() {
    const gvm_handwriting_state& s = gvm_hmi_handwriting();
    std::u16string c;
    for (int i = 0; i < s.candidate_count; ++i) c += std::u16string(i ? u" " : u"") + s.candidates[i].text[0];
    return gvm_tool_utf8(c.c_str());
}

std::string stroke_text() {
    const gvm_candidate_state& c = gvm_hmi_candidates();
    // Pages count from 1. With 10 cells a page, page 2 covers entries 10 to 19, and the loop below
    // stops earlier when the list does. Without a list only the heading is returned.
    const int per = gvm_hmi_stroke_per_page(), first = (c.page - 1) * per;
    std::u16string t;
    for (int k = first; c.list && k < c.list_count && k < first + per; ++k) t += c.list[k];
    char line[96];
    std::snprintf(line, sizeof line, "strokes %s page %d of %d (%d): ", c.strokes, c.page, gvm_hmi_stroke_page_count(),
                  c.list_count);
    return line + gvm_tool_utf8(t.c_str());
}

struct recorder {
    const handwriting_page_options& o;
    handwriting_page_result* r;
    std::string* error;
    // Numbers the steps from 00 in the order taken, with or without frames, so a line and its
    // picture share one label.
    int n = 0;
    // The caller builds what before this runs, so it shows the state ahead of the redraw, while
    // the field text is read after the drawing and the pump.
    bool step(const gvm_input_field_desc& desc, const char* name, const char16_t* title, const std::string& what) {
        draw(desc, title);
        pump();
        char label[64];
        std::snprintf(label, sizeof label, "%02d_%s", n++, name);
        r->lines.push_back(std::string(label) + ": field \"" + field_text() + "\" " + what);
        if (o.out.empty()) return true;
        const std::string path = (fs::path(o.out) / (std::string(label) + ".png")).string();
        if (!plat_save_frame_png(path.c_str())) {
            *error = "cannot write " + path;
            return false;
        }
        r->frames.push_back(path);
        return true;
    }
};

// Text input is handed this as its redraw callback. It does nothing because recorder::step draws
// the whole screen for each frame.
void redraw() {}

}  // namespace

bool run_handwriting_page(const handwriting_page_options& o, handwriting_page_result* result, std::string* error) {
    if (!fs::is_directory(o.kit)) {
        *error = o.kit + ": not a folder";
        return false;
    }
    std::error_code ec;
    // The error code is dropped here. A folder that could not be made shows up when the first
    // frame fails to save.
    if (!o.out.empty()) fs::create_directories(o.out, ec);
    page_host host(screen_host(o.kit, "handwriting", k_w, k_h, "", "GVM_GALLERY_HW", nullptr), error);
    if (!host.up) return false;
    // Text input keeps the field description until it ends with the screen.
    gvm_input_field_desc desc{};
    // Declared after host and desc so that it is destroyed before them, while the window and the
    // description that text input uses still exist.
    hw_screen_up screen(host, error);
    if (!screen.up) return false;
    if (!gvm_hmi_load_handwriting_recognizer())
        result->lines.push_back("no handwriting recogniser in the program folder: no candidates");
    gvm_hmi_set_current_screen(GVM_SCREEN_NAME_SEARCH);
    gvm_text_input_hooks hooks{};
    hooks.edit_reset_wanted = [] { return 1; };  // the name search draws its field
    gvm_hmi_set_text_input_hooks(hooks);
    lay_out(&desc, 0);
    // Button 0 is passed as the base of the array, and the slot numbers in desc count from it.
    gvm_hmi_begin_text_input(gvm_hmi_button(0), &desc, nullptr, nullptr, nullptr, nullptr, redraw, k_slot);
    gvm_hmi_show_input_windows();
    recorder rec{o, result, error};
    const char16_t* title = u"手写输入";
    if (!rec.step(desc, "empty", title, "")) return false;
    // 北 into the first panel: its ink, then after the delay the field and
    // the candidates (drawn once the writing is committed).
    write(*test_ink_find(u'北'), k_panel0, 160);
    if (!rec.step(desc, "bei_written", title, "candidates " + candidate_text())) return false;
    // The extra 100 ms make sure that the commit delay has run out before the step is taken.
    wait(gvm_hmi_config().input_panel_ms + 100);
    if (!rec.step(desc, "bei_committed", title, "candidates " + candidate_text())) return false;
    write(*test_ink_find(u'京'), k_panel1, 160);
    if (!rec.step(desc, "jing_written", title, "candidates " + candidate_text())) return false;
    wait(gvm_hmi_config().input_panel_ms + 100);
    if (!rec.step(desc, "jing_committed", title, "candidates " + candidate_text())) return false;
    // 北 once more, committed, then picked from the candidates: its
    // associations take the candidate keys.
    gvm_hmi_edit_clear();
    write(*test_ink_find(u'北'), k_panel0, 140);
    wait(gvm_hmi_config().input_panel_ms + 100);
    // Picks whatever stands in the first candidate key. The wait above has to come first, because
    // the list is filled when the writing is committed.
    gvm_hmi_candidate_pick(k_cand);
    if (!rec.step(desc, "bei_picked", title, "associations " + candidate_text())) return false;
    // Five strokes over the kit's table.
    gvm_hmi_end_text_input();
    if (gvm_hmi_open_input_dictionary("tatotblx.pak") != GVM_DICT_OPENED)
        result->lines.push_back("no keypad dictionary in the kit: no five-stroke table");
    // Rewrites the description in place, which is possible only because text input, which holds on
    // to it, was ended above.
    lay_out(&desc, 3);
    gvm_hmi_begin_text_input(gvm_hmi_button(0), &desc, nullptr, nullptr, nullptr, nullptr, redraw, k_slot);
    const char16_t* strokes_title = u"笔画输入";
    gvm_hmi_stroke_key(k_stroke_keys + 0);
    gvm_hmi_stroke_key(k_stroke_keys + 0);
    gvm_hmi_update_candidate_arrows();
    if (!rec.step(desc, "hh_page1", strokes_title, stroke_text())) return false;
    // Read once, since turning pages leaves the typed strokes and so the page count alone.
    const int pages = gvm_hmi_stroke_page_count();
    for (int page = 2; page <= pages; ++page) {
        gvm_hmi_stroke_next_page();
        // The page has already been turned here, so a skipped page still counts. With 9 pages,
        // frames are taken of 2, 3 and 9.
        if (page > 3 && page < pages) continue;  // the first three and the last
        char name[32];
        std::snprintf(name, sizeof name, "hh_page%d", page);
        if (!rec.step(desc, name, strokes_title, stroke_text())) return false;
    }
    while (gvm_hmi_candidates().page > 1) gvm_hmi_stroke_previous_page();
    // The list has to be back on page 1 by now, or the first cell would stand for the first entry
    // of the last page.
    gvm_hmi_stroke_candidate(k_stroke_cands + 0);
    gvm_hmi_update_candidate_arrows();
    if (!rec.step(desc, "stroke_picked", strokes_title, stroke_text())) return false;
    return true;
}

}  // namespace gallery
