// The association library "Phrase2.dll": procedure 1 answers the characters
// that commonly follow a character, from "Phrase2.dat" in the program
// folder (the data folder the launcher hands on in GVM_DATA_DIR), else
// beside the library.  The file is read once, at the first question; a
// missing or damaged file answers nothing.
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <type_traits>
#include <vector>

#include "device/customer/input_libraries_abi.h"
#include "stubs/phrase/core/phrase_file.h"

namespace {

struct phrase_data {
    std::vector<uint8_t> image;
    gvm_phrase_file file;
};

bool read_file(const std::string& path, std::vector<uint8_t>* out) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    std::vector<uint8_t> data;
    uint8_t piece[4096];
    size_t n = 0;
    while ((n = std::fread(piece, 1, sizeof piece, f)) > 0 && data.size() <= GVM_PHRASE_FILE_MAX)
        data.insert(data.end(), piece, piece + n);
    std::fclose(f);
    if (data.size() > GVM_PHRASE_FILE_MAX) return false;
    *out = std::move(data);
    return true;
}

std::string library_folder() {
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void*>(&library_folder), &info) || !info.dli_fname) return {};
    std::string path = info.dli_fname;
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

const phrase_data& data() {
    static phrase_data d;
    static std::once_flag once;
    std::call_once(once, [] {
        std::vector<std::string> places;
        if (const char* root = std::getenv("GVM_DATA_DIR"); root && *root)
            places.push_back(std::string(root) + "/" + GVM_PHRASE_DATA);
        places.push_back(library_folder() + GVM_PHRASE_DATA);
        for (const std::string& path : places) {
            if (!read_file(path, &d.image)) continue;
            if (gvm_phrase_file_open(d.image.data(), d.image.size(), &d.file)) return;
            std::fprintf(stderr, "Phrase2: %s is damaged; no associations\n", path.c_str());
            d = {};
            return;
        }
    });
    return d;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int32_t PhraseFollowing(char16_t character, int32_t capacity,
                                                                          char16_t* output, int32_t) {
    return gvm_phrase_file_following(data().file, character, output, capacity);
}
static_assert(std::is_same_v<decltype(&PhraseFollowing), gvm_phrase_following_fn>);
