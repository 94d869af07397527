// navi-fontbuild: writes the program's five font files and the preload
// caches into a folder, rendered from WenQuanYi Zen Hei.
//
//   navi-fontbuild --out FOLDER
#include <cstdio>
#include <cstring>
#include <string>

#include "tools/cli_number.h"
#include "tools/fontbuild/lib/freetype_glyphs.h"

namespace {
constexpr const char* k_tool = "navi-fontbuild";

int usage(std::FILE* to = stderr, int code = GVM_CLI_BAD) {
    std::fprintf(to, "usage: navi-fontbuild --out FOLDER\n");
    return code;
}
}  // namespace

int main(int argc, char** argv) {
    if (argc == 1) return usage();
    std::string out;
    for (int i = 1; i < argc; ++i) {
        if (gvm_cli_is_help(argv[i])) return usage(stdout, 0);
        if (std::strcmp(argv[i], "--out") == 0)
            out = gvm_cli_take_value(k_tool, argc, argv, &i, "FOLDER");
        else
            return gvm_cli_unknown(k_tool, argv[i]);
    }
    if (out.empty()) return gvm_cli_missing(k_tool, "--out", "navi-fontbuild --out FOLDER");
    std::string error;
    if (!gvm_fontbuild::build_demo_fonts(out, &error)) {
        std::fprintf(stderr, "navi-fontbuild: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
