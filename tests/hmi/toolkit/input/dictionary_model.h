#pragma once
// Random districts of place names over a small alphabet (so that starts
// repeat), and a brute-force model of what the keypad dictionary must
// answer for a prefix.
#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "hmi/toolkit/input/keypad_dictionary.h"
#include "tools/dictbuild/lib/dict_builder.h"

namespace dict_test {

inline std::u16string alphabet() {
    std::u16string a;
    for (char16_t c = 0x5317; a.size() < 9; c = static_cast<char16_t>(c + 7)) a += c;
    return a;
}

inline std::vector<dictbuild_district> random_districts(uint32_t seed, int districts = 4, int names = 150) {
    std::mt19937 rng(seed);
    const std::u16string letters = alphabet();
    std::vector<dictbuild_district> out;
    for (int d = 0; d < districts; ++d) {
        dictbuild_district dist;
        dist.code = d % 2 ? -1000 * (d + 1) : 440300 + d;  // signed keys on both sides of 0
        dist.name = u"区" + std::u16string(1, static_cast<char16_t>(u'0' + d));
        dist.places.push_back(dist.name);
        for (int n = 0; n < names; ++n) {
            std::u16string name;
            size_t length = 1 + rng() % 6;
            while (name.size() < length) name += letters[rng() % letters.size()];
            dist.places.push_back(name);
        }
        out.push_back(dist);
    }
    // In file order: the builder sorts the entries by their signed key.
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.code < b.code; });
    return out;
}

// What the dictionary of one district answers for a prefix.
inline std::u16string model_following(const dictbuild_district& d, const std::u16string& prefix) {
    std::set<std::u16string> starts;  // distinct first three characters
    std::set<char16_t> found;
    for (const std::u16string& name : d.places) {
        if (name.size() < 3) continue;
        starts.insert(name.substr(0, 3));
        if (prefix.size() == 3 && name.size() >= 4 && name.compare(0, 3, prefix) == 0) found.insert(name[3]);
    }
    if (prefix.size() == 3) return starts.count(prefix) ? std::u16string(found.begin(), found.end()) : u"";
    if (prefix.size() == 2) {
        std::u16string out;
        for (const std::u16string& s : starts)
            if (s.compare(0, 2, prefix) == 0) out += s[2];
        return out;
    }
    std::map<char16_t, int> count;
    for (const std::u16string& s : starts)
        if (s[0] == prefix[0]) count[s[1]]++;
    std::vector<std::pair<char16_t, int>> items(count.begin(), count.end());
    std::stable_sort(items.begin(), items.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    std::u16string out;
    for (const auto& item : items) out += item.first;
    return out;
}

// Every prefix of one to three characters of the alphabet.
inline std::vector<std::u16string> all_prefixes() {
    const std::u16string letters = alphabet();
    std::vector<std::u16string> out;
    for (char16_t a : letters) {
        out.push_back({a});
        for (char16_t b : letters) {
            out.push_back({a, b});
            for (char16_t c : letters) out.push_back({a, b, c});
        }
    }
    return out;
}

// The dictionary's answer with room for everything.
inline std::u16string following(const std::u16string& prefix, int* count = nullptr) {
    char16_t out[1024];
    int n = 0;
    int written = gvm_hmi_dictionary_following(prefix.c_str(), 1024, out, &n);
    if (count) *count = n;
    return std::u16string(out, static_cast<size_t>(written));
}

inline std::vector<uint8_t> image_of(const std::vector<dictbuild_district>& districts,
                                     const dictbuild_strokes* strokes = nullptr) {
    std::vector<uint8_t> image;
    std::string error;
    if (!dictbuild_write(districts, strokes, &image, &error)) image.clear();
    return image;
}

}  // namespace dict_test
