#pragma once
// The five-stroke table in memory, loaded from the stroke section of the
// keypad dictionary file (see dictionary_format.h); the lookup is
// gvm_hmi_stroke_lookup in keypad_dictionary.h.
#include <cstdint>
#include <span>

// Takes a stroke section whole; a section that is not sound (records out of
// order, groups that do not tile the characters) leaves no table.
bool gvm_hmi_stroke_table_load(std::span<const uint8_t> section);
void gvm_hmi_stroke_table_unload();
