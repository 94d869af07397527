#pragma once
// The candidate keys and the five-stroke area of the on-screen keyboard: in
// method 0 the candidate keys show the handwriting candidates and, once a
// character was entered, its associations (the keypad dictionary of the
// name search's district, else the association library "Phrase2.dll"); in
// method 3 up to five typed strokes select characters of the five-stroke
// table, shown page by page on the stroke-candidate keys.  The keyboard's
// release step calls the group actions below.  User-interface thread only.
#include <cstdint>

#include "device/customer/input_libraries_abi.h"

constexpr int GVM_STROKES_MAX = 5;
constexpr int GVM_ASSOCIATIONS_ROOM = 50;

struct gvm_candidate_state {
    char strokes[GVM_STROKES_MAX + 1];  // "h" horizontal ... "l" turning
    int stroke_count;
    const char16_t* list;  // the stroke candidates (in the stroke table or the associations)
    int list_count;
    int page;        // from 1
    int pages_seen;  // the page count the screen's draw step saw last
    char16_t associations[GVM_ASSOCIATIONS_ROOM];
    int pick_count;         // candidates picked since the last stroke or clear
    int association_count;  // stroke candidates picked since the last stroke key
};
gvm_candidate_state& gvm_hmi_candidates();

// The keyboard's slots of the five-stroke area (the keyboard layout records
// them; -1 while there is none).
struct gvm_stroke_slots {
    int stroke_key_first = -1;
    int stroke_candidate_first = -1;
    int previous_page = -1;
    int next_page = -1;
};
void gvm_hmi_set_stroke_slots(const gvm_stroke_slots& slots);
const gvm_stroke_slots& gvm_hmi_stroke_slots();

// What the candidates ask of the layers above (the shell installs them).
struct gvm_candidate_hooks {
    // The district code the name search searches in; 0 while there is none.
    int (*search_district)(int32_t* code);
    // The name search's key buffer (up to 20 characters), or null.
    const char16_t* (*name_search_keys)();
};
void gvm_hmi_set_candidate_hooks(const gvm_candidate_hooks& hooks);

// The association library: loaded from the program folder at its first use
// and kept.  Tests may put their own procedure in its place (null: the
// library again).
void gvm_hmi_use_association_procedure(gvm_phrase_following_fn procedure);
void gvm_hmi_unload_association_library();
// The characters that follow `c` (capacity with the terminator); the count.
int gvm_hmi_association_lookup(char16_t c, char16_t* output, int capacity);

// Group actions of the keyboard's release step.
void gvm_hmi_candidate_pick(int slot);
void gvm_hmi_stroke_key(int slot);
void gvm_hmi_stroke_candidate(int slot);
void gvm_hmi_stroke_previous_page();
void gvm_hmi_stroke_next_page();
// Backspace while strokes are typed.
void gvm_hmi_remove_last_stroke();
// Backspace on the name search: the key buffer's associations.
void gvm_hmi_name_search_associations();
// The typed strokes, the list, its page and the association counter go
// (method 3 left, the clear key, text input begins).
void gvm_hmi_clear_stroke_input();

// The stroke candidates a page shows, and the page count.
int gvm_hmi_stroke_per_page();
int gvm_hmi_stroke_page_count();

// Drawing, from text input's draw step: the candidate texts (method 0) or
// the typed strokes and the stroke candidates of the page (method 3).
void gvm_hmi_draw_keyboard_texts();
// The screen's draw step: the page keys of method 3.
void gvm_hmi_update_candidate_arrows();

// The name search's key buffer (empty without one).
const char16_t* gvm_hmi_name_search_key_text();
// The keyboard draws a typed stroke (0 horizontal .. 4 turning) as its skin
// image at (x, y).
void gvm_hmi_draw_typed_stroke(int stroke, int x, int y, int surface);
