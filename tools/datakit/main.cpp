// navi-datakit: writes the demo data kit the navigator starts from.
//
//   navi-datakit --out FOLDER
#include <cstdio>
#include <cstring>
#include <string>

#include "tools/cli_number.h"
#include "tools/datakit/lib/datakit.h"

namespace {
constexpr const char* k_tool = "navi-datakit";

int usage() {
    std::fprintf(stderr, "usage: navi-datakit --out FOLDER\n");
    return 2;
}
}  // namespace

int main(int argc, char** argv) {
    if (argc == 1) return usage();
    std::string out;
    for (int i = 1; i < argc; ++i) {
        if (gvm_cli_is_help(argv[i])) return usage(), 0;
        if (std::strcmp(argv[i], "--out") == 0)
            out = gvm_cli_take_value(k_tool, argc, argv, &i, "FOLDER");
        else
            return gvm_cli_unknown(k_tool, argv[i]);
    }
    if (out.empty()) return gvm_cli_missing(k_tool, "--out", "navi-datakit --out FOLDER");
    std::string error, log;
    const bool ok = datakit_build(out, &error, &log);
    std::fputs(log.c_str(), stdout);
    if (!ok) {
        std::fprintf(stderr, "navi-datakit: %s\n", error.c_str());
        return 1;
    }
    std::printf("demo data kit in %s\n", out.c_str());
    return 0;
}
