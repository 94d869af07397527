// The handwriting recogniser "BrenvoraRWRH.dll" over Zinnia and the
// Simplified Chinese model of tegaki-zinnia-simplified-chinese (the 6763
// GB 2312 characters; no Latin letters or digits).
//
// The model is looked for beside the library, else where the package puts
// it; GVM_HWR_MODEL names another file instead (tests name a missing one).
// Zinnia trusts its model: a count past the file throws std::bad_alloc, a
// feature list without its end reads past the mapping.  So the model is
// walked here first, as Zinnia will walk it, and one that does not hold
// together is never handed over (one line on stderr says why); nothing
// Zinnia throws leaves the library.  Without a usable model SUB answers no
// candidates.  The work memory holds the recogniser's handles and both
// answer buffers, so that what POS and SUB return points into it.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zinnia.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "device/customer/input_libraries_abi.h"

namespace {

constexpr uint32_t k_magic = 0x52574831;  // "1HWR"
constexpr char k_model_name[] = "handwriting-zh_CN.model";
constexpr char k_package_model[] = "/usr/share/tegaki/models/zinnia/handwriting-zh_CN.model";

struct hwr_work {
    uint32_t magic;
    zinnia_recognizer_t* recogniser;  // null without a model
    zinnia_character_t* character;
    gvm_hwr_point stroke[GVM_HWR_STROKE_POINTS + 1];
    int16_t answer[1 + GVM_HWR_MAX_ANSWER];
};

hwr_work* work_of(void* work) {
    auto* w = static_cast<hwr_work*>(work);
    return w && w->magic == k_magic ? w : nullptr;
}

std::string model_path() {
    if (const char* named = std::getenv("GVM_HWR_MODEL")) return named;
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&model_path), &info) && info.dli_fname) {
        std::string beside = info.dli_fname;
        const size_t slash = beside.rfind('/');
        beside = (slash == std::string::npos ? std::string() : beside.substr(0, slash + 1)) + k_model_name;
        if (FILE* f = std::fopen(beside.c_str(), "rb")) {
            std::fclose(f);
            return beside;
        }
    }
    return k_package_model;
}

// Zinnia's binary model: u32 magic (0x0EF71821 xor the file size), u32
// version 1, u32 character count, then per character 16 bytes of UTF-8
// text, a f32 bias and feature nodes {i32 index; f32 value} ended by index
// -1; the last character ends the file exactly.
constexpr uint32_t k_model_magic = 0x0EF71821;
constexpr uint32_t k_model_version = 1;
constexpr size_t k_model_head = 12, k_model_text = 16, k_model_node = 8;
constexpr size_t k_model_least_character = k_model_text + 4 + k_model_node;

uint32_t u32_at(const unsigned char* p) {
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

// Why the model bytes cannot be used, or null when Zinnia may read them.
const char* model_bytes_problem(const unsigned char* p, size_t size) {
    if (size < k_model_head) return "shorter than its header";
    if ((u32_at(p) ^ k_model_magic) != size) return "its header does not match its size (cut, grown or not a model)";
    if (u32_at(p + 4) != k_model_version) return "of another version";
    const uint32_t count = u32_at(p + 8);
    if (count == 0) return "holds no characters";
    if (count > (size - k_model_head) / k_model_least_character) return "its character count runs past its end";
    size_t at = k_model_head;
    for (uint32_t i = 0; i < count; ++i) {
        if (size - at < k_model_least_character) return "a character runs past its end";
        at += k_model_text + 4;
        for (;;) {
            if (size - at < k_model_node) return "a character's features run past its end";
            const bool last = u32_at(p + at) == 0xFFFFFFFFu;
            at += k_model_node;
            if (last) break;
        }
    }
    return at == size ? nullptr : "bytes follow its last character";
}

// Why the model file cannot be used, or null.
const char* model_file_problem(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return "cannot be opened";
    struct stat st {};
    const char* problem = nullptr;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        problem = "is not a file";
    } else if (st.st_size < static_cast<off_t>(k_model_head)) {
        problem = "shorter than its header";
    } else if (static_cast<uint64_t>(st.st_size) > UINT32_MAX) {
        problem = "larger than a model can be";
    } else {
        const auto size = static_cast<size_t>(st.st_size);
        void* map = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
        if (map == MAP_FAILED) {
            problem = "cannot be read";
        } else {
            problem = model_bytes_problem(static_cast<const unsigned char*>(map), size);
            ::munmap(map, size);
        }
    }
    ::close(fd);
    return problem;
}

// The recogniser and its character over the model at path, or false (a
// missing model silently: the package is optional; an unusable one with a
// line on stderr).
bool open_recogniser(const std::string& path, hwr_work* w) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return false;
    const char* problem = model_file_problem(path);
    if (!problem) {
        try {
            w->recogniser = zinnia_recognizer_new();
            if (w->recogniser && zinnia_recognizer_open(w->recogniser, path.c_str()))
                w->character = zinnia_character_new();
        } catch (...) {}
        if (w->character) return true;
        problem = "Zinnia cannot open it";
    }
    if (w->recogniser) zinnia_recognizer_destroy(w->recogniser);
    w->recogniser = nullptr;
    std::fprintf(stderr, "BrenvoraRWRH: the handwriting model %s is not usable: %s; handwriting recognises nothing\n",
                 path.c_str(), problem);
    return false;
}

// The first code point of a UTF-8 text when it is one BMP character, else 0.
char16_t bmp_code(const char* s) {
    const auto* u = reinterpret_cast<const unsigned char*>(s);
    if (!u || !u[0]) return 0;
    if (u[0] < 0x80) return u[1] ? 0 : u[0];
    if ((u[0] & 0xE0) == 0xC0 && (u[1] & 0xC0) == 0x80 && !u[2])
        return static_cast<char16_t>((u[0] & 0x1F) << 6 | (u[1] & 0x3F));
    if ((u[0] & 0xF0) == 0xE0 && (u[1] & 0xC0) == 0x80 && (u[2] & 0xC0) == 0x80 && !u[3]) {
        const unsigned c = (u[0] & 0x0Fu) << 12 | (u[1] & 0x3Fu) << 6 | (u[2] & 0x3Fu);
        return c >= 0x800 && (c < 0xD800 || c > 0xDFFF) ? static_cast<char16_t>(c) : 0;
    }
    return 0;
}

bool stroke_end(const gvm_hwr_point& p) { return p.x == GVM_HWR_STROKE_END || p.x == GVM_HWR_INK_END; }

}  // namespace

extern "C" {

__attribute__((visibility("default"))) int32_t GetRAMSize() { return static_cast<int32_t>(sizeof(hwr_work)); }

__attribute__((visibility("default"))) int32_t HWRInitialize(void* work, int32_t, int32_t, int32_t) {
    if (!work) return -1;
    auto* w = static_cast<hwr_work*>(work);
    std::memset(w, 0, sizeof *w);
    w->magic = k_magic;
    return open_recogniser(model_path(), w) ? 0 : 1;
}

__attribute__((visibility("default"))) int32_t HWRRelease(void* work) {
    hwr_work* w = work_of(work);
    if (!w) return -1;
    if (w->character) zinnia_character_destroy(w->character);
    if (w->recogniser) zinnia_recognizer_destroy(w->recogniser);
    std::memset(w, 0, sizeof *w);
    return 0;
}

// One stroke, thinned: a point within GVM_HWR_THIN_PIXELS of the last kept
// one on both axes is dropped; at most GVM_HWR_STROKE_POINTS are kept.
__attribute__((visibility("default"))) const gvm_hwr_point* POS(void* work, const gvm_hwr_point* stroke) {
    hwr_work* w = work_of(work);
    if (!w || !stroke || stroke_end(stroke[0])) return nullptr;
    int kept = 0;
    for (int i = 0; i < GVM_HWR_MAX_INK_POINTS && !stroke_end(stroke[i]) && kept < GVM_HWR_STROKE_POINTS; ++i) {
        const gvm_hwr_point p = stroke[i];
        if (kept > 0 && std::abs(p.x - w->stroke[kept - 1].x) <= GVM_HWR_THIN_PIXELS &&
            std::abs(p.y - w->stroke[kept - 1].y) <= GVM_HWR_THIN_PIXELS)
            continue;
        w->stroke[kept++] = p;
    }
    w->stroke[kept] = {GVM_HWR_STROKE_END, GVM_HWR_STROKE_END};
    return w->stroke;
}

// The ink is centred in a square of its bounding box's larger side plus a
// quarter, the frame the model's characters were written in.
__attribute__((visibility("default"))) const int16_t* SUB(void* work, int32_t, int32_t max, const gvm_hwr_point* ink) {
    hwr_work* w = work_of(work);
    if (!w) return nullptr;
    w->answer[0] = 0;
    if (!ink || !w->recogniser || max <= 0) return w->answer;
    int n = 0;
    int min_x = INT32_MAX, min_y = INT32_MAX, max_x = INT32_MIN, max_y = INT32_MIN;
    for (; n < GVM_HWR_MAX_INK_POINTS; ++n) {
        const gvm_hwr_point p = ink[n];
        if (p.x == GVM_HWR_INK_END && p.y == GVM_HWR_INK_END) break;
        if (p.x == GVM_HWR_STROKE_END) continue;
        min_x = std::min<int>(min_x, p.x), max_x = std::max<int>(max_x, p.x);
        min_y = std::min<int>(min_y, p.y), max_y = std::max<int>(max_y, p.y);
    }
    if (min_x > max_x) return w->answer;
    const int w_ink = max_x - min_x, h_ink = max_y - min_y;
    const int side = std::max(1, std::max(w_ink, h_ink) * 5 / 4);
    const int dx = (side - w_ink) / 2 - min_x, dy = (side - h_ink) / 2 - min_y;
    // Zinnia allocates as it adds and classifies: what it throws ends this
    // answer, empty, and never leaves the library.
    try {
        zinnia_character_clear(w->character);
        zinnia_character_set_width(w->character, static_cast<size_t>(side));
        zinnia_character_set_height(w->character, static_cast<size_t>(side));
        size_t stroke = 0;
        bool open = false;
        for (int i = 0; i < n; ++i) {
            if (ink[i].x == GVM_HWR_STROKE_END) {
                stroke += open ? 1 : 0;
                open = false;
                continue;
            }
            zinnia_character_add(w->character, stroke, ink[i].x + dx, ink[i].y + dy);
            open = true;
        }
        const size_t want = static_cast<size_t>(std::min(max, GVM_HWR_MAX_ANSWER));
        zinnia_result_t* result = zinnia_recognizer_classify(w->recogniser, w->character, want);
        if (!result) return w->answer;
        int count = 0;
        for (size_t i = 0; i < zinnia_result_size(result) && count < static_cast<int>(want); ++i)
            if (const char16_t c = bmp_code(zinnia_result_value(result, i)))
                w->answer[1 + count++] = static_cast<int16_t>(c);
        zinnia_result_destroy(result);
        w->answer[0] = static_cast<int16_t>(count);
    } catch (...) {
        w->answer[0] = 0;
    }
    return w->answer;
}

}  // extern "C"
