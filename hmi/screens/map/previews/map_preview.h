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
    int16_t buttons;     // the list's count (own, common and view buttons)
    int common_start;    // the nine common map buttons start here
    int view_start;      // the six view buttons start here
    int key0_first;      // key 0 with no focus focuses it (-1: the first enabled button)
    bool back_drops_focus;  // key 1 with a focused button only drops the focus
    bool balloon_opens;     // a pen-up in the POI balloon opens the POI list or detail
    void (*draw)();         // the screen's own drawing
    int32_t (*action)(int index);  // a button of the screen's own (after the common block)
    int32_t (*back)();             // the back action
    // Called as a pan by the pen or a direction key begins (the previews
    // that name a panned point from the map note it).
    void (*panned)() = nullptr;
    // Key 0 with no focus focuses the button this gives (-1 none), in
    // place of key0_first.
    int (*key0_focus)() = nullptr;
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
