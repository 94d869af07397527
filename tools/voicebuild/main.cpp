// navi-voicebuild: the voice files of a data folder.
//
//   navi-voicebuild (--list FILE | --demo) --out FOLDER [--cantonese]
//       FOLDER/VOICEWAVH.VPK from the phrase list (UTF-8 lines
//       "id<TAB>kind<TAB>text"; --demo: the demo kit's list): dialect 1
//       spoken in Mandarin, with --cantonese also dialect 2 in Cantonese;
//       FOLDER/voice/FEDOG.wav and FOLDER/Resourch4_8.irf
//   navi-voicebuild --print-demo
//       the demo kit's phrase list on standard output
#include <cstdio>
#include <cstring>
#include <string>

#include "device/voice/voice_output.h"
#include "tools/cli_file.h"
#include "tools/voicebuild/lib/voicebuild.h"

namespace {

int usage() {
    std::fprintf(stderr,
                 "usage: navi-voicebuild (--list FILE | --demo) --out FOLDER [--cantonese]\n"
                 "       navi-voicebuild --print-demo\n");
    return 2;
}

int fail(const std::string& why) {
    std::fprintf(stderr, "navi-voicebuild: %s\n", why.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    std::string list_path, out;
    bool cantonese = false, demo = false;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--list") && i + 1 < argc) {
            list_path = argv[++i];
        } else if (!std::strcmp(argv[i], "--out") && i + 1 < argc) {
            out = argv[++i];
        } else if (!std::strcmp(argv[i], "--cantonese")) {
            cantonese = true;
        } else if (!std::strcmp(argv[i], "--demo")) {
            demo = true;
        } else if (!std::strcmp(argv[i], "--print-demo") && argc == 2) {
            std::fputs(voicebuild::demo_phrase_list().c_str(), stdout);
            return 0;
        } else {
            return usage();
        }
    }
    if (list_path.empty() == !demo || out.empty()) return usage();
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
