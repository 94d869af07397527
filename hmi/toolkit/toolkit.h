#pragma once
// HMI toolkit services that the shell calls: image work buffers, resource
// packs and skins (resource_pack.h), their image tables (skin_tables.h),
// bitmap drawing (bitmap_drawing.h), the handwriting recogniser, the splash
// picture and the resolution class (the JPEG decode thread: jpeg_thread.h).
#include <cstddef>
#include <cstdint>

#include "hmi/toolkit/packs/bitmap_drawing.h"
#include "hmi/toolkit/packs/resource_pack.h"
#include "hmi/toolkit/packs/skin_tables.h"
#include "hmi/toolkit/skins/colour_schemes.h"

int gvm_hmi_alloc_bitmap_buffers();
void gvm_hmi_free_bitmap_buffers();
uint8_t* gvm_hmi_bitmap_buffer(int index);
// Bytes of one bitmap buffer (screen width x height x 3), 0 before they exist.
size_t gvm_hmi_bitmap_buffer_size();
void gvm_hmi_free_layout_bitmap_cache();
// Closes the resource pack's second bitmap file when it is open (the card
// went away under it).
void gvm_hmi_close_bitmap_file();
int gvm_hmi_detect_resolution_class(int width, int height);
int gvm_hmi_resolution_class();
void gvm_hmi_set_resolution_class(int cls);
int gvm_hmi_load_handwriting_recognizer();
void gvm_hmi_unload_handwriting_recognizer();
// Load skin `skin` (the settings' skin id) for orientation kind 2, resp. 1,
// and set the layouts up for it: 1 on success, 0 when the load failed.
int gvm_hmi_load_portrait_skin(int skin);
int gvm_hmi_load_landscape_skin(int skin);
int gvm_hmi_toggle_orientation(int skin);
// What the map drawing asks of the toolkit (installed in the application
// context at start-up): a POI icon centred at (x, y), a route-number plate
// with its top-left corner at (x, y) (-1 on every display but 800 x 480),
// and the layout's 3D label colour (0x00BBGGRR).
int gvm_hmi_draw_poi_icon(int32_t x, int32_t y, int32_t code, int32_t band, int32_t slot);
int gvm_hmi_draw_road_shield_background(int32_t x, int32_t y, int32_t style, int32_t chars, int32_t slot);
uint32_t gvm_hmi_label_colour_3d();
int gvm_hmi_orientation_matches();
