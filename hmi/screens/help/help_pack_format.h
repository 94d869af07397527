#pragma once
// The help pack "NaviHelp_<skin>.dll" of a resolution folder, byte by byte
// (little-endian; offsets from the start of the file unless told).  The
// reader (help_pack.cpp) and the builder (tools/packbuild) share these.
//
//   header (40)   file_size, "NAVI", page table and count, element table and
//                 count, text table and count, image table and count (u32)
//   page (60)     u16 page id, u16 element count, u32 first element, u32
//                 background picture, 48 reserved
//   element (88)  i16 rect[4] (inclusive), u8 element id, u8 type, u16
//                 action, u32 argument, 32 reserved, then 40 bytes by type
//   text (1024)   UTF-16, at most 511 units and a terminator
//   image (92)    u32 data offset (from the image table), u32 packed size,
//                 u16 width, u16 height, 80 reserved; the data is a zlib
//                 stream of width x height pixels {u8 alpha; u16 RGB565}
#include <cstddef>
#include <cstdint>

constexpr char GVM_HELP_PACK_NAME[] = "NaviHelp";
constexpr char GVM_HELP_PACK_TAG[4] = {'N', 'A', 'V', 'I'};

constexpr size_t GVM_HELP_HEADER_SIZE = 40;
constexpr size_t GVM_HELP_HDR_FILE_SIZE = 0;
constexpr size_t GVM_HELP_HDR_TAG = 4;
constexpr size_t GVM_HELP_HDR_PAGE_TABLE = 8;
constexpr size_t GVM_HELP_HDR_PAGE_COUNT = 12;
constexpr size_t GVM_HELP_HDR_ELEMENT_TABLE = 16;
constexpr size_t GVM_HELP_HDR_ELEMENT_COUNT = 20;
constexpr size_t GVM_HELP_HDR_TEXT_TABLE = 24;
constexpr size_t GVM_HELP_HDR_TEXT_COUNT = 28;
constexpr size_t GVM_HELP_HDR_IMAGE_TABLE = 32;
constexpr size_t GVM_HELP_HDR_IMAGE_COUNT = 36;

constexpr size_t GVM_HELP_PAGE_SIZE = 60;
constexpr size_t GVM_HELP_PAGE_ID = 0;
constexpr size_t GVM_HELP_PAGE_ELEMENT_COUNT = 2;
constexpr size_t GVM_HELP_PAGE_FIRST_ELEMENT = 4;
constexpr size_t GVM_HELP_PAGE_BACKGROUND = 8;

constexpr size_t GVM_HELP_ELEMENT_SIZE = 88;
constexpr size_t GVM_HELP_EL_RECT = 0;
constexpr size_t GVM_HELP_EL_ID = 8;
constexpr size_t GVM_HELP_EL_TYPE = 9;
constexpr size_t GVM_HELP_EL_ACTION = 10;
constexpr size_t GVM_HELP_EL_ARGUMENT = 12;
// Types 1 and 2.
constexpr size_t GVM_HELP_EL_IMAGES = 48;  // u32 x 4: normal, pressed, focused, disabled
// Type 1.
constexpr size_t GVM_HELP_EL1_STATE = 64;
constexpr size_t GVM_HELP_EL1_POPUP = 65;
// Type 2.
constexpr size_t GVM_HELP_EL2_TEXT = 64;
constexpr size_t GVM_HELP_EL2_COLOUR = 68;
constexpr size_t GVM_HELP_EL2_STATE = 72;
constexpr size_t GVM_HELP_EL2_VERSION = 73;
constexpr size_t GVM_HELP_EL2_SIZE = 74;
// Type 3.
constexpr size_t GVM_HELP_EL3_BOX_IMAGE = 48;
constexpr size_t GVM_HELP_EL3_TEXT = 52;
constexpr size_t GVM_HELP_EL3_COLOUR = 56;
constexpr size_t GVM_HELP_EL3_TEXT_BOX = 60;  // u16 x 4: left, top offsets, width, height
constexpr size_t GVM_HELP_EL3_SIZE = 68;

constexpr size_t GVM_HELP_TEXT_SIZE = 1024;
constexpr int GVM_HELP_TEXT_UNITS = 511;

constexpr size_t GVM_HELP_IMAGE_SIZE = 92;
constexpr size_t GVM_HELP_IMG_DATA_OFFSET = 0;
constexpr size_t GVM_HELP_IMG_PACKED_SIZE = 4;
constexpr size_t GVM_HELP_IMG_WIDTH = 8;
constexpr size_t GVM_HELP_IMG_HEIGHT = 10;

// Element types and actions.
constexpr uint8_t GVM_HELP_PICTURE_BUTTON = 1;
constexpr uint8_t GVM_HELP_TEXT_BUTTON = 2;
constexpr uint8_t GVM_HELP_POPUP_BOX = 3;
constexpr uint16_t GVM_HELP_ACTION_CLOSE = 1;
constexpr uint16_t GVM_HELP_ACTION_PAGE = 2;
constexpr uint16_t GVM_HELP_ACTION_MAP = 3;
constexpr uint16_t GVM_HELP_ACTION_DEMO = 4;
// Stored initial states of types 1 and 2 (0 normal).
constexpr uint8_t GVM_HELP_STORED_FOCUSED = 1;
constexpr uint8_t GVM_HELP_STORED_DISABLED = 2;
constexpr uint8_t GVM_HELP_STORED_PRESSED = 3;
// A pop-up id of 200 or more names none; element id 255 is none.
constexpr uint8_t GVM_HELP_NO_POPUP = 200;
constexpr uint8_t GVM_HELP_NO_ELEMENT_ID = 255;
// Text size bytes with a size code of their own (every other byte: code 1).
constexpr uint8_t GVM_HELP_SIZE_MEDIUM = 7;  // code 2
constexpr uint8_t GVM_HELP_SIZE_LARGE = 8;   // code 3

// Elements a page hands the viewer at most.
constexpr int GVM_HELP_MAX_ELEMENTS = 200;

// Open results besides 0 and the errno of a failed call.
constexpr int GVM_HELP_NOT_A_PACK = 3;
// Page load results.
constexpr int GVM_HELP_LOAD_NO_PACK = 1;
constexpr int GVM_HELP_LOAD_NO_PAGE = 3;
