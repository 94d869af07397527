#pragma once
// Resource packs and skins: the open pack of the display's resolution, the
// skin value record a skin load fills, the layout bitmap cache with the pack
// picture, the two icon strips and the pre-unpacked images, and the two
// bitmap buffers every image passes through.  File layouts: pack_format.h.
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "hmi/toolkit/packs/pack_format.h"

// One image of the skin value record.  Its handle is a file offset into the
// open pack, or, for a pre-unpacked image after a load, a layout bitmap
// handle into the cache (below).
struct gvm_skin_image {
    int16_t width = 0;
    int16_t height = 0;
    uint32_t handle = 0;
};

// The skin value record: GVM_SKIN_RECORD_SIZE bytes, rewritten by every
// load.  Images are named by their byte offset n (entry k of the layouts'
// skin bitmap table is offset 8k); outside the record they read as empty.
const uint8_t* gvm_hmi_skin_values();
gvm_skin_image gvm_hmi_skin_image(int offset);
// Writes one image into the record (a stand-in skin without a pack, as in
// tests); the next load rewrites it.
void gvm_hmi_put_skin_image(int offset, const gvm_skin_image& image);
uint32_t gvm_hmi_skin_u32(int offset);
int16_t gvm_hmi_skin_i16(int offset);

// "_%dx%d_H", larger side first, into a buffer of at least 10 bytes (cleared
// first); null for a null or shorter buffer.
char* gvm_hmi_format_resolution_suffix(int width, int height, char* buffer, size_t size);

// Results of opening the pack and loading a skin.
constexpr int GVM_SKIN_LOADED = 0;
constexpr int GVM_SKIN_NO_PACK = 1;
constexpr int GVM_SKIN_BAD_TAG = 2;
constexpr int GVM_SKIN_NO_ENTRY = 3;
constexpr int GVM_SKIN_NO_DEFAULT = 4;
constexpr int GVM_SKIN_BAD_DATA = 5;
// A result in words ("not a resource pack (format tag)"...).
const char* gvm_hmi_skin_load_words(int result);

// Opens "<folder>\RES<suffix>\BrenvoraNaviMain.dll" of the screen size
// unless a pack is open: 0 open, 1 missing (after the message box), 2 wrong
// format tag (closed again).
int gvm_hmi_open_resource_pack(const char* install_folder);
int gvm_hmi_resource_pack_is_open();
// Takes `file` (read from its start) as the open pack, its resolution folder
// `folder` (where the bitmap cache file is looked for): 0, or 2 for a wrong
// format tag (the file is closed).  The opening above ends here.
int gvm_hmi_adopt_resource_pack(FILE* file, const char* folder);
// 1 when the pack of the screen size is in the install folder.
int gvm_hmi_resource_pack_exists(const char* install_folder);
void gvm_hmi_close_resource_pack();
// A file of the open pack's resolution folder ("<folder>\RES<suffix>\name"),
// opened for reading; null without an open pack or file.
FILE* gvm_hmi_open_resolution_file(const char* name);
// Loads skin `skin_id` of orientation kind 1 (landscape) or 2 (portrait):
// the GVM_SKIN_* results.  3 and 4 close the pack; 5 leaves it open with a
// partial load the caller treats as not loaded.
int gvm_hmi_load_skin(const char* install_folder, int skin_id, int kind);
// Skin id minus 1 of the last load the layouts took (the version text).
int gvm_hmi_current_skin_index();
void gvm_hmi_set_current_skin_index(int index);
// Reads the packed record at `handle` of the open pack and inflates it into
// dst; the bytes unpacked, 0 when nothing could be read.
uint32_t gvm_hmi_read_packed_bitmap(uint32_t handle, uint8_t* dst, uint32_t capacity);

// The bitmap buffers: the unpacked half (0) and the packed half (1), each
// gvm_hmi_bitmap_buffer_size() bytes (declared in toolkit.h).
uint8_t* gvm_hmi_unpacked_half();
uint8_t* gvm_hmi_packed_half();
// Allocates both halves of `size` bytes each (what gvm_hmi_alloc_bitmap_
// buffers does with the display's size); 1 when both exist.
int gvm_hmi_alloc_bitmap_buffers_of(size_t size);

// Reading the open pack, shared by the skin load, the cache and the drawing.
// The packed record at `handle` into the packed half: its length when it is
// 1..limit and every byte came (`attempts` 2 retries each short read once
// after 10 ms), else 0.
uint32_t gvm_hmi_read_image_record(uint32_t handle, uint32_t limit, int attempts);
// The packed half's first `length` bytes as an image of `bytes` bytes into
// dst (inflated with the pack's image flag 1, copied with 0); true when the
// image came whole.
bool gvm_hmi_unpack_image(uint32_t length, uint8_t* dst, uint32_t bytes);
bool gvm_hmi_pack_read_at(uint64_t offset, void* dst, size_t size);

// Layout bitmap handles: a pre-unpacked image, an icon of a strip and the
// pack picture live in the layout bitmap cache and are named by a tag byte
// and their offset in the cache (the record's handles are 32 bits wide).
// Pictures in memory (memory_pictures.h) carry 0x6D in the same byte.
constexpr uint32_t GVM_LAYOUT_BITMAP_TAG = 0x6C000000u;
constexpr uint32_t GVM_LAYOUT_BITMAP_OFFSET_MASK = 0x00FFFFFFu;
constexpr size_t GVM_LAYOUT_CACHE_MAX = size_t{1} << 24;
inline bool gvm_hmi_is_layout_bitmap(uint32_t handle) {
    return (handle & ~GVM_LAYOUT_BITMAP_OFFSET_MASK) == GVM_LAYOUT_BITMAP_TAG;
}
// The layout bitmap of `bytes` bytes a handle names, null unless all of it
// lies in the filled part of the cache.
const uint8_t* gvm_hmi_layout_bitmap(uint32_t handle, size_t bytes);
// Bytes of the cache in use, and its capacity.
size_t gvm_hmi_layout_cache_fill();
size_t gvm_hmi_layout_cache_capacity();
// The icon i (0..132) of strip 1 or 2: its handle (0 without strip), and the
// strip's icon size.
uint32_t gvm_hmi_strip_icon(int strip, int index);
gvm_skin_image gvm_hmi_strip_icon_size(int strip);
// The pack picture of the last load (handle 0 without one).
gvm_skin_image gvm_hmi_pack_picture();
// Whether the last load took the pre-unpacked images from the cache file.
bool gvm_hmi_skin_from_cache_file();

// The load's steps on the cache (layout_bitmap_cache.cpp).  Capacity for the
// record's pre-unpacked images; 0 when it would pass GVM_LAYOUT_CACHE_MAX.
size_t gvm_hmi_layout_cache_needed();
bool gvm_hmi_prepare_layout_cache(size_t capacity);
bool gvm_hmi_load_picture_and_strips(const uint8_t* header, uint32_t picture_flag);
size_t gvm_hmi_unpack_layout_bitmaps(size_t start);
void gvm_hmi_add_layout_cache_fill(size_t bytes);
// Forgets the cache file's index read in this run (closing the pack).
void gvm_hmi_forget_bitmap_cache_index();
// Replaces the handle of the record's image at `offset` (the cache does it
// for the pre-unpacked images).
void gvm_hmi_set_skin_handle(int offset, uint32_t handle);
