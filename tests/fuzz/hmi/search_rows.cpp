// Fuzzes the result rows of the search lists: random bytes become the
// search result list (ids, positions, names without their terminator) and
// the item locators (packages and points that may not exist), then the
// rows are made, stations are added from the search city's point-data
// package (written by the point-data builder) with a random count, filter
// and class, and the positions of stations are read back.  Every row must
// end inside its buffer, and counts stay within 0..200.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/base/records/app_records.h"
#include "engine/mapdb/map_keys.h"
#include "engine/mapdb/places/point_data.h"
#include "hmi/screens/screen_hooks.h"
#include "hmi/screens/search/search_frontend.h"
#include "hmi/toolkit/app_context.h"
#include "tests/fuzz/fuzz_files.h"
#include "tools/mapbuild/lib/demo/demo_places.h"
#include "tools/mapbuild/lib/point_data_builder.h"

namespace {

gvm_settings g_settings{};
gvm_app_context g_ctx{};
std::string g_folder;
std::vector<uint64_t> g_state;
gvm_mdb_context g_points{};
bool g_open = false;

void fail(const char* what) {
    std::fprintf(stderr, "search_rows: %s\n", what);
    std::abort();
}

void setup() {
    g_folder = fuzz_files::work_folder("search_rows") + "/" + GVM_PT_FOLDER;
    mapbuild_pt_set set;
    set.title = u"fuzz";
    set.packages.push_back(mapbuild_demo_search_city_stations());
    std::string error;
    if (mapbuild_write_point_data(set, g_folder, &error) != 0) fail(error.c_str());
    g_state.assign(gvm_mdb_pt_state_size() / 8 + 1, 0);
    g_points = {nullptr, 0, g_folder.c_str(), g_state.data()};
    g_open = gvm_mdb_pt_init(&g_points) == 0;
    gvm_screen_hooks h{};
    h.open_ptdata_package = [](int n) { return g_open ? gvm_mdb_pt_open_package(n) : -1; };
    h.ptdata_context = []() -> const gvm_mdb_context* { return g_open ? &g_points : nullptr; };
    gvm_hmi_set_screen_hooks(h);
    g_ctx.settings = &g_settings;
    gvm_hmi_set_app_context(&g_ctx);
}

void check_row(const char16_t* row, size_t units) {
    if (std::find(row, row + units, u'\0') == row + units) fail("a row runs past its buffer");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = (setup(), true);
    (void)ready;
    constexpr size_t k_head = 16;
    if (size < k_head) return 0;
    int32_t count = 0, city = 0;
    std::memcpy(&count, data, 4);
    std::memcpy(&city, data + 4, 4);
    const uint8_t kind_byte = data[8];
    const auto capacity = static_cast<int32_t>(data[9] % 80);
    char16_t filter[4] = {};
    std::memcpy(filter, data + 10, 6);
    data += k_head;
    size -= k_head;
    // The list and the locators from the rest of the input.
    auto* results = reinterpret_cast<uint8_t*>(gvm_hmi_search_results());
    auto* locators = reinterpret_cast<uint8_t*>(gvm_hmi_item_locators());
    const size_t list_bytes = sizeof(gvm_srch_result) * GVM_SEARCH_RESULTS;
    const size_t locator_bytes = sizeof(gvm_item_locator) * GVM_SEARCH_RESULTS;
    std::memset(results, 0, list_bytes);
    std::memset(locators, 0, locator_bytes);
    std::memcpy(results, data, std::min(size, list_bytes));
    if (size > list_bytes) std::memcpy(locators, data + list_bytes, std::min(size - list_bytes, locator_bytes));
    // Mark some entries as stations so their locators are followed.
    for (int32_t i = 0; i < GVM_SEARCH_RESULTS; i += 3) gvm_hmi_search_results()[i].id = GVM_STATION_RESULT_ID;

    g_settings.search_city = kind_byte & 0x80 ? MAPBUILD_SEARCH_CITY : static_cast<uint32_t>(city);
    char16_t row[80];
    for (int32_t i = -1; i <= GVM_SEARCH_RESULTS; i += 7) {
        std::fill(std::begin(row), std::end(row), u'x');
        gvm_hmi_search_row_text(i, row, capacity);
        if (capacity > 0) check_row(row, static_cast<size_t>(capacity));
    }
    const uint32_t kind = kind_byte & 1 ? GVM_KIND_METRO : (kind_byte & 2 ? GVM_KIND_BUS : kind_byte);
    const char16_t* text = filter[3] ? nullptr : filter;
    // Without district data the count comes back as it was.
    if (gvm_hmi_add_station_results(kind, text, count) != count) fail("stations added without a known city");
    const int32_t n = gvm_hmi_collect_stations(kind, text, count, MAPBUILD_SEARCH_CITY);
    if (n < std::clamp(count, 0, GVM_SEARCH_RESULTS) || n > GVM_SEARCH_RESULTS) fail("station count");
    for (int32_t i = 0; i < n; ++i) {
        gvm_hmi_search_row_text(i, row, 80);
        check_row(row, 80);
    }
    return 0;
}
