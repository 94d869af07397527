#pragma once
// Writes system configuration files (layout and scrambler in
// shell/params/config_file.h) from a readable description:
//
//   # a comment; blank lines are skipped
//   count 191            the header's field count (191 when not given)
//   6 5                  field 6 holds the text "5"
//   62 "沐岚航"           a quoted value keeps its blanks; \" \\ \xNN escapes
//   4 "COM1:"
//
// One line per field: its number (0..249) and its value up to the end of the
// line.  Values are UTF-8 and are stored as GBK; at most 79 bytes a field.
#include <array>
#include <string>
#include <vector>

#include "shell/params/config_file.h"

struct configbuild_description {
    int count = GVM_CONFIG_FIELD_COUNT;
    std::array<std::string, GVM_CONFIG_MAX_FIELDS> fields;  // GBK bytes
};

// Parses the description; false with the line and reason in *error.
bool configbuild_parse(const std::string& text, configbuild_description* out, std::string* error);
// Sets one field from a UTF-8 value; false when it does not fit 79 bytes.
bool configbuild_set(configbuild_description* d, int field, const std::string& utf8_value);
// The whole file image: header and scrambled text.
std::vector<uint8_t> configbuild_image(const configbuild_description& d);
// Writes the image to a host path; false with the reason in *error.
bool configbuild_write(const configbuild_description& d, const std::string& path, std::string* error);

// A working description for a resolution id: the demo device's settings
// (landscape, 4 MB map buffer, the desktop keys).
configbuild_description configbuild_default(int resolution_id);

// One file per resolution folder under `dir`: "RES_%dx%d_H/NaviConfig.dll"
// (larger side first) for every resolution id with a fixed size, each made
// from `base` with field 6 set to that id.  Returns the folders written.
bool configbuild_write_resolution_set(const configbuild_description& base, const std::string& dir,
                                      std::vector<std::string>* written, std::string* error);
