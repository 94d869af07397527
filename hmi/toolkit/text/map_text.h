#pragma once
// Texts of the map data set as the screens show them.
#include <cstddef>
#include <cstdint>

// A text of the map data set (in the data set's text encoding,
// GVM_MDB_TEXT_* of engine/mapdb/dataset/map_dataset.h) into a cleared
// UTF-16 buffer of `capacity` units, cut to fit; UTF-8 texts are taken up to
// 256 characters.  Returns dst.
char16_t* gvm_hmi_map_text_to_wide(const void* map_text, char16_t* dst, size_t capacity);
// The same, GBK for every encoding but GVM_MDB_TEXT_UTF16.
char16_t* gvm_hmi_map_text_copy(const void* map_text, char16_t* dst, size_t capacity);
// Both with the encoding given rather than asked of the map data set.
char16_t* gvm_hmi_map_text_to_wide_as(int32_t encoding, const void* map_text, char16_t* dst, size_t capacity);
char16_t* gvm_hmi_map_text_copy_as(int32_t encoding, const void* map_text, char16_t* dst, size_t capacity);
