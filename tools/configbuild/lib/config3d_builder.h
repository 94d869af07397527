#pragma once
// Writes the 3D configuration "Navi3DCfg.dll" (layout in
// engine/render/3d/config_3d.h, shared with the reader) from a readable
// description, one field or table line per line:
//
//   # a comment; blank lines are skipped
//   library gvmgles.dll        the entry library's file name (19 characters at most)
//   param_a 2                  block bytes by name (0..255): param_a param_b
//   readback_rgba 1            param_c reset_after_cube readback_rgba
//   frame_rate 20              frame_rate tilt field_of_view rotation_step
//   off_surface 1              sky_repeat blocked nearest_filter blocked2
//                              off_surface version; block_size and magic (u32)
//   steps1 40 80 120           a table's values (0..65535), appended line by
//   detail 6 5 4 3             line: steps1 .. steps5, detail (255 at most)
//   keyframe2 0 0 -240 45 0 0  one keyframe of set 1..4: translation x y z,
//                              rotation x y z in degrees (within +-32767)
//
// Fields not named keep their defaults: version 1, block size 104, the magic,
// frame rate 20, the HMI display values 67, 35, 2 and 4, everything else 0.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct configbuild_3d {
    uint32_t magic;
    std::array<uint8_t, 104> block;  // the byte fields as they will be written
    std::string library;
    std::array<std::vector<uint16_t>, 5> steps;  // kinds 1..5
    std::vector<uint16_t> detail;
    std::array<std::vector<std::array<float, 6>>, 4> keyframes;
};

// The defaults above.
configbuild_3d configbuild_3d_defaults();
// Parses a description; false with "line N: reason" in *error.
bool configbuild_3d_parse(const std::string& text, configbuild_3d* out, std::string* error);
// The file image; counts come from the tables (a table past 255 entries is
// cut there).
std::vector<uint8_t> configbuild_3d_bytes(const configbuild_3d& c);
bool configbuild_3d_write(const configbuild_3d& c, const std::string& path, std::string* error);

// The demo kit's configuration: "gvmgles.dll" on OpenGL ES 2 with an RGBA
// frame and read-back, the off-surface entries on, 20 frames a second,
// 20-step tables for an 800 x 480 screen, a 4-level detail table and four
// sets of 20 keyframes that turn the box to its top, bottom, right and left
// faces.
configbuild_3d configbuild_3d_kit();

// Variants of the kit's configuration for the edge cases of the
// transitions, by name:
//   empty-tables   no steps in any of the five tables
//   past-limits    step values past the screen's width (kinds 1, 2), height
//                  (kinds 4, 5) and 32 (kind 3)
//   frame-rate-0   a frame rate of 0
//   one-keyframe   keyframe sets of one keyframe each (the kit's first)
//   turn-about-y   four sets of 20 keyframes turning about y only, the
//                  box kept its half depth back, no scale
// False for another name.
bool configbuild_3d_variant(const std::string& name, configbuild_3d* out);
// The names above, in that order.
const std::vector<std::string>& configbuild_3d_variant_names();
