// Reading the style files into the style tables, the loaders and the level
// group table.
#include "engine/render/style/style_files.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "engine/base/app_context.h"
#include "engine/base/byte_order.h"
#include "engine/base/records/app_records.h"
#include "engine/base/sys_port.h"
#include "engine/render/style/style_defaults.h"
#include "engine/render/style/style_format.h"
#include "engine/render/style/style_tables.h"
#include "engine/render/view/view_state.h"

namespace {

constexpr size_t k_path_size = 260;
constexpr int32_t k_palette_colours = 2 * GVM_PALETTE_SIZE;

struct dir_entry {
    int32_t present;
    int32_t count;
    uint32_t offset;
};

// An open style file and its length, so that no read starts or ends past it.
struct style_file {
    FILE* f;
    uint64_t size;
};

style_file measure(FILE* f) {
    uint64_t size = 0;
    if (std::fseek(f, 0, SEEK_END) == 0) {
        const long end = std::ftell(f);
        size = end > 0 ? static_cast<uint64_t>(end) : 0;
    }
    std::rewind(f);
    return {f, size};
}

bool read_at(const style_file& sf, uint64_t offset, size_t bytes, uint8_t* out) {
    if (offset > sf.size || bytes > sf.size - offset) return false;
    if (std::fseek(sf.f, static_cast<long>(offset), SEEK_SET) != 0) return false;
    return std::fread(out, 1, bytes, sf.f) == bytes;
}

bool read_directory(const style_file& sf, int entries, dir_entry* out) {
    std::array<uint8_t, GVM_SYMBOL_DIR_ENTRIES * GVM_STYLE_DIR_ENTRY_SIZE> raw{};
    if (!read_at(sf, GVM_STYLE_HEADER_SIZE, static_cast<size_t>(entries) * GVM_STYLE_DIR_ENTRY_SIZE, raw.data()))
        return false;
    for (int i = 0; i < entries; ++i) {
        const uint8_t* p = raw.data() + i * GVM_STYLE_DIR_ENTRY_SIZE;
        out[i] = {gvm_get_i32(p), gvm_get_i32(p + 4), gvm_get_u32(p + 8)};
    }
    return true;
}

gvm_line_symbol decode_line(const uint8_t* p) {
    return {gvm_get_i16(p), gvm_get_i16(p + 2), gvm_get_i16(p + 4), gvm_get_i16(p + 6)};
}
gvm_area_symbol decode_area(const uint8_t* p) {
    return {gvm_get_i16(p), gvm_get_i16(p + 2), gvm_get_i16(p + 4), gvm_get_i16(p + 6), gvm_get_i32(p + 8)};
}
gvm_point_symbol decode_point(const uint8_t* p) {
    return {gvm_get_i16(p), gvm_get_i16(p + 2), gvm_get_i16(p + 4), gvm_get_i16(p + 6)};
}
gvm_render_record decode_record(const uint8_t* p) {
    return {gvm_get_u32(p),      gvm_get_u32(p + 4),  gvm_get_i16(p + 8),
            gvm_get_i16(p + 10), gvm_get_i16(p + 12), gvm_get_i16(p + 14)};
}
gvm_class_entry decode_class(const uint8_t* p) { return {gvm_get_u32(p), gvm_get_i16(p + 4), gvm_get_u16(p + 6)}; }

template <typename T>
constexpr size_t k_record_size = sizeof(T);

// A table the file must carry (the palettes, the line symbols, the render
// records) is there with at least one record (one whole pair of colours);
// any table that is there has a count that is not negative and records that
// all lie inside the file.  A file that breaks either is damaged as a whole:
// read, it would draw an all-black map or hairline roads.
int check_entry(const style_file& sf, const dir_entry& e, size_t record_size, bool required, int32_t least = 1) {
    if (e.present < 1) return required ? GVM_STYLE_TABLE_ABSENT : 0;
    if (e.count < 0) return GVM_STYLE_TABLE_DAMAGED;
    if (e.count < least) return required ? GVM_STYLE_TABLE_ABSENT : 0;
    const uint64_t bytes = static_cast<uint64_t>(e.count) * record_size;
    if (e.offset > sf.size || bytes > sf.size - e.offset) return GVM_STYLE_TABLE_DAMAGED;
    return 0;
}

// Clears the table, then reads the entry's records (clamped to the table).
// With a count word the table counts only a whole read.  The entry is
// checked first (check_entry).
template <typename T, size_t N>
int read_table(const style_file& sf, const dir_entry& e, T (&table)[N], T (*decode)(const uint8_t*), bool required,
               int16_t* count = nullptr) {
    if (const int r = check_entry(sf, e, k_record_size<T>, required); r != 0) return r;
    if (e.present < 1 || e.count < 1) return 0;
    std::memset(static_cast<void*>(table), 0, sizeof table);
    if (count) *count = 0;
    const size_t n = std::min<size_t>(static_cast<size_t>(e.count), N);
    std::vector<uint8_t> raw(n * k_record_size<T>);
    if (!read_at(sf, e.offset, raw.size(), raw.data())) return GVM_STYLE_TABLE_DAMAGED;
    for (size_t i = 0; i < n; ++i) table[i] = decode(raw.data() + i * k_record_size<T>);
    if (count) *count = static_cast<int16_t>(n);
    return 0;
}

// The palette entry's count is day and night colours together; an odd last
// colour is ignored.
int read_palettes(const style_file& sf, const dir_entry& e, gvm_style_tables* t) {
    if (const int r = check_entry(sf, e, 4, true, 2); r != 0) return r;
    std::memset(t->day_palette, 0, sizeof t->day_palette);
    std::memset(t->night_palette, 0, sizeof t->night_palette);
    const int32_t k = std::min(e.count, k_palette_colours) / 2;
    std::vector<uint8_t> raw(static_cast<size_t>(k) * 8);
    if (!read_at(sf, e.offset, raw.size(), raw.data())) return GVM_STYLE_TABLE_DAMAGED;
    for (int32_t i = 0; i < k; ++i) {
        t->day_palette[i] = gvm_get_u32(raw.data() + 4 * i);
        t->night_palette[i] = gvm_get_u32(raw.data() + 4 * (k + i));
    }
    return 0;
}

int symbol_tables(const style_file& sf, gvm_style_tables* t) {
    dir_entry d[GVM_SYMBOL_DIR_ENTRIES];
    if (!read_directory(sf, GVM_SYMBOL_DIR_ENTRIES, d)) return -4;
    int r = read_palettes(sf, d[GVM_SYMBOL_DIR_PALETTES], t);
    if (r == 0) r = read_table(sf, d[GVM_SYMBOL_DIR_LINES], t->lines, decode_line, true);
    if (r == 0) r = read_table(sf, d[GVM_SYMBOL_DIR_AREAS], t->areas, decode_area, false);
    if (r == 0) r = read_table(sf, d[GVM_SYMBOL_DIR_POINTS], t->points, decode_point, false);
    return r;
}

// Each scale group's records lie together, the groups in ascending order
// of scale: the scale groups never go down from one record to the next.
bool records_in_order(const gvm_style_tables& t) {
    for (int32_t i = 1; i < t.record_count; ++i)
        if (t.records[i].scale_group < t.records[i - 1].scale_group) return false;
    return true;
}

int render_tables(const style_file& sf, gvm_style_tables* t) {
    dir_entry d[GVM_RENDER_DIR_ENTRIES];
    if (!read_directory(sf, GVM_RENDER_DIR_ENTRIES, d)) return -4;
    int r = read_table(sf, d[GVM_RENDER_DIR_RECORDS], t->records, decode_record, true, &t->record_count);
    if (r == 0 && !records_in_order(*t)) r = GVM_STYLE_RECORDS_OUT_OF_ORDER;
    if (r == 0)
        r = read_table(sf, d[GVM_RENDER_DIR_AREA_CLASSES], t->area_classes, decode_class, false, &t->area_class_count);
    if (r == 0)
        r = read_table(sf, d[GVM_RENDER_DIR_POINT_CLASSES], t->point_classes, decode_class, false,
                       &t->point_class_count);
    return r;
}

using table_reader = int (*)(const style_file&, gvm_style_tables*);

// Header and version, then the tables.  An older file is read like a
// current one and still refused (-3); a header that is short or of
// another date reads nothing.
int read_stream(FILE* f, gvm_style_tables* t, table_reader tables) {
    const style_file sf = measure(f);
    std::array<uint8_t, GVM_STYLE_HEADER_SIZE> header{};
    if (std::fread(header.data(), 1, header.size(), f) != header.size()) header.fill(0);
    const uint32_t version = gvm_get_u32(header.data() + GVM_STYLE_VERSION_OFFSET);
    if (version == GVM_STYLE_VERSION_OLD) {
        tables(sf, t);
        return -3;
    }
    if (version != GVM_STYLE_VERSION) return -3;
    return tables(sf, t);
}

// "folder\name" with bounds; a path that does not fit opens nothing.
// `opened` (if given) gets the name that opened, else the last one tried.
FILE* open_default(const gvm_app_context* ctx, const char* const (&names)[2], const char** opened = nullptr) {
    for (const char* name : names) {
        if (opened) *opened = name;
        std::array<char, k_path_size> path{};
        const int n = std::snprintf(path.data(), path.size(), "%s%s%s", ctx->data_folder, "\\", name);
        if (n < 0 || static_cast<size_t>(n) >= path.size()) continue;
        if (FILE* f = gvm_sys_file_open(path.data(), 1, nullptr)) return f;
    }
    return nullptr;
}

FILE* open_style_file(const gvm_app_context* ctx, const char* path, const char* const (&names)[2]) {
    return path ? gvm_sys_file_open(path, 1, nullptr) : open_default(ctx, names);
}

int read_file(const char* path, const char* const (&names)[2], table_reader tables) {
    gvm_app_context* ctx = gvm_sys_app_context();
    gvm_style_tables* t = gvm_md_style_tables(ctx);
    if (!t) return -1;
    FILE* f = open_style_file(ctx, path, names);
    if (!f) return -2;
    const int r = read_stream(f, t, tables);
    gvm_sys_file_close(f);
    return r;
}

void finish_load(gvm_app_context* ctx, bool loaded) {
    if (!loaded) {
        gvm_md_fill_default_symbols(gvm_md_style_tables(ctx));
        gvm_md_fill_default_render_tables(gvm_md_style_tables(ctx));
    }
    gvm_md_derive_scale_groups_of(ctx);
    gvm_md_apply_palette(ctx);
}

struct named_file {
    FILE* f;
    const char* name;
    bool needed = true;  // a missing file is worth a word (not so the default names)
};

// A refused file is named with its reason on stderr: the map still draws
// (with the built-in styles), so nothing else would tell.
void report(const named_file& file, int code) {
    if (code == 0 || code == -1 || (code == -2 && !file.needed)) return;
    std::fprintf(stderr, "navi: the style file %s %s (%d); the built-in styles are in use\n",
                 file.name && *file.name ? file.name : "?", gvm_md_style_file_problem(code), code);
}

// Both files, the render file only after the symbol file; -1 without tables.
int load_pair(gvm_app_context* ctx, const named_file& symbol, const named_file& render) {
    gvm_style_tables* t = gvm_md_style_tables(ctx);
    if (!t) return -1;
    int r = symbol.f ? read_stream(symbol.f, t, symbol_tables) : -2;
    report(symbol, r);
    if (r == 0) {
        r = render.f ? read_stream(render.f, t, render_tables) : -2;
        report(render, r);
    }
    finish_load(ctx, r == 0);
    return r == 0 ? 0 : -1;
}

void close_file(FILE* f) {
    if (f) gvm_sys_file_close(f);
}

}  // namespace

gvm_style_tables* gvm_md_style_tables(gvm_app_context* ctx) {
    gvm_view_state* st = gvm_md_view_state(ctx);
    return st ? &st->styles : nullptr;
}

int gvm_md_read_symbol_file(const char* path) { return read_file(path, GVM_SYMBOL_FILE_NAMES, symbol_tables); }
int gvm_md_read_render_file(const char* path) { return read_file(path, GVM_RENDER_FILE_NAMES, render_tables); }

int gvm_md_read_symbol_tables(FILE* file) {
    gvm_style_tables* t = gvm_md_style_tables(gvm_sys_app_context());
    if (!file) return -2;
    return t ? symbol_tables(measure(file), t) : -1;
}

int gvm_md_read_render_tables(FILE* file) {
    gvm_style_tables* t = gvm_md_style_tables(gvm_sys_app_context());
    if (!file) return -2;
    return t ? render_tables(measure(file), t) : -1;
}

int gvm_md_load_style_streams(gvm_app_context* ctx, FILE* symbol, FILE* render) {
    return load_pair(ctx, {symbol, "(symbol file)"}, {render, "(render file)"});
}

const char* gvm_md_style_file_problem(int code) {
    switch (code) {
        case 0:
            return "is whole";
        case -1:
            return "has no view to load into";
        case -2:
            return "cannot be opened";
        case -3:
            return "is not of the current version (or shorter than its header)";
        case -4:
            return "is damaged: its directory cannot be read";
        case GVM_STYLE_TABLE_DAMAGED:
            return "is damaged: a table has a negative count or runs past the end of the file";
        case GVM_STYLE_TABLE_ABSENT:
            return "is damaged: a table it must carry (palettes, line symbols, render records) is absent or empty";
        case GVM_STYLE_RECORDS_OUT_OF_ORDER:
            return "is damaged: its render records are not grouped by ascending scale (group 0 first)";
        default:
            return "is damaged";
    }
}

int gvm_md_load_default_style_files(gvm_app_context* ctx) {
    if (!ctx) ctx = gvm_sys_app_context();
    if (!gvm_md_style_tables(ctx)) return 0;
    const char* symbol_name = nullptr;
    const char* render_name = nullptr;
    FILE* symbol = open_default(ctx, GVM_SYMBOL_FILE_NAMES, &symbol_name);
    FILE* render = symbol ? open_default(ctx, GVM_RENDER_FILE_NAMES, &render_name) : nullptr;
    load_pair(ctx, {symbol, symbol_name, false}, {render, render_name, false});
    close_file(symbol);
    close_file(render);
    return 0;
}

int gvm_md_load_style_files(const char* symbol_path, const char* render_path) {
    if (!symbol_path || !render_path) return -1;
    gvm_app_context* ctx = gvm_sys_app_context();
    if (!gvm_md_style_tables(ctx)) return -1;
    FILE* symbol = gvm_sys_file_open(symbol_path, 1, nullptr);
    FILE* render = symbol ? gvm_sys_file_open(render_path, 1, nullptr) : nullptr;
    const int r = load_pair(ctx, {symbol, symbol_path}, {render, render_path});
    close_file(symbol);
    close_file(render);
    return r;
}

void gvm_md_derive_scale_groups() { gvm_md_derive_scale_groups_of(gvm_sys_app_context()); }

int32_t gvm_md_set_scale_levels(gvm_app_context* ctx, int32_t count, const uint32_t* flat,
                                const uint32_t* perspective) {
    if (!ctx) return -1;
    ctx->scale_level_count = std::clamp(count, 0, GVM_SCALE_LEVELS);
    const auto n = static_cast<size_t>(ctx->scale_level_count);
    if (flat) std::copy(flat, flat + n, ctx->scale_table);
    if (perspective) std::copy(perspective, perspective + n, ctx->scale_table_3d);
    gvm_md_derive_scale_groups_of(ctx);
    if (gvm_view_state* st = gvm_md_view_state(ctx)) st->redraw = 1;
    return 0;
}

void gvm_md_derive_scale_groups_of(gvm_app_context* ctx) {
    gvm_style_tables* t = gvm_md_style_tables(ctx);
    if (!t) return;
    constexpr int k_max_groups = 32;
    std::array<uint32_t, k_max_groups> g{};
    int n = 0;
    const int records = std::clamp<int>(t->record_count, 0, GVM_RENDER_RECORDS);
    for (int i = 0; i < records && n < k_max_groups; ++i) {
        const uint32_t group = t->records[i].scale_group;
        if (group != 0 && (n == 0 || g[n - 1] != group)) g[n++] = group;
    }
    const int levels = std::clamp(ctx->scale_level_count, 0, GVM_LEVEL_GROUPS);
    for (int i = 0; i < levels; ++i) {
        const uint32_t s = ctx->scale_table[i];
        if (n == 0) {
            t->level_groups[i] = 0;
        } else if (s <= g[0]) {
            t->level_groups[i] = static_cast<int32_t>(g[0]);
        } else if (s >= g[n - 1]) {
            t->level_groups[i] = static_cast<int32_t>(g[n - 1]);
        } else {
            // A list out of order may hold no such pair: the level keeps its group.
            for (int j = 0; j + 1 < n; ++j)
                if (g[j] < s && s <= g[j + 1]) {
                    t->level_groups[i] = static_cast<int32_t>(g[j + 1]);
                    break;
                }
        }
    }
}

void gvm_md_apply_palette(gvm_app_context* ctx) {
    gvm_view_state* st = gvm_md_view_state(ctx);
    if (!st) return;
    const bool night = st->display_mode == 1;
    st->canvas.palette = night ? st->styles.night_palette : st->styles.day_palette;
    st->canvas.palette_size = GVM_PALETTE_SIZE;
    st->canvas.palette_outside = night ? 0xFFFFFFu : 0u;
}
