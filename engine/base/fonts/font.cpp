// Loading, checking and freeing the font files, the symbol lookup and the
// preloaded glyphs of the grey-level fonts.
#include "engine/base/fonts/font.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "platform/platform.h"

using namespace gvm_font;

namespace {

std::array<std::unique_ptr<uint8_t[]>, k_bitmap_blocks> g_bitmap_blocks;

// The symbol font: one buffer holding the code table and the glyph sets.
struct symbol_font {
    std::unique_ptr<uint8_t[]> buffer;
    int count = 0;                                 // N
    int sets = 0;                                  // glyph sets loaded, at most 6
    std::array<const uint8_t*, k_sym_sets> set{};  // start of each loaded set
};
symbol_font g_symbols;

std::array<gvm_gdi_font_record, 3> g_prf_records;
std::array<std::array<uint16_t, k_preload_max>, 3> g_prf_codes;
std::array<gvm_gdi_font_record*, 3> g_prf_fonts{};

template <class T>
std::unique_ptr<T[]> try_alloc(size_t n) {
    return std::unique_ptr<T[]>(new (std::nothrow) T[n]);
}

// The length of an open file, or -1.
int64_t file_length(std::FILE* f) {
    if (std::fseek(f, 0, SEEK_END) != 0) return -1;
    long n = std::ftell(f);
    if (n < 0 || std::fseek(f, 0, SEEK_SET) != 0) return -1;
    return n;
}

bool read_at(std::FILE* f, uint64_t offset, void* dst, size_t n) {
    if (offset > uint64_t(INT64_MAX) || std::fseek(f, long(offset), SEEK_SET) != 0) return false;
    return std::fread(dst, 1, n, f) == n;
}

void reset_record(gvm_gdi_font_record* font) {
    font->file.reset();
    font->ascii_glyphs.reset();
    font->preload_glyphs.reset();
    std::memset(font->header, 0, sizeof font->header);
    std::memset(font->path, 0, sizeof font->path);
    font->preload_count = 0;
    font->preload_codes = nullptr;
    font->first = font->last = font->width = font->height = 0;
    font->has_ascii = font->has_table = false;
    font->table_count = 0;
    font->glyph_base = 0;
}

uint32_t glyph_bytes(const gvm_gdi_font_record* font) { return uint32_t(font->width) * font->height; }
uint32_t ascii_glyph_bytes(const gvm_gdi_font_record* font) { return uint32_t(font->width / 2) * font->height; }
uint32_t code_count(const gvm_gdi_font_record* font) { return uint32_t(font->last) - font->first + 1; }

// Decodes and checks the header against the file length.  Refused: an empty
// or reversed code range, a glyph of no pixels or larger than the glyph
// buffer, a file too short for its code table, ASCII block and glyphs.
bool decode_prf_header(gvm_gdi_font_record* font, int64_t length) {
    const uint8_t* h = font->header;
    font->first = gvm_get_u16(h + k_prf_first_at);
    font->last = gvm_get_u16(h + k_prf_last_at);
    font->width = gvm_get_u16(h + k_prf_width_at);
    font->height = gvm_get_u16(h + k_prf_height_at);
    font->has_ascii = h[k_prf_ascii_flag_at] != 0;
    font->has_table = h[k_prf_table_flag_at] != 0;
    if (font->last < font->first || font->width < 2 || font->height < 1) return false;
    if (glyph_bytes(font) > k_glyph_buffer_size) return false;
    uint64_t n = code_count(font);
    font->table_count = font->has_table ? uint32_t(n) : 0;
    font->glyph_base = k_prf_header_size + 2 * uint64_t(font->table_count) +
                       (font->has_ascii ? uint64_t(k_ascii_count) * ascii_glyph_bytes(font) : 0);
    return font->glyph_base + n * glyph_bytes(font) <= uint64_t(length);
}

// Reads the first codes of the code table into the record's array; every
// code must lie in F..L, since its glyph is read from the file by it.
bool read_code_table(gvm_gdi_font_record* font) {
    uint32_t n = std::min<uint32_t>(font->table_count, k_preload_max);
    std::array<uint8_t, 2 * k_preload_max> raw;
    if (!read_at(font->file.get(), k_prf_header_size, raw.data(), 2 * size_t(n))) return false;
    for (uint32_t i = 0; i < n; ++i) {
        uint16_t c = gvm_get_u16(raw.data() + 2 * i);
        if (c < font->first || c > font->last) return false;
        font->preload_codes[i] = c;
    }
    font->preload_count = int32_t(n);
    return true;
}

bool read_ascii_block(gvm_gdi_font_record* font) {
    size_t n = size_t(k_ascii_count) * ascii_glyph_bytes(font);
    font->ascii_glyphs = try_alloc<uint8_t>(n);
    if (!font->ascii_glyphs) return true;  // out of memory: the font goes on without ASCII glyphs
    uint64_t at = k_prf_header_size + 2 * uint64_t(font->table_count);
    return read_at(font->file.get(), at, font->ascii_glyphs.get(), n);
}

// "X.PRF" -> "X.PCH": the last two characters of the file name become "CH".
bool cache_path(const char* path, char* out, size_t size) {
    size_t n = std::strlen(path);
    if (n < 2 || n >= size) return false;
    std::memcpy(out, path, n + 1);
    out[n - 2] = 'C';
    out[n - 1] = 'H';
    return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// Bitmap font

int gvm_gdi_load_bitmap_fonts(const char* path) {
    gvm_gdi_free_bitmap_fonts();
    gvm_gdi_file f(plat_fopen(path, "rb"));
    if (!f) return 8;
    int missing = 0;
    for (int b = 0; b < k_bitmap_blocks; ++b) {
        size_t size = bitmap_block_size(k_bitmap_heights[size_t(b)]);
        auto block = try_alloc<uint8_t>(size);
        if (block && read_at(f.get(), bitmap_block_offset(b), block.get(), size))
            g_bitmap_blocks[size_t(b)] = std::move(block);
        else
            missing |= 1 << b;
    }
    return -missing;
}

void gvm_gdi_free_bitmap_fonts() {
    for (auto& b : g_bitmap_blocks) b.reset();
}

const uint8_t* gvm_gdi_bitmap_block(int height) {
    for (int b = 0; b < k_bitmap_blocks; ++b)
        if (k_bitmap_heights[size_t(b)] == height) return g_bitmap_blocks[size_t(b)].get();
    return nullptr;
}

// ---------------------------------------------------------------------------
// Symbol font

void gvm_gdi_load_symbol_font(const char* path) {
    gvm_gdi_free_symbol_font();
    gvm_gdi_file f(plat_fopen(path, "rb"));
    if (!f) return;
    int64_t length = file_length(f.get());
    uint8_t head[k_sym_header_size];
    if (length < 0 || !read_at(f.get(), 0, head, sizeof head)) return;
    uint16_t table = gvm_get_u16(head + k_sym_table_size_at);
    int sets = std::min<int>(gvm_get_u16(head + k_sym_set_count_at), k_sym_sets);
    int count = table / 2;
    // An odd table size or no symbols at all leaves nothing for symbol 0
    // (the stand-in of every missing code) to point at.
    if (table % 2 != 0 || count == 0) return;
    uint64_t total = table;
    for (int k = 0; k < sets; ++k) {
        uint8_t rec[k_sym_set_record_size];
        if (!read_at(f.get(), k_sym_header_size + k_sym_set_record_size * size_t(k), rec, sizeof rec)) return;
        // A set whose glyph size does not match its position would be read
        // past its glyphs by every drawing path.
        if (gvm_get_u16(rec + k_sym_set_bytes_at) != k_sym_set_bytes[size_t(k)]) return;
        total += uint64_t(k_sym_set_bytes[size_t(k)]) * uint64_t(count);
    }
    uint64_t start = k_sym_header_size + k_sym_set_record_size * uint64_t(gvm_get_u16(head + k_sym_set_count_at));
    if (start + total > uint64_t(length)) return;
    auto buffer = try_alloc<uint8_t>(size_t(total));
    if (!buffer || !read_at(f.get(), start, buffer.get(), size_t(total))) return;
    g_symbols.buffer = std::move(buffer);
    g_symbols.count = count;
    g_symbols.sets = sets;
    const uint8_t* p = g_symbols.buffer.get() + table;
    for (int k = 0; k < sets; ++k) {
        g_symbols.set[size_t(k)] = p;
        p += size_t(k_sym_set_bytes[size_t(k)]) * size_t(count);
    }
}

void gvm_gdi_free_symbol_font() { g_symbols = symbol_font{}; }

int gvm_gdi_symbol_count() { return g_symbols.count; }

int gvm_gdi_symbol_index(char16_t code) {
    const uint8_t* t = g_symbols.buffer.get();
    for (int i = 0; t && i < g_symbols.count; ++i)
        if (gvm_get_u16(t + 2 * i) == code) return i;
    return 0;
}

const uint8_t* gvm_gdi_symbol_set_glyph(char16_t code, int set) {
    if (set < 0 || set >= g_symbols.sets) return nullptr;
    return g_symbols.set[size_t(set)] + size_t(gvm_gdi_symbol_index(code)) * k_sym_set_bytes[size_t(set)];
}

int gvm_gdi_symbol_glyph(char16_t code, int size, uint8_t* out) {
    for (int k = k_sym_first_grey_set; k < k_sym_sets; ++k) {
        if (k_sym_set_sizes[size_t(k)] != size) continue;
        const uint8_t* g = gvm_gdi_symbol_set_glyph(code, k);
        if (!g) return -1;
        std::memcpy(out, g, k_sym_set_bytes[size_t(k)]);
        return 0;
    }
    return -1;
}

// ---------------------------------------------------------------------------
// Grey-level fonts

gvm_gdi_font_record* gvm_gdi_load_prf_font(gvm_gdi_font_record* font, const char* path, uint16_t* codes) {
    reset_record(font);
    if (std::strlen(path) >= sizeof font->path) return nullptr;
    gvm_gdi_file f(plat_fopen(path, "rb"));
    if (!f) return nullptr;
    int64_t length = file_length(f.get());
    if (length < 0 || !read_at(f.get(), 0, font->header, k_prf_header_size)) return nullptr;
    std::strcpy(font->path, path);
    font->file = std::move(f);
    font->preload_codes = codes;
    bool ok = decode_prf_header(font, length) && (!font->has_table || read_code_table(font)) &&
              (!font->has_ascii || read_ascii_block(font));
    if (!ok) {
        reset_record(font);
        return nullptr;
    }
    gvm_gdi_preload_glyphs(font);
    return font;
}

int gvm_gdi_load_preload_cache(gvm_gdi_font_record* font) {
    char path[sizeof font->path + 1];
    if (!cache_path(font->path, path, sizeof path)) return -1;
    gvm_gdi_file f(plat_fopen(path, "rb"));
    if (!f) return -1;
    int64_t length = file_length(f.get());
    uint8_t head[k_pch_header_size];
    if (length < 0 || !read_at(f.get(), 0, head, sizeof head)) return -3;
    uint32_t n = gvm_get_u16(head + k_pch_count_at);
    uint32_t size = uint32_t(gvm_get_u16(head + k_pch_dim_a_at)) * gvm_get_u16(head + k_pch_dim_b_at);
    // Its glyphs are copied W x H at a time, and its codes fill the 2000-code
    // array: a cache of another glyph size or with more codes than the font
    // has is not this font's.
    if (size != glyph_bytes(font) || n > uint32_t(k_preload_max) || n > code_count(font)) return -3;
    if (k_pch_header_size + 2 * uint64_t(n) + uint64_t(n) * size > uint64_t(length)) return -3;
    std::array<uint8_t, 2 * k_preload_max> raw;
    if (!read_at(f.get(), k_pch_header_size, raw.data(), 2 * size_t(n))) return -3;
    std::array<uint16_t, k_preload_max> codes;
    for (uint32_t i = 0; i < n; ++i) {
        codes[i] = gvm_get_u16(raw.data() + 2 * i);
        // The lookup is a binary search: codes must rise.
        if (i > 0 && codes[i] <= codes[i - 1]) return -3;
    }
    auto glyphs = try_alloc<uint8_t>(size_t(n) * size + 1);
    if (!glyphs) return -2;
    if (!read_at(f.get(), k_pch_header_size + 2 * uint64_t(n), glyphs.get(), size_t(n) * size)) return -3;
    std::copy_n(codes.begin(), n, font->preload_codes);
    font->preload_count = int32_t(n);
    font->preload_glyphs = std::move(glyphs);
    return 0;
}

void gvm_gdi_preload_glyphs(gvm_gdi_font_record* font) {
    if (!font->preload_codes) return;
    if (gvm_gdi_load_preload_cache(font) == 0) return;
    int32_t n = font->preload_count;
    std::sort(font->preload_codes, font->preload_codes + n);
    if (n <= 0) return;
    uint32_t size = glyph_bytes(font);
    font->preload_glyphs = try_alloc<uint8_t>(size_t(n) * size);
    if (!font->preload_glyphs) {
        font->preload_count = 0;
        return;
    }
    for (int32_t i = 0; i < n; ++i) {
        uint16_t c = font->preload_codes[i];
        uint8_t* dst = font->preload_glyphs.get() + size_t(i) * size;
        bool in_range = c >= font->first && c <= font->last;
        if (!in_range || !read_at(font->file.get(), font->glyph_base + uint64_t(c - font->first) * size, dst, size))
            std::memset(dst, 0, size);
    }
}

int gvm_gdi_find_preloaded_glyph(char16_t code, const gvm_gdi_font_record* font, uint8_t* out) {
    if (!font || !font->preload_codes || !font->preload_glyphs || font->preload_count <= 0) return -1;
    int lo = 0, hi = font->preload_count - 1;
    while (lo <= hi) {
        int mid = (lo + hi) / 2;
        uint16_t c = font->preload_codes[mid];
        if (c == code) {
            size_t size = glyph_bytes(font);
            std::memcpy(out, font->preload_glyphs.get() + size_t(mid) * size, size);
            return 0;
        }
        if (c >= code)
            hi = mid - 1;
        else
            lo = mid + 1;
    }
    return -1;
}

void gvm_gdi_load_prf_fonts(const char* folder) {
    gvm_gdi_free_prf_fonts();
    for (size_t i = 0; i < g_prf_records.size(); ++i) {
        std::string path = std::string(folder) + k_prf_names[i];
        g_prf_fonts[i] = gvm_gdi_load_prf_font(&g_prf_records[i], path.c_str(), g_prf_codes[i].data());
    }
}

void gvm_gdi_reload_prf_fonts_24_28(const char* folder) {
    for (size_t i = 1; i < 3; ++i) {
        g_prf_fonts[i] = nullptr;
        reset_record(&g_prf_records[i]);
    }
    std::string p24 = std::string(folder) + k_prf_names[1];
    std::string p28 = std::string(folder) + k_prf_names[2];
    g_prf_fonts[1] = gvm_gdi_load_prf_font(&g_prf_records[1], p24.c_str(), g_prf_codes[1].data());
    gvm_gdi_font_record* f28 = gvm_gdi_load_prf_font(&g_prf_records[2], p28.c_str(), g_prf_codes[2].data());
    if (f28 && g_prf_fonts[1]) {
        // The 28 font preloads the codes read for the 24 font.  It keeps them
        // in an array of its own: a cache of the 28 font would otherwise
        // overwrite the codes the 24 font's preloaded glyphs belong to.
        f28->preload_glyphs.reset();
        std::copy_n(g_prf_codes[1].begin(), k_preload_max, g_prf_codes[2].begin());
        f28->preload_count = g_prf_fonts[1]->preload_count;
        gvm_gdi_preload_glyphs(f28);
    }
    g_prf_fonts[2] = f28;
}

void gvm_gdi_free_prf_fonts() {
    for (size_t i = 0; i < g_prf_records.size(); ++i) {
        reset_record(&g_prf_records[i]);
        g_prf_fonts[i] = nullptr;
    }
}

const gvm_gdi_font_record* gvm_gdi_prf_font(int index) {
    return index >= 0 && index < 3 ? g_prf_fonts[size_t(index)] : nullptr;
}

int gvm_gdi_fetch_prf_glyph(const gvm_gdi_font_record* font, char16_t code, uint8_t* out) {
    std::memset(out, 0, k_glyph_buffer_size);
    if (code >= font->first && code <= font->last) {
        if (gvm_gdi_find_preloaded_glyph(code, font, out) != 0)
            read_at(font->file.get(), font->glyph_base + uint64_t(code - font->first) * glyph_bytes(font), out,
                    glyph_bytes(font));
        return font->width;
    }
    if (font->ascii_glyphs && code >= 1 && code <= 127) {
        uint32_t size = ascii_glyph_bytes(font);
        std::memcpy(out, font->ascii_glyphs.get() + size_t(code) * size, size);
        return font->width / 2;
    }
    if (gvm_gdi_symbol_glyph(code, font->width, out) != 0) std::memset(out, 0, k_glyph_buffer_size);
    return font->width;
}
