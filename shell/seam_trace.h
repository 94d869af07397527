#pragma once
// The seams: the functions of subsystems that are not built yet, each doing
// the least the shell relies on (see shell/README.md for the list).  Every
// seam that start-up, the main tick or the shutdown calls notes its name
// here, so the order of those sequences can be checked; and the
// configuration that the reader will find in its file can be declared.
#include <string>
#include <vector>

struct gvm_seam_control {
    bool tracing = false;
    std::vector<std::string> trace;
    // The configuration file as the configuration reader would find it:
    // field count 0 = no file.  Values are set through gvm_hmi_config().
    int config_field_count = 0;
};

gvm_seam_control& gvm_seam();
void gvm_seam_note(const char* name);
