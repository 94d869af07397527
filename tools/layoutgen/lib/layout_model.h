#pragma once
// The layout variable set as the generator sees it: the groups and fields
// that groups.layout declares, the rows of the table files, and the
// assignments each table makes once rows are expanded (ranges, instances,
// `=` cells).  Parsing and checking report the first fault as file:line.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace gvm_layoutgen {

// xy: a pair of i16 {x; y} (a button's corner or a width and height), set
// and read as field.x and field.y.
enum class field_type : uint8_t { i16, u16, u8, u32, xy };

// What a field means to the viewer: a corner of an element (x, y; pos for a
// pair), its size (w, h; size for a pair), a text size code, a colour, or
// anything else (counts, steps).
enum class field_role : uint8_t { x, y, w, h, font, colour, other, pos, size };

struct field_decl {
    std::string name;
    field_type type = field_type::i16;
    int count = 0;  // array size; 0 for a plain field
    field_role role = field_role::other;
    std::string element;                      // the element an x, y, w or h belongs to
    bool zone = false;                        // the element is a touch zone nothing draws
    int image = -1;                           // skin image (record offset) giving the element's extent
    int image_step = 0;                       // offset step per array index
    std::vector<std::pair<int, int>> images;  // (index, image) where an element has its own
    int line = 0;
    // The image giving the extent of element `index`, -1 if none.
    int image_of(int index) const {
        for (const auto& [i, img] : images)
            if (i == index) return img;
        return image < 0 ? -1 : image + image_step * (index < 0 ? 0 : index);
    }
};

struct group_decl {
    std::string name;
    std::string family;
    std::vector<std::string> readers;    // screen ids or names of what reads it
    std::vector<std::string> instances;  // one record per member screen; empty: one record
    bool apart = false;                  // kept outside the record
    std::vector<field_decl> fields;
    int line = 0;
};

// Expressions of the table cells.  Values are 16-bit: every sum, product and
// quotient wraps, division truncates toward zero.
enum class expr_kind : uint8_t {
    number,
    width,   // W
    height,  // H
    index,   // i of a range row (replaced when the row is expanded)
    skin_w,  // w(n)
    skin_h,  // h(n)
    colour,  // colour(k), svN
    field,   // a field assigned before in the same run
    neg,
    add,
    sub,
    mul,
    div,
    choose,  // variant ? a : b
};

enum class variant_kind : uint8_t { cfg36, orientation, cfg87, traffic };

struct field_ref {
    int group = -1;
    int instance = -1;  // -1: the group has no instances
    int field = -1;
    int index = -1;                           // -1: a plain field
    int part = -1;                            // 0 .x, 1 .y of a pair; -1 otherwise
    std::shared_ptr<struct expr> index_expr;  // before expansion (may use i)
};

struct expr {
    expr_kind kind = expr_kind::number;
    int height = 0;     // operations from here down to the deepest leaf (0 for a leaf)
    int64_t value = 0;  // number; offset of w/h; colour word
    variant_kind variant = variant_kind::cfg36;
    field_ref ref;
    std::shared_ptr<expr> a, b;
};
using expr_ptr = std::shared_ptr<expr>;

enum class row_tag : uint8_t { given, rule, gap };

// One assignment of one table after expansion.
struct assignment {
    int slot = -1;  // index into program::slots
    expr_ptr value;
    row_tag tag = row_tag::given;
    int block = 0;
    int line = 0;
};

// A concrete field: group, instance, field and index resolved.
struct slot_info {
    int group = -1;
    int instance = -1;
    int field = -1;
    int index = -1;
    int part = -1;
};

struct table_decl {
    std::string name;  // "480x240"
    int width = 0;
    int height = 0;
    std::string file;
    std::vector<assignment> assignments;  // in run order
    std::vector<int> kept;                // slots a row leaves `-` (unassigned on purpose), in row order
    int end_line = 0;                     // the last line of its file
};

struct program {
    std::vector<group_decl> groups;
    std::vector<slot_info> slots;  // every concrete field in declaration order
    // First slot of (instance, field) per group: [group][instance * fields + field].
    std::vector<std::vector<int>> slot_base;
    std::vector<table_decl> tables;
};

struct layout_error {
    std::string file;
    int line = 0;
    std::string message;
    std::string text() const { return file + ":" + std::to_string(line) + ": " + message; }
};

// Parses groups.layout text into prog.groups and lays out prog.slots.
bool parse_groups(std::string_view text, const std::string& file, program& prog, layout_error& err);
// Parses one table file and appends its tables (checked and expanded).
bool parse_tables(std::string_view text, const std::string& file, program& prog, layout_error& err);
// Every table gives every declared field of each family it has begun a
// row, a value or `-`: a table file cut short at a line end is refused,
// naming the first field (in declaration order) its table misses, at the
// file's last line.
bool check_tables_complete(const program& prog, layout_error& err);

// Slot lookup: the slot of (group, instance, field, index, part), -1 if none.
int slot_of(const program& prog, int group, int instance, int field, int index, int part = -1);
// "Group#inst.field[i].x"
std::string slot_name(const program& prog, int slot);
const char* type_name(field_type t);
const char* role_name(field_role r);
const char* tag_name(row_tag t);

// What a run reads besides the set: the table's W and H come from it too.
struct eval_input {
    int width = 0;
    int height = 0;
    const uint8_t* skin = nullptr;
    size_t skin_size = 0;
    const uint32_t* colours = nullptr;  // 76 words
    int cfg36 = 0;
    int orientation = 1;
    int cfg87 = 0;
    uint32_t traffic = 0;
};

// Runs a table over values (one int64 per slot, kept from earlier runs):
// the reference the generated functions are checked against.
void run_table(const program& prog, const table_decl& table, const eval_input& in, std::vector<int64_t>& values);

// One expression evaluated with the values of a run.
int64_t eval_expr(const program& prog, const expr& e, const eval_input& in, const std::vector<int64_t>& values);

// How often a placing rule reproduces the values the tables were given: the
// rule applied to the source table's given expression of each field that
// both tables were given, compared over a few skins.
struct rule_check {
    std::string rule, source, table;
    int reproduced = 0, checked = 0;
    std::vector<std::string> missed;  // fields the rule gives another value
};
std::vector<rule_check> check_rules(const program& prog);

// The generated sources, as text.
std::string emit_header(const program& prog);
std::string emit_source(const program& prog);

}  // namespace gvm_layoutgen
