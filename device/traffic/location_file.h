#pragma once
// The traffic location file: the road geometry of every traffic location,
// grouped by parcel, that the overlay reads per parcel through the block
// cache.  This header is the one description of the layout, shared by the
// overlay (location_file.cpp) and the data builder (tools/trafficbuild);
// every field is read and written through engine/base/byte_order.h.
//
//   header (232 bytes)   magic, bounds, style records, parcel entries,
//                        location records and points (offsets below)
//   style records        12 bytes each: u16 road kind the builder drew
//                        them from, byte 10 the side flag, the rest zero
//   parcel entries       16 bytes each, sorted by parcel id; parcels of
//                        map levels 1 to 4
//   location records     36 bytes each; those of one parcel entry are
//                        contiguous, sorted by level-1 parcel id, then
//                        location id
//   points               8 bytes each (i32 x, i32 y map units); those of
//                        one parcel entry are contiguous
//
// A parcel entry of level L holds the locations of every level-1 parcel
// inside it whose minimum scale class is at most 5 - L, so a view reads the
// block of the level its scale class names (class 4: level 1 ... class 1:
// level 4) and finds there every location it may draw.
#include <cstdint>

#include "engine/base/byte_order.h"

constexpr uint32_t GVM_TMC_LOCATION_MAGIC = 0x993325u;
constexpr int32_t GVM_TMC_HEADER_SIZE = 232;
// The word at 152 must be above 0: the builder writes the format version.
constexpr uint32_t GVM_TMC_LOCATION_VERSION = 1;

// Header fields (byte offsets).
enum : int32_t {
    GVM_TMC_AT_MAGIC = 0,
    GVM_TMC_AT_BOUNDS = 108,  // i32 x0, y0, x1, y1
    GVM_TMC_AT_STYLE_COUNT = 144,
    GVM_TMC_AT_STYLE_OFFSET = 148,
    GVM_TMC_AT_VERSION = 152,
    GVM_TMC_AT_PARCEL_COUNT = 160,
    GVM_TMC_AT_PARCEL_OFFSET = 164,
    GVM_TMC_AT_RECORD_OFFSET = 220,
    GVM_TMC_AT_POINT_OFFSET = 228,
};

constexpr int32_t GVM_TMC_PARCEL_ENTRY_SIZE = 16;
constexpr int32_t GVM_TMC_LOCATION_RECORD_SIZE = 36;
constexpr int32_t GVM_TMC_POINT_SIZE = 8;
constexpr int32_t GVM_TMC_STYLE_RECORD_SIZE = 12;
constexpr int32_t GVM_TMC_STYLE_AT_KIND = 0;
constexpr int32_t GVM_TMC_STYLE_AT_SIDE = 10;
// The inline area of the overlay state: the parcel index, and the style
// records behind it when both fit.
constexpr int32_t GVM_TMC_INLINE_AREA = 98304;

// Location block of a parcel (block type 12): a 16-byte head {u32 address of
// its location records, u32 address of its points, u32 record count, u32
// point count}, then the records, then the points.  In memory the two
// addresses are kept as offsets from the block's start (the head's words
// are 32 bits wide).
constexpr int32_t GVM_TMC_BLOCK_HEAD_SIZE = 16;
constexpr int64_t gvm_tmc_block_bytes(int64_t records, int64_t points) {
    return (points + 2) * GVM_TMC_POINT_SIZE + records * GVM_TMC_LOCATION_RECORD_SIZE;
}

struct gvm_tmc_parcel_entry {
    uint32_t parcel_id;
    uint32_t first_point;
    uint32_t first_record;
    uint16_t point_count;
    uint16_t record_count;
};

inline gvm_tmc_parcel_entry gvm_tmc_read_parcel_entry(const uint8_t* p16) {
    return {gvm_get_u32(p16), gvm_get_u32(p16 + 4), gvm_get_u32(p16 + 8), gvm_get_u16(p16 + 12), gvm_get_u16(p16 + 14)};
}
inline void gvm_tmc_write_parcel_entry(uint8_t* p16, const gvm_tmc_parcel_entry& e) {
    gvm_put_u32(p16, e.parcel_id);
    gvm_put_u32(p16 + 4, e.first_point);
    gvm_put_u32(p16 + 8, e.first_record);
    gvm_put_u16(p16 + 12, e.point_count);
    gvm_put_u16(p16 + 14, e.record_count);
}

struct gvm_tmc_location_record {
    uint32_t location_id;
    uint32_t parcel_id;  // level 1
    int32_t x0, y0, x1, y1;
    uint32_t first_point;  // in the file: of the parcel entry's points; in a block: of the block's
    int16_t point_count;
    int16_t style_index;
    int8_t min_scale_class;  // 1..4: drawn in views of this class and above
};

inline gvm_tmc_location_record gvm_tmc_read_location_record(const uint8_t* p36) {
    gvm_tmc_location_record r{};
    r.location_id = gvm_get_u32(p36);
    r.parcel_id = gvm_get_u32(p36 + 4);
    r.x0 = gvm_get_i32(p36 + 8);
    r.y0 = gvm_get_i32(p36 + 12);
    r.x1 = gvm_get_i32(p36 + 16);
    r.y1 = gvm_get_i32(p36 + 20);
    r.first_point = gvm_get_u32(p36 + 24);
    r.point_count = gvm_get_i16(p36 + 28);
    r.style_index = gvm_get_i16(p36 + 30);
    r.min_scale_class = static_cast<int8_t>(p36[34]);
    return r;
}
inline void gvm_tmc_write_location_record(uint8_t* p36, const gvm_tmc_location_record& r) {
    gvm_put_u32(p36, r.location_id);
    gvm_put_u32(p36 + 4, r.parcel_id);
    gvm_put_u32(p36 + 8, static_cast<uint32_t>(r.x0));
    gvm_put_u32(p36 + 12, static_cast<uint32_t>(r.y0));
    gvm_put_u32(p36 + 16, static_cast<uint32_t>(r.x1));
    gvm_put_u32(p36 + 20, static_cast<uint32_t>(r.y1));
    gvm_put_u32(p36 + 24, r.first_point);
    gvm_put_u16(p36 + 28, static_cast<uint16_t>(r.point_count));
    gvm_put_u16(p36 + 30, static_cast<uint16_t>(r.style_index));
    p36[32] = 0;
    p36[33] = 0;
    p36[34] = static_cast<uint8_t>(r.min_scale_class);
    p36[35] = 0;
}
