// navi-configbuild: writes a system configuration file from a description.
//   navi-configbuild DESCRIPTION OUT.dll
//   navi-configbuild --resolutions DESCRIPTION DIR   (one per RES_%dx%d_H folder)
//   navi-configbuild --default ID OUT.dll             (the demo device's file)
//   navi-configbuild --3d DESCRIPTION Navi3DCfg.dll   (the 3D configuration)
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "tools/cli_number.h"
#include "tools/configbuild/lib/config3d_builder.h"
#include "tools/configbuild/lib/config_builder.h"

namespace {
int usage() {
    std::fprintf(stderr,
                 "usage: navi-configbuild DESCRIPTION OUT\n"
                 "       navi-configbuild --resolutions DESCRIPTION DIR\n"
                 "       navi-configbuild --default RESOLUTION_ID OUT\n"
                 "       navi-configbuild --3d DESCRIPTION OUT\n");
    return 2;
}

bool read_description(const char* path, configbuild_description* d) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "navi-configbuild: cannot read %s\n", path);
        return false;
    }
    std::stringstream text;
    text << in.rdbuf();
    std::string error;
    if (!configbuild_parse(text.str(), d, &error)) {
        std::fprintf(stderr, "navi-configbuild: %s: %s\n", path, error.c_str());
        return false;
    }
    return true;
}
// The 3D configuration: a bad line is reported with its number and
// nothing is written.
int build_3d(const char* description, const char* out) {
    std::ifstream in(description, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "navi-configbuild: cannot read %s\n", description);
        return 1;
    }
    std::stringstream text;
    text << in.rdbuf();
    configbuild_3d c;
    std::string error;
    if (!configbuild_3d_parse(text.str(), &c, &error)) {
        std::fprintf(stderr, "navi-configbuild: %s: %s\n", description, error.c_str());
        return 2;
    }
    if (!configbuild_3d_write(c, out, &error)) {
        std::fprintf(stderr, "navi-configbuild: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 && argc != 4) return usage();
    std::string mode = argc == 4 ? argv[1] : "";
    if (mode == "--3d") return build_3d(argv[2], argv[3]);
    configbuild_description d;
    std::string error;
    if (mode == "--default") {
        long long id = 0;
        if (!gvm_cli_number(argv[2], 0, 100, id))
            return gvm_cli_bad_number("navi-configbuild", "--default RESOLUTION_ID", argv[2], 0, 100);
        d = configbuild_default(static_cast<int>(id));
    } else if (mode == "--resolutions" || mode.empty()) {
        if (!read_description(argv[argc - 2], &d)) return 1;
    } else {
        return usage();
    }
    bool ok = mode == "--resolutions" ? configbuild_write_resolution_set(d, argv[3], nullptr, &error)
                                      : configbuild_write(d, argv[argc - 1], &error);
    if (!ok) {
        std::fprintf(stderr, "navi-configbuild: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
