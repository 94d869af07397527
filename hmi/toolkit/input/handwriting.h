#pragma once
// Handwriting of text input's method 0: the handwriting window (a child of
// the main window over the handwriting area) holds up to 15 writing panels
// as its own children.  A panel collects the pen's strokes as ink and draws
// them; a finished stroke is recognised by the outside recogniser
// "BrenvoraRWRH.dll" into the candidate table, and when the pen rests for
// the configured delay the best candidate goes into the text field.  The
// candidate keys and the field are drawn by the screen (candidates.h).
//
// User-interface thread only.
#include <cstdint>

#include "device/customer/input_libraries_abi.h"

struct plat_window;

inline constexpr char GVM_HANDWRITE_CLASS[] = "GVM_HMI_HANDWRITE";
inline constexpr char GVM_HANDWRITE_TITLE[] = "GVM_HMI_HANDWRITEWIN";
inline constexpr char GVM_INPUTPANEL_CLASS[] = "GVM_HMI_INPUTPANEL";
inline constexpr char GVM_INPUTPANEL_TITLE[] = "GVM_HMI_INPUTPANELWIN";

// Messages and the timer of the handwriting window.
constexpr uint32_t GVM_WM_STROKE_DONE = 2029;   // sent: a stroke was finished
constexpr uint32_t GVM_WM_WRITING_DONE = 2030;  // commit the best candidate
constexpr uintptr_t GVM_HANDWRITING_TIMER = 2;  // the recognition delay

constexpr int GVM_HW_MAX_PANELS = 15;
constexpr int GVM_HW_PANEL_HANDLES = 16;
constexpr int GVM_HW_MAX_CANDIDATES = 15;
// Raw ink: 1024 points, and room for the lift point, the stroke's end and
// the ink's end after the last of them.
constexpr int GVM_HW_RAW_POINTS = 1024;
constexpr int GVM_HW_RAW_ROOM = GVM_HW_RAW_POINTS + 3;
// The raw ink the recogniser reads ends by this point.
constexpr int GVM_HW_RAW_RECOGNISED = 800;
constexpr int GVM_HW_PROCESSED_ROOM = GVM_HW_RAW_ROOM;
// From this many strokes on the processed ink is recognised.
constexpr int GVM_HW_PROCESSED_FROM = 6;
// What SUB is asked for.
constexpr int GVM_HW_RECOGNISER_MAX = 17;
// Moves closer than this on both axes to the last stored point add none.
constexpr int GVM_HW_MOVE_PIXELS = 4;
// A polyline of the panel painting is drawn and restarted past this many.
constexpr int GVM_HW_POLYLINE_POINTS = 200;
// The recognition delay until the configuration is applied (field 34).
constexpr uint32_t GVM_HW_DEFAULT_DELAY_MS = 500;

struct gvm_hw_rect {
    int32_t left, top, right, bottom;
};

// One candidate key: its rectangle (absolute, from the candidate slots) and
// the text of one candidate (room for 12 units, cleared as 5).
struct gvm_candidate {
    int32_t left, top, right, bottom;
    char16_t text[12];
};
static_assert(sizeof(gvm_candidate) == 40);

// The recogniser's five procedures (a library's, or a test's own).
struct gvm_hwr_procs {
    gvm_hwr_initialize_fn initialize;
    gvm_hwr_release_fn release;
    gvm_hwr_ram_size_fn ram_size;
    gvm_hwr_pos_fn pos;
    gvm_hwr_sub_fn sub;
};

struct gvm_handwriting_state {
    plat_window* window;  // the handwriting window, null while closed
    plat_window* parent;
    void* instance;
    plat_window* panels[GVM_HW_PANEL_HANDLES];
    uint32_t panel_pictures[GVM_HW_PANEL_HANDLES];  // what each panel shows
    int panel_count;                                // from the input field description
    gvm_hw_rect panel_rects[GVM_HW_MAX_PANELS];     // relative to the handwriting area; -1: no panel
    int candidate_max;                              // from the input field description
    gvm_candidate candidates[GVM_HW_MAX_CANDIDATES];
    int16_t candidate_count;

    gvm_hwr_point raw[GVM_HW_RAW_ROOM];
    int16_t raw_count;  // points stored, stroke ends included
    int16_t stroke_count;
    gvm_hwr_point processed[GVM_HW_PROCESSED_ROOM];
    int processed_pos;
    uint8_t processed_full;  // a stroke did not fit: the processed ink ends there

    uint8_t pen_down;
    plat_window* current_panel;
    int stroke_start;  // index of the stroke in progress in the raw ink, -1 none
    gvm_hwr_point last, smooth_a, smooth_b;

    uint8_t committed;  // the pending character was handed on
    uint8_t writing;    // between a recognised stroke and the commit
    uint8_t clear_panels;
    int area_paints;  // paints of the handwriting area since opened or hidden

    // The recogniser.
    void* library;  // plat_library
    gvm_hwr_procs procs;
    uint8_t* work;
    uint8_t ready;  // all five procedures found and the work memory initialised
};

gvm_handwriting_state& gvm_hmi_handwriting();

// 1 when the recogniser is ready (also when it was before), 0 on failure.
int gvm_hmi_load_handwriting_recognizer();
// Releases the recogniser, frees its work memory and unloads the library.
void gvm_hmi_unload_handwriting_recognizer();
// Tests: use these procedures as the recogniser (instead of the library),
// initialised and warmed up as a loaded one; null unloads.
int gvm_hmi_use_handwriting_recognizer(const gvm_hwr_procs* procs);

// Creates (or places again) the handwriting window and its panels over the
// rectangle, hidden: the panels and candidate keys come from the current
// text input's description and button array.  Returns the window or null.
plat_window* gvm_hmi_open_handwriting_window(void* instance, plat_window* parent, int left, int top, int right,
                                             int bottom);
void gvm_hmi_close_handwriting_window();
void gvm_hmi_reset_ink();
// Recognises the whole ink into the candidate table; returns the count.
int gvm_hmi_recognize_ink();
// A pen move of the panel `window` at (x, y) in its coordinates.
int gvm_hmi_handwriting_pen_move(plat_window* window, int x, int y);
// The candidate rectangles from the candidate slots, and the panel
// rectangles from the panel slots; nothing with more than 15 of either.
void gvm_hmi_compute_handwriting_rects();
