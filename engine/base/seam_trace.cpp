/*
 * Keeps one shared control object, created on first use, that records noted names while tracing is
 * on and supplies preset answers by name.
 */
#include "engine/base/seam_trace.h"

gvm_seam_control& gvm_seam() {
    static gvm_seam_control c;
    return c;
}

void gvm_seam_note(const char* name) {
    gvm_seam_control& c = gvm_seam();
    if (c.tracing) c.trace.emplace_back(name);
}

int gvm_seam_answer(const char* name, int usual) {
    gvm_seam_note(name);
    const std::map<std::string, int>& answers = gvm_seam().answers;
    const auto it = answers.find(name);
    return it == answers.end() ? usual : it->second;
}
