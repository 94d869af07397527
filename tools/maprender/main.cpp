// navi-maprender: frames of the map view as PNG files.
//
//   navi-maprender [--data KIT] --out FOLDER
//
// Without --data a demo data kit is built into a temporary folder first.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "tools/datakit/lib/datakit.h"
#include "tools/maprender/lib/maprender.h"

int main(int argc, char** argv) {
    std::string out, kit;
    bool usage = false;
    for (int i = 1; i < argc && !usage; ++i) {
        if (std::strcmp(argv[i], "--out") == 0 && i + 1 < argc)
            out = argv[++i];
        else if (std::strcmp(argv[i], "--data") == 0 && i + 1 < argc)
            kit = argv[++i];
        else
            usage = true;
    }
    if (usage || out.empty()) {
        std::fprintf(stderr, "usage: navi-maprender [--data KIT] --out FOLDER\n");
        return 2;
    }
    std::string error, log;
    std::filesystem::path temporary;
    if (kit.empty()) {
        temporary = std::filesystem::temp_directory_path() / ("maprender_kit_" + std::to_string(::getpid()));
        kit = temporary.string();
        if (!datakit_build(kit, &error, &log)) {
            std::fprintf(stderr, "navi-maprender: demo data kit: %s\n", error.c_str());
            std::filesystem::remove_all(temporary);
            return 1;
        }
        log.clear();
    }
    const int32_t r = maprender_run(kit, out, &log, &error);
    if (!temporary.empty()) std::filesystem::remove_all(temporary);
    std::fputs(log.c_str(), stdout);
    if (r != 0) {
        std::fprintf(stderr, "navi-maprender: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
