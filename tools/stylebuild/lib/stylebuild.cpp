// The style-file builder.
#include "tools/stylebuild/lib/stylebuild.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>

#include "engine/base/byte_order.h"
#include "engine/render/style/road_kinds.h"
#include "engine/render/style/style_defaults.h"
#include "engine/render/style/style_format.h"

namespace {

// Table capacities, not promised counts: they bound the INDEX column in parse_row and set the
// length put_row grows a table to. k_palette_size must match the length of the day and night
// arrays in stylebuild_styles, since parsed indices go straight into them.
constexpr int k_palette_size = 256;
constexpr int k_lines = 640;
constexpr int k_areas = 128;
constexpr int k_points = 128;
// The defaults do three jobs that must agree: put_row fills gaps with them, row_or supplies them
// past the end of a table, and describe_rows leaves out rows equal to them. If one use differed, a
// described set would not build the same bytes.
constexpr std::array<int16_t, 4> k_line_default = {0, 0, 0, -1};
constexpr std::array<int32_t, 5> k_area_default = {0, 0, 0, 0, 0};
constexpr std::array<int16_t, 4> k_point_default = {0, 0, 0, 0};
constexpr uint32_t k_wrong_version = 20070901;

// Little-endian output.
struct writer {
    // The whole file so far. Its size doubles as the offset of whatever is appended next, which
    // begin_table relies on.
    std::vector<uint8_t> bytes;
    // The old size is taken before the resize and data() after it, because growing the vector can
    // move the buffer.
    void u16(uint32_t v) {
        const size_t at = bytes.size();
        bytes.resize(at + 2);
        gvm_put_u16(bytes.data() + at, v);
    }
    void u32(uint32_t v) {
        const size_t at = bytes.size();
        bytes.resize(at + 4);
        gvm_put_u32(bytes.data() + at, v);
    }
    // The cast keeps the low 16 bits in two's complement, so -1 is written as 0xFFFF.
    void i16(int32_t v) { u16(static_cast<uint16_t>(v)); }
    void i32(int32_t v) { u32(static_cast<uint32_t>(v)); }
};

// Header: a tag the reader ignores, the version date at offset 44.
writer header(const char* tag, uint32_t version, int entries) {
    writer w;
    // Header and directory are reserved as zeros up front, so the first table lands right after
    // the directory. Entries are patched in later, and one that is never filled in keeps present
    // flag, count and offset 0.
    w.bytes.assign(GVM_STYLE_HEADER_SIZE + entries * GVM_STYLE_DIR_ENTRY_SIZE, 0);
    // The tag is cut at the version field if it is too long; a shorter one is followed by the
    // zeros already there.
    std::memcpy(w.bytes.data(), tag, std::min<size_t>(std::strlen(tag), GVM_STYLE_VERSION_OFFSET));
    gvm_put_u32(w.bytes.data() + GVM_STYLE_VERSION_OFFSET, version);
    return w;
}

// Overwrites one reserved entry in place and appends nothing. The layout is present flag at +0,
// count at +4 and offset from the start of the file at +8; stylebuild_damage_bytes depends on the
// same positions.
void directory_entry(writer* w, int entry, int32_t present, int32_t count, uint32_t offset) {
    uint8_t* p = w->bytes.data() + GVM_STYLE_HEADER_SIZE + entry * GVM_STYLE_DIR_ENTRY_SIZE;
    gvm_put_u32(p, static_cast<uint32_t>(present));
    gvm_put_u32(p + 4, static_cast<uint32_t>(count));
    gvm_put_u32(p + 8, offset);
}

// Starts a table of `count` records at the end of the file.
void begin_table(writer* w, int entry, int32_t count) {
    // Must run before the table's first record is appended, because the current size becomes its
    // offset. The count is stored as given, negative or not, and an empty table gets the same
    // offset as the table after it.
    directory_entry(w, entry, 1, count, static_cast<uint32_t>(w->bytes.size()));
}

// Lets a table be written to its promised count even when fewer rows are stored, or none. The
// index must not be negative; the callers count up from 0.
template <typename Row>
Row row_or(const std::vector<Row>& rows, int32_t i, const Row& fallback) {
    return i < static_cast<int32_t>(rows.size()) ? rows[static_cast<size_t>(i)] : fallback;
}

// ---- description ----

struct parse_state {
    // Empty until the first section header. That state is what allows a version line and what
    // makes any other row an error.
    std::string section;
    int line = 0;
    std::string error;
    // Returns false so that a caller can record the reason and leave in one statement.
    bool fail(const std::string& why) {
        error = "line " + std::to_string(line) + ": " + why;
        return false;
    }
};

// Accepts a string only if all of it is a number within lo and hi, both inclusive. Empty text,
// trailing characters and overflow fail, and *out is then left untouched.
bool number(const std::string& s, int64_t lo, int64_t hi, int64_t* out, int base = 10) {
    const char* b = s.data();
    const char* e = b + s.size();
    // std::from_chars does not take a 0x prefix, so it is skipped here. A bare "0x" is too short
    // to qualify and fails because the x is left unread.
    if (base == 16 && s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) b += 2;
    int64_t v = 0;
    const auto r = std::from_chars(b, e, v, base);
    if (r.ec != std::errc() || r.ptr != e || v < lo || v > hi) return false;
    *out = v;
    return true;
}

// CLASS as a number or HUNDREDS:KIND.
bool class_code(const std::string& s, int64_t* out) {
    const size_t colon = s.find(':');
    if (colon == std::string::npos) return number(s, 0, UINT32_MAX, out);
    int64_t hundreds = 0;
    // The bound keeps the code within 32 bits: with the split class_text uses, 40000000 hundreds
    // give 4000000000 plus a two-digit kind, below 4294967295.
    if (!number(s.substr(0, colon), 0, 40000000, &hundreds)) return false;
    const std::string kind = s.substr(colon + 1);
    // Kind names must match exactly, including case; an unknown one fails the row.
    for (int k = 0; k < GVM_ROAD_KINDS; ++k)
        if (kind == GVM_ROAD_KIND_NAMES[static_cast<size_t>(k)]) {
            *out = gvm_road_kind_class(static_cast<uint32_t>(hundreds), static_cast<uint32_t>(k));
            return true;
        }
    return false;
}

// The bounds are inclusive, and the name serves only for the error message.
struct field_spec {
    const char* name;
    int64_t lo, hi;
};

// Reads the fields of a row: the first `required`, the rest optional
// (keeping the values already in out).
bool fields(parse_state& ps, const std::vector<std::string>& words, const std::vector<field_spec>& specs,
            size_t required, int64_t* out) {
    // Too many words fail as well as too few. A lines row has five specs with four required, so it
    // takes four or five words. The caller's out array needs room for one value per spec, and it
    // may be partly overwritten when a later word is bad.
    if (words.size() < required || words.size() > specs.size())
        return ps.fail("expected " + std::to_string(required) + (required == specs.size() ? "" : " or more") +
                       " values in [" + ps.section + "], got " + std::to_string(words.size()));
    for (size_t i = 0; i < words.size(); ++i)
        if (!number(words[i], specs[i].lo, specs[i].hi, &out[i]))
            return ps.fail(std::string("bad ") + specs[i].name + " \"" + words[i] + "\"");
    return true;
}

constexpr int64_t k_i16_lo = INT16_MIN, k_i16_hi = INT16_MAX;

// The first explicit row grows the table to its full size with defaults, so a parsed table is
// either empty or complete. The index must be below size, which the INDEX bounds in parse_row
// ensure. A repeated index replaces the earlier row.
template <typename Row>
void put_row(std::vector<Row>* rows, size_t size, size_t index, const Row& fallback, const Row& row) {
    if (rows->size() < size) rows->resize(size, fallback);
    (*rows)[index] = row;
}

// Handles one row according to the current section. Palette, line, area and point rows are stored
// by index, so the last duplicate wins; record and class rows are appended, so their order and
// duplicates survive into the render file.
bool parse_row(parse_state& ps, const std::vector<std::string>& w, stylebuild_styles* s) {
    const std::string& sec = ps.section;
    if (sec == "palette") {
        if (w.size() != 3) return ps.fail("a palette row is INDEX DAY NIGHT");
        int64_t i = 0, day = 0, night = 0;
        if (!number(w[0], 0, k_palette_size - 1, &i)) return ps.fail("bad palette index \"" + w[0] + "\"");
        // Colours are read in base 16 with or without 0x, so "10" means 16, while the index before
        // them is decimal. Up to eight digits fit.
        if (!number(w[1], 0, 0xFFFFFFFF, &day, 16)) return ps.fail("bad day colour \"" + w[1] + "\"");
        if (!number(w[2], 0, 0xFFFFFFFF, &night, 16)) return ps.fail("bad night colour \"" + w[2] + "\"");
        s->day[static_cast<size_t>(i)] = static_cast<uint32_t>(day);
        s->night[static_cast<size_t>(i)] = static_cast<uint32_t>(night);
        return true;
    }
    if (sec == "lines" || sec == "points") {
        const bool lines = sec == "lines";
        // The last slot presets the optional reserved column to -1. A points row "7 3 5 0"
        // therefore stores {3, 5, 0, -1}, which differs from the all-zero default of an absent
        // row.
        int64_t v[5] = {0, 0, 0, 0, -1};
        const std::vector<field_spec> specs = {{"index", 0, (lines ? k_lines : k_points) - 1},
                                               {lines ? "colour" : "size code", k_i16_lo, k_i16_hi},
                                               {lines ? "width" : "colour", k_i16_lo, k_i16_hi},
                                               {lines ? "style" : "second colour", k_i16_lo, k_i16_hi},
                                               {"reserved", k_i16_lo, k_i16_hi}};
        if (!fields(ps, w, specs, 4, v)) return false;
        const std::array<int16_t, 4> row = {static_cast<int16_t>(v[1]), static_cast<int16_t>(v[2]),
                                            static_cast<int16_t>(v[3]), static_cast<int16_t>(v[4])};
        if (lines)
            put_row(&s->lines, k_lines, static_cast<size_t>(v[0]), k_line_default, row);
        else
            put_row(&s->points, k_points, static_cast<size_t>(v[0]), k_point_default, row);
        return true;
    }
    if (sec == "areas") {
        // Presets for the two optional columns: a row of four words gets reserved 0 and second
        // reserved -1. Only that last column may span 32 bits, because stylebuild_symbol_bytes
        // writes it with i32 and the others with i16.
        int64_t v[6] = {0, 0, 0, 0, 0, -1};
        const std::vector<field_spec> specs = {{"index", 0, k_areas - 1},        {"fill", k_i16_lo, k_i16_hi},
                                               {"outline", k_i16_lo, k_i16_hi},  {"width", k_i16_lo, k_i16_hi},
                                               {"reserved", k_i16_lo, k_i16_hi}, {"reserved", INT32_MIN, INT32_MAX}};
        if (!fields(ps, w, specs, 4, v)) return false;
        put_row(&s->areas, k_areas, static_cast<size_t>(v[0]), k_area_default,
                {static_cast<int32_t>(v[1]), static_cast<int32_t>(v[2]), static_cast<int32_t>(v[3]),
                 static_cast<int32_t>(v[4]), static_cast<int32_t>(v[5])});
        return true;
    }
    if (sec == "records") {
        if (w.size() != 6) return ps.fail("a record row is CLASS GROUP LINE PERSPECTIVE OUTLINE_SWITCH OUTLINE");
        int64_t cls = 0;
        // The class is parsed apart from the other columns because it may be HUNDREDS:KIND, which
        // the plain number check in fields would reject.
        if (!class_code(w[0], &cls)) return ps.fail("bad class \"" + w[0] + "\"");
        int64_t v[5] = {};
        const std::vector<field_spec> specs = {{"scale group", 0, UINT32_MAX},
                                               {"line symbol", k_i16_lo, k_i16_hi},
                                               {"perspective symbol", k_i16_lo, k_i16_hi},
                                               {"outline switch", k_i16_lo, k_i16_hi},
                                               {"outline symbol", k_i16_lo, k_i16_hi}};
        const std::vector<std::string> rest(w.begin() + 1, w.end());
        if (!fields(ps, rest, specs, 5, v)) return false;
        s->records.push_back({static_cast<uint32_t>(cls), static_cast<uint32_t>(v[0]), static_cast<int16_t>(v[1]),
                              static_cast<int16_t>(v[2]), static_cast<int16_t>(v[3]), static_cast<int16_t>(v[4])});
        return true;
    }
    if (sec == "area-classes" || sec == "point-classes") {
        int64_t v[2] = {};
        if (!fields(ps, w, {{"key", 0, UINT32_MAX}, {"symbol", k_i16_lo, k_i16_hi}}, 2, v)) return false;
        (sec == "area-classes" ? s->area_classes : s->point_classes)
            .push_back({static_cast<uint32_t>(v[0]), static_cast<int16_t>(v[1])});
        return true;
    }
    // Reached only while no section is open, since parse_section lets through no name that is not
    // handled above.
    return ps.fail("a row outside any section");
}

bool parse_section(parse_state& ps, const std::string& line, stylebuild_styles* s) {
    const size_t close = line.find(']');
    // Only blanks and tabs may follow the bracket; comments have been cut off by the caller.
    if (close == std::string::npos || line.find_first_not_of(" \t", close + 1) != std::string::npos)
        return ps.fail("a section header is [NAME] or [NAME COUNT]");
    std::istringstream in(line.substr(1, close - 1));
    std::string name, count_text, extra;
    in >> name >> count_text >> extra;
    if (!extra.empty()) return ps.fail("a section header is [NAME] or [NAME COUNT]");
    // The pointer also tells which sections may carry a count. It stays null for records and the
    // class sections, so "[records 5]" is rejected below.
    int32_t* count = name == "palette"  ? &s->palette_count
                     : name == "lines"  ? &s->line_count
                     : name == "areas"  ? &s->area_count
                     : name == "points" ? &s->point_count
                                        : nullptr;
    const bool known = count || name == "records" || name == "area-classes" || name == "point-classes";
    if (!known) return ps.fail("unknown section \"" + name + "\"");
    if (!count_text.empty()) {
        int64_t n = 0;
        // Any 32-bit count is accepted, even a negative one or one that disagrees with the rows,
        // because it is only what the directory will promise. Without a count the earlier value
        // stays, such as 640 for lines.
        if (!count || !number(count_text, INT32_MIN, INT32_MAX, &n))
            return ps.fail("bad count \"" + count_text + "\" for [" + name + "]");
        *count = static_cast<int32_t>(n);
    }
    ps.section = name;
    return true;
}

std::string hex6(uint32_t v) {
    // Six digits cover 24-bit colours, and a value with its top byte in use gets eight, such as
    // 01FF0000. The parser reads both forms.
    char b[16];
    std::snprintf(b, sizeof b, v > 0xFFFFFF ? "%08X" : "%06X", v);
    return b;
}

std::string class_text(uint32_t cls) {
    // Splits a code into hundreds and kind: 151 gives 1 and 51, written as 1:expressway. A
    // remainder outside the range of road kinds is printed as a plain number.
    const uint32_t kind = cls % 100;
    if (kind < GVM_ROAD_KIND_BASE || kind >= GVM_ROAD_KIND_BASE + GVM_ROAD_KINDS) return std::to_string(cls);
    return std::to_string(cls / 100) + ":" + GVM_ROAD_KIND_NAMES[kind - GVM_ROAD_KIND_BASE];
}

// Every column is printed, the reserved ones too. If they were left out, the parser would fill in
// its own presets, which can differ from the stored values.
template <typename Row>
void describe_rows(std::ostringstream& out, const std::vector<Row>& rows, const Row& fallback) {
    for (size_t i = 0; i < rows.size(); ++i) {
        if (rows[i] == fallback) continue;
        out << i;
        for (const auto v : rows[i]) out << ' ' << v;
        out << '\n';
    }
}

}  // namespace

bool stylebuild_parse(const std::string& text, stylebuild_styles* out, std::string* error) {
    // Parsing fills a local set that is moved to *out only at the end, so a failed parse leaves
    // the caller's set unchanged.
    stylebuild_styles s;
    parse_state ps;
    std::istringstream in(text);
    std::string raw;
    while (std::getline(in, raw)) {
        ++ps.line;
        std::string line = raw.substr(0, raw.find('#'));
        // std::getline leaves the carriage return of a CRLF file in place. Splitting into words
        // would skip it, but parse_section would take it for text after the closing bracket.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::istringstream words_in(line);
        std::vector<std::string> words;
        for (std::string w; words_in >> w;) words.push_back(w);
        if (words.empty()) continue;
        bool ok = true;
        if (words[0][0] == '[') {
            ok = parse_section(ps, line.substr(line.find('[')), &s);
        } else if (words[0] == "version" && ps.section.empty()) {
            // Applies only before the first section. After that, a line starting with "version"
            // goes to parse_row and fails there as a bad row.
            int64_t v = 0;
            ok = words.size() == 2 && number(words[1], 0, UINT32_MAX, &v);
            if (ok)
                s.version = static_cast<uint32_t>(v);
            else
                ps.fail("a version line is \"version DATE\"");
        } else {
            ok = parse_row(ps, words, &s);
        }
        if (!ok) {
            if (error) *error = ps.error;
            return false;
        }
    }
    *out = std::move(s);
    return true;
}

std::string stylebuild_describe(const stylebuild_styles& s) {
    std::ostringstream out;
    out << "# Style tables: a symbol file and a render file (navi-stylebuild).\n";
    // Has to come before the first section header, the only place where the parser accepts it. The
    // heading lines start with '#', so they are skipped when the text is read back.
    out << "version " << s.version << "\n\n";
    out << "# INDEX DAY NIGHT, colours as hex BBGGRR\n[palette " << s.palette_count << "]\n";
    // An index is left out only if both colours are 0, which is what an absent row means. If just
    // one is set, both are printed, since a palette row needs all three columns.
    for (int i = 0; i < k_palette_size; ++i)
        if (s.day[static_cast<size_t>(i)] != 0 || s.night[static_cast<size_t>(i)] != 0)
            out << i << ' ' << hex6(s.day[static_cast<size_t>(i)]) << ' ' << hex6(s.night[static_cast<size_t>(i)])
                << '\n';
    out << "\n# INDEX COLOUR WIDTH STYLE RESERVED\n[lines " << s.line_count << "]\n";
    describe_rows(out, s.lines, k_line_default);
    out << "\n# INDEX FILL OUTLINE WIDTH RESERVED RESERVED\n[areas " << s.area_count << "]\n";
    describe_rows(out, s.areas, k_area_default);
    out << "\n# INDEX SIZE_CODE COLOUR SECOND_COLOUR RESERVED\n[points " << s.point_count << "]\n";
    describe_rows(out, s.points, k_point_default);
    out << "\n# CLASS GROUP LINE PERSPECTIVE OUTLINE_SWITCH OUTLINE (CLASS as HUNDREDS:KIND for roads)\n[records]\n";
    for (const stylebuild_record& r : s.records)
        out << class_text(r.class_code) << ' ' << r.scale_group << ' ' << r.line << ' ' << r.perspective << ' '
            << r.outline_switch << ' ' << r.outline << '\n';
    out << "\n# KEY SYMBOL\n[area-classes]\n";
    for (const stylebuild_class_entry& e : s.area_classes) out << e.key << ' ' << e.symbol << '\n';
    out << "\n[point-classes]\n";
    for (const stylebuild_class_entry& e : s.point_classes) out << e.key << ' ' << e.symbol << '\n';
    return out.str();
}

stylebuild_styles stylebuild_builtin() {
    // Held on the heap for the length of the call. Both fill functions work on this one object,
    // and everything needed is copied out before it is released.
    auto t = std::make_unique<gvm_style_tables>();
    gvm_md_fill_default_symbols(t.get());
    gvm_md_fill_default_render_tables(t.get());
    stylebuild_styles s;
    // The source palettes must not be longer than the 256-entry arrays they are copied into.
    std::copy(std::begin(t->day_palette), std::end(t->day_palette), s.day.begin());
    std::copy(std::begin(t->night_palette), std::end(t->night_palette), s.night.begin());
    // The complete line, area and point tables are copied, default rows included. The version and
    // the promised counts are not taken from the tables; they keep the initial values of
    // stylebuild_styles.
    for (const gvm_line_symbol& l : t->lines) s.lines.push_back({l.colour, l.width, l.style, l.reserved});
    for (const gvm_area_symbol& a : t->areas)
        s.areas.push_back({a.fill, a.outline, a.outline_width, a.reserved, a.reserved2});
    for (const gvm_point_symbol& p : t->points)
        s.points.push_back({p.size_code, p.colour, p.second_colour, p.reserved});
    // Records and class entries are copied only up to their stored counts.
    for (int i = 0; i < t->record_count; ++i) {
        const gvm_render_record& r = t->records[i];
        s.records.push_back(
            {r.class_code, r.scale_group, r.line_symbol, r.perspective_symbol, r.outline_switch, r.outline_symbol});
    }
    for (int i = 0; i < t->area_class_count; ++i)
        s.area_classes.push_back({t->area_classes[i].key, t->area_classes[i].symbol});
    for (int i = 0; i < t->point_class_count; ++i)
        s.point_classes.push_back({t->point_classes[i].key, t->point_classes[i].symbol});
    return s;
}

std::vector<uint8_t> stylebuild_symbol_bytes(const stylebuild_styles& s) {
    writer w = header("BRENVORA NAVI SYMBOLS", s.version, GVM_SYMBOL_DIR_ENTRIES);
    begin_table(&w, GVM_SYMBOL_DIR_PALETTES, s.palette_count);
    // The count covers both palettes, so each gets half, all day colours before all night colours:
    // 512 writes 256 of each, and 101 writes 50. Clamping keeps the indices inside the arrays, so
    // 700 still writes 256 of each and a negative count none, while the directory keeps the number
    // as given.
    const int32_t k = std::clamp(s.palette_count, 0, 2 * k_palette_size) / 2;
    for (int32_t i = 0; i < k; ++i) w.u32(s.day[static_cast<size_t>(i)]);
    for (int32_t i = 0; i < k; ++i) w.u32(s.night[static_cast<size_t>(i)]);
    begin_table(&w, GVM_SYMBOL_DIR_LINES, s.line_count);
    // The promised count, not the number of stored rows, decides how many are written. With 640
    // stored lines and a count of 1000, the last 360 are defaults; a negative count writes none.
    for (int32_t i = 0; i < s.line_count; ++i)
        for (const int16_t v : row_or(s.lines, i, k_line_default)) w.i16(v);
    begin_table(&w, GVM_SYMBOL_DIR_AREAS, s.area_count);
    for (int32_t i = 0; i < s.area_count; ++i) {
        // An area record takes 12 bytes: four 16-bit fields and then the 32-bit reserved one. Line
        // and point records take 8.
        const std::array<int32_t, 5> a = row_or(s.areas, i, k_area_default);
        for (int f = 0; f < 4; ++f) w.i16(a[static_cast<size_t>(f)]);
        w.i32(a[4]);
    }
    begin_table(&w, GVM_SYMBOL_DIR_POINTS, s.point_count);
    for (int32_t i = 0; i < s.point_count; ++i)
        for (const int16_t v : row_or(s.points, i, k_point_default)) w.i16(v);
    return w.bytes;
}

std::vector<uint8_t> stylebuild_render_bytes(const stylebuild_styles& s) {
    writer w = header("BRENVORA NAVI RENDER", s.version, GVM_RENDER_DIR_ENTRIES);
    // Unlike the symbol tables, the count comes from the rows themselves, so it always matches
    // what follows. Each record takes 16 bytes.
    begin_table(&w, GVM_RENDER_DIR_RECORDS, static_cast<int32_t>(s.records.size()));
    for (const stylebuild_record& r : s.records) {
        w.u32(r.class_code);
        w.u32(r.scale_group);
        w.i16(r.line);
        w.i16(r.perspective);
        w.i16(r.outline_switch);
        w.i16(r.outline);
    }
    // Both class tables have the same layout, so one loop writes them, each with its own directory
    // entry.
    const std::pair<int, const std::vector<stylebuild_class_entry>*> classes[] = {
        {GVM_RENDER_DIR_AREA_CLASSES, &s.area_classes}, {GVM_RENDER_DIR_POINT_CLASSES, &s.point_classes}};
    for (const auto& [entry, rows] : classes) {
        begin_table(&w, entry, static_cast<int32_t>(rows->size()));
        for (const stylebuild_class_entry& e : *rows) {
            w.u32(e.key);
            w.i16(e.symbol);
            // Pads the entry to 8 bytes after the 32-bit key and 16-bit symbol.
            w.u16(0);
        }
    }
    return w.bytes;
}

// Expects a complete file as the two byte builders make it, and an entry number that its directory
// has. A null pointer, or a file without room for the header and one entry, is left alone.
void stylebuild_damage_bytes(std::vector<uint8_t>* file, stylebuild_damage damage, int entry) {
    if (!file || file->size() < GVM_STYLE_HEADER_SIZE + GVM_STYLE_DIR_ENTRY_SIZE) return;
    std::vector<uint8_t>& f = *file;
    switch (damage) {
        case stylebuild_damage::none:
            return;
        case stylebuild_damage::old_version:
            gvm_put_u32(f.data() + GVM_STYLE_VERSION_OFFSET, GVM_STYLE_VERSION_OLD);
            return;
        case stylebuild_damage::wrong_version:
            gvm_put_u32(f.data() + GVM_STYLE_VERSION_OFFSET, k_wrong_version);
            return;
        case stylebuild_damage::short_header:
            f.resize(GVM_STYLE_HEADER_SIZE - 4);
            return;
        case stylebuild_damage::short_directory:
            // Leaves the first entry whole and only the present flag of the second.
            f.resize(GVM_STYLE_HEADER_SIZE + GVM_STYLE_DIR_ENTRY_SIZE + 4);
            return;
        case stylebuild_damage::cut_table: {
            // The table ends where the next one starts, or with the file.
            const uint8_t* dir = f.data() + GVM_STYLE_HEADER_SIZE;
            const uint32_t start = gvm_get_u32(dir + entry * GVM_STYLE_DIR_ENTRY_SIZE + 8);
            uint32_t end = static_cast<uint32_t>(f.size());
            // Both directories hold at least four entries; the first table
            // starts where the directory ends.
            uint32_t first_table = static_cast<uint32_t>(f.size());
            // Only as many entries are read as both kinds of file have, because the real number is
            // not yet known. An offset of 0 belongs to an entry that was never filled in and is
            // skipped.
            for (int e = 0; e < GVM_RENDER_DIR_ENTRIES; ++e) {
                const uint32_t o = gvm_get_u32(dir + e * GVM_STYLE_DIR_ENTRY_SIZE + 8);
                if (o != 0) first_table = std::min(first_table, o);
            }
            // The directory fills the space between header and first table, so its length gives
            // the number of entries for either kind of file.
            const int entries = static_cast<int>((first_table - GVM_STYLE_HEADER_SIZE) / GVM_STYLE_DIR_ENTRY_SIZE);
            for (int e = 0; e < entries; ++e) {
                const uint32_t o = gvm_get_u32(dir + e * GVM_STYLE_DIR_ENTRY_SIZE + 8);
                // Picks the nearest offset beyond the start, whatever the order of the entries.
                // Entries that share the start, such as that of an empty table, do not count as
                // its end.
                if (o > start && o < end) end = o;
            }
            // Keeps the first half of the table and drops all that follows, later tables included:
            // a table from 1000 to 1800 leaves a file of 1400 bytes. The directory still promises
            // everything.
            if (start < end) f.resize(start + (end - start) / 2);
            return;
        }
        case stylebuild_damage::absent_table:
            // Clears only the present flag; the count, the offset and the table's bytes stay.
            gvm_put_u32(f.data() + GVM_STYLE_HEADER_SIZE + entry * GVM_STYLE_DIR_ENTRY_SIZE, 0);
            return;
        case stylebuild_damage::negative_count:
            // Read as a signed 32-bit count, this is -2147483648.
            gvm_put_u32(f.data() + GVM_STYLE_HEADER_SIZE + entry * GVM_STYLE_DIR_ENTRY_SIZE + 4, 0x80000000u);
            return;
        case stylebuild_damage::huge_count:
            gvm_put_u32(f.data() + GVM_STYLE_HEADER_SIZE + entry * GVM_STYLE_DIR_ENTRY_SIZE + 4, 0x7FFFFFFFu);
            return;
        case stylebuild_damage::zeroed_half:
            // With an odd size the middle byte is zeroed too: of 101 bytes, the last 51.
            std::fill(f.begin() + static_cast<std::ptrdiff_t>(f.size() / 2), f.end(), 0);
            return;
    }
}

bool stylebuild_parse_damage(const std::string& text, stylebuild_damage* damage, int* entry) {
    *entry = 0;
    if (text == "old-version")
        *damage = stylebuild_damage::old_version;
    else if (text == "wrong-version")
        *damage = stylebuild_damage::wrong_version;
    else if (text == "short-header")
        *damage = stylebuild_damage::short_header;
    else if (text == "short-directory")
        *damage = stylebuild_damage::short_directory;
    else if (text == "zeroed-half")
        *damage = stylebuild_damage::zeroed_half;
    else {
        const std::pair<const char*, stylebuild_damage> kinds[] = {
            {"cut-", stylebuild_damage::cut_table},
            {"absent-", stylebuild_damage::absent_table},
            {"negative-count-", stylebuild_damage::negative_count},
            {"huge-count-", stylebuild_damage::huge_count}};
        // The first matching prefix settles the result. The rest must be an entry number within
        // the symbol directory's range, so a bare "cut-" fails. On failure *damage is unchanged,
        // though *entry has already been set to 0.
        for (const auto& [prefix, kind] : kinds) {
            const std::string p = prefix;
            if (text.rfind(p, 0) != 0) continue;
            int64_t e = 0;
            if (!number(text.substr(p.size()), 0, GVM_SYMBOL_DIR_ENTRIES - 1, &e)) return false;
            *damage = kind;
            *entry = static_cast<int>(e);
            return true;
        }
        return false;
    }
    return true;
}

bool stylebuild_write_file(const std::vector<uint8_t>& bytes, const std::string& path, std::string* error) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Closing before the check flushes buffered data, so a late write error shows in the stream
    // state. A failed open is caught by the same check.
    out.close();
    if (!out) {
        if (error) *error = "cannot write " + path;
        return false;
    }
    return true;
}

bool stylebuild_write(const stylebuild_styles& s, const std::string& symbol_path, const std::string& render_path,
                      std::string* error) {
    // The symbol file goes first, and if it fails the render file is not attempted. If only the
    // render file fails, the new symbol file stays on disk.
    return stylebuild_write_file(stylebuild_symbol_bytes(s), symbol_path, error) &&
           stylebuild_write_file(stylebuild_render_bytes(s), render_path, error);
}
