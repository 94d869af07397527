#pragma once
// The picture builder's drawing surface: RGB565 pixel rows with
// anti-aliased polygon fills (4 x 4 samples a pixel), vertical gradients,
// noise and text from the font builder's glyph source (WenQuanYi Zen Hei
// through FreeType, as the program's font files are made).  Colours are
// 0x00RRGGBB here, packed to RGB565 as the program packs them.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct mapbuild_pt {
    double x;
    double y;
};

// A glyph cell of w x h coverage bytes; false when there is no glyph.
using mapbuild_glyphs = std::function<bool(char16_t code, int w, int h, uint8_t* cell)>;

// The glyph source of the system's WenQuanYi font, or an empty function when
// the font is not installed (text is then left out).
mapbuild_glyphs mapbuild_picture_glyphs();

struct mapbuild_raster {
    int width = 0;
    int height = 0;
    std::vector<uint16_t> px;

    mapbuild_raster(int w, int h, uint32_t rgb);
    static uint16_t pack(uint32_t rgb);
    static uint32_t unpack(uint16_t p);
    void blend(int x, int y, uint32_t rgb, int alpha256);
    // Even-odd fill; `hard` sets only pixels more than half covered, with no
    // blending (for pictures drawn over a key colour).
    void fill(const std::vector<mapbuild_pt>& polygon, uint32_t rgb, bool hard = false);
    void gradient(int y0, int y1, uint32_t top, uint32_t bottom);
    // Adds +-amount to each channel, deterministic by seed.
    void noise(int amount, uint32_t seed);
    // Text of cell height `size` (CJK cells size x size, others half as
    // wide) with its top left at (x, y); returns the width drawn.
    int text(const mapbuild_glyphs& glyphs, const std::u16string& t, int x, int y, int size, uint32_t rgb);
    static int text_width(const std::u16string& t, int size);
    // The pixels as little-endian bytes (the picture data).
    std::vector<uint8_t> bytes() const;
    // As 8-bit RGB rows.
    std::vector<uint8_t> rgb888() const;
};
