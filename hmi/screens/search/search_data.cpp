// The search front-end's data: the masks that open and close the engine's
// search data, the POI name search into the search result list, the
// district and category lists, and the small text functions of the rows.
#include <algorithm>
#include <array>
#include <cstring>

#include "engine/base/records/app_records.h"
#include "engine/mapdb/search/crossing_index.h"
#include "engine/mapdb/search/district_search.h"
#include "engine/mapdb/search/keyword_search.h"
#include "hmi/screens/screen_hooks.h"
#include "hmi/screens/search/search_frontend.h"
#include "hmi/toolkit/app_context.h"
#include "hmi/toolkit/config_values.h"
#include "hmi/toolkit/screens/screens.h"

namespace {

// Turns the requests of the search screens into engine calls and tidies the answers. The search
// settings live as raw bytes in the settings record and become a typed query only when an index is
// opened, so a change to them takes effect through a close and a new open. The name search does
// this itself when the district or the keyword's encoding changes, then copies the engine's hits
// into the shared result list, where they are read by number. District and category lists go
// straight into the caller's array and are filtered and reordered there. One file-wide state holds
// the open flags, the query and the last encoding.
constexpr int32_t k_district_list_screen = 800006;
// Bytes of either keyword buffer: room for 255 narrow characters or 127 UTF-16 units, each with a
// terminator.
constexpr int32_t k_keyword_bytes = 256;

// Offsets in the settings record's 36-byte search query.
enum : size_t {
    k_query_district = 0,
    k_query_hits = 4,
    k_query_options = 8,
    // An odd offset, so the match block is copied out with memcpy and not read through a cast
    // pointer.
    k_query_match = 11,
    k_query_wide_flag = 16,
    k_query_second_index = 17,
    k_query_ranked = 18,
    k_query_last_flag = 19,
};

struct frontend_state {
    bool poi_open = false;
    bool crossings_open = false;
    // Equal to neither encoding 0 nor 1, so the first name search always opens its index afresh.
    int32_t last_encoding = -1;
    // The engine keeps a pointer to the query while the index is open.
    gvm_srch_query query{};
    // Stands in for the settings record when there are no settings, so reads and writes of the
    // query bytes need no null checks.
    std::array<uint8_t, GVM_SEARCH_QUERY_SIZE> fallback_record{};
    std::array<gvm_srch_result, GVM_SEARCH_RESULTS> fallback_results{};
    std::array<gvm_item_locator, GVM_SEARCH_RESULTS> locators{};
};
frontend_state g{};

uint8_t* query_record() {
    gvm_settings* s = gvm_hmi_get_settings();
    return s ? s->search_query : g.fallback_record.data();
}

uint32_t record_u32(size_t at) {
    uint32_t v = 0;
    std::memcpy(&v, query_record() + at, sizeof v);
    return v;
}

// The engine's query from the settings record's bytes.
gvm_srch_query* engine_query() {
    const uint8_t* r = query_record();
    gvm_srch_query q{};
    q.district = record_u32(k_query_district);
    const auto hits = static_cast<int32_t>(record_u32(k_query_hits));
    // A limit of 0 or less means the full 200, and larger ones are cut to it: 50 stays 50, 500
    // becomes 200.
    q.max_hits = hits > 0 ? std::min(hits, GVM_SEARCH_RESULTS) : GVM_SEARCH_RESULTS;
    std::memcpy(q.options, r + k_query_options, sizeof q.options);
    std::memcpy(&q.match, r + k_query_match, sizeof q.match);
    // The separator comes from raw record bytes, so its end is forced here.
    q.match.separator[sizeof q.match.separator - 1] = 0;
    q.option = r[k_query_wide_flag];
    q.char_index = r[k_query_second_index];
    q.ranked = r[k_query_ranked];
    // The byte is signed for the engine: the 255 written by the name search arrives as -1.
    q.ranked_stop = static_cast<int8_t>(r[k_query_last_flag]);
    // Built in a local and then copied, so the address handed out is that of the lasting member
    // and not of a stack object.
    g.query = q;
    return &g.query;
}

// A keyword as the engine takes it: narrowed when it is ASCII (encoding
// 1), else a UTF-16 copy (encoding 0).
struct prepared_keyword {
    int32_t encoding = 0;
    char narrow[k_keyword_bytes] = {};
    char16_t wide[k_keyword_bytes / 2] = {};
    const void* text() const { return encoding == 1 ? static_cast<const void*>(narrow) : wide; }
    bool empty() const { return encoding == 1 ? narrow[0] == 0 : wide[0] == 0; }
};

// A null keyword gives encoding 0 with empty text, while an empty string counts as ASCII and gives
// encoding 1. Longer keywords are cut; the zeroed buffers supply the terminator.
prepared_keyword prepare(const char16_t* keyword) {
    prepared_keyword k;
    if (!keyword) return k;
    if (gvm_hmi_wcs_is_ascii(keyword)) {
        k.encoding = 1;
        for (int i = 0; i < k_keyword_bytes - 1 && keyword[i]; ++i) k.narrow[i] = static_cast<char>(keyword[i]);
        return k;
    }
    for (int i = 0; i < k_keyword_bytes / 2 - 1 && keyword[i]; ++i) k.wide[i] = keyword[i];
    return k;
}

int32_t district_level(uint32_t code) {
    gvm_district_info info{};
    return gvm_mdb_district_info(code, &info) == 0 ? info.level : -1;
}

// Moves the records after `at` up by one and zeroes the freed last one.
void remove_record(gvm_district_info* out, int32_t* count, int32_t at) {
    // Needs 0 <= at < *count. With 5 records and at = 1, the three records 2 to 4 move to 1 to 3
    // and slot 4 is zeroed.
    std::memmove(out + at, out + at + 1, sizeof(gvm_district_info) * static_cast<size_t>(*count - at - 1));
    --*count;
    out[*count] = gvm_district_info{};
}

}  // namespace

gvm_srch_result* gvm_hmi_search_results() {
    uint8_t* shared = gvm_hmi_screens_work_buffers().preview_results;
    return shared ? reinterpret_cast<gvm_srch_result*>(shared) : g.fallback_results.data();
}
gvm_item_locator* gvm_hmi_item_locators() { return g.locators.data(); }
const gvm_srch_query& gvm_hmi_search_query() { return g.query; }

// The district is stored before any index is opened because engine_query reads it from the record.
// An index that is already open is left as it is, so moving it to another district takes
// gvm_hmi_reopen_search_data.
int gvm_hmi_open_search_data(int mask, uint32_t district) {
    if (mask & GVM_SEARCH_DATA_POINTS) gvm_hmi_screens_open_ptdata();
    std::memcpy(query_record() + k_query_district, &district, sizeof district);
    bool ok = true;
    if ((mask & GVM_SEARCH_DATA_POI) && !g.poi_open) {
        g.poi_open = gvm_srch_open_poi_index(engine_query()) == 0;
        ok = g.poi_open;
    }
    if (ok && (mask & GVM_SEARCH_DATA_CROSSINGS) && !g.crossings_open) {
        g.crossings_open = gvm_srch_open_crossing_index(engine_query()) == 0;
        ok = g.crossings_open;
    }
    if (ok) return 1;
    // Closes by the whole mask, which includes data that was already open before this call.
    gvm_hmi_close_search_data(mask);
    return 0;
}

// Both indexes close through the same engine call; the flags keep it from being made for an index
// that was not opened here.
void gvm_hmi_close_search_data(int mask) {
    if (mask & GVM_SEARCH_DATA_POINTS) gvm_hmi_screens_close_ptdata();
    if ((mask & GVM_SEARCH_DATA_POI) && g.poi_open) {
        gvm_srch_close_index();
        g.poi_open = false;
    }
    if ((mask & GVM_SEARCH_DATA_CROSSINGS) && g.crossings_open) {
        gvm_srch_close_index();
        g.crossings_open = false;
    }
}

int gvm_hmi_reopen_search_data(int mask, uint32_t district) {
    gvm_hmi_close_search_data(mask);
    return gvm_hmi_open_search_data(mask, district);
}

// Only forgets the state and closes nothing in the engine, so it fits a start, not the middle of a
// session.
void gvm_hmi_reset_search_frontend() { g = frontend_state{}; }

int gvm_hmi_open_poi_search(uint32_t district) { return gvm_hmi_open_search_data(GVM_SEARCH_DATA_POI, district); }
void gvm_hmi_close_poi_search() { gvm_hmi_close_search_data(GVM_SEARCH_DATA_POI); }

int32_t gvm_hmi_search_poi_by_name(const char16_t* keyword, int32_t district_count, const uint32_t* districts,
                                   int32_t kind_count, const uint32_t* kinds) {
    const prepared_keyword k = prepare(keyword);
    if (!districts) district_count = 0;
    if (!kinds) kind_count = 0;
    const uint32_t first = district_count > 0 ? districts[0] : record_u32(k_query_district);
    // The index depends on both the district and the encoding, so a change of either one reopens
    // it.
    if (first != record_u32(k_query_district) || k.encoding != g.last_encoding) {
        // These bytes must be written before the reopen below, which builds the engine's query
        // from them.
        uint8_t* r = query_record();
        r[k_query_ranked] = 1;
        r[k_query_wide_flag] = k.encoding == 0 ? 1 : 0;
        // Set only for a UTF-16 keyword without a kind filter, and only when the configuration's
        // category flag is 1.
        r[k_query_second_index] = gvm_hmi_config().category_flag == 1 && kind_count == 0 && k.encoding == 0 ? 1 : 0;
        r[k_query_last_flag] = 255;
        gvm_hmi_reopen_search_data(GVM_SEARCH_DATA_POI, first);
        g.last_encoding = k.encoding;
    }
    // A province's index is searched whole.
    if (district_level(record_u32(k_query_district)) == 1) district_count = 0;
    static const uint32_t k_fuel[] = {GVM_KIND_FUEL, GVM_KIND_GAS};
    // Only the first kind is looked at: a list starting with 1201 is replaced whole by 1201 and
    // 1210, dropping whatever followed.
    if (kind_count > 0 && kinds[0] == GVM_KIND_FUEL) {
        kinds = k_fuel;
        kind_count = 2;
    }
    const int32_t r = gvm_srch_poi_keyword(k.text(), k.encoding, district_count, districts, kind_count, kinds);
    // With no hits or an engine error the result list keeps its former records, so callers must go
    // by the returned number.
    if (r < 1) return r < 0 ? r : 0;
    gvm_srch_result* list = gvm_hmi_search_results();
    int32_t kept = 0;
    // Skipped hits use up no slot, so the loop may read past hit 200 until 200 are kept or the
    // hits run out.
    for (int32_t i = 0; i < r && kept < GVM_SEARCH_RESULTS; ++i) {
        gvm_srch_result hit{};
        if (gvm_srch_poi_result(i, &hit) != 0) continue;
        if (hit.id == GVM_KIND_HIDDEN) continue;
        hit.name[std::size(hit.name) - 1] = 0;
        list[kept++] = hit;
    }
    return kept;
}

int32_t gvm_hmi_search_poi_in_district(uint32_t district, int32_t kind_count, const uint32_t* kinds,
                                       const char16_t* keyword, int32_t* count) {
    const int32_t r = gvm_hmi_search_poi_by_name(keyword, 1, &district, kind_count, kinds);
    if (count) *count = r;
    return r;
}

// The range check is against the 200 slots, not the hits of the last search; an index past that
// count yields whatever the slot still holds.
int gvm_hmi_get_search_result(int32_t i, gvm_srch_result* out) {
    if (!out || i < 0 || i >= GVM_SEARCH_RESULTS) return 1;
    *out = gvm_hmi_search_results()[i];
    return 0;
}

int32_t gvm_hmi_search_districts(int32_t parent, const char16_t* keyword, int32_t* count, gvm_district_info* out) {
    if (!count || !out) return 0;
    // Taken before the engine call overwrites *count, and used afterwards to clamp what it
    // reports.
    const int32_t capacity = std::max(*count, 0);
    prepared_keyword k = prepare(keyword);
    // A UTF-16 keyword is matched as UTF-16 names.
    const int32_t encoding = k.encoding == 1 ? 1 : (k.empty() ? 0 : 2);
    const bool district_list = gvm_hmi_get_current_screen() == k_district_list_screen;
    int32_t filter = 3;
    // Probes a single child of parent to choose the filter: 1 when that child has no children or
    // is of level 2, else 0. Outside the district list screen the filter stays 3.
    if (district_list && parent >= -1) {
        gvm_district_info first{};
        int32_t one = 1;
        gvm_srch_districts_by_name(parent, nullptr, 0, 0, &one, &first);
        filter = one > 0 && (first.child_count == 0 || first.level == 2) ? 1 : 0;
    } else if (district_list) {
        filter = 1;
    }
    *count = capacity;
    const int32_t r = gvm_srch_districts_by_name(parent, k.empty() ? nullptr : k.text(), encoding, filter, count, out);
    // Answer 208 keeps the records delivered with it; other nonzero answers empty the list. The
    // caller gets the answer itself either way.
    if (r != 0 && r != 208) *count = 0;
    *count = std::clamp(*count, 0, capacity);
    if (district_list && parent == GVM_SRCH_ALL_DISTRICTS && *count > 0) {
        // Each province-level city once: its province and county records go
        // where another record of its code stays.
        const auto listed_at = [&](uint32_t code, int32_t level) {
            for (int32_t i = 0; i < *count; ++i)
                if (out[i].code == code && out[i].level == level) return true;
            return false;
        };
        // Compacts in place; n never passes i, so no unread record is overwritten.
        int32_t n = 0;
        for (int32_t i = 0; i < *count; ++i) {
            const gvm_district_info d = out[i];
            // For code 10000 listed at levels 1, 2 and 3, the level 1 record goes, level 2 stays,
            // and level 3 goes if it has children. With only levels 1 and 3 listed, level 3 stays.
            const bool twin = gvm_hmi_is_province_city_code(d.code) &&
                              ((d.level == 1 && (listed_at(d.code, 2) || listed_at(d.code, 3))) ||
                               (d.level == 3 && d.child_count > 0 && listed_at(d.code, 2)));
            if (!twin) out[n++] = d;
        }
        *count = n;
    }
    return r;
}

int32_t gvm_hmi_list_child_categories(uint32_t parent, const char16_t* keyword, int32_t* count,
                                      gvm_district_info* out) {
    if (!count || !out) return -1;
    const int32_t capacity = std::max(*count, 0);
    const prepared_keyword k = prepare(keyword);
    const int32_t encoding = k.encoding == 1 ? 1 : 2;
    *count = capacity;
    // Unlike the district search, a failing answer that still reports records keeps them.
    if (gvm_srch_district_children(static_cast<int32_t>(parent), k.text(), encoding, 2, count, out) != 0 && *count < 1)
        *count = 0;
    *count = std::clamp(*count, 0, capacity);
    if (parent == GVM_KIND_LIFE_SERVICES) {
        // The lookup is a binary search, so it relies on the engine's list being in code order.
        const int32_t at = gvm_hmi_find_record_by_code(*count, out, nullptr, GVM_KIND_HIDDEN);
        if (at >= 0) remove_record(out, count, at);
    }
    if (parent == GVM_KIND_BRANDS) {
        // Keeps only brand codes, closing the gaps, and zeroes the slots left over behind them.
        int32_t n = 0;
        for (int32_t i = 0; i < *count; ++i)
            if (gvm_hmi_is_brand_code(static_cast<int32_t>(out[i].code))) out[n++] = out[i];
        for (int32_t i = n; i < *count; ++i) out[i] = gvm_district_info{};
        *count = n;
        // Brand table order.
        int32_t next = 0;
        const gvm_brand_entry* table = gvm_hmi_brand_table();
        // Each table entry found is swapped into the next front slot. With table order 30, 10, 20
        // and a list of 10, 20, 30, the list becomes 30, 20, 10 and then 30, 10, 20. Afterwards it
        // is no longer sorted by code, so gvm_hmi_find_record_by_code must not be used on it.
        for (int32_t b = 0; b < GVM_BRANDS && next < n; ++b)
            for (int32_t i = next; i < n; ++i)
                if (out[i].code == table[b].code) {
                    std::swap(out[i], out[next++]);
                    break;
                }
    }
    return *count < 1 ? -1 : 0;
}

int32_t gvm_hmi_list_categories(uint32_t parent, const char16_t* keyword, int32_t* count, gvm_district_info* out) {
    const int32_t r = gvm_hmi_list_child_categories(parent, keyword, count, out);
    // Acts only when the brand category is the last record; the rotation then brings it to the
    // front and keeps the order of the others.
    if (r == 0 && parent == GVM_KIND_TRAFFIC && *count > 1 && out[*count - 1].code == GVM_KIND_BRANDS)
        std::rotate(out, out + *count - 1, out + *count);
    return r;
}

int32_t gvm_hmi_find_record_by_code(int32_t n, const gvm_district_info* infos, const gvm_nearby_kind* kinds,
                                    uint32_t code) {
    if (n < 1 || (!infos && !kinds)) return -1;
    int32_t lo = 0, hi = n - 1;
    while (lo <= hi) {
        const int32_t mid = lo + (hi - lo) / 2;
        // The kinds win when both arrays are given.
        const uint32_t at = kinds ? kinds[mid].code : infos[mid].code;
        if (at == code) return mid;
        if (at < code)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    return -1;
}

int gvm_hmi_wcs_is_ascii(const char16_t* text) {
    if (!text) return 0;
    for (; *text; ++text)
        if (*text > 127) return 0;
    return 1;
}

// Lengths and positions count UTF-16 units, and text needs no terminator within text_length. For a
// needle of 2 units in 5, the last position tried is 3. A negative start counts as 0.
int gvm_hmi_wcs_contains_from(const char16_t* needle, const char16_t* text, int32_t text_length, int32_t start) {
    if (!needle || !text) return 0;
    int32_t n = 0;
    while (needle[n]) ++n;
    for (int32_t at = std::max(start, 0); at + n <= text_length; ++at)
        if (std::memcmp(text + at, needle, sizeof(char16_t) * static_cast<size_t>(n)) == 0) return 1;
    return 0;
}

char16_t* gvm_hmi_append_district_name(uint32_t district, char16_t* text, int32_t capacity) {
    if (!text || capacity < 1 || district == 0xFFFFFFFFu) return text;
    gvm_district_info info{};
    if (gvm_mdb_district_info(district, &info) != 0) return text;
    info.name[std::size(info.name) - 1] = 0;
    int32_t n = 0;
    while (n < capacity - 1 && text[n]) ++n;
    // Room for the underscore and at least one character of the name.
    if (n + 2 >= capacity) return text;
    // With capacity 10, a text of 7 units gets the underscore at 7, one character at 8 and the
    // terminator at 9; a text of 8 was returned unchanged above. Longer names are cut to fit.
    text[n++] = u'_';
    for (int32_t i = 0; info.name[i] && n < capacity - 1; ++i) text[n++] = info.name[i];
    text[n] = 0;
    return text;
}

char16_t* gvm_hmi_append_district_at_point(int32_t x, int32_t y, char16_t* text, int32_t capacity) {
    int32_t code = -1;
    // A failed lookup becomes -1, which the cast turns into 0xFFFFFFFF, the code that appends
    // nothing.
    if (gvm_mdb_district_at_point(x, y, &code) != 0) code = -1;
    return gvm_hmi_append_district_name(static_cast<uint32_t>(code), text, capacity);
}

// Matches these four codes exactly; 10001, for one, gives 0.
int gvm_hmi_is_province_city_code(uint32_t code) {
    return code == 10000 || code == 20000 || code == 30000 || code == 40000 ? 1 : 0;
}
