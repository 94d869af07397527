#pragma once
// Junction pictures: the junction picture table of a parcel (block type 8)
// lists, per junction of its level-1 road network, picture entries keyed by
// the road id of the link taken after the junction.  An entry leads to a
// picture index record of the image index (image_sets.h), which names per
// display mode a background and, through the entry's arrow variant, an
// arrow picture drawn over it.
//
// Junction entry, 16 bytes (entries 1 to the count; 0 unused): u32 picture
// index record; i8 picture entry count; u8 junction byte; 2 bytes; i32
// first picture entry (negative: none); 4 bytes.  Picture entry, 16 bytes,
// in the table after the junction entries: i32 name offset (from the start
// of the block's data set, UTF-16, zero-terminated; 0 or less none); u32
// picture key; i32 arrow variant code (its low byte is compared); u32 name
// id.
//
// Picture index record, 20 bytes at picture area + 20 n: u32 picture number
// (record 0: the default variant value); u8 link flag; i8 key-picture
// count; i16 arrow variant count (1 to 15 used); u32 background list; u32
// arrow variant list (both relative to the picture area); u32 linked
// record.  Key-picture entry {u32 picture id; u32 display-mode key}; arrow
// variant entry {u32 code | bits << 8 | value << 16; u32 name id; u32 arrow
// list}.  Picture name entry, 24 bytes at name area + 24 id: u32; u32 text
// offset (relative to the name area); u16 text bytes; u16 auxiliary value;
// 12 bytes.
#include <cstdint>

#include "engine/render/junction/image_sets.h"

// At most this many picture entries of a junction are examined.
constexpr int32_t GVM_MD_JUNCTION_ENTRIES = 16;
constexpr int32_t GVM_MD_JUNCTION_ENTRY_SIZE = 16;
constexpr int32_t GVM_MD_PICTURE_RECORD_SIZE = 20;
constexpr int32_t GVM_MD_ARROW_VARIANT_SIZE = 12;
constexpr int32_t GVM_MD_PICTURE_NAME_SIZE = 24;
constexpr int32_t GVM_MD_ARROW_VARIANTS_MAX = 15;

// The integrity words of a junction picture record: its record index plus
// these, written by gvm_md_get_junction_picture and tested by the load and
// name routines, so that a record not filled there (or changed since) is
// refused.  Word 2 also names the record's photograph to the JPEG decoder.
constexpr uint32_t GVM_MD_JP_INTEGRITY1 = 0x3C5A1E77u;
constexpr uint32_t GVM_MD_JP_INTEGRITY2 = 0x5E0B4000u;
constexpr uint32_t GVM_MD_JP_INTEGRITY3 = 0x71D2A9C3u;

// Background and arrow, the kinds of gvm_md_load_junction_image.
constexpr int32_t GVM_MD_JP_BACKGROUND = 1;
constexpr int32_t GVM_MD_JP_ARROW = 2;

struct gvm_md_junction_picture {
    uint32_t record_index;
    uint32_t picture_number;
    int8_t key_count;
    uint8_t junction_byte;
    int16_t arrow_variant_code;
    int8_t keys[8];
    uint32_t name_id;
    uint32_t arrow_ids[8];
    uint32_t background_ids[8];
    uint32_t integrity2;
    uint32_t integrity3;
    uint32_t integrity1;
    char16_t name[128];
    uint8_t variant_bits_a;  // bits 8-11 of the chosen variant's first word
    uint8_t variant_bits_b;  // bits 12-13 in bits 0-1, bits 14-15 in bits 4-5
    uint16_t variant_value;  // bits 16-31; 0 with bits 14-15 = 1: the default variant value
};
static_assert(sizeof(gvm_md_junction_picture) == 360);

struct gvm_md_picture_name {
    char16_t text[128];  // at most 254 bytes copied, zero-terminated
    uint32_t zero;
    uint32_t name_id;
    uint16_t aux;
    uint8_t rest[18];
};
static_assert(sizeof(gvm_md_picture_name) == 284);

// The picture keys of a junction in entry order (*count: capacity in,
// count out): 0, 204, 205, 208, 210 or the block's code.
uint32_t gvm_md_list_junction_picture_keys(uint32_t parcel_id, int32_t junction, int32_t* count, uint32_t* keys);
uint32_t gvm_md_get_junction_picture(uint32_t parcel_id, int32_t junction, uint32_t key, gvm_md_junction_picture* out);
// Loads the background (kind 1) or arrow (kind 2) of a display-mode key.
uint32_t gvm_md_load_junction_image(const gvm_md_junction_picture* r, int32_t display_key, int32_t kind,
                                    gvm_md_image_descriptor* d);
uint32_t gvm_md_get_junction_picture_name(const gvm_md_junction_picture* r, gvm_md_picture_name* out);
uint32_t gvm_md_read_picture_name(int32_t name_id, gvm_md_picture_name* out);
