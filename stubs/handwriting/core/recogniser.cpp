// The handwriting recogniser "BrenvoraRWRH.dll" over Zinnia and the
// Simplified Chinese model of tegaki-zinnia-simplified-chinese (the 6763
// GB 2312 characters; no Latin letters or digits).
//
// The model is looked for beside the library, else where the package puts
// it; GVM_HWR_MODEL names another file instead (tests name a missing one).
// Without a model SUB answers no candidates.  The work memory holds the
// recogniser's handles and both answer buffers, so that what POS and SUB
// return points into it.
#include <dlfcn.h>
#include <zinnia.h>

#include <algorithm>
#include <cstdint>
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
    zinnia_recognizer_t* r = zinnia_recognizer_new();
    if (r && zinnia_recognizer_open(r, model_path().c_str())) {
        w->recogniser = r;
        w->character = zinnia_character_new();
    } else if (r) {
        zinnia_recognizer_destroy(r);
    }
    return w->recogniser ? 0 : 1;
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
    return w->answer;
}

}  // extern "C"
