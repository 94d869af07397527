#pragma once
// The 3D model data as the map database reads them, shared with the map
// builder (tools/mapbuild/lib/models):
//
// - "NAVI3D.BRV" in the data folder: a parcel index in a data class's
//   format (level directory at offset 0, level-2 groups, pages, cells,
//   blocks zlib-compressed and scrambled like the map file's) whose level-2
//   cells hold, in slot 0, the model entries of block type 10 (data kind 20).
//   Its model table lists entry 0 first: `count` entries of 80 bytes from
//   the record table's offset (no unused record 0).
// - "NAVI3DML" (.TQX/.TQD), a table of the table store whose records hold
//   the data sets of the models (kinds 21, 22 and 23).
#include <cstdint>

constexpr const char* GVM_MODEL_INDEX_FILE = "NAVI3D.BRV";
constexpr const char* GVM_MODEL_TABLE_NAME = "NAVI3DML";

// One model entry of block type 10.
constexpr int32_t GVM_MODEL_ENTRY_SIZE = 80;

// Records of the model table: field 0 the 8-byte key {u32 set id; u8 kind;
// u8 part index; u8 selector A; u8 selector B}, field 1 a u32 part count,
// field 2 the stored data (zlib, then scrambled), field 3 the u32 unpacked
// size.
constexpr int GVM_MODEL_FIELD_KEY = 0;
constexpr int GVM_MODEL_FIELD_PARTS = 1;
constexpr int GVM_MODEL_FIELD_DATA = 2;
constexpr int GVM_MODEL_FIELD_SIZE = 3;
constexpr uint32_t GVM_MODEL_KEY_SIZE = 8;
constexpr uint8_t GVM_MODEL_KIND_GEOMETRY = 1;
constexpr uint8_t GVM_MODEL_KIND_SECOND = 2;
constexpr uint8_t GVM_MODEL_KIND_PART = 3;

inline void gvm_model_key(uint8_t out[GVM_MODEL_KEY_SIZE], uint32_t set_id, uint8_t kind, uint8_t part,
                          uint8_t selector_a, uint8_t selector_b) {
    out[0] = static_cast<uint8_t>(set_id);
    out[1] = static_cast<uint8_t>(set_id >> 8);
    out[2] = static_cast<uint8_t>(set_id >> 16);
    out[3] = static_cast<uint8_t>(set_id >> 24);
    out[4] = kind;
    out[5] = part;
    out[6] = selector_a;
    out[7] = selector_b;
}

// A texture set (data kind 23) as it lies in the cache: u32 the number of
// parts placed, 32 descriptors {u32 part index 1..32; u32 unpacked size}
// (unused ones zero), then the unpacked parts one after another in the
// order of their descriptors.
constexpr int32_t GVM_MODEL_MAX_PARTS = 32;
constexpr int32_t GVM_MODEL_PARTS_HEADER = 260;
