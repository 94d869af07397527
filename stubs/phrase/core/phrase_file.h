#pragma once
// "Phrase2.dat", the association library's data: for each leading
// character the characters that follow it in common words, most common
// first.  One reader for the library, the tools and the tests; the builder
// is navi-dictbuild --phrases.
//
// Layout (little-endian):
//   header, 16 bytes: "PHR2", u16 version 1, u16 notice bytes N,
//                     u32 entry count E, u32 character count C
//   N bytes: the notice of the word list's source (UTF-8)
//   E entries of 8 bytes, leading characters strictly ascending:
//                     u16 leading character, u16 count, u32 first
//   C UTF-16 units: the following characters; entry e owns units
//                     [first, first + count)
#include <cstddef>
#include <cstdint>
#include <string_view>

inline constexpr char GVM_PHRASE_MAGIC[] = "PHR2";
constexpr uint16_t GVM_PHRASE_VERSION = 1;
constexpr size_t GVM_PHRASE_HEADER_SIZE = 16;
constexpr size_t GVM_PHRASE_ENTRY_SIZE = 8;
// What the builder keeps of one leading character: the program asks for 50
// units with the terminator.
constexpr int GVM_PHRASE_KEPT_FOLLOWING = 49;
// The library reads no file larger than this.
constexpr size_t GVM_PHRASE_FILE_MAX = 16u << 20;

struct gvm_phrase_file {
    const uint8_t* entries = nullptr;
    const uint8_t* characters = nullptr;
    uint32_t entry_count = 0;
    uint32_t character_count = 0;
    std::string_view notice;
};

// Checks a whole file image (the view points into it): false for anything
// cut, out of order or pointing outside.
bool gvm_phrase_file_open(const uint8_t* data, size_t size, gvm_phrase_file* file);
// The characters following `lead`: at most capacity - 1 and a 0 written;
// returns how many (0 for a capacity below 1 or an unknown character).
int gvm_phrase_file_following(const gvm_phrase_file& file, char16_t lead, char16_t* output, int capacity);
