#pragma once
// The 3D configuration "Navi3DCfg.dll": a data file in the data folder that
// names the OpenGL ES entry library and carries its parameters, the step
// tables of the software transitions, the detail table and the keyframes of
// the rotating box.  Little-endian:
//
//   0    u32 magic 0xEF9037C3, then 16 bytes not read
//   20   the 104-byte configuration block (offsets below)
//   124  six u16 tables one after the other: steps of transition kinds 1 to
//        5, the detail table
//   then keyframe lines "tx ty tz rx ry rz\n", sets 1, 2, 3, 4 in order
//
// The block layout lives here once, for the reader and for the builder
// (tools/configbuild).
#include <cstddef>
#include <cstdint>
#include <cstdio>

constexpr const char* GVM_3D_CONFIG_FILE = "Navi3DCfg.dll";
constexpr uint32_t GVM_3D_CONFIG_MAGIC = 0xEF9037C3u;
constexpr size_t GVM_3D_CONFIG_HEADER = 20;
constexpr size_t GVM_3D_CONFIG_BLOCK = 104;
constexpr size_t GVM_3D_CONFIG_TABLES = GVM_3D_CONFIG_HEADER + GVM_3D_CONFIG_BLOCK;  // 124
constexpr uint8_t GVM_3D_CONFIG_VERSION = 1;
// The library name: UTF-16 in a 40-byte field, ended by 0 inside it.
constexpr size_t GVM_3D_LIBRARY_NAME_OFFSET = 0x40;
constexpr size_t GVM_3D_LIBRARY_NAME_UNITS = 20;
// Keyframe values are kept within the 16.16 range.
constexpr float GVM_3D_KEYFRAME_LIMIT = 32767.0f;

// Byte offsets inside the block.
enum gvm_3d_config_offset : uint8_t {
    GVM_3D_CFG_SIZE = 0x00,     // u32, 104
    GVM_3D_CFG_VERSION = 0x04,  // u8, 1
    GVM_3D_CFG_PARAM_A = 0x0e,  // library parameter A
    GVM_3D_CFG_PARAM_B = 0x0f,  // library parameter B
    GVM_3D_CFG_PARAM_C = 0x10,  // library parameter C
    GVM_3D_CFG_RESET_AFTER_CUBE = 0x11,
    GVM_3D_CFG_READBACK_RGBA = 0x12,  // scenes read back as RGBA, else RGB565
    GVM_3D_CFG_STEPS2 = 0x13,         // the count of kind 2 comes first
    GVM_3D_CFG_STEPS1 = 0x14,
    GVM_3D_CFG_STEPS3 = 0x15,
    GVM_3D_CFG_STEPS4 = 0x16,
    GVM_3D_CFG_STEPS5 = 0x17,
    GVM_3D_CFG_KEYFRAMES1 = 0x18,  // k1 .. k4 at 0x18 .. 0x1b
    GVM_3D_CFG_FRAME_RATE = 0x1c,
    GVM_3D_CFG_TILT = 0x1d,  // the four HMI display values, 0x1d .. 0x20
    GVM_3D_CFG_FIELD_OF_VIEW = 0x1e,
    GVM_3D_CFG_ROTATION_STEP = 0x1f,
    GVM_3D_CFG_SKY_REPEAT = 0x20,
    GVM_3D_CFG_DETAIL_COUNT = 0x21,
    GVM_3D_CFG_BLOCKED = 0x23,
    GVM_3D_CFG_NEAREST_FILTER = 0x24,
    GVM_3D_CFG_BLOCKED2 = 0x25,
    GVM_3D_CFG_OFF_SURFACE = 0x27,
};

// Count byte of a transition kind's step table (kind 1..5).
constexpr uint8_t gvm_3d_config_steps_offset(int kind) {
    return kind == 1   ? static_cast<uint8_t>(GVM_3D_CFG_STEPS1)
           : kind == 2 ? static_cast<uint8_t>(GVM_3D_CFG_STEPS2)
                       : static_cast<uint8_t>(GVM_3D_CFG_STEPS3 + kind - 3);
}

// One keyframe of the box: translation, rotation about x, y, z in degrees,
// scale (1.0 as read).
struct gvm_3d_keyframe {
    float translate[3];
    float rotate[3];
    float scale[3];
};
static_assert(sizeof(gvm_3d_keyframe) == 36);

// A configuration as loaded: the block as read and one allocation holding
// the six tables and the four keyframe sets, with a pointer into it for each.
struct gvm_3d_config {
    uint8_t block[GVM_3D_CONFIG_BLOCK];
    void* storage;
    const uint16_t* steps[5];  // kinds 1..5
    uint8_t step_count[5];
    const uint16_t* detail;
    uint8_t detail_count;
    const gvm_3d_keyframe* keyframes[4];
    uint8_t keyframe_count[4];
};

enum class gvm_3d_config_status {
    ok,
    refused,      // short file or wrong magic: no message
    bad_version,  // "3D配置数据版本号不兼容!"
    bad_size,     // "3D配置文件的头部结构定义大小校验错误!"
    no_memory,    // "3D配置数据内存分配失败!"
    bad_data,     // tables cut short, a keyframe line not six numbers, a value out of range
};

// The message a status shows, or null for none.
const char* gvm_3d_config_message(gvm_3d_config_status status);
// What is wrong with a file of that status, in words ("" for ok).
const char* gvm_3d_config_problem(gvm_3d_config_status status);

// Reads a configuration held in memory into *out (released first).  On any
// status but ok *out holds nothing.
gvm_3d_config_status gvm_3d_config_parse(const uint8_t* data, size_t size, gvm_3d_config* out);
// Reads an open file from its start to its end (at most 1 MiB).
gvm_3d_config_status gvm_3d_config_read(std::FILE* file, gvm_3d_config* out);
// Reads the host file at path (opened for reading only: the configuration is
// never written).  A missing file is refused.
gvm_3d_config_status gvm_3d_config_read_file(const char* path, gvm_3d_config* out);
// Frees the tables; safe on an empty or released record.
void gvm_3d_config_release(gvm_3d_config* config);

// The library name of the block as UTF-8, or "" when it does not end
// inside its field or is not plain ASCII.
bool gvm_3d_config_library_name(const gvm_3d_config& config, char* out, size_t out_size);
