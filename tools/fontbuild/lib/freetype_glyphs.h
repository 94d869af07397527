#pragma once
// Glyphs rendered with FreeType from the WenQuanYi fonts of Debian's
// fonts-wqy-zenhei package.  The 1-bit cells (12, 14, 16 px) come from the
// embedded bitmap strikes of "WenQuanYi Zen Hei Sharp"; the grey-level
// cells are the anti-aliased outlines of "WenQuanYi Zen Hei Mono", whose
// Latin letters are half width like the cells they go into.
#include <memory>
#include <string>
#include <vector>

#include "tools/fontbuild/lib/font_writer.h"

namespace gvm_fontbuild {

// The first of the usual font folders that holds `file_name` (searched
// recursively), or "" when none does.
std::string find_system_font(const std::string& file_name);

class freetype_glyphs {
  public:
    // Opens the collection (e.g. wqy-zenhei.ttc); false with a message when
    // FreeType cannot read it.
    bool open(const std::string& collection, std::string* error);
    freetype_glyphs();
    ~freetype_glyphs();
    // The glyph_source of this renderer; valid while the object lives.
    glyph_source source();
    bool render(char16_t code, int w, int h, bool mono, uint8_t* cell);

  private:
    struct impl;
    std::unique_ptr<impl> p_;
};

// Writes every font file into `folder` from the system's WenQuanYi Zen Hei,
// with the full code ranges.  The demo data kit calls this.
bool build_demo_fonts(const std::string& folder, std::string* error);

}  // namespace gvm_fontbuild
