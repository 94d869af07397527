#pragma once
// The UI text table: every fixed text the screens show, kept as GBK in the
// program and converted once at start-up into 160-byte buffers of UTF-16
// (at most 79 characters).  Entries 16, 17, 18 and 27..31 are rewritten as
// narrow path pieces by gvm_hmi_init_fixed_names and stay narrow.
#include <cstddef>

constexpr int GVM_UI_TEXT_COUNT = 338;  // entries 1..338
constexpr size_t GVM_UI_TEXT_BYTES = 160;
constexpr int GVM_UI_TEXT_SYSTEM_NAME = 159;
constexpr int GVM_UI_TEXT_BUILD_LABEL = 158;

char16_t* gvm_hmi_text_to_wide_inplace(char16_t* buffer);
int gvm_hmi_convert_text_table();
int gvm_hmi_init_text_table();
int gvm_hmi_init_fixed_names();
// Converts the system name again (after a settings reset re-applied the
// configuration): field 62 when set, else the table's own name.
void gvm_hmi_refresh_system_name();

// The entry as UTF-16 (null outside 1..338); narrow entries through
// gvm_hmi_ui_name.
const char16_t* gvm_hmi_ui_text(int entry);
const char* gvm_hmi_ui_name(int entry);
// The fixed path "\Storage Card" of the table.
const char* gvm_hmi_storage_card_path();
