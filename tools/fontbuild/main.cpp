// navi-fontbuild: writes the program's five font files and the preload
// caches into a folder, rendered from WenQuanYi Zen Hei.
//
//   navi-fontbuild --out FOLDER
#include <cstdio>
#include <cstring>
#include <string>

#include "tools/fontbuild/lib/freetype_glyphs.h"

int main(int argc, char** argv) {
    std::string out;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--out") == 0 && i + 1 < argc) {
            out = argv[++i];
        } else {
            std::fprintf(stderr, "usage: navi-fontbuild --out FOLDER\n");
            return 2;
        }
    }
    if (out.empty()) {
        std::fprintf(stderr, "usage: navi-fontbuild --out FOLDER\n");
        return 2;
    }
    std::string error;
    if (!gvm_fontbuild::build_demo_fonts(out, &error)) {
        std::fprintf(stderr, "navi-fontbuild: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
