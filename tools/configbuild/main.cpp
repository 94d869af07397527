// navi-configbuild: writes a system configuration file from a description.
//   navi-configbuild DESCRIPTION OUT.dll
//   navi-configbuild --resolutions DESCRIPTION DIR   (one per RES_%dx%d_H folder)
//   navi-configbuild --default ID OUT.dll             (the demo device's file)
//   navi-configbuild --3d DESCRIPTION Navi3DCfg.dll   (the 3D configuration)
//   navi-configbuild --3d-variant NAME Navi3DCfg.dll  (the kit's, for an edge case)
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "tools/cli_file.h"
#include "tools/cli_number.h"
#include "tools/configbuild/lib/config3d_builder.h"
#include "tools/configbuild/lib/config_builder.h"

namespace {
constexpr const char* k_tool = "navi-configbuild";

int usage(std::FILE* to = stderr, int code = GVM_CLI_BAD) {
    std::fprintf(to,
                 "usage: navi-configbuild DESCRIPTION OUT\n"
                 "       navi-configbuild --resolutions DESCRIPTION DIR\n"
                 "       navi-configbuild --default RESOLUTION_ID OUT\n"
                 "       navi-configbuild --3d DESCRIPTION OUT\n"
                 "       navi-configbuild --3d-variant NAME OUT\n");
    return code;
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
// A variant of the kit's 3D configuration by name.
int build_3d_variant(const char* name, const char* out) {
    configbuild_3d c;
    if (!configbuild_3d_variant(name, &c)) {
        std::string names;
        for (const std::string& n : configbuild_3d_variant_names()) names += (names.empty() ? "" : ", ") + n;
        return gvm_cli_bad(k_tool, "--3d-variant", name, "is none of %s", names.c_str());
    }
    std::string error;
    if (!configbuild_3d_write(c, out, &error)) {
        std::fprintf(stderr, "navi-configbuild: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
}  // namespace

int main(int argc, char** argv) {
    if (argc == 1) return usage();
    for (int i = 1; i < argc; ++i)
        if (gvm_cli_is_help(argv[i])) return usage(stdout, 0);
    const std::string mode = argv[1][0] == '-' ? argv[1] : "";
    if (!mode.empty() && mode != "--default" && mode != "--resolutions" && mode != "--3d" && mode != "--3d-variant")
        return gvm_cli_unknown(k_tool, argv[1]);
    const int first = mode.empty() ? 1 : 2;  // the first of the form's two words
    const char* const names[2] = {mode == "--default"      ? "RESOLUTION_ID"
                                  : mode == "--3d-variant" ? "NAME"
                                                           : "DESCRIPTION",
                                  mode == "--resolutions" ? "DIR" : "OUT"};
    for (int i = first; i < argc; ++i)
        if (!std::strncmp(argv[i], "--", 2)) return gvm_cli_unknown(k_tool, argv[i]);
    if (argc > first + 2) return gvm_cli_unknown(k_tool, argv[first + 2]);
    if (argc < first + 2 && !mode.empty())
        return gvm_cli_bad(k_tool, argv[1], nullptr, "wants a value (%s %s)", names[0], names[1]);
    if (argc < first + 2) return gvm_cli_missing(k_tool, names[1], "navi-configbuild DESCRIPTION OUT");
    if (mode == "--3d") return build_3d(argv[2], argv[3]);
    if (mode == "--3d-variant") return build_3d_variant(argv[2], argv[3]);
    configbuild_description d;
    std::string error;
    if (mode == "--default") {
        long long id = 0;
        if (!gvm_cli_number(argv[2], 0, 100, id)) return gvm_cli_bad_number(k_tool, "--default", argv[2], 0, 100);
        d = configbuild_default(static_cast<int>(id));
    } else if (const int r = read_description(argv[first], &d); r != 0) {
        return r;
    }
    bool ok = mode == "--resolutions" ? configbuild_write_resolution_set(d, argv[3], nullptr, &error)
                                      : configbuild_write(d, argv[argc - 1], &error);
    if (!ok) {
        std::fprintf(stderr, "navi-configbuild: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
