#pragma once
// The traffic file list "TMC\filelist.brv" in the data folder: which
// location file serves a provider's zone.  The one description of its text,
// shared by the download (traffic_zones.cpp) and the data builder.
//
//   anything up to the first '#', then the provider count P, one separating
//   character and the zone count Z; then P provider entries and Z zone
//   entries, each introduced by '#': the decimal id, one separating
//   character, the name up to the next blank (or the end).
//
// The location file of (provider, zone) is the list's folder joined with
// the provider's name and the zone's name, so a name must be 1 to 32
// letters, digits, '_' or '-'.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr const char* GVM_TMC_FILE_LIST_NAME = "filelist.brv";
constexpr const char* GVM_TMC_FOLDER_NAME = "TMC";
constexpr size_t GVM_TMC_FILE_LIST_MAX = 65536;      // longer lists are refused
constexpr uint32_t GVM_TMC_FILE_LIST_ENTRIES = 100;  // providers, and zones
constexpr size_t GVM_TMC_LIST_NAME_MAX = 32;

struct gvm_tmc_list_entry {
    uint32_t id;
    std::string name;
};
struct gvm_tmc_file_list {
    std::vector<gvm_tmc_list_entry> providers;
    std::vector<gvm_tmc_list_entry> zones;
};

// A name fit for a path: 1 to 32 letters, digits, '_' or '-'.
bool gvm_tmc_list_name_ok(const char* name, size_t length);
// Reads a list within its text; false (out cleared) for a list that is
// cut, malformed, has more than 100 providers or zones, an id beyond 32
// bits or a name unfit for a path.
bool gvm_tmc_parse_file_list(const char* text, size_t length, gvm_tmc_file_list* out);
// The list's text for the builder.
std::string gvm_tmc_format_file_list(const gvm_tmc_file_list& list);
