#pragma once
// The seams: the functions of subsystems that are not built yet, each doing
// the least the shell relies on (see shell/README.md for the list).  Every
// seam that start-up, the main tick or the shutdown calls notes its name
// here, so the order of those sequences can be checked.
#include <string>
#include <vector>

struct gvm_seam_control {
    bool tracing = false;
    std::vector<std::string> trace;
};

gvm_seam_control& gvm_seam();
void gvm_seam_note(const char* name);
