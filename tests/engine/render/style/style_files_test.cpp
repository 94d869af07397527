// Loading style files written by the style-file builder: the round trip of
// the built-in tables, damaged and odd files, and the default names.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <memory>

#include "engine/render/style/style_defaults.h"
#include "engine/render/style/style_format.h"
#include "engine/render/style/style_lookup.h"
#include "platform/platform.h"
#include "style_fixture.h"
#include "tools/stylebuild/lib/stylebuild.h"

namespace fs = std::filesystem;

namespace style_test {
namespace {

// Files carrying this colour can be told from the built-in tables by one palette entry.
constexpr uint32_t k_marker = 0x123456;  // day colour 200 of the files written here

// Gives each test a folder of its own, served as the platform's data directory, and a set of
// styles that differs from the built-ins by the marker. Tests write files there, load them, and
// then look at the tables in force.
class StyleFiles : public StyleTest {
  protected:
    void SetUp() override {
        StyleTest::SetUp();
        auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The process id keeps test programs running side by side apart. Parameterized suites and
        // tests have a slash in their names, which simply makes deeper folders here;
        // create_directories makes the parents as well.
        root_ = fs::temp_directory_path() / ("gvm-style-test-" + std::to_string(::getpid())) /
                (std::string(info->test_suite_name()) + "." + info->name());
        fs::remove_all(root_);
        fs::create_directories(root_ / "run");
        plat_config c;
        c.backend = "headless";
        c.data_dir = root_.string();
        c.runtime_dir = (root_ / "run").string();
        c.frame_dir = root_.string();
        ASSERT_EQ(plat_init(&c), 0);
        // Searches by default name go through this folder, and the files written to root_ are
        // found under it.
        std::strcpy(ctx->data_folder, "\\Storage Card");
        styles_ = stylebuild_builtin();
        styles_.day[200] = k_marker;
    }
    void TearDown() override {
        plat_shutdown();
        std::error_code ec;
        // The overload with an error code does not throw, so a failed removal cannot keep the base
        // class from tearing down.
        fs::remove_all(root_, ec);
        StyleTest::TearDown();
    }

    // A failed ASSERT leaves only this helper, not the test that called it, so the test goes on
    // without the file.
    void write(const std::string& name, const std::vector<uint8_t>& bytes) {
        std::string error;
        ASSERT_TRUE(stylebuild_write_file(bytes, (root_ / name).string(), &error)) << error;
    }
    int load(const char* symbol = "sym.dll", const char* render = "ren.dll") {
        return gvm_md_load_style_files(symbol, render);
    }
    static std::unique_ptr<gvm_style_tables> builtin_tables() {
        // make_unique zeroes the tables, so entries the two fill calls leave alone have a known
        // value for the byte comparison in builtins_in_force.
        auto t = std::make_unique<gvm_style_tables>();
        gvm_md_fill_default_symbols(t.get());
        gvm_md_fill_default_render_tables(t.get());
        return t;
    }
    // The tables in force are the built-in ones, level groups aside.
    bool builtins_in_force() {
        auto want = builtin_tables();
        // Level groups are not set by the two fill calls, so the current ones are copied over and
        // drop out of the comparison.
        std::memcpy(want->level_groups, tables().level_groups, sizeof want->level_groups);
        // Compares every byte, unused entries included, so a fallback that left part of a refused
        // file behind would be noticed.
        return std::memcmp(want.get(), &tables(), sizeof(gvm_style_tables)) == 0;
    }

    fs::path root_;
    stylebuild_styles styles_;
};

// Takes the built-ins through every stage of the builder: described as text, parsed back, written
// as files and loaded. The result must match the built-ins byte for byte, and the lookups must
// answer alike.
TEST_F(StyleFiles, BuiltInsRoundTripThroughTheBuilder) {
    stylebuild_styles parsed;
    std::string error;
    ASSERT_TRUE(stylebuild_parse(stylebuild_describe(stylebuild_builtin()), &parsed, &error)) << error;
    write("sym.dll", stylebuild_symbol_bytes(parsed));
    write("ren.dll", stylebuild_render_bytes(parsed));
    tables().day_palette[0] = 1;  // a load that failed would put the built-ins back too
    ASSERT_EQ(load(), 0);
    EXPECT_TRUE(builtins_in_force());

    // The same lookups over the loaded tables and over the built-ins.
    struct query {
        int32_t start, cls, level, kind;
    };
    const query queries[] = {{0, 10001, 0, 1}, {37, 260, 1, 5}, {101, 366, 5, 4}, {197, 999, 12, 5}, {21, 151, 0, 5}};
    std::vector<int32_t> answers[2];
    // Round 0 asks the tables loaded from the files, round 1 the built-ins installed afresh. Each
    // round collects 5 queries of 5 answers, 5 keys of 4 and 5 colours, 50 values in all.
    for (int round = 0; round < 2; ++round) {
        if (round == 1) {
            gvm_md_install_default_symbols();
            gvm_md_install_default_render_tables();
            gvm_md_derive_scale_groups();
        }
        for (const query& q : queries) {
            // Zeroed for each query, so an output the lookup leaves unwritten compares as 0 in
            // both rounds instead of as a stray value.
            int32_t s[3] = {};
            answers[round].push_back(
                gvm_md_lookup_render_symbols(ctx.get(), q.start, q.cls, q.level, q.kind, &s[0], &s[1], &s[2]));
            answers[round].insert(answers[round].end(), s, s + 3);
            const gvm_render_record* r = gvm_md_find_render_record(ctx.get(), q.start, q.cls, q.level, q.kind);
            // Puts -9 in the answers where no record was found, so a miss takes up its place in
            // the list too.
            answers[round].push_back(r ? r->line_symbol : -9);
        }
        for (uint32_t key : {1u, 20001u, 20003u, 5000u, 5004u}) {
            // Shared by the area and the point lookup: if the second leaves it unwritten, the
            // area's index is recorded again.
            int32_t i = 0;
            answers[round].push_back(gvm_md_area_symbol_index(ctx.get(), key, &i));
            answers[round].push_back(i);
            answers[round].push_back(gvm_md_point_symbol_index(ctx.get(), key, &i));
            answers[round].push_back(i);
        }
        for (int32_t c : {1, 13, 45, 152, 300}) answers[round].push_back(static_cast<int32_t>(gvm_md_class_colour(c)));
    }
    EXPECT_EQ(answers[0], answers[1]);
}

struct file_case {
    const char* name;
    const char* description_change;  // appended to the built-ins' description
    const char* symbol_damage;       // stylebuild_parse_damage text, "" none, "missing"
    const char* render_damage;
    int result;
    bool file_tables;  // the files' tables are in force, else the built-ins
};

// Joins the folder fixture with the parameter, so every case starts with an empty folder and a
// missing file really is missing.
class StyleFileCases : public StyleFiles, public ::testing::WithParamInterface<file_case> {};

// Both files must be good for either to count: with one damaged or missing, the whole load fails
// and the built-ins are in force, even though the other file is intact.
TEST_P(StyleFileCases, LoadAllOrNothing) {
    const file_case& c = GetParam();
    stylebuild_styles s;
    std::string error;
    // The change is added as text after the full description, so the parser sees the built-in
    // sections first and then the altered ones.
    ASSERT_TRUE(stylebuild_parse(stylebuild_describe(styles_) + c.description_change, &s, &error)) << error;
    std::vector<uint8_t> files[2] = {stylebuild_symbol_bytes(s), stylebuild_render_bytes(s)};
    const char* damages[2] = {c.symbol_damage, c.render_damage};
    const char* names[2] = {"sym.dll", "ren.dll"};
    for (int i = 0; i < 2; ++i) {
        if (std::string(damages[i]) == "missing") continue;
        stylebuild_damage d = stylebuild_damage::none;
        int entry = 0;
        // An empty text keeps the damage at none, and the file is written as built.
        if (*damages[i]) {
            ASSERT_TRUE(stylebuild_parse_damage(damages[i], &d, &entry)) << damages[i];
        }
        stylebuild_damage_bytes(&files[i], d, entry);
        write(names[i], files[i]);
    }
    EXPECT_EQ(load(), c.result);
    if (c.file_tables) {
        // The record table holds 1024, so a longer list in the files would be cut to that number.
        EXPECT_EQ(tables().record_count, static_cast<int16_t>(std::min<size_t>(s.records.size(), 1024)));
    } else {
        EXPECT_TRUE(builtins_in_force());
    }
    // The canvas draws with the palette in force.
    EXPECT_EQ(state()->canvas.palette, tables().day_palette);
}

// The number after a damage picks the table in the file. In the symbol file 0 is the palettes and
// 2, 3 and 4 the line, area and point symbols; in the render file 1 is the records and 2 and 3 the
// area and point classes. The name of each case becomes part of the test's name, so it has to be
// unique and free of spaces and dashes.
INSTANTIATE_TEST_SUITE_P(Files, StyleFileCases,
                         ::testing::Values(file_case{"whole", "", "", "", 0, true},
                                           file_case{"symbol_missing", "", "missing", "", -1, false},
                                           file_case{"render_missing", "", "", "missing", -1, false},
                                           file_case{"wrong_version", "", "wrong-version", "", -1, false},
                                           file_case{"older_version", "", "old-version", "", -1, false},
                                           file_case{"render_older_version", "", "", "old-version", -1, false},
                                           file_case{"header_under_48_bytes", "", "short-header", "", -1, false},
                                           file_case{"short_directory", "", "", "short-directory", -1, false},
                                           file_case{"palettes_cut", "", "cut-0", "", -1, false},
                                           file_case{"line_symbols_cut", "", "cut-2", "", -1, false},
                                           file_case{"area_symbols_cut", "", "cut-3", "", -1, false},
                                           file_case{"point_symbols_cut", "", "cut-4", "", -1, false},
                                           file_case{"render_records_cut", "", "", "cut-1", -1, false},
                                           file_case{"area_classes_cut", "", "", "cut-2", -1, false},
                                           file_case{"point_classes_cut", "", "", "cut-3", -1, false},
                                           file_case{"counts_above_the_tables",
                                                     "[lines 700]\n[areas 200]\n[points 129]\n", "", "", 0, true}),
                         [](const ::testing::TestParamInfo<file_case>& i) { return std::string(i.param.name); });

TEST_F(StyleFiles, PaletteCountsReadWholePairs) {
    struct row {
        // Counts day and night colours together, so each palette gets half, rounded down and
        // limited to 256: 7 gives 3 and 600 gives 256.
        int32_t count;
        int32_t colours;  // day and night colours read each; -1: the file is refused
    };
    // Fewer than one whole pair would draw an all-black map: refused.
    const row rows[] = {{7, 3}, {6, 3}, {2, 1}, {1, -1}, {0, -1}, {-1, -1}, {512, 256}, {600, 256}};
    // Every entry has its own value and the two palettes use different ranges, so a shifted or
    // swapped read cannot pass.
    for (uint32_t i = 0; i < 256; ++i) {
        styles_.day[i] = 0x100 + i;
        styles_.night[i] = 0x200 + i;
    }
    // Written once, because the count that varies below is stored in the symbol file alone.
    write("ren.dll", stylebuild_render_bytes(styles_));
    for (const row& r : rows) {
        styles_.palette_count = r.count;
        write("sym.dll", stylebuild_symbol_bytes(styles_));
        if (r.colours < 0) {
            EXPECT_EQ(load(), -1) << r.count;
            EXPECT_TRUE(builtins_in_force()) << r.count;
            continue;
        }
        ASSERT_EQ(load(), 0) << r.count;
        for (int32_t i = 0; i < 256; ++i) {
            // Entries past the colours read must be 0. As the first three counts shrink from 7 to
            // 2, colours kept from the load before would be caught here.
            ASSERT_EQ(tables().day_palette[i], i < r.colours ? 0x100u + i : 0u) << r.count << " day " << i;
            ASSERT_EQ(tables().night_palette[i], i < r.colours ? 0x200u + i : 0u) << r.count << " night " << i;
        }
    }
}

// Each damage of one file: the reader's code, the load refused whole (the
// built-ins in force) and a line on stderr naming the file and the reason.
struct damaged_case {
    const char* name;
    bool render;         // the damage is done to the render file, else the symbol file
    const char* damage;  // stylebuild_parse_damage text
    int code;            // of gvm_md_read_symbol_file / gvm_md_read_render_file
    const char* reason;  // in the stderr line
};

class StyleDamagedFiles : public StyleFiles, public ::testing::WithParamInterface<damaged_case> {};

// Checks a refusal from three sides: the code of the reader called directly, the fallback of the
// full load, and the message that load prints.
TEST_P(StyleDamagedFiles, AreRefusedWithTheirReason) {
    const damaged_case& c = GetParam();
    std::vector<uint8_t> files[2] = {stylebuild_symbol_bytes(styles_), stylebuild_render_bytes(styles_)};
    stylebuild_damage d = stylebuild_damage::none;
    int entry = 0;
    ASSERT_TRUE(stylebuild_parse_damage(c.damage, &d, &entry)) << c.damage;
    stylebuild_damage_bytes(&files[c.render ? 1 : 0], d, entry);
    write("sym.dll", files[0]);
    write("ren.dll", files[1]);
    // The direct call gives the exact code, which the load reduces to -1.
    EXPECT_EQ(c.render ? gvm_md_read_render_file("ren.dll") : gvm_md_read_symbol_file("sym.dll"), c.code);
    // Spoils one colour, so that finding the built-ins afterwards shows the load put them back and
    // did not merely leave them alone.
    tables().day_palette[0] = 1;
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(load(), -1);
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(builtins_in_force());
    const std::string file = c.render ? "ren.dll" : "sym.dll";
    // The space after the name makes sure the whole file name is printed, followed by the reason
    // and the code in brackets.
    EXPECT_NE(said.find("the style file " + file + " "), std::string::npos) << said;
    EXPECT_NE(said.find(c.reason), std::string::npos) << said;
    EXPECT_NE(said.find("(" + std::to_string(c.code) + ")"), std::string::npos) << said;
    // The text depends on the code alone, so cases that share a code look for parts of one and the
    // same message.
    EXPECT_EQ(std::string(gvm_md_style_file_problem(c.code)).find(c.reason) != std::string::npos, true);
}

// The codes tell the stages apart: -3 for the version or a short header, -4 for the directory, -5
// for a count that is negative or too large for the file, -6 for a required table left out, -7 for
// records out of scale order. The three wordings expected for -5 are all pieces of a single
// message.
INSTANTIATE_TEST_SUITE_P(
    Files, StyleDamagedFiles,
    ::testing::Values(
        damaged_case{"palette_count_negative", false, "negative-count-0", -5, "negative count or runs past"},
        damaged_case{"palette_count_past_the_file", false, "huge-count-0", -5, "negative count or runs past"},
        damaged_case{"palettes_absent", false, "absent-0", -6, "must carry"},
        damaged_case{"palettes_cut", false, "cut-0", -5, "runs past the end"},
        damaged_case{"line_symbols_absent", false, "absent-2", -6, "must carry"},
        damaged_case{"line_count_negative", false, "negative-count-2", -5, "negative count"},
        damaged_case{"line_count_past_the_file", false, "huge-count-2", -5, "runs past the end"},
        damaged_case{"area_count_negative", false, "negative-count-3", -5, "negative count"},
        damaged_case{"point_count_past_the_file", false, "huge-count-4", -5, "runs past the end"},
        damaged_case{"point_symbols_cut", false, "cut-4", -5, "runs past the end"},
        damaged_case{"older_version", false, "old-version", -3, "not of the current version"},
        damaged_case{"header_under_48_bytes", false, "short-header", -3, "not of the current version"},
        damaged_case{"render_records_absent", true, "absent-1", -6, "must carry"},
        damaged_case{"render_count_negative", true, "negative-count-1", -5, "negative count"},
        damaged_case{"render_count_past_the_file", true, "huge-count-1", -5, "runs past the end"},
        damaged_case{"area_class_count_past_the_file", true, "huge-count-2", -5, "runs past the end"},
        damaged_case{"point_class_count_negative", true, "negative-count-3", -5, "negative count"},
        damaged_case{"render_directory_cut", true, "short-directory", -4, "directory cannot be read"},
        // Used without a word before, the map without its name plates.
        damaged_case{"render_second_half_zeroed", true, "zeroed-half", -7, "not grouped by ascending scale"}),
    [](const ::testing::TestParamInfo<damaged_case>& i) { return std::string(i.param.name); });

TEST_F(StyleFiles, OptionalTablesMayBeAbsent) {
    // Area and point symbols and the class entries may be left out.
    for (const auto& [render, entry] :
         {std::pair{false, 3}, std::pair{false, 4}, std::pair{true, 2}, std::pair{true, 3}}) {
        // Built anew for each pair, so only one table is absent at a time.
        std::vector<uint8_t> files[2] = {stylebuild_symbol_bytes(styles_), stylebuild_render_bytes(styles_)};
        stylebuild_damage_bytes(&files[render ? 1 : 0], stylebuild_damage::absent_table, entry);
        write("sym.dll", files[0]);
        write("ren.dll", files[1]);
        EXPECT_EQ(load(), 0) << render << " " << entry;
        // A return of 0 alone would not show whose tables are in force; the marker proves they
        // came from the files.
        EXPECT_EQ(tables().day_palette[200], k_marker);
    }
}

TEST_F(StyleFiles, CountsAboveTheTablesAreClamped) {
    // In the last scale group, so that the records stay grouped.
    const uint32_t group = styles_.records.back().scale_group;
    // Each added record has its own class code, which lets the check below tell exactly where the
    // list was cut.
    for (int i = 0; i < 1100; ++i) styles_.records.push_back({static_cast<uint32_t>(90000 + i), group, 1, 1, 0, -1});
    styles_.line_count = 700;
    write("sym.dll", stylebuild_symbol_bytes(styles_));
    write("ren.dll", stylebuild_render_bytes(styles_));
    ASSERT_EQ(load(), 0);
    EXPECT_EQ(tables().record_count, 1024);
    // The built-ins supply 213 records, so index 1023 holds the added record 1023 - 213 = 810,
    // with class code 90810. The records after it are dropped from the end, and the load still
    // succeeds.
    EXPECT_EQ(tables().records[1023].class_code, 90000u + 1023 - 213);
    EXPECT_EQ(tables().day_palette[200], k_marker);
}

// Goes through three states of one folder: plain names only, plain and prefixed names together,
// and no render file at all.
TEST_F(StyleFiles, DefaultNamesPreferTheMakerPrefix) {
    stylebuild_styles plain = styles_;
    // A second marker, so the colour in force tells which pair of files was loaded.
    plain.day[200] = 0x654321;
    write("symbol.dll", stylebuild_symbol_bytes(plain));
    write("Render.DLL", stylebuild_render_bytes(plain));
    ASSERT_EQ(gvm_md_load_default_style_files(ctx.get()), 0);
    EXPECT_EQ(tables().day_palette[200], 0x654321u);  // plain names, any letter case

    // The plain files are still there, so the marker below shows that the prefixed pair is taken
    // first.
    write("BrenvoraNaviSymbol.dll", stylebuild_symbol_bytes(styles_));
    write("brenvoranavirender.dll", stylebuild_render_bytes(styles_));
    ASSERT_EQ(gvm_md_load_default_style_files(ctx.get()), 0);
    EXPECT_EQ(tables().day_palette[200], k_marker);

    fs::remove(root_ / "brenvoranavirender.dll");
    // Both render files have to go, or the plain one would still be found. The two symbol files
    // remain, but half a pair is not used and the built-ins come into force.
    fs::remove(root_ / "Render.DLL");
    EXPECT_EQ(gvm_md_load_default_style_files(ctx.get()), 0);  // always 0
    EXPECT_TRUE(builtins_in_force());
}

// Calls the readers without the load around them, where each cause keeps its own code: -1 for no
// context, -2 for no file, -3 for the version and -4 for the directory.
TEST_F(StyleFiles, ReadersReportTheirCodes) {
    write("sym.dll", stylebuild_symbol_bytes(styles_));
    std::vector<uint8_t> old = stylebuild_symbol_bytes(styles_);
    stylebuild_damage_bytes(&old, stylebuild_damage::old_version);
    write("old.dll", old);
    std::vector<uint8_t> cut = stylebuild_render_bytes(styles_);
    stylebuild_damage_bytes(&cut, stylebuild_damage::short_directory);
    write("cut.dll", cut);
    EXPECT_EQ(gvm_md_read_symbol_file("sym.dll"), 0);
    EXPECT_EQ(gvm_md_read_symbol_file("none.dll"), -2);
    EXPECT_EQ(gvm_md_read_symbol_file("old.dll"), -3);
    EXPECT_EQ(tables().day_palette[200], k_marker);  // an older file is read before it is refused
    EXPECT_EQ(gvm_md_read_render_file("cut.dll"), -4);
    // A null name asks for the default names, and none of the files written here bears one.
    EXPECT_EQ(gvm_md_read_render_file(nullptr), -2);  // no default-named file
    EXPECT_EQ(gvm_md_read_render_tables(nullptr), -2);

    // A folder name too long for a path counts as no file.
    std::memset(ctx->data_folder, 'a', sizeof ctx->data_folder - 1);
    // The fill stops one byte short, and this zero ends the string, so the folder name is as long
    // as the field allows.
    ctx->data_folder[sizeof ctx->data_folder - 1] = 0;
    EXPECT_EQ(gvm_md_read_symbol_file(nullptr), -2);

    // A null name is turned down before the tables are touched, unlike a damaged file, which
    // brings the built-ins into force.
    EXPECT_EQ(gvm_md_load_style_files(nullptr, "ren.dll"), -1);
    EXPECT_EQ(tables().day_palette[200], k_marker);  // nothing changed
    // This comes last because the calls after it have no context to work on. The file sym.dll
    // still exists, so -1 shows that the context is checked before the file is looked for.
    gvm_sys_set_app_context(nullptr);
    EXPECT_EQ(gvm_md_read_symbol_file("sym.dll"), -1);
    EXPECT_EQ(load(), -1);
}

TEST_F(StyleFiles, NightSwitchPointsTheCanvasAtTheNightPalette) {
    write("sym.dll", stylebuild_symbol_bytes(styles_));
    write("ren.dll", stylebuild_render_bytes(styles_));
    // Night is set before the load, so the load itself has to pick the night palette for the
    // canvas.
    gvm_md_set_day_night(1);
    ASSERT_EQ(load(), 0);
    EXPECT_EQ(state()->canvas.palette, tables().night_palette);
    // Pen colour 300 lies past the 256 palette entries, while outline colour 13 is a valid index
    // and is looked up in the night palette.
    gvm_gdi_canvas_set_pen(&state()->canvas, 300, 1, 0, 13, 3);
    EXPECT_EQ(state()->canvas.pen_colour, 0xFFFF);  // outside the palette: white at night
    EXPECT_EQ(state()->canvas.outline_colour, gvm_gdi_colour_to_rgb565(0x4C7F99));
    // No new load follows: the switch alone must point the canvas at the other palette of the same
    // tables.
    gvm_md_set_day_night(0);
    EXPECT_EQ(state()->canvas.palette, tables().day_palette);
    gvm_gdi_canvas_set_pen(&state()->canvas, 300, 1, 0, 200, 3);
    // The same index outside the palette gives black by day, while outline index 200 finds the
    // marker in the day colours.
    EXPECT_EQ(state()->canvas.pen_colour, 0);
    EXPECT_EQ(state()->canvas.outline_colour, gvm_gdi_colour_to_rgb565(k_marker));
}

}  // namespace
}  // namespace style_test
