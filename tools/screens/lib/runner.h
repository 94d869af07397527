#pragma once
// The screen test runner: runs the program in this process on the headless
// display over a copy of a data kit, one step of a steps file at a time,
// and records what each step did: the screen it left current, that
// screen's caller and parameter, the parameter saves by mask, the files
// written, the messages shown, and the frames asked for.  With a script
// asked for, every input it gave goes into a `navi --script` file that
// replays the run.
#include <cstdint>
#include <string>
#include <vector>

#include "tools/screens/lib/steps.h"

namespace screens {

struct run_options {
    std::string kit;          // the data kit (navi-datakit's folder)
    std::string program_dir;  // folder of the stand-in libraries ("" = this program's own)
    int width = 800;
    int height = 480;
    std::string out;            // <out>/<W>x<H>/ frames, <W>x<H>.kit the kit copy, <W>x<H>.script
    bool write_script = false;  // <out>/<W>x<H>.script (and .run2.script ... after restarts)
    // Virtual time a step may take before it counts as hung.
    uint32_t step_budget_ms = 600000;
    // The local time the headless clock starts at (seconds since 1970).
    int64_t start_time = 1767258000;  // 2026-01-01 09:00 UTC
};

struct file_written {
    std::string name;  // relative to the kit copy
    uint64_t size = 0;
};

constexpr int64_t k_no_param = INT64_MIN;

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
// messages.
std::string format_record(const step_record& s);

// The folder of the running program (for the stand-in libraries).
std::string own_folder();

}  // namespace screens
