#pragma once
// The resource pack "BrenvoraNaviMain.dll" and the bitmap cache file
// "GuiBitmap.dll" of a resolution folder (little-endian), shared by their
// reader (resource_pack.cpp, layout_bitmap_cache.cpp) and their builder
// (tools/packbuild).
//
//   header        156 bytes: u32 format tag at 44; picture table: u32 byte
//                 size at 60, u32 file offset at 68, u32 base added to its
//                 entries' offsets at 100, u32 compression flag of the pack
//                 picture at 104; skin table: u32 entry count at 84, u32 file
//                 offset at 88; u32 compression flag of every packed image
//                 record at 120; icon strip 1: u32 byte size at 124, u32 file
//                 offset at 132, i16 icon width and height at 136 and 138;
//                 icon strip 2 likewise at 140, 148, 152 and 154.  Bytes not
//                 named are not used.
//   picture table entries of 8 bytes {i16 width; i16 height; u32 offset}; only
//                 the first (the pack picture) is read
//   skin entry    52 bytes: u32 orientation kind at 0 (1 landscape, 2
//                 portrait), u32 skin id at 4 (0 the kind's default skin),
//                 u32 file offset of its value block at 48
//   value block   the skin's images and values: the chosen skin's first 25384
//                 bytes become bytes 8.. of the skin value record, the
//                 default skin's first 8 bytes its bytes 0..7
//   skin image    8 bytes of the record {i16 width; i16 height; u32 handle};
//                 the handle is the file offset of a packed image record
//                 (0 none)
//   packed image  u32 length, then length bytes: one zlib stream (flag 1) or
//                 the layout bitmap itself (flag 0)
//   layout bitmap width x height pixels of 3 bytes, rows top-down: u8 alpha
//                 0..31, u16 RGB565 colour
//   icon strip    133 icons of one size, raw layout bitmaps one after another
//
// The cache file starts with 4 index entries of 16 bytes {u32 skin id (-1
// free); u32 bitmap count; u32 data size; u32 file offset}; at the offset
// stand the count u32 byte sizes of the pre-unpacked images in list order,
// then their layout bitmaps as the loader lays them into its cache.
#include <array>
#include <cstddef>
#include <cstdint>

inline constexpr char GVM_PACK_FILE_NAME[] = "BrenvoraNaviMain.dll";
inline constexpr char GVM_BITMAP_CACHE_FILE_NAME[] = "GuiBitmap.dll";

constexpr uint32_t GVM_PACK_TAG = 200709011;
constexpr size_t GVM_PACK_OPEN_HEADER_SIZE = 48;  // what opening reads: through the tag
constexpr size_t GVM_PACK_HEADER_SIZE = 156;

constexpr size_t GVM_PACK_TAG_AT = 44;
constexpr size_t GVM_PACK_PICTURE_TABLE_SIZE_AT = 60;
constexpr size_t GVM_PACK_PICTURE_TABLE_AT = 68;
constexpr size_t GVM_PACK_SKIN_COUNT_AT = 84;
constexpr size_t GVM_PACK_SKIN_TABLE_AT = 88;
constexpr size_t GVM_PACK_PICTURE_BASE_AT = 100;
constexpr size_t GVM_PACK_PICTURE_FLAG_AT = 104;
constexpr size_t GVM_PACK_IMAGE_FLAG_AT = 120;

// The two icon strips' header fields.
struct gvm_pack_strip_fields {
    size_t size_at, offset_at, width_at, height_at;
};
constexpr gvm_pack_strip_fields GVM_PACK_STRIP_FIELDS[2] = {{124, 132, 136, 138}, {140, 148, 152, 154}};

constexpr size_t GVM_PACK_PICTURE_ENTRY_SIZE = 8;
constexpr size_t GVM_PACK_SKIN_ENTRY_SIZE = 52;
constexpr size_t GVM_PACK_SKIN_KIND_AT = 0;
constexpr size_t GVM_PACK_SKIN_ID_AT = 4;
constexpr size_t GVM_PACK_SKIN_BLOCK_AT = 48;

constexpr uint32_t GVM_SKIN_KIND_LANDSCAPE = 1;
constexpr uint32_t GVM_SKIN_KIND_PORTRAIT = 2;
constexpr uint32_t GVM_SKIN_DEFAULT_ID = 0;

constexpr uint32_t GVM_PACK_RAW = 0;
constexpr uint32_t GVM_PACK_ZLIB = 1;

constexpr size_t GVM_SKIN_RECORD_SIZE = 25392;
constexpr size_t GVM_SKIN_DEFAULT_BYTES = 8;  // record bytes 0..7, from the default block
constexpr size_t GVM_SKIN_BLOCK_BYTES = GVM_SKIN_RECORD_SIZE - GVM_SKIN_DEFAULT_BYTES;
constexpr size_t GVM_SKIN_IMAGE_SIZE = 8;

constexpr int GVM_STRIP_ICONS = 133;
// Room at the front of the layout bitmap cache for the pack picture and the
// two strips together.
constexpr size_t GVM_PICTURE_ROOM = 354436;

constexpr size_t GVM_BITMAP_CACHE_ENTRIES = 4;
constexpr size_t GVM_BITMAP_CACHE_ENTRY_SIZE = 16;
constexpr size_t GVM_BITMAP_CACHE_INDEX_SIZE = GVM_BITMAP_CACHE_ENTRIES * GVM_BITMAP_CACHE_ENTRY_SIZE;
constexpr uint32_t GVM_BITMAP_CACHE_FREE = 0xFFFFFFFFu;

// The images unpacked once per skin into the layout bitmap cache, by record
// offset, in the cache's order.
constexpr size_t GVM_PREUNPACKED_COUNT = 111;

namespace gvm_pack_detail {
struct run {
    uint16_t first;
    uint16_t count;
};
// Runs of skin images 8 bytes apart.
constexpr run k_preunpacked_runs[] = {{4608, 5},  {4800, 1},  {4848, 3},  {5064, 34}, {5352, 1},  {25144, 3},
                                      {11280, 3}, {11312, 1}, {20032, 3}, {11320, 1}, {17360, 2}, {15000, 14},
                                      {7000, 1},  {13616, 1}, {13568, 1}, {11600, 1}, {11784, 1}, {7032, 1},
                                      {16576, 1}, {16608, 1}, {11352, 6}, {11432, 4}, {11400, 4}, {18864, 6},
                                      {18776, 4}, {18920, 3}, {18840, 3}, {18952, 1}, {20088, 1}};

constexpr std::array<uint16_t, GVM_PREUNPACKED_COUNT> preunpacked() {
    std::array<uint16_t, GVM_PREUNPACKED_COUNT> out{};
    size_t n = 0;
    for (const run& r : k_preunpacked_runs)
        for (uint16_t i = 0; i < r.count; ++i) out[n++] = static_cast<uint16_t>(r.first + 8 * i);
    return out;
}

constexpr size_t run_total() {
    size_t n = 0;
    for (const run& r : k_preunpacked_runs) n += r.count;
    return n;
}
static_assert(run_total() == GVM_PREUNPACKED_COUNT);
}  // namespace gvm_pack_detail

inline constexpr std::array<uint16_t, GVM_PREUNPACKED_COUNT> GVM_PREUNPACKED_IMAGES = gvm_pack_detail::preunpacked();

// The on-screen keyboard's images by record offset.  A key's images are a
// triple (normal, focused, pressed) of neighbouring images unless noted.
constexpr int GVM_KB_IMAGE_BACKGROUND = 18240;
// Function keys 0..6: method, clear, space, backspace, keyboard shown or
// hidden, no action (one image), OK (four: normal, focused, pressed,
// disabled).
constexpr int GVM_KB_IMAGE_FUNCTIONS[7] = {11928, 11904, 11952, 11208, 16584, 19880, 17296};
// The method key's sets: handwriting, letters, digits and symbols, strokes.
constexpr int GVM_KB_IMAGE_METHOD_SETS[4] = {11928, 10400, 2856, 2880};
constexpr int GVM_KB_IMAGE_WIDE_BACKSPACE = 17328;
constexpr int GVM_KB_IMAGE_KEYBOARD_SHOWN = 16584;
constexpr int GVM_KB_IMAGE_KEYBOARD_HIDDEN = 2904;
// Letters A..Z, then digits 0..9 and the 16 symbols, a triple each (24
// bytes apart).
constexpr int GVM_KB_IMAGE_LETTERS = 5536;
constexpr int GVM_KB_IMAGE_DIGITS = 12800;
constexpr int GVM_KB_IMAGE_SYMBOLS = 13040;
// Candidate keys: normal, then the focused and pressed face.
constexpr int GVM_KB_IMAGE_CANDIDATE = 11792;
constexpr int GVM_KB_IMAGE_STROKE_DECORATION = 4776;
constexpr int GVM_KB_IMAGE_STROKE_AREA = 4768;  // the box of the typed strokes
constexpr int GVM_KB_IMAGE_STROKE_KEYS = 4648;  // five triples
constexpr int GVM_KB_IMAGE_STROKE_KEY_STEP = 24;
constexpr int GVM_KB_IMAGE_STROKE_CANDIDATE = 4784;
constexpr int GVM_KB_IMAGE_PREVIOUS_PAGE = 12624;  // four images each
constexpr int GVM_KB_IMAGE_NEXT_PAGE = 12656;
constexpr int GVM_KB_IMAGE_TYPED_STROKES = 4808;  // one image per stroke kind
static_assert(GVM_KB_IMAGE_SYMBOLS == GVM_KB_IMAGE_DIGITS + 10 * 24);

// The name input's images: OK and Back (normal, pressed, focused,
// disabled), its backspace key (normal and disabled, pressed, focused) and
// its title bar.
constexpr int GVM_NAME_INPUT_IMAGE_OK = 11144;
constexpr int GVM_NAME_INPUT_IMAGE_BACK = 11176;
constexpr int GVM_NAME_INPUT_IMAGE_BACKSPACE = 11208;
constexpr int GVM_NAME_INPUT_IMAGE_TITLE = 17696;
