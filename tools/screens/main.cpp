// navi-screens: runs a steps file over the program headless at one or more
// display sizes and prints one line per step.
//   navi-screens --kit DIR --steps FILE [--size WxH]... [--out DIR] [--texts] [--write-script]
//                [--write-references] [--fixture-skin]
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/cli_number.h"
#include "tools/screens/lib/frame_compare.h"
#include "tools/screens/lib/runner.h"

namespace {
// Hands code back so that main can return the call directly. Help that was asked for goes to
// stdout with 0, a call without arguments to stderr with GVM_CLI_BAD.
int usage(FILE* to, int code) {
    std::fprintf(to,
                 "usage: navi-screens --kit DIR --steps FILE [--size WxH]... [--out DIR] [--texts] [--write-script]\n"
                 "                    [--write-references] [--fixture-skin]\n"
                 "  --kit DIR        the data kit (navi-datakit --out DIR)\n"
                 "  --steps FILE     the steps (tests/screens/README.md lists the words)\n"
                 "  --size WxH       a display size, repeated for more (default 800x480)\n"
                 "  --out DIR        frames, kit copies and scripts (default screens-out)\n"
                 "  --texts          the texts each frame drew, with their rectangles\n"
                 "  --write-script   a navi --script file per size that replays the run\n"
                 "  --write-references  the 800x480 frames become the references (look at them\n"
                 "                   before committing); else a frame with a reference\n"
                 "                   (references/<steps name>/NAME.png beside the steps folder)\n"
                 "                   is compared with it\n"
                 "  --fixture-skin   the kit's skin is the fixture skin (navi-packbuild --fixture):\n"
                 "                   each frame names the skin image at every button\n"
                 "The frame rules (buttons and texts on the screen, texts in their boxes) stop\n"
                 "the run at 800x480, and at the other sizes where the size's layout table gives\n"
                 "every field of the families the frame's screen reads (navi-gallery --page\n"
                 "layouts --coverage says which); elsewhere what breaks them is printed only.\n");
    return code;
}

}  // namespace

// The steps file is read and checked whole before the first run, so a bad line anywhere in it
// stops the tool before any display size is started. The result is GVM_CLI_BAD for a steps file
// that cannot be used, 1 when a run fails or cannot be made, and 0 when every size passes.
int main(int argc, char** argv) {
    constexpr const char* k_tool = "navi-screens";
    if (argc < 2) return usage(stderr, GVM_CLI_BAD);
    screens::run_options o;
    o.out = "screens-out";
    std::string steps;
    std::vector<std::pair<int, int>> sizes;
    bool texts = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (gvm_cli_is_help(argv[i])) return usage(stdout, 0);
        if (a == "--kit") {
            o.kit = gvm_cli_take_value(k_tool, argc, argv, &i, "FOLDER");
        } else if (a == "--steps") {
            steps = gvm_cli_take_value(k_tool, argc, argv, &i, "FILE");
        } else if (a == "--out") {
            o.out = gvm_cli_take_value(k_tool, argc, argv, &i, "FOLDER");
        } else if (a == "--size") {
            const std::string v = gvm_cli_take_value(k_tool, argc, argv, &i, "WxH");
            int w = 0, h = 0;
            if (!gvm_cli_size(v.c_str(), &w, &h))
                return gvm_cli_bad(k_tool, "--size", v.c_str(), "wants WIDTHxHEIGHT, e.g. 800x480");
            // Sizes run in the order given, and one given twice runs twice.
            sizes.emplace_back(w, h);
        } else if (a == "--texts") {
            texts = true;
        } else if (a == "--write-references") {
            o.write_references = true;
        } else if (a == "--fixture-skin") {
            o.fixture_skin = true;
        } else if (a == "--write-script") {
            o.write_script = true;
        } else {
            return gvm_cli_unknown(k_tool, argv[i]);
        }
    }
    if (o.kit.empty()) return gvm_cli_missing(k_tool, "--kit", "the data kit");
    if (steps.empty()) return gvm_cli_missing(k_tool, "--steps", "the steps file");
    if (sizes.empty()) sizes.emplace_back(800, 480);
    screens::steps_file file;
    std::string error;
    // The blank after the colon decides: "a.steps: why" is a file that could not be read, while
    // "a.steps:7: why" is a bad step and gets the tool's name in front.
    if (!screens::read_steps_file(steps, &file, &error)) {
        // A file that cannot be read is named alone; a bad step by the tool.
        if (error.rfind(steps + ": ", 0) == 0)
            std::fprintf(stderr, "%s\n", error.c_str());
        else
            std::fprintf(stderr, "navi-screens: %s\n", error.c_str());
        return GVM_CLI_BAD;
    }
    // "x" is a dummy frame name: parent_path drops it again and leaves the folder that holds this
    // steps file's references.
    o.references = std::filesystem::path(screens::reference_path(steps, "x")).parent_path().string();
    int rc = 0;
    // One options object serves all sizes. What depends on the size is set anew on each pass, and
    // the rest carries over unchanged.
    for (const auto& [w, h] : sizes) {
        o.width = w;
        o.height = h;
        // The layouts of the other sizes are held to the rules family by
        // family as their tables complete.
        o.rules_where_layouts_complete = !(w == 800 && h == 480);
        // Made fresh for each size, so no records or scripts of the size before are printed again.
        screens::size_run r;
        // A run that could not be made ends the tool, and the sizes after it are not tried. A step
        // that fails still returns true here and shows in r.ok, so the next size goes on.
        if (!screens::run_steps(file, o, &r, &error)) {
            std::fprintf(stderr, "navi-screens: %s\n", error.c_str());
            return 1;
        }
        std::printf("== %dx%d\n", w, h);
        // Printed before r.ok is looked at, because a failed run still holds the records of the
        // steps that came before the failure.
        for (const screens::step_record& s : r.steps) std::printf("%s\n", screens::format_record(s, texts).c_str());
        for (const std::string& sc : r.scripts) std::printf("script %s\n", sc.c_str());
        // stdout may be buffered when it goes to a file or pipe. Flushing it here keeps the error
        // line below after the records when both streams end in the same place.
        std::fflush(stdout);
        if (!r.ok) {
            std::fprintf(stderr, "navi-screens: %s\n", r.error.c_str());
            // Never set back to 0, so one failed size makes the whole call fail even when later
            // sizes pass.
            rc = 1;
        }
    }
    return rc;
}
