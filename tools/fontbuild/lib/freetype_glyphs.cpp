// FreeType rendering of font cells.
#include "tools/fontbuild/lib/freetype_glyphs.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstring>
#include <filesystem>

namespace gvm_fontbuild {

struct freetype_glyphs::impl {
    FT_Library lib = nullptr;
    FT_Face sharp = nullptr;  // has the bitmap strikes; may be null
    FT_Face outline = nullptr;
    ~impl() {
        if (sharp) FT_Done_Face(sharp);
        if (outline) FT_Done_Face(outline);
        if (lib) FT_Done_FreeType(lib);
    }
};

std::string find_system_font(const std::string& file_name) {
    namespace fs = std::filesystem;
    for (const char* root : {"/usr/share/fonts", "/usr/local/share/fonts"}) {
        std::error_code ec;
        for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec))
            if (it->is_regular_file(ec) && it->path().filename() == file_name) return it->path().string();
    }
    return {};
}

bool freetype_glyphs::open(const std::string& collection, std::string* error) {
    p_ = std::make_unique<impl>();
    if (FT_Init_FreeType(&p_->lib) != 0) {
        if (error) *error = "FreeType does not start";
        return false;
    }
    FT_Face first = nullptr;
    if (FT_New_Face(p_->lib, collection.c_str(), 0, &first) != 0) {
        if (error) *error = "FreeType cannot read " + collection;
        return false;
    }
    FT_Long faces = first->num_faces;
    FT_Done_Face(first);
    for (FT_Long i = 0; i < faces; ++i) {
        FT_Face f = nullptr;
        if (FT_New_Face(p_->lib, collection.c_str(), i, &f) != 0) continue;
        std::string family = f->family_name ? f->family_name : "";
        if (!p_->sharp && f->num_fixed_sizes > 0) {
            p_->sharp = f;
        } else if (family.find("Mono") != std::string::npos && !p_->outline) {
            p_->outline = f;
        } else if (!p_->outline && i == 0 && faces == 1) {
            p_->outline = f;
        } else {
            FT_Done_Face(f);
        }
    }
    if (!p_->outline && p_->sharp) std::swap(p_->outline, p_->sharp);
    if (!p_->outline) {
        if (error) *error = "no usable face in " + collection;
        return false;
    }
    return true;
}

freetype_glyphs::freetype_glyphs() = default;
freetype_glyphs::~freetype_glyphs() = default;

glyph_source freetype_glyphs::source() {
    return [this](char16_t code, int w, int h, bool mono, uint8_t* cell) { return render(code, w, h, mono, cell); };
}

namespace {

bool has_strike(FT_Face f, int h) {
    for (int i = 0; f && i < f->num_fixed_sizes; ++i)
        if (f->available_sizes[i].height == h) return true;
    return false;
}

uint8_t bitmap_value(const FT_Bitmap& b, unsigned x, unsigned y) {
    const uint8_t* row = b.buffer + ptrdiff_t(y) * b.pitch;
    if (b.pixel_mode == FT_PIXEL_MODE_MONO) return (row[x / 8] & (0x80 >> (x % 8))) ? 255 : 0;
    if (b.pixel_mode == FT_PIXEL_MODE_GRAY) return row[x];
    return 0;
}

}  // namespace

// The glyph sits on a baseline that splits the cell in the face's ascent to
// descent ratio, centred on its advance.
bool freetype_glyphs::render(char16_t code, int w, int h, bool mono, uint8_t* cell) {
    if (!p_) return false;
    FT_Face face = (mono && has_strike(p_->sharp, h)) ? p_->sharp : p_->outline;
    FT_UInt index = FT_Get_Char_Index(face, code);
    if (index == 0 || FT_Set_Pixel_Sizes(face, 0, FT_UInt(h)) != 0) return false;
    FT_Int32 flags = FT_LOAD_RENDER | (mono ? FT_LOAD_TARGET_MONO : FT_LOAD_TARGET_NORMAL);
    if (FT_Load_Glyph(face, index, flags) != 0) return false;
    FT_GlyphSlot g = face->glyph;
    long asc = face->size->metrics.ascender;
    long desc = -face->size->metrics.descender;
    int baseline = asc + desc > 0 ? int((asc * h + (asc + desc) / 2) / (asc + desc)) : h * 7 / 8;
    int advance = int(g->advance.x >> 6);
    int left = (w - advance) / 2 + g->bitmap_left;
    int top = baseline - g->bitmap_top;
    // A glyph taller or wider than the cell is moved inside it where it can be.
    top = std::clamp(top, std::min(0, h - int(g->bitmap.rows)), std::max(0, h - int(g->bitmap.rows)));
    left = std::clamp(left, std::min(0, w - int(g->bitmap.width)), std::max(0, w - int(g->bitmap.width)));
    for (unsigned y = 0; y < g->bitmap.rows; ++y)
        for (unsigned x = 0; x < g->bitmap.width; ++x) {
            int cx = left + int(x), cy = top + int(y);
            if (cx < 0 || cy < 0 || cx >= w || cy >= h) continue;
            cell[size_t(cy) * w + cx] = bitmap_value(g->bitmap, x, y);
        }
    return true;
}

bool build_demo_fonts(const std::string& folder, std::string* error) {
    std::string ttc = find_system_font("wqy-zenhei.ttc");
    if (ttc.empty()) {
        if (error) *error = "wqy-zenhei.ttc not found (Debian package fonts-wqy-zenhei)";
        return false;
    }
    freetype_glyphs ft;
    if (!ft.open(ttc, error)) return false;
    build_options o;
    o.preferred = gb2312_level1();
    return write_all_fonts(folder, ft.source(), o, error);
}

}  // namespace gvm_fontbuild
