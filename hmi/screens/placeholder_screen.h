#pragma once
// The handlers of a screen whose own handlers are not written yet: it draws
// its id, and a tap (or the return key) goes back to the screen that opened
// it.
#include <cstdint>

struct gvm_screen;
struct gvm_input_event;

void gvm_placeholder_draw(const gvm_screen* record);
int32_t gvm_placeholder_input(gvm_input_event* ev);
void gvm_placeholder_enter();
void gvm_placeholder_enter_from(int32_t caller, int32_t param);
void gvm_placeholder_resume(int32_t caller);
int gvm_placeholder_pen_hook(gvm_input_event* ev, const gvm_screen* record);
void gvm_placeholder_layout();

// The screen that opened `id`, -1 when none.
int32_t gvm_placeholder_caller(int32_t id);
void gvm_placeholder_set_caller(int32_t id, int32_t caller);
