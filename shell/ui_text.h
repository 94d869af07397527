#pragma once
// The UI text table.
void gvm_hmi_build_ui_texts();
void gvm_hmi_fill_ui_text_names();
// The fixed path "\Storage Card" of the table.
const char* gvm_hmi_storage_card_path();
