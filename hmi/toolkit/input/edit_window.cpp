// The edit window class and text input's edit window over the text field.
#include "hmi/toolkit/input/edit_window.h"

#include <algorithm>
#include <string>
#include <vector>

#include "engine/base/fonts/font.h"
#include "engine/base/raster/gdi.h"
#include "hmi/toolkit/config_values.h"
#include "hmi/toolkit/input/text_input.h"
#include "hmi/toolkit/packs/memory_pictures.h"
#include "hmi/toolkit/screens/window.h"
#include "hmi/toolkit/skins/skin_loaders.h"
#include "hmi/toolkit/sys_wrappers.h"

namespace {

// ---- the edit class ------------------------------------------------------

constexpr int k_default_limit = 0x7FFE;
constexpr uint32_t k_black = 0x00000000;
constexpr uint32_t k_white = 0x00FFFFFF;
constexpr uint32_t k_selection = 0x00800000;  // dark blue behind selected text
constexpr uint32_t k_vk_end = 35, k_vk_home = 36, k_vk_delete = 46;
constexpr int k_inset = 2;  // text starts this far inside the frame

// One record per edit window, made on PLAT_WM_CREATE, kept in the window's data and deleted on
// PLAT_WM_DESTROY. Anchor and caret are positions between characters, from 0 to the text's length;
// equal values mean no selection, and the caret may stand on either side of the anchor. The scroll
// is in pixels, so it depends on the font height as well as on the text.
struct edit_state {
    std::u16string text;
    int limit = k_default_limit;
    int anchor = 0;  // the selection runs from anchor to caret
    int caret = 0;
    int scroll = 0;  // pixels of text scrolled out at the left
    bool dragging = false;
    bool focused = false;
    int font_height = 14;
};

// Null until PLAT_WM_CREATE has stored a record and again once PLAT_WM_DESTROY has cleared it; the
// class procedure checks for that before it uses the state.
edit_state* state_of(plat_window* w) { return reinterpret_cast<edit_state*>(plat_get_window_data(w)); }

// The measures that caret placing, hit testing and painting share; all three must take them from
// cell_for, or the caret would drift away from the drawn text.
struct cell {
    int size;    // drawing size of the program's fonts
    int height;  // pixels
    int unit;    // width of a half-width unit
};

// Turns a wanted pixel height into a drawing size and asks the font module what that size really
// measures. Without a prf font the height comes from the bitmap font, twice as large when doubled:
// a 12-pixel bitmap doubled gives height 24 and unit 12. The unit is held at 1 or more, so that
// characters keep a width.
cell cell_for(int font_height) {
    const int size = gvm_hmi_edit_font_size(font_height);
    const gvm_gdi_font_choice f = gvm_gdi_pick_font(size);
    if (f.prf) return {size, f.prf->height, std::max(1, f.prf->width / 2)};
    const int h = f.bitmap_height * (f.doubled ? 2 : 1);
    return {size, h, std::max(1, h / 2)};
}

// Characters below 256 take one unit and the others two, so with a unit of 7 a Latin letter
// followed by a Chinese character is 7 + 14 = 21 pixels wide. The range is half open and must lie
// inside the text, as nothing is checked here.
int width_of(const std::u16string& t, int from, int to, const cell& c) {
    int w = 0;
    for (int i = from; i < to; ++i) w += c.unit * (t[static_cast<size_t>(i)] < 256 ? 1 : 2);
    return w;
}

int frame_of(plat_window* w) { return (plat_get_window_style(w) & PLAT_WS_BORDER) ? 1 : 0; }

void client_size(plat_window* w, int* width, int* height) {
    int x = 0, y = 0;
    plat_get_window_rect(w, &x, &y, width, height);
}

// Keeps the caret inside the box (the window scrolls its text sideways).
void follow_caret(plat_window* w, edit_state& s) {
    // The room is the window's width without frame and inset on both sides. With a width of 100
    // and a frame of 1 it is 100 - 2 * 3 = 94: a caret at pixel 120 scrolls the text by 26, and a
    // caret that then goes to pixel 10 brings the scroll back to 10.
    int cw = 0, ch = 0;
    client_size(w, &cw, &ch);
    const cell c = cell_for(s.font_height);
    const int room = std::max(1, cw - 2 * (frame_of(w) + k_inset));
    const int at = width_of(s.text, 0, s.caret, c);
    if (at - s.scroll > room) s.scroll = at - room;
    if (at < s.scroll) s.scroll = at;
    if (s.scroll < 0) s.scroll = 0;
}

// The closing step of edits, font changes and caret moves: the scroll has to be right before the
// repaint, since paint uses it as it stands.
void changed(plat_window* w, edit_state& s) {
    follow_caret(w, s);
    plat_invalidate(w);
}

// The selection as a half-open range in text order, whichever way it was dragged.
int sel_from(const edit_state& s) { return std::min(s.anchor, s.caret); }
int sel_to(const edit_state& s) { return std::max(s.anchor, s.caret); }

// With no selection this erases nothing and leaves the caret where it is, so callers need not test
// first. Both ends move to the start of the gap, which keeps them inside the shortened text.
void delete_selection(edit_state& s) {
    const int a = sel_from(s), b = sel_to(s);
    s.text.erase(static_cast<size_t>(a), static_cast<size_t>(b - a));
    s.anchor = s.caret = a;
}

// The caret index nearest a pixel x of the window.
int index_at(plat_window* w, const edit_state& s, int x) {
    // The border between two caret positions is the middle of a character. With a frame of 1, no
    // scroll and 8-pixel characters the text starts at 3: x = 6 gives index 0, x = 7 gives 1.
    // Anything right of the last middle gives the text's length.
    const cell c = cell_for(s.font_height);
    int edge = frame_of(w) + k_inset - s.scroll;
    const int n = static_cast<int>(s.text.size());
    for (int i = 0; i < n; ++i) {
        const int cw = c.unit * (s.text[static_cast<size_t>(i)] < 256 ? 1 : 2);
        if (x < edge + cw / 2) return i;
        edge += cw;
    }
    return n;
}

void type_unit(plat_window* w, edit_state& s, char16_t unit) {
    // Backspace without a selection first selects the character before the caret, so that one
    // deletion path serves both cases. At the start of the text there is nothing to select and no
    // repaint is asked for.
    if (unit == 8) {
        if (s.anchor == s.caret) {
            if (s.caret == 0) return;
            s.anchor = s.caret - 1;
        }
        delete_selection(s);
        changed(w, s);
        return;
    }
    if (unit < 32) return;  // one line: return, tab and escape type nothing
    // The limit is checked against what remains once the selection is gone, so a full field still
    // takes a character that replaces something: 19 characters with 2 selected leave 17, and the
    // new one makes 18. A refused character leaves the selection untouched.
    const int kept = static_cast<int>(s.text.size()) - (sel_to(s) - sel_from(s));
    if (kept + 1 > s.limit) return;
    // Has to come before the insertion: it puts the caret at the start of the removed range, which
    // is where the new character belongs.
    delete_selection(s);
    s.text.insert(static_cast<size_t>(s.caret), 1, unit);
    s.anchor = ++s.caret;
    changed(w, s);
}

// Draws the whole box into a temporary picture and presents it in one go, so the window never
// shows a half-drawn state. Text, selection and caret all start from the same x0, which goes
// negative when the text is scrolled to the left.
void paint(plat_window* w, edit_state& s) {
    int cw = 0, ch = 0;
    client_size(w, &cw, &ch);
    if (cw < 1 || ch < 1) return;
    gvm_edit_paint dc{0, k_black};
    uint32_t background = k_white;
    // The parent may change the text colour and the transparency in dc, and may answer with a
    // brush. The answer is read as a gvm_edit_brush pointer, so a parent must return one of those
    // or 0, and it must stay valid during the paint.
    if (plat_window* parent = plat_get_parent(w)) {
        const intptr_t brush = plat_send_message(parent, PLAT_WM_CTLCOLOREDIT, reinterpret_cast<uintptr_t>(&dc),
                                                 reinterpret_cast<intptr_t>(w));
        if (brush) background = reinterpret_cast<const gvm_edit_brush*>(brush)->colour;
    }
    const uint32_t picture = gvm_hmi_picture_create(cw, ch);
    if (!picture) return;
    const int slot = gvm_hmi_picture_begin_drawing(picture);
    if (slot >= 0) {
        const int frame = frame_of(w);
        gvm_gdi_draw_rect(0, 0, cw - 1, ch - 1, frame, k_black, background, slot);
        const cell c = cell_for(s.font_height);
        const int x0 = frame + k_inset - s.scroll;
        const int y0 = (ch - c.height) / 2;
        const uint32_t text_background = dc.transparent ? GVM_GDI_NO_COLOUR : background;
        const int a = sel_from(s), b = sel_to(s);
        // Each piece is placed by the width of all the text before it, not by where the last piece
        // ended, so skipping an empty piece does not shift the next one.
        auto draw = [&](int from, int to, uint32_t colour, uint32_t bg) {
            if (from >= to) return;
            const std::u16string piece = s.text.substr(static_cast<size_t>(from), static_cast<size_t>(to - from));
            gvm_gdi_draw_text(x0 + width_of(s.text, 0, from, c), y0, piece.c_str(), colour, bg, c.size, slot);
        };
        // The text is drawn in three runs: before, inside and after the selection. Without a
        // selection a equals b, the middle run is empty and the other two join at the caret.
        draw(0, a, dc.text_colour, text_background);
        draw(a, b, k_white, k_selection);
        draw(b, static_cast<int>(s.text.size()), dc.text_colour, text_background);
        // The caret is a line one pixel wide, shown only with the focus and without a selection,
        // and left out when it would fall on the frame or beyond it.
        if (s.focused && a == b) {
            const int x = x0 + width_of(s.text, 0, s.caret, c);
            if (x >= frame && x < cw - frame)
                gvm_gdi_draw_rect(x, y0, x, y0 + c.height - 1, 0, dc.text_colour, dc.text_colour, slot);
        }
        // Drawing ends before the pixels are fetched for presenting. They are 16 bits each, hence
        // the row length of twice the width in bytes.
        gvm_hmi_picture_end_drawing(slot);
        int pw = 0, ph = 0;
        if (const uint16_t* px = gvm_hmi_picture_pixels(picture, &pw, &ph))
            plat_present(w, 0, 0, pw, ph, px, static_cast<size_t>(pw) * 2);
    }
    gvm_hmi_picture_free(picture);
}

// ---- text input's edit window --------------------------------------------

plat_window* g_edit = nullptr;
// The procedure that subclass_proc replaced. Messages that it does not settle itself are passed on
// to this one, so it has to stay set for as long as the window lives.
plat_wndproc g_class_proc = nullptr;
// Font and brush belong to this module: made with the first edit window, reused if the window has
// to be made again, and freed only by gvm_hmi_destroy_edit_window.
gvm_edit_font* g_font = nullptr;
gvm_edit_brush* g_brush = nullptr;
constexpr uint32_t k_grey = 0x00C8C8C8;  // 200, 200, 200

// Keys of the device's key table reach the screens (multi-tap keys and keys
// outside the table edit the text); typed characters run the change step.
intptr_t subclass_proc(plat_window* w, uint32_t msg, uintptr_t wparam, intptr_t lparam) {
    const gvm_text_input_hooks& hooks = gvm_hmi_text_input_hooks();
    switch (msg) {
        case PLAT_WM_ERASEBKGND:
            return 0;
        case PLAT_WM_KEYDOWN: {
            if (hooks.mark_user_activity) hooks.mark_user_activity();
            // A missing hook counts as an unknown key. Unknown and multi-tap keys go on to the
            // edit class; other keys are dispatched to the screens and answered with 1, so the
            // edit class does not see them as well.
            const int code = hooks.map_key_code ? hooks.map_key_code(wparam) : -1;
            if (code < 0 || gvm_hmi_is_multitap_key(static_cast<uint16_t>(code))) break;
            gvm_input_event ev{GVM_INPUT_KEY, static_cast<uint16_t>(code), 0, 0};
            if (hooks.dispatch_input) hooks.dispatch_input(&ev);
            return 1;
        }
        case PLAT_WM_LBUTTONDOWN:
            if (hooks.mark_user_activity) hooks.mark_user_activity();
            break;
        case PLAT_WM_CHAR: {
            // The class handles the character first, so that the change step finds the text
            // already edited.
            const intptr_t r = g_class_proc ? g_class_proc(w, msg, wparam, lparam) : 0;
            // What the user typed (the keyboard keys send theirs and run the
            // change step themselves).
            if (!plat_in_send_message()) gvm_hmi_input_text_changed();
            return r;
        }
        default:
            break;
    }
    return g_class_proc ? g_class_proc(w, msg, wparam, lparam) : plat_def_window_proc(w, msg, wparam, lparam);
}

int text_length(plat_window* w) { return static_cast<int>(plat_send_message(w, PLAT_WM_GETTEXTLENGTH, 0, 0)); }

}  // namespace

// For example, a wanted height of 18 passes over 32 to 20 and stops at 16, which is size 3.
// Heights under 12 get size 1.
int gvm_hmi_edit_font_size(int height) {
    struct size_of {
        int height, size;
    };
    // The program's fonts by their pixel height (drawing sizes of the font
    // module): the tallest that is not taller than wanted.
    static constexpr size_of k_sizes[] = {{32, 30}, {28, 20}, {24, 10}, {20, 5}, {16, 3}, {14, 2}, {12, 1}};
    for (const size_of& s : k_sizes)
        if (height >= s.height) return s.size;
    return 1;
}

intptr_t gvm_hmi_edit_class_proc(plat_window* w, uint32_t msg, uintptr_t wparam, intptr_t lparam) {
    edit_state* s = state_of(w);
    if (msg == PLAT_WM_CREATE) {
        plat_set_window_data(w, reinterpret_cast<intptr_t>(new edit_state));
        return 0;
    }
    // Messages that arrive before the state exists or after it is gone get the default handling,
    // as every case below uses the state.
    if (!s) return plat_def_window_proc(w, msg, wparam, lparam);
    const int n = static_cast<int>(s->text.size());
    switch (msg) {
        case PLAT_WM_DESTROY:
            // The window's data is cleared before the record is deleted, so a later message finds
            // null and not a dead pointer.
            plat_set_window_data(w, 0);
            delete s;
            return 0;
        // A null text empties the field, and a text over the limit is cut. Caret, anchor and
        // scroll go back to 0, so a caller that wants the caret elsewhere must send GVM_EM_SETSEL
        // afterwards.
        case PLAT_WM_SETTEXT: {
            const auto* t = reinterpret_cast<const char16_t*>(lparam);
            s->text = t ? t : u"";
            if (static_cast<int>(s->text.size()) > s->limit) s->text.resize(static_cast<size_t>(s->limit));
            s->anchor = s->caret = 0;
            s->scroll = 0;
            changed(w, *s);
            return 1;
        }
        // The room includes the terminator: with 19 characters and a room of 10, 9 are copied and
        // the tenth place takes the 0. The answer counts the characters without the terminator.
        case PLAT_WM_GETTEXT: {
            auto* out = reinterpret_cast<char16_t*>(lparam);
            const int room = static_cast<int>(wparam);
            if (!out || room < 1) return 0;
            const int k = std::min(n, room - 1);
            std::copy_n(s->text.data(), k, out);
            out[k] = 0;
            return k;
        }
        case PLAT_WM_GETTEXTLENGTH:
            return n;
        // A start of -1 drops the selection where the caret stands. Otherwise both ends are
        // brought into the text, and a negative end means its end: with 5 characters, start 2 and
        // end -1 select 2 to 5, with the caret at 5.
        case GVM_EM_SETSEL: {
            const auto start = static_cast<intptr_t>(wparam);
            if (start == -1) {
                s->anchor = s->caret;
            } else {
                const intptr_t end = lparam < 0 || lparam > n ? n : lparam;
                s->anchor = static_cast<int>(std::clamp<intptr_t>(start, 0, n));
                s->caret = static_cast<int>(end);
            }
            changed(w, *s);
            return 0;
        }
        // Either pointer may be null. The answer packs the end into the high and the start into
        // the low 16 bits, so a selection from 2 to 5 returns 0x00050002.
        case GVM_EM_GETSEL: {
            const auto a = static_cast<uint32_t>(sel_from(*s)), b = static_cast<uint32_t>(sel_to(*s));
            if (auto* p = reinterpret_cast<uint32_t*>(wparam)) *p = a;
            if (auto* p = reinterpret_cast<uint32_t*>(lparam)) *p = b;
            return static_cast<intptr_t>((b << 16) | (a & 0xFFFF));
        }
        // Only later typing and PLAT_WM_SETTEXT obey the new limit; a text that is already longer
        // is not cut here.
        case GVM_EM_LIMITTEXT:
            s->limit = wparam == 0 || wparam > k_default_limit ? k_default_limit : static_cast<int>(wparam);
            return 0;
        // Only the height is copied out of the font, so the window does not need the object
        // afterwards. A null font keeps the current height.
        case PLAT_WM_SETFONT:
            if (const auto* f = reinterpret_cast<const gvm_edit_font*>(wparam)) s->font_height = f->height;
            changed(w, *s);
            return 0;
        case PLAT_WM_CHAR:
            type_unit(w, *s, static_cast<char16_t>(wparam));
            return 0;
        // With a selection, left and right do not step but go to its near end: with 2 to 5
        // selected, left puts the caret at 2 and right at 5. The anchor is then set to the caret,
        // so keys handled here never extend a selection.
        case PLAT_WM_KEYDOWN:
            if (wparam == PLAT_VK_LEFT)
                s->caret = sel_from(*s) == sel_to(*s) ? std::max(0, s->caret - 1) : sel_from(*s);
            if (wparam == PLAT_VK_RIGHT) s->caret = sel_from(*s) == sel_to(*s) ? std::min(n, s->caret + 1) : sel_to(*s);
            if (wparam == k_vk_home) s->caret = 0;
            if (wparam == k_vk_end) s->caret = n;
            if (wparam == k_vk_delete) {
                // Without a selection the character after the caret is selected first. At the end
                // of the text nothing gets selected and the deletion does nothing.
                if (s->anchor == s->caret && s->caret < n) s->anchor = s->caret + 1;
                delete_selection(*s);
            }
            s->anchor = s->caret;
            changed(w, *s);
            return 0;
        case PLAT_WM_LBUTTONDOWN:
            plat_set_focus(w);
            // Anchor and caret start together at the pressed position; moves then shift only the
            // caret, and the span between the two becomes the selection. The capture keeps the
            // moves coming when the pen leaves the window.
            s->caret = s->anchor = index_at(w, *s, plat_lparam_x(lparam));
            s->dragging = true;
            plat_set_capture(w);
            changed(w, *s);
            return 0;
        case PLAT_WM_MOUSEMOVE:
            if (s->dragging) {
                s->caret = index_at(w, *s, plat_lparam_x(lparam));
                changed(w, *s);
            }
            return 0;
        case PLAT_WM_LBUTTONUP:
            if (s->dragging) {
                s->dragging = false;
                plat_release_capture();
            }
            return 0;
        // When the capture goes elsewhere the drag ends, or later moves would keep changing the
        // selection.
        case PLAT_WM_CAPTURECHANGED:
            s->dragging = false;
            return 0;
        case PLAT_WM_SETFOCUS:
        case PLAT_WM_KILLFOCUS:
            s->focused = msg == PLAT_WM_SETFOCUS;
            plat_invalidate(w);
            return 0;
        // Reports the background as erased, since paint fills the whole box itself.
        case PLAT_WM_ERASEBKGND:
            return 1;
        case PLAT_WM_PAINT:
            paint(w, *s);
            return 0;
        default:
            return plat_def_window_proc(w, msg, wparam, lparam);
    }
}

plat_window* gvm_hmi_create_edit_control(plat_window* parent, uint32_t style, int x, int y, int width, int height) {
    return plat_create_child_window(parent, GVM_EDIT_CLASS, style | PLAT_WS_CHILD, x, y, width, height,
                                    gvm_hmi_edit_class_proc);
}

// Classes 4 and 9 have a fixed height whatever the field; class 5 doubles the table's value. A
// field 25 pixels high gives 16, or 32 on class 5.
int gvm_hmi_edit_font_height(int field_height, int resolution_class) {
    if (resolution_class == 4 || resolution_class == 9) return 37;
    const int h = field_height <= 20   ? 14
                  : field_height <= 25 ? 16
                  : field_height <= 30 ? 18
                  : field_height <= 35 ? 20
                                       : 24;
    return resolution_class == 5 ? 2 * h : h;
}

// Asks the platform whether the window still lives, so a window destroyed elsewhere counts as none
// and the stale pointer is not handed out.
plat_window* gvm_hmi_edit_window() { return plat_window_alive(g_edit) ? g_edit : nullptr; }

void gvm_hmi_create_edit_window(int left, int top, int right, int bottom) {
    const int width = std::max(0, right - left), height = std::max(0, bottom - top);
    // A live window keeps its text, font and limit; only its place changes, and it stays hidden
    // until gvm_hmi_show_edit_window.
    if (plat_window* w = gvm_hmi_edit_window()) {
        plat_move_window(w, left, top, width, height);
        plat_show_window(w, 0);
        return;
    }
    plat_window* w = gvm_hmi_create_edit_control(gvm_hmi_get_main_window(), PLAT_WS_BORDER | PLAT_ES_AUTOHSCROLL, left,
                                                 top, width, height);
    if (!w) return;
    g_edit = w;
    if (!g_font) g_font = new gvm_edit_font{gvm_hmi_edit_font_height(height, gvm_hmi_resolution_class())};
    if (!g_brush) g_brush = new gvm_edit_brush{k_grey};
    plat_send_message(w, PLAT_WM_SETFONT, reinterpret_cast<uintptr_t>(g_font), 0);
    // The previous procedure is kept for passing messages on. The limit sent next already goes
    // through the subclass, which hands it to the class.
    g_class_proc = plat_set_window_proc(w, subclass_proc);
    plat_send_message(w, GVM_EM_LIMITTEXT, GVM_EDIT_WINDOW_LIMIT, 0);
    plat_set_focus(w);
}

void gvm_hmi_destroy_edit_window() {
    // The window goes first, while g_class_proc is still set: its PLAT_WM_DESTROY then passes
    // through the subclass to the class procedure, which frees the edit state. Font and brush
    // follow once no window uses them.
    if (plat_window* w = gvm_hmi_edit_window()) plat_destroy_window(w);
    g_edit = nullptr;
    g_class_proc = nullptr;
    delete g_font;
    g_font = nullptr;
    delete g_brush;
    g_brush = nullptr;
}

void gvm_hmi_show_edit_window() {
    plat_window* w = gvm_hmi_edit_window();
    if (!w || gvm_hmi_config().text_input_variant != 1) return;
    plat_show_window(w, 1);
    plat_set_focus(w);
}

int gvm_hmi_edit_window_backspace() {
    plat_window* w = gvm_hmi_edit_window();
    if (!w) return 0;
    char16_t text[GVM_EDIT_WINDOW_LIMIT + 1] = {};
    plat_send_message(w, PLAT_WM_GETTEXT, GVM_EDIT_WINDOW_LIMIT + 1, reinterpret_cast<intptr_t>(text));
    uint32_t start = 0, end = 0;
    plat_send_message(w, GVM_EM_GETSEL, reinterpret_cast<uintptr_t>(&start), reinterpret_cast<intptr_t>(&end));
    const int n = text_length(w);
    // Also true for an empty text and for a selection that reaches the end; the text is then
    // unchanged and the deletion is left to the caller's character 8.
    if (static_cast<int>(end) >= n) return 1;
    if (start == end && start == 0) return 0;
    // Without a selection the range grows by the character before the caret. For "abcd" with the
    // caret at 2 it becomes 1 to 2, the text "acd" and the caret 1.
    if (start == end) --start;
    std::u16string t(text);
    t.erase(start, end - start);
    plat_send_message(w, PLAT_WM_SETTEXT, 0, reinterpret_cast<intptr_t>(t.c_str()));
    // Setting the text has moved the caret to 0, so it is put back where the deleted part began.
    plat_send_message(w, GVM_EM_SETSEL, start, static_cast<intptr_t>(start));
    return 0;
}

intptr_t gvm_hmi_edit_ctlcolor(uintptr_t paint, intptr_t control) {
    plat_window* w = gvm_hmi_edit_window();
    // Answering 0 for other controls leaves them with their own background. The returned brush
    // stays owned here; the edit class only reads its colour while painting.
    if (!w || reinterpret_cast<plat_window*>(control) != w || !g_brush) return 0;
    if (auto* dc = reinterpret_cast<gvm_edit_paint*>(paint)) dc->transparent = 1;
    return reinterpret_cast<intptr_t>(g_brush);
}
