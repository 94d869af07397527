#pragma once
// The map plug-in points (plugin_points.cpp; the file: plugin_file.h).
#include <cstdint>
#include <cstdio>

#include "engine/base/records/types.h"

struct gvm_view_record;
struct gvm_screen_rect_record;

// Frees what was loaded, allocates the header and record buffers (0 when
// that fails), opens the file and loads the current province; 1.  Called
// at the end of the start-up load of the parameter files.
int gvm_hmi_load_plugin_points();
// Frees both buffers and closes the file (shutdown, before a reload).
void gvm_hmi_free_plugin_points();
// The file of the data folder with its header read into the header buffer;
// null when it is missing or its header cannot be read.
FILE* gvm_hmi_open_plugin_file();
// The district code of the province of the car while the map follows it,
// else of the map cursor; -1 none.
int32_t gvm_hmi_plugin_province();
// 1 the province is loaded already, 0 it was loaded now, -1 a null argument
// or a province the file does not hold (or holds outside the file).
int gvm_hmi_load_plugin_province(FILE* file, uint8_t* header, uint8_t* records);
// The loaded points inside the visible bounds widened by half, within 16
// pixels of the screen rectangle (the user-point overlay calls it below
// scale level 3).
void gvm_hmi_draw_plugin_points(const gvm_view_record* view, const gvm_rect* visible,
                                const gvm_screen_rect_record* screen, int32_t dx, int32_t dy, int32_t slot);
// One point at screen (x, y): its band icon and its name below.
void gvm_hmi_draw_plugin_point(int32_t x, int32_t y, const uint8_t* record, int32_t unused, int32_t slot);
// For tests: the records held of the current province (0 none).
int32_t gvm_hmi_plugin_loaded_count();
