/*
 * Taps through the on-screen keyboard at each display size and records the input method, the field
 * text and a frame after each stage. run_sizes calls keyboard_size or name_input_size per size;
 * each builds a sized_host and sends its taps through the event dispatcher, so they take the path
 * of real pen input. The first puts its own hooks into one record of the screen table, and the
 * second opens the name-input screen over seeded trips and groups. Results are read back from the
 * toolkit's global state, which outlasts a size, so each run sets up what it depends on before it
 * taps.
 */
#include "tools/gallery/lib/keyboard_page.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>

#include "engine/base/raster/gdi.h"
#include "engine/base/raster/surface.h"
#include "engine/base/records/app_records.h"
#include "hmi/layout/layout.h"
#include "hmi/toolkit/app_context.h"
#include "hmi/toolkit/config_values.h"
#include "hmi/toolkit/dialogs/dialogs.h"
#include "hmi/toolkit/dialogs/name_input.h"
#include "hmi/toolkit/input/candidates.h"
#include "hmi/toolkit/input/dictionary_format.h"
#include "hmi/toolkit/input/edit_window.h"
#include "hmi/toolkit/input/handwriting.h"
#include "hmi/toolkit/input/keyboard.h"
#include "hmi/toolkit/input/keypad_dictionary.h"
#include "hmi/toolkit/input/text_input.h"
#include "hmi/toolkit/packs/pack_format.h"
#include "hmi/toolkit/packs/resource_pack.h"
#include "hmi/toolkit/screens/screen_drawing.h"
#include "hmi/toolkit/screens/screens.h"
#include "hmi/toolkit/screens/window.h"
#include "hmi/toolkit/skins/skin_loaders.h"
#include "hmi/toolkit/widgets/buttons.h"
#include "hmi/toolkit/widgets/text_box.h"
#include "platform/platform.h"
#include "shell/events/dispatch.h"
#include "shell/events/screen_table.h"
#include "shell/params/user_data.h"
#include "shell/start/shell_state.h"
#include "tools/gallery/lib/page_host.h"
#include "tools/text_utf8.h"

namespace gallery {

namespace {

namespace fs = std::filesystem;

// The fixture text screen of the keyboard page (a screen of the table whose
// record the page lends itself).
constexpr int32_t k_text_screen = 770017;

// Kept at file scope because the screen hooks are plain functions with no context argument, and
// because text input works on desc in place: the taps change its input_method and keyboard_hidden.
struct kb_fixture {
    gvm_input_field_desc desc{};
    gvm_button_list list{};
    const char16_t* title = u"";
};
kb_fixture g_kb;

void kb_draw(const gvm_screen*) {
    const int slot = gvm_hmi_screen_slot();
    // Set for the length of this drawing and cleared at its end, so the flag does not stay on for
    // drawings made elsewhere.
    gvm_hmi_set_full_redraw(1);
    gvm_hmi_draw_body_background();
    const auto& L = gvm_hmi_layout_set();
    // The edges are inclusive, hence the 1 taken off width and height.
    const gvm_rect title{0, 0, static_cast<int16_t>(L.DisplayLayout.width - 1),
                         static_cast<int16_t>(L.TitleBarLayout.bar_height - 1)};
    gvm_gdi_draw_rect(title.left, title.top, title.right, title.bottom, 1, 0x202020, 0x604830, slot);
    gvm_hmi_draw_text_in_box(GVM_TEXT_CENTRE_X | GVM_TEXT_CENTRE_Y, &title, g_kb.title, 0xFFFFFF, -1, 3, slot);
    // Comes before the buttons are drawn, so the arrows show the candidate list as it stands now.
    gvm_hmi_update_candidate_arrows();
    gvm_hmi_draw_buttons(&g_kb.list);
    // The input windows are out of the way while the frame is drawn and presented, and are shown
    // again once it is on the display.
    gvm_hmi_hide_input_windows();
    gvm_hmi_draw_text_input();
    gvm_hmi_show_edit_window();
    gvm_hmi_present_frame(slot, 0);
    gvm_hmi_show_input_windows();
    gvm_hmi_set_full_redraw(0);
}
// Text input's redraw callback takes no argument. Null will do here because kb_draw does not use
// its screen.
void kb_redraw() { kb_draw(nullptr); }
// Handles keys alone, as pen events come through the three hooks below. A null event is passed
// over, and the answer is this screen's own id whatever the key.
int32_t kb_input(gvm_input_event* ev) {
    if (ev && ev->type == GVM_INPUT_KEY) gvm_hmi_keyboard_key(ev->key);
    return k_text_screen;
}
int kb_pen_down(gvm_input_event* ev, const gvm_screen*) { return gvm_hmi_input_pen_down(ev->x, ev->y); }
int kb_pen_up(gvm_input_event* ev, const gvm_screen*) { return gvm_hmi_input_pen_up(ev->x, ev->y); }
int kb_pen_move(gvm_input_event* ev, const gvm_screen*) { return gvm_hmi_input_pen_move(ev->x, ev->y); }
// The new text is not needed here: the redraw reaches kb_draw, which draws the field and the
// candidates from the toolkit's state.
void kb_changed(const char16_t*) { gvm_hmi_redraw_screen(); }
// The field stands where the name input puts it: beside the handwriting
// panel in method 0, above the keys otherwise.
void kb_keyboard_changed(int hidden, int method) {
    gvm_hmi_set_keyboard_button_images(gvm_hmi_button(0), hidden, method, 0);
    const auto& N = gvm_hmi_layout_set().NameInputLayout;
    // A hidden keyboard leaves no handwriting panel to stand beside, so method 0 then uses the
    // position of the other methods.
    const bool handwriting = hidden == 0 && method == 0;
    // Placing the field takes the text it is to hold. The present text is read first and handed
    // back, so what was typed survives a change of method.
    char16_t text[GVM_INPUT_TEXT_ROOM + 1] = {};
    gvm_hmi_read_input_text(text, GVM_INPUT_TEXT_ROOM + 1);
    gvm_hmi_place_input_field(handwriting ? N.edit_x : N.keys_edit_x, handwriting ? N.edit_y : N.keys_edit_y,
                              N.edit_width, N.edit_height, text);
}

// The pen down and up at the middle of a button, through the dispatcher.
void tap(int index) {
    // A copy, because the pen down may change or lay out the buttons anew, and the pen up has to
    // fall on the same point. A button of 10 to 49 by 100 to 139 is tapped at 29, 119.
    const gvm_button b = *gvm_hmi_button(index);
    gvm_input_event ev{GVM_INPUT_PEN_DOWN, GVM_KEY_NONE, static_cast<int16_t>((b.left + b.right) / 2),
                       static_cast<int16_t>((b.top + b.bottom) / 2)};
    gvm_hmi_dispatch_input(&ev);
    ev.type = GVM_INPUT_PEN_UP;
    gvm_hmi_dispatch_input(&ev);
}

std::string field_text() {
    char16_t t[GVM_INPUT_TEXT_ROOM + 1] = {};
    gvm_hmi_read_input_text(t, GVM_INPUT_TEXT_ROOM + 1);
    return gvm_tool_utf8(t);
}

// The edit window takes its colours from its parent, as the program's window
// procedure gives them.
intptr_t keys_proc(plat_window* w, uint32_t m, uintptr_t wp, intptr_t lp) {
    if (m == PLAT_WM_CTLCOLOREDIT) return gvm_hmi_edit_ctlcolor(wp, lp);
    return plat_def_window_proc(w, m, wp, lp);
}

// A size's host: the kit's skin 1, the program's screen table and hooks.
struct sized_host {
    // Built first and destroyed last, so the window still exists while the destructor's body ends
    // text input and closes the handwriting window.
    page_host host;
    bool up = false;
    sized_host(const keyboard_page_options& o, int w, int h, std::string* error)
        : host(screen_host(o.kit, "keyboard", w, h, "", "GVM_GALLERY_KEYS", keys_proc), error) {
        if (!host.up) return;
        gvm_hmi_set_main_window(host.window);
        host.ctx.backup_slot = 1;
        // On failure up stays false, and the destructor still runs its teardown.
        if (load_display_skin(1, w, h) != 1) {
            *error = "skin 1 of " + std::to_string(w) + "x" + std::to_string(h) + " does not load";
            return;
        }
        gvm_hmi_install_layer_hooks();
        // The five-stroke table of the kit's keypad dictionary.
        gvm_hmi_open_input_dictionary(GVM_DICT_FILE_NAME);
        // The pages write no parameter files.
        gvm_text_input_hooks input_hooks = gvm_hmi_text_input_hooks();
        // Only this hook is replaced in a copy of the current set, which keeps the others that
        // gvm_hmi_install_layer_hooks put in. That call therefore has to come first.
        input_hooks.save_params = [](uint32_t) { return 0; };
        gvm_hmi_set_text_input_hooks(input_hooks);
        up = true;
    }
    ~sized_host() {
        // Ended before the dictionary is closed, so text input is no longer running when its table
        // goes.
        gvm_hmi_end_text_input();
        gvm_hmi_close_input_dictionary();
        gvm_hmi_close_handwriting_window();
        // The keyboard state is global, so it is reset for the next size.
        gvm_hmi_keyboard() = {};
        gvm_hmi_set_main_window(nullptr);
    }
};

struct recorder {
    std::string folder;
    keyboard_page_result* r;
    std::string* error;
    // Runs on through all variants of a size, so file names in a folder stay distinct and sort in
    // the order taken.
    int n = 0;
    bool shot(const std::string& name, const std::string& line) {
        char file[96];
        std::snprintf(file, sizeof file, "%02d_%s", n++, name.c_str());
        r->lines.push_back(std::string(file) + ": " + line);
        // Without a folder the line is all that is kept, and the message loop and the present
        // below are left out as well.
        if (folder.empty()) return true;
        const std::string path = (fs::path(folder) / (std::string(file) + ".png")).string();
        // The child windows paint what they were asked to (the edit
        // window its text).
        plat_msg m{};
        // The bound ends the loop even if some window keeps posting a new message for each one
        // dispatched. A quit message stops it without being dispatched.
        for (int k = 0; k < 10000 && plat_peek_message(&m, 0, 0, true); ++k) {
            if (m.message == PLAT_WM_QUIT) break;
            plat_dispatch_message(&m);
        }
        // The surface as the display shows it, with the child windows (the
        // edit window, the handwriting panels) over it.
        int w = 0, h = 0;
        plat_screen_size(&w, &h);
        gvm_rect16 rect{};
        gvm_gdi_get_surface_rect(&rect, k_page_slot);
        // The surface's edges are inclusive and a pixel takes 2 bytes, so a surface 480 wide has
        // rows of (479 - 0 + 1) * 2 = 960 bytes.
        plat_present(plat_main_window(), 0, 0, w, h, gvm_gdi_get_surface_pixels(k_page_slot),
                     static_cast<size_t>(rect.right - rect.left + 1) * 2);
        if (!plat_save_frame_png(path.c_str())) {
            *error = "cannot write " + path;
            return false;
        }
        r->frames.push_back(path);
        return true;
    }
};

std::string folder_of(const keyboard_page_options& o, const char* page, int w, int h) {
    // An empty folder name tells recorder to write no frames. Otherwise the result is such as
    // <out>/keyboard/480x272. An error in making it is dropped here and shows when a frame cannot
    // be saved.
    if (o.out.empty()) return "";
    const std::string f = (fs::path(o.out) / page / (std::to_string(w) + "x" + std::to_string(h))).string();
    std::error_code ec;
    fs::create_directories(f, ec);
    return f;
}

// Indexed by input_method, so the order must follow the method numbers 0 to 3.
const char* const k_method_names[] = {"handwriting", "letters", "digits", "strokes"};

std::string state_line() {
    const gvm_input_field_desc* d = gvm_hmi_text_input().field_desc;
    // There is no description once text input has ended, for instance after the name input has
    // closed.
    if (!d) return "no text input";
    return std::string("method ") + k_method_names[d->input_method & 3] +
           (d->keyboard_hidden ? ", keyboard hidden" : "") + ", field \"" + field_text() + "\"";
}

bool keyboard_size(const keyboard_page_options& o, int w, int h, keyboard_page_result* r, std::string* error) {
    sized_host x(o, w, h, error);
    if (!x.up) return false;
    const gvm_screen* lent = gvm_hmi_get_screen_record(k_text_screen);
    // A copy of the whole record, because installing the fixture replaces the table's entry and
    // this is what goes back at the end.
    const gvm_screen kept = *lent;
    // Starts from the table's own record, so everything but the five hooks set below stays as the
    // program has it.
    gvm_screen fixture = kept;
    fixture.draw = kb_draw;
    fixture.input = kb_input;
    fixture.pen_down_hook = kb_pen_down;
    fixture.pen_up_hook = kb_pen_up;
    fixture.pen_move_hook = kb_pen_move;
    gvm_hmi_install_screen(fixture);
    recorder rec{folder_of(o, "keyboard", w, h), r, error};
    bool ok = true;
    for (int variant : {0, 1, 5, 8}) {
        // The variant is set before the buttons are laid out and the description is filled, so
        // both are made with it in place.
        gvm_hmi_config().text_input_variant = static_cast<int16_t>(variant);
        gvm_hmi_set_current_screen(k_text_screen);
        gvm_hmi_clear_buttons();
        const auto& N = gvm_hmi_layout_set().NameInputLayout;
        // The returned end serves twice: as the length of the button list, and as the slot handed
        // to gvm_hmi_init_entry_field_spec.
        const int end = gvm_hmi_layout_keyboard_buttons(gvm_hmi_button(0), 0, N.keys_edit_x, N.keys_edit_y,
                                                        N.edit_width, N.edit_height);
        g_kb.list = {static_cast<int16_t>(end), gvm_hmi_button(0)};
        g_kb.desc = {};
        g_kb.desc.input_method = 0;
        g_kb.desc.edit_kind = (variant == 1 || variant == 3) ? 1 : 0;
        gvm_hmi_init_entry_field_spec(&g_kb.desc, end, 0);
        static const char16_t* const k_titles[] = {u"输入法 0", u"输入法 1", u"输入法 5", u"输入法 8"};
        g_kb.title = k_titles[variant == 0 ? 0 : variant == 1 ? 1 : variant == 5 ? 2 : 3];
        gvm_hmi_begin_text_input(gvm_hmi_button(0), &g_kb.desc, kb_changed, kb_keyboard_changed, nullptr, nullptr,
                                 kb_redraw, gvm_hmi_screen_slot());
        // Called by hand once so that the key images and the field's position suit the starting
        // method before the first frame. Later changes come through the callback.
        kb_keyboard_changed(g_kb.desc.keyboard_hidden, g_kb.desc.input_method);
        kb_redraw();
        const std::string v = "variant" + std::to_string(variant);
        ok = ok && rec.shot(v + "_" + k_method_names[g_kb.desc.input_method], v + " " + state_line());
        // Read back from the description instead of taken as 0, because the set-up of a variant
        // may choose another starting method.
        const int first = g_kb.desc.input_method;
        // Goes round the methods until the method key returns to the first one. For letters,
        // strokes, digits that is three taps and two new frames. The bound of 4 matches the number
        // of methods and ends the loop if the first never comes back.
        for (int step = 0; ok && step < 4; ++step) {
            // Something is typed in each method but handwriting before moving on, so the following
            // frames show that the field keeps its text. The letter keys count from A, which puts
            // H at 7.
            if (g_kb.desc.input_method == 1) tap(GVM_KB_LETTERS + 7);  // H
            if (g_kb.desc.input_method == 2) tap(GVM_KB_DIGITS + 7);   // 7
            if (g_kb.desc.input_method == 3) {
                tap(GVM_KB_STROKE_KEYS + 0);
                tap(GVM_KB_STROKE_KEYS + 0);
                // Taken before the method changes, while the typed strokes and their candidates
                // are still there. The number in brackets is the length of the candidate list.
                ok = rec.shot(v + "_strokes_typed", v + " " + state_line() + ", strokes " +
                                                        gvm_hmi_candidates().strokes + " (" +
                                                        std::to_string(gvm_hmi_candidates().list_count) + ")");
                if (!ok) break;
            }
            tap(GVM_KB_FUNCTIONS + GVM_FKEY_METHOD);
            // Leaves before the frame, as the starting method already has one.
            if (g_kb.desc.input_method == first) break;
            ok = rec.shot(v + "_" + k_method_names[g_kb.desc.input_method], v + " " + state_line());
        }
        // The same key hides the keyboard and brings it back. These taps go out even after a
        // failed frame, when only the frames are skipped.
        tap(GVM_KB_FUNCTIONS + GVM_FKEY_KEYBOARD);
        ok = ok && rec.shot(v + "_hidden", v + " " + state_line());
        tap(GVM_KB_FUNCTIONS + GVM_FKEY_KEYBOARD);
        ok = ok && rec.shot(v + "_shown", v + " " + state_line());
        // Has to happen before the next round, which clears the buttons and the description that
        // text input is working on.
        gvm_hmi_end_text_input();
        gvm_hmi_close_handwriting_window();
        if (!ok) break;
    }
    // The loop above breaks on failure instead of returning so that this line is reached. Without
    // it the table would keep the page's hooks.
    gvm_hmi_install_screen(kept);
    gvm_hmi_set_current_screen(GVM_SCREEN_NONE);
    return ok;
}

// The saved trips the name-input page seeds, and the address groups.
void seed_user_data() {
    gvm_user_data& u = gvm_hmi_user_data();
    // Each trip is a record of GVM_SAVED_ROUTE_SIZE bytes with its name at the start. Zeroing them
    // all first gives the copied names their terminators. A name of 2 units copies 4 bytes, and
    // trip 1 begins one record size in.
    u.routes.fill(0);
    const char16_t* names[] = {u"上班", u"回家"};
    for (int i = 0; i < 2; ++i)
        std::memcpy(u.routes.data() + static_cast<size_t>(i) * GVM_SAVED_ROUTE_SIZE, names[i],
                    std::char_traits<char16_t>::length(names[i]) * 2);
    u.route_count = 2;
    u.groups.fill(0);
    // With no groups, the first one made below gets number 1.
    u.group_count = 0;
}

// Copies the name out of the byte record and ends it at the last unit, so a name that fills its
// room is still terminated.
std::u16string trip_name(int i) {
    const uint8_t* at = gvm_hmi_user_data().routes.data() + static_cast<size_t>(i) * GVM_SAVED_ROUTE_SIZE;
    char16_t t[GVM_NAME_UNITS] = {};
    std::memcpy(t, at, sizeof t);
    t[GVM_NAME_UNITS - 1] = 0;
    return t;
}

// On the name-input screen OK is button 0 and the keyboard's buttons begin at 2, which is why the
// taps below add 2. The screen id after the tap tells whether the name was accepted.
int32_t press_ok() {
    tap(0);
    return gvm_hmi_get_current_screen();
}

bool name_input_size(const keyboard_page_options& o, int w, int h, keyboard_page_result* r, std::string* error) {
    sized_host x(o, w, h, error);
    if (!x.up) return false;
    gvm_name_input_hooks kept = gvm_hmi_name_input_hooks();
    gvm_name_input_hooks hooks = kept;
    hooks.save_params = [](uint32_t) { return 0; };  // the page writes no parameter files
    hooks.save_addr_params = [](int) { return 0; };
    gvm_hmi_set_name_input_hooks(hooks);
    // Done for each size, because a run renames trip 1 and adds groups.
    seed_user_data();
    recorder rec{folder_of(o, "name-input", w, h), r, error};
    const std::string size = std::to_string(w) + "x" + std::to_string(h) + " ";
    // As the saved trips: rename trip 1.
    char16_t* trip1 = reinterpret_cast<char16_t*>(gvm_hmi_user_data().routes.data() + GVM_SAVED_ROUTE_SIZE);
    // Opening goes in a fixed order: the calling screen becomes current, the name input is told
    // where it came from and which text it edits, and only then does its own screen take over and
    // draw. The groups below open the same way.
    gvm_hmi_set_current_screen(770401);
    gvm_hmi_name_input_enter_from(770401, 1);
    gvm_hmi_name_input_set_text(trip1, 40);
    gvm_hmi_set_current_screen(GVM_SCREEN_KEYBOARD);
    gvm_hmi_redraw_screen();
    bool ok = rec.shot("trip_opened", size + state_line());
    // Empties the field, so that what is typed next stands alone.
    tap(2 + GVM_KB_FUNCTIONS + GVM_FKEY_CLEAR);
    // Turns a letter into its key: R is 17 places after A. Only the capitals A to Z fit this.
    for (char c : std::string("ROUTE")) tap(2 + GVM_KB_LETTERS + (c - 'A'));
    ok = ok && rec.shot("route_typed", size + state_line());
    // The method key: letters -> strokes -> digits (the kit's variant 0 has
    // no handwriting).
    for (int i = 0; ok && i < 2; ++i) {
        tap(2 + GVM_KB_FUNCTIONS + GVM_FKEY_METHOD);
        const gvm_input_field_desc* d = gvm_hmi_text_input().field_desc;
        if (!d) {
            // A tap landed on another button (the layouts of this size put
            // one over the method key): the name input has closed.
            *error = size + "the method key's tap closed the name input (screen " +
                     std::to_string(gvm_hmi_get_current_screen()) + ")";
            return false;
        }
        ok = rec.shot(std::string("method_") + k_method_names[d->input_method & 3], size + state_line());
    }
    // Types 1 and 2 after the letters. This relies on the two method changes above having ended on
    // the digits.
    tap(2 + GVM_KB_DIGITS + 1);
    tap(2 + GVM_KB_DIGITS + 2);
    ok = ok && rec.shot("digits_typed", size + state_line());
    // The third press closes the round and brings the letters back.
    tap(2 + GVM_KB_FUNCTIONS + GVM_FKEY_METHOD);
    ok = ok && rec.shot("method_letters", size + state_line());
    tap(2 + GVM_KB_FUNCTIONS + GVM_FKEY_KEYBOARD);
    ok = ok && rec.shot("keyboard_hidden", size + state_line());
    tap(2 + GVM_KB_FUNCTIONS + GVM_FKEY_KEYBOARD);
    ok = ok && rec.shot("keyboard_shown", size + state_line());
    // Trip 0's name: refused with the message, then the typed text again.
    gvm_hmi_set_input_text(u"上班");
    int32_t next = press_ok();
    // The stored name is read from the trip's record and not from the field, so the line shows
    // whether the refusal left trip 1 as it was.
    ok = ok && rec.shot("duplicate_refused", size + "OK: stored \"" + gvm_tool_utf8(trip_name(1).c_str()) +
                                                 "\", next screen " + std::to_string(next));
    // A key event closes the message, so nothing here depends on where the message puts its
    // buttons.
    gvm_input_event confirm{GVM_INPUT_KEY, 0, 0, 0};
    gvm_hmi_dispatch_input(&confirm);
    ok = ok && rec.shot("message_closed",
                        size + "screen " + std::to_string(gvm_hmi_get_current_screen()) + ", " + state_line());
    // A new name: ROUTE on the letters, 12 on the digits (letters -> strokes
    // -> digits), then back to the letters for the groups below.
    tap(2 + GVM_KB_FUNCTIONS + GVM_FKEY_CLEAR);
    for (char c : std::string("ROUTE")) tap(2 + GVM_KB_LETTERS + (c - 'A'));
    for (int i = 0; i < 2; ++i) tap(2 + GVM_KB_FUNCTIONS + GVM_FKEY_METHOD);
    tap(2 + GVM_KB_DIGITS + 1);
    tap(2 + GVM_KB_DIGITS + 2);
    ok = ok && rec.shot("new_name_typed", size + state_line());
    tap(2 + GVM_KB_FUNCTIONS + GVM_FKEY_METHOD);
    next = press_ok();
    ok = ok && rec.shot("new_name_accepted", size + "OK: stored \"" + gvm_tool_utf8(trip_name(1).c_str()) +
                                                 "\", next screen " + std::to_string(next));
    // As the address groups: a new group named "HOME", then one left empty.
    uint8_t* group = gvm_hmi_name_input_hooks().edited_group ? gvm_hmi_name_input_hooks().edited_group() : nullptr;
    for (const char* typed : {"HOME", ""}) {
        // The buffer comes from the name input's own hook. Without that hook the group steps are
        // left out, and this does not fail the page.
        if (!ok || !group) break;
        std::memset(group, 0, GVM_GROUP_BYTES);
        // A new group takes the number after the current count, stored in the record's first 4
        // bytes. With no groups that is 1, and once "HOME" has been stored it is 2.
        const uint32_t number = static_cast<uint32_t>(gvm_hmi_user_data().group_count + 1);
        std::memcpy(group, &number, sizeof number);
        gvm_hmi_set_current_screen(680500);
        gvm_hmi_name_input_enter_from(680500, 1);
        gvm_hmi_name_input_set_text(reinterpret_cast<char16_t*>(group + GVM_GROUP_NAME_AT), 40);
        gvm_hmi_set_current_screen(GVM_SCREEN_KEYBOARD);
        gvm_hmi_redraw_screen();
        // For the empty name this loop taps nothing, so OK is pressed on an untouched field.
        for (const char* c = typed; *c; ++c) tap(2 + GVM_KB_LETTERS + (*c - 'A'));
        ok = rec.shot(std::string("group_") + (*typed ? "named" : "empty"), size + state_line());
        next = press_ok();
        const gvm_user_data& u = gvm_hmi_user_data();
        char16_t stored[GVM_NAME_UNITS] = {};
        // Looks at the last stored group and skips the 4 bytes of its number to reach the name.
        // With no groups there is no last record to read, and the name stays empty.
        if (u.group_count > 0)
            std::memcpy(stored, u.groups.data() + static_cast<size_t>(u.group_count - 1) * GVM_GROUP_BYTES + 4,
                        sizeof stored);
        stored[GVM_NAME_UNITS - 1] = 0;
        ok = ok && rec.shot(std::string("group_") + (*typed ? "named" : "empty") + "_ok",
                            size + "OK: stored \"" + gvm_tool_utf8(stored) + "\" as group " +
                                std::to_string(u.group_count) + ", next screen " + std::to_string(next));
    }
    gvm_hmi_set_name_input_hooks(kept);
    return ok;
}

bool run_sizes(const keyboard_page_options& o, keyboard_page_result* r, std::string* error,
               const std::function<bool(int, int)>& one) {
    if (!fs::is_directory(o.kit)) {
        *error = o.kit + ": not a folder";
        return false;
    }
    // A copy, so that the default sizes can be filled in without touching the caller's options.
    std::vector<std::pair<int, int>> sizes = o.sizes;
    if (sizes.empty()) sizes = {{800, 480}, {480, 272}};
    (void)r;
    // Stops at the first size that fails. Lines and frames gathered up to then stay in the result.
    for (const auto& [w, h] : sizes)
        if (!one(w, h)) return false;
    return true;
}

}  // namespace

bool run_keyboard_page(const keyboard_page_options& o, keyboard_page_result* r, std::string* error) {
    return run_sizes(o, r, error, [&](int w, int h) { return keyboard_size(o, w, h, r, error); });
}

bool run_name_input_page(const keyboard_page_options& o, keyboard_page_result* r, std::string* error) {
    return run_sizes(o, r, error, [&](int w, int h) { return name_input_size(o, w, h, r, error); });
}

}  // namespace gallery
