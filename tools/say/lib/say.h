#pragma once
// The program's voice output run on a data kit outside the program: the
// voice pack and speech resource of the kit, the two voice buffers, and a
// recording customer library that keeps the last image handed over.
#include <cstdint>
#include <string>
#include <vector>

#include "device/voice/wav_image.h"

namespace say {

struct request {
    std::string kit;           // the data folder (host path)
    std::u16string text;       // spoken with the speech voice when not empty
    std::vector<int> phrases;  // else recorded phrases of the pack
    int speaker = 0;           // the dialect choice 0..3
    int dialect = 1;           // the voice pack's dialect
};

struct result {
    std::vector<uint8_t> wav;  // the image the customer library got
    gvm_wav_layout layout;
};

// False with a message when the kit cannot be used or nothing was spoken.
bool run(const request& r, result* out, std::string* error);

// "16000 Hz, 16-bit, mono, 1.42 s, 45484 bytes".
std::string describe(const result& r);

}  // namespace say
