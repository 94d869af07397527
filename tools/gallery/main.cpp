// navi-gallery: pages of what the navigator draws, as PNG frames.
//   navi-gallery --kit KIT --page layouts [--table WxH|all] [--skin N]...
//                [--group FAMILY]... [--coverage] [--out FOLDER]
//   navi-gallery --kit KIT --page skins [--size WxH]... [--set FIELD=VALUE]... [--out FOLDER]
//   navi-gallery --kit KIT --page list [--size WxH]... [--out FOLDER]
//   navi-gallery --kit KIT --page focus|dialogs [--size WxH]... [--out FOLDER]
//   navi-gallery --kit KIT --page text-input [--size WxH]... [--out FOLDER]
//   navi-gallery --kit KIT --page handwriting [--out FOLDER]
//   navi-gallery --kit KIT --page keyboard|name-input [--size WxH]... [--out FOLDER]
// --page may be given more than once.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "hmi/layout/layout.h"
#include "tools/cli_number.h"
#include "tools/gallery/lib/focus_page.h"
#include "tools/gallery/lib/handwriting_page.h"
#include "tools/gallery/lib/keyboard_page.h"
#include "tools/gallery/lib/layout_page.h"
#include "tools/gallery/lib/list_page.h"
#include "tools/gallery/lib/skins_page.h"
#include "tools/gallery/lib/text_input_page.h"

namespace {
// Turns the command line into option structs, then runs the requested pages one after another in
// the order they were named. The whole command line, the presence of a kit and every page name are
// checked before the first page starts, so a misspelt name costs no rendering. The display sizes
// are gathered once, in the skins options, and copied from there to the other pages that take
// sizes. Results go to stdout and errors to stderr; the first page that fails ends the run and the
// pages after it are not started.
int usage(FILE* to, int code) {
    std::fprintf(to,
                 "usage: navi-gallery --kit KIT --page layouts [--table WxH|all] [--skin N]... [--group FAMILY]...\n"
                 "                    [--coverage] [--out FOLDER]\n"
                 "       navi-gallery --kit KIT --page skins [--size WxH]... [--set FIELD=VALUE]... [--out FOLDER]\n"
                 "       navi-gallery --kit KIT --page list [--size WxH]... [--out FOLDER]\n"
                 "       navi-gallery --kit KIT --page focus|dialogs [--size WxH]... [--out FOLDER]\n"
                 "       navi-gallery --kit KIT --page text-input [--size WxH]... [--out FOLDER]\n"
                 "       navi-gallery --kit KIT --page handwriting [--out FOLDER]\n"
                 "       navi-gallery --kit KIT --page keyboard|name-input [--size WxH]... [--out FOLDER]\n"
                 "  --page NAME        layouts, skins, list, focus, dialogs, text-input, handwriting, keyboard\n"
                 "                     or name-input, repeated for more\n"
                 "  --size WxH         a display size of the program's runs (skins; default 800x480) or of\n"
                 "                     the other sized pages (default 800x480 and 480x272),\n"
                 "                     repeated for more\n"
                 "  --set FIELD=VALUE  a configuration field of the program's runs (skins), by number\n");
    // Handing the code back lets main print and leave in one statement: a request for help goes to
    // stdout with 0, a call without arguments to stderr with GVM_CLI_BAD.
    return code;
}
// "FIELD=VALUE": a configuration field's number (0 to 249) and a value of
// 1 to 79 bytes.
bool setting_ok(const std::string& s) {
    // The split is at the first equals sign, so the value may hold more of them: "12=a=b" is field
    // 12 with the value "a=b".
    const size_t eq = s.find('=');
    long long field = 0;
    // The npos test is needed for text without an equals sign: substr(0, npos) is the whole
    // string, so a bare "12" would otherwise pass as field 12, and n below would wrap round to 2.
    if (eq == std::string::npos || !gvm_cli_number(s.substr(0, eq).c_str(), 0, 249, field)) return false;
    // For "12=abc" this is 6 - 2 - 1 = 3. It counts bytes, so a UTF-8 character outside ASCII uses
    // up several of the 79; "12=" gives 0 and is refused.
    const size_t n = s.size() - eq - 1;
    return n >= 1 && n <= 79 && s.find('\n') == std::string::npos;
}
// Runs a page that prints lines and frames: 0, or 1 with the error told.
template <typename Options, typename Result>
int run_printed(bool (*run)(const Options&, Result*, std::string*), const Options& o) {
    // A fresh result for each call, so a page named twice does not print the first run's lines
    // again.
    Result r;
    std::string error;
    // On failure the lines and frames gathered so far are not printed. Files may still be in the
    // output folder: the text-input page, for one, saves each frame as it goes.
    if (!run(o, &r, &error)) {
        std::fprintf(stderr, "navi-gallery: %s\n", error.c_str());
        return 1;
    }
    for (const std::string& l : r.lines) std::printf("%s\n", l.c_str());
    for (const std::string& f : r.frames) std::printf("%s\n", f.c_str());
    return 0;
}
}  // namespace

// Returns 0 for help or when every page succeeded, and 1 when a page failed or the coverage report
// found something missing or off the screen. Errors in the command line return the code of the
// gvm_cli helper that reports them.
int main(int argc, char** argv) {
    constexpr const char* k_tool = "navi-gallery";
    constexpr const char* k_pages =
        "layouts, skins, list, focus, dialogs, text-input, handwriting, keyboard or name-input";
    if (argc < 2) return usage(stderr, GVM_CLI_BAD);
    gallery::layout_page_options o;
    gallery::skins_page_options so;
    std::vector<std::string> pages;
    // The index is passed by address to the helpers that take a value, so that they can step over
    // it; a value left in place would be read as an unknown option on the next turn.
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Help acts as soon as it is reached, so it needs no kit or page, but a bad option
        // standing before it is reported first.
        if (gvm_cli_is_help(argv[i])) return usage(stdout, 0);
        if (a == "--kit")
            o.kit = gvm_cli_take_value(k_tool, argc, argv, &i, "FOLDER");
        else if (a == "--page")
            pages.push_back(gvm_cli_take_value(k_tool, argc, argv, &i, k_pages));
        else if (a == "--table")
            o.table = gvm_cli_take_value(k_tool, argc, argv, &i, "WxH or all");
        else if (a == "--skin")
            o.skins.push_back(static_cast<int>(gvm_cli_take_number(k_tool, argc, argv, &i, 0, 255)));
        else if (a == "--group")
            o.families.push_back(gvm_cli_take_value(k_tool, argc, argv, &i, "FAMILY"));
        else if (a == "--out")
            o.out = gvm_cli_take_value(k_tool, argc, argv, &i, "FOLDER");
        else if (a == "--coverage")
            o.coverage = true;
        else if (a == "--size") {
            const char* v = gvm_cli_take_value(k_tool, argc, argv, &i, "WxH");
            int w = 0, h = 0;
            if (!gvm_cli_size(v, &w, &h)) return gvm_cli_bad(k_tool, "--size", v, "wants WIDTHxHEIGHT, e.g. 800x480");
            // Sizes add up in the order given, duplicates included. The layouts and handwriting
            // pages are not passed them, so the option has no effect there.
            so.sizes.emplace_back(w, h);
        } else if (a == "--set") {
            const char* v = gvm_cli_take_value(k_tool, argc, argv, &i, "FIELD=VALUE");
            if (!setting_ok(v))
                return gvm_cli_bad(k_tool, "--set", v,
                                   "wants FIELD=VALUE, a field number from 0 to 249 and a value of 1 to 79 bytes");
            so.settings.push_back(v);
        } else
            return gvm_cli_unknown(k_tool, argv[i]);
    }
    if (o.kit.empty()) return gvm_cli_missing(k_tool, "--kit", "the data kit with the resource packs");
    if (pages.empty()) return gvm_cli_missing(k_tool, "--page", k_pages);
    // Keep this list in step with the branches below: layouts has no test of its own there, so a
    // name accepted here without a branch would run the layouts page.
    for (const std::string& page : pages)
        if (page != "skins" && page != "layouts" && page != "list" && page != "focus" && page != "dialogs" &&
            page != "text-input" && page != "handwriting" && page != "keyboard" && page != "name-input")
            return gvm_cli_bad(
                k_tool, "--page", page.c_str(),
                "no such page (layouts, skins, list, focus, dialogs, text-input, handwriting, keyboard, name-input)");
    for (const std::string& page : pages) {
        std::string error;
        if (page == "skins") {
            // Copied here because parsing stores the kit and output folder only in the layout
            // options. The program flag is not set from the command line, so it keeps its default
            // of true.
            so.kit = o.kit;
            so.out = o.out;
            if (run_printed(gallery::run_skins_page, so) != 0) return 1;
            continue;
        }
        if (page == "handwriting") {
            gallery::handwriting_page_options ho;
            ho.kit = o.kit;
            ho.out = o.out;
            if (run_printed(gallery::run_handwriting_page, ho) != 0) return 1;
            continue;
        }
        if (page == "keyboard" || page == "name-input") {
            gallery::keyboard_page_options ko;
            ko.kit = o.kit;
            ko.out = o.out;
            ko.sizes = so.sizes;
            // Both functions must keep the same signature, as the conditional picks one pointer
            // and the template deduces its types from it.
            if (run_printed(page == "keyboard" ? gallery::run_keyboard_page : gallery::run_name_input_page, ko) != 0)
                return 1;
            continue;
        }
        if (page == "list" || page == "text-input") {
            gallery::sized_page_options sized;
            sized.kit = o.kit;
            sized.out = o.out;
            // Without a size option this list is empty and the page uses its own: for text-input
            // 800x480, 480x272 and 640x480.
            sized.sizes = so.sizes;
            if (run_printed(page == "list" ? gallery::run_list_page : gallery::run_text_input_page, sized) != 0)
                return 1;
            continue;
        }
        if (page == "focus" || page == "dialogs") {
            gallery::focus_page_options fo;
            fo.kit = o.kit;
            fo.out = o.out;
            fo.sizes = so.sizes;
            gallery::focus_page_result fr;
            const bool ok =
                page == "focus" ? gallery::run_focus_page(fo, &fr, &error) : gallery::run_dialogs_page(fo, &fr, &error);
            if (!ok) {
                std::fprintf(stderr, "navi-gallery: %s\n", error.c_str());
                return 1;
            }
            for (const std::string& l : fr.lines) std::printf("%s\n", l.c_str());
            for (const std::string& f : fr.frames) std::printf("%s\n", f.c_str());
            continue;
        }
        // Only layouts gets this far, since each branch above ends in continue or return.
        gallery::layout_page_result r;
        if (!gallery::run_layout_page(o, &r, &error)) {
            std::fprintf(stderr, "navi-gallery: %s\n", error.c_str());
            return 1;
        }
        for (const std::string& f : r.frames) std::printf("%s\n", f.c_str());
        if (o.coverage) {
            // The column widths here repeat those of the row format below; change both together or
            // the table loses its alignment.
            std::printf("%-8s %-11s %6s %6s %6s %6s %8s %10s\n", "table", "family", "given", "rule", "gap", "kept",
                        "missing", "off-screen");
            for (const gallery::coverage_line& c : r.coverage)
                std::printf("%-8s %-11s %6d %6d %6d %6d %8d %10d\n", c.table.c_str(), c.family.c_str(), c.given, c.rule,
                            c.gap, c.kept, c.missing, c.off_screen);
            // Strict for the families named: every missing field and every
            // element off the screen by name, and a failing exit.
            size_t nchecks = 0;
            // The call also fills in nchecks, the bound of the loop that follows.
            const gvm_layout_rule_count* checks = gvm_layout_rule_checks(&nchecks);
            for (size_t k = 0; k < nchecks; ++k)
                std::printf("%s %s -> %s: %d of %d given values reproduced\n", checks[k].rule, checks[k].source,
                            checks[k].table, checks[k].reproduced, checks[k].checked);
            for (const std::string& m : r.missing) std::printf("missing %s\n", m.c_str());
            for (const std::string& m : r.off_screen) std::printf("off screen %s\n", m.c_str());
            for (const std::string& m : r.given_off_screen) std::printf("off screen as given %s\n", m.c_str());
            for (const std::string& m : r.overlaps_by_design) std::printf("overlap by design %s\n", m.c_str());
            for (const std::string& m : r.overlaps) std::printf("overlap %s\n", m.c_str());
            // Tested after all the lists are printed, so a failing run still shows the full
            // report. Elements off the screen as given and both kinds of overlap are printed but
            // do not fail the run. Without the coverage option this test is not made at all.
            if (!r.missing.empty() || !r.off_screen.empty()) return 1;
        }
    }
    return 0;
}
