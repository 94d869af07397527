// "Phrase2.dat" from a rime word list (see phrase_builder.h).
#include "tools/dictbuild/lib/phrase_builder.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

#include "engine/base/byte_order.h"
#include "engine/base/text/text_encoding.h"
#include "stubs/phrase/core/phrase_file.h"
#include "tools/dictbuild/lib/dict_builder.h"

namespace {

// Turns the text of a rime word list into the image of the association file and writes it out.
// Each line's word is cut to its first two UTF-16 units, and its weight is added to a nested
// ordered map keyed by those units. Once all lines are read, the map is flattened into index
// records and one shared character table, which follow the header and the notice. The file-level
// call reads the source whole, passes it through the text-level one and hands the image to the
// dictionary builder's file writer.
constexpr char k_notice[] =
    "Associations derived from pinyin_simp.dict.yaml of rime-data-pinyin-simp (Apache-2.0; "
    "derived from the Android PinyinIME word list).";

// The UTF-16 form of a UTF-8 word; empty when it holds a character outside
// the BMP or is not UTF-8.
std::u16string bmp_word(const std::string& word) {
    // UTF-8 never decodes to more UTF-16 units than it has bytes, so one unit per byte and a
    // terminator is enough.
    std::vector<char16_t> units(word.size() + 1);
    gvm_sys_utf8_to_utf16(word.c_str(), units.size(), units.data());
    std::u16string w = units.data();
    // One surrogate empties the whole word, which the caller then drops as too short; otherwise
    // half a pair could become a leading or following character.
    for (char16_t c : w)
        if (c >= 0xD800 && c <= 0xDFFF) return {};
    return w;
}

void put16(std::vector<uint8_t>* out, uint16_t v) {
    uint8_t b[2];
    gvm_put_u16(b, v);
    out->insert(out->end(), b, b + 2);
}
void put32(std::vector<uint8_t>* out, uint32_t v) {
    uint8_t b[4];
    gvm_put_u32(b, v);
    out->insert(out->end(), b, b + 4);
}

}  // namespace

bool dictbuild_write_phrases(const std::string& yaml, std::vector<uint8_t>* out, dictbuild_phrase_stats* stats,
                             std::string* error) {
    std::map<char16_t, std::map<char16_t, uint64_t>> weights;
    dictbuild_phrase_stats s;
    std::istringstream in(yaml);
    std::string line;
    // A text with no "..." at the start of a line has no preamble, so its first line is already
    // read as a word.
    bool body = yaml.find("\n...") == std::string::npos && yaml.rfind("...", 0) != 0;
    for (size_t number = 1; std::getline(in, line); ++number) {
        // The carriage return must go first: it would spoil the comparison with "..." and the
        // digit check of the weight.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!body) {
            body = line == "...";
            continue;
        }
        if (line.empty() || line[0] == '#') continue;
        const size_t tab = line.find('\t');
        const std::u16string word = bmp_word(line.substr(0, tab));
        uint64_t weight = 1;
        if (tab != std::string::npos) {
            const size_t tab2 = line.find('\t', tab + 1);
            if (tab2 != std::string::npos) {
                const std::string w = line.substr(tab2 + 1);
                // Twelve digits at most keep std::stoull within 64 bits. The check comes before
                // the length test below, so a bad weight on a one-character word also ends the
                // run.
                if (w.empty() || w.size() > 12 || w.find_first_not_of("0123456789") != std::string::npos) {
                    *error = "line " + std::to_string(number) + ": weight \"" + w + "\" is not a number";
                    return false;
                }
                weight = std::stoull(w);
            }
        }
        if (word.size() < 2) continue;
        ++s.words;
        // Words with the same first two characters share one sum: AB with 5 and ABC with 3 give B
        // the weight 8 after A.
        weights[word[0]][word[1]] += weight;
    }
    std::vector<uint8_t> index, chars;
    uint32_t char_count = 0;
    for (const auto& [lead, next] : weights) {
        std::vector<std::pair<char16_t, uint64_t>> list(next.begin(), next.end());
        // The map yields characters in code order and the sort is stable, so equal weights stay in
        // code order and the output is repeatable. Sorting before the cut keeps the heaviest.
        std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
        if (list.size() > GVM_PHRASE_KEPT_FOLLOWING) list.resize(GVM_PHRASE_KEPT_FOLLOWING);
        put16(&index, lead);
        put16(&index, static_cast<uint16_t>(list.size()));
        // Start of this list in the character table, counted in characters. Lists of 3 and 2 start
        // at 0 and 3, and the total of 5 goes into the header.
        put32(&index, char_count);
        for (const auto& item : list) put16(&chars, item.first);
        char_count += static_cast<uint32_t>(list.size());
    }
    s.leading = weights.size();
    // The caller's buffer is replaced only after every line has parsed; a malformed weight leaves
    // it as it was.
    out->clear();
    for (int i = 0; i < 4; ++i) out->push_back(static_cast<uint8_t>(GVM_PHRASE_MAGIC[i]));
    put16(out, GVM_PHRASE_VERSION);
    put16(out, static_cast<uint16_t>(std::strlen(k_notice)));
    put32(out, static_cast<uint32_t>(weights.size()));
    put32(out, char_count);
    out->insert(out->end(), k_notice, k_notice + std::strlen(k_notice));
    out->insert(out->end(), index.begin(), index.end());
    out->insert(out->end(), chars.begin(), chars.end());
    if (stats) *stats = s;
    return true;
}

bool dictbuild_write_phrase_file(const std::string& source, const std::string& out_path, dictbuild_phrase_stats* stats,
                                 std::string* error) {
    std::ifstream f(source, std::ios::binary);
    if (!f) {
        *error = "cannot read " + source + " (Debian package rime-data-pinyin-simp)";
        return false;
    }
    std::ostringstream text;
    text << f.rdbuf();
    std::vector<uint8_t> image;
    if (!dictbuild_write_phrases(text.str(), &image, stats, error)) {
        *error = source + ": " + *error;
        return false;
    }
    return dictbuild_write_file(image, out_path, error);
}
