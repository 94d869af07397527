#pragma once
// The seams: the functions of subsystems that are not built yet, each doing
// the least the shell relies on (see shell/README.md for the list).  Every
// seam that start-up, the main tick or the shutdown calls notes its name
// here, so the order of those sequences can be checked.  A seam whose
// answer decides a branch of its caller asks gvm_seam_answer, so that a
// test can send the caller down the branch it wants.
#include <map>
#include <string>
#include <vector>

struct gvm_seam_control {
    bool tracing = false;
    std::vector<std::string> trace;
    // Answers in place of the seams' usual ones, by the name a seam notes
    // ("check_required_files" -> 0).
    std::map<std::string, int> answers;
};

gvm_seam_control& gvm_seam();
void gvm_seam_note(const char* name);
// Notes name and returns the answer set for it, else usual.
int gvm_seam_answer(const char* name, int usual);
