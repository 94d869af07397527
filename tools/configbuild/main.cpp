// navi-configbuild: writes a system configuration file from a description.
//   navi-configbuild DESCRIPTION OUT.dll
//   navi-configbuild --resolutions DESCRIPTION DIR   (one per RES_%dx%d_H folder)
//   navi-configbuild --default ID OUT.dll             (the demo device's file)
#include <cstdio>
#include <string>

#include "tools/cli_file.h"
#include "tools/cli_number.h"
#include "tools/configbuild/lib/config_builder.h"

namespace {
int usage() {
    std::fprintf(stderr,
                 "usage: navi-configbuild DESCRIPTION OUT\n"
                 "       navi-configbuild --resolutions DESCRIPTION DIR\n"
                 "       navi-configbuild --default RESOLUTION_ID OUT\n");
    return 2;
}

// 0, 2 for a file that cannot be read whole, 1 for a bad description.
int read_description(const char* path, configbuild_description* d) {
    std::string text;
    if (!gvm_cli_read_file(path, &text)) return 2;
    std::string error;
    if (!configbuild_parse(text, d, &error)) {
        std::fprintf(stderr, "navi-configbuild: %s: %s\n", path, error.c_str());
        return 1;
    }
    return 0;
}
}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 && argc != 4) return usage();
    std::string mode = argc == 4 ? argv[1] : "";
    configbuild_description d;
    std::string error;
    if (mode == "--default") {
        long long id = 0;
        if (!gvm_cli_number(argv[2], 0, 100, id))
            return gvm_cli_bad_number("navi-configbuild", "--default RESOLUTION_ID", argv[2], 0, 100);
        d = configbuild_default(static_cast<int>(id));
    } else if (mode == "--resolutions" || mode.empty()) {
        if (const int r = read_description(argv[argc - 2], &d); r != 0) return r;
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
