// FreeType rendering of font cells.
#include "tools/fontbuild/lib/freetype_glyphs.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <tuple>
#include <utility>

namespace gvm_fontbuild {

struct freetype_glyphs::impl {
    FT_Library lib = nullptr;
    FT_Face sharp = nullptr;  // has the bitmap strikes; may be null
    FT_Face outline = nullptr;
    FT_Face latin = nullptr;          // 1-bit ASCII cells; may be null
    std::map<int, std::pair<FT_UInt, FT_UInt>> latin_px;  // (cell height, code) -> pixel width, height
    ~impl() {
        if (sharp) FT_Done_Face(sharp);
        if (outline) FT_Done_Face(outline);
        if (latin) FT_Done_Face(latin);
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

bool freetype_glyphs::open_latin(const std::string& font, std::string* error) {
    if (!p_ || !p_->lib) {
        if (error) *error = "open the collection first";
        return false;
    }
    FT_Face f = nullptr;
    if (FT_New_Face(p_->lib, font.c_str(), 0, &f) != 0) {
        if (error) *error = "FreeType cannot read " + font;
        return false;
    }
    if (p_->latin) FT_Done_Face(p_->latin);
    p_->latin = f;
    p_->latin_px.clear();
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

// Where the glyph just loaded into `face` goes in a w x h cell: on a
// baseline that splits the cell in the face's ascent to descent ratio,
// centred on its advance.
void place(FT_Face face, int w, int h, int* left, int* top) {
    FT_GlyphSlot g = face->glyph;
    long asc = face->size->metrics.ascender;
    long desc = -face->size->metrics.descender;
    int baseline = asc + desc > 0 ? int((asc * h + (asc + desc) / 2) / (asc + desc)) : h * 7 / 8;
    int advance = int(g->advance.x >> 6);
    *left = (w - advance) / 2 + g->bitmap_left;
    *top = baseline - g->bitmap_top;
}

bool is_printable_ascii(char16_t code) { return code > 0x20 && code < 0x7F; }

constexpr FT_Int32 k_mono_flags = FT_LOAD_RENDER | FT_LOAD_TARGET_MONO;

}  // namespace

// The 1-bit ASCII glyphs are drawn by the reader half the cell height
// apart, so each must fit whole into its (h / 2) x h cell, and keep the
// cell's last column clear so that neighbours never touch.  The face's
// height is the largest pixel size whose advance is at most h / 2; a glyph
// wider than h / 2 - 1 there (W, R's leg) is drawn narrower at that height.
std::pair<unsigned, unsigned> freetype_glyphs::latin_pixel_size(int h, char16_t code) {
    const int key = h * 0x80 + code;
    auto known = p_->latin_px.find(key);
    if (known != p_->latin_px.end()) return known->second;
    FT_Face face = p_->latin ? p_->latin : p_->outline;
    const int w = h / 2, room = std::max(1, w - 1);
    auto load = [&](FT_UInt px_w, FT_UInt px_h, char16_t c) {
        FT_UInt index = FT_Get_Char_Index(face, c);
        return index != 0 && FT_Set_Pixel_Sizes(face, px_w, px_h) == 0 &&
               FT_Load_Glyph(face, index, k_mono_flags) == 0;
    };
    FT_UInt base = 1;
    for (FT_UInt px = FT_UInt(h); px > 1; --px)
        if (load(px, px, u'M') && int(face->glyph->advance.x >> 6) <= w) {
            base = px;
            break;
        }
    std::pair<FT_UInt, FT_UInt> chosen{base, base};
    for (FT_UInt px_w = base; px_w > 0; --px_w)
        if (load(px_w, base, code) && int(face->glyph->bitmap.width) <= room && int(face->glyph->bitmap.rows) <= h) {
            chosen.first = px_w;
            break;
        }
    p_->latin_px[key] = chosen;
    return chosen;
}

bool freetype_glyphs::render(char16_t code, int w, int h, bool mono, uint8_t* cell) {
    if (!p_) return false;
    FT_Face face = (mono && has_strike(p_->sharp, h)) ? p_->sharp : p_->outline;
    FT_UInt px_w = 0, px_h = FT_UInt(h);
    if (mono && is_printable_ascii(code)) {
        // The strikes' Latin letters are proportional and wider than the
        // half-width cell; a monospaced face at a size that fits is used.
        std::tie(px_w, px_h) = latin_pixel_size(h, code);
        face = p_->latin ? p_->latin : p_->outline;
    }
    FT_UInt index = FT_Get_Char_Index(face, code);
    if (index == 0 || FT_Set_Pixel_Sizes(face, px_w, px_h) != 0) return false;
    FT_Int32 flags = mono ? k_mono_flags : FT_LOAD_RENDER | FT_LOAD_TARGET_NORMAL;
    if (FT_Load_Glyph(face, index, flags) != 0) return false;
    FT_GlyphSlot g = face->glyph;
    int left = 0, top = 0;
    place(face, w, h, &left, &top);
    // A glyph taller or wider than the cell is moved inside it where it can
    // be; a 1-bit ASCII glyph also off the cell's last column.
    const int room = mono && is_printable_ascii(code) ? std::max(1, w - 1) : w;
    top = std::clamp(top, std::min(0, h - int(g->bitmap.rows)), std::max(0, h - int(g->bitmap.rows)));
    left = std::clamp(left, std::min(0, room - int(g->bitmap.width)), std::max(0, room - int(g->bitmap.width)));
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
    std::string latin = find_system_font(k_latin_font);
    if (latin.empty()) {
        if (error) *error = std::string(k_latin_font) + " not found (Debian package fonts-dejavu-core)";
        return false;
    }
    if (!ft.open_latin(latin, error)) return false;
    build_options o;
    o.preferred = gb2312_level1();
    return write_all_fonts(folder, ft.source(), o, error);
}

}  // namespace gvm_fontbuild
