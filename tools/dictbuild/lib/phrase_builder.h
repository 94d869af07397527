#pragma once
// Writes "Phrase2.dat", the association library's data (layout in
// stubs/phrase/core/phrase_file.h), from a rime word list: for each
// leading character the second characters of the words of two or more
// characters that start with it, by falling summed weight.
#include <cstdint>
#include <string>
#include <vector>

// Where Debian's rime-data-pinyin-simp installs its word list.
inline constexpr char DICTBUILD_PHRASE_SOURCE[] = "/usr/share/rime-data/pinyin_simp.dict.yaml";

struct dictbuild_phrase_stats {
    size_t words = 0;    // words of two or more characters read
    size_t leading = 0;  // leading characters written
};

// The file image from the text of a rime dictionary ("word TAB code TAB
// weight" lines after the "..." line; a missing weight counts 1).  Words
// with characters outside the BMP are passed over.  False with the line's
// number in *error for a malformed weight.
bool dictbuild_write_phrases(const std::string& yaml, std::vector<uint8_t>* out, dictbuild_phrase_stats* stats,
                             std::string* error);
// Reads the word list at `source` and writes the file at `out_path`.
bool dictbuild_write_phrase_file(const std::string& source, const std::string& out_path, dictbuild_phrase_stats* stats,
                                 std::string* error);
