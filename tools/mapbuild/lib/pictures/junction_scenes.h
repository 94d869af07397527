#pragma once
// The pictures of a junction view, drawn by the builder: the background (a
// carriageway running on ahead and a slip road splitting off to the right,
// with a gantry of sign boards naming both), the arrows over it (each on a
// key colour that the program draws as transparent), and a photograph-like
// rendering of the same scene for JPEG encoding.
#include <cstdint>
#include <string>
#include <vector>

#include "tools/mapbuild/lib/pictures/picture_raster.h"

// The key colour of the arrows (0x00BBGGRR, magenta) and its RGB565 pixel.
constexpr uint32_t MAPBUILD_ARROW_KEY_COLOUR = 0x00FF00FFu;

// What the boards of one junction say.
struct mapbuild_junction_signs {
    std::u16string ahead;        // the road straight on
    std::u16string ahead_route;  // its route number, may be empty
    std::u16string exit;         // the road the slip road leads to
    std::u16string exit_route;   // may be empty
};

enum class mapbuild_arrow { ahead, exit };

// Display mode 0 day, 1 night.
mapbuild_raster mapbuild_draw_junction(const mapbuild_junction_signs& signs, int width, int height, int mode,
                                       const mapbuild_glyphs& glyphs);
mapbuild_raster mapbuild_draw_arrow(mapbuild_arrow arrow, int width, int height, int mode);
// The scene with photographic texture (gradients and grain), as RGB rows.
std::vector<uint8_t> mapbuild_render_photo(const mapbuild_junction_signs& signs, int width, int height, int mode,
                                           const mapbuild_glyphs& glyphs, uint32_t seed);
