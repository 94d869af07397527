// navi-gallery: pages of what the navigator draws, as PNG frames.
//   navi-gallery --kit KIT --page layouts [--table WxH|all] [--skin N]
//                [--group FAMILY] [--coverage] [--out FOLDER]
//   navi-gallery --kit KIT --page skins [--out FOLDER]
#include <cstdio>
#include <cstring>
#include <string>

#include "tools/cli_number.h"
#include "tools/gallery/lib/layout_page.h"
#include "tools/gallery/lib/skins_page.h"

namespace {
int usage(FILE* to, int code) {
    std::fprintf(to,
                 "usage: navi-gallery --kit KIT --page layouts [--table WxH|all] [--skin N] [--group FAMILY]\n"
                 "                    [--coverage] [--out FOLDER]\n"
                 "       navi-gallery --kit KIT --page skins [--out FOLDER]\n");
    return code;
}
}  // namespace

int main(int argc, char** argv) {
    constexpr const char* k_tool = "navi-gallery";
    if (argc < 2) return usage(stderr, GVM_CLI_BAD);
    gallery::layout_page_options o;
    std::string page;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (gvm_cli_is_help(argv[i])) return usage(stdout, 0);
        if (a == "--kit")
            o.kit = gvm_cli_take_value(k_tool, argc, argv, &i, "FOLDER");
        else if (a == "--page")
            page = gvm_cli_take_value(k_tool, argc, argv, &i, "layouts or skins");
        else if (a == "--table")
            o.table = gvm_cli_take_value(k_tool, argc, argv, &i, "WxH or all");
        else if (a == "--skin")
            o.skin = static_cast<int>(gvm_cli_take_number(k_tool, argc, argv, &i, 0, 255));
        else if (a == "--group")
            o.family = gvm_cli_take_value(k_tool, argc, argv, &i, "FAMILY");
        else if (a == "--out")
            o.out = gvm_cli_take_value(k_tool, argc, argv, &i, "FOLDER");
        else if (a == "--coverage")
            o.coverage = true;
        else
            return gvm_cli_unknown(k_tool, argv[i]);
    }
    if (o.kit.empty()) return gvm_cli_missing(k_tool, "--kit", "the data kit with the resource packs");
    if (page == "skins") {
        gallery::skins_page_options so;
        so.kit = o.kit;
        so.out = o.out;
        gallery::skins_page_result sr;
        std::string error;
        if (!gallery::run_skins_page(so, &sr, &error)) {
            std::fprintf(stderr, "navi-gallery: %s\n", error.c_str());
            return 1;
        }
        for (const std::string& l : sr.lines) std::printf("%s\n", l.c_str());
        for (const std::string& f : sr.frames) std::printf("%s\n", f.c_str());
        return 0;
    }
    if (page != "layouts") return gvm_cli_bad(k_tool, "--page", page.c_str(), "no such page (layouts, skins)");
    gallery::layout_page_result r;
    std::string error;
    if (!gallery::run_layout_page(o, &r, &error)) {
        std::fprintf(stderr, "navi-gallery: %s\n", error.c_str());
        return 1;
    }
    for (const std::string& f : r.frames) std::printf("%s\n", f.c_str());
    if (o.coverage) {
        std::printf("%-8s %-9s %6s %6s %6s %8s %10s\n", "table", "family", "given", "rule", "gap", "missing",
                    "off-screen");
        for (const gallery::coverage_line& c : r.coverage)
            std::printf("%-8s %-9s %6d %6d %6d %8d %10d\n", c.table.c_str(), c.family.c_str(), c.given, c.rule, c.gap,
                        c.missing, c.off_screen);
    }
    return 0;
}
