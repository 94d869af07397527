// navi-voicebuild: the voice files of a data folder.
//
//   navi-voicebuild (--list FILE | --demo) --out FOLDER [--cantonese]
//       FOLDER/VOICEWAVH.VPK from the phrase list (UTF-8 lines
//       "id<TAB>kind<TAB>text"; --demo: the demo kit's list): dialect 1
//       spoken in Mandarin, with --cantonese also dialect 2 in Cantonese;
//       FOLDER/voice/FEDOG.wav, the camera files FOLDER/voice/T10.wav to
//       T13.wav and S040.wav to S160.wav, FOLDER/wav/dcv1001.wav and
//       FOLDER/Resourch4_8.irf
//   navi-voicebuild --print-demo
//       the demo kit's phrase list on standard output
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "device/voice/voice_output.h"
#include "tools/cli_file.h"
#include "tools/cli_number.h"
#include "tools/voicebuild/lib/voicebuild.h"

namespace {

int usage(std::FILE* to = stderr, int code = GVM_CLI_BAD) {
    std::fprintf(to,
                 "usage: navi-voicebuild (--list FILE | --demo) --out FOLDER [--cantonese]\n"
                 "       navi-voicebuild --print-demo\n");
    return code;
}

int fail(const std::string& why) {
    std::fprintf(stderr, "navi-voicebuild: %s\n", why.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    constexpr const char* k_tool = "navi-voicebuild";
    if (argc == 1) return usage();
    std::string list_path, out;
    bool cantonese = false, demo = false;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--list")) {
            list_path = gvm_cli_take_value(k_tool, argc, argv, &i, "FILE");
        } else if (!std::strcmp(argv[i], "--out")) {
            out = gvm_cli_take_value(k_tool, argc, argv, &i, "FOLDER");
        } else if (!std::strcmp(argv[i], "--cantonese")) {
            cantonese = true;
        } else if (!std::strcmp(argv[i], "--demo")) {
            demo = true;
        } else if (!std::strcmp(argv[i], "--print-demo")) {
            if (argc != 2) return gvm_cli_bad(k_tool, "--print-demo", nullptr, "takes no other argument");
            std::fputs(voicebuild::demo_phrase_list().c_str(), stdout);
            return 0;
        } else if (gvm_cli_is_help(argv[i])) {
            return usage(stdout, 0);
        } else {
            return gvm_cli_unknown(k_tool, argv[i]);
        }
    }
    if (!list_path.empty() && demo) return gvm_cli_bad(k_tool, "--demo", nullptr, "not with --list (one phrase list)");
    if (list_path.empty() && !demo) return gvm_cli_missing(k_tool, "--list", "--list FILE or --demo names the phrases");
    if (out.empty()) return gvm_cli_missing(k_tool, "--out", "the folder the voice files go to");
    std::string text = voicebuild::demo_phrase_list();
    if (!demo) {
        if (!gvm_cli_read_file(list_path, &text)) return 2;
    }
    std::string error;
    std::vector<voicebuild::list_entry> entries;
    if (!voicebuild::read_phrase_list(text, &entries, &error))
        return fail((demo ? std::string("the demo list") : list_path) + ": " + error);
    if (!voicebuild::write_voice_files(out, entries, cantonese, &error)) return fail(error);
    std::printf("%s/%s: %zu phrases%s\n", out.c_str(), GVM_VOICE_PACK_NAME, entries.size(),
                cantonese ? " in two dialects" : "");
    return 0;
}
