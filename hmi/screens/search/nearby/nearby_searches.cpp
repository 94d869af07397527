// The nearby searches: the POIs of a category within the settings' range of
// the centre, nearest first, into the nearby result array; the toilets and
// what stands in for them; bus and metro stations from the point-data
// package of the centre's city; the list of kinds present around the
// centre.
#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>
#include <string_view>

#include "engine/base/geometry/projections.h"
#include "engine/base/records/app_records.h"
#include "engine/base/text/text_encoding.h"
#include "engine/mapdb/dataset/map_dataset.h"
#include "engine/mapdb/places/point_data.h"
#include "engine/mapdb/search/proximity.h"
#include "hmi/screens/map/location_text.h"
#include "hmi/screens/map/map_window.h"
#include "hmi/screens/screen_hooks.h"
#include "hmi/screens/search/nearby/nearby.h"
#include "hmi/toolkit/app_context.h"
#include "hmi/toolkit/config_values.h"
#include "hmi/toolkit/input/keypad_dictionary.h"
#include "hmi/toolkit/widgets/busy.h"

// A kind code found near the centre stays in the kind list only if it stands here. accepted()
// looks it up with a linear find, so the order of the codes does not matter. The entries that
// gvm_hmi_arrange_nearby_kinds() adds itself come after this test and need no place in the table.
const uint32_t GVM_NEARBY_ACCEPTED[GVM_NEARBY_ACCEPTED_KINDS] = {
    1101, 1102, 1103, 1104, 1105, 1106, 1107, 1108, 1109, 1110, 1201, 1202, 1210, 1305,
    1306, 1401, 1403, 1409, 1417, 1504, 1509, 1514, 1701, 1702, 1703, 1801, 1806, 1903,
    1905, 1919, 1920, 1921, 1922, 1923, 1954, 1955, 1956, 1957, 2004, 2101, 2308, 2407};

// Each row gives a kind and the most records it may add to a toilet search. The rows are served
// from the top, so an earlier kind takes its share of the result array first.
// gvm_hmi_arrange_nearby_kinds() walks the same table to decide on a toilet entry and relies on
// the toilet kind being first.
const gvm_toilet_limit GVM_TOILET_LIMITS[5] = {
    {GVM_KIND_TOILET, 60}, {GVM_KIND_FUEL, 40}, {GVM_KIND_SHOPPING, 40}, {GVM_KIND_VEHICLE_SERVICE, 50},
    {GVM_KIND_TOILET_SERVICE, 10}};

// Compared with the start of a POI name, so a branch name that follows the chain name still
// matches, while a chain name further inside does not.
const char16_t* const GVM_FAST_FOOD_CHAINS[7] = {u"麦当劳", u"肯德基", u"真功夫", u"面点王",
                                                 u"永和大王", u"回味鸡", u"必胜客"};

namespace {

// Indexed by the nearby_search_range setting, 0 to 5: a range of 2 searches within 2099. Anything
// outside the table gets k_radius_unknown.
constexpr int32_t k_radius_by_range[] = {500, 1099, 2099, 5099, 10099, 20099};
constexpr int32_t k_radius_unknown = 2000;
// Stations one search collects: what the shell's query buffer holds.
constexpr int32_t k_stations = 40;
// The class argument of gvm_mdb_pt_nearest(), which is not the same number as the kind code kept
// in current_kind.
constexpr int32_t k_bus_class = 1, k_metro_class = 2;

constexpr char16_t k_bus_entry[] = u"公交站点";
constexpr char16_t k_metro_entry[] = u"地铁站";
constexpr char16_t k_toilet_entry[] = u"公厕";
constexpr char16_t k_brand_entry[] = u"品牌汽车服务店";
constexpr char16_t k_games_map_name[] = u"奥运场馆";
constexpr char16_t k_games_shown_name[] = u"赛事场馆";

// Working memory shared by the searches, so none of them may run inside another. The toilet
// search, the station sort and the brand probe of the kind list all write to scratch from element
// 1 on, which is why it has one element more than records. What one of them leaves there is lost
// with the next.
struct search_state {
    std::array<gvm_srch_result, GVM_NEARBY_RESULTS> records{};
    // The restaurants of the toilet search before the chains are picked.
    std::array<gvm_srch_result, GVM_NEARBY_RESULTS + 1> scratch{};
    // Raw station hits, overwritten by the station search and also by the one-hit probe of
    // gvm_hmi_stations_near().
    std::array<gvm_mdb_pt_result, k_stations> stations{};
    int32_t kind_count = 0;
    uint32_t current_kind = 0;
    uint32_t kind_level = 0;
    // The POI text as typed, cut to the buffer; the upper-cased and converted forms are made
    // separately for each search.
    char16_t poi_filter[GVM_NEARBY_FILTER_UNITS] = {};
    char16_t kind_filter[GVM_NEARBY_FILTER_UNITS] = {};
};
search_state g{};
gvm_nearby_request g_request{};
gvm_nearby_results g_results{g.records.data(), 0, -1};

gvm_srch_result* result_array() { return gvm_hmi_nearby_result_array(); }

// The record and the list widget get the same clamped number, so the list cannot show rows beyond
// the array. A negative count becomes 0.
void set_count(int32_t n) {
    g_results.count = std::clamp(n, 0, GVM_NEARBY_RESULTS);
    gvm_hmi_nearby_list_set_count(g_results.count);
}

// One engine query appended at `at`: the number it found (0 on failure).
int32_t query(gvm_point c, int32_t kind_count, const uint32_t* kinds, const char16_t* keyword, int gbk,
              int32_t capacity, gvm_srch_result* at) {
    // The toilet search passes a room of 0 once the result array is full; the engine is then not
    // asked at all.
    if (capacity <= 0) return 0;
    // n goes in as the capacity and comes back as the number found.
    int32_t n = capacity;
    // A GBK keyword lies in the same buffer as bytes.
    if (gvm_srch_poi_nearby(c.x, c.y, gvm_hmi_nearby_radius(), kind_count, kinds, keyword,
                            gvm_hmi_keyword_match_mode(gbk), 1, &n, at) != 0)
        return 0;
    return std::clamp(n, 0, capacity);
}

// A match means that the whole chain name was used up. The units bound lets name fill its array
// without a terminator, and a shorter terminated name fails at its zero, which differs from the
// next chain character.
bool is_chain_prefix(const char16_t* name, int units, const char16_t* chain) {
    int i = 0;
    for (; chain[i]; ++i)
        if (i >= units || name[i] != chain[i]) return false;
    return true;
}

// The typed text back as UTF-16, upper-cased, for the station names.
void station_filter(const char16_t* text, char16_t* out, int units) {
    // Clearing all units first provides the terminator, since the loop below stops one unit early.
    std::fill(out, out + units, u'\0');
    for (int i = 0; text && i + 1 < units && text[i]; ++i)
        out[i] = text[i] >= u'a' && text[i] <= u'z' ? static_cast<char16_t>(text[i] - u'a' + u'A') : text[i];
}

// The entry is cleared before the name is copied, so name must not point into the entry itself.
// The code is passed by value and may come from it, as in the renaming at the end of
// gvm_hmi_arrange_nearby_kinds(). A long name is cut and keeps the last unit as its zero.
void set_kind(gvm_nearby_kind* e, const char16_t* name, uint32_t code) {
    *e = gvm_nearby_kind{};
    for (size_t i = 0; i + 1 < std::size(e->name) && name && name[i]; ++i) e->name[i] = name[i];
    e->code = code;
}

// Inserts an entry at `at` of the list of n entries, the last one dropped
// when the list is full: the new count.
int32_t insert_kind(int32_t n, int32_t at, const char16_t* name, uint32_t code) {
    gvm_nearby_kind* kinds = gvm_hmi_nearby_kinds();
    n = std::clamp(n, 0, GVM_NEARBY_KINDS);
    // An insert position past the end becomes an append, and in a full list the last slot.
    at = std::clamp(at, 0, std::min(n, GVM_NEARBY_KINDS - 1));
    // With 5 entries and at = 2, entries 2 to 4 move to 3 to 5 and the result is 6. In a full list
    // kept leaves out the last entry, so it is overwritten and the count stays the same.
    const int32_t kept = std::min(n, GVM_NEARBY_KINDS - 1);
    // Source and target overlap with the target higher up, so the copy has to run from the back.
    std::copy_backward(kinds + at, kinds + kept, kinds + kept + 1);
    set_kind(&kinds[at], name, code);
    return kept + 1;
}

bool accepted(uint32_t code) {
    return std::find(std::begin(GVM_NEARBY_ACCEPTED), std::end(GVM_NEARBY_ACCEPTED), code) !=
           std::end(GVM_NEARBY_ACCEPTED);
}

// The part of the kind list sorted by code starts after the featured and
// brand entries.
int32_t g_sorted_from = 0;

}  // namespace

// The array the searches fill: the shared result record put back on ours
// when it was pointed elsewhere.
gvm_srch_result* gvm_hmi_nearby_result_array() {
    g_results.records = g.records.data();
    return g_results.records;
}

gvm_nearby_request& gvm_hmi_nearby_request() { return g_request; }
gvm_nearby_results& gvm_hmi_nearby_results() { return g_results; }
int32_t& gvm_hmi_nearby_kind_count() { return g.kind_count; }
uint32_t& gvm_hmi_nearby_current_kind() { return g.current_kind; }
uint32_t& gvm_hmi_nearby_kind_level() { return g.kind_level; }
char16_t* gvm_hmi_nearby_poi_filter() { return g.poi_filter; }
char16_t* gvm_hmi_nearby_kind_filter() { return g.kind_filter; }

// Read from the settings at each call, so a changed range counts from the next search on. Without
// settings the range is -1 and the fallback radius applies.
int32_t gvm_hmi_nearby_radius() {
    const gvm_settings* s = gvm_hmi_get_settings();
    const int range = s ? s->nearby_search_range : -1;
    if (range < 0 || range >= static_cast<int>(std::size(k_radius_by_range))) return k_radius_unknown;
    return k_radius_by_range[range];
}

// Returns 1 when out holds GBK bytes and 0 when it holds UTF-16; the result must travel with the
// buffer, because the type of out does not tell which it is. out needs GVM_NEARBY_KEYWORD_UNITS
// units. Null text gives an empty buffer and 0, whereas an empty string counts as ASCII and gives
// 1.
int gvm_hmi_prepare_search_keyword(const char16_t* text, char16_t* out) {
    if (!out) return 0;
    std::fill(out, out + GVM_NEARBY_KEYWORD_UNITS, u'\0');
    if (!text) return 0;
    std::array<char16_t, GVM_NEARBY_KEYWORD_UNITS + 1> upper{};
    bool ascii = true;
    for (int i = 0; i < GVM_NEARBY_KEYWORD_UNITS && text[i]; ++i) {
        const char16_t c = text[i];
        upper[static_cast<size_t>(i)] = c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - u'a' + u'A') : c;
        // One character above 127 is enough to send the whole keyword as UTF-16.
        if (c > 127) ascii = false;
    }
    if (!ascii) {
        // One unit less than the buffer is copied, so the zero from the fill above ends the text.
        std::copy_n(upper.begin(), GVM_NEARBY_KEYWORD_UNITS - 1, out);
        return 0;
    }
    // ASCII goes out as the same bytes, one a character.
    std::array<char, GVM_NEARBY_KEYWORD_UNITS * 2> gbk{};
    // The loop may have filled this unit; the conversion needs a terminated string.
    upper[GVM_NEARBY_KEYWORD_UNITS - 1] = 0;
    gvm_sys_utf16_to_gbk(upper.data(), gbk.data());
    gbk.back() = 0;
    // "kfc" arrives as the bytes of "KFC", packed into the first one and a half units of out. The
    // last byte of out is left at zero.
    std::memcpy(out, gbk.data(), std::min(gbk.size(), GVM_NEARBY_KEYWORD_UNITS * sizeof(char16_t) - 1));
    return 1;
}

// The car's position while the map follows the car and a navigation state exists, otherwise the
// centre stored in the request.
gvm_point gvm_hmi_nearby_centre() {
    if (gvm_hmi_map_follows_car_flag() != 0)
        if (const gvm_nav_state* nav = gvm_hmi_get_nav_state()) return {nav->car.x, nav->car.y};
    return g_request.centre;
}

// Stores the text, then chooses the search by the request's toilet flag and the current kind. The
// flag is tested first, so with toilet set to 1 the current kind has no influence.
void gvm_hmi_nearby_poi_search(const char16_t* text) {
    std::fill(std::begin(g.poi_filter), std::end(g.poi_filter), u'\0');
    for (int i = 0; text && i < GVM_NEARBY_FILTER_UNITS - 1 && text[i]; ++i) g.poi_filter[i] = text[i];
    // Every return below has to hide the busy sign itself.
    gvm_hmi_show_busy();
    if (g_request.toilet == 1) {
        gvm_hmi_nearby_toilet_search(text);
        gvm_hmi_hide_busy();
        return;
    }
    const gvm_point c = gvm_hmi_nearby_centre();
    std::array<char16_t, GVM_NEARBY_KEYWORD_UNITS> keyword{};
    const int gbk = gvm_hmi_prepare_search_keyword(text, keyword.data());
    // One more than the brands, because the brand services put their own code at index 0 and the
    // brand codes after it.
    std::array<uint32_t, GVM_BRANDS + 1> kinds{};
    int32_t kind_count = 1;
    switch (g.current_kind) {
        case GVM_KIND_BRANDS:
            kind_count = gvm_hmi_copy_brand_codes(kinds.data(), 0);
            break;
        case GVM_KIND_BRAND_SERVICES:
            kinds[0] = GVM_KIND_BRAND_SERVICES;
            kind_count = 1 + gvm_hmi_copy_brand_codes(kinds.data(), 1);
            break;
        case GVM_KIND_FUEL:
            kinds[0] = GVM_KIND_FUEL;
            kinds[1] = GVM_KIND_GAS;
            kind_count = 2;
            break;
        // Stations come from the city's point data instead of the POI query. The raw text is
        // passed on, since the station search does its own upper-casing and has no use for the GBK
        // form.
        case GVM_KIND_BUS:
        case GVM_KIND_METRO:
            gvm_hmi_nearby_station_search(c.x, c.y, text);
            gvm_hmi_hide_busy();
            return;
        case GVM_KIND_TOILET:
            gvm_hmi_nearby_toilet_search(text);
            gvm_hmi_hide_busy();
            return;
        default:
            kinds[0] = g.current_kind;
            break;
    }
    // A failed query counts as 0, so the list is emptied instead of keeping the rows of the
    // previous search.
    set_count(query(c, kind_count, kinds.data(), keyword.data(), gbk, GVM_NEARBY_RESULTS, result_array()));
    gvm_hmi_hide_busy();
}

// Fills the result array kind by kind from the limit table, adds restaurants of the known chains
// while there is room, and sorts the mixture at the end. The limits act before the sort, so one
// kind cannot crowd out the others even where its places are nearer.
void gvm_hmi_nearby_toilet_search(const char16_t* text) {
    gvm_srch_result* out = result_array();
    int32_t count = 0;
    const gvm_point c = gvm_hmi_nearby_centre();
    std::array<char16_t, GVM_NEARBY_KEYWORD_UNITS> keyword{};
    const int gbk = gvm_hmi_prepare_search_keyword(text, keyword.data());
    for (const gvm_toilet_limit& t : GVM_TOILET_LIMITS) {
        const uint32_t fuel[] = {GVM_KIND_FUEL, GVM_KIND_GAS};
        // With 15 free records and a limit of 40, the room is 15.
        const int32_t room = std::min(t.limit, GVM_NEARBY_RESULTS - count);
        // Fuel and gas stations are asked for together and share the one limit of the fuel row.
        count += t.kind == GVM_KIND_FUEL ? query(c, 2, fuel, keyword.data(), gbk, room, out + count)
                                         : query(c, 1, &t.kind, keyword.data(), gbk, room, out + count);
    }
    const uint32_t restaurants = GVM_KIND_FAST_FOOD;
    // The restaurants go to scratch because the engine knows only their kind; the chains have to
    // be picked by name before anything enters the result array.
    const int32_t found = query(c, 1, &restaurants, keyword.data(), gbk, GVM_NEARBY_RESULTS, g.scratch.data() + 1);
    for (int32_t i = 0; i < found && count < GVM_NEARBY_RESULTS; ++i) {
        const gvm_srch_result& r = g.scratch[static_cast<size_t>(i) + 1];
        if (gvm_hmi_is_chain_restaurant(r.name, static_cast<int>(std::size(r.name)))) out[count++] = r;
    }
    // Each query appended its hits behind those of the kind before, so the array as a whole is not
    // yet in order of distance.
    gvm_hmi_sort_results_by_distance(out, count);
    set_count(count);
}

int gvm_hmi_is_chain_restaurant(const char16_t* name, int units) {
    if (!name) return 0;
    for (const char16_t* chain : GVM_FAST_FOOD_CHAINS)
        if (is_chain_prefix(name, units, chain)) return 1;
    return 0;
}

// Returns the package number, or -1 when the point has no city, the city has no package or the
// package does not open. It must succeed before gvm_mdb_pt_nearest() is called, as both station
// functions do.
int32_t gvm_hmi_open_city_ptdata(int32_t x, int32_t y) {
    int32_t mode = GVM_DISTRICT_CITY_MODE;
    const int32_t city = gvm_hmi_district_names_at_point(x, y, nullptr, nullptr, nullptr, &mode);
    if (city == -1) return -1;
    const int32_t package = gvm_hmi_find_ptdata_package(static_cast<uint32_t>(city));
    if (package < 0 || gvm_hmi_screens_open_ptdata_package(package) != 0) return -1;
    return package;
}

// Turns the point-data hits around x, y into ordinary result records, so that the list can treat
// stations like POIs. It then filters them by the typed text and sorts them. Without an open city
// package the list becomes empty.
void gvm_hmi_nearby_station_search(int32_t x, int32_t y, const char16_t* filter) {
    gvm_srch_result* out = result_array();
    if (gvm_hmi_open_city_ptdata(x, y) < 0) {
        set_count(0);
        return;
    }
    std::array<char16_t, GVM_NEARBY_FILTER_UNITS> typed{};
    station_filter(filter, typed.data(), GVM_NEARBY_FILTER_UNITS);
    const uint32_t kind = g.current_kind;
    const int32_t found =
        gvm_mdb_pt_nearest(x, y, gvm_hmi_nearby_radius(), nullptr, g.stations.data(), k_stations,
                           kind == GVM_KIND_METRO ? k_metro_class : k_bus_class);
    const int32_t n = std::clamp(found, 0, k_stations);
    for (int32_t i = 0; i < n; ++i) {
        const gvm_mdb_pt_result& p = g.stations[static_cast<size_t>(i)];
        gvm_srch_result r{};
        // The id holds the kind code, not the number of the station.
        r.id = kind;
        r.x = p.x;
        r.y = p.y;
        std::array<char16_t, GVM_MDB_PT_NAME_SIZE / 2> name{};
        // The size goes in as bytes, while the array counts units of two bytes. A station whose
        // record cannot be read stays in with its position and an empty name.
        if (gvm_mdb_pt_read_record(static_cast<int32_t>(p.number), name.data(), GVM_MDB_PT_NAME_SIZE) == 0) {
            name.back() = 0;
            std::copy(name.begin(), name.end(), r.name);
        }
        // The sort below depends on this field. It is measured from the x, y handed in, not from
        // gvm_hmi_nearby_centre().
        r.distance = gvm_geo_gk_distance_krasovsky(x, y, p.x, p.y);
        out[i] = r;
    }
    // The filter works in place; the kept records are taken to be the first ones of out.
    const int kept = gvm_hmi_filter_result_records(typed.data(), reinterpret_cast<uint8_t*>(out), n);
    const int32_t count = std::clamp(kept, 0, n);
    std::copy(out, out + count, g.scratch.begin() + 1);
    gvm_hmi_sort_results_by_distance(g.scratch.data() + 1, count);
    std::copy(g.scratch.begin() + 1, g.scratch.begin() + 1 + count, out);
    set_count(count);
}

// Tells only whether a station of the kind is in range, so a single hit is asked for. It opens the
// city's package and overwrites the first element of g.stations. Kinds other than bus and metro
// give 0 without opening anything.
int gvm_hmi_stations_near(int32_t x, int32_t y, uint32_t kind) {
    if (kind != GVM_KIND_BUS && kind != GVM_KIND_METRO) return 0;
    if (gvm_hmi_open_city_ptdata(x, y) < 0) return 0;
    const int32_t found = gvm_mdb_pt_nearest(x, y, gvm_hmi_nearby_radius(), nullptr, g.stations.data(), 1,
                                             kind == GVM_KIND_METRO ? k_metro_class : k_bus_class);
    return found > 0 ? 1 : 0;
}

// Binary search for the place behind the last entry whose code is not greater. With codes 1101,
// 1305, 2101 and the code 1305, the middle entry moves lo to 2, 2101 moves hi to 2, and the result
// is 2. The entries from g_sorted_from on must be in ascending order.
int32_t gvm_hmi_kind_list_insert_position(uint32_t code) {
    const gvm_nearby_kind* kinds = gvm_hmi_nearby_kinds() + g_sorted_from;
    int32_t lo = 0, hi = std::clamp(g.kind_count - g_sorted_from, 0, GVM_NEARBY_KINDS);
    while (lo < hi) {
        const int32_t mid = lo + (hi - lo) / 2;
        if (kinds[mid].code > code)
            hi = mid;
        else
            lo = mid + 1;
    }
    return g_sorted_from + lo;
}

// Builds the final list in a fixed order: featured kind out, unaccepted kinds dropped, bus, metro
// and toilets inserted by code, then brands and featured kind put in front. The code inserts must
// come first, while the whole list is still sorted. The kinds handed in must be sorted by code
// behind a possible featured entry.
int32_t gvm_hmi_arrange_nearby_kinds(int32_t n, const gvm_nearby_kind_extras& e) {
    gvm_nearby_kind* kinds = gvm_hmi_nearby_kinds();
    n = std::clamp(n, 0, GVM_NEARBY_KINDS);
    // The front-end put the featured kind first; it enters once, below.
    gvm_nearby_kind featured{};
    set_kind(&featured, e.featured_map_name, e.featured_code);
    // Left in place, the featured entry would disturb the code order and could be dropped by the
    // accepted test. Its own name replaces the map name set above.
    if (e.featured_on && n > 0 && kinds[0].code == e.featured_code) {
        featured = kinds[0];
        featured.name[std::size(featured.name) - 1] = 0;
        std::copy(kinds + 1, kinds + n, kinds);
        kinds[--n] = gvm_nearby_kind{};
    }
    int32_t kept = 0;
    for (int32_t i = 0; i < n; ++i)
        if (accepted(kinds[i].code)) {
            // kept never runs ahead of i, so the entries close up without overwriting one that is
            // still to be read.
            kinds[kept] = kinds[i];
            kinds[kept++].name[std::size(kinds[i].name) - 1] = 0;
        }
    std::fill(kinds + kept, kinds + GVM_NEARBY_KINDS, gvm_nearby_kind{});
    // The count and g_sorted_from must be right before the first insert, because
    // gvm_hmi_kind_list_insert_position() reads both.
    g.kind_count = kept;
    g_sorted_from = 0;
    // The featured kind stands first alone: no second entry of its code.
    auto wanted = [&e](uint32_t code) { return !(e.featured_on && e.featured_code == code); };
    // insert_kind() would push out the last entry of a full list, so bus and metro are added only
    // while a slot is free.
    if (g.kind_count < GVM_NEARBY_KINDS && e.bus_near && wanted(GVM_KIND_BUS))
        g.kind_count = insert_kind(g.kind_count, gvm_hmi_kind_list_insert_position(GVM_KIND_BUS), k_bus_entry,
                                   GVM_KIND_BUS);
    if (g.kind_count < GVM_NEARBY_KINDS && e.metro_near && wanted(GVM_KIND_METRO))
        g.kind_count = insert_kind(g.kind_count, gvm_hmi_kind_list_insert_position(GVM_KIND_METRO), k_metro_entry,
                                   GVM_KIND_METRO);
    // The toilets: an entry where 2407 would stand when another kind of the
    // toilet table is near and 2407 is not.
    for (const gvm_toilet_limit& t : GVM_TOILET_LIMITS) {
        // The first table kind found in the list settles the matter. If it is the toilet kind,
        // nothing is added; if it is fuel, for example, one toilet entry goes in and the loop
        // ends. With none of them near there is no toilet entry.
        if (gvm_hmi_find_record_by_code(g.kind_count, nullptr, kinds, t.kind) < 0) continue;
        if (t.kind != GVM_KIND_TOILET && wanted(GVM_KIND_TOILET))
            g.kind_count = insert_kind(g.kind_count, gvm_hmi_kind_list_insert_position(GVM_KIND_TOILET),
                                       k_toilet_entry, GVM_KIND_TOILET);
        break;
    }
    // This entry stands at index 0 regardless of its code, so the sorted part now starts at 1.
    if (e.brands_near && wanted(GVM_KIND_BRANDS)) {
        g.kind_count = insert_kind(g.kind_count, 0, k_brand_entry, GVM_KIND_BRANDS);
        g_sorted_from = 1;
    }
    if (e.featured_on) {
        // The configured name wins if it is not empty. The other name lies in a local copy, so
        // shifting the list does not change it.
        const char16_t* name = e.featured_name && e.featured_name[0] ? e.featured_name : featured.name;
        g.kind_count = insert_kind(g.kind_count, 0, name, e.featured_code);
        ++g_sorted_from;
    }
    // Only a name equal to the map's in full is replaced; the code stays, so a search for the kind
    // works as before.
    for (int32_t i = 0; i < g.kind_count; ++i)
        if (std::u16string_view(kinds[i].name) == k_games_map_name)
            set_kind(&kinds[i], k_games_shown_name, kinds[i].code);
    return g.kind_count;
}

// Collects what gvm_hmi_arrange_nearby_kinds() needs, lets it build the list and then tells the
// list widget. The kind level becomes 1 and the kind filter is emptied.
void gvm_hmi_build_nearby_kind_list() {
    g.kind_level = 1;
    std::fill(std::begin(g.kind_filter), std::end(g.kind_filter), u'\0');
    gvm_nearby_kind* kinds = gvm_hmi_nearby_kinds();
    std::fill(kinds, kinds + GVM_NEARBY_KINDS, gvm_nearby_kind{});
    const gvm_point stored = g_request.centre;
    const int32_t n = gvm_hmi_fill_nearby_kind_list(stored.x, stored.y, gvm_hmi_nearby_radius());
    const gvm_config& cfg = gvm_hmi_config();
    gvm_nearby_kind_extras e{};
    e.bus_near = gvm_hmi_stations_near(stored.x, stored.y, GVM_KIND_BUS) != 0;
    e.metro_near = gvm_hmi_stations_near(stored.x, stored.y, GVM_KIND_METRO) != 0;
    std::array<uint32_t, GVM_BRANDS> brands{};
    const int32_t brand_count = gvm_hmi_copy_brand_codes(brands.data(), 0);
    // Only whether any brand is in range matters here; the hits themselves go to scratch and are
    // not used further.
    e.brands_near = query(gvm_hmi_nearby_centre(), brand_count, brands.data(), nullptr, 0, GVM_NEARBY_RESULTS,
                          g.scratch.data() + 1) > 0;
    e.featured_on = cfg.preferred_city == 1;
    e.featured_code = static_cast<uint32_t>(cfg.preferred_city_code);
    // One unit longer than the configured field, so a name that fills the field completely still
    // ends in a zero.
    std::array<char16_t, std::size(gvm_config{}.preferred_city_name) + 1> configured{};
    std::copy(std::begin(cfg.preferred_city_name), std::end(cfg.preferred_city_name), configured.begin());
    e.featured_name = configured.data();
    gvm_district_info info{};
    if (e.featured_on) {
        // The extras keep only a pointer to this name, so info must live until the list is
        // arranged. If the lookup fills nothing in, the name is empty.
        gvm_mdb_map_district_info(e.featured_code, &info);
        info.name[std::size(info.name) - 1] = 0;
        e.featured_map_name = info.name;
    }
    gvm_hmi_arrange_nearby_kinds(n, e);
    // The same widget shows kinds and results, so its count now follows the kinds.
    gvm_hmi_nearby_list_set_count(g.kind_count);
    gvm_hmi_nearby_list_set_field_text(g.kind_filter);
}

// A heap sort in place, nearest first. It needs no second array, but records at equal distance may
// change their order.
void gvm_hmi_sort_results_by_distance(gvm_srch_result* records, int32_t n) {
    if (!records || n < 2) return;
    // A max-heap on the distance over records[0 .. end - 1].
    auto sift_down = [records](int32_t at, int32_t end) {
        for (;;) {
            int32_t child = 2 * at + 1;
            if (child >= end) return;
            // The farther of the two children is the one to compare, otherwise a swap could put a
            // smaller parent above a larger child.
            if (child + 1 < end && records[child + 1].distance > records[child].distance) ++child;
            if (records[child].distance <= records[at].distance) return;
            std::swap(records[at], records[child]);
            at = child;
        }
    };
    // Starts at the last record that has a child and builds the heap upwards.
    for (int32_t i = n / 2 - 1; i >= 0; --i) sift_down(i, n);
    // The farthest record goes behind the shrinking heap. Distances 30, 10, 20 become 20, 10, 30
    // and then 10, 20, 30.
    for (int32_t end = n - 1; end > 0; --end) {
        std::swap(records[0], records[end]);
        sift_down(0, end);
    }
}

// Puts the state back to that of program start, with the result record on the module's own array.
// Of the kind list only the count is cleared here, and the list widget is not told.
void gvm_hmi_reset_nearby_searches() {
    g.records.fill(gvm_srch_result{});
    g.kind_count = 0;
    g.current_kind = 0;
    g.kind_level = 0;
    std::fill(std::begin(g.poi_filter), std::end(g.poi_filter), u'\0');
    std::fill(std::begin(g.kind_filter), std::end(g.kind_filter), u'\0');
    g_request = {};
    g_results = {g.records.data(), 0, -1};
    g_sorted_from = 0;
}
