// Fuzzes the keypad dictionary reader: each input either is a dictionary
// file itself or patches a valid one (4-byte items: 24-bit position, new
// byte); the file is opened from memory, every entry it names is selected
// and prefixes taken from the input are looked up, with stroke lookups.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "hmi/toolkit/input/dictionary_format.h"
#include "hmi/toolkit/input/keypad_dictionary.h"
#include "tools/dictbuild/lib/dict_builder.h"

namespace {

std::vector<uint8_t> g_good;
const char16_t k_letters[] = u"北京西站南山区大学路中关村";

std::vector<uint8_t> build_good() {
    std::vector<dictbuild_district> districts;
    uint32_t seed = 7;
    for (int d = 0; d < 3; ++d) {
        dictbuild_district dist{d == 1 ? -5 : 440300 + d, u"区", {u"区"}};
        for (int n = 0; n < 80; ++n) {
            std::u16string name;
            for (int i = 0; i < 2 + n % 5; ++i) {
                seed = seed * 1103515245 + 12345;
                name += k_letters[(seed >> 16) % 12];
            }
            dist.places.push_back(name);
        }
        districts.push_back(dist);
    }
    dictbuild_strokes strokes;
    strokes.groups = {{"h", {u'一'}}, {"hh", {u'二'}}, {"jk", {u'八', u'人'}}, {"llllh", {u'乙'}}};
    strokes.notice = "fuzz";
    std::vector<uint8_t> image;
    std::string error;
    dictbuild_write(districts, &strokes, &image, &error);
    return image;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (g_good.empty()) g_good = build_good();
    if (size < 1) return 0;
    std::vector<uint8_t> file;
    size_t used = 1;
    if (data[0] & 1) {
        file.assign(data + 1, data + size);
        used = size;
    } else {
        file = g_good;
        size_t items = std::min<size_t>((size - 1) / 4, data[0] >> 1);
        for (size_t i = 0; i < items; ++i, used += 4) {
            const uint8_t* p = data + used;
            file[(p[0] | p[1] << 8 | p[2] << 16) % file.size()] = p[3];
        }
    }
    if (gvm_hmi_open_input_dictionary_image(file.data(), file.size()) != GVM_DICT_OPENED) return 0;
    uint32_t count = file.size() >= 12 ? gvm_get_u32(file.data() + GVM_DICT_ENTRY_COUNT_AT) : 0;
    for (uint32_t e = 0; e < count && e < 8; ++e) {
        size_t at = GVM_DICT_HEADER_SIZE + e * GVM_DICT_ENTRY_SIZE;
        if (at + 4 > file.size()) break;
        if (!gvm_hmi_select_dictionary_entry(static_cast<int32_t>(gvm_get_u32(file.data() + at)))) continue;
        char16_t out[64];
        int n = 0;
        for (char16_t a : {u'北', u'京', u'西'}) {
            gvm_hmi_dictionary_following(std::u16string{a}.c_str(), 64, out, &n);
            for (char16_t b : {u'京', u'站', u'山'}) {
                gvm_hmi_dictionary_following(std::u16string{a, b}.c_str(), 64, out, &n);
                gvm_hmi_dictionary_following(std::u16string{a, b, u'大'}.c_str(), 64, out, &n);
            }
        }
        for (size_t i = used; i + 6 <= size && i < used + 60; i += 6) {
            const char16_t prefix[4] = {static_cast<char16_t>(data[i] | data[i + 1] << 8),
                                        static_cast<char16_t>(data[i + 2] | data[i + 3] << 8),
                                        static_cast<char16_t>(data[i + 4] | data[i + 5] << 8), 0};
            gvm_hmi_dictionary_following(prefix, 2 + data[i] % 40, out, &n);
        }
    }
    int strokes = 0;
    for (const char* s : {"h", "hh", "jk", "l", "llllh"}) gvm_hmi_stroke_lookup(s, &strokes);
    gvm_hmi_close_input_dictionary();
    return 0;
}
