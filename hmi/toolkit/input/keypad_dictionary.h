#pragma once
// Text-input support of the keypad and the name lists: the keypad
// dictionary "tatotblx.pak" (the characters that follow the first one to
// three characters of the place names of a district), the five-stroke
// table, multi-tap of the eight letter keys and pinyin-initial filtering of
// the address book, the district list and search results.
//
// User-interface thread only.  The file layout is in dictionary_format.h.
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "engine/base/sys_port.h"

struct gvm_input_event;

// Result codes of opening the dictionary.
constexpr int GVM_DICT_OPENED = 0;
constexpr int GVM_DICT_MISSING = -1;
constexpr int GVM_DICT_NO_MEMORY = -2;
constexpr int GVM_DICT_BAD_TAG = -3;
// Cut or damaged: an entry count, a block's header or index, or the stroke
// section that the file cannot hold (the file is closed, nothing listed).
constexpr int GVM_DICT_DAMAGED = -4;
// The open's code in words.
const char* gvm_hmi_dictionary_problem(int code);

// Opens the dictionary file (and its five-stroke table); a dictionary
// already open is closed first.
int gvm_hmi_open_input_dictionary(const char* path);
// The same over a file image in memory (copied), for tools and tests.
int gvm_hmi_open_input_dictionary_image(const uint8_t* data, size_t size);
// The same over a file of the host the caller opened (taken over: closed
// with the dictionary, also on failure), read in pieces as the program reads
// its own: for tools, whatever the file's size.
int gvm_hmi_open_input_dictionary_stream(FILE* file);
void gvm_hmi_close_input_dictionary();
// Selects the entry of a district code for the lookups below: the address
// of the entry's byte 4 (its district name), or null.
const uint8_t* gvm_hmi_select_dictionary_entry(int32_t key);
// The characters that follow a prefix of 1 to 3 characters in the selected
// district's names, most frequent first for one character.  Writes at most
// capacity - 1 of them and a terminator; *out_count gets how many there
// are.  Returns the number written.
int gvm_hmi_dictionary_following(const char16_t* prefix, int capacity, char16_t* output, int* out_count);
// One following character of a one-character prefix with the number of
// names behind it; the tools print them.
struct gvm_dict_item {
    char16_t character;
    uint16_t count;
};
// As gvm_hmi_dictionary_following for one character, with the counts.
int gvm_hmi_dictionary_following_items(char16_t first, gvm_dict_item* items, int capacity, int* out_count);

// The GB 2312 characters whose first strokes are the sequence (1 to 5 of
// "hijkl"): the first of *count characters laid one after another, or null
// with *count 0.  The table comes with the dictionary file.
const char16_t* gvm_hmi_stroke_lookup(const char* strokes, int* count);
// The notice of the five-stroke table's source (UTF-8), empty without one.
const char* gvm_hmi_stroke_table_notice();

// Multi-tap (gvm_hmi_is_multitap_key, gvm_hmi_multitap_key in
// text_input.h): the window procedure's dispatch, through which the erase
// event of a repeated press goes.  Null: the erase event is dropped.
using gvm_multitap_dispatch = int (*)(gvm_input_event* ev);
void gvm_hmi_set_multitap_dispatch(gvm_multitap_dispatch dispatch);
void gvm_hmi_reset_multitap();
constexpr uint16_t GVM_KEY_ERASE = GVM_KEY_INDEX_BACKSPACE;
constexpr uint32_t GVM_MULTITAP_WINDOW_MS = 1100;

// Pinyin initials.  A filter of ASCII letters matches the initials of a run
// of neighbouring characters; any other filter is a substring.
int gvm_hmi_match_name_filter(const char16_t* name, const char16_t* filter);
// The same over a name field of at most max_units units.
int gvm_hmi_match_name_field(const char16_t* name, size_t max_units, const char16_t* filter);

// The address book the filter reads: user point records of 216 bytes (the
// name, 20 units, at byte 8; the i16 group at byte 54).  The shell installs
// the source; without one the address book is empty.
struct gvm_address_book_view {
    const uint8_t* records;
    int count;
};
using gvm_address_book_source = gvm_address_book_view (*)();
void gvm_hmi_set_address_book_source(gvm_address_book_source source);
constexpr size_t GVM_ADDR_RECORD_SIZE = 216;
constexpr size_t GVM_ADDR_NAME_AT = 8;
constexpr size_t GVM_ADDR_NAME_UNITS = 20;
constexpr size_t GVM_ADDR_GROUP_AT = 54;
constexpr int GVM_ADDR_FILTER_MAX = 2000;
// Group -1: every group.  Returns the number of entries that pass.
int gvm_hmi_filter_address_book(int group, const char16_t* filter);
int gvm_hmi_address_filter_entry(int i);  // address-book index, -1 free or outside
int gvm_hmi_address_filter_group();

// The district name list of the calling screen: records of 22 units.
constexpr size_t GVM_DISTRICT_NAME_UNITS = 22;
constexpr int GVM_DISTRICT_FILTER_MAX = 200;
void gvm_hmi_set_district_names(const char16_t* names, uint32_t count);
int gvm_hmi_filter_districts(const char16_t* filter);
int gvm_hmi_district_filter_entry(int i);  // district index, -1 free or outside

// Search result records of 96 bytes, the name (40 units) at byte 16: the
// passing ones move to the front in their order; returns their number.
constexpr size_t GVM_RESULT_RECORD_SIZE = 96;
constexpr size_t GVM_RESULT_NAME_AT = 16;
constexpr size_t GVM_RESULT_NAME_UNITS = 40;
int gvm_hmi_filter_result_records(const char16_t* filter, uint8_t* records, int count);
