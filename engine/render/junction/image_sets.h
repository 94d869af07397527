#pragma once
// Image sets: the raster pictures of junction views (backgrounds, arrows,
// photographs), one file per picture-area size, chosen from the image index
// of the map data set.  The open set lives in the map database's state
// (gvm_mdb_image_state); these routines open it and load one picture by id
// into the caller's buffer.
//
// Image index (little-endian, absolute offsets): bytes 64-103 hold ten u32
// header words: 0, 1 kept; 2 size table offset (below 1: no sets); 3 its
// entry count; 4 display-mode key table offset; 5 key count; 6 picture area
// offset; 7 kept; 8 name area offset; 9 kept.  A size entry is {set id,
// width, height}, a key entry {key value, two words kept}, 12 bytes each.
// Image set file "NAVIIMG%02d.BRV" (alternate "NAVIIMG%02dS.BRV"): 24-byte
// image records, record 0 the header (its u32 at 16 the scramble key).
#include <cstdint>

// Codes of the image and junction-picture routines (the map database's).
enum : uint32_t {
    GVM_IMG_OK = 0,
    GVM_IMG_TOO_MANY = 204,
    GVM_IMG_ABSENT = 205,
    GVM_IMG_NO_MEMORY = 208,
    GVM_IMG_UNPACK_FAILED = 209,
    GVM_IMG_BAD_ARGUMENT = 210,
    GVM_IMG_LOCK_BUSY = 212,
};

constexpr int32_t GVM_IMG_RECORD_SIZE = 24;
constexpr int32_t GVM_IMG_INDEX_HEADER_OFFSET = 64;
constexpr int32_t GVM_IMG_SIZE_ENTRY_SIZE = 12;
constexpr int32_t GVM_IMG_KEY_ENTRY_SIZE = 12;
// Header word indexes.
enum : int32_t {
    GVM_IMG_HDR_SIZE_TABLE = 2,
    GVM_IMG_HDR_SIZE_COUNT = 3,
    GVM_IMG_HDR_KEY_TABLE = 4,
    GVM_IMG_HDR_KEY_COUNT = 5,
    GVM_IMG_HDR_PICTURE_AREA = 6,
    GVM_IMG_HDR_NAME_AREA = 8,
};
// The default variant value when the index has no picture area.
constexpr uint32_t GVM_IMG_DEFAULT_VARIANT = 120;
// Storage byte of photographs (stored JPEG data); 0 is zlib.
constexpr uint8_t GVM_IMG_STORED_JPEG = 1;

// One image record as read.
struct gvm_md_image_record {
    int16_t width;
    int16_t height;
    uint32_t key_colour;  // 0x00BBGGRR, drawn as transparent
    uint32_t data_offset;
    uint8_t storage;       // 0 zlib, else stored (and scrambled when the set has a key)
    uint32_t stored_size;  // 24 bits
    uint32_t unpacked_size;
    int16_t aux1;
    int16_t aux2;
};

// The caller's record that receives one picture.
struct gvm_md_image_descriptor {
    int16_t width;
    int16_t height;
    uint8_t* buffer;  // the caller's
    int32_t buffer_size;
    uint32_t key_colour;
    uint32_t unpacked_size;
    uint32_t picture_number;
    int16_t aux1;
    int16_t aux2;
    uint16_t storage;
};

// Selects and opens the image set of a picture area: 0, 205 or 210.
uint32_t gvm_md_open_image_file(int32_t width, int32_t height);
// Why the last open refused the image index ("" when it did not): the
// index file's name and the table of its header that runs past its end.
const char* gvm_md_image_index_problem();
// "NAVIIMG%02d.BRV", or with alternate 1 "NAVIIMG%02dS.BRV"; out holds at
// least 16 bytes.  A set id outside 0 to 99 writes an empty name.
void gvm_md_image_file_name(int32_t set_id, char* out, uint32_t alternate);
uint32_t gvm_md_read_image_record(int32_t picture_id, gvm_md_image_record* out);
// Loads picture `picture_id` into d (buffer and buffer size set by the
// caller): 0, 205, 208, 209 or 210.
uint32_t gvm_md_load_image(int32_t picture_id, gvm_md_image_descriptor* d);
void gvm_md_descramble_image(uint32_t key, uint8_t* data, int32_t length);
