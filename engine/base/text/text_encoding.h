#pragma once
#include <cstddef>
#include <cstdint>

#include "engine/base/text/encoding_tables.h"

// Text in the program comes in three encodings: GBK in files and the
// program's own tables, UTF-16 on screen, and UTF-8 from a few outside
// sources.  All conversions work on zero-terminated strings, never fail
// and never allocate: undecodable GBK becomes '?', characters GBK cannot
// hold are dropped, and capacity limits cut the result short (still
// terminated).

// GBK to UTF-16.  dst must hold one character per source byte plus the
// terminator.  A lead byte whose next byte is not a second byte (0x40..0xFE
// without 0x7F), and a 0xFF byte, decode as one '?' and leave the next byte
// to be read on its own.  Returns dst.
char16_t* gvm_sys_gbk_to_utf16(const char* src, char16_t* dst);

// UTF-16 to GBK: U+4E00..U+9FA5 as two bytes, anything below 0x100 as
// one byte, everything else left out.  dst must hold two bytes per
// source character plus the terminator.  Returns dst.
char* gvm_sys_utf16_to_gbk(const char16_t* src, char* dst);

// UTF-16 to UTF-8, each unit on its own (a surrogate takes three bytes).
// capacity in bytes, terminator included; a character is written only
// when it fits together with the terminator.  Returns dst.
char* gvm_sys_utf16_to_utf8(const char16_t* src, size_t capacity, char* dst);

// UTF-8 to UTF-16; capacity in characters, terminator included.
// Returns dst.
char16_t* gvm_sys_utf8_to_utf16(const char* src, size_t capacity, char16_t* dst);

size_t gvm_sys_wcslen(const char16_t* text);
char16_t* gvm_sys_wcscpy(char16_t* dst, const char16_t* src);
char16_t* gvm_sys_wcscat(char16_t* dst, const char16_t* src);

// First occurrence of the zero-terminated pattern (its first 32 bytes)
// in text[start .. length - 1]; -1 when there is none or the pattern is
// empty.
int32_t gvm_sys_kmp_find(const char* pattern, const char* text, int32_t length, int32_t start);

// Value paired with code in a table sorted by key, or 0.
char16_t gvm_sys_lookup_char_pair(char16_t code, const gvm_char_pair* table, int32_t count);
char16_t gvm_sys_traditional_of(char16_t code);
char16_t gvm_sys_simplified_of(char16_t code);

// In-place conversion of a zero-terminated UTF-16 string; returns the
// number of characters replaced.
int32_t gvm_sys_simplified_to_traditional(char16_t* text);
int32_t gvm_sys_traditional_to_simplified(char16_t* text);
