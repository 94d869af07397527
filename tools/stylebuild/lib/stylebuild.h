#pragma once
// The style-file builder: a symbol file and a render file from a readable
// description, the built-in tables as such a description, and the damaged
// variants the tests need.  It shares with the program only the files'
// framing constants (engine/render/style/style_format.h) and the road kind
// names (engine/render/style/road_kinds.h); the records are written here,
// field by field, little-endian.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct stylebuild_record {
    uint32_t class_code;
    uint32_t scale_group;
    int16_t line;
    int16_t perspective;
    int16_t outline_switch;
    int16_t outline;
};

struct stylebuild_class_entry {
    uint32_t key;
    int16_t symbol;
};

// Rows absent from a description keep these defaults: palette colours 0,
// line symbols {0, 0, 0, -1}, area and point symbols all 0.  A count is
// what the directory promises; rows beyond a table's size are written as
// defaults (the reader ignores them).
struct stylebuild_styles {
    uint32_t version = 200709011;
    int32_t palette_count = 512;  // day and night colours together
    std::array<uint32_t, 256> day{};
    std::array<uint32_t, 256> night{};
    int32_t line_count = 640;
    std::vector<std::array<int16_t, 4>> lines;  // colour, width, style, reserved
    int32_t area_count = 128;
    std::vector<std::array<int32_t, 5>> areas;  // fill, outline, width, reserved, reserved
    int32_t point_count = 128;
    std::vector<std::array<int16_t, 4>> points;  // size code, colour, second colour, reserved
    std::vector<stylebuild_record> records;
    std::vector<stylebuild_class_entry> area_classes;
    std::vector<stylebuild_class_entry> point_classes;
};

// Parses a description: sections "[palette N]", "[lines N]", "[areas N]",
// "[points N]" (N optional: the promised count), "[records]",
// "[area-classes]", "[point-classes]", and "version N" before them; '#'
// starts a comment.  Rows:
//   palette:  INDEX DAY NIGHT          (colours as hex BBGGRR)
//   lines:    INDEX COLOUR WIDTH STYLE [RESERVED=-1]
//   areas:    INDEX FILL OUTLINE WIDTH [RESERVED=0 [RESERVED2=-1]]
//   points:   INDEX SIZE COLOUR SECOND [RESERVED=-1]
//   records:  CLASS GROUP LINE PERSPECTIVE OUTLINE_SWITCH OUTLINE
//             (CLASS a number or HUNDREDS:KIND, e.g. 1:expressway = 151)
//   classes:  KEY SYMBOL
// False with "line N: reason" in *error for the first bad line.
bool stylebuild_parse(const std::string& text, stylebuild_styles* out, std::string* error);
// The description of a set (parses back to the same set).
std::string stylebuild_describe(const stylebuild_styles& s);
// The program's built-in tables.
stylebuild_styles stylebuild_builtin();

std::vector<uint8_t> stylebuild_symbol_bytes(const stylebuild_styles& s);
std::vector<uint8_t> stylebuild_render_bytes(const stylebuild_styles& s);

// Damage done to a written file.
enum class stylebuild_damage {
    none,
    old_version,      // the older version date
    wrong_version,    // a date of no format
    short_header,     // cut inside the header
    short_directory,  // cut inside the directory
    cut_table,        // cut inside the table of a directory entry
    absent_table,     // the directory entry marked absent
    negative_count,   // the directory entry's count 0x80000000
    huge_count,       // the directory entry's count 0x7FFFFFFF (past any file)
    zeroed_half,      // the second half of the file zeroed (its size kept)
};
// Applies the damage; `entry` names the directory entry of cut_table.
void stylebuild_damage_bytes(std::vector<uint8_t>* file, stylebuild_damage damage, int entry = 0);
// Parses "old-version", "wrong-version", "short-header", "short-directory",
// "zeroed-half", "cut-ENTRY", "absent-ENTRY", "negative-count-ENTRY" or "huge-count-ENTRY"
// (ENTRY a directory entry number).
bool stylebuild_parse_damage(const std::string& text, stylebuild_damage* damage, int* entry);

// Both files; false with the reason in *error.
bool stylebuild_write(const stylebuild_styles& s, const std::string& symbol_path, const std::string& render_path,
                      std::string* error);
bool stylebuild_write_file(const std::vector<uint8_t>& bytes, const std::string& path, std::string* error);
