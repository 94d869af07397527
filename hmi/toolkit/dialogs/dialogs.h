#pragma once
// The five dialog screens: the message box 800002, the confirm dialog
// 800001, the follow-up dialog 800011, the four-choice dialog 99999910 and
// the countdown popup 760083.  A dialog is a screen: the opener fills its
// request, calls its opening function and returns the dialog's id as its
// next screen; the dialog goes back to the opener after running the
// opener's callbacks.  All five lay their elements from the start of the
// shared button array, take their geometry from the layout set and their
// pictures from the skin.
#include <cstdint>

#include "hmi/toolkit/screens/screens.h"

struct gvm_button_list;

constexpr int32_t GVM_SCREEN_FOLLOWUP_DIALOG = 800011;
constexpr int32_t GVM_SCREEN_CHOICE4_DIALOG = 99999910;
constexpr int32_t GVM_SCREEN_COUNTDOWN_POPUP = 760083;
constexpr int32_t GVM_SCREEN_POINT_DETAIL = 680003;

// Elements of the message box, the confirm dialog and the follow-up dialog.
constexpr int GVM_DIALOG_TITLE = 0;
constexpr int GVM_DIALOG_TEXT = 1;
constexpr int GVM_DIALOG_PANEL = 2;
constexpr int GVM_DIALOG_FIRST = 3;   // Yes, OK
constexpr int GVM_DIALOG_SECOND = 4;  // No, Cancel
constexpr int GVM_DIALOG_ICON = 5;
constexpr int GVM_DIALOG_ELEMENTS = 6;
// Elements of the four-choice dialog: background, icon, choices 2 to 5.
constexpr int GVM_CHOICE4_PANEL = 0;
constexpr int GVM_CHOICE4_ICON = 1;
constexpr int GVM_CHOICE4_FIRST = 2;
// Elements of the countdown popup besides the six above (title and text box,
// background at 2, OK 3, Cancel 4, icon 5): the check box and its label.
constexpr int GVM_COUNTDOWN_CHECK_BOX = 6;
constexpr int GVM_COUNTDOWN_CHECK_LABEL = 7;
constexpr int GVM_COUNTDOWN_ELEMENTS = 8;

// The four-choice request, filled by the opener: choice callbacks for the
// buttons 2 to 5, each called with the request's parameter.
using gvm_choice_callback = void (*)(uint16_t parameter);
struct gvm_choice4_request {
    gvm_choice_callback choices[4];
    char16_t title[80];
    char16_t text[80];
    uint16_t parameter;
};
gvm_choice4_request& gvm_hmi_choice4_request();

// The countdown popup's request, handed over by value.
struct gvm_countdown_request {
    uint32_t seconds;
    uint32_t return_screen;
    char16_t text[34];
    void (*ok_callback)();
    void (*cancel_callback)();
    void (*tick_callback)(int remaining);
};

// What the dialogs ask of the screens and the shell (installed at start-up;
// any may be null): the follow-up dialog's targets and the parameter save
// of the countdown popup's check box.
struct gvm_dialog_hooks {
    void (*addr_group_choose_enter_from)(int32_t caller, int32_t param) = nullptr;
    void (*track_list_enter_from)(int32_t caller, int32_t param) = nullptr;
    void (*trip_list_enter_from)(int32_t caller, int32_t param) = nullptr;
    void (*main_map_enter)() = nullptr;
    // The screen the point detail 680003 was entered from.
    int32_t (*point_detail_caller)() = nullptr;
    int (*save_params)(uint32_t mask) = nullptr;
};
void gvm_hmi_set_dialog_hooks(const gvm_dialog_hooks& hooks);
const gvm_dialog_hooks& gvm_hmi_dialog_hooks();

// Opening.  kind 1: one button; any other value: two.
int32_t gvm_hmi_show_message_box(int32_t caller, int unused, int kind);
int32_t gvm_hmi_show_confirm_box(int32_t caller, int unused, int kind);
int32_t gvm_hmi_show_followup_dialog(int32_t caller, int code);
void gvm_hmi_choice4_enter_from(int32_t caller, int32_t param);
int32_t gvm_hmi_show_countdown_popup(gvm_countdown_request request);

// Set to 1 by an OK callback of the message box that switched to another
// screen itself; the box then stays on the screen the callback made current.
uint16_t& gvm_hmi_dialog_switched_flag();

// The settings word the countdown popup's check box shows and flips.
uint32_t gvm_hmi_countdown_check_word();
void gvm_hmi_set_countdown_check_word(uint32_t value);

// Screen record slots.
void gvm_hmi_message_box_draw(const gvm_screen* record);
int32_t gvm_hmi_message_box_input(gvm_input_event* ev);
void gvm_hmi_message_box_enter();
void gvm_hmi_message_box_enter_from(int32_t caller, int32_t kind);
void gvm_hmi_message_box_resume(int32_t caller);
void gvm_hmi_message_box_layout();

void gvm_hmi_confirm_box_draw(const gvm_screen* record);
int32_t gvm_hmi_confirm_box_input(gvm_input_event* ev);
void gvm_hmi_confirm_box_enter();
void gvm_hmi_confirm_box_enter_from(int32_t caller, int32_t kind);
void gvm_hmi_confirm_box_resume(int32_t caller);
void gvm_hmi_confirm_box_layout();

void gvm_hmi_followup_draw(const gvm_screen* record);
int32_t gvm_hmi_followup_input(gvm_input_event* ev);
void gvm_hmi_followup_enter();
void gvm_hmi_followup_enter_from(int32_t caller, int32_t code);
void gvm_hmi_followup_resume(int32_t caller);
void gvm_hmi_followup_layout();

void gvm_hmi_choice4_draw(const gvm_screen* record);
int32_t gvm_hmi_choice4_input(gvm_input_event* ev);
void gvm_hmi_choice4_enter();
void gvm_hmi_choice4_resume(int32_t caller);
void gvm_hmi_choice4_layout();

void gvm_hmi_countdown_draw(const gvm_screen* record);
int32_t gvm_hmi_countdown_input(gvm_input_event* ev);
void gvm_hmi_countdown_enter();
void gvm_hmi_countdown_enter_from(int32_t caller, int32_t unused);
void gvm_hmi_countdown_resume(int32_t caller);
void gvm_hmi_countdown_layout();
void gvm_hmi_countdown_tick(gvm_hwnd win, uint32_t msg, uintptr_t id, uint32_t tick);

// What a test or a tool reads of a dialog: its caller, its kind (the
// follow-up code, the four-choice parameter, the countdown's remaining
// seconds), its focus index and its button list.
struct gvm_dialog_view {
    int32_t caller;
    int32_t kind;
    int focus;
    gvm_button_list* list;
};
gvm_dialog_view gvm_hmi_dialog_view(int32_t id);
