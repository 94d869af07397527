// Writing the font files from a glyph source.
#include "tools/fontbuild/lib/font_writer.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <set>

#include "engine/base/fonts/font_format.h"
#include "engine/base/text/text_encoding.h"

using namespace gvm_font;

namespace gvm_fontbuild {
namespace {

// Coverage of 127 and less gives a clear bit, 128 and more a set one. The glyph_source contract
// states the same limit, so the two have to change together.
constexpr uint8_t k_set_threshold = 128;

// An open that fails, a short write and a failed close all end in the same message, which is
// stored only when the caller passed an error string. A write that fails midway leaves the partial
// file behind.
bool save(const std::string& path, const std::vector<uint8_t>& bytes, std::string* error) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    bool ok = f && std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // The C library may hold buffered bytes until the close, so a full disk can show up only here,
    // after fwrite has reported success.
    if (f && std::fclose(f) != 0) ok = false;
    if (!ok && error) *error = "cannot write " + path;
    return ok;
}

// Low byte first whatever the host's byte order: 0x4E00 is stored as 00 4E.
void append_u16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}

// Returns w * h coverage bytes. When the source reports no glyph, the cell is wiped again, so that
// anything it drew before giving up does not reach the file.
std::vector<uint8_t> render(const glyph_source& glyphs, char16_t code, int w, int h, bool mono) {
    std::vector<uint8_t> cell(size_t(w) * h, 0);
    if (!glyphs(code, w, h, mono, cell.data())) std::fill(cell.begin(), cell.end(), 0);
    return cell;
}

// A 1-bit glyph of w <= 8 x bytes_per_row pixels: bit 7 of the first byte is
// the leftmost pixel; bits past w stay clear, since the line assembly of the
// reader stores each glyph's bytes whole.
void pack_mono(const std::vector<uint8_t>& cell, int w, int h, int bytes_per_row, uint8_t* out) {
    // Bits are only ever OR-ed in, so the caller must pass h * bytes_per_row bytes that are
    // already zero. With two bytes per row, pixel x = 10 lands in byte 1 under the mask 0x80 >> 2
    // = 0x20.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w && x < 8 * bytes_per_row; ++x)
            if (cell[size_t(y) * w + x] >= k_set_threshold)
                out[size_t(y) * bytes_per_row + x / 8] |= uint8_t(0x80 >> (x % 8));
}

// The caller builds the set from o.cjk once, so that the loops over the whole code range need no
// scan of the vector for each code.
bool wanted_cjk(const build_options& o, const std::set<char16_t>& cjk, char16_t code) {
    return o.cjk.empty() || cjk.count(code) != 0;
}

// The code table order: the preferred codes in F..L, then the rest ascending.
std::vector<char16_t> table_order(const build_options& o) {
    // The result holds each code of F..L exactly once, since preferred codes outside the range and
    // repeated ones are dropped. For the range 4E00..4E03 and the preferred codes 4E02, 4E02,
    // 9000, 4E00 the order is 4E02, 4E00, 4E01, 4E03.
    std::vector<char16_t> order;
    std::set<char16_t> seen;
    for (char16_t c : o.preferred)
        if (c >= o.prf_first && c <= o.prf_last && seen.insert(c).second) order.push_back(c);
    // The counter is wider than a code, because a char16_t would wrap to 0 after 0xFFFF and the
    // loop would not end for a range that reaches it.
    for (uint32_t c = o.prf_first; c <= o.prf_last; ++c)
        if (!seen.count(char16_t(c))) order.push_back(char16_t(c));
    return order;
}

// Here order only decides which codes get into the cache. The glyphs argument must hold the cells
// of prf_first onwards in ascending code order, as write_prf_font collects them, and not in table
// order.
bool write_cache(const std::string& prf_path, int size, const std::vector<char16_t>& order,
                 const std::vector<uint8_t>& glyphs, const build_options& o, std::string* error) {
    size_t glyph = size_t(size) * size;
    std::vector<char16_t> codes(order.begin(), order.begin() + std::min<size_t>(order.size(), k_preload_max));
    // Codes and glyphs are both written from this sorted list, so the n-th code belongs to the
    // n-th glyph.
    std::sort(codes.begin(), codes.end());
    std::vector<uint8_t> out(k_pch_header_size, 0);
    gvm_put_u16(out.data() + k_pch_count_at, uint16_t(codes.size()));
    gvm_put_u16(out.data() + k_pch_dim_a_at, uint16_t(size));
    gvm_put_u16(out.data() + k_pch_dim_b_at, uint16_t(size));
    for (char16_t c : codes) append_u16(out, c);
    for (char16_t c : codes) {
        // At size 20 a glyph takes 400 bytes, so the code prf_first + 3 starts at byte 1200.
        auto at = glyphs.begin() + std::ptrdiff_t(size_t(c - o.prf_first) * glyph);
        out.insert(out.end(), at, at + std::ptrdiff_t(glyph));
    }
    // Swaps the last two characters, so GVMFNT20.PRF gives GVMFNT20.PCH. The caller has made sure
    // that the path has at least two.
    std::string path = prf_path.substr(0, prf_path.size() - 2) + "CH";
    return save(path, out, error);
}

}  // namespace

// A code's position in this list is its symbol number, so inserting one in the middle renumbers
// all that follow; new codes keep the old numbers intact only at the end.
std::vector<char16_t> default_symbols() {
    std::vector<char16_t> s{0x25A1};  // symbol 0: white square
    auto add = [&](char16_t a, char16_t b) {
        for (uint32_t c = a; c <= b; ++c) s.push_back(char16_t(c));
    };
    add(0x3000, 0x3003);                                         // ideographic space, comma, full stop, ditto
    add(0x3008, 0x3011);                                         // angle, double angle, corner and lenticular brackets
    add(0xFF01, 0xFF5E);                                         // full-width ASCII forms
    for (char16_t c : {0xFFE0, 0xFFE1, 0xFFE5}) s.push_back(c);  // cent, pound, yen
    for (char16_t c : {0x2014, 0x2016, 0x2018, 0x2019, 0x201C, 0x201D, 0x2026, 0x2030, 0x2032, 0x2033, 0x203B})
        s.push_back(c);  // dashes, quotes, ellipsis, per mille, primes, reference mark
    for (char16_t c : {0x00B0, 0x00B1, 0x00B7, 0x00D7, 0x00F7}) s.push_back(c);
    add(0x2190, 0x2199);                                                 // arrows
    for (char16_t c : {0x21B0, 0x21B1, 0x21BA, 0x21BB}) s.push_back(c);  // turn and round arrows
    add(0x2460, 0x2473);                                                 // circled numbers 1..20
    add(0x2474, 0x2487);                                                 // parenthesised numbers 1..20
    add(0x2160, 0x216B);                                                 // Roman numerals
    for (char16_t c : {0x2103, 0x2109, 0x2116, 0x2121, 0x2236, 0x2264, 0x2265, 0x2260, 0x221E}) s.push_back(c);
    for (char16_t c : {0x338E, 0x338F, 0x339C, 0x339D, 0x339E, 0x33A1, 0x33C4, 0x33CE}) s.push_back(c);  // units
    for (char16_t c : {0x25A0, 0x25B2, 0x25B3, 0x25BC, 0x25BD, 0x25C6, 0x25C7, 0x25CB, 0x25CE, 0x25CF, 0x2605, 0x2606,
                       0x2640, 0x2642})
        s.push_back(c);  // shapes and marks
    return s;
}

// Walks the two-byte codes of 40 rows with 94 cells each; the last row has only 89, which gives 39
// * 94 + 89 = 3755 pairs.
std::vector<char16_t> gb2312_level1() {
    std::vector<char16_t> out;
    for (int row = 0xB0; row <= 0xD7; ++row) {
        for (int cell = 0xA1; cell <= 0xFE; ++cell) {
            if (row == 0xD7 && cell > 0xF9) break;  // row 55 ends early
            const char gbk[3] = {char(row), char(cell), 0};
            char16_t u[3] = {};
            gvm_sys_gbk_to_utf16(gbk, u);
            // A pair that does not convert to exactly one CJK code is left out, without a gap in
            // the list.
            if (is_cjk(u[0]) && u[1] == 0) out.push_back(u[0]);
        }
    }
    return out;
}

bool write_bitmap_font(const std::string& path, const glyph_source& glyphs, const build_options& o,
                       std::string* error) {
    // The file has a fixed size and each glyph a computed offset, so codes that are not drawn
    // simply stay zero and move nothing else.
    std::vector<uint8_t> out(k_bitmap_file_size, 0);
    std::set<char16_t> cjk(o.cjk.begin(), o.cjk.end());
    for (int b = 0; b < k_bitmap_blocks; ++b) {
        int h = k_bitmap_heights[size_t(b)];
        uint8_t* block = out.data() + bitmap_block_offset(b);
        // Space and the control codes are skipped and stay blank. One byte per row is enough
        // because the cell is only h / 2 wide, which holds up to h = 16.
        for (char16_t c = 0x21; c < 0x7F; ++c)
            pack_mono(render(glyphs, c, h / 2, h, true), h / 2, h, 1, block + bitmap_ascii_offset(h, c));
        for (uint32_t c = k_cjk_first; c <= k_cjk_last; ++c)
            if (wanted_cjk(o, cjk, char16_t(c)))
                pack_mono(render(glyphs, char16_t(c), h, h, true), h, h, 2, block + bitmap_cjk_offset(h, char16_t(c)));
    }
    return save(path, out, error);
}

bool write_symbol_font(const std::string& path, const glyph_source& glyphs, const build_options& o,
                       std::string* error) {
    std::vector<char16_t> symbols = o.symbols.empty() ? default_symbols() : o.symbols;
    // The table size is stored in bytes in 16 bits: 0x7FFF symbols give 65534, while one more
    // would give 65536 and wrap to 0.
    if (symbols.empty() || symbols.size() > 0x7FFF) {
        if (error) *error = "symbol count out of range";
        return false;
    }
    std::vector<uint8_t> out(k_sym_header_size + k_sym_set_record_size * k_sym_sets, 0);
    gvm_put_u16(out.data() + k_sym_table_size_at, uint16_t(2 * symbols.size()));
    gvm_put_u16(out.data() + k_sym_set_count_at, k_sym_sets);
    for (int k = 0; k < k_sym_sets; ++k)
        gvm_put_u16(out.data() + k_sym_header_size + k_sym_set_record_size * size_t(k) + k_sym_set_bytes_at,
                    k_sym_set_bytes[size_t(k)]);
    for (char16_t c : symbols) append_u16(out, c);
    // Glyphs follow set by set, and within a set in the order of the code table, so the table
    // index also finds the glyph.
    for (int k = 0; k < k_sym_sets; ++k) {
        int size = k_sym_set_sizes[size_t(k)];
        bool mono = k < k_sym_first_grey_set;
        for (char16_t c : symbols) {
            std::vector<uint8_t> cell = render(glyphs, c, size, size, mono);
            if (mono) {
                std::vector<uint8_t> g(k_sym_set_bytes[size_t(k)], 0);
                pack_mono(cell, size, size, 2, g.data());
                out.insert(out.end(), g.begin(), g.end());
            } else {
                // Grey sets keep one coverage byte per pixel, so the cell goes in unpacked.
                out.insert(out.end(), cell.begin(), cell.end());
            }
        }
    }
    return save(path, out, error);
}

bool write_prf_font(const std::string& path, int size, const glyph_source& glyphs, const build_options& o,
                    std::string* error) {
    // Besides an inverted range, this refuses glyphs larger than k_glyph_buffer_size and paths too
    // short for write_cache to cut two characters from.
    if (o.prf_last < o.prf_first || size_t(size) * size > k_glyph_buffer_size || path.size() < 2) {
        if (error) *error = "grey-level font parameters out of range";
        return false;
    }
    std::vector<uint8_t> out(k_prf_header_size, 0);
    gvm_put_u16(out.data() + k_prf_first_at, o.prf_first);
    gvm_put_u16(out.data() + k_prf_last_at, o.prf_last);
    gvm_put_u16(out.data() + k_prf_width_at, uint16_t(size));
    gvm_put_u16(out.data() + k_prf_height_at, uint16_t(size));
    out[k_prf_ascii_flag_at] = o.prf_ascii ? 1 : 0;
    out[k_prf_table_flag_at] = o.prf_table ? 1 : 0;
    std::vector<char16_t> order = table_order(o);
    if (o.prf_table)
        for (char16_t c : order) append_u16(out, c);
    if (o.prf_ascii)
        for (char16_t c = 0; c < k_ascii_count; ++c) {
            // Codes without a drawn glyph still get a blank cell, so that the cell of code c stays
            // at c times the cell size.
            std::vector<uint8_t> cell(size_t(size / 2) * size, 0);
            if (c > 0x20 && c < 0x7F) cell = render(glyphs, c, size / 2, size, false);
            out.insert(out.end(), cell.begin(), cell.end());
        }
    std::set<char16_t> cjk(o.cjk.begin(), o.cjk.end());
    // Kept apart from out because write_cache copies its glyphs from here instead of rendering
    // them a second time.
    std::vector<uint8_t> main_glyphs;
    main_glyphs.reserve(order.size() * size_t(size) * size);
    for (uint32_t c = o.prf_first; c <= o.prf_last; ++c) {
        std::vector<uint8_t> cell(size_t(size) * size, 0);
        // The CJK selection applies to CJK codes only; any other code in F..L is always drawn. A
        // code left out still takes up its blank cell.
        if (!is_cjk(char16_t(c)) || wanted_cjk(o, cjk, char16_t(c)))
            cell = render(glyphs, char16_t(c), size, size, false);
        main_glyphs.insert(main_glyphs.end(), cell.begin(), cell.end());
    }
    out.insert(out.end(), main_glyphs.begin(), main_glyphs.end());
    if (!save(path, out, error)) return false;
    // The cache comes after the font is saved, so a false result from here can leave a complete
    // font file without its cache.
    return !o.caches || write_cache(path, size, order, main_glyphs, o, error);
}

bool write_all_fonts(const std::string& folder, const glyph_source& glyphs, const build_options& o,
                     std::string* error) {
    std::error_code ec;
    // A folder that already exists is no error here.
    std::filesystem::create_directories(folder, ec);
    if (ec) {
        if (error) *error = "cannot create " + folder;
        return false;
    }
    std::string dir = folder + "/";
    // The first failure ends the run, and the files written before it stay in the folder.
    if (!write_bitmap_font(dir + k_bitmap_name, glyphs, o, error)) return false;
    if (!write_symbol_font(dir + k_symbol_name, glyphs, o, error)) return false;
    for (size_t i = 0; i < k_prf_sizes.size(); ++i)
        if (!write_prf_font(dir + k_prf_names[i], k_prf_sizes[i], glyphs, o, error)) return false;
    return true;
}

}  // namespace gvm_fontbuild
