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

// The defaults suit a call without arguments: the text goes to stderr with the bad-usage code. A
// help option passes stdout and 0 instead, so asking for help counts as success.
int usage(std::FILE* to = stderr, int code = GVM_CLI_BAD) {
    std::fprintf(to,
                 "usage: navi-say --kit FOLDER --text TEXT [--speaker 0..3] --out FILE\n"
                 "       navi-say --kit FOLDER --phrases ID... [--dialect N] --out FILE\n");
    return code;
}

}  // namespace

// Reads all options first and checks their combinations afterwards, so their order on the command
// line does not matter. A help option returns as soon as it is reached.
int main(int argc, char** argv) {
    if (argc == 1) return usage();
    say::request r;
    std::string out, text;
    const char* speaker = nullptr;  // the option's text, for the error with --phrases
    const char* dialect = nullptr;
    bool phrases = false, text_given = false;
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        if (!std::strcmp(a, "--kit")) {
            r.kit = gvm_cli_take_value(k_tool, argc, argv, &i, "FOLDER");
        } else if (!std::strcmp(a, "--text")) {
            text = gvm_cli_take_value(k_tool, argc, argv, &i, "TEXT");
            text_given = true;
        } else if (!std::strcmp(a, "--out")) {
            out = gvm_cli_take_value(k_tool, argc, argv, &i, "FILE");
        } else if (!std::strcmp(a, "--speaker")) {
            r.speaker = static_cast<int>(gvm_cli_take_number(k_tool, argc, argv, &i, 0, 3));
            speaker = argv[i];
        } else if (!std::strcmp(a, "--dialect")) {
            r.dialect = static_cast<int>(gvm_cli_take_number(k_tool, argc, argv, &i, -32768, 32767));
            dialect = argv[i];
        } else if (!std::strcmp(a, "--phrases")) {
            phrases = true;
            // Without this check "--phrases --out x.wav" would go on with an empty list, as the
            // loop below would take nothing.
            if (i + 1 >= argc || argv[i + 1][0] == '-') return gvm_cli_bad(k_tool, a, nullptr, "wants a value (ID...)");
            // Takes ids up to the next word that starts with a dash: "--phrases 12 40 --out x.wav"
            // gives 12 and 40. The loop relies on the call moving i on to the value it took.
            while (i + 1 < argc && argv[i + 1][0] != '-')
                r.phrases.push_back(static_cast<int>(gvm_cli_take_number(k_tool, argc, argv, &i, 0, 1000, a)));
        } else if (gvm_cli_is_help(a)) {
            return usage(stdout, 0);
        } else {
            return gvm_cli_unknown(k_tool, a);
        }
    }
    if (r.kit.empty()) return gvm_cli_missing(k_tool, "--kit", "the data kit of the voice pack");
    if (out.empty()) return gvm_cli_missing(k_tool, "--out", "the WAV file to write");
    if (text_given && phrases) return gvm_cli_bad(k_tool, "--text", nullptr, "not with --phrases (one prompt)");
    if (!text_given && !phrases) return gvm_cli_missing(k_tool, "--text", "--text TEXT or --phrases ID... says what");
    // say::run tells text from phrases by whether the text is empty, so an empty --text would be
    // played as a prompt list without items.
    if (text_given && text.empty()) return gvm_cli_bad(k_tool, "--text", "", "nothing to say");
    // The pointer, not the number, shows that the option was given: "--dialect 1" equals the
    // default in r and could not be told from it.
    if (text_given && dialect)
        return gvm_cli_bad(k_tool, "--dialect", dialect, "only with --phrases (a text takes --speaker)");
    if (phrases && speaker)
        return gvm_cli_bad(k_tool, "--speaker", speaker, "only with --text (phrases take --dialect)");
    if (!text.empty()) {
        // UTF-8 never needs more UTF-16 units than it has bytes (two bytes make one unit, four
        // bytes make two), so the byte count plus one holds the text and its terminator.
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
    // A file that could not be opened leaves written false without touching the null pointer.
    const bool written = f && std::fwrite(result.wav.data(), 1, result.wav.size(), f) == result.wav.size();
    // Buffered bytes may reach the disk only at the close, so a close that fails counts as a
    // failed write even when fwrite took everything.
    if (f && std::fclose(f) != 0) return std::fprintf(stderr, "navi-say: cannot write %s\n", out.c_str()), 1;
    if (!written) return std::fprintf(stderr, "navi-say: cannot write %s\n", out.c_str()), 1;
    std::printf("%s: %s\n", out.c_str(), say::describe(result).c_str());
    return 0;
}
