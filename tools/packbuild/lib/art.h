#pragma once
// The pack builder's art: every image of the demo packs is drawn here by a
// named generator, in the tint of its skin, with soft 5-bit alpha edges.
// Each image also carries a stamp with its name in pixels that are fully
// transparent (never seen), so that tests read which image a handle holds.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace packbuild {

struct art_request {
    std::string generator;
    std::map<std::string, std::string> params;
    std::string name;  // the manifest's name of the image (its record offset unless named)
    int index = 0;     // position in its run of images
    int width = 0, height = 0;
    int skin = 0;
    uint32_t kind = 1;
};

// The layout bitmap (width x height x 3 bytes); false with the reason for an
// unknown generator or a bad parameter.
bool render_art(const art_request& r, std::vector<uint8_t>* bitmap, std::string* error);
bool is_generator(const std::string& name);

// The stamp: the first pixels in row order, alpha 0, their colour words
// {magic, record offset (or a strip or picture mark), skin | kind << 8,
// name length, the name's bytes two to a word}.
struct stamp {
    uint16_t offset = 0;
    uint8_t skin = 0;
    uint8_t kind = 0;
    std::string name;
};
constexpr uint16_t STAMP_MAGIC = 0x5354;
constexpr uint16_t STAMP_PICTURE = 0xFFFF;
constexpr uint16_t STAMP_STRIP = 0xFFF0;  // + strip number
constexpr size_t STAMP_NAME_MAX = 8;
// The fixture skin of the screen tests: every image of the skin record one
// opaque colour that names its record offset, so that a frame's pixel tells
// which image (and, a button's states being images of their own, which
// state) stands there.  Offsets are multiples of 8: offset / 8 is the
// RGB565 word.
constexpr uint16_t fixture_colour(int offset) { return static_cast<uint16_t>(offset / 8); }
constexpr int fixture_offset(uint16_t colour) { return colour * 8; }

// Writes the stamp when the image has pixels enough for it.
void write_stamp(std::vector<uint8_t>& bitmap, const stamp& s);
bool read_stamp(const uint8_t* bitmap, size_t bytes, stamp* out);

}  // namespace packbuild
