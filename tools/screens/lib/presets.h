#pragma once
// Presets of a steps file: what the parameter folder holds before a start.
// The runner starts the program once beforehand, puts each preset into the
// records the program loaded, and saves them with the program's own
// parameter writers; the start that follows reads them back.
//
//   preset setting NAME VALUE              a field of the settings record
//   preset nav NAME VALUE                  a field of the navigation state
//   preset route-point SLOT X Y NAME       start, dest, via1..via10, avoid1..avoid10
//   preset user-point X Y GROUP NAME       one address-book entry
//   preset user-points N                   N entries "Point 1".."Point N" by the map centre
//   preset group NAME                      an address group after those there
//   preset place I X Y NAME                frequent place I (1-4)
//   preset track NAME X Y [X Y]...         a stored history track
//   preset trip SX SY START DX DY DEST     a saved route "START--DEST"
//
// NAME at the end of a line is the rest of the line (words joined by one
// blank); other names are one word.  Names hold at most 19 characters.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace screens {

// A named field of a stored record.
struct preset_field {
    const char* name;
    size_t offset;
    int size;  // bytes: 1, 2 or 4
    bool is_signed;
};
const std::vector<preset_field>& preset_setting_fields();
const std::vector<preset_field>& preset_nav_fields();

// The preset kinds (the first word after `preset`).
const std::vector<std::string>& preset_kinds();

// True when the words (kind first) make a preset; else false with *why.
bool check_preset(const std::vector<std::string>& words, std::string* why);

}  // namespace screens
