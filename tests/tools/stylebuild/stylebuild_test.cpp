// The style-file builder: descriptions parsed or refused line by line, the
// built-ins described and parsed back, and the command.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/tools/command_run.h"
#include "tools/stylebuild/lib/stylebuild.h"

namespace fs = std::filesystem;

namespace {

TEST(StyleBuild, BadLinesNameTheirNumberAndReason) {
    struct row {
        const char* text;
        const char* error;
    };
    const row rows[] = {
        {"[palette]\n1 000000\n", "line 2: a palette row is INDEX DAY NIGHT"},
        {"[palette]\n256 0 0\n", "line 2: bad palette index \"256\""},
        {"[palette]\n1 GG0000 0\n", "line 2: bad day colour \"GG0000\""},
        {"# lines\n[lines]\n640 1 1 0\n", "line 3: bad index \"640\""},
        {"[lines]\n1 1 1\n", "line 2: expected 4 or more values in [lines], got 3"},
        {"[points]\n1 1 70000 0\n", "line 2: bad colour \"70000\""},
        {"[areas]\n1 1 1 1 0 -1 9\n", "line 2: expected 4 or more values in [areas], got 7"},
        {"[records]\n9:expressway 2500 1 1 0\n", "line 2: a record row is CLASS GROUP"},
        {"[records]\n1:boulevard 2500 1 1 0 -1\n", "line 2: bad class \"1:boulevard\""},
        {"[area-classes]\n20001\n", "line 2: expected 2 values in [area-classes], got 1"},
        {"[surfaces]\n", "line 1: unknown section \"surfaces\""},
        {"[records 5]\n", "line 1: bad count \"5\" for [records]"},
        {"[lines x]\n", "line 1: bad count \"x\" for [lines]"},
        {"1 2 3\n", "line 1: a row outside any section"},
        {"version 2007\nversion\n", "line 2: a version line is \"version DATE\""},
    };
    for (const row& r : rows) {
        stylebuild_styles s;
        std::string error;
        EXPECT_FALSE(stylebuild_parse(r.text, &s, &error)) << r.text;
        // Searching backwards from position 0 can match only at the very start, so a result of 0
        // means the error begins with the expected text.
        EXPECT_EQ(error.rfind(r.error, 0), 0u) << r.text << " gave " << error;
    }
}

TEST(StyleBuild, DescriptionsParseBackToTheSameTables) {
    // The tables are compared as built bytes, so a value lost by the description shows up wherever
    // it reaches either output file.
    const stylebuild_styles builtin = stylebuild_builtin();
    stylebuild_styles parsed;
    std::string error;
    ASSERT_TRUE(stylebuild_parse(stylebuild_describe(builtin), &parsed, &error)) << error;
    EXPECT_EQ(stylebuild_symbol_bytes(parsed), stylebuild_symbol_bytes(builtin));
    EXPECT_EQ(stylebuild_render_bytes(parsed), stylebuild_render_bytes(builtin));
    EXPECT_NE(stylebuild_describe(builtin).find("\n1:expressway 2500 32 224 0 -1\n"), std::string::npos);

    // The same object is parsed into again. Expecting one record afterwards shows that a parse
    // replaces the earlier tables instead of adding to them.
    ASSERT_TRUE(
        stylebuild_parse("[records]\n2:motorway 20000 1 2 3 4 # comment\n[lines 3]\n2 5 6 7\n", &parsed, &error))
        << error;
    ASSERT_EQ(parsed.records.size(), 1u);
    EXPECT_EQ(parsed.records[0].class_code, 266u);
    // The heading gives the count, not the number of rows: one row with index 2 still leaves three
    // lines. Its values 5, 6, 7 fill the first three places, and the omitted fourth becomes -1.
    EXPECT_EQ(parsed.line_count, 3);
    const std::array<int16_t, 4> line{5, 6, 7, -1};
    EXPECT_EQ(parsed.lines[2], line);
    // Three line records of 8 bytes after the palettes.
    const std::vector<uint8_t> bytes = stylebuild_symbol_bytes(parsed);
    // The sum is 4740 bytes. Just the line table follows the count in the description; the other
    // terms stay fixed however few rows are given.
    EXPECT_EQ(bytes.size(), 48u + 60u + 512u * 4u + 3u * 8u + 128u * 12u + 128u * 8u);
}

command_result run(const std::string& args) {
    return run_command(std::string(GVM_BIN_DIR) + "/navi-stylebuild " + args);
}

// A file that cannot be opened gives an empty vector, so a missing output fails the byte
// comparisons instead of stopping the test.
std::vector<uint8_t> bytes_of(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(StyleBuild, CommandWritesBothFilesOrNothing) {
    const fs::path dir = fs::temp_directory_path() / ("gvm-stylebuild-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string d = dir.string();
    // The command's own dump is the input of the next run, so equal bytes below prove dump, parse
    // and build together.
    ASSERT_EQ(run("--dump " + d + "/styles.txt").code, 0);
    command_result r = run(d + "/styles.txt " + d + "/symbol.dll " + d + "/render.dll");
    ASSERT_EQ(r.code, 0) << r.output;
    const stylebuild_styles builtin = stylebuild_builtin();
    EXPECT_EQ(bytes_of(dir / "symbol.dll"), stylebuild_symbol_bytes(builtin));
    EXPECT_EQ(bytes_of(dir / "render.dll"), stylebuild_render_bytes(builtin));

    // Damage aimed at the render file must leave the symbol file byte for byte as built.
    r = run("--damage render:cut-1 " + d + "/styles.txt " + d + "/s2.dll " + d + "/r2.dll");
    ASSERT_EQ(r.code, 0) << r.output;
    EXPECT_EQ(bytes_of(dir / "s2.dll"), stylebuild_symbol_bytes(builtin));
    EXPECT_LT(bytes_of(dir / "r2.dll").size(), stylebuild_render_bytes(builtin).size());

    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // command reads it.
    std::ofstream(dir / "bad.txt") << "[lines]\n# fine\n7 1 1\n";
    r = run(d + "/bad.txt " + d + "/bad_s.dll " + d + "/bad_r.dll");
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.output.find("line 3: expected 4 or more values"), std::string::npos) << r.output;
    // Neither output may exist, because the description is refused before anything is written.
    EXPECT_FALSE(fs::exists(dir / "bad_s.dll"));
    EXPECT_FALSE(fs::exists(dir / "bad_r.dll"));
    EXPECT_EQ(run("--damage render:cut-9 " + d + "/styles.txt " + d + "/x.dll " + d + "/y.dll").code, 2);
    fs::remove_all(dir);
}

}  // namespace
