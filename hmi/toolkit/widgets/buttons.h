#pragma once
// The global button array: states, focus groups, drawing through the redraw
// cache, the hit test; the message-box request.  Screens lay their buttons
// out in it and push the state the drawing and the hit test follow.
#include <cstdint>

#include "hmi/toolkit/sys_wrappers.h"

#pragma pack(push, 1)
struct gvm_button {
    int16_t left, top, right, bottom;
    uint8_t enabled;
    uint8_t state;  // GVM_BUTTON_*
    uint8_t reserved0[2];
    uint32_t images[4];  // normal, pressed, focused, disabled
    uint8_t reserved1[4];
    uint8_t memory_picture;
    uint8_t memory_picture2;
    uint8_t always_redraw;
    uint8_t flags;
};
#pragma pack(pop)
static_assert(sizeof(gvm_button) == 36);

constexpr uint8_t GVM_BUTTON_NORMAL = 0;
constexpr uint8_t GVM_BUTTON_PRESSED = 1;
constexpr uint8_t GVM_BUTTON_FOCUSED = 2;
constexpr uint8_t GVM_BUTTON_DISABLED = 3;
constexpr int GVM_BUTTON_COUNT = 200;

gvm_button* gvm_hmi_button(int index);

// Set by the map screens while a pan loop of the map runs (the pen held on
// the map); the drawing then draws nothing unless configuration field 56
// allows it.
uint8_t& gvm_hmi_pan_loop_flag();
// Whether the button guide page 99999908 shows its masked layout (its
// buttons then hit through the direction pad's hit map); set by the page.
int gvm_hmi_demo_page_uses_hit_mask();
void gvm_hmi_set_demo_page_hit_mask(int on);
void gvm_hmi_set_first_focus(int index);

// A screen's part of the button array.
struct gvm_button_list {
    int16_t count;
    gvm_button* first;
};

void gvm_hmi_clear_buttons();
int gvm_hmi_init_button(gvm_button* b, uint32_t normal, uint32_t focused, uint32_t pressed, uint32_t disabled);
void gvm_hmi_set_button_images(gvm_button* b, uint32_t normal, uint32_t focused, uint32_t pressed, uint32_t disabled);
void gvm_hmi_set_button_state(gvm_button_list* list, int index, int state);
// Button `index` of the shared array from one of two image triples (normal,
// focused, pressed): the first when `second` is 0, else the second; its
// disabled image is the chosen normal one.  List rows show their selected
// entry this way.
void gvm_hmi_button_set_images(int index, int second, uint32_t normal1, uint32_t focused1, uint32_t pressed1,
                               uint32_t normal2, uint32_t focused2, uint32_t pressed2);
void gvm_hmi_press_button(int index, gvm_button_list* list);
void gvm_hmi_press_button_redraw(int index, gvm_button_list* list);
void gvm_hmi_focus_button(int index, gvm_button_list* list);
void gvm_hmi_reset_button_states(gvm_button_list* list);
void gvm_hmi_draw_buttons(gvm_button_list* list);
// Where a button's pictures are drawn from (the source of
// gvm_hmi_draw_bitmap): 0 pictures in memory, 1 the resource pack.
int gvm_hmi_button_picture_source(const gvm_button& b);
int gvm_hmi_button_needs_redraw(int position, uint32_t image, uint8_t enabled);
int gvm_hmi_hit_test_buttons(const gvm_button_list* list, const gvm_input_event* ev);

// The special images of the layout: the blank button (a button set up with
// it starts disabled) and the shaped button (the direction pad).
void gvm_hmi_set_special_button_images(uint32_t blank, uint32_t shaped);
uint32_t gvm_hmi_blank_button_image();

// Focus groups for key navigation: up to 20 entries.
constexpr int GVM_FOCUS_GROUP_MAX = 20;
struct gvm_focus_groups {
    int16_t* index[GVM_FOCUS_GROUP_MAX];
    uint32_t group[GVM_FOCUS_GROUP_MAX];
    gvm_button_list* list[GVM_FOCUS_GROUP_MAX];
    uint16_t count;
};
void gvm_hmi_register_focus_group(int16_t* index, uint32_t group, gvm_button_list* list);
const gvm_focus_groups& gvm_hmi_focus_groups();

// The message-box request read by the message box, the confirm dialog and
// the follow-up dialog (hmi/toolkit/dialogs): filled by the opener before
// each opening, never cleared by the dialogs.
using gvm_message_callback = void (*)(uint16_t argument);
struct gvm_message_request {
    uint32_t return_screen;
    char16_t title[80];
    char16_t text[80];
    uint16_t ok_argument;
    uint16_t icon_kind;     // 0, 1, other: the icon image
    uint16_t button_style;  // 0 Yes/No images, 1 OK/Cancel images, other: no answers
    gvm_message_callback ok_callback;
    gvm_message_callback cancel_callback;  // called with the OK argument
    void (*after_callback)();
};
gvm_message_request& gvm_hmi_message_request();
// Fill the request (return screen = the current screen, title "提示") and
// open the message box with OK (or OK and Cancel); the caller returns the
// result as its next screen.
int32_t gvm_hmi_show_message(const char16_t* text);
int32_t gvm_hmi_show_confirm(const char16_t* text, gvm_message_callback callback, uint16_t argument);
