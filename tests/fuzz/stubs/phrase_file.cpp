// libFuzzer target: "Phrase2.dat" over damaged bytes.  The reader either
// refuses the image or answers every leading character within the image and
// the capacity asked.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "stubs/phrase/core/phrase_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<uint8_t> image(data, data + size);  // exact bounds for ASan
    gvm_phrase_file file;
    if (!gvm_phrase_file_open(image.data(), image.size(), &file)) return 0;
    char16_t out[50];
    for (uint32_t e = 0; e < file.entry_count && e < 64; ++e) {
        const char16_t lead = static_cast<char16_t>(file.entries[e * GVM_PHRASE_ENTRY_SIZE] |
                                                    file.entries[e * GVM_PHRASE_ENTRY_SIZE + 1] << 8);
        for (int capacity : {0, 1, 7, 50}) {
            const int n = gvm_phrase_file_following(file, lead, out, capacity);
            if (n < 0 || (capacity > 0 && n >= capacity) || (capacity > 0 && out[n] != 0)) __builtin_trap();
        }
    }
    gvm_phrase_file_following(file, 0xFFFF, out, 50);
    return 0;
}
