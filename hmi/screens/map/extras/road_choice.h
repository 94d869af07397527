#pragma once
// The road-choice prompt 760082 (road_choice.cpp).
#include <cstdint>

#include "hmi/toolkit/screens/screens.h"

struct gvm_loc_road_choice_list;

// Before an automatic re-route: 1 when the prompt is open or was opened
// now (the fix handler then skips its re-route), 0 when the re-route runs
// at once.
int gvm_hmi_check_road_choice();
// The question the two first candidates ask (null: none); *swapped 1 when
// it is about the second candidate.
const char16_t* gvm_hmi_road_choice_question(const gvm_loc_road_choice_list& list, int* swapped);

void gvm_hmi_road_choice_enter_from(int32_t from, int32_t swapped);
void gvm_hmi_road_choice_enter();
void gvm_hmi_road_choice_resume(int32_t caller);
void gvm_hmi_road_choice_layout();
void gvm_hmi_road_choice_draw(const gvm_screen* record);
int32_t gvm_hmi_road_choice_input(gvm_input_event* ev);
// The countdown, every second while the prompt is current.
void gvm_hmi_road_choice_tick(gvm_hwnd win, uint32_t msg, uintptr_t id, uint32_t tick);

// For tests: the caller, the swapped parameter, the countdown, the shown
// flag, the question and the list the answers choose from.
struct gvm_road_choice_view {
    int32_t caller;
    int32_t swapped;
    int16_t countdown;
    uint8_t shown;
    const char16_t* question;
    const gvm_loc_road_choice_list* list;
};
gvm_road_choice_view gvm_hmi_road_choice_view();
void gvm_hmi_reset_road_choice();
