// The brand table (the 100 brand kinds in the order brand lists show them,
// with their grouped codes) and the list of POI kinds near a point.
#include <algorithm>
#include <array>
#include <cstring>

#include "engine/mapdb/dataset/map_dataset.h"
#include "engine/mapdb/search/proximity.h"
#include "hmi/screens/search/search_frontend.h"
#include "hmi/toolkit/config_values.h"

namespace {

// Builds the brand table from two constant lists and keeps the list of POI kinds found near a
// point, each in one static array that callers read through pointers. The brand lookups scan the
// table, so they find nothing until gvm_hmi_init_brand_table has filled it. The nearby list is
// separate: a fill asks the engine for codes, names them, moves a configured kind to the front and
// returns the count that the entry getter needs. Each fill writes over the same array, so entry
// pointers taken earlier then show the new content.
constexpr uint32_t k_brand_order[GVM_BRANDS] = {
    2930, 2967, 2968, 2983, 2919, 2994, 2940, 2977, 2999, 2931, 2939, 2957, 2971, 2972, 2973, 2933, 2997,
    2991, 2922, 2917, 2948, 2980, 2951, 2998, 2962, 2925, 2988, 2932, 2996, 2934, 2921, 2924, 2901, 2902,
    2903, 2904, 2905, 2906, 2993, 2907, 2908, 2909, 2910, 2911, 2912, 2913, 2914, 2915, 2916, 2918, 2920,
    2923, 2926, 3000, 2927, 2928, 2995, 2929, 2935, 2936, 2937, 2938, 2941, 2942, 2943, 2944, 2945, 2946,
    2947, 2949, 2950, 2952, 2953, 2954, 2955, 2956, 2958, 2959, 2960, 2961, 2963, 2964, 2965, 2966, 2969,
    2970, 2974, 2975, 2976, 2978, 2979, 2981, 2982, 2984, 2985, 2986, 2987, 2989, 2990, 2992};

// The brands shown under a group entry, and the group entries themselves.
struct brand_group {
    uint32_t code;
    // Code of the group entry a brand belongs to, as 2994 for brand 2919; 0 on the group entries
    // themselves.
    uint32_t group;
    // 3 for a single brand, 4 for a group entry.
    uint32_t kind;
};
constexpr brand_group k_groups[] = {
    {2919, 2994, 3}, {2994, 0, 4},    {2977, 2999, 3}, {2999, 0, 4},    {2933, 2997, 3}, {2997, 0, 4},
    {2951, 2998, 3}, {2998, 0, 4},    {2932, 2996, 3}, {2996, 0, 4},    {2906, 2993, 3}, {2993, 0, 4},
    {2915, 3001, 3}, {2926, 3000, 3}, {3000, 0, 4},    {2928, 2995, 3}, {2995, 0, 4},
};

constexpr uint32_t k_brand_kind = 3;
// Bytes per category record; the code is its first four bytes.
constexpr int32_t k_category_record = 80;

std::array<gvm_brand_entry, GVM_BRANDS> g_brands{};
std::array<gvm_nearby_kind, GVM_NEARBY_KINDS> g_kinds{};

// A category's name into an entry, cut to its 20 units and ended.
void set_entry(gvm_nearby_kind* e, const char16_t* name, uint32_t code) {
    *e = gvm_nearby_kind{};
    // Stops one unit short of the array, so the zero left by the reset above ends the name however
    // long the source is.
    for (size_t i = 0; i + 1 < std::size(e->name) && name[i]; ++i) e->name[i] = name[i];
    e->code = code;
}

}  // namespace

void gvm_hmi_init_brand_table() {
    // Brands that k_groups does not list, such as 2930, keep these defaults: no group, kind 3.
    g_brands.fill(gvm_brand_entry{0, 0, k_brand_kind});
    for (int32_t i = 0; i < GVM_BRANDS; ++i) {
        g_brands[i].code = k_brand_order[i];
        // A code occurs at most once in k_groups, so the scan needs no early exit.
        for (const brand_group& b : k_groups)
            if (b.code == k_brand_order[i]) {
                g_brands[i].group = b.group;
                g_brands[i].kind = b.kind;
            }
    }
}

const gvm_brand_entry* gvm_hmi_brand_table() { return g_brands.data(); }

int gvm_hmi_is_brand_code(int32_t code) {
    // The zero test keeps code 0 from matching the blank rows that stand here before the table is
    // filled.
    return std::any_of(
               g_brands.begin(), g_brands.end(),
               [code](const gvm_brand_entry& e) { return e.code != 0 && e.code == static_cast<uint32_t>(code); })
               ? 1
               : 0;
}

// Returns 0 for an unknown code, an ungrouped brand and a group entry alike: 2919 gives 2994, but
// 2994 gives 0.
uint32_t gvm_hmi_brand_group_code(uint32_t code) {
    for (const gvm_brand_entry& e : g_brands)
        if (e.code == code && e.group != 0) return e.group;
    return 0;
}

int32_t gvm_hmi_copy_brand_codes(uint32_t* array, int32_t start) {
    if (!array) return 0;
    // start counts elements, not bytes; the caller's array must hold start + GVM_BRANDS codes.
    for (int32_t k = 0; k < GVM_BRANDS; ++k) array[start + k] = g_brands[k].code;
    return GVM_BRANDS;
}

int gvm_hmi_remove_category_by_code(uint8_t* records, int32_t* count, uint32_t code) {
    if (!records || !count) return 0;
    for (int32_t i = 0; i < *count; ++i) {
        uint8_t* at = records + static_cast<size_t>(i) * k_category_record;
        uint32_t at_code = 0;
        // Copied out because a byte buffer promises no alignment for a uint32_t.
        std::memcpy(&at_code, at, sizeof at_code);
        if (at_code != code) continue;
        // Closes the gap over overlapping ranges, hence memmove. With 5 records and a match at
        // index 1, three records (240 bytes) move down; for the last record the size is 0. Only
        // the first match goes, later duplicates stay.
        std::memmove(at, at + k_category_record, static_cast<size_t>(*count - i - 1) * k_category_record);
        --*count;
        return 1;
    }
    return 0;
}

int32_t gvm_hmi_fill_nearby_kind_list(int32_t x, int32_t y, int32_t radius) {
    auto* codes = static_cast<uint32_t*>(gvm_mdb_alloc(GVM_NEARBY_KINDS * sizeof(uint32_t)));
    if (!codes) return 0;
    // Slots the engine leaves unwritten stay 0, and the loop below skips them, so a count larger
    // than the codes delivered does no harm.
    std::memset(codes, 0, GVM_NEARBY_KINDS * sizeof(uint32_t));
    // Goes in as the buffer's capacity and comes back as the number of codes.
    int32_t found = GVM_NEARBY_KINDS;
    if (gvm_srch_poi_kinds_nearby(x, y, radius, &found, codes) != 0 && found < 1) found = 0;
    found = std::clamp(found, 0, GVM_NEARBY_KINDS);
    const gvm_config& cfg = gvm_hmi_config();
    const bool featured_on = cfg.preferred_city == 1;
    // Despite its field name, this value is compared with POI kind codes here.
    const auto featured_code = static_cast<uint32_t>(cfg.preferred_city_code);
    gvm_district_info featured{};
    bool featured_seen = false;
    int32_t n = 0;
    for (int32_t i = 0; i < found; ++i) {
        if (codes[i] == 0) continue;
        gvm_district_info info{};
        gvm_mdb_map_district_info(codes[i], &info);
        // set_entry reads up to a zero unit, so the name is ended by force.
        info.name[std::size(info.name) - 1] = 0;
        // Held back rather than listed, so the others keep the engine's order and n counts only
        // them.
        if (featured_on && codes[i] == featured_code) {
            featured = info;
            featured_seen = true;
            continue;
        }
        set_entry(&g_kinds[n++], info.name, codes[i]);
    }
    gvm_mdb_free(codes);
    // The configured kind is shown only if the engine found it near the point. With n = 4, entries
    // 0 to 3 then move to 1 to 4, entry 0 is rewritten and 5 is returned.
    if (!featured_seen) return n;
    // The featured kind goes first; a full list drops its last entry.
    std::copy_backward(g_kinds.begin(), g_kinds.begin() + std::min(n, GVM_NEARBY_KINDS - 1),
                       g_kinds.begin() + std::min(n, GVM_NEARBY_KINDS - 1) + 1);
    std::array<char16_t, std::size(gvm_config{}.preferred_city_name)> name{};
    std::copy(std::begin(cfg.preferred_city_name), std::end(cfg.preferred_city_name), name.begin());
    name.back() = 0;
    // The configured name wins; the map's name serves when that one is empty.
    set_entry(&g_kinds[0], name[0] ? name.data() : featured.name, featured_code);
    return std::min(n + 1, GVM_NEARBY_KINDS);
}

const gvm_nearby_kind* gvm_hmi_nearby_kind_entry(int32_t i, int32_t count) {
    // The count from the last fill limits the index, so leftovers of a longer earlier list are not
    // handed out.
    if (i < 0 || i >= std::min(count, GVM_NEARBY_KINDS)) return nullptr;
    return &g_kinds[static_cast<size_t>(i)];
}

gvm_nearby_kind* gvm_hmi_nearby_kinds() { return g_kinds.data(); }
