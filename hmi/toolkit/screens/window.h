#pragma once
// The main window handle as the screens pass it around; the shell hands it
// over when it creates the window (null before and after).
#include <cstdint>

struct plat_window;
using gvm_hwnd = plat_window*;

void gvm_hmi_set_main_window(gvm_hwnd win);
gvm_hwnd gvm_hmi_get_main_window();
