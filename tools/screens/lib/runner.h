#pragma once
// The screen test runner: runs the program in this process on the headless
// display over a copy of a data kit, one step of a steps file at a time,
// and records what each step did: the screen it left current, that
// screen's caller and parameter, the parameter saves by mask, the files
// written, the messages shown, and the frames asked for.  With a script
// asked for, every input it gave goes into a `navi --script` file that
// replays the run.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tools/screens/lib/fixture_images.h"

#include "tools/screens/lib/steps.h"

namespace screens {

struct drawn_item;

struct run_options {
    std::string kit;          // the data kit (navi-datakit's folder)
    std::string program_dir;  // folder of the stand-in libraries ("" = this program's own)
    int width = 800;
    int height = 480;
    std::string out;            // <out>/<W>x<H>/ frames, <W>x<H>.kit the kit copy, <W>x<H>.script
    bool write_script = false;  // <out>/<W>x<H>.script (and .run2.script ... after restarts)
    // The frame rules (buttons and texts on the screen, texts in their
    // boxes) stop the run when broken; off, what breaks them is only noted.
    bool check_rules = true;
    // With check_rules: only where the layout table the run is on assigns
    // (or keeps on purpose) every field of the families the frame's screen
    // reads (the families of the layout groups naming it as a reader, and
    // the shared family); elsewhere, and for a screen no group names, what
    // breaks the rules is only noted.
    bool rules_where_layouts_complete = false;
    // The reviewed references of the frames (800x480 only): a frame NAME
    // compares with <references>/NAME.png where that exists, and a
    // difference past the tolerance stops the run; with write_references
    // the frames are written there instead.  "" none.
    std::string references;
    bool write_references = false;
    // The kit's skin is the fixture skin: each frame names the skin image
    // standing at every button (fixture_images.h).
    bool fixture_skin = false;
    // Virtual time a step may take before it counts as hung.
    uint32_t step_budget_ms = 600000;
    // The local time the headless clock starts at (seconds since 1970).
    int64_t start_time = 1767258000;  // 2026-01-01 09:00 UTC
    // Called on the program's thread after the redraw that follows each fix
    // the fix handler gave to positioning and guidance, with what the frame
    // holds since the screen was last filled whole (a drive's checks).
    std::function<void(const std::vector<drawn_item>& picture)> on_fix;
};

struct file_written {
    std::string name;  // relative to the kit copy
    uint64_t size = 0;
};

constexpr int64_t k_no_param = INT64_MIN;

// One entry of the draw log.
struct drawn_item {
    enum kind_t { a_text, an_image, a_fill } kind = a_text;
    std::string text;                              // UTF-8
    int left = 0, top = 0, right = 0, bottom = 0;  // bounds included
    bool in_box = false;
    int box_left = 0, box_top = 0, box_right = 0, box_bottom = 0;
    uint32_t handle = 0;  // image
    uint32_t colour = 0;  // fill, 0x00BBGGRR
};

struct step_record {
    int line = 0;
    std::string step;  // the step as written (normalised)
    int32_t screen = -1;
    int32_t caller = -1;          // the screen current before the switch into `screen`
    int64_t param = k_no_param;   // the parameter `screen` was opened with, when it told one
    std::vector<uint32_t> saves;  // parameter saves by mask, in order
    std::vector<file_written> files;
    std::vector<std::string> messages;  // message boxes and the message screen's text (UTF-8)
    std::string frame;                  // the frame written (host path)
    // At a frame: what the picture holds since the screen was last filled
    // whole (texts, images, fills in drawing order), and the rules it breaks.
    std::vector<drawn_item> picture;
    std::vector<std::string> broken;
    std::vector<button_image> button_images;  // with a fixture skin
    std::string reference;                    // the reference compared with or written
    int differing = -1;                       // pixels unlike the reference, -1 not compared
};

struct size_run {
    int width = 0, height = 0;
    std::vector<step_record> steps;
    bool ok = false;
    std::string error;                 // "FILE:LINE: why (screen N)"
    std::vector<std::string> scripts;  // written with write_script
    std::vector<std::string> frames;
    std::string kit_copy;
};

// Runs the file at one size; false when the run could not be made (no kit,
// no folder), with *error.  A step that fails ends the run: r->ok false and
// r->error, with the records of the steps before it.
bool run_steps(const steps_file& file, const run_options& o, size_run* r, std::string* error);

// One line per step: line, step, screen, caller, parameter, saves, files,
// messages; with `texts` a line per text the frame drew.
std::string format_record(const step_record& s, bool texts = false);

// The rules a frame's picture breaks at width x height with the button
// array as it stands: every enabled button and every text on the screen,
// every text inside its box.
std::vector<std::string> broken_rules(const std::vector<drawn_item>& picture, int width, int height);

// Runs the program on the started platform as the launcher does: its main
// window shown (the host block's show command), so the program paints its
// start-up frame at once as on the device, and every later paint redraws.
// The program's return code.
int run_as_launched();

// The folder of the running program (for the stand-in libraries).
std::string own_folder();

}  // namespace screens
