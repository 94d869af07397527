#pragma once
// Puts a preset (presets.h) into the records of the running program and
// saves it with the program's own parameter writers.
#include <string>
#include <vector>

namespace screens {

// The words of a preset that check_preset accepted; false with *why when
// the records are missing, a table is full or a save failed.
bool write_preset(const std::vector<std::string>& words, std::string* why);

}  // namespace screens
