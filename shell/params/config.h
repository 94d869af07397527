#pragma once
// The reader of the system configuration file: loading and unscrambling the
// field text, applying the fields to the configuration values
// (hmi/toolkit/config_values.h), the screen geometry and the display
// options.  The file's layout and scrambling are in shell/config_file.h.
#include <cstddef>
#include <cstdint>

#include "hmi/toolkit/config_values.h"

int gvm_hmi_config_file_path(char* path, size_t size);
void gvm_hmi_make_config_key(uint8_t key[20]);
int gvm_hmi_hex_pair_value(const char* text, int position, int digits);
uint8_t* gvm_hmi_descramble_config(const uint8_t* key, const char* stored, size_t length, uint8_t* output,
                                   size_t output_size);
// Finds the file (beside the program, else in the resolution folder) and
// loads it; the field count, 0 when missing or damaged (a line on stderr
// names the files).
int gvm_hmi_load_config_file();
// Loads a file's bytes: 0 unless the header counts 1 to 250 fields and the
// bytes hold the stored text of every one of them.
int gvm_hmi_load_config_image(const uint8_t* image, size_t size);
int gvm_hmi_apply_config();
int gvm_hmi_init_screen_geometry(int16_t* width, int16_t* height);
void gvm_hmi_apply_option_string(const char* options, int startup);
void gvm_hmi_apply_display_options(const char* options);
void gvm_hmi_store_display_options(const char* options);
void gvm_hmi_apply_display_preset(int preset);
void gvm_hmi_release_config();
int gvm_hmi_zoom_saves_settings();
// The unscrambled field text of the last load (valid until the image work
// buffers are reused); null when nothing was loaded.
const uint8_t* gvm_hmi_config_text();
// A number field of the loaded text before it is applied (0 when nothing
// was loaded): the screen geometry step reads the resolution id so.
int32_t gvm_hmi_config_number(int index);
