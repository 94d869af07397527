#pragma once
// The main window handle as the shell passes it around.
#include <cstdint>

struct plat_window;
using gvm_hwnd = plat_window*;

gvm_hwnd gvm_hmi_get_main_window();
void* gvm_hmi_get_instance();
