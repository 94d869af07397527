#pragma once
// Presets of a steps file: what the parameter folder holds before a start.
// The runner starts the program once beforehand, puts each preset into the
// records the program loaded, and saves them with the program's own
// parameter writers; the start that follows reads them back.
//
//   preset setting NAME VALUE              a field of the settings record
//   preset setting NAME[I] VALUE           element I (from 0) of an array field
//   preset nav NAME VALUE                  a field of the navigation state
//   preset route-point SLOT X Y NAME       start, dest, via1..via10, avoid1..avoid11
//   preset history KIND X Y NAME           a destination history entry after those there (S, P or G)
//   preset user-point X Y GROUP NAME       one address-book entry
//   preset user-points N                   N entries "Point 1".."Point N" by the map centre
//   preset group NAME                      an address group after those there
//   preset place I X Y NAME                frequent place I (1-4)
//   preset track NAME X Y [X Y]...         a stored history track
//   preset recording NAME X Y [X Y]...     the track being recorded
//   preset trip SX SY START DX DY DEST     a saved route "START--DEST"
//
// NAME at the end of a line is the rest of the line (words joined by one
// blank); other names are one word.  Names hold at most 19 characters
// (a history entry's 18).  A text field's VALUE is its characters.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace screens {

// A named field of a stored record, by the record's member name (or, for a
// 4-bit field of a word, the name the settings pages give it).
struct preset_field {
    const char* name;
    size_t offset;
    int size;  // bytes of one element: 1, 2 or 4
    bool is_signed;
    int count = 1;      // elements; NAME[I] names one of an array
    int shift = 0;      // a field of bits: its lowest bit in the element
    int bits = 0;       // its width; 0 the whole element
    bool text = false;  // characters: VALUE is the text, zero-padded
};
const std::vector<preset_field>& preset_setting_fields();
const std::vector<preset_field>& preset_nav_fields();

// The field NAME or NAME[I] of a table and the element's index; null when
// there is none (with *why).
const preset_field* find_preset_field(const std::vector<preset_field>& fields, const std::string& name, int* index,
                                      std::string* why);
// An element's value in a record image (a text field: its first byte).
int64_t preset_field_value(const uint8_t* record, const preset_field& f, int index);
// VALUE (already checked) put into the record image.
void put_preset_field(uint8_t* record, const preset_field& f, int index, const std::string& value);

// The preset kinds (the first word after `preset`).
const std::vector<std::string>& preset_kinds();

// True when the words (kind first) make a preset; else false with *why.
bool check_preset(const std::vector<std::string>& words, std::string* why);

}  // namespace screens
