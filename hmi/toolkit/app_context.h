#pragma once
// The application context as the shell hands it to the screens and widgets
// when it creates it (engine/base/records/app_records.h); the records stay the
// shell's.  Null (slot 2) until the shell has handed it over.
#include "engine/base/records/app_records.h"

void gvm_hmi_set_app_context(gvm_app_context* ctx);
gvm_app_context* gvm_hmi_get_app_context();
gvm_settings* gvm_hmi_get_settings();
gvm_nav_state* gvm_hmi_get_nav_state();
// The surface slot the screens draw into (2 before the context exists).
int gvm_hmi_screen_slot();
// The program's install folder (narrow, the shell's), where the resolution
// folders with the resource packs are; "" until the shell hands it over.
void gvm_hmi_set_install_folder(const char* folder);
const char* gvm_hmi_install_folder_path();
