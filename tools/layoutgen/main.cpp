// navi-layoutgen: checks the layout group declarations and table files and
// writes the layout variable set's sources (run by the build).
//   navi-layoutgen --groups groups.layout --out DIR [--rule-check] table.layout...
// Writes DIR/hmi/layout/layout_set.h and DIR/hmi/layout/layout_tables.cpp
// (each only when its text changed); a fault prints "file:line: message"
// and exits 1, a file that cannot be read one line and exit 2.
// --rule-check prints how often each placing rule reproduces the given
// values, and the fields it misses.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/cli_file.h"
#include "tools/cli_number.h"
#include "tools/layoutgen/lib/layout_model.h"

namespace {

// Writes the text through a temporary file renamed into place, and only
// when it changed (the build then compiles nothing again).
bool write_if_changed(const std::filesystem::path& path, const std::string& text) {
    std::string old;
    if (gvm_cli_file_problem(path.string(), &old).empty() && old == text) return true;
    return gvm_cli_write_file(path.string(), text.data(), text.size()).empty();
}

int usage(FILE* to, int code) {
    std::fprintf(to, "usage: navi-layoutgen --groups FILE --out DIR [--rule-check] TABLE_FILE...\n");
    return code;
}

}  // namespace

int main(int argc, char** argv) {
    constexpr const char* k_tool = "navi-layoutgen";
    if (argc < 2) return usage(stderr, GVM_CLI_BAD);
    std::string groups, out;
    std::vector<std::string> tables;
    bool rule_check = false;
    for (int i = 1; i < argc; ++i) {
        if (gvm_cli_is_help(argv[i]))
            return usage(stdout, 0);
        else if (!std::strcmp(argv[i], "--groups"))
            groups = gvm_cli_take_value(k_tool, argc, argv, &i, "FILE");
        else if (!std::strcmp(argv[i], "--out"))
            out = gvm_cli_take_value(k_tool, argc, argv, &i, "DIR");
        else if (!std::strcmp(argv[i], "--rule-check"))
            rule_check = true;
        else if (argv[i][0] == '-')
            return gvm_cli_unknown(k_tool, argv[i]);
        else
            tables.push_back(argv[i]);
    }
    if (groups.empty()) return gvm_cli_missing(k_tool, "--groups", "the group declarations");
    if (out.empty()) return gvm_cli_missing(k_tool, "--out", "the folder of the sources");
    gvm_layoutgen::program prog;
    gvm_layoutgen::layout_error err;
    std::string text;
    if (!gvm_cli_read_file(groups, &text)) return GVM_CLI_BAD;
    if (!gvm_layoutgen::parse_groups(text, groups, prog, err)) {
        std::fprintf(stderr, "%s\n", err.text().c_str());
        return 1;
    }
    for (const std::string& t : tables) {
        if (!gvm_cli_read_file(t, &text)) return GVM_CLI_BAD;
        if (!gvm_layoutgen::parse_tables(text, t, prog, err)) {
            std::fprintf(stderr, "%s\n", err.text().c_str());
            return 1;
        }
    }
    if (!gvm_layoutgen::check_tables_complete(prog, err)) {
        std::fprintf(stderr, "%s\n", err.text().c_str());
        return 1;
    }
    if (prog.slots.size() > 65535) {
        std::fprintf(stderr, "%s: more than 65535 fields\n", groups.c_str());
        return 1;
    }
    if (rule_check)
        for (const gvm_layoutgen::rule_check& c : gvm_layoutgen::check_rules(prog)) {
            std::printf("%s %s -> %s: %d of %d given values\n", c.rule.c_str(), c.source.c_str(), c.table.c_str(),
                        c.reproduced, c.checked);
            for (const std::string& m : c.missed) std::printf("  missed %s\n", m.c_str());
        }
    const std::filesystem::path dir = std::filesystem::path(out) / "hmi" / "layout";
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (!write_if_changed(dir / "layout_set.h", gvm_layoutgen::emit_header(prog)) ||
        !write_if_changed(dir / "layout_tables.cpp", gvm_layoutgen::emit_source(prog))) {
        std::fprintf(stderr, "%s: cannot write\n", dir.string().c_str());
        return 1;
    }
    return 0;
}
