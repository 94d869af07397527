#pragma once
// What a test runner hears of the screens: every switch of the current
// screen, a screen opened with its caller and parameter, and the parameter
// saves by mask.  The pointer is null in the program, and each call below
// then does nothing.
#include <cstdint>

struct gvm_screen_trace {
    void* user;
    void (*switched)(void* user, int32_t from, int32_t to);
    void (*opened)(void* user, int32_t id, int32_t caller, int32_t param);
    void (*saved)(void* user, uint32_t mask);
};

extern gvm_screen_trace* gvm_hmi_screen_trace;

// A screen's enter-from tells its caller and parameter here.
void gvm_hmi_trace_opened(int32_t id, int32_t caller, int32_t param);
// The parameter save tells the mask it was asked for.
void gvm_hmi_trace_saved(uint32_t mask);
