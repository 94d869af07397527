#pragma once
// HMI toolkit services that the shell calls: image work buffers, resource
// packs and skins, the handwriting recogniser, the splash picture and the
// resolution class (the JPEG decode thread: jpeg_thread.h).
#include <cstddef>
#include <cstdint>

int gvm_hmi_alloc_bitmap_buffers();
void gvm_hmi_free_bitmap_buffers();
uint8_t* gvm_hmi_bitmap_buffer(int index);
// Bytes of one bitmap buffer (screen width x height x 3), 0 before they exist.
size_t gvm_hmi_bitmap_buffer_size();
void gvm_hmi_free_layout_bitmap_cache();
void gvm_hmi_build_car_arrow_table();
void gvm_hmi_build_shield_digit_tables();
void gvm_hmi_close_resource_pack();
// Closes the resource pack's second bitmap file when it is open (the card
// went away under it).
void gvm_hmi_close_bitmap_file();
int gvm_hmi_detect_resolution_class(int width, int height);
int gvm_hmi_resolution_class();
void gvm_hmi_set_resolution_class(int cls);
int gvm_hmi_list_style_packs(void* list, int* count);
int gvm_hmi_load_colour_schemes(const char* folder);
void gvm_hmi_sort_colour_schemes();
int gvm_hmi_load_handwriting_recognizer();
void gvm_hmi_unload_handwriting_recognizer();
int gvm_hmi_load_portrait_skin(int skin);
int gvm_hmi_load_landscape_skin(int skin);
void gvm_hmi_show_splash(int stage);
// Draws a layout picture: source 1 reads the packed picture at offset
// `image` of the open resource pack, else `image` is an unpacked picture.
int gvm_hmi_draw_bitmap(int x, int y, int width, int height, uintptr_t image, uint32_t colour_key, int surface,
                        int source);
// Draws the direction pad: the normal picture, then the pressed or focused
// picture over the zone of the last hit-map lookup only.
struct gvm_button;
void gvm_hmi_draw_shaped_button(const gvm_button* b);
int gvm_hmi_toggle_orientation(int skin);
int gvm_hmi_orientation_matches();
