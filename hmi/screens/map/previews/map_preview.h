#pragma once
// The pattern every map preview screen follows (the point map, the
// maneuver map, the list-item and search-result previews): a state block
// with the focused button, the tool bar's shown flag (kept across visits)
// and the interactive flag (0 while a pan loop runs); the nine common map
// buttons and the six view buttons in the screen's button list; panning
// by the pen held on the bare map and by direction keys without a focused
// button; the POI balloon at the map cursor; the keys and the pen as the
// previews take them.  A screen describes itself in a gvm_map_preview
// record and keeps its state in a gvm_map_preview_state.
#include <cstdint>

struct gvm_input_event;
struct gvm_button;
struct gvm_button_list;

struct gvm_map_preview_state {
    int16_t focus = -1;
    int16_t tool_bar_shown = 1;
    int16_t interactive = 1;
    int32_t caller = 0;
    int32_t param = 0;
    int pressed = -1;
};

struct gvm_map_preview {
    int32_t id;
    int16_t buttons;               // the list's count (own, common and view buttons)
    int common_start;              // the nine common map buttons start here
    int view_start;                // the six view buttons start here
    int key0_first;                // key 0 with no focus focuses it (-1: the first enabled button)
    bool back_drops_focus;         // key 1 with a focused button only drops the focus
    bool balloon_opens;            // a pen-up in the POI balloon opens the POI list or detail
    void (*draw)();                // the screen's own drawing
    int32_t (*action)(int index);  // a button of the screen's own (after the common block)
    int32_t (*back)();             // the back action
    // Called as a pan by the pen or a direction key begins (the previews
    // that name a panned point from the map note it).
    void (*panned)() = nullptr;
    // Key 0 with no focus focuses the button this gives (-1 none), in
    // place of key0_first.
    int (*key0_focus)() = nullptr;
    // The frame (gvm_hmi_map_preview_draw): what the screen does before
    // the map (null: nothing), what it draws over the map on a full
    // redraw (null: nothing), its tool bar application (which buttons
    // take input, the toggle's place and face), whether the common map
    // buttons are updated before it (else after), and the selected user
    // point's label (null: the common one).
    void (*before_map)() = nullptr;
    void (*over_map)() = nullptr;
    void (*tool_bar)() = nullptr;
    bool common_update_first = false;
    void (*user_point_label)() = nullptr;
};

// A button's action: the common block's first, then the screen's own.
int32_t gvm_hmi_map_preview_action(const gvm_map_preview& p, gvm_map_preview_state& st, int index);
// One input event: the next screen.
int32_t gvm_hmi_map_preview_input(const gvm_map_preview& p, gvm_map_preview_state& st, gvm_input_event* ev);
// The POIs at the map cursor looked up again after a pan (not in the
// perspective view).
void gvm_hmi_map_preview_after_pan();
// The road-name box at the map cursor, or the balloon of the POIs found
// there, while the screen is interactive and not in the perspective view.
void gvm_hmi_map_preview_draw_cursor_label(const gvm_map_preview_state& st);
// The button list of a preview.
gvm_button_list gvm_hmi_map_preview_list(const gvm_map_preview& p);

// One frame of a preview, in the map screens' order: the button states
// reset without a focus, the map at the cursor, the screen's drawing over
// it, the focus, the common map buttons and the tool bar, the bottom bar
// while the tool bar is shown, the selected user point's label, the
// buttons, the traffic ticker, the cursor's label, the guidance panels;
// then the frame is presented.
void gvm_hmi_map_preview_draw(const gvm_map_preview& p, const gvm_map_preview_state& st);

// ---- what the previews' own buttons share ----------------------------------

// The point buttons of the search-result preview's bar (its buttons 9 to
// 19, placed by ResultMapLayout from place 9); the maneuver map has the
// same bar from 0 and the list-item preview some of its buttons.
enum : int {
    GVM_PREVIEW_BAR_PREVIOUS = 0,
    GVM_PREVIEW_BAR_NEXT = 1,
    GVM_PREVIEW_BAR_TOOL_BAR = 2,
    GVM_PREVIEW_BAR_ROUTE_OPTIONS = 3,
    GVM_PREVIEW_BAR_MAIN_MAP = 4,
    GVM_PREVIEW_BAR_BACK = 5,
    GVM_PREVIEW_BAR_NAVIGATE = 6,
    GVM_PREVIEW_BAR_START = 7,
    GVM_PREVIEW_BAR_SAVE = 8,
    GVM_PREVIEW_BAR_VIA = 9,
    GVM_PREVIEW_BAR_AVOID = 10,
    GVM_PREVIEW_BAR_BUTTONS = 11,
};
constexpr int GVM_PREVIEW_BAR_PLACE = 9;
// Their skin images (the layout set's faces of those places).
inline constexpr int GVM_PREVIEW_BAR_IMAGES[GVM_PREVIEW_BAR_BUTTONS] = {6872, 6904, 11280, 6968,  6936, 11752,
                                                                        6744, 6776, 6808,  25248, 25280};

// A button of a preview's own at (x, y) with its skin image: enabled, in
// the normal state.
void gvm_hmi_place_preview_button(gvm_button& b, int x, int y, int image);
// The bar's button `role` at its place.  The layout's place of the back
// button is the zoom-out button's: the back button continues the column
// of the point buttons, one step under the avoid button.
void gvm_hmi_place_preview_bar_button(gvm_button& b, int role);
// The back button's place one step under the avoid button of a column of
// places (the via button one step above the avoid button).
void gvm_hmi_preview_back_place(const int16_t* xs, const int16_t* ys, int via, int avoid, int* x, int* y);
// The tool-bar toggle at (x, y), `drop` lower on a portrait layout while
// the tool bar is hidden; the hide face while the tool bar is shown, the
// show face while it is hidden; drawn in every frame.
void gvm_hmi_place_preview_toggle(gvm_button& b, int x, int y, int drop, bool shown);
// The toggle's action: the tool bar shown or hidden, the map drawn again.
void gvm_hmi_toggle_preview_tool_bar(gvm_map_preview_state& st);
// Navigate here: the route-mode choice 99999905 first when the settings
// ask for it (nothing set); else `prepare` sets the points and the route
// is planned with `plan_caller` as its caller.  The next screen.
int32_t gvm_hmi_preview_navigate(int32_t self, void (*prepare)(), int32_t plan_caller);
// Save point: the record being edited at (x, y) under `name` (null: the
// map's name of the point), then the point edit 680003.
int32_t gvm_hmi_preview_save_point(int32_t self, int32_t x, int32_t y, const char16_t* name);
