#pragma once
// The keypad dictionary file "tatotblx.pak" (little-endian), shared by its
// reader (keypad_dictionary.cpp) and its builder (tools/dictbuild).
//
//   header    32 bytes: "MKFPV1" zero-terminated at 0, u32 entry count at 8,
//             u32 offset and u32 size of the five-stroke section at 12 and 16
//             (0 and 0 when the file carries none)
//   entries   88 bytes each from 32, sorted by key (signed): u32 key (the
//             district code) at 0, the district name at 4 (UTF-16, up to
//             31 units and a terminator, for the tools only), u32 block
//             offset at 68
//   block     32-byte header "MKFTL2" at 0, u16 index count at 8, u16 record
//             size at 10; the index records (sorted by character) from 32;
//             the data area after them
//   record    u32 data offset (from the data area) at 0, u16 first character
//             at 4, u16 offset-table position k at 6, u16 pair count at 8
//   data run  u16 units: the pairs {second, third character} sorted; from
//             unit 2k one u16 per pair, the start of its list of fourth
//             characters relative to the list area; the list area from
//             2k + pairs (+1 when the pair count is odd), each list
//             zero-terminated
//   strokes   "MKFSTK" zero-padded to 8 bytes, u32 record count, u32
//             character count, the 10-byte records {code of up to 5 letters
//             and zeros, 6 bytes; u16 first character index; u16 count}
//             sorted by code, the characters (u16), then the notice of the
//             table's source as UTF-8 text to the end of the section
#include <cstddef>
#include <cstdint>

#include "engine/base/byte_order.h"

inline constexpr char GVM_DICT_FILE_NAME[] = "tatotblx.pak";
inline constexpr char GVM_DICT_FILE_TAG[] = "MKFPV1";
inline constexpr char GVM_DICT_BLOCK_TAG[] = "MKFTL2";
inline constexpr char GVM_DICT_STROKE_TAG[] = "MKFSTK";

constexpr size_t GVM_DICT_HEADER_SIZE = 32;
constexpr size_t GVM_DICT_ENTRY_COUNT_AT = 8;
constexpr size_t GVM_DICT_STROKE_OFFSET_AT = 12;
constexpr size_t GVM_DICT_STROKE_SIZE_AT = 16;

constexpr size_t GVM_DICT_ENTRY_SIZE = 88;
constexpr size_t GVM_DICT_ENTRY_KEY_AT = 0;
constexpr size_t GVM_DICT_ENTRY_NAME_AT = 4;
constexpr size_t GVM_DICT_ENTRY_NAME_UNITS = 32;
constexpr size_t GVM_DICT_ENTRY_BLOCK_AT = 68;

constexpr size_t GVM_DICT_BLOCK_HEADER_SIZE = 32;
constexpr size_t GVM_DICT_INDEX_COUNT_AT = 8;
constexpr size_t GVM_DICT_RECORD_SIZE_AT = 10;
constexpr uint16_t GVM_DICT_RECORD_SIZE = 12;
constexpr size_t GVM_DICT_RECORD_DATA_AT = 0;
constexpr size_t GVM_DICT_RECORD_CHAR_AT = 4;
constexpr size_t GVM_DICT_RECORD_TABLE_AT = 6;
constexpr size_t GVM_DICT_RECORD_PAIRS_AT = 8;

// What the reader holds of one block: the index and one data run.
constexpr size_t GVM_DICT_INDEX_BYTES_MAX = 131072;
constexpr size_t GVM_DICT_RUN_BYTES_MAX = 262144;
// Items of a one-character lookup.
constexpr size_t GVM_DICT_ONE_CHAR_ITEMS_MAX = 21000;

constexpr size_t GVM_DICT_STROKE_HEADER_SIZE = 16;
constexpr size_t GVM_DICT_STROKE_RECORDS_AT = 8;
constexpr size_t GVM_DICT_STROKE_CHARS_AT = 12;
constexpr size_t GVM_DICT_STROKE_RECORD_SIZE = 10;
constexpr size_t GVM_DICT_STROKE_CODE_SIZE = 6;
constexpr size_t GVM_DICT_STROKE_LETTERS_MAX = 5;
constexpr size_t GVM_DICT_STROKE_SECTION_MAX = 1 << 20;
// Horizontal, vertical, left-falling, dot, turning.
inline constexpr char GVM_DICT_STROKE_LETTERS[] = "hijkl";

// The list area of a data run: after the offset table at 2k.
constexpr size_t gvm_dict_list_area(size_t k, size_t pairs) { return 2 * k + pairs + (pairs & 1); }
