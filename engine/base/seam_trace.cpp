#include "engine/base/seam_trace.h"

gvm_seam_control& gvm_seam() {
    static gvm_seam_control c;
    return c;
}

void gvm_seam_note(const char* name) {
    gvm_seam_control& c = gvm_seam();
    if (c.tracing) c.trace.emplace_back(name);
}
