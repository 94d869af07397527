#pragma once
// A frame against its reviewed reference: the pixels that differ, counted;
// within the tolerance the frame passes.  A failing compare writes a
// difference image: the reference dimmed to grey, the differing pixels red.
#include <string>

namespace screens {

// Pixels a frame may differ from its reference by (a stray pixel of a
// rounding passes; a button moved by a few pixels does not).
constexpr int k_reference_tolerance = 64;

struct compare_result {
    bool same_size = false;
    int differing = 0;  // pixels
    bool passed = false;
    std::string difference;  // the difference image written on failure
};

// False with *error when a file cannot be read or written.
bool compare_frame(const std::string& frame, const std::string& reference, const std::string& difference,
                   compare_result* out, std::string* error, int tolerance = k_reference_tolerance);

// Where a steps file's references lie: <steps folder>/../references/<steps
// name without .steps>/NAME.png.
std::string reference_path(const std::string& steps_path, const std::string& frame_name);

}  // namespace screens
