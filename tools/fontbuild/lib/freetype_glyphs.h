#pragma once
// Glyphs rendered with FreeType from the WenQuanYi fonts of Debian's
// fonts-wqy-zenhei package.  The 1-bit cells (12, 14, 16 px) come from the
// embedded bitmap strikes of "WenQuanYi Zen Hei Sharp"; the grey-level
// cells are the anti-aliased outlines of "WenQuanYi Zen Hei Mono", whose
// Latin letters are half width like the cells they go into.  The strikes'
// Latin letters are proportional and wider than half the height, so the
// 1-bit ASCII cells take a monospaced face ("DejaVu Sans Mono" of Debian's
// fonts-dejavu-core) sized so that each glyph fits whole into the
// (h / 2) x h cell the reader advances by, with the last column clear
// (the few wide letters are drawn narrower, at the same height).
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tools/fontbuild/lib/font_writer.h"

namespace gvm_fontbuild {

// The file of the monospaced face of the 1-bit ASCII cells.
inline constexpr const char* k_latin_font = "DejaVuSansMono.ttf";

// The first of the usual font folders that holds `file_name` (searched
// recursively), or "" when none does.
std::string find_system_font(const std::string& file_name);

class freetype_glyphs {
  public:
    // Opens the collection (e.g. wqy-zenhei.ttc); false with a message when
    // FreeType cannot read it.
    bool open(const std::string& collection, std::string* error);
    // Opens the monospaced face of the 1-bit ASCII cells (after open());
    // without it they come from the collection's outline face, sized the
    // same way.
    bool open_latin(const std::string& font, std::string* error);
    freetype_glyphs();
    ~freetype_glyphs();
    // The glyph_source of this renderer; valid while the object lives.
    glyph_source source();
    bool render(char16_t code, int w, int h, bool mono, uint8_t* cell);

  private:
    std::pair<unsigned, unsigned> latin_pixel_size(int h, char16_t code);
    struct impl;
    std::unique_ptr<impl> p_;
};

// Writes every font file into `folder` from the system's WenQuanYi Zen Hei,
// with the full code ranges.  The demo data kit calls this.
bool build_demo_fonts(const std::string& folder, std::string* error);

}  // namespace gvm_fontbuild
