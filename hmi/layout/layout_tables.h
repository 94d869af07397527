#pragma once
// The layout tables as the build writes them (tools/layoutgen over
// tables/*.layout): one straight-line run per table over the layout
// variable set, what each run assigns, and a description of every field.
// A run reads only its input record and the fields it assigned before;
// a field it does not assign keeps its value.
#include <cstddef>
#include <cstdint>

#include "engine/base/byte_order.h"
#include "hmi/layout/layout_set.h"  // generated: gvm_layout_set, gvm_layout_apart

// What a run reads besides the set.
struct gvm_layout_input {
    int16_t width = 0;  // W and H: the table's layout size
    int16_t height = 0;
    const uint8_t* skin = nullptr;  // the skin value record: images {i16 w; i16 h; u32 handle}
    size_t skin_size = 0;
    const uint32_t* colours = nullptr;  // the scheme colour block; null keeps the colours
    size_t colour_count = 0;
    int16_t cfg36 = 0;        // text-entry panel side: 1 puts it on the left
    int16_t orientation = 1;  // 1 landscape
    int16_t cfg87 = 0;        // low 16 bits of configuration field 87
    uint32_t traffic = 0;     // the traffic switch
};

// Arithmetic of the tables: every sum, product and quotient is cut to 16
// bits (signed); division truncates toward zero.
inline int32_t gvm_layout_wrap(int64_t v) {
    return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint64_t>(v) & 0xFFFFu));
}
inline int32_t gvm_layout_add(int32_t a, int32_t b) { return gvm_layout_wrap(int64_t{a} + b); }
inline int32_t gvm_layout_sub(int32_t a, int32_t b) { return gvm_layout_wrap(int64_t{a} - b); }
inline int32_t gvm_layout_mul(int32_t a, int32_t b) { return gvm_layout_wrap(int64_t{a} * b); }
inline int32_t gvm_layout_div(int32_t a, int32_t b) { return gvm_layout_wrap(int64_t{a} / b); }
inline int32_t gvm_layout_neg(int32_t a) { return gvm_layout_wrap(-int64_t{a}); }

// w(n) and h(n): the size of the skin image at byte offset n of the record;
// an image outside the record reads as 0 x 0.
inline int32_t gvm_layout_skin_w(const gvm_layout_input& in, int n) {
    return in.skin && n >= 0 && static_cast<size_t>(n) + 4 <= in.skin_size ? gvm_get_i16(in.skin + n) : 0;
}
inline int32_t gvm_layout_skin_h(const gvm_layout_input& in, int n) {
    return in.skin && n >= 0 && static_cast<size_t>(n) + 4 <= in.skin_size ? gvm_get_i16(in.skin + n + 2) : 0;
}
// Word k of the colour block, or `keep` when the block is missing.
inline uint32_t gvm_layout_colour(const gvm_layout_input& in, int k, uint32_t keep) {
    return in.colours && k >= 0 && static_cast<size_t>(k) < in.colour_count ? in.colours[k] : keep;
}

enum gvm_layout_field_type : uint8_t { GVM_LAYOUT_I16, GVM_LAYOUT_U16, GVM_LAYOUT_U8, GVM_LAYOUT_U32 };
enum gvm_layout_role : uint8_t {
    GVM_LAYOUT_X,
    GVM_LAYOUT_Y,
    GVM_LAYOUT_W,
    GVM_LAYOUT_H,
    GVM_LAYOUT_FONT,
    GVM_LAYOUT_COLOUR,
    GVM_LAYOUT_OTHER
};
// Where a table's value comes from: a value the tables were given, one
// derived by the placing rules, or one of our own where none was given.
enum gvm_layout_tag : uint8_t { GVM_LAYOUT_GIVEN, GVM_LAYOUT_RULE, GVM_LAYOUT_GAP };

struct gvm_layout_field_info {
    const char* group;
    const char* instance;  // "" for a group without instances
    const char* field;
    int16_t index;        // -1 for a plain field
    int8_t part;          // 0 .x, 1 .y of a pair; -1 otherwise
    uint8_t type;         // gvm_layout_field_type (a pair's parts are i16)
    uint8_t role;         // gvm_layout_role
    const char* element;  // the element an x, y, w or h belongs to ("" if none)
    int32_t image;        // skin image giving this element's extent, -1 if none
    const char* family;
    uint8_t apart;    // 1: in gvm_layout_apart, else in gvm_layout_set
    uint32_t offset;  // byte offset in its record
    uint8_t zone;     // 1: the element is a touch zone that nothing draws
};

// A layout group: its family and what reads it ("650100,650200" screen
// ids, or names such as "map-screens"), as groups.layout declares them.
struct gvm_layout_group_info {
    const char* name;
    const char* family;
    const char* readers;  // comma-separated
};

struct gvm_layout_assigned {
    uint16_t field;  // index into the field table
    uint8_t tag;     // gvm_layout_tag
    uint8_t block;
};

using gvm_layout_run_fn = void (*)(const gvm_layout_input&, gvm_layout_set&, gvm_layout_apart&);

struct gvm_layout_table_info {
    const char* name;  // "480x240"
    int16_t width;
    int16_t height;
    gvm_layout_run_fn run;
    const gvm_layout_assigned* assigned;  // in run order, a field once per assignment
    size_t assigned_count;
    // Fields a row leaves `-` on this table and no row assigns: kept from
    // the table run before on purpose (in declaration order, once each).
    const uint16_t* kept;
    size_t kept_count;
};

// How often a placing rule reproduces the values the tables were given
// (hmi/layout/README.md): the rule applied to `source`'s given value of
// each field both tables were given, against `table`'s.  The generator
// counts them when it writes the tables.
struct gvm_layout_rule_count {
    const char* rule;  // "rule 2"
    const char* source;
    const char* table;
    int reproduced;
    int checked;
};

// The generated tables (GVM_LAYOUT_FIELD_COUNT, GVM_LAYOUT_GROUP_COUNT,
// GVM_LAYOUT_TABLE_COUNT and GVM_LAYOUT_RULE_CHECK_COUNT entries); the
// functions below are the way to read them.
extern const gvm_layout_field_info GVM_LAYOUT_FIELDS[];
extern const gvm_layout_group_info GVM_LAYOUT_GROUPS[];
extern const gvm_layout_table_info GVM_LAYOUT_TABLES[];
extern const gvm_layout_rule_count GVM_LAYOUT_RULE_CHECKS[];

const gvm_layout_field_info* gvm_layout_fields(size_t* count);
const gvm_layout_group_info* gvm_layout_groups(size_t* count);
const gvm_layout_table_info* gvm_layout_tables(size_t* count);
const gvm_layout_rule_count* gvm_layout_rule_checks(size_t* count);
// The table named "WxH", null if none.
const gvm_layout_table_info* gvm_layout_find_table(const char* name);
// Whether table `t` assigns every field of `family` or keeps it on purpose
// (a `-` row): what a screen of that family reads has a value there.
bool gvm_layout_family_complete(const gvm_layout_table_info& t, const char* family);
// A field's value, widened (colours as their u32 value).
int64_t gvm_layout_field_value(const gvm_layout_set& set, const gvm_layout_apart& apart, size_t field);
// Whether an element at (x, y) of w x h (a point when it has no size) lies
// on a width x height display.  A touch zone (`zone`) is not drawn and the
// display clips it: it may run past the right or bottom edge while its
// corner and at least half of its width and height lie on the display.
bool gvm_layout_on_screen(int x, int y, int w, int h, bool zone, int width, int height);
