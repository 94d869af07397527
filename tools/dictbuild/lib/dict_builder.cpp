/*
 * Builds the keypad dictionary image: for each district, which characters can follow the first
 * character of its place names, plus an optional table of characters by stroke code. Text is
 * parsed into districts and stroke groups, dictbuild_write lays these out as one byte image, and a
 * separate call saves it. The image is a header, a fixed table of district entries, the stroke
 * section if given, then one block per district. Offsets are taken from the size of the buffer
 * just before a part is appended, so the order of the appends is part of the format. Failures
 * return false with the reason in *error.
 */
#include "tools/dictbuild/lib/dict_builder.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "engine/base/text/encoding_tables.h"
#include "engine/base/text/text_encoding.h"
#include "hmi/toolkit/input/dictionary_format.h"
#include "tools/cli_file.h"

namespace {

void put16(std::vector<uint8_t>& out, size_t at, uint32_t v) { gvm_put_u16(out.data() + at, v); }
void put32(std::vector<uint8_t>& out, size_t at, uint32_t v) { gvm_put_u32(out.data() + at, v); }

// Low byte first, whatever the byte order of the machine that builds the file.
void append16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

// UTF-8 never decodes to more UTF-16 units than it has bytes, so one unit per byte plus a
// terminator is enough. The result is read back up to the first zero unit.
std::u16string from_utf8(const std::string& text) {
    std::vector<char16_t> buffer(text.size() + 1);
    gvm_sys_utf8_to_utf16(text.c_str(), buffer.size(), buffer.data());
    return buffer.data();
}

// Strips only the end of the line, and only CR and spaces: the tabs that separate fields must
// survive.
std::string trimmed(std::string s) {
    while (!s.empty() && (s.back() == '\r' || s.back() == ' ')) s.pop_back();
    return s;
}

// ---- the place names of one district as data runs ----

// Per first character: the pairs {second, third} of names of at least three
// characters, each with the fourth characters of names of at least four.
using pair_map = std::map<std::pair<char16_t, char16_t>, std::set<char16_t>>;

std::map<char16_t, pair_map> starts_of(const dictbuild_district& d) {
    std::map<char16_t, pair_map> starts;
    for (const std::u16string& name : d.places) {
        if (name.size() < 3) continue;
        // Looking the pair up also creates it, so a three-character name leaves its pair with an
        // empty set. "ABC" and "ABCD" together give A -> {B,C} -> {D}; a two-character name leaves
        // no trace.
        std::set<char16_t>& fourth = starts[name[0]][{name[1], name[2]}];
        if (name.size() >= 4) fourth.insert(name[3]);
    }
    return starts;
}

// Appends one first character's run of 16-bit units: all pairs, then one list offset per pair,
// then the zero-terminated lists of fourth characters. For {B,C} with D and {B,E} with none, the
// pairs are B C B E, the offsets 0 2 and the lists D 0 0. The map keeps the pairs in ascending
// order. Nothing is appended to *run on failure.
bool encode_run(const pair_map& pairs, std::vector<uint8_t>* run, std::string* error) {
    size_t count = pairs.size();
    if (count > 0xFFFF) {
        *error = "more than 65535 name starts after one first character";
        return false;
    }
    std::vector<uint16_t> units;
    for (const auto& [pair, fourth] : pairs) {
        units.push_back(pair.first);
        units.push_back(pair.second);
    }
    std::vector<uint16_t> lists;
    for (const auto& [pair, fourth] : pairs) {
        // Tested before the offset is narrowed to 16 bits. Only the start of a list has to fit, so
        // the last list may run past unit 65535.
        if (lists.size() > 0xFFFF) {
            *error = "the lists of fourth characters after one first character overflow 65535 units";
            return false;
        }
        // Counted in units from the start of the list area, not from the start of the run.
        units.push_back(static_cast<uint16_t>(lists.size()));
        lists.insert(lists.end(), fourth.begin(), fourth.end());
        lists.push_back(0);
    }
    // Moves the lists to the unit that gvm_dict_list_area gives for this many pairs, zero-filling
    // any gap. The same count goes in twice because encode_block writes it into both the table and
    // the pairs field of the record.
    units.resize(gvm_dict_list_area(count, count), 0);
    units.insert(units.end(), lists.begin(), lists.end());
    if (units.size() * 2 > GVM_DICT_RUN_BYTES_MAX) {
        *error = "the data of one first character exceeds " + std::to_string(GVM_DICT_RUN_BYTES_MAX) + " bytes";
        return false;
    }
    for (uint16_t u : units) append16(*run, u);
    return true;
}

// Lays out one district as block header, one record per first character in ascending order, then
// the runs in the same order. A district whose names are all shorter than three characters gets a
// header with an index count of 0 and no runs.
bool encode_block(const dictbuild_district& d, std::vector<uint8_t>* block, std::string* error) {
    std::map<char16_t, pair_map> starts = starts_of(d);
    if (starts.size() > GVM_DICT_INDEX_BYTES_MAX / GVM_DICT_RECORD_SIZE) {
        *error = "district " + std::to_string(d.code) + ": more first characters than the reader holds (" +
                 std::to_string(GVM_DICT_INDEX_BYTES_MAX / GVM_DICT_RECORD_SIZE) + ")";
        return false;
    }
    std::vector<uint8_t>& b = *block;
    b.assign(GVM_DICT_BLOCK_HEADER_SIZE + starts.size() * GVM_DICT_RECORD_SIZE, 0);
    std::memcpy(b.data(), GVM_DICT_BLOCK_TAG, sizeof GVM_DICT_BLOCK_TAG);
    put16(b, GVM_DICT_INDEX_COUNT_AT, static_cast<uint32_t>(starts.size()));
    put16(b, GVM_DICT_RECORD_SIZE_AT, GVM_DICT_RECORD_SIZE);
    // The runs are gathered apart from the block because a record stores its run's offset from the
    // end of the records, not from the start of the block.
    std::vector<uint8_t> data;
    size_t record = GVM_DICT_BLOCK_HEADER_SIZE;
    for (const auto& [first, pairs] : starts) {
        // Must be read before encode_run appends: the size so far is where this run begins. If the
        // first run takes 40 bytes, the second record stores 40.
        put32(b, record + GVM_DICT_RECORD_DATA_AT, static_cast<uint32_t>(data.size()));
        put16(b, record + GVM_DICT_RECORD_CHAR_AT, first);
        put16(b, record + GVM_DICT_RECORD_TABLE_AT, static_cast<uint32_t>(pairs.size()));
        // A count above 65535 would be cut off here, but encode_run rejects it just below and the
        // whole block fails.
        put16(b, record + GVM_DICT_RECORD_PAIRS_AT, static_cast<uint32_t>(pairs.size()));
        record += GVM_DICT_RECORD_SIZE;
        if (!encode_run(pairs, &data, error)) {
            *error = "district " + std::to_string(d.code) + ": " + *error;
            return false;
        }
    }
    b.insert(b.end(), data.begin(), data.end());
    return true;
}

// Section layout: header, one record per group, the characters of all groups in the same order,
// then the notice text up to the end of the section. A record holds the code padded with zeros,
// the index of its first character and the number of characters. Groups of 3 and 2 characters give
// (0, 3) and (3, 2), with a total of 5 in the header.
std::vector<uint8_t> encode_strokes(const dictbuild_strokes& s) {
    std::vector<uint8_t> out(GVM_DICT_STROKE_HEADER_SIZE, 0);
    std::memcpy(out.data(), GVM_DICT_STROKE_TAG, sizeof GVM_DICT_STROKE_TAG);
    uint32_t chars = 0;
    for (const dictbuild_stroke_group& g : s.groups) {
        size_t at = out.size();
        out.resize(at + GVM_DICT_STROKE_RECORD_SIZE, 0);
        std::memcpy(out.data() + at, g.code.data(), std::min(g.code.size(), GVM_DICT_STROKE_LETTERS_MAX));
        // The start index is stored in 16 bits. The groups from dictbuild_read_strokes hold at
        // most the 6763 GB 2312 characters, so it fits for them.
        put16(out, at + GVM_DICT_STROKE_CODE_SIZE, chars);
        put16(out, at + GVM_DICT_STROKE_CODE_SIZE + 2, static_cast<uint32_t>(g.characters.size()));
        chars += static_cast<uint32_t>(g.characters.size());
    }
    put32(out, GVM_DICT_STROKE_RECORDS_AT, static_cast<uint32_t>(s.groups.size()));
    put32(out, GVM_DICT_STROKE_CHARS_AT, chars);
    for (const dictbuild_stroke_group& g : s.groups)
        for (char16_t c : g.characters) append16(out, c);
    out.insert(out.end(), s.notice.begin(), s.notice.end());
    return out;
}

// ---- the stroke source ----

// GB 2312 holds its 6763 characters at lead bytes B0..F7, trail bytes A1..FE
// (D7FA..D7FE unassigned); GBK encodes them the same.
uint16_t gb2312_code(char16_t c) {
    // Keeps the table index in range. The result 0 means "not in GB 2312" and cannot clash with a
    // real code, whose lead byte is at least B0.
    if (c < GVM_GBK_ENCODE_FIRST || c > GVM_GBK_ENCODE_LAST) return 0;
    uint16_t g = gvm_gbk_encode_table[c - GVM_GBK_ENCODE_FIRST];
    int lead = g >> 8, trail = g & 0xFF;
    bool in = lead >= 0xB0 && lead <= 0xF7 && trail >= 0xA1 && trail <= 0xFE && !(lead == 0xD7 && trail > 0xF9);
    return in ? g : 0;
}

// Goes into the file at the head of the notice. It states the changes made to the source, so it
// has to be kept in step with our_letters, the cut to GVM_DICT_STROKE_LETTERS_MAX and the
// gb2312_code filter.
constexpr char k_stroke_licence[] =
    "Five-stroke table derived from stroke.dict.yaml of rime-stroke (Debian package rime-data-stroke).\n"
    "Copyright GONG Chen, Kunki Chiu, Xuezhai, Siji de Feng; redistributed under the GNU Lesser General\n"
    "Public License, version 3 (LGPL-3), after the licensing statement of the CNS11643 database.\n"
    "Modified: the letters h s p n z are written h i j k l, codes are cut to five strokes, only the\n"
    "GB 2312 characters are kept.  The source and the licence text come with the Debian package\n"
    "(/usr/share/doc/rime-data-stroke/copyright, /usr/share/common-licenses/LGPL-3).\n";

// Maps a rime stroke code onto our letters; empty for any other letter.
std::string our_letters(const std::string& code) {
    // The position in this string picks the letter in GVM_DICT_STROKE_LETTERS, so the order of
    // both matters: "hsz" becomes "hil".
    static const std::string from = "hspnz";
    std::string out;
    for (char c : code) {
        size_t i = from.find(c);
        if (i == std::string::npos) return {};
        out += GVM_DICT_STROKE_LETTERS[i];
    }
    return out;
}

}  // namespace

// Lines of one code need not stand together, since they are collected by code. Districts come out
// in ascending code order, and *out is left alone when a line is bad.
bool dictbuild_parse_names(const std::string& text, std::vector<dictbuild_district>* out, std::string* error) {
    std::map<int32_t, dictbuild_district> by_code;
    std::istringstream in(text);
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        line = trimmed(line);
        if (line.empty() || line[0] == '#') continue;
        size_t tab = line.find('\t');
        int32_t code = 0;
        // Without a tab the range is empty and from_chars reports an error. With one, the number
        // must fill the whole field: "12a" stops short of the tab and is refused below, as are a
        // leading space or plus sign.
        auto [end, ec] = std::from_chars(line.data(), line.data() + (tab == std::string::npos ? 0 : tab), code);
        std::u16string name = tab == std::string::npos ? u"" : from_utf8(line.substr(tab + 1));
        if (tab == std::string::npos || ec != std::errc() || end != line.data() + tab || name.empty()) {
            *error = "line " + std::to_string(number) + ": expected \"district code TAB name\"";
            return false;
        }
        dictbuild_district& d = by_code[code];
        // No places yet means this is the code's first line, which names the district. The name is
        // then also added as a place, so it can be typed like the others.
        if (d.places.empty()) {
            // The entry's name field keeps one unit for the terminator, hence >= and the limit
            // minus one in the message. Place names have no such limit, as only their first four
            // characters are used.
            if (name.size() >= GVM_DICT_ENTRY_NAME_UNITS) {
                *error = "line " + std::to_string(number) + ": a district name has at most " +
                         std::to_string(GVM_DICT_ENTRY_NAME_UNITS - 1) + " characters";
                return false;
            }
            d.code = code;
            d.name = name;
        }
        d.places.push_back(name);
    }
    out->clear();
    for (auto& [code, d] : by_code) out->push_back(std::move(d));
    return true;
}

bool dictbuild_read_strokes(const std::string& path, dictbuild_strokes* out, std::string* error) {
    std::string whole;
    if (const std::string problem = gvm_cli_file_problem(path, &whole); !problem.empty()) {
        *error = path + ": " + problem + " (Debian package rime-data-stroke)";
        return false;
    }
    std::istringstream in(whole);
    std::string line, header;
    // Comments count as the source's header until the "---" line; stroke codes are read only after
    // the "..." line. Everything between the two is passed over.
    bool body = false, in_header = true;
    std::map<char16_t, std::string> codes;
    while (std::getline(in, line)) {
        line = trimmed(line);
        if (in_header && line == "---") in_header = false;
        if (in_header && !line.empty() && line[0] == '#')
            header += line.substr(std::min<size_t>(2, line.size())) + "\n";
        if (line == "...") {
            body = true;
            continue;
        }
        if (!body || line.empty() || line[0] == '#') continue;
        size_t tab = line.find('\t');
        if (tab == std::string::npos) continue;
        std::u16string text = from_utf8(line.substr(0, tab));
        // Takes the second field, up to the next tab or the end of the line. With tabs at 3 and 7
        // the length is 7 - 3 - 1 = 3; without a second tab, npos less the offset is still large
        // enough to take the rest.
        std::string code = our_letters(line.substr(tab + 1, line.find('\t', tab + 1) - tab - 1));
        // The last code listed wins: the file ends with its simplified-form supplement.
        if (text.size() == 1 && !code.empty() && gb2312_code(text[0])) codes[text[0]] = code;
    }
    if (!body || codes.empty()) {
        *error = path + " holds no stroke codes";
        return false;
    }
    // Codes are cut to the stored length first, so characters that differ only in later strokes
    // share a group. The map puts the groups in ascending code order.
    std::map<std::string, std::vector<std::pair<uint16_t, char16_t>>> groups;
    for (const auto& [c, code] : codes)
        groups[code.substr(0, GVM_DICT_STROKE_LETTERS_MAX)].push_back({gb2312_code(c), c});
    out->groups.clear();
    for (auto& [code, members] : groups) {
        // The GB 2312 code is the first member of the pair, so characters within a group are
        // sorted by it and not by their Unicode value.
        std::sort(members.begin(), members.end());
        dictbuild_stroke_group g{code, {}};
        for (const auto& m : members) g.characters.push_back(m.second);
        out->groups.push_back(std::move(g));
    }
    out->notice = std::string(k_stroke_licence) + "\nThe source's own header:\n" + header;
    return true;
}

bool dictbuild_write(const std::vector<dictbuild_district>& districts, const dictbuild_strokes* strokes,
                     std::vector<uint8_t>* out, std::string* error) {
    // Works on a sorted copy, so callers may pass districts in any order. Sorting also brings
    // equal codes together, which lets the next loop find duplicates by comparing neighbours.
    std::vector<dictbuild_district> sorted = districts;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const dictbuild_district& a, const dictbuild_district& b) { return a.code < b.code; });
    for (size_t i = 1; i < sorted.size(); ++i)
        if (sorted[i].code == sorted[i - 1].code) {
            *error = "district " + std::to_string(sorted[i].code) + " is given twice";
            return false;
        }
    // The image is built directly in *out, so after a later failure it holds an unfinished file
    // and must not be used.
    std::vector<uint8_t>& f = *out;
    // The whole entry table is reserved up front with zeros. Entries are filled in later, when the
    // offset of each block is known, without moving anything behind them.
    f.assign(GVM_DICT_HEADER_SIZE + sorted.size() * GVM_DICT_ENTRY_SIZE, 0);
    std::memcpy(f.data(), GVM_DICT_FILE_TAG, sizeof GVM_DICT_FILE_TAG);
    put32(f, GVM_DICT_ENTRY_COUNT_AT, static_cast<uint32_t>(sorted.size()));
    // Without strokes the offset and size fields keep their zeros.
    if (strokes) {
        std::vector<uint8_t> section = encode_strokes(*strokes);
        if (section.size() > GVM_DICT_STROKE_SECTION_MAX) {
            *error = "the stroke table exceeds " + std::to_string(GVM_DICT_STROKE_SECTION_MAX) + " bytes";
            return false;
        }
        // Taken before the insert, while the end of the file is still where the section will
        // begin.
        put32(f, GVM_DICT_STROKE_OFFSET_AT, static_cast<uint32_t>(f.size()));
        put32(f, GVM_DICT_STROKE_SIZE_AT, static_cast<uint32_t>(section.size()));
        f.insert(f.end(), section.begin(), section.end());
    }
    for (size_t i = 0; i < sorted.size(); ++i) {
        const dictbuild_district& d = sorted[i];
        size_t entry = GVM_DICT_HEADER_SIZE + i * GVM_DICT_ENTRY_SIZE;
        put32(f, entry + GVM_DICT_ENTRY_KEY_AT, static_cast<uint32_t>(d.code));
        // Stops one unit early so that a zero from the reserved table ends the name. Names from
        // dictbuild_parse_names fit already; a longer one from another caller is cut.
        for (size_t u = 0; u < d.name.size() && u + 1 < GVM_DICT_ENTRY_NAME_UNITS; ++u)
            put16(f, entry + GVM_DICT_ENTRY_NAME_AT + 2 * u, d.name[u]);
        put32(f, entry + GVM_DICT_ENTRY_BLOCK_AT, static_cast<uint32_t>(f.size()));
        std::vector<uint8_t> block;
        if (!encode_block(d, &block, error)) return false;
        f.insert(f.end(), block.begin(), block.end());
        // Checked after each block, so the next block's start still fits a signed 32-bit offset
        // when it is stored.
        if (f.size() > INT32_MAX) {
            *error = "the dictionary exceeds 2 GB";
            return false;
        }
    }
    return true;
}

bool dictbuild_write_file(const std::vector<uint8_t>& image, const std::string& path, std::string* error) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
    // One test covers opening, writing and flushing: a stream that failed to open ignores the
    // write and still reports failure here. The old file is truncated on opening, so a failed
    // write does not bring it back.
    if (!out.flush()) {
        *error = "cannot write " + path;
        return false;
    }
    return true;
}

// Returns a copy with one chosen kind of damage, for trying a reader on bad files. Most cases aim
// at the first district's first record, found by following the offsets as dictbuild_write and
// encode_block store them. The image must therefore be intact and its first district must have at
// least one name of three characters or more.
std::vector<uint8_t> dictbuild_damaged(const std::vector<uint8_t>& image, dictbuild_damage damage) {
    std::vector<uint8_t> f = image;
    size_t entry = GVM_DICT_HEADER_SIZE;
    size_t block = gvm_get_u32(f.data() + entry + GVM_DICT_ENTRY_BLOCK_AT);
    size_t record = block + GVM_DICT_BLOCK_HEADER_SIZE;
    // Runs begin right after the last record, and the offset in a record counts from there.
    size_t data = record + size_t{gvm_get_u16(f.data() + block + GVM_DICT_INDEX_COUNT_AT)} * GVM_DICT_RECORD_SIZE;
    size_t run = data + gvm_get_u32(f.data() + record + GVM_DICT_RECORD_DATA_AT);
    size_t pairs = gvm_get_u16(f.data() + record + GVM_DICT_RECORD_PAIRS_AT);
    switch (damage) {
        case dictbuild_damage::file_tag:
            f[0] = 'X';
            break;
        case dictbuild_damage::entry_count:
            put32(f, GVM_DICT_ENTRY_COUNT_AT, 0x7FFFFFFF);
            break;
        case dictbuild_damage::block_tag:
            f[block] = 'X';
            break;
        case dictbuild_damage::record_size_zero:
            put16(f, block + GVM_DICT_RECORD_SIZE_AT, 0);
            break;
        case dictbuild_damage::record_size_8:
            put16(f, block + GVM_DICT_RECORD_SIZE_AT, 8);
            break;
        case dictbuild_damage::short_run:
            // Blocks are last in the file: cut into the last run, at an odd byte.
            f.resize(f.size() - std::min<size_t>(f.size() - run, 7));
            break;
        case dictbuild_damage::list_offsets:
            // The offsets follow the pairs, which take two units each: with 3 pairs, offset 0 is
            // unit 6, byte 12 of the run. The new value points 65520 units into the list area.
            for (size_t j = 0; j < pairs; ++j) put16(f, run + 2 * (2 * pairs + j), 0xFFF0);
            break;
        case dictbuild_damage::data_offset:
            put32(f, record + GVM_DICT_RECORD_DATA_AT, 0x7FFFFFF0);
            break;
        case dictbuild_damage::pair_count:
            put16(f, record + GVM_DICT_RECORD_PAIRS_AT, 0xFFFF);
            break;
        case dictbuild_damage::table_position:
            put16(f, record + GVM_DICT_RECORD_TABLE_AT, 0xFFFF);
            break;
        case dictbuild_damage::block_offset:
            put32(f, entry + GVM_DICT_ENTRY_BLOCK_AT, static_cast<uint32_t>(f.size() + 100));
            break;
        case dictbuild_damage::stroke_order: {
            size_t s = gvm_get_u32(f.data() + GVM_DICT_STROKE_OFFSET_AT) + GVM_DICT_STROKE_HEADER_SIZE;
            // An image without strokes has a section size of 0 and comes back unchanged. Otherwise
            // the first two records trade places, which breaks the ascending order of the codes.
            if (gvm_get_u32(f.data() + GVM_DICT_STROKE_SIZE_AT) >= GVM_DICT_STROKE_HEADER_SIZE + 20)
                std::swap_ranges(f.begin() + static_cast<std::ptrdiff_t>(s),
                                 f.begin() + static_cast<std::ptrdiff_t>(s + GVM_DICT_STROKE_RECORD_SIZE),
                                 f.begin() + static_cast<std::ptrdiff_t>(s + GVM_DICT_STROKE_RECORD_SIZE));
            break;
        }
    }
    return f;
}

bool dictbuild_write_demo(const std::string& folder, const std::string& stroke_source, std::string* error) {
    std::vector<dictbuild_district> districts;
    dictbuild_strokes strokes;
    std::vector<uint8_t> image;
    // Each step fills what the next one reads, and the first failure stops the chain with its
    // reason in *error. The file is opened only after the whole image is ready, so a bad source
    // leaves an existing dictionary untouched.
    if (!dictbuild_parse_names(dictbuild_demo_names(), &districts, error) ||
        !dictbuild_read_strokes(stroke_source, &strokes, error) || !dictbuild_write(districts, &strokes, &image, error))
        return false;
    return dictbuild_write_file(image, (std::filesystem::path(folder) / GVM_DICT_FILE_NAME).string(), error);
}
