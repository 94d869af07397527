#pragma once
// The map plug-in file "NAVIPLUGIN.BRV" of the data folder, little-endian:
// a 2448-byte header (the province count at 44, then 200 ascending district
// codes, 200 record counts and 200 file offsets of the provinces' first
// records) and the provinces' records of 140 bytes (x and y in map units,
// 92 bytes not read, a UTF-16 name of at most 20 units).  Shared with the
// data builder that writes it.
#include <cstddef>
#include <cstdint>

constexpr const char* GVM_PLUGIN_FILE = "NAVIPLUGIN.BRV";
constexpr size_t GVM_PLUGIN_HEADER_SIZE = 2448;
constexpr size_t GVM_PLUGIN_COUNT_AT = 44;
constexpr size_t GVM_PLUGIN_CODES_AT = 48;
constexpr size_t GVM_PLUGIN_COUNTS_AT = 848;
constexpr size_t GVM_PLUGIN_OFFSETS_AT = 1648;
constexpr uint32_t GVM_PLUGIN_PROVINCES = 200;
constexpr size_t GVM_PLUGIN_RECORD_SIZE = 140;
constexpr size_t GVM_PLUGIN_NAME_AT = 100;
constexpr size_t GVM_PLUGIN_NAME_UNITS = 20;
// The records of one province held in memory (the first ones of a larger
// province).
constexpr uint32_t GVM_PLUGIN_RECORDS = 200;
