// The application context and the main window as the shell hands them over.
#include "hmi/toolkit/app_context.h"

#include <cstdio>

#include "hmi/toolkit/screens/window.h"

namespace {
gvm_app_context* g_context = nullptr;
gvm_hwnd g_main_window = nullptr;
char g_install_folder[200] = {};
}  // namespace

// Only the pointer is kept, so the record must outlive its use here; null brings the getters'
// fallbacks back.
void gvm_hmi_set_app_context(gvm_app_context* ctx) { g_context = ctx; }
gvm_app_context* gvm_hmi_get_app_context() { return g_context; }
// Also null when the context exists but its settings pointer is null.
gvm_settings* gvm_hmi_get_settings() { return g_context ? g_context->settings : nullptr; }
gvm_nav_state* gvm_hmi_get_nav_state() { return g_context ? g_context->nav : nullptr; }
int gvm_hmi_screen_slot() { return g_context ? g_context->display_slot : 2; }

void gvm_hmi_set_main_window(gvm_hwnd win) { g_main_window = win; }
gvm_hwnd gvm_hmi_get_main_window() { return g_main_window; }

void gvm_hmi_set_install_folder(const char* folder) {
    // Copies at most 199 bytes plus the terminator, cutting a longer path; null empties it.
    std::snprintf(g_install_folder, sizeof g_install_folder, "%s", folder ? folder : "");
}
// Points into the static buffer, so a later set changes the text under a held pointer.
const char* gvm_hmi_install_folder_path() { return g_install_folder; }
