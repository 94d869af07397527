// Fuzzes the nearby result list's data: random bytes become the kinds the
// front-end found (any count, codes in any order, names without their
// terminator) with the stations, brands and featured kind around, which are
// arranged into the kind list; and the results the engine answered (any
// count, unterminated names, negative and huge distances), which are
// sorted, filtered and made into rows.  The kind list must hold at most 200
// entries, the featured kind once and first, its part after the brand entry
// in code order, every name ended; the sorted results ascend; every row
// ends inside its buffer.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "engine/base/records/app_records.h"
#include "hmi/screens/search/nearby/nearby.h"
#include "hmi/toolkit/app_context.h"
#include "hmi/toolkit/input/keypad_dictionary.h"

namespace {

gvm_settings g_settings{};
gvm_app_context g_ctx{};

void fail(const char* what) {
    std::fprintf(stderr, "nearby_results: %s\n", what);
    std::abort();
}

void setup() {
    g_ctx.settings = &g_settings;
    gvm_hmi_set_app_context(&g_ctx);
}

template <size_t N>
void check_ended(const char16_t (&name)[N]) {
    if (std::find(std::begin(name), std::end(name), u'\0') == std::end(name)) fail("a name runs past its field");
}

void check_kinds(const gvm_nearby_kind_extras& e, int32_t n) {
    if (n < 0 || n > GVM_NEARBY_KINDS) fail("kind count");
    const gvm_nearby_kind* k = gvm_hmi_nearby_kinds();
    int32_t from = 0;
    if (e.featured_on) {
        if (n < 1 || k[0].code != e.featured_code) fail("the featured kind is not first");
        if (std::count_if(k, k + n, [&](const gvm_nearby_kind& x) { return x.code == e.featured_code; }) != 1)
            fail("the featured kind entered twice");
        from = 1;
    }
    if (e.brands_near && !(e.featured_on && e.featured_code == GVM_KIND_BRANDS)) {
        if (n <= from || k[from].code != GVM_KIND_BRANDS) fail("the brand entry is not next");
        ++from;
    }
    for (int32_t i = 0; i < n; ++i) check_ended(k[i].name);
    for (int32_t i = from + 1; i < n; ++i)
        if (k[i - 1].code > k[i].code) fail("the kinds after the first entries are out of order");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = (setup(), true);
    (void)ready;
    constexpr size_t k_head = 24;
    if (size < k_head) return 0;
    int32_t kind_count = 0, result_count = 0;
    uint32_t featured = 0;
    std::memcpy(&kind_count, data, 4);
    std::memcpy(&result_count, data + 4, 4);
    std::memcpy(&featured, data + 8, 4);
    const uint8_t flags = data[12];
    const auto capacity = static_cast<int32_t>(data[13] % 80);
    char16_t filter[5] = {};
    std::memcpy(filter, data + 14, 8);
    g_settings.nearby_search_range = data[22];
    data += k_head;
    size -= k_head;

    // The kinds: codes taken mostly from the accepted ones so that the
    // inserts meet them, names from the input as they come.
    gvm_nearby_kind* kinds = gvm_hmi_nearby_kinds();
    std::fill(kinds, kinds + GVM_NEARBY_KINDS, gvm_nearby_kind{});
    const size_t kind_bytes = sizeof(gvm_nearby_kind) * GVM_NEARBY_KINDS;
    std::memcpy(kinds, data, std::min(size, kind_bytes));
    for (int32_t i = 0; i < GVM_NEARBY_KINDS; ++i)
        if (kinds[i].code % 4 != 0) kinds[i].code = GVM_NEARBY_ACCEPTED[kinds[i].code % GVM_NEARBY_ACCEPTED_KINDS];
    // As the front-end answers: distinct codes ascending, the featured kind
    // (when switched on and found) taken out and put first.
    std::sort(kinds, kinds + GVM_NEARBY_KINDS, [](auto& a, auto& b) { return a.code < b.code; });
    auto* end = std::unique(kinds, kinds + GVM_NEARBY_KINDS, [](auto& a, auto& b) { return a.code == b.code; });
    if (flags & 8) end = std::remove_if(kinds, end, [&](auto& k) { return k.code == featured; });
    std::fill(end, kinds + GVM_NEARBY_KINDS, gvm_nearby_kind{});
    if ((flags & 0x48) == 0x48 && end != kinds + GVM_NEARBY_KINDS) {
        std::copy_backward(kinds, end, end + 1);
        kinds[0] = gvm_nearby_kind{};
        kinds[0].code = featured;
    }
    gvm_nearby_kind_extras e;
    e.bus_near = flags & 1;
    e.metro_near = flags & 2;
    e.brands_near = flags & 4;
    e.featured_on = flags & 8;
    e.featured_code = featured;
    const char16_t* featured_name = flags & 16 ? filter : nullptr;
    e.featured_name = featured_name;
    e.featured_map_name = flags & 32 ? filter : nullptr;
    const int32_t n = gvm_hmi_arrange_nearby_kinds(kind_count, e);
    check_kinds(e, n);
    if (n != gvm_hmi_nearby_kind_count()) fail("the stored count");
    for (uint32_t code : {0u, 1201u, 2407u, 0xFFFFFFFFu})
        if (const int32_t at = gvm_hmi_kind_list_insert_position(code); at < 0 || at > n) fail("insert position");

    // The results.
    gvm_nearby_results& r = gvm_hmi_nearby_results();
    r.records = nullptr;
    gvm_hmi_reset_nearby_searches();
    const size_t rest = size > kind_bytes ? size - kind_bytes : 0;
    const size_t result_bytes = sizeof(gvm_srch_result) * GVM_NEARBY_RESULTS;
    std::memcpy(r.records, data + std::min(size, kind_bytes), std::min(rest, result_bytes));
    r.count = result_count;
    const int32_t sorted = std::clamp(result_count, 0, GVM_NEARBY_RESULTS);
    gvm_hmi_sort_results_by_distance(r.records, sorted);
    for (int32_t i = 1; i < sorted; ++i)
        if (r.records[i - 1].distance > r.records[i].distance) fail("the sort");
    char16_t row[80];
    for (int32_t i = -1; i <= GVM_NEARBY_RESULTS; i += 3) {
        std::fill(std::begin(row), std::end(row), u'x');
        gvm_hmi_nearby_row_text(i, row, capacity);
        if (capacity > 0 && std::find(row, row + capacity, u'\0') == row + capacity) fail("a row runs past its buffer");
    }
    const int kept = gvm_hmi_filter_result_records(filter, reinterpret_cast<uint8_t*>(r.records), sorted);
    if (kept < 0 || kept > sorted) fail("the filter's count");
    if (gvm_hmi_nearby_radius() <= 0) fail("the radius");
    return 0;
}
