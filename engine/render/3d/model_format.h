#pragma once
// The layouts of the 3D model data that the file leaves to this system,
// shared by the reader (model_data, the model drawing) and the map builder
// (tools/mapbuild/lib/models).  Where the sets live and the texture set's
// header are in engine/mapdb/blocks/model_table.h.
//
// Model entry (80 bytes, block type 10): u32 geometry set id @0, u32 second
// set id @4, u32 texture set id @8, i32 x @12, i32 y @16, i16 detail level
// @28, i32 x0, y0, x1, y1 @32 (the model's rectangle); the other bytes are
// zero.
//
// Geometry set (kind 21), offsets from the set's start:
//   header (20 bytes): i16 group count, u16 0, u32 vertex count, u32 group
//     table offset, u32 index array offset, u32 vertex array offset
//   group (8 bytes): i16 unused, i16 texture slot (0-based, negative: none),
//     i16 index count, i16 first index (into the u16 index array)
//   vertex (32 bytes): x, y, z in 16.16 metres at 0 (x east, y north, z up,
//     from the model's position), s, t in 16.16 at 24; bytes 12..23 zero
// Second set (kind 22): opaque bytes.
// Texture record (a texture part, 16 bytes): u16 pixel format, u16 width,
//   u16 height, u16 0, u32 size of the pixels in bytes, u32 offset of the
//   pixels from the record's start.
#include <cstddef>
#include <cstdint>

#include "engine/base/byte_order.h"
#include "engine/mapdb/blocks/model_table.h"

constexpr size_t GVM_3D_GEOMETRY_HEADER_SIZE = 20;
constexpr size_t GVM_3D_GROUP_SIZE = 8;
constexpr size_t GVM_3D_VERTEX_SIZE = 32;
constexpr size_t GVM_3D_VERTEX_TEX_OFFSET = 24;
constexpr size_t GVM_3D_TEXTURE_RECORD_SIZE = 16;
// Vertices one model may have on either pipeline (the buffer objects' and
// the 16-bit indices' reach).
constexpr uint32_t GVM_3D_MAX_VERTICES = 65536;

// Texture pixel formats.
enum : uint16_t {
    GVM_3D_TEX_RGB = 0,
    GVM_3D_TEX_RGBA = 1,
    GVM_3D_TEX_RGB565 = 2,
    GVM_3D_TEX_FORMAT3 = 3,  // counted at 3 bytes a pixel, not uploaded
    GVM_3D_TEX_FORMAT4 = 4,  // the same
    GVM_3D_TEX_FORMAT5 = 5,  // counted at 4 bytes a pixel, not uploaded
};

// Bytes a texture of the format takes in the texture budget.
constexpr uint32_t gvm_3d_texture_pixel_bytes(uint16_t format) {
    return format == GVM_3D_TEX_RGBA || format == GVM_3D_TEX_FORMAT5 ? 4 : format == GVM_3D_TEX_RGB565 ? 2 : 3;
}

struct gvm_3d_model_entry {
    uint32_t geometry_id;
    uint32_t second_id;
    uint32_t texture_id;
    int32_t x;
    int32_t y;
    int16_t detail;
    int32_t x0, y0, x1, y1;
};

inline gvm_3d_model_entry gvm_3d_read_model_entry(const uint8_t* p) {
    gvm_3d_model_entry e{};
    e.geometry_id = gvm_get_u32(p);
    e.second_id = gvm_get_u32(p + 4);
    e.texture_id = gvm_get_u32(p + 8);
    e.x = gvm_get_i32(p + 12);
    e.y = gvm_get_i32(p + 16);
    e.detail = gvm_get_i16(p + 28);
    e.x0 = gvm_get_i32(p + 32);
    e.y0 = gvm_get_i32(p + 36);
    e.x1 = gvm_get_i32(p + 40);
    e.y1 = gvm_get_i32(p + 44);
    return e;
}

struct gvm_3d_geometry_header {
    int16_t group_count;
    uint32_t vertex_count;
    uint32_t group_offset;
    uint32_t index_offset;
    uint32_t vertex_offset;
};

inline gvm_3d_geometry_header gvm_3d_read_geometry_header(const uint8_t* p) {
    return {gvm_get_i16(p), gvm_get_u32(p + 4), gvm_get_u32(p + 8), gvm_get_u32(p + 12), gvm_get_u32(p + 16)};
}

struct gvm_3d_group {
    int16_t slot;
    int16_t index_count;
    int16_t first_index;
};

inline gvm_3d_group gvm_3d_read_group(const uint8_t* p) {
    return {gvm_get_i16(p + 2), gvm_get_i16(p + 4), gvm_get_i16(p + 6)};
}

struct gvm_3d_texture_record {
    uint16_t format;
    uint16_t width;
    uint16_t height;
    uint32_t size;
    uint32_t pixel_offset;
};

inline gvm_3d_texture_record gvm_3d_read_texture_record(const uint8_t* p) {
    return {gvm_get_u16(p), gvm_get_u16(p + 2), gvm_get_u16(p + 4), gvm_get_u32(p + 8), gvm_get_u32(p + 12)};
}
