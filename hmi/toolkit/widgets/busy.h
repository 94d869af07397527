#pragma once
// The busy indicator and the button redraw cache.

// With configuration field 16 = 1 the indicator is a picture of
// GVM_BUSY_PICTURE_WIDTH x _HEIGHT drawn into the screen at once, not the
// wait cursor.
void gvm_hmi_show_busy();
void gvm_hmi_hide_busy();
// 1 while the wait cursor is shown.
int gvm_hmi_busy_shown();
constexpr int GVM_BUSY_PICTURE_WIDTH = 13;
constexpr int GVM_BUSY_PICTURE_HEIGHT = 22;
struct gvm_busy_place {
    int x, y;
};
// Where the busy picture goes on a screen of that layout size.
gvm_busy_place gvm_hmi_busy_picture_place(int width, int height);
void gvm_hmi_reset_button_cache();
