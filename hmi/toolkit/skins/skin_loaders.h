#pragma once
// Resolution and orientation switching: the resolution class of the
// display, the two skin loaders with the layout initialiser of their
// family, the skin switch and the portrait/landscape toggle.
#include <cstdint>

// The resolution class: 0 240x320, 1 320x240, 2 400x234, 3 480x234,
// 4 640x480, 5 800x480, 6 480x272, 7 400x240, 8 240x292, 10 480x640,
// 11 480x240, 100 automatic.
int gvm_hmi_resolution_class();
void gvm_hmi_set_resolution_class(int cls);
// With a zero width or height the display's size is read and stored as the
// screen size first; else (width, height) is the stored size.  The stored
// size is oriented by the orientation setting (field 72) and the class set
// when it is a known size (an unknown size leaves it).  The class.
int gvm_hmi_detect_resolution_class(int width, int height);

// One layout initialiser: its name ("480x272") and entry, or none.
struct gvm_layout_initialiser {
    const char* name;
    void (*run)();
};
// The initialiser of a family (portrait or landscape) for a screen size
// (compared in either order) and resolution class; {nullptr, nullptr} when
// the family serves none.
gvm_layout_initialiser gvm_hmi_choose_layout(bool portrait, int width, int height, int cls);
// Run the family's initialiser for the current screen size: 1 when one ran.
int gvm_hmi_apply_portrait_layout();
int gvm_hmi_apply_landscape_layout();

// Load skin `skin` for orientation kind 2 (portrait), resp. 1, run the
// family's initialiser and rebuild the user point tables: 1, or 0 when the
// load failed (layouts, tables and the current skin index unchanged; a
// display that neither family serves fails until an initialiser has run).
int gvm_hmi_load_portrait_skin(int skin);
int gvm_hmi_load_landscape_skin(int skin);
// Make `skin` the settings' skin, load it for the settings' orientation,
// rebuild the list geometry and resume the current screen: 1, or 0.
int gvm_hmi_switch_skin(int skin);
// Bring display and layouts to the orientation the settings' portrait flag
// asks for (the caller flipped it); a refused rotation or a failed load
// flips the flag back, reloads the old orientation and shows the warning.
// Always 1.
int gvm_hmi_toggle_orientation(int skin);
// 1 when the display's real shape (portrait when its width is at most its
// height) is the orientation the layouts use.
int gvm_hmi_orientation_matches();
// 1 when the display is used in portrait: orientation setting 0, or -1 and
// the layout not wider than high.
int gvm_hmi_is_portrait();
// 1 from the start of an orientation switch until it completes.
int gvm_hmi_orientation_change_flag();
void gvm_hmi_clear_orientation_change_flag();
// Reloads the settings' skin, reads the colour scheme file again and loads
// the selected style pack's files (after the factory settings come back).
void gvm_hmi_reload_skin_and_colours();
// The system message box on the main window, caption "Warning".
void gvm_hmi_warning_box(const char16_t* text);
// Forget that an initialiser ran (tests starting over).
void gvm_hmi_reset_layout_selection();
// What a freshly loaded library has: resolution class 100, no initialiser
// run, zero layout values, no orientation switch under way.  Each start of
// the program begins here, so a start after one at another size (in the
// same process) does not run on that size's layouts.
void gvm_hmi_reset_skin_loaders();
