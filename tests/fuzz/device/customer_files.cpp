// Two inputs of the customer library's world come from outside: the system
// information file names a library to load, and the stand-in library plays
// WAV images it is handed.  Whatever the bytes, the scheme id that comes out
// is a plain 1..15 character name, and an accepted WAV lies wholly within
// what was given.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "device/customer/customer.h"
#include "stubs/customer/core/wav_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    char16_t id[64];
    id[63] = 0x7777;
    if (gvm_hmi_parse_sysinfo(reinterpret_cast<const char*>(data), size, id) == 1) {
        if (!gvm_hmi_scheme_id_ok(id)) std::abort();
    } else if (id[0] != 0) {
        std::abort();
    }
    if (id[63] != 0x7777) std::abort();

    stub_wav_info w;
    if (stub_wav_check(data, size, &w)) {
        if (w.image_size > size || w.data_offset > w.image_size || w.data_size > w.image_size - w.data_offset)
            std::abort();
        if (w.channels < 1 || w.channels > 2 || (w.bits != 8 && w.bits != 16)) std::abort();
    }
    return 0;
}
