// The layout table generator: cell expressions and their 16-bit arithmetic,
// variants, ranges and instances, the faults it reports with file and
// line, tables that must give every field a row, and output that depends
// only on its input.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/tools/command_run.h"
#include "tools/layoutgen/lib/layout_model.h"

namespace lg = gvm_layoutgen;

namespace {

// Slots are numbered in declaration order: Box.x is 0, Box.y 1, count 2, small 3, colour 4 and
// row[0..7] 5 to 12. DashCellsAreKeptUnlessAssigned expects these numbers in the emitted source,
// so a field inserted here changes that test.
constexpr const char* k_groups = R"(
group Box family test readers 1,2
  x      i16 x box image 16
  y      i16 y box
  count  u16
  small  u8
  colour u32 colour
  row[8] i16 y row image 24 step 8
group List family test instances 770016,770121
  top    i16 y list
  rows   u16
group Apart family test apart
  margin i16
)";

// Skin images at offsets 8, 16, 24, 32 of sizes 250x40, 30x20, 11x12, 13x14.
std::vector<uint8_t> fixture_skin() {
    // Each image record is 8 bytes: a 16-bit width, a 16-bit height and four bytes left zero. The
    // first record starts at offset 8, so w(16) is 30 and h(16) is 20. The sizes all differ, so a
    // read at the wrong offset shows in the result.
    std::vector<uint8_t> s(64, 0);
    const int16_t sizes[][2] = {{250, 40}, {30, 20}, {11, 12}, {13, 14}};
    for (int k = 0; k < 4; ++k) {
        const int at = 8 * (k + 1);
        std::memcpy(&s[at], &sizes[k][0], 2);
        std::memcpy(&s[at + 2], &sizes[k][1], 2);
    }
    return s;
}

std::vector<uint32_t> fixture_colours() {
    std::vector<uint32_t> c(76);
    // The index appears in both halves of the word, so a wrong index cannot give the right colour.
    // Word 25 (0x19) is 0x190000 + 0x100 + 0x19 = 0x00190119. There are 76 words because colour()
    // accepts 0 to 75.
    for (int k = 0; k < 76; ++k) c[k] = 0x00010000u * k + 0x100u + k;
    return c;
}

// What one parse leaves behind. When ok is false, err holds the fault and prog may be only partly
// filled, so the tests check ok before they run a table.
struct built {
    lg::program prog;
    lg::layout_error err;
    bool ok = false;
};

built build(const std::string& tables, const char* groups = k_groups) {
    built b;
    // The tables are parsed against the groups already in prog, so the order matters. If the
    // groups fail, the tables are not parsed and err names groups.layout instead of t.layout.
    b.ok =
        lg::parse_groups(groups, "groups.layout", b.prog, b.err) && lg::parse_tables(tables, "t.layout", b.prog, b.err);
    return b;
}

// The result only points into skin and colours, so both vectors must outlive it; the tests keep
// them as locals for that reason. The variant inputs stay at the defaults of eval_input, which
// CellExpressions relies on: there orientation counts as 1 and cfg36, cfg87 and traffic choose
// their second arm.
lg::eval_input input(const std::vector<uint8_t>& skin, const std::vector<uint32_t>& colours, int w = 480, int h = 240) {
    lg::eval_input in;
    in.width = w;
    in.height = h;
    in.skin = skin.data();
    in.skin_size = skin.size();
    in.colours = colours.data();
    return in;
}

// The value vector is indexed by slot, so the name is looked up among the program's slots first.
// An unknown name fails the test but does not stop it, and the 0 returned may add a second,
// misleading mismatch.
int64_t value_of(const built& b, const std::vector<int64_t>& v, const char* name) {
    for (size_t s = 0; s < b.prog.slots.size(); ++s)
        if (lg::slot_name(b.prog, static_cast<int>(s)) == name) return v[s];
    ADD_FAILURE() << "no field " << name;
    return 0;
}

}  // namespace

TEST(LayoutGen, CellExpressions) {
    // Wrapping happens at each operation, not once at the end: 60000 + 10000 is 70000, which wraps
    // to 4464, and half of that is 2232, not 35000. Likewise 300 * 300 is 90000 and wraps to
    // 24464. Division drops the fraction: (240 - 250) / 4 is -10 / 4, giving -2. The names b1 and
    // b2 reach the records at offsets 8 and 16, so b2.w + b1.h is 30 + 40.
    struct cse {
        const char* field;
        const char* cell;
        int64_t want;
    } cases[] = {
        {"Box.x", "W - w(16)", 450},
        {"Box.x", "(240 - w(8)) / 4", -2},  // truncated toward zero, not -3
        {"Box.x", "-(7) / 2", -3},
        {"Box.x", "32767 + 1", -32768},  // sums wrap to 16 bits
        {"Box.x", "300 * 300", static_cast<int16_t>(90000 & 0xFFFF)},
        {"Box.x", "(60000 + 10000) / 2", static_cast<int16_t>(70000 & 0xFFFF) / 2},
        {"Box.x", "b2.w + b1.h", 30 + 40},
        {"Box.x", "H - h(32) - 2 * (1 + 2)", 240 - 14 - 6},
        {"Box.count", "65535", 65535},
        {"Box.small", "255", 255},
        {"Box.colour", "colour(25)", 0x00190119},
        {"Box.colour", "sv3", 0x00030103},
        {"Box.colour", "0xFFFFFF", 0xFFFFFF},
        {"Box.x", "cfg36 ? 1 : 2", 2},
        {"Box.x", "orientation == 1 ? 3 : 4", 3},
        {"Box.x", "cfg87 ? 5 : 6", 6},
        {"Box.x", "traffic ? 7 : cfg36 ? 8 : 9", 9},
    };
    const std::vector<uint8_t> skin = fixture_skin();
    const std::vector<uint32_t> colours = fixture_colours();
    for (const cse& c : cases) {
        // Each cell gets a program of its own, since a second row for the same field would be
        // refused as assigned again. The tag is part of the row's syntax: without it the row does
        // not parse.
        built b = build(std::string("tables 480x240\n") + c.field + "  " + c.cell + "  # given\n");
        ASSERT_TRUE(b.ok) << c.cell << ": " << b.err.text();
        std::vector<int64_t> v;
        lg::run_table(b.prog, b.prog.tables[0], input(skin, colours), v);
        EXPECT_EQ(value_of(b, v, c.field), c.want) << c.cell;
    }
}

TEST(LayoutGen, VariantsFollowTheirInputs) {
    built b = build(
        "tables 480x240\n"
        "Box.x   cfg36 ? 1 : 2                   # given\n"
        "Box.y   orientation == 1 ? 3 : 4        # given\n"
        "Box.count  cfg87 ? 5 : 6                # given\n"
        "Box.small  traffic ? 7 : 8              # given\n");
    ASSERT_TRUE(b.ok) << b.err.text();
    const std::vector<uint8_t> skin = fixture_skin();
    const std::vector<uint32_t> colours = fixture_colours();
    // The three rows take both arms of each condition. In the last one cfg36 is 2, which is not 1,
    // so Box.x gets 2, while traffic is 2, which is simply non-zero, so Box.small gets 7.
    struct cse {
        int cfg36, orientation, cfg87;
        uint32_t traffic;
        int64_t x, y, count, small;
    } cases[] = {
        {0, 1, 0, 0, 2, 3, 6, 8},
        {1, 0, 1, 1, 1, 4, 5, 7},
        {2, -1, 0x10000, 2, 2, 4, 6, 7},  // field 36 counts only as 1; field 87 by its low 16 bits
    };
    for (const cse& c : cases) {
        lg::eval_input in = input(skin, colours);
        in.cfg36 = c.cfg36;
        in.orientation = c.orientation;
        // The narrowing to 16 bits is done here, before the table runs: 0x10000 becomes 0 and
        // Box.count takes the second arm, 6.
        in.cfg87 = static_cast<int16_t>(c.cfg87 & 0xFFFF);
        in.traffic = c.traffic;
        std::vector<int64_t> v;
        lg::run_table(b.prog, b.prog.tables[0], in, v);
        EXPECT_EQ(value_of(b, v, "Box.x"), c.x);
        EXPECT_EQ(value_of(b, v, "Box.y"), c.y);
        EXPECT_EQ(value_of(b, v, "Box.count"), c.count);
        EXPECT_EQ(value_of(b, v, "Box.small"), c.small);
    }
}

TEST(LayoutGen, ColumnsRangesInstancesAndEarlierFields) {
    // A `=` cell repeats the expression to its left, not its value: W / 2 gives 240 in the first
    // table and 400 in the second. `List#*` writes both instances. Block 2 may assign fields of
    // block 1 again because its rows are tagged `again`.
    built b = build(
        "tables 480x240 | 800x480 | 640x480\n"
        "block 1\n"
        "Box.x          W / 2 | = | -                # given: = with each table's W\n"
        "Box.row[0..7]  Box.x + i * w(24) | = | 5 * i # rule\n"
        "List#*.top     h(8) + 1 | = | =             # given\n"
        "List#*.rows    5 | = | =                    # given\n"
        "block 2\n"
        "List#770121.top  List#770016.top + 10 | - | = # gap again\n"
        "Box.row[3]     Box.row[2] + 1 | - | -       # rule again\n");
    ASSERT_TRUE(b.ok) << b.err.text();
    ASSERT_EQ(b.prog.tables.size(), 3u);
    const std::vector<uint8_t> skin = fixture_skin();
    const std::vector<uint32_t> colours = fixture_colours();
    std::vector<int64_t> v;
    // The three runs share v and their order matters: a run changes only the fields its table
    // assigns, and the rest keep what the run before left there.
    lg::run_table(b.prog, b.prog.tables[0], input(skin, colours), v);
    EXPECT_EQ(value_of(b, v, "Box.x"), 240);
    EXPECT_EQ(value_of(b, v, "Box.row[7]"), 240 + 7 * 11);
    // Block 2 runs after block 1, so it replaces the range row's value for this one index.
    // Box.row[2] is 240 + 22 = 262, and one more makes 263, where the range row alone would have
    // given 273.
    EXPECT_EQ(value_of(b, v, "Box.row[3]"), 240 + 2 * 11 + 1);
    EXPECT_EQ(value_of(b, v, "List#770016.top"), 41);
    EXPECT_EQ(value_of(b, v, "List#770121.top"), 51);
    EXPECT_EQ(value_of(b, v, "List#770121.rows"), 5);

    lg::run_table(b.prog, b.prog.tables[1], input(skin, colours, 800, 480), v);
    EXPECT_EQ(value_of(b, v, "Box.x"), 400);
    EXPECT_EQ(value_of(b, v, "Box.row[3]"), 400 + 3 * 11);
    // The first run left 51 here. Block 1 of this table writes h(8) + 1 = 41 to both instances,
    // and the `-` in block 2 leaves that alone.
    EXPECT_EQ(value_of(b, v, "List#770121.top"), 41);
    // 640x480 leaves Box.x alone: it keeps 800x480's value.
    lg::run_table(b.prog, b.prog.tables[2], input(skin, colours, 640, 480), v);
    EXPECT_EQ(value_of(b, v, "Box.x"), 400);
    EXPECT_EQ(value_of(b, v, "Box.row[7]"), 35);
    EXPECT_EQ(value_of(b, v, "List#770121.top"), 41);  // `=` after `-` assigns nothing
    // The assigned map keeps each row's tag and block.
    const lg::table_decl& t = b.prog.tables[0];
    // The last row in the text is Box.row[3], a rule in block 2 with a value for the first table,
    // so its assignment must be the last one in the list.
    ASSERT_FALSE(t.assignments.empty());
    EXPECT_EQ(t.assignments.back().tag, lg::row_tag::rule);
    EXPECT_EQ(t.assignments.back().block, 2);
}

TEST(LayoutGen, MissingColourBlockKeepsTheColours) {
    built b = build("tables 480x240\nBox.colour colour(4) # given\n");
    ASSERT_TRUE(b.ok) << b.err.text();
    const std::vector<uint8_t> skin = fixture_skin();
    const std::vector<uint32_t> colours = fixture_colours();
    std::vector<int64_t> v;
    // This first run puts the colour into v. The second run gets the same v with a null colour
    // block and must leave the word as it was, so an empty v would prove nothing.
    lg::run_table(b.prog, b.prog.tables[0], input(skin, colours), v);
    lg::eval_input in = input(skin, colours);
    in.colours = nullptr;
    lg::run_table(b.prog, b.prog.tables[0], in, v);
    EXPECT_EQ(value_of(b, v, "Box.colour"), 0x00040104);
}

TEST(LayoutGen, FaultsNameFileAndLine) {
    struct cse {
        const char* text;
        int line;
        const char* says;
    } cases[] = {
        {"Box.x 1 # given\n", 1, "starts with 'tables"},
        {"tables 480x240\nNope.x 1 # given\n", 2, "unknown group"},
        {"tables 480x240\nBox.nope 1 # given\n", 2, "no field"},
        {"tables 480x240\nBox.x 1\n", 2, "without a tag"},
        {"tables 480x240\nBox.x 1 # given rule\n", 2, "one of the tags"},
        {"tables 480x240 | 800x480\nBox.x 1 # given\n", 2, "1 cells for 2 tables"},
        {"tables 480x240\nBox.x = # given\n", 2, "first column"},
        {"tables 480x240\nBox.x Box.y # given\nBox.y 1 # given\n", 2, "read before it is assigned"},
        {"tables 480x240\nBox.x 1 # given\nBox.x 2 # given\n", 3, "assigned again"},
        {"tables 480x240\nBox.x 1 # given again\n", 2, "assigns nothing a second time"},
        {"tables 480x240\nBox.x 40000 # given\n", 2, "outside -32768..32767"},
        {"tables 480x240\nBox.small 256 # given\n", 2, "outside 0..255"},
        {"tables 480x240\nBox.x colour(3) # given\n", 2, "colour word in a i16"},
        {"tables 480x240\nBox.colour colour(76) # given\n", 2, "outside 0..75"},
        {"tables 480x240\nBox.colour 1 + 2 # given\n", 2, "u32 field takes"},
        {"tables 480x240\nBox.x w(12) # given\n", 2, "not an 8-byte element"},
        {"tables 480x240\nBox.x 7 / 0 # given\n", 2, "divisor"},
        {"tables 480x240\nBox.x 7 / w(8) # given\n", 2, "divisor"},
        {"tables 480x240\nBox.x (1 + 2 # given\n", 2, "missing ')'"},
        {"tables 480x240\nBox.x 1 + # given\n", 2, "ends too early"},
        {"tables 480x240\nBox.x i # given\n", 2, "outside a range row"},
        {"tables 480x240\nBox.row[2..8] 1 # given\n", 2, "outside Box.row[8]"},
        {"tables 480x240\nBox.row 1 # given\n", 2, "is an array"},
        {"tables 480x240\nList.top 1 # given\n", 2, "needs #* or #screen"},
        {"tables 480x240\nList#770000.top 1 # given\n", 2, "no instance"},
        {"tables 480x240\nBox.x List#*.top # given\n", 2, "'#*' in a cell"},
        {"tables 480x240\nBox.x cfg36 ? 1 # given\n", 2, "without ':'"},
        {"tables 480x240\nBox.x orientation ? 1 : 2 # given\n", 2, "orientation == 1"},
        {"tables 480x240\nblock 2\nblock 1\n", 3, "upwards"},
        {"tables 480y240\n", 1, "WxH"},
        {"tables 480x240\nBox.x 99999999999 # given\n", 2, "bad number"},
    };
    for (const cse& c : cases) {
        built b = build(c.text);
        EXPECT_FALSE(b.ok) << c.text;
        // The name t.layout also shows that the group text was accepted and the fault came from
        // the table text.
        EXPECT_EQ(b.err.file, "t.layout") << c.text;
        EXPECT_EQ(b.err.line, c.line) << c.text << " -> " << b.err.text();
        EXPECT_NE(b.err.message.find(c.says), std::string::npos) << c.text << " -> " << b.err.text();
    }
}

TEST(LayoutGen, GroupFaults) {
    // A fault of a whole group, such as no family, no field or a repeated instance, is reported on
    // the line of its header; a fault of a field is reported on the field's own line.
    struct cse {
        const char* text;
        int line;
        const char* says;
    } cases[] = {
        {"group A family f\n  x i16\n  x i16\n", 3, "declared twice"},
        {"group A\n  x i16\n", 1, "no family"},
        {"group A family f\n  x i32\n", 2, "type must be"},
        {"group A family f\n  x i16 x\n", 2, "names its element"},
        {"group A family f\n  x i16 other image 12\n", 2, "unexpected"},
        {"group A family f\n  x u32 x box\n", 2, "colour or a size code"},
        {"group A family f\n", 1, "declares no field"},
        {"  x i16\n", 1, "expected 'group"},
        {"group A family f instances 1,1\n  x i16\n", 1, "repeated instance"},
    };
    for (const cse& c : cases) {
        // The groups are parsed directly, without build, since no table text is needed to reach
        // these faults. A new program for each case keeps a group named A from an earlier case out
        // of the next.
        lg::program prog;
        lg::layout_error err;
        EXPECT_FALSE(lg::parse_groups(c.text, "g.layout", prog, err)) << c.text;
        EXPECT_EQ(err.line, c.line) << c.text << " -> " << err.text();
        EXPECT_NE(err.message.find(c.says), std::string::npos) << c.text << " -> " << err.text();
    }
}

TEST(LayoutGen, SameInputSameBytes) {
    const char* tables =
        "tables 480x240 | 800x480\n"
        "block 1\n"
        "Box.x  W - w(16) | =       # given\n"
        "Box.colour  colour(25) | sv26  # given\n"
        "List#*.top  h(8) + 1 | -  # rule\n"
        "Apart.margin 5 | - # given\n";
    // Two separate parses of the same text must give equal header and source bytes. Emitting twice
    // from one program would miss differences that arise while parsing.
    built a = build(tables), b = build(tables);
    ASSERT_TRUE(a.ok && b.ok) << a.err.text();
    EXPECT_EQ(lg::emit_header(a.prog), lg::emit_header(b.prog));
    EXPECT_EQ(lg::emit_source(a.prog), lg::emit_source(b.prog));
    const std::string src = lg::emit_source(a.prog);
    // The fragments pin the shape of the emitted code: sums go through helper calls and are then
    // cast to the field's type, fields of ordinary groups are written through `s`, and those of a
    // group declared `apart` through `a`. In the header each instance is a member of its own, such
    // as List_770121.
    EXPECT_NE(src.find("s.Box.x = static_cast<int16_t>(gvm_layout_sub(int32_t{in.width}, gvm_layout_skin_w(in, 16)));"),
              std::string::npos)
        << src;
    EXPECT_NE(src.find("a.Apart.margin = static_cast<int16_t>(5);"), std::string::npos) << src;
    const std::string hdr = lg::emit_header(a.prog);
    EXPECT_NE(hdr.find("List_fields List_770121;"), std::string::npos) << hdr;
}

TEST(LayoutGen, PairsAndPerIndexImages) {
    constexpr const char* groups = R"(
group Menu family test
  entry[3]  xy pos entry images 0:16,2:24
  size      xy size
  tap_x     i16 x tap zone
  tap_y     i16 y tap zone
  spot[2]   xy pos spot zone images 0:16
)";
    // The rows build on each other, so they must stay in this order: entry[2].x is 2 * 30 = 60,
    // entry[2].y adds h(16) = 20 to make 80, and size.x copies that 80. A field read before its
    // row would be refused.
    built b = build(
        "tables 480x240\n"
        "Menu.entry[0..2].x  i * w(16)  # given\n"
        "Menu.entry[0..2].y  h(16) + Menu.entry[i].x  # rule\n"
        "Menu.size.x  Menu.entry[2].y  # gap\n",
        groups);
    ASSERT_TRUE(b.ok) << b.err.text();
    const std::vector<uint8_t> skin = fixture_skin();
    const std::vector<uint32_t> colours = fixture_colours();
    std::vector<int64_t> v;
    lg::run_table(b.prog, b.prog.tables[0], input(skin, colours), v);
    EXPECT_EQ(value_of(b, v, "Menu.entry[2].x"), 60);
    EXPECT_EQ(value_of(b, v, "Menu.entry[2].y"), 80);
    EXPECT_EQ(value_of(b, v, "Menu.size.x"), 80);
    // An xy pair is one entry in fields although it has two values, so tap_x is fields[2] and spot
    // is fields[4]. The image list names indexes 0 and 2 only, and -1 stands for an index without
    // an image.
    EXPECT_EQ(b.prog.groups[0].fields[0].image_of(0), 16);
    EXPECT_EQ(b.prog.groups[0].fields[0].image_of(1), -1);
    EXPECT_EQ(b.prog.groups[0].fields[0].image_of(2), 24);
    EXPECT_FALSE(b.prog.groups[0].fields[0].zone);
    EXPECT_TRUE(b.prog.groups[0].fields[2].zone);
    EXPECT_EQ(b.prog.groups[0].fields[2].element, "tap");
    // A pair names its element before `zone` (a bare `zone` would be the element's name).
    EXPECT_TRUE(b.prog.groups[0].fields[4].zone);
    EXPECT_EQ(b.prog.groups[0].fields[4].element, "spot");
    EXPECT_EQ(b.prog.groups[0].fields[4].image_of(0), 16);
    const std::string src = lg::emit_source(b.prog);
    EXPECT_NE(src.find("s.Menu.entry[1].y = static_cast<int16_t>"), std::string::npos) << src;
    // A pair has to be used through .x or .y, both as the target of a row and inside a cell, and
    // no other part is accepted.
    for (const char* bad : {"tables 480x240\nMenu.size 1 # given\n", "tables 480x240\nMenu.entry[0].z 1 # given\n",
                            "tables 480x240\nMenu.size.x Menu.size # given\n"}) {
        built f = build(bad, groups);
        EXPECT_FALSE(f.ok) << bad;
        EXPECT_EQ(f.err.line, 2) << bad << " -> " << f.err.text();
    }
}

// A `-` cell keeps a field on purpose: the sources list it among the
// table's kept fields unless another row assigns it there.
TEST(LayoutGen, DashCellsAreKeptUnlessAssigned) {
    const built b = build(
        "tables 480x240 | 800x480\n"
        "Box.x  - | 5   # given\n"
        "Box.y  - | -   # rule: kept\n"
        "Box.y  3 | -   # rule\n"
        "Box.row[0..2]  - | -   # rule: kept\n");
    ASSERT_TRUE(b.ok) << b.err.text();
    // The kept list holds slot numbers; the names make a failure readable and let this check stand
    // without the slot order.
    auto kept = [&](size_t table) {
        std::vector<std::string> names;
        for (int slot : b.prog.tables[table].kept) names.push_back(lg::slot_name(b.prog, slot));
        return names;
    };
    // The program's own list includes Box.y because one of its rows has `-` for this table, even
    // though another row assigns 3. Leaving such a field out is the work of emit_source, checked
    // below.
    EXPECT_EQ(kept(0), (std::vector<std::string>{"Box.x", "Box.y", "Box.row[0]", "Box.row[1]", "Box.row[2]"}));
    const std::string src = lg::emit_source(b.prog);
    // Box.y is assigned on 480x240 by the second row: not kept there.
    EXPECT_NE(src.find("k_kept_480_240[] = {0, 5, 6, 7, }"), std::string::npos) << src;
    // Both rows of Box.y are `-` for 800x480, yet slot 1 appears once. Box.x is missing because
    // this table assigns it 5.
    EXPECT_NE(src.find("k_kept_800_480[] = {1, 5, 6, 7, }"), std::string::npos) << src;
}

// The rule check compares each rule's value with the given one: here
// 800x480 doubles 480x240's constants above 10 across and down (rule 2)
// for one field and not for the other; a margin of 10 or less and a
// factor stay.
TEST(LayoutGen, RuleCheckCountsWhatEachRuleReproduces) {
    // Box.x is reproduced with its 30 becoming 50, which is 30 * 800 / 480. Box.y is reproduced
    // because its margin of 10 and its factor 2 stay. Box.count goes from 7 to 9, while a constant
    // that small is left at 7, so it is the one missed.
    const built b = build(
        "tables 480x240 | 800x480\n"
        "Box.x      W - w(16) - 30 | W - w(16) - 50   # given\n"
        "Box.y      2 * h(16) + 10 | 2 * h(16) + 10   # given\n"
        "Box.count  7 | 9                             # given\n"
        "Box.colour colour(3) | colour(3)             # given\n");
    ASSERT_TRUE(b.ok) << b.err.text();
    const std::vector<lg::rule_check> checks = lg::check_rules(b.prog);
    bool seen = false;
    for (const lg::rule_check& c : checks) {
        // check_rules returns results for several pairs of rule and table, and one pair is
        // examined here. The flag `seen` fails the test if that pair is absent; otherwise the loop
        // would pass without checking anything.
        if (c.rule != "rule 2" || c.table != "800x480") continue;
        seen = true;
        EXPECT_EQ(c.checked, 3) << "the colour is not counted";
        EXPECT_EQ(c.reproduced, 2);
        EXPECT_EQ(c.missed, std::vector<std::string>{"Box.count"});
    }
    EXPECT_TRUE(seen);
}

// An expression as deep as it is long (`1 + 1 + ...`) stops at a stated
// depth with its file and line: every later pass walks it recursively, and
// 20000 terms overflowed the generator's stack.
TEST(LayoutGen, DeepExpressionsStopWithTheirLine) {
    std::string chain = "1";
    for (int i = 0; i < 20000; ++i) chain += " + 1";
    for (const std::string& cell : {chain, "(" + chain + ")", "-" + chain, "cfg36 ? 1 : " + chain}) {
        built b = build("tables 480x240\nBox.x 1 # given\nBox.y " + cell + " # given\n");
        EXPECT_FALSE(b.ok);
        EXPECT_EQ(b.err.line, 3) << b.err.text();
        EXPECT_NE(b.err.message.find("more than 64 operations deep"), std::string::npos) << b.err.text();
    }
    std::string deepest = "1";
    // This is the boundary: 64 additions over 65 ones are accepted and must still evaluate, giving
    // 65. One more operation would pass the stated limit.
    for (int i = 0; i < 64; ++i) deepest += " + 1";
    const built b = build("tables 480x240\nBox.x " + deepest + " # given\n");
    ASSERT_TRUE(b.ok) << "64 operations are allowed: " << b.err.text();
    const std::vector<uint8_t> skin = fixture_skin();
    const std::vector<uint32_t> colours = fixture_colours();
    std::vector<int64_t> v;
    lg::run_table(b.prog, b.prog.tables[0], input(skin, colours), v);
    EXPECT_EQ(value_of(b, v, "Box.x"), 65);
}

namespace {

// A file that cannot be opened gives an empty string, not an error, so a caller has to check the
// text before drawing conclusions from it.
std::string source_file(const std::string& rel) {
    std::ifstream in(std::string(GVM_SOURCE_DIR) + "/" + rel, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace

// Every table gives every declared field a row (a value or `-`): the
// program's tables do, and a table file cut at a line end, which read as a
// shorter good file, fails naming the first field its tables miss.
TEST(LayoutGen, TablesGiveEveryFieldARow) {
    // A range or `#*` row counts for each index or instance it covers, and a `-` counts as a row,
    // so this text is complete for both tables.
    const built whole = build(
        "tables 480x240 | 800x480\n"
        "Box.x  1 | -  # given\n"
        "Box.y  2 | =  # given\n"
        "Box.count  - | -  # gap\n"
        "Box.small  - | 3  # gap\n"
        "Box.colour  colour(1) | =  # given\n"
        "Box.row[0..7]  i | =  # rule\n"
        "List#*.top  - | -  # gap\n"
        "List#*.rows  5 | =  # given\n"
        "Apart.margin  - | 1  # gap\n");
    ASSERT_TRUE(whole.ok) << whole.err.text();
    lg::layout_error err;
    EXPECT_TRUE(lg::check_tables_complete(whole.prog, err)) << err.text();
    const built cut = build(
        "tables 480x240 | 800x480\n"
        "Box.x  1 | -  # given\n"
        "Box.y  2 | =  # given\n"
        "Box.row[0..5]  i | =  # rule\n");
    // A cut file still parses; only the completeness check finds the gap. Box.count is reported
    // first because it is declared before the other fields without a row, such as row[6]. The line
    // is 4, the last line of the text.
    ASSERT_TRUE(cut.ok) << cut.err.text();
    ASSERT_FALSE(lg::check_tables_complete(cut.prog, err));
    EXPECT_EQ(err.file, "t.layout");
    EXPECT_EQ(err.line, 4) << err.text();
    EXPECT_NE(err.message.find("480x240: Box.count has no row"), std::string::npos) << err.text();

    const std::string groups = source_file("hmi/layout/tables/groups.layout");
    const std::string wide = source_file("hmi/layout/tables/wide.layout");
    ASSERT_FALSE(wide.empty());
    lg::program prog;
    ASSERT_TRUE(lg::parse_groups(groups, "groups.layout", prog, err)) << err.text();
    ASSERT_TRUE(lg::parse_tables(wide, "wide.layout", prog, err)) << err.text();
    EXPECT_TRUE(lg::check_tables_complete(prog, err)) << err.text();
    for (const int lines : {40, 500, 1200, 2000}) {
        size_t at = 0;
        // After the loop `at` is just past the newline that ends the given line. The file needs at
        // least that many lines: when no newline is left, find returns npos, and npos + 1 is 0,
        // which starts again from the top.
        for (int i = 0; i < lines; ++i) at = wide.find('\n', at) + 1;
        // A new program for each cut, since rows left in prog by the full parse would hide the
        // ones missing here.
        lg::program p;
        ASSERT_TRUE(lg::parse_groups(groups, "groups.layout", p, err));
        ASSERT_TRUE(lg::parse_tables(wide.substr(0, at), "wide.layout", p, err)) << lines << ": " << err.text();
        EXPECT_FALSE(lg::check_tables_complete(p, err)) << "cut after line " << lines;
        EXPECT_EQ(err.line, lines) << err.text();
        EXPECT_NE(err.message.find("has no row"), std::string::npos) << err.text();
    }
}

// The generator itself: a cut table file and a deep cell stop it with the
// file, the line and the reason (exit 1, as every fault of the tables).
TEST(LayoutGen, TheGeneratorStopsOnCutTablesAndDeepCells) {
    // Despite its name this is a path prefix, not a directory made here: the inputs become
    // layoutgen-faults-cut.layout and layoutgen-faults-deep.layout, and the same prefix is passed
    // to --out.
    const std::string dir = ::testing::TempDir() + "layoutgen-faults";
    const std::string wide = source_file("hmi/layout/tables/wide.layout");
    // The text must contain `block 3`. Without it find returns npos, substr copies the whole file,
    // and the generator would have nothing to complain about. The temporary stream closes the file
    // before the tool reads it.
    std::ofstream(dir + "-cut.layout") << wide.substr(0, wide.find("block 3"));
    std::string chain = "1";
    for (int i = 0; i < 20000; ++i) chain += " + 1";
    std::ofstream(dir + "-deep.layout") << "tables 480x240\nDisplayLayout.width " + chain + " # given\n";
    // The string ends in a space so that each run can append its own table file.
    const std::string tool = std::string(GVM_BIN_DIR) + "/navi-layoutgen --groups " + GVM_SOURCE_DIR +
                             "/hmi/layout/tables/groups.layout --out " + dir + " ";
    command_result r = run_command(tool + dir + "-cut.layout");
    EXPECT_EQ(r.code, 1) << r.output;
    EXPECT_TRUE(has(r.output, "-cut.layout:")) << r.output;
    EXPECT_TRUE(has(r.output, "has no row")) << r.output;
    r = run_command(tool + dir + "-deep.layout");
    EXPECT_EQ(r.code, 1) << r.output;
    // The long cell is on the second line of its file, and the message must carry that line next
    // to the file name, in the form file:line: reason.
    EXPECT_TRUE(has(r.output, "-deep.layout:2: expression more than 64 operations deep")) << r.output;
}
