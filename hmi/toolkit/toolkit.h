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
#include "hmi/toolkit/skins/map_icons.h"
#include "hmi/toolkit/skins/skin_loaders.h"

int gvm_hmi_alloc_bitmap_buffers();
void gvm_hmi_free_bitmap_buffers();
uint8_t* gvm_hmi_bitmap_buffer(int index);
// Bytes of one bitmap buffer (screen width x height x 3), 0 before they exist.
size_t gvm_hmi_bitmap_buffer_size();
void gvm_hmi_free_layout_bitmap_cache();
// Closes the resource pack's second bitmap file (the bitmap cache file)
// when it is open (the card went away under it); the skin load opens it
// only for the read of its entry, so no handle outlives a load.
void gvm_hmi_close_bitmap_file();
int gvm_hmi_load_handwriting_recognizer();
void gvm_hmi_unload_handwriting_recognizer();
// What the map drawing asks of the toolkit besides the icons and plates
// (skins/map_icons.h): the layout's 3D label colour (0x00BBGGRR), handed to
// the application context with every layout run.
uint32_t gvm_hmi_label_colour_3d();
