// A headless input script is a file the user writes: whatever its bytes, the
// parser either refuses it with a line number or gives events in time order
// with coordinates, keys and frame names in their ranges.
#include "platform/script.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<gvm_plat::script_event> ev;
    std::string err;
    if (!gvm_plat::parse_script(text, &ev, &err)) {
        if (err.rfind("line ", 0) != 0) std::abort();
        return 0;
    }
    for (size_t i = 0; i < ev.size(); ++i) {
        const auto& e = ev[i];
        if (i > 0 && ev[i - 1].time > e.time) std::abort();
        if (e.x < -32768 || e.x > 32767 || e.y < -32768 || e.y > 32767) std::abort();
        if ((e.op == gvm_plat::script_op::keydown || e.op == gvm_plat::script_op::keyup) && (e.key == 0 || e.key > 255))
            std::abort();
        std::u16string units;
        if (e.op == gvm_plat::script_op::type &&
            (e.text.empty() || !gvm_plat::utf8_to_utf16(e.text, &units) || units.empty()))
            std::abort();
        if (e.op == gvm_plat::script_op::frame &&
            (e.name.empty() || e.name.size() > 64 || e.name.find_first_of("/.\\") != std::string::npos))
            std::abort();
    }
    return 0;
}
