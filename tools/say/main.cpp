// navi-say: the program's voice output on a data kit, into a WAV file.
//
//   navi-say --kit FOLDER --text TEXT [--speaker 0..3] --out FILE
//       speaks TEXT (UTF-8) with the speech voice of the dialect choice
//   navi-say --kit FOLDER --phrases ID... [--dialect N] --out FILE
//       plays recorded phrases of the kit's voice pack as one prompt
//
// Prints "FILE: 16000 Hz, 16-bit, mono, <seconds> s, <bytes> bytes".
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/base/text/text_encoding.h"
#include "tools/cli_number.h"
#include "tools/say/lib/say.h"

namespace {

constexpr const char* k_tool = "navi-say";

int usage() {
    std::fprintf(stderr,
                 "usage: navi-say --kit FOLDER --text TEXT [--speaker 0..3] --out FILE\n"
                 "       navi-say --kit FOLDER --phrases ID... [--dialect N] --out FILE\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    say::request r;
    std::string out, text;
    bool phrases = false;
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        if (!std::strcmp(a, "--kit") && i + 1 < argc) {
            r.kit = argv[++i];
        } else if (!std::strcmp(a, "--text") && i + 1 < argc) {
            text = argv[++i];
        } else if (!std::strcmp(a, "--out") && i + 1 < argc) {
            out = argv[++i];
        } else if (!std::strcmp(a, "--speaker")) {
            r.speaker = static_cast<int>(gvm_cli_take_number(k_tool, argc, argv, &i, 0, 3));
        } else if (!std::strcmp(a, "--dialect")) {
            r.dialect = static_cast<int>(gvm_cli_take_number(k_tool, argc, argv, &i, -32768, 32767));
        } else if (!std::strcmp(a, "--phrases")) {
            phrases = true;
            while (i + 1 < argc && argv[i + 1][0] != '-')
                r.phrases.push_back(static_cast<int>(gvm_cli_take_number(k_tool, argc, argv, &i, 0, 1000)));
        } else {
            return usage();
        }
    }
    if (r.kit.empty() || out.empty() || text.empty() == !phrases || (phrases && r.phrases.empty())) return usage();
    if (!text.empty()) {
        std::vector<char16_t> wide(text.size() + 1);
        gvm_sys_utf8_to_utf16(text.c_str(), wide.size(), wide.data());
        r.text = wide.data();
    }
    say::result result;
    std::string error;
    if (!say::run(r, &result, &error)) {
        std::fprintf(stderr, "navi-say: %s\n", error.c_str());
        return 1;
    }
    std::FILE* f = std::fopen(out.c_str(), "wb");
    const bool written = f && std::fwrite(result.wav.data(), 1, result.wav.size(), f) == result.wav.size();
    if (f && std::fclose(f) != 0) return std::fprintf(stderr, "navi-say: cannot write %s\n", out.c_str()), 1;
    if (!written) return std::fprintf(stderr, "navi-say: cannot write %s\n", out.c_str()), 1;
    std::printf("%s: %s\n", out.c_str(), say::describe(result).c_str());
    return 0;
}
