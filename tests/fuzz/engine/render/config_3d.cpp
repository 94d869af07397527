// The 3D configuration comes from the data folder: whatever its bytes, the
// reader must stay within them, refuse what it cannot take whole, and hand
// back tables and keyframes that lie inside its one allocation.
//
// Input: [0] bit 0 set: the rest is a builder description (text), built into
//        a file and read back; clear: the rest is the file as stored, or,
//        with bit 1 set, the demo kit's file with the rest's bytes written
//        over it at [1] (mod its size).
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/render/3d/config_3d.h"
#include "tools/configbuild/lib/config3d_builder.h"

namespace {

void walk(const gvm_3d_config& c) {
    uint32_t sum = 0;
    for (int kind = 0; kind < 5; ++kind) {
        for (int i = 0; i < c.step_count[kind]; ++i) sum += c.steps[kind][i];
    }
    for (int i = 0; i < c.detail_count; ++i) sum += c.detail[i];
    for (int set = 0; set < 4; ++set) {
        for (int i = 0; i < c.keyframe_count[set]; ++i) {
            const gvm_3d_keyframe& k = c.keyframes[set][i];
            for (int j = 0; j < 3; ++j) {
                if (!std::isfinite(k.translate[j]) || std::fabs(k.rotate[j]) > GVM_3D_KEYFRAME_LIMIT) std::abort();
                if (k.scale[j] != 1.0f) std::abort();
            }
        }
    }
    char name[32];
    gvm_3d_config_library_name(c, name, sizeof name);
    if (sum == 0xFFFFFFFFu) std::abort();  // keeps the reads
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    std::vector<uint8_t> bytes;
    if (data[0] & 1) {
        configbuild_3d c;
        if (!configbuild_3d_parse(std::string(reinterpret_cast<const char*>(data + 1), size - 1), &c, nullptr))
            return 0;
        bytes = configbuild_3d_bytes(c);
    } else if ((data[0] & 2) && size >= 2) {
        static const std::vector<uint8_t> kit = configbuild_3d_bytes(configbuild_3d_kit());
        bytes = kit;
        size_t at = data[1] % bytes.size();
        for (size_t i = 2; i < size && at < bytes.size(); ++i) bytes[at++] = data[i];
    } else {
        bytes.assign(data + 1, data + size);
    }
    gvm_3d_config c{};
    if (gvm_3d_config_parse(bytes.data(), bytes.size(), &c) == gvm_3d_config_status::ok) walk(c);
    if (c.storage == nullptr) {
        for (int set = 0; set < 4; ++set) {
            if (c.keyframe_count[set] != 0) std::abort();
        }
    }
    gvm_3d_config_release(&c);
    return 0;
}
