#pragma once
// The skin image tables: series of skin images (arrows by angle, markers by
// direction, compass steps, scale levels, shield digits, user point icons
// and sounds) copied out of the skin value record into the order their
// users index them.  Entries are image handles as the record held them when
// the table was built: pack offsets, or layout bitmap handles for images the
// load had already unpacked into the cache.
#include <array>
#include <cstdint>

constexpr int GVM_CAR_ARROWS = 180;  // entry i: heading 2i degrees
constexpr int GVM_DIRECTIONS = 72;   // entry i: 5i degrees
constexpr int GVM_COMPASS_STEPS = 36;
constexpr int GVM_SCALE_IMAGE_LEVELS = 13;
constexpr int GVM_SHIELD_TABLES = 3;  // provincial, national, national small
constexpr int GVM_USER_POINT_ICONS = 24;
constexpr int GVM_USER_POINT_SOUNDS = 17;
constexpr int GVM_SOUND_LABEL_UNITS = 20;
constexpr int32_t GVM_NO_SOUND = -1;

// Normal, focused and pressed images of a button.
using gvm_image_triple = std::array<uint32_t, 3>;

struct gvm_shield_digit {
    uint32_t handle;
    int32_t width;
    int32_t height;
};

// Entries 1..15 are a user point's sound choices; entry 0 has only its sound
// id (no sound); entry 16 carries the label and images, and its label is
// the buffer of the text spoken for the sound ids 999 and 1000.
struct gvm_user_point_sound {
    char16_t label[GVM_SOUND_LABEL_UNITS];
    uint32_t image1;
    uint32_t image2;
    int32_t sound_id;
};

struct gvm_skin_tables {
    std::array<uint32_t, GVM_CAR_ARROWS> car_arrow;
    std::array<uint32_t, GVM_DIRECTIONS> direction;
    std::array<gvm_image_triple, GVM_COMPASS_STEPS> compass;
    std::array<gvm_image_triple, GVM_SCALE_IMAGE_LEVELS> scale;
    std::array<std::array<gvm_shield_digit, 10>, GVM_SHIELD_TABLES> shield;
    std::array<uint32_t, GVM_USER_POINT_ICONS> user_point_icon;
    std::array<gvm_user_point_sound, GVM_USER_POINT_SOUNDS> user_point_sound;
};

gvm_skin_tables& gvm_hmi_skin_tables();

// Built once by start-up after the first skin load.
void gvm_hmi_build_car_arrow_table();
void gvm_hmi_build_shield_digit_tables();
// Built by every skin load before the pre-unpacked images are unpacked.
void gvm_hmi_build_direction_image_table();
void gvm_hmi_build_compass_image_table();
void gvm_hmi_build_scale_image_table();
// Built after every successful load with its layout.
void gvm_hmi_build_user_point_sound_table();
void gvm_hmi_build_user_point_icon_table();

// Where the skin value record keeps the series (record offsets), shared with
// the pack builder.
constexpr int GVM_CAR_ARROW_FIRST = 8;  // 180 arrows named by angle 0, 2, .. 358, in text order
constexpr int GVM_CAR_ARROW_SIZE_IMAGE = 456;
constexpr int GVM_DIRECTION_FIRST = 21200;  // 72 markers named 1..72, in text order
constexpr int GVM_COMPASS_FIRST = 13712;    // 108: step j at 3j, 3j+1, 3j+2
constexpr int GVM_SCALE_FIRST[GVM_SCALE_IMAGE_LEVELS] = {13496, 13520, 11600, 13544, 11624, 13568, 11648,
                                                         13592, 13616, 13640, 13664, 1856,  13688};
constexpr int GVM_SHIELD_FIRST[GVM_SHIELD_TABLES] = {1888, 2024, 2104};  // digits 1..9, then 0
constexpr int GVM_USER_POINT_ICON_FIRST = 5064;                          // 21 icons, then:
constexpr int GVM_USER_POINT_ICON_LAST[3] = {5296, 5304, 5312};
constexpr int GVM_LIST_ROW_IMAGES[2] = {4864, 4872};
