// The candidate keys, associations and five-stroke input (see
// candidates.h).
#include "hmi/toolkit/input/candidates.h"

#include <algorithm>
#include <cstring>

#include "engine/base/fonts/font.h"
#include "hmi/layout/layout.h"
#include "hmi/toolkit/config_values.h"
#include "hmi/toolkit/input/edit_field.h"
#include "hmi/toolkit/input/edit_window.h"
#include "hmi/toolkit/input/handwriting.h"
#include "hmi/toolkit/input/keypad_dictionary.h"
#include "hmi/toolkit/input/text_input.h"
#include "hmi/toolkit/packs/pack_format.h"
#include "hmi/toolkit/packs/resource_pack.h"
#include "hmi/toolkit/screens/screens.h"
#include "hmi/toolkit/screens/window.h"
#include "hmi/toolkit/skins/skin_loaders.h"
#include "hmi/toolkit/text/string_utils.h"
#include "hmi/toolkit/widgets/buttons.h"
#include "platform/platform.h"

namespace {

// Turns taps on the candidate and five-stroke keys into entered characters, and an entered
// character into the list of characters that may follow it. Typed strokes collect in g_cs as
// letters and are looked up as they change; g_cs.list then points at the result, or after a pick
// at the picked character's associations, and paging and drawing read it from there. Method 0
// keeps its list in the handwriting state's candidate records, so one picked association leads to
// the next. Drawing also sets the key states. The slots and hooks come from outside, and until
// they are set the parts that need them stay idle.
gvm_candidate_state g_cs{};
gvm_stroke_slots g_slots{};
gvm_candidate_hooks g_hooks{};
plat_library* g_phrase_library = nullptr;
gvm_phrase_following_fn g_following = nullptr;
// Set at the first lookup whether or not the library was found, so a failed load is not repeated
// at every pick.
bool g_following_tried = false;

constexpr uint32_t k_black = 0x00000000;
constexpr uint32_t k_no_background = 0xFFFFFFFFu;
constexpr int k_resolution_class_9 = 9;

// Null for an index outside the button table. A slot that is still -1 can therefore go to
// set_state or enable_from_disabled and simply has no effect.
gvm_button* slot_of(int index) {
    gvm_button* buttons = gvm_hmi_text_input().buttons;
    return buttons && index >= 0 && index < GVM_BUTTON_COUNT ? &buttons[index] : nullptr;
}

void set_state(int index, uint8_t state) {
    if (gvm_button* b = slot_of(index)) b->state = state;
}

// A key disabled becomes enabled again; others keep their state.
void enable_from_disabled(int index) {
    if (gvm_button* b = slot_of(index); b && b->state == GVM_BUTTON_DISABLED) b->state = GVM_BUTTON_NORMAL;
}

int text_size_code() { return gvm_hmi_resolution_class() == k_resolution_class_9 ? 10 : 2; }

// A null string counts as empty.
int length_of(const char16_t* s) {
    int n = 0;
    while (s && s[n]) ++n;
    return n;
}

// The character entered as the field takes it: typed into the edit window,
// or inserted into the self-drawn field.
void enter(char16_t c) {
    const gvm_input_field_desc* desc = gvm_hmi_text_input().field_desc;
    if (desc && desc->edit_kind == 1) {
        // With edit_kind 1 and no edit window the character is dropped; it does not go to the
        // self-drawn field instead.
        if (plat_window* w = gvm_hmi_edit_window()) plat_send_message(w, PLAT_WM_CHAR, c, 1);
        return;
    }
    const char16_t text[2] = {c, 0};
    gvm_hmi_edit_insert(text);
}

void delete_last() {
    const gvm_input_field_desc* desc = gvm_hmi_text_input().field_desc;
    if (desc && desc->edit_kind == 1) {
        // Character code 8 is the backspace, so the edit window removes the character before its
        // own insertion point.
        if (plat_window* w = gvm_hmi_edit_window()) plat_send_message(w, PLAT_WM_CHAR, 8, 1);
        return;
    }
    gvm_hmi_edit_backspace();
}

bool traditional() { return gvm_hmi_config().traditional_input == 1; }

// Lookups go by the simplified form. With traditional input on, the keys show converted
// characters, so a picked one has to be turned back before its associations can be found.
char16_t simplified(char16_t c) {
    char16_t s[2] = {c, 0};
    if (traditional()) gvm_hmi_to_simplified(s);
    return s[0];
}

// The name search's district has an entry in the keypad dictionary.
bool district_selected() {
    int32_t code = 0;
    // The order matters: the entry is selected only on the name search screen and once the hook
    // has supplied a code. Both callers run this before they ask the dictionary for following
    // characters.
    return gvm_hmi_get_current_screen() == GVM_SCREEN_NAME_SEARCH && g_hooks.search_district &&
           g_hooks.search_district(&code) && gvm_hmi_select_dictionary_entry(code);
}

const char16_t* name_search_keys() { return g_hooks.name_search_keys ? g_hooks.name_search_keys() : nullptr; }

// The list's characters as the candidate keys' texts: as many as there are
// candidate keys (and table records), the others cleared.
void fill_candidates(const char16_t* list, int count) {
    gvm_handwriting_state& hw = gvm_hmi_handwriting();
    const int keys = std::min(hw.candidate_max, GVM_HW_MAX_CANDIDATES);
    // The inner max keeps the upper bound from falling below the lower one, which std::clamp
    // requires. With 5 keys, a list of 8 gives 5 candidates and a list of 3 gives 3.
    hw.candidate_count = static_cast<int16_t>(std::clamp(count, 0, std::max(keys, 0)));
    for (int k = 0; k < GVM_HW_MAX_CANDIDATES; ++k) {
        // Every record is cleared, including those past the new count, so a shorter list leaves no
        // text of a longer one behind.
        std::memset(hw.candidates[k].text, 0, sizeof hw.candidates[k].text);
        if (k < hw.candidate_count) hw.candidates[k].text[0] = list[k];
    }
}

// The associations of a character from the library, shown as the display
// switch wants them.
int library_associations(char16_t c, char16_t* out) {
    const int n = gvm_hmi_association_lookup(simplified(c), out, GVM_ASSOCIATIONS_ROOM);
    if (traditional()) gvm_hmi_to_traditional(out);
    return n;
}

void look_up_strokes() {
    g_cs.list = gvm_hmi_stroke_lookup(g_cs.strokes, &g_cs.list_count);
    // Keeps the pair consistent: a null list always goes with a count of 0, whatever the lookup
    // wrote there.
    if (!g_cs.list) g_cs.list_count = 0;
}

// The geometry of the five-stroke area's texts, all from the text-entry
// layout: the row of typed strokes, and the candidates over their keys in
// two rows of half a page, each centred in a box of the candidate key's
// image.
struct stroke_geometry {
    int row_x, row_y, row_step;
    int list_x, list_y, list_step, row_offset, box_w, box_h, text_size;
};
stroke_geometry geometry() {
    const auto& L = gvm_hmi_layout_set().TextEntryLayout;
    // The layout supplies the positions, but the box size comes from the key's skin image, so the
    // texts stay centred when a skin brings keys of another size.
    const gvm_skin_image cell = gvm_hmi_skin_image(GVM_KB_IMAGE_STROKE_CANDIDATE);
    stroke_geometry g{};
    g.row_x = L.stroke_trace_x;
    g.row_y = L.stroke_trace_y;
    g.row_step = L.stroke_trace_dx;
    g.list_x = L.stroke_cell_x[0];
    g.list_y = L.stroke_cell_y[0];
    g.list_step = L.stroke_cell_dx;
    g.row_offset = L.stroke_cell_dy;
    g.box_w = cell.width;
    g.box_h = cell.height;
    g.text_size = L.stroke_text_size;
    return g;
}

// Half the space left over goes before the text: a text 16 wide in a box from 100 to 140 starts at
// 112. A text larger than its box gets a negative share and sticks out on both sides.
void draw_centred(const char16_t* text, int left, int top, int right, int bottom, int size, int surface) {
    int w = 0, h = 0;
    gvm_gdi_text_extent(size, text, &w, &h);
    gvm_gdi_draw_text(left + (right - left - w) / 2, top + (bottom - top - h) / 2, text, k_black, k_no_background, size,
                      surface);
}

// Enables through enable_from_disabled so that a key in some other state, such as one being
// pressed, is not reset by a redraw. With no list the page count is 0 and both keys are disabled.
void set_page_keys() {
    if (g_cs.page > 1)
        enable_from_disabled(g_slots.previous_page);
    else
        set_state(g_slots.previous_page, GVM_BUTTON_DISABLED);
    if (g_cs.page < gvm_hmi_stroke_page_count())
        enable_from_disabled(g_slots.next_page);
    else
        set_state(g_slots.next_page, GVM_BUTTON_DISABLED);
}

bool keyboard_shown(int method) {
    const gvm_input_field_desc* desc = gvm_hmi_text_input().field_desc;
    return desc && desc->keyboard_hidden == 0 && desc->input_method == method;
}

}  // namespace

gvm_candidate_state& gvm_hmi_candidates() { return g_cs; }

const char16_t* gvm_hmi_name_search_key_text() {
    const char16_t* keys = name_search_keys();
    return keys ? keys : u"";
}
void gvm_hmi_set_stroke_slots(const gvm_stroke_slots& slots) { g_slots = slots; }
const gvm_stroke_slots& gvm_hmi_stroke_slots() { return g_slots; }
void gvm_hmi_set_candidate_hooks(const gvm_candidate_hooks& hooks) { g_hooks = hooks; }

void gvm_hmi_use_association_procedure(gvm_phrase_following_fn procedure) {
    // Unloading comes first because it clears the procedure and the flag that are set next. A null
    // procedure leaves the flag false, so the next lookup loads the library again.
    gvm_hmi_unload_association_library();
    g_following = procedure;
    g_following_tried = procedure != nullptr;
}

void gvm_hmi_unload_association_library() {
    plat_free_library(g_phrase_library);
    g_phrase_library = nullptr;
    // The procedure's address lies in the library just freed, so it must go together with the
    // handle.
    g_following = nullptr;
    g_following_tried = false;
}

int gvm_hmi_association_lookup(char16_t c, char16_t* output, int capacity) {
    if (!output || capacity < 1) return 0;
    // Callers measure the output themselves, so it must be a valid empty string on the paths that
    // find nothing.
    output[0] = 0;
    if (!g_following_tried) {
        g_following_tried = true;
        g_phrase_library = plat_load_library(GVM_PHRASE_LIBRARY);
        g_following =
            reinterpret_cast<gvm_phrase_following_fn>(plat_library_symbol(g_phrase_library, GVM_PHRASE_FOLLOWING));
    }
    if (!g_following) return 0;
    // The answer is read within the capacity, whatever count it gives.
    const int n = std::clamp(g_following(c, capacity, output, 1), 0, capacity - 1);
    output[n] = 0;
    // Measured again rather than returning n, since a zero inside the answer ends the text
    // earlier.
    return length_of(output);
}

int gvm_hmi_stroke_per_page() {
    const int per = gvm_hmi_layout_set().TextEntryLayout.stroke_per_page;
    // At least 1, because the page count divides by this value.
    return std::clamp(per, 1, 26);
}

int gvm_hmi_stroke_page_count() {
    const int per = gvm_hmi_stroke_per_page();
    // Rounds up: 23 candidates at 10 per page make 3 pages, 20 make 2, and an empty list makes 0.
    return g_cs.list_count / per + (g_cs.list_count % per ? 1 : 0);
}

void gvm_hmi_clear_stroke_input() {
    std::memset(g_cs.strokes, 0, sizeof g_cs.strokes);
    g_cs.stroke_count = 0;
    g_cs.list = nullptr;
    g_cs.list_count = 0;
    g_cs.page = 1;
    g_cs.association_count = 0;
}

void gvm_hmi_candidate_pick(int slot) {
    if (!plat_get_focus() && !gvm_hmi_get_main_window()) return;
    gvm_handwriting_state& hw = gvm_hmi_handwriting();
    const gvm_input_field_desc* desc = gvm_hmi_text_input().field_desc;
    if (!desc) return;
    // Stops the handwriting timer before the pick is handled, so that it does not fire for ink
    // that is reset just below.
    if (hw.current_panel && hw.window) plat_kill_timer(hw.window, GVM_HANDWRITING_TIMER);
    const int index = slot - desc->candidate_first;
    gvm_hmi_reset_ink();
    ++g_cs.pick_count;
    if (index < 0 || index >= hw.candidate_count) return;
    const char16_t picked = hw.candidates[index].text[0];
    // When nothing is committed yet, the pick is simply entered. Otherwise a character already
    // stands in the field: the first pick replaces it, and later picks are associations that go
    // after it. With A committed, picking B and then C leaves BC.
    if (!hw.committed) {
        enter(picked);
        hw.committed = 1;
    } else {
        if (g_cs.pick_count == 1) delete_last();
        enter(picked);
    }
    // Associations of the picked character.
    std::memset(g_cs.associations, 0, sizeof g_cs.associations);
    const char16_t c = simplified(picked);
    int count = 0;
    // The prefix mirrors what happened to the text. With the keys "ABC", a first pick D asks for
    // what follows "ABD", and a later pick D for what follows "ABCD". With fewer than two keys a
    // first pick stands alone, which also keeps size() - 1 from being taken of an empty text.
    if (district_selected()) {
        std::u16string prefix;
        const char16_t* keys = name_search_keys();
        const std::u16string key_text = keys ? std::u16string(keys) : std::u16string();
        if (g_cs.pick_count == 1 && key_text.size() < 2)
            prefix = std::u16string(1, c);
        else if (g_cs.pick_count == 1)
            prefix = key_text.substr(0, key_text.size() - 1) + c;
        else
            prefix = key_text + c;
        gvm_hmi_dictionary_following(prefix.c_str(), GVM_ASSOCIATIONS_ROOM, g_cs.associations, &count);
        count = length_of(g_cs.associations);
    }
    // Reached without a district, or when its dictionary has nothing for the prefix; the library
    // then goes by the single character alone.
    if (count == 0) {
        gvm_hmi_association_lookup(c, g_cs.associations, GVM_ASSOCIATIONS_ROOM);
        count = length_of(g_cs.associations);
    }
    if (traditional()) gvm_hmi_to_traditional(g_cs.associations);
    // The associations take the place of the candidates just picked from, so the next tap on these
    // keys comes back here with the new list.
    fill_candidates(g_cs.associations, count);
    gvm_hmi_redraw_screen();
    gvm_hmi_input_text_changed();
}

void gvm_hmi_stroke_key(int slot) {
    const int i = slot - g_slots.stroke_key_first;
    if (i < 0 || i >= GVM_STROKES_MAX) return;
    // The old result goes before the new lookup, since list, count and page belong together.
    g_cs.list_count = 0;
    g_cs.list = nullptr;
    g_cs.association_count = 0;
    g_cs.page = 1;
    // The five keys stand for the letters h to l in slot order, the codes of the stroke table: the
    // third key gives 'j'.
    const char letter = static_cast<char>('h' + i);
    // A sixth stroke overwrites the fifth: "hijkl" followed by the first key becomes "hijkh". The
    // count stays at 5, and the array's sixth place holds the terminator.
    if (g_cs.stroke_count >= GVM_STROKES_MAX)
        g_cs.strokes[GVM_STROKES_MAX - 1] = letter;
    else
        g_cs.strokes[g_cs.stroke_count++] = letter;
    g_cs.strokes[g_cs.stroke_count] = 0;
    set_state(g_slots.next_page, GVM_BUTTON_DISABLED);
    look_up_strokes();
    if (g_cs.list_count > gvm_hmi_stroke_per_page()) set_state(g_slots.next_page, GVM_BUTTON_NORMAL);
    gvm_hmi_redraw_screen();
}

void gvm_hmi_remove_last_stroke() {
    if (g_cs.stroke_count >= 1 && g_cs.stroke_count <= GVM_STROKES_MAX) {
        g_cs.association_count = 0;
        g_cs.page = 1;
        g_cs.strokes[--g_cs.stroke_count] = 0;
        // With no strokes left the list is emptied directly instead of looking up an empty code.
        if (g_cs.stroke_count > 0) {
            look_up_strokes();
        } else {
            g_cs.list = nullptr;
            g_cs.list_count = 0;
        }
        gvm_hmi_input_text_changed();
    }
    gvm_hmi_redraw_screen();
}

void gvm_hmi_stroke_candidate(int slot) {
    // Counts from the start of the whole list: at 10 per page, the third key on page 2 is index
    // 12.
    const int index = slot - g_slots.stroke_candidate_first + (g_cs.page - 1) * gvm_hmi_stroke_per_page();
    // A tap on a candidate key ends the typed code, so the next stroke key starts a new one.
    std::memset(g_cs.strokes, 0, sizeof g_cs.strokes);
    g_cs.stroke_count = 0;
    ++g_cs.association_count;
    if (index >= 0 && index < g_cs.list_count && g_cs.list) {
        // Copied before the associations are cleared: after an earlier pick the list already
        // points at that same array.
        const char16_t c = g_cs.list[index];
        enter(c);
        std::memset(g_cs.associations, 0, sizeof g_cs.associations);
        g_cs.list_count = library_associations(c, g_cs.associations);
        // From here on the stroke-candidate keys offer the characters that follow, and picking one
        // of them repeats this step.
        g_cs.list = g_cs.associations;
    }
    gvm_hmi_redraw_screen();
    gvm_hmi_input_text_changed();
}

void gvm_hmi_stroke_previous_page() {
    if (g_cs.page > 1) --g_cs.page;
    // The page keys are set right after the step, so the first page never offers a way back.
    if (g_cs.page <= 1)
        set_state(g_slots.previous_page, GVM_BUTTON_DISABLED);
    else
        set_state(g_slots.previous_page, GVM_BUTTON_NORMAL);
    if (g_cs.page < gvm_hmi_stroke_page_count()) set_state(g_slots.next_page, GVM_BUTTON_NORMAL);
    gvm_hmi_redraw_screen();
}

void gvm_hmi_stroke_next_page() {
    // Stops at the last page; with an empty list the count is 0 and the page stays at 1.
    if (g_cs.page < gvm_hmi_stroke_page_count()) ++g_cs.page;
    if (g_cs.page >= gvm_hmi_stroke_page_count()) set_state(g_slots.next_page, GVM_BUTTON_DISABLED);
    if (g_cs.page > 1) set_state(g_slots.previous_page, GVM_BUTTON_NORMAL);
    gvm_hmi_redraw_screen();
}

void gvm_hmi_name_search_associations() {
    const gvm_input_field_desc* desc = gvm_hmi_text_input().field_desc;
    const char16_t* keys = name_search_keys();
    if (!desc || desc->input_method != 0 || !keys || !keys[0] || !district_selected()) return;
    char16_t list[GVM_ASSOCIATIONS_ROOM] = {};
    int count = 0;
    gvm_hmi_dictionary_following(keys, GVM_ASSOCIATIONS_ROOM, list, &count);
    if (traditional()) gvm_hmi_to_traditional(list);
    fill_candidates(list, length_of(list));
    // At least 1 here, as the keys are not empty. The next pick raises it to 2 or more and so is
    // added to the text instead of replacing its last character.
    g_cs.pick_count = length_of(keys);
    gvm_hmi_redraw_screen();
}

void gvm_hmi_draw_keyboard_texts() {
    const gvm_input_field_desc* desc = gvm_hmi_text_input().field_desc;
    if (!desc || desc->keyboard_hidden != 0) return;
    const int surface = gvm_hmi_text_input().surface;
    gvm_handwriting_state& hw = gvm_hmi_handwriting();
    // While hw.writing is set, method 0 falls through to the method test below and leaves without
    // drawing texts or touching key states.
    if (desc->input_method == 0 && !hw.writing) {
        for (int k = 0; k < desc->candidate_count && k < GVM_HW_MAX_CANDIDATES; ++k) {
            const int index = desc->candidate_first + k;
            const gvm_candidate& c = hw.candidates[k];
            if (k < hw.candidate_count && c.text[0]) {
                draw_centred(c.text, c.left, c.top, c.right, c.bottom, text_size_code(), surface);
                enable_from_disabled(index);
            } else {
                set_state(index, GVM_BUTTON_DISABLED);
            }
        }
        return;
    }
    if (desc->input_method != 3) return;
    const stroke_geometry g = geometry();
    for (int i = 0; i < g_cs.stroke_count; ++i)
        gvm_hmi_draw_typed_stroke(g_cs.strokes[i] - 'h', g.row_x + i * g.row_step, g.row_y, surface);
    const int per = gvm_hmi_stroke_per_page();
    // Everything is disabled first and only what the page fills is enabled again, so the early
    // return for an empty list leaves no key active.
    set_state(g_slots.previous_page, GVM_BUTTON_DISABLED);
    set_state(g_slots.next_page, GVM_BUTTON_DISABLED);
    // The slot test is needed because -1 + k would reach slot 0 and beyond, which belong to other
    // keys.
    for (int k = 0; k < per && g_slots.stroke_candidate_first >= 0; ++k)
        set_state(g_slots.stroke_candidate_first + k, GVM_BUTTON_DISABLED);
    if (!g_cs.list || g_cs.list_count <= 0) return;
    const int first = (g_cs.page - 1) * per;
    // With 23 candidates at 10 per page, page 3 starts at 20 and shows 3. A page past the end of
    // the list gives a negative rest, which becomes 0.
    const int on_page = std::clamp(g_cs.list_count - first, 0, per);
    // At 10 per page each row holds 5, so k = 7 lands in column 2 of row 1, both counted from 0.
    // The lower bound of 1 keeps the divisions below valid when a page holds a single candidate.
    const int half = std::max(1, per / 2);
    for (int k = 0; k < on_page; ++k) {
        if (g_slots.stroke_candidate_first >= 0) set_state(g_slots.stroke_candidate_first + k, GVM_BUTTON_NORMAL);
        // Converts a copy, since the list may lie in the stroke table, which must stay as it is.
        char16_t text[2] = {g_cs.list[first + k], 0};
        if (traditional()) gvm_hmi_to_traditional(text);
        const int x = g.list_x + (k % half) * g.list_step;
        const int y = g.list_y + (k / half) * g.row_offset;
        draw_centred(text, x, y, x + g.box_w, y + g.box_h, g.text_size, surface);
    }
    if (g_cs.page > 1) set_state(g_slots.previous_page, GVM_BUTTON_NORMAL);
    if (g_cs.page < gvm_hmi_stroke_page_count()) set_state(g_slots.next_page, GVM_BUTTON_NORMAL);
}

void gvm_hmi_update_candidate_arrows() {
    if (!keyboard_shown(3)) return;
    const int pages = gvm_hmi_stroke_page_count();
    // A changed page count is taken as the sign of a new list, which is shown from its first page.
    // This has to come before the page keys are set from the page.
    if (pages != g_cs.pages_seen) {
        g_cs.pages_seen = pages;
        g_cs.page = 1;
    }
    set_page_keys();
}

// ---- what text input calls -------------------------------------------------------

void gvm_hmi_clear_candidates() {
    gvm_handwriting_state& hw = gvm_hmi_handwriting();
    // The texts stay in their records; drawing and picking both go by the count, so 0 is enough to
    // hide them.
    hw.candidate_count = 0;
    gvm_hmi_clear_stroke_input();
}

void gvm_hmi_draw_candidates() { gvm_hmi_draw_keyboard_texts(); }
