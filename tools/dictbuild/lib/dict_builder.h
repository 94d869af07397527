#pragma once
// Writes the keypad dictionary "tatotblx.pak" (layout in
// hmi/toolkit/input/dictionary_format.h) from place names grouped by district,
// with the five-stroke table read from Debian's rime-data-stroke.
#include <cstdint>
#include <string>
#include <vector>

// One district: its code (the entry's key), its name (at most 31 units)
// and the place names whose starts the dictionary holds.
struct dictbuild_district {
    int32_t code = 0;
    std::u16string name;
    std::vector<std::u16string> places;
};

// Parses lines "district code TAB name" (UTF-8; blank lines and lines
// starting with '#' are skipped).  The first line of a code names the
// district and is one of its places too.  Districts come out sorted by
// code.  False with the line's number in *error.
bool dictbuild_parse_names(const std::string& text, std::vector<dictbuild_district>* out, std::string* error);

// The five-stroke table: groups of GB 2312 characters by their first strokes
// (at most five of "hijkl"), sorted by code, each in GB 2312 order, and the
// notice of its source.
struct dictbuild_stroke_group {
    std::string code;
    std::vector<char16_t> characters;
};
struct dictbuild_strokes {
    std::vector<dictbuild_stroke_group> groups;
    std::string notice;
};

// Where Debian's rime-data-stroke installs its stroke dictionary.
inline constexpr char DICTBUILD_STROKE_SOURCE[] = "/usr/share/rime-data/stroke.dict.yaml";
// Reads a rime stroke dictionary: letters h s p n z become h i j k l; of
// several codes of a character the last listed is taken.
bool dictbuild_read_strokes(const std::string& path, dictbuild_strokes* out, std::string* error);

// The file image.  strokes may be null (a file without a stroke section).
// Input that overflows a field of the format, or a block the reader could
// not hold whole, is refused with the reason in *error.
bool dictbuild_write(const std::vector<dictbuild_district>& districts, const dictbuild_strokes* strokes,
                     std::vector<uint8_t>* out, std::string* error);
bool dictbuild_write_file(const std::vector<uint8_t>& image, const std::string& path, std::string* error);

// Damaged forms of a good image, for the tests of the reader.
enum class dictbuild_damage {
    file_tag,          // the header text is not "MKFPV1"
    entry_count,       // more entries than the file can hold
    block_tag,         // the first entry's block header text is not "MKFTL2"
    record_size_zero,  // the first block's index record size is 0
    record_size_8,     // ... below 12
    short_run,         // the file ends inside the first block's last data run
    list_offsets,      // every offset-table entry of the first run points far outside
    data_offset,       // the first index record's data offset points past the file
    pair_count,        // the first index record claims 65535 pairs
    table_position,    // the first index record's offset table lies outside its run
    block_offset,      // the first entry's block offset points past the file
    stroke_order,      // two stroke records swapped
};
std::vector<uint8_t> dictbuild_damaged(const std::vector<uint8_t>& image, dictbuild_damage damage);

// The demo kit's place names ("code TAB name" lines): the demo city's
// districts with the names of their roads and POIs.
const std::string& dictbuild_demo_names();
// Writes the demo kit's dictionary into folder.  False with *error.
bool dictbuild_write_demo(const std::string& folder, const std::string& stroke_source, std::string* error);
