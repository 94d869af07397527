// navi-datakit: writes the demo data kit the navigator starts from.
//
//   navi-datakit --out FOLDER
#include <cstdio>
#include <cstring>
#include <string>

#include "tools/datakit/lib/datakit.h"

int main(int argc, char** argv) {
    std::string out;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--out") == 0 && i + 1 < argc) {
            out = argv[++i];
        } else {
            out.clear();
            break;
        }
    }
    if (out.empty()) {
        std::fprintf(stderr, "usage: navi-datakit --out FOLDER\n");
        return 2;
    }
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
