// navi-stylebuild: writes the style files from a description.
//   navi-stylebuild [--damage KIND] DESCRIPTION SYMBOL.dll RENDER.dll
//   navi-stylebuild --builtin SYMBOL.dll RENDER.dll
//   navi-stylebuild --dump OUT.txt            (the built-in tables; - for stdout)
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tools/cli_file.h"
#include "tools/cli_number.h"
#include "tools/stylebuild/lib/stylebuild.h"

namespace {

// The defaults serve the wrong-call case: text on stderr and GVM_CLI_BAD as the exit code. A help
// request passes stdout and 0 instead.
int usage(std::FILE* to = stderr, int code = GVM_CLI_BAD) {
    std::fprintf(to,
                 "usage: navi-stylebuild [--damage KIND] DESCRIPTION SYMBOL RENDER\n"
                 "       navi-stylebuild --builtin SYMBOL RENDER\n"
                 "       navi-stylebuild --dump OUT\n"
                 "KIND: symbol:DAMAGE or render:DAMAGE, DAMAGE one of old-version, wrong-version,\n"
                 "      short-header, short-directory, zeroed-half, cut-ENTRY, absent-ENTRY,\n"
                 "      negative-count-ENTRY, huge-count-ENTRY (ENTRY a directory entry)\n");
    return code;
}

int fail(const std::string& why, int code = 1) {
    std::fprintf(stderr, "navi-stylebuild: %s\n", why.c_str());
    return code;
}

// "symbol:DAMAGE" or "render:DAMAGE": the file (0 symbol, 1 render) and the damage.
bool parse_damage(const std::string& text, int* file, stylebuild_damage* kind, int* entry) {
    // Without a colon, find gives npos and substr then returns the whole text, so "symbol" alone
    // also compares equal to "symbol" below.
    const size_t colon = text.find(':');
    const std::string which = text.substr(0, colon);
    *file = which == "symbol" ? 0 : 1;
    // The colon test has to come first: with npos, colon + 1 wraps to 0 and the file name itself
    // would be parsed as a damage. "render:short-header" sets *file to 1 and hands on
    // "short-header". *file is set even when the result is false, so it means something only after
    // true.
    return colon != std::string::npos && (which == "symbol" || which == "render") &&
           stylebuild_parse_damage(text.substr(colon + 1), kind, entry);
}

// Builds both files in memory before either is written. Index 0 is the symbol file and 1 the
// render file, the same numbering parse_damage returns, so its result picks the buffer to damage.
// Returns 0, or 1 after printing the reason.
int write_files(const stylebuild_styles& s, const std::string& damage, const char* symbol, const char* render) {
    std::vector<uint8_t> files[2] = {stylebuild_symbol_bytes(s), stylebuild_render_bytes(s)};
    if (!damage.empty()) {
        stylebuild_damage kind{};
        int file = 0, entry = 0;
        // The result is not tested because main has already refused any text parse_damage does not
        // take; a new caller must check its text in the same way.
        parse_damage(damage, &file, &kind, &entry);
        stylebuild_damage_bytes(&files[file], kind, entry);
    }
    std::string error;
    // The symbol file goes first and a failure there skips the render file. When only the second
    // write fails, the new symbol file stays in place.
    if (!stylebuild_write_file(files[0], symbol, &error) || !stylebuild_write_file(files[1], render, &error))
        return fail(error);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    constexpr const char* k_tool = "navi-stylebuild";
    if (argc == 1) return usage();
    std::string damage, dump;
    bool builtin = false;
    std::vector<const char*> words;  // DESCRIPTION SYMBOL RENDER, or SYMBOL RENDER
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--dump") {
            dump = gvm_cli_take_value(k_tool, argc, argv, &i, "OUT, - for standard output");
        } else if (a == "--builtin") {
            builtin = true;
        } else if (a == "--damage") {
            damage = gvm_cli_take_value(k_tool, argc, argv, &i, "symbol:DAMAGE or render:DAMAGE");
            // These locals only take the outputs of the check. The damage is kept as text, and
            // write_files parses it again.
            stylebuild_damage kind{};
            int file = 0, entry = 0;
            if (!parse_damage(damage, &file, &kind, &entry))
                return gvm_cli_bad(k_tool, "--damage", argv[i],
                                   "wants symbol:DAMAGE or render:DAMAGE (--help lists the damages)");
        } else if (gvm_cli_is_help(argv[i])) {
            // Help ends the run at once, so arguments after it are not looked at, while a bad
            // option before it is reported first.
            return usage(stdout, 0);
        } else if (a.size() > 1 && a[0] == '-') {
            // A lone "-" has size 1 and falls through to the plain words.
            return gvm_cli_unknown(k_tool, argv[i]);
        } else {
            words.push_back(argv[i]);
        }
    }
    if (!dump.empty()) {
        if (builtin || !damage.empty() || !words.empty())
            return gvm_cli_bad(k_tool, "--dump", dump.c_str(), "takes no other argument");
        const std::string text = stylebuild_describe(stylebuild_builtin());
        if (dump == "-") {
            std::fwrite(text.data(), 1, text.size(), stdout);
            return 0;
        }
        // Binary mode keeps the newlines as single bytes on Windows too.
        std::ofstream out(dump, std::ios::binary);
        out << text;
        return out ? 0 : fail("cannot write " + dump);
    }
    const size_t wanted = builtin ? 2 : 3;
    if (builtin && !damage.empty()) return gvm_cli_bad(k_tool, "--damage", damage.c_str(), "not with --builtin");
    if (words.size() > wanted) return gvm_cli_unknown(k_tool, words[wanted]);
    if (words.size() < wanted) {
        static const char* const k_names[] = {"DESCRIPTION", "SYMBOL", "RENDER"};
        // The names are listed for the three-word form, so --builtin shifts the index by one: one
        // word given means RENDER is missing with --builtin (1 + 1 = 2) and SYMBOL without it (1).
        // The index cannot pass 2, since fewer than the wanted words were given.
        return gvm_cli_missing(k_tool, k_names[words.size() + (builtin ? 1 : 0)],
                               builtin ? "navi-stylebuild --builtin SYMBOL RENDER"
                                       : "navi-stylebuild [--damage KIND] DESCRIPTION SYMBOL RENDER");
    }
    if (builtin) return write_files(stylebuild_builtin(), "", words[0], words[1]);
    std::string text;
    // Exit code 2 stands for a description that cannot be read or parsed, 1 for an output that
    // cannot be written.
    if (!gvm_cli_read_file(words[0], &text)) return 2;
    stylebuild_styles s;
    std::string error;
    if (!stylebuild_parse(text, &s, &error)) return fail(std::string(words[0]) + ": " + error, 2);
    return write_files(s, damage, words[1], words[2]);
}
