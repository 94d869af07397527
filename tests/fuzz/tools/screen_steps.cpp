// The screen runner's steps reader over arbitrary text: it either reads the
// steps or names a line, and every step it reads prints back.
#include <cstddef>
#include <cstdint>
#include <string>

#include "tools/screens/lib/steps.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 65536) return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    screens::steps_file f;
    std::string error;
    if (screens::read_steps(text, "fuzz", &f, &error)) {
        for (const screens::step& s : f.steps) {
            const std::string back = screens::step_text(s);
            screens::steps_file again;
            std::string e2;
            // What a step prints back reads as the same step.
            if (!screens::read_steps(back, "again", &again, &e2) || again.steps.size() != 1 ||
                screens::step_text(again.steps[0]) != back)
                __builtin_trap();
        }
    } else if (error.rfind("fuzz:", 0) != 0) {
        __builtin_trap();
    }
    return 0;
}
