// navi-stylebuild: writes the style files from a description.
//   navi-stylebuild [--damage KIND] DESCRIPTION SYMBOL.dll RENDER.dll
//   navi-stylebuild --builtin SYMBOL.dll RENDER.dll
//   navi-stylebuild --dump OUT.txt            (the built-in tables; - for stdout)
#include <cstdio>
#include <fstream>
#include <string>

#include "tools/cli_file.h"
#include "tools/stylebuild/lib/stylebuild.h"

namespace {

int usage() {
    std::fprintf(stderr,
                 "usage: navi-stylebuild [--damage KIND] DESCRIPTION SYMBOL RENDER\n"
                 "       navi-stylebuild --builtin SYMBOL RENDER\n"
                 "       navi-stylebuild --dump OUT\n"
                 "KIND: symbol:DAMAGE or render:DAMAGE, DAMAGE one of old-version, wrong-version,\n"
                 "      short-header, short-directory, cut-ENTRY (a directory entry)\n");
    return 2;
}

int fail(const std::string& why, int code = 1) {
    std::fprintf(stderr, "navi-stylebuild: %s\n", why.c_str());
    return code;
}

int write_files(const stylebuild_styles& s, const std::string& damage, const char* symbol, const char* render) {
    std::vector<uint8_t> files[2] = {stylebuild_symbol_bytes(s), stylebuild_render_bytes(s)};
    if (!damage.empty()) {
        const size_t colon = damage.find(':');
        const std::string which = damage.substr(0, colon);
        stylebuild_damage kind{};
        int entry = 0;
        if (colon == std::string::npos || (which != "symbol" && which != "render") ||
            !stylebuild_parse_damage(damage.substr(colon + 1), &kind, &entry))
            return fail("bad damage \"" + damage + "\"", 2);
        stylebuild_damage_bytes(&files[which == "symbol" ? 0 : 1], kind, entry);
    }
    std::string error;
    if (!stylebuild_write_file(files[0], symbol, &error) || !stylebuild_write_file(files[1], render, &error))
        return fail(error);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string first = argc > 1 ? argv[1] : "";
    if (first == "--dump" && argc == 3) {
        const std::string text = stylebuild_describe(stylebuild_builtin());
        if (std::string(argv[2]) == "-") {
            std::fwrite(text.data(), 1, text.size(), stdout);
            return 0;
        }
        std::ofstream out(argv[2], std::ios::binary);
        out << text;
        return out ? 0 : fail(std::string("cannot write ") + argv[2]);
    }
    if (first == "--builtin" && argc == 4) return write_files(stylebuild_builtin(), "", argv[2], argv[3]);
    std::string damage;
    int at = 1;
    if (first == "--damage") {
        if (argc != 6) return usage();
        damage = argv[2];
        at = 3;
    } else if (argc != 4 || first.rfind("--", 0) == 0) {
        return usage();
    }
    std::string text;
    if (!gvm_cli_read_file(argv[at], &text)) return 2;
    stylebuild_styles s;
    std::string error;
    if (!stylebuild_parse(text, &s, &error)) return fail(std::string(argv[at]) + ": " + error, 2);
    return write_files(s, damage, argv[at + 1], argv[at + 2]);
}
