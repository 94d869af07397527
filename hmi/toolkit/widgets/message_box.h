#pragma once
// The message box 800002: the plainest form of the toolkit's message dialog
// until its skinned dialog screens exist.  It dims the screen that asked,
// shows a panel with the request's title and wrapped text and an OK button
// (and Cancel for a confirm), and answers through the message-box request
// of shell/buttons.h.
#include <cstdint>

struct gvm_screen;
struct gvm_input_event;

// Element indices of the box in its button list (as the skinned dialog has
// them): title box, text box, panel, OK, Cancel, icon.
constexpr int GVM_BOX_TITLE = 0;
constexpr int GVM_BOX_TEXT = 1;
constexpr int GVM_BOX_PANEL = 2;
constexpr int GVM_BOX_OK = 3;
constexpr int GVM_BOX_CANCEL = 4;
constexpr int GVM_BOX_ICON = 5;
constexpr int GVM_BOX_ELEMENTS = 6;

// Opens the box from `from`: kind 1 one OK button, any other OK and Cancel.
// Returns 800002, which the asking screen returns as its next screen.
int32_t gvm_hmi_show_message_box(int32_t from, int unused, int kind);

// Set by an OK callback that switched to another screen itself; the box
// then stays on the screen the callback made current.
uint8_t& gvm_hmi_dialog_switched_flag();

// Screen record slots.
void gvm_hmi_message_box_draw(const gvm_screen* record);
int32_t gvm_hmi_message_box_input(gvm_input_event* ev);
void gvm_hmi_message_box_enter();
void gvm_hmi_message_box_enter_from(int32_t caller, int32_t kind);
void gvm_hmi_message_box_resume(int32_t caller);
void gvm_hmi_message_box_layout();

// For tests: the caller, the kind (1 or 3), the focus index and the list.
int32_t gvm_hmi_message_box_caller();
int gvm_hmi_message_box_kind();
int gvm_hmi_message_box_focus();
struct gvm_button_list* gvm_hmi_message_box_buttons();
