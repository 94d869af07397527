// Bus and metro stations of the search city: the point-data packages of its
// station cities, their names classed by their endings, and the rows they
// add to the search result list.
#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>

#include "engine/mapdb/places/point_data.h"
#include "engine/mapdb/search/district_search.h"
#include "hmi/screens/map/map_cursor.h"
#include "hmi/screens/screen_hooks.h"
#include "hmi/screens/search/search_frontend.h"
#include "hmi/toolkit/input/keypad_dictionary.h"
#include "hmi/toolkit/text/string_utils.h"

namespace {

// The cities that keep their own stations: the four province-level
// cities and the two special regions.
constexpr uint32_t k_own_station_cities[] = {10000, 20000, 30000, 40000, 852000, 853000};

// A name counts as a bus station when it ends in one of these. 公交场站 and 公交场 are both listed
// because a name with the first ending does not end in the second.
constexpr const char16_t* k_bus_endings[] = {u"公交站",     u"公交客运站", u"公交中心站", u"公交基地", u"公交接驳站",
                                             u"公交枢纽站", u"公交调度站", u"公交首末站", u"公交场站", u"公交场"};
constexpr const char16_t* k_metro_endings[] = {u"地铁站", u"轻轨站"};
constexpr char16_t k_not_a_station[] = u"虚拟";

// Shared by the functions below and refilled by each gvm_hmi_station_city_list call. Only the
// first g_city_count entries are meaningful.
std::array<gvm_district_info, GVM_STATION_CITIES> g_cities{};
int32_t g_city_count = 0;

// Asked about the search city itself and about its parent, so a district directly under 10000 also
// passes.
bool own_station_city(uint32_t code) {
    return std::find(std::begin(k_own_station_cities), std::end(k_own_station_cities), code) !=
           std::end(k_own_station_cities);
}

const gvm_mdb_context* points() { return gvm_hmi_screens_ptdata_context(); }

// When the district lookup fails, the entry is built from the code alone. That is enough for the
// package lookup, which uses nothing else.
void set_single_city(uint32_t code) {
    gvm_district_info info{};
    if (gvm_mdb_district_info(code, &info) != 0) info = gvm_district_info{code, 0, 0, 0, {}, 0};
    info.name[std::size(info.name) - 1] = 0;
    g_cities[0] = info;
    g_city_count = 1;
}

// A null or empty filter lets every name through, so an empty search text lists whole packages.
bool passes_filter(const char16_t* name, const char16_t* filter) {
    return !filter || !filter[0] || gvm_hmi_match_name_filter(name, filter);
}

// A kind that is neither bus nor metro accepts every name.
bool in_class(uint32_t kind, const char16_t* name) {
    if (kind == GVM_KIND_BUS) return gvm_hmi_is_bus_station_name(name) != 0;
    if (kind == GVM_KIND_METRO) return gvm_hmi_is_metro_station_name(name) != 0;
    return true;
}

// A point's 44-byte name record into a 32-unit name field, ended.
bool read_name(int32_t point, char16_t* name, size_t units) {
    // Read as bytes and copied into place afterwards. The name is cleared before the read, so a
    // failed read leaves it empty.
    uint8_t record[GVM_MDB_PT_NAME_SIZE] = {};
    std::fill(name, name + units, u'\0');
    if (gvm_mdb_pt_read_record(point, record, sizeof record) != 0) return false;
    // The 44 bytes hold 22 units, and the last one is given up for the zero: a 32-unit field gets
    // min(31, 21) = 21 units.
    const size_t n = std::min(units - 1, sizeof record / sizeof(char16_t) - 1);
    std::memcpy(name, record, n * sizeof(char16_t));
    name[n] = 0;
    return true;
}

}  // namespace

// The package is opened first because a point number only has meaning inside its own package. On
// -1 the record is untouched. On success only x, y and the name change, so the id and district of
// a station row stay as they were.
int gvm_hmi_read_point_item(gvm_srch_result* record, int32_t point, int32_t package) {
    if (!record || gvm_hmi_screens_open_ptdata_package(package) != 0) return -1;
    gvm_mdb_pt_result work{};
    if (gvm_mdb_pt_read_point(point, &work) != 0) return -1;
    record->x = work.x;
    record->y = work.y;
    read_name(point, record->name, std::size(record->name));
    return 0;
}

// Returns the position of the first package with this id. No context, no match and a package whose
// info cannot be read all give -1, the last one ending the scan early.
int32_t gvm_hmi_find_ptdata_package(uint32_t id) {
    const gvm_mdb_context* c = points();
    const int32_t count = c ? gvm_mdb_pt_package_count(c) : 0;
    for (int32_t n = 0; n < count; ++n) {
        gvm_mdb_pt_package p{};
        if (gvm_mdb_pt_package_info(c, n, &p) != 0) return -1;
        if (p.id == id) return n;
    }
    return -1;
}

// Rebuilds g_cities from the current search city and returns how many entries are valid. A level 1
// district gives its cities, level 2 gives itself, level 3 gives its parent, and other levels give
// nothing.
int32_t gvm_hmi_station_city_list() {
    g_cities.fill(gvm_district_info{});
    g_city_count = 0;
    const uint32_t s = gvm_hmi_get_search_city();
    gvm_district_info own{};
    const bool known = gvm_mdb_district_info(s, &own) == 0;
    // Tested before the level, so that 10000, for example, stands for itself and is not expanded
    // into the districts below it.
    if (own_station_city(s) || (known && own_station_city(own.parent))) {
        set_single_city(s);
        return g_city_count;
    }
    if (!known) return 0;
    switch (own.level) {
        case 1: {
            // Goes in as the room in g_cities and comes back as the number of entries. A non-zero
            // result empties the list only when that number is also below 1.
            int32_t n = GVM_STATION_CITIES;
            if (gvm_srch_districts_by_name(static_cast<int32_t>(s), nullptr, 0, 0, &n, g_cities.data()) != 0 && n < 1)
                n = 0;
            g_city_count = std::clamp(n, 0, GVM_STATION_CITIES);
            break;
        }
        case 2:
            set_single_city(s);
            break;
        case 3:
            set_single_city(own.parent);
            break;
        default:
            break;
    }
    return g_city_count;
}

// Call gvm_hmi_station_city_list first. The pointer stays the same, but the entries behind it
// change with the next call.
const gvm_district_info* gvm_hmi_station_cities() { return g_cities.data(); }

// Rebuilds the shared city list as a side effect and stops at the first city that has a point-data
// package.
int gvm_hmi_stations_available() {
    const int32_t n = gvm_hmi_station_city_list();
    for (int32_t i = 0; i < n; ++i)
        if (gvm_hmi_find_ptdata_package(g_cities[i].code) >= 0) return 1;
    return 0;
}

// Appends the stations of each city after the rows already there. With count 12 and 5 matches in
// the first city, rows 12 to 16 are filled and the next city starts at 17. An unknown search city,
// or one of level 3 or deeper, returns the count unchanged.
int32_t gvm_hmi_add_station_results(uint32_t kind, const char16_t* text, int32_t count) {
    const int32_t cities = gvm_hmi_station_city_list();
    gvm_district_info own{};
    if (gvm_mdb_district_info(gvm_hmi_get_search_city(), &own) != 0 || own.level >= 3) return count;
    // A failed search may pass -1 on as its count, and the rows must start at 0.
    count = std::max(count, 0);
    for (int32_t i = 0; i < cities && count < GVM_SEARCH_RESULTS; ++i)
        count = gvm_hmi_collect_stations(kind, text, count, g_cities[i].code);
    return std::min(count, GVM_SEARCH_RESULTS);
}

// Returns the new row count, or the clamped old one when the city has no package that opens.
// Result and locator at the same index belong together, so both are written before the count moves
// on.
int32_t gvm_hmi_collect_stations(uint32_t kind, const char16_t* text, int32_t count, uint32_t city) {
    int32_t n = std::clamp(count, 0, GVM_SEARCH_RESULTS);
    const int32_t package = gvm_hmi_find_ptdata_package(city);
    if (package < 0 || gvm_hmi_screens_open_ptdata_package(package) != 0) return n;
    const gvm_mdb_context* c = points();
    const int32_t records = c ? gvm_mdb_pt_record_count(c) : 0;
    gvm_srch_result* list = gvm_hmi_search_results();
    gvm_item_locator* locators = gvm_hmi_item_locators();
    for (int32_t r = 0; r < records && n < GVM_SEARCH_RESULTS; ++r) {
        gvm_srch_result slot{};
        if (!read_name(r, slot.name, std::size(slot.name))) continue;
        if (!passes_filter(slot.name, text) || !in_class(kind, slot.name)) continue;
        // Only the name is read here. The id tells gvm_hmi_search_row_text to fetch the
        // coordinates through the locator when the row is shown.
        slot.id = GVM_STATION_RESULT_ID;
        slot.district = 0xFFFFFFFFu;
        list[n] = slot;
        locators[n] = {package, r};
        ++n;
    }
    return n;
}

// The capacity is in char16_t units, one of them kept for the zero: a capacity of 10 takes at most
// 9 units of the name. A row outside the list gives an empty text.
const char16_t* gvm_hmi_search_row_text(int32_t i, char16_t* buffer, int32_t capacity) {
    if (!buffer || capacity < 1) return buffer;
    buffer[0] = 0;
    if (i < 0 || i >= GVM_SEARCH_RESULTS) return buffer;
    gvm_srch_result& r = gvm_hmi_search_results()[i];
    const size_t units = std::min<size_t>(static_cast<size_t>(capacity) - 1, std::size(r.name));
    size_t n = 0;
    for (; n < units && r.name[n]; ++n) buffer[n] = r.name[n];
    buffer[n] = 0;
    // A station row still has x and y at 0 from collecting. They must be loaded before the
    // district is looked up at that point.
    if (r.id == GVM_STATION_RESULT_ID) {
        const gvm_item_locator at = gvm_hmi_item_locators()[i];
        gvm_hmi_read_point_item(&r, static_cast<int16_t>(at.point), static_cast<int16_t>(at.package));
    }
    return gvm_hmi_append_district_at_point(r.x, r.y, buffer, capacity);
}

int gvm_hmi_is_bus_station_name(const char16_t* name) {
    if (!name) return 0;
    const auto length = static_cast<int32_t>(gvm_hmi_wcslen(name));
    // Checked before the endings, so a name with this word anywhere in it is refused even if it
    // ends in 公交站.
    if (gvm_hmi_wcs_contains_from(k_not_a_station, name, length, 0)) return 0;
    for (const char16_t* ending : k_bus_endings)
        if (gvm_hmi_text_ends_with(name, ending)) return 1;
    return 0;
}

// Only the ending decides here. The word that rules out a bus station is not looked for.
int gvm_hmi_is_metro_station_name(const char16_t* name) {
    for (const char16_t* ending : k_metro_endings)
        if (gvm_hmi_text_ends_with(name, ending)) return 1;
    return 0;
}
