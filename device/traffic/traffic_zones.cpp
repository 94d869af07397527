// The zone selection by the car's and the map centre's districts, the file
// list that names the zone's location file, and the name lists.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "device/traffic/traffic_file_list.h"
#include "device/traffic/traffic_module.h"
#include "device/traffic/traffic_overlay.h"
#include "engine/base/app_context.h"
#include "engine/mapdb/places/districts.h"
#include "platform/platform.h"

namespace {

// Turns positions into a zone and a zone into an open location file. gvm_tmc_select_zone writes
// the zone id and its list index into the zone table; gvm_tmc_read_file_list reads both words
// back, matches the provider and zone ids against the parsed list and opens the file their joined
// names give. The name lists walk the zone table and the snapshot's descriptors. They hand names
// out through one buffer in the module's record, so a returned name lasts only until the next one
// is fetched.
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

// A decimal number of at most 32 bits at text[*at]; *at moves past it.
bool read_number(const char* text, size_t length, size_t* at, uint32_t* value) {
    uint64_t v = 0;
    size_t i = *at;
    while (i < length && is_digit(text[i])) {
        v = v * 10 + static_cast<uint64_t>(text[i] - '0');
        // Testing after each digit keeps v far below the 64-bit limit: 4294967295 passes,
        // 4294967296 fails.
        if (v > UINT32_MAX) return false;
        ++i;
    }
    // At least one digit is required; on failure neither the position nor the value is changed.
    if (i == *at) return false;
    *at = i;
    *value = static_cast<uint32_t>(v);
    return true;
}

uint8_t* entry_of(uint8_t* t, int32_t index) {
    return t + GVM_TMC_ZT_AT_ENTRIES + static_cast<uint32_t>(index) * GVM_TMC_ZONE_ENTRY_SIZE;
}

int32_t zone_index_of(uint8_t* t, uint32_t zone) {
    // A stored count above the table's room is cut, so the loop stays inside the entries.
    const uint32_t count = std::min<uint32_t>(gvm_get_u32(t + GVM_TMC_ZT_AT_ZONE_COUNT), GVM_TMC_MAX_ZONES);
    for (uint32_t i = 0; i < count; ++i)
        if (gvm_get_u32(entry_of(t, static_cast<int32_t>(i)) + GVM_TMC_ZE_AT_ZONE) == zone)
            return static_cast<int32_t>(i);
    return -1;
}

// Opens a program path through the platform, a host path as it stands.
FILE* open_text(const std::string& path) {
    return plat_is_host_path(path.c_str()) ? std::fopen(path.c_str(), "rb") : plat_fopen(path.c_str(), "rb");
}

// A terminated copy of a 64-byte name field.
const char* name_copy(const uint8_t* field) {
    gvm_tmc_download_module& g = gvm_tmc_download_state();
    // The field may use all 64 bytes without a terminator; the buffer has one byte more for it.
    std::memcpy(g.name, field, GVM_TMC_NAME_SIZE);
    g.name[GVM_TMC_NAME_SIZE] = 0;
    return g.name;
}

// The n-th descriptor of a group, or null.
const uint8_t* group_descriptor(uint32_t group, int32_t n) {
    const int32_t count = gvm_tmc_get_record_count();
    for (int32_t i = 0; i < count; ++i) {
        const uint8_t* r = nullptr;
        if (gvm_tmc_get_record(i, &r) != 0 || !r) return nullptr;
        if (gvm_get_u32(r + GVM_TMC_DESC_AT_GROUP) != group) continue;
        // n counts down on records of the group only: with n = 2, two matches are passed over and
        // the third is returned.
        if (n-- == 0) return r;
    }
    return nullptr;
}

// The descriptor name list's entry of an id: the first descriptor with it.
const uint8_t* named_descriptor(uint32_t id) {
    const int32_t count = gvm_tmc_get_record_count();
    for (int32_t i = 0; i < count; ++i) {
        const uint8_t* r = nullptr;
        if (gvm_tmc_get_record(i, &r) == 0 && r && gvm_get_u32(r + GVM_TMC_DESC_AT_ID) == id) return r;
    }
    return nullptr;
}

}  // namespace

bool gvm_tmc_list_name_ok(const char* name, size_t length) {
    if (!name || length < 1 || length > GVM_TMC_LIST_NAME_MAX) return false;
    for (size_t i = 0; i < length; ++i) {
        const char c = name[i];
        // These names become part of a file path, and this set lets neither a dot nor a path
        // separator into it.
        if (!is_digit(c) && !(c >= 'A' && c <= 'Z') && !(c >= 'a' && c <= 'z') && c != '_' && c != '-') return false;
    }
    return true;
}

bool gvm_tmc_parse_file_list(const char* text, size_t length, gvm_tmc_file_list* out) {
    if (!out) return false;
    *out = {};
    // The output is already emptied here and entries gather in a local list, so a failure leaves
    // an empty list and not a half-filled one.
    if (!text || length > GVM_TMC_FILE_LIST_MAX) return false;
    const char* hash = static_cast<const char*>(std::memchr(text, '#', length));
    if (!hash) return false;
    // Text before the first # is ignored. In "filelist#1 2" the count of providers is 1, one
    // separating character is skipped, and the count of zones is 2.
    size_t at = static_cast<size_t>(hash - text) + 1;
    uint32_t providers = 0, zones = 0;
    if (!read_number(text, length, &at, &providers) || at >= length) return false;
    ++at;
    if (!read_number(text, length, &at, &zones)) return false;
    // Bounding both counts first keeps their sum from wrapping and limits the loop.
    if (providers > GVM_TMC_FILE_LIST_ENTRIES || zones > GVM_TMC_FILE_LIST_ENTRIES) return false;
    gvm_tmc_file_list list;
    for (uint32_t k = 0; k < providers + zones; ++k) {
        const void* next = std::memchr(text + at, '#', length - at);
        if (!next) return false;
        // Searching for the next # skips line ends and whatever else follows a name.
        at = static_cast<size_t>(static_cast<const char*>(next) - text) + 1;
        gvm_tmc_list_entry e{};
        if (!read_number(text, length, &at, &e.id) || at >= length) return false;
        const size_t start = ++at;
        while (at < length && !is_blank(text[at])) ++at;
        // A line that ends right after its id gives an empty name, which is refused here.
        if (!gvm_tmc_list_name_ok(text + start, at - start)) return false;
        e.name.assign(text + start, at - start);
        (k < providers ? list.providers : list.zones).push_back(std::move(e));
    }
    *out = std::move(list);
    return true;
}

// Writes the form the parser reads back: provider 3 "ab" and zone 5 "cd" give the lines
// "filelist#1 1", "#3 ab" and "#5 cd". Names and counts are not checked here.
std::string gvm_tmc_format_file_list(const gvm_tmc_file_list& list) {
    std::string text =
        "filelist#" + std::to_string(list.providers.size()) + " " + std::to_string(list.zones.size()) + "\r\n";
    for (const auto* part : {&list.providers, &list.zones})
        for (const gvm_tmc_list_entry& e : *part) text += "#" + std::to_string(e.id) + " " + e.name + "\r\n";
    return text;
}

int32_t gvm_tmc_zone_at(int32_t x, int32_t y) {
    int32_t code = -1, zone = -1;
    if (gvm_mdb_district_at_point(x, y, &code) != 0 || code < 0) return -1;
    // An ancestor of 0 counts as no zone, so callers get a positive id or -1.
    if (gvm_mdb_district_ancestor(static_cast<uint32_t>(code), 2, &zone) < 0 || zone <= 0) return -1;
    return zone;
}

int32_t gvm_tmc_select_zone() {
    uint8_t* t = gvm_tmc_zone_table();
    gvm_app_context* ctx = gvm_sys_app_context();
    // Working without a fix, the zone is the one chosen in the list.
    if (!t || !ctx || gvm_tmc_download_state().works_without_fix) return -1;
    const int32_t a = ctx->car ? gvm_tmc_zone_at(ctx->car->x, ctx->car->y) : -1;
    const int32_t b = gvm_tmc_download_state().centre_rule && ctx->settings
                          ? gvm_tmc_zone_at(ctx->settings->map_centre_x, ctx->settings->map_centre_y)
                          : -1;
    if (a < 0) return -1;  // neither, or the map centre's alone
    const uint32_t before = gvm_get_u32(t + GVM_TMC_ZT_AT_ZONE);
    uint32_t zone = static_cast<uint32_t>(a);
    if (b >= 0) {
        // The map centre's zone wins over the car's only when the table lists it. With the car in
        // zone 7 and the centre in 9, the result is 9 if listed, else 7.
        const int32_t i = zone_index_of(t, static_cast<uint32_t>(b));
        if (i >= 0) {
            zone = static_cast<uint32_t>(b);
            gvm_put_u32(t + GVM_TMC_ZT_AT_ZONE_INDEX, static_cast<uint32_t>(i));
        }
    }
    gvm_put_u32(t + GVM_TMC_ZT_AT_ZONE, zone);
    const auto index = static_cast<int32_t>(gvm_get_u32(t + GVM_TMC_ZT_AT_ZONE_INDEX));
    // An index that already fits the zone is kept, so with duplicate entries the chosen one stays;
    // otherwise the first match is looked up.
    const bool carries =
        index >= 0 && index < GVM_TMC_MAX_ZONES && gvm_get_u32(entry_of(t, index) + GVM_TMC_ZE_AT_ZONE) == zone;
    if (!carries) {
        const int32_t i = zone_index_of(t, zone);
        if (i >= 0) gvm_put_u32(t + GVM_TMC_ZT_AT_ZONE_INDEX, static_cast<uint32_t>(i));
    }
    // Only a change of the id counts; a corrected index alone answers 0.
    return zone != before ? 1 : 0;
}

int32_t gvm_tmc_read_file_list() {
    uint8_t* t = gvm_tmc_zone_table();
    gvm_app_context* ctx = gvm_sys_app_context();
    if (!t || !ctx) return -1;
    const auto index = static_cast<int32_t>(gvm_get_u32(t + GVM_TMC_ZT_AT_ZONE_INDEX));
    const uint32_t zone = gvm_get_u32(t + GVM_TMC_ZT_AT_ZONE);
    if (index < 0 || index >= GVM_TMC_MAX_ZONES || static_cast<int32_t>(zone) <= 0) return -1;
    const uint32_t provider = gvm_get_u32(entry_of(t, index) + GVM_TMC_ZE_AT_PROVIDER);
    const std::string folder(ctx->data_folder, strnlen(ctx->data_folder, sizeof ctx->data_folder));
    // The program's paths use its own separator; a host folder (tests,
    // tools) keeps the host's.
    const char sep = plat_is_host_path(folder.c_str()) ? '/' : '\\';
    const std::string list_folder = folder + sep + GVM_TMC_FOLDER_NAME + sep;
    const std::string list_path = list_folder + GVM_TMC_FILE_LIST_NAME;
    FILE* f = open_text(list_path);
    if (!f) return gvm_tmc_open_location_file(ctx, list_path.c_str()) == 0 ? 0 : -1;
    // One byte over the limit, so a longer file reads as too long and the parser refuses it
    // instead of taking a cut list.
    std::string text(GVM_TMC_FILE_LIST_MAX + 1, '\0');
    const size_t n = std::fread(text.data(), 1, text.size(), f);
    std::fclose(f);
    gvm_tmc_file_list list;
    if (!gvm_tmc_parse_file_list(text.data(), n, &list)) return -1;
    const gvm_tmc_list_entry* p = nullptr;
    const gvm_tmc_list_entry* z = nullptr;
    for (const gvm_tmc_list_entry& e : list.providers)
        if (e.id == provider) {
            p = &e;
            break;
        }
    for (const gvm_tmc_list_entry& e : list.zones)
        if (e.id == zone) {
            z = &e;
            break;
        }
    if (!p || !z) return -1;
    // The names join with nothing between them: provider "ab" and zone "cd" name the file "abcd".
    const std::string path = list_folder + p->name + z->name;
    if (path.size() >= GVM_TMC_HTTP_NAME_SIZE) return -1;
    return gvm_tmc_open_location_file(ctx, path.c_str()) == 0 ? 0 : -1;
}

int32_t gvm_tmc_area_count() {
    const uint8_t* t = gvm_tmc_zone_table();
    return t ? static_cast<int32_t>(std::min<uint32_t>(gvm_get_u32(t + GVM_TMC_ZT_AT_ZONE_COUNT), GVM_TMC_MAX_ZONES))
             : 0;
}

int32_t gvm_tmc_area_entry(int32_t index, uint32_t* id, const char** name) {
    uint8_t* t = gvm_tmc_zone_table();
    if (!t || index < 0 || index >= gvm_tmc_area_count()) return -1;
    const uint8_t* e = entry_of(t, index);
    if (id) *id = gvm_get_u32(e + GVM_TMC_ZE_AT_ZONE);
    // Without a name pointer the shared name buffer stays untouched.
    if (name) *name = name_copy(e + GVM_TMC_ZE_AT_NAME);
    return 0;
}

// Asks for match 0, 1, 2 and so on until none is left. Each call scans from the first record
// again, so the work grows with matches times records.
int32_t gvm_tmc_count_area_records(uint32_t group) {
    int32_t n = 0;
    while (group_descriptor(group, n)) ++n;
    return n;
}

// Takes two lookups: the n-th descriptor of the group gives an id, and the first descriptor with
// that id, in whatever group, gives the name. Null when the group has no n-th record.
const char* gvm_tmc_area_record_name(uint32_t group, int32_t n) {
    const uint8_t* d = group_descriptor(group, n);
    const uint8_t* named = d ? named_descriptor(gvm_get_u32(d + GVM_TMC_DESC_AT_ID)) : nullptr;
    return named ? name_copy(named + GVM_TMC_DESC_AT_NAME) : nullptr;
}

// Follows the same two lookups as the name, so equal arguments describe the same record; 0 when
// there is none.
uint32_t gvm_tmc_area_record_id(uint32_t group, int32_t n) {
    const uint8_t* d = group_descriptor(group, n);
    const uint8_t* named = d ? named_descriptor(gvm_get_u32(d + GVM_TMC_DESC_AT_ID)) : nullptr;
    return named ? gvm_get_u32(named + GVM_TMC_DESC_AT_ID) : 0;
}
