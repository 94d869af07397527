// Fuzzes the POI index and the POI patch records.  A map data set that lists
// "POI11.BRV" without a check value is opened once (in a memory-backed
// folder); each input replaces the index file (raw bytes, or a built index
// with or without its character index and byte patches) and, when asked, a
// POI patch table whose record fields carry the input's bytes.  Then the
// index is opened, hits are resolved from every locator the input names,
// and result records and details are fetched with exactly the size asked.
// Then keyword searches run as a user types (scan or character index, every
// fallback mode, ranked or not, UTF-16 or narrow keywords) over the file and
// the patch records, and their results are fetched.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/mapdb/dataset/map_dataset.h"
#include "engine/mapdb/search/keyword_search.h"
#include "engine/mapdb/search/poi_index_state.h"
#include "tests/fuzz/fuzz_map.h"
#include "tools/mapbuild/lib/poi_index_builder.h"
#include "tools/tablebuild/lib/patch_build.h"
#include "tools/tablebuild/lib/table_build.h"

namespace {

std::string g_map_folder;
std::string g_poi_folder;
std::string g_set_name;
std::vector<uint8_t> g_plain;  // without the character index
std::vector<uint8_t> g_chars;  // with it

constexpr uint32_t k_city = 110100;

void write_file(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Header, directory and table bytes are where most of the checks are: the
// patches land in the file's first 4 KB or anywhere, by the input's choice.
std::vector<uint8_t> index_file(const uint8_t* data, size_t size) {
    if ((data[0] & 3) == 0) return std::vector<uint8_t>(data + 1, data + size);
    std::vector<uint8_t> file = (data[0] & 3) == 3 ? g_chars : g_plain;
    const size_t span = data[0] & 0x10 ? file.size() : std::min<size_t>(file.size(), 4096);
    for (size_t i = 3; i + 2 < size && i < 96; i += 3) {
        const size_t at = ((size_t{data[i]} | size_t{data[i + 1]} << 8) * 131) % span;
        file[at] = data[i + 2];
    }
    if (data[0] & 0x20) file.resize((size_t{data[1]} | size_t{data[2]} << 8) * 8 % (file.size() + 1));
    return file;
}

// A patch table whose record fields are slices of the input.
void write_patch(const uint8_t* data, size_t size) {
    std::error_code ec;
    std::filesystem::create_directories(g_map_folder + "/PATCHES", ec);
    const std::string path = tablebuild::patch_table_path(g_map_folder, '/', g_set_name, 0, 'D');
    tablebuild::layout lay;
    lay.fields = {{1, 12}, {0}, {0}, {0}, {0}, {5}, {0}, {5}, {0}, {5}};
    if (tablebuild::create_table(path, lay) != 0) return;
    tablebuild::writer w;
    if (w.open(path) != 0) return;
    const size_t third = size / 3;
    for (uint32_t block = 0; block < 2; ++block) {
        std::vector<uint8_t> key(12, 0);
        const uint32_t words[3] = {110101, 1101, block};
        for (int k = 0; k < 12; ++k) key[static_cast<size_t>(k)] = static_cast<uint8_t>(words[k / 4] >> (8 * (k % 4)));
        w.insert(key);
        w.put_u32(1, data[1]);
        for (int f = 0; f < 3; ++f) {
            const uint8_t* part = data + third * static_cast<size_t>(f);
            w.put_u32(4 + 2 * f, size > 8 ? uint32_t{part[0]} | uint32_t{part[1]} << 8 : 0);
            if (third > 0) w.put(5 + 2 * f, std::vector<uint8_t>(part, part + third));
        }
    }
    w.close();
}

void details(const gvm_srch_result& r) {
    const int32_t size = gvm_srch_poi_detail_size(&r);
    std::vector<uint8_t> buffer(static_cast<size_t>(size > 0 ? size : 0));
    gvm_srch_poi_descriptor d{};
    gvm_srch_poi_detail(&r, &d, buffer.data(), size > 0 ? size : 0);
}

void walk(const uint8_t* data, size_t size) {
    gvm_srch_query q;
    q.district = 110101;
    q.max_hits = 16;
    q.char_index = 1;
    if (gvm_srch_open_poi_index(&q) != 0) return;
    gvm_mdb_state* state = gvm_mdb_current_state();
    gvm_srch_poi_state* s = gvm_srch_poi_index(state);
    // Hits from the input's locators, unresolved as the character index leaves them.
    int32_t n = 0;
    for (size_t i = 1; i + 3 < size && n < s->max_hits; i += 4, ++n) {
        gvm_srch_hit& h = s->hits[n];
        h = {};
        h.locator =
            uint32_t{data[i]} | uint32_t{data[i + 1]} << 8 | uint32_t{data[i + 2]} << 16 | uint32_t{data[i + 3]} << 24;
        h.locator &= 0xFF00FFFFu | (data[i] & 0x80 ? 0xFF0000u : 0x0F0000u);  // mostly small block numbers
    }
    s->hit_count = n;
    for (int32_t i = 0; i < n; ++i) {
        gvm_srch_result r{};
        if (gvm_srch_poi_result(i, &r) == 0) details(r);
        // The same locator as a patch record of table 0 or a table not listed.
        r.patch_word = (i & 1) ? GVM_SRCH_SOURCE_PATCH : GVM_SRCH_SOURCE_PATCH | 5u << 2;
        r.id = 1101;
        r.district = 110101;
        r.locator_a &= 3;
        details(r);
    }
    gvm_srch_close_index();
}

// Characters of the sample names, so that keywords meet names; now and
// then one of the input's own code units.
constexpr char16_t k_name_characters[] = u"人民大酒店饭光明和平長江号1";

void keyword_searches(const uint8_t* data, size_t size) {
    if (size < 12) return;
    const uint8_t options = data[size - 1];
    gvm_srch_query q;
    q.district = (options & 0x80) ? 110100 : 110101;
    q.max_hits = 1 + data[size - 2] % 12;
    q.char_index = options & 1;
    q.match.fallback = static_cast<uint8_t>((options >> 1) % 3);
    q.match.separator[0] = (options & 8) ? ',' : 0;
    q.ranked = (options >> 4) & 1;
    q.ranked_stop = static_cast<int8_t>((options & 0x20) ? static_cast<int8_t>(data[size - 3]) % 3 : 0);
    if (gvm_srch_open_poi_index(&q) != 0) return;
    std::u16string typed;
    std::string narrow;
    const bool wide = (options & 0x40) == 0;
    for (size_t i = size - 4, n = 0; i >= 4 && n < 4; i -= 2, ++n) {
        const uint8_t pick = data[i];
        char16_t c = k_name_characters[pick % (std::size(k_name_characters) - 1)];
        if (pick >= 0xF0) c = static_cast<char16_t>(data[i - 1] | data[i - 2] << 8);
        if (pick % 7 == 6 && q.match.separator[0]) c = u',';
        if (!c) continue;
        typed += c;
        narrow += static_cast<char>('a' + pick % 5);
        const uint32_t kinds[] = {1101};
        const int32_t hits =
            wide ? gvm_srch_poi_keyword(typed.c_str(), GVM_SRCH_KEYWORD_WIDE, 0, nullptr, (pick & 1) ? 1 : 0, kinds)
                 : gvm_srch_poi_keyword(narrow.c_str(), GVM_SRCH_KEYWORD_NARROW, 0, nullptr, 0, nullptr);
        for (int32_t h = 0; h < hits && h < 3; ++h) {
            gvm_srch_result r{};
            if (gvm_srch_poi_result(h, &r) == 0) details(r);
        }
    }
    gvm_srch_close_index();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const std::string pid = std::to_string(::getpid());
    const std::filesystem::path shm =
        std::filesystem::exists("/dev/shm") ? "/dev/shm" : std::filesystem::temp_directory_path();
    g_map_folder = (shm / ("fuzz_poimap_" + pid)).string();
    g_poi_folder = g_map_folder + "/POI_DATA";
    std::filesystem::create_directories(g_poi_folder);
    std::filesystem::create_directories(g_map_folder + "/PATCHES");
    mapbuild_model model = mapbuild_demo_model();
    g_set_name = model.name;
    const auto pois = mapbuild_sample_pois(120, k_city, {418187240, 143673120}, 20000, 5);
    mapbuild_poi_index_options options;
    options.scramble_mode = model.scramble_mode;
    options.block_records = 16;
    mapbuild_poi_index index;
    std::string error;
    options.char_index = false;
    mapbuild_poi_index_bytes(pois, options, &index, &error);
    g_plain = index.bytes;
    options.char_index = true;
    mapbuild_poi_index_bytes(pois, options, &index, &error);
    g_chars = index.bytes;
    model.province_files["POI11.BRV"] = g_plain;
    model.province_files_unchecked = true;
    mapbuild_add_map_pois(pois, &model, &error);
    mapbuild_report report;
    mapbuild_write(model, g_map_folder, &report);
    gvm_mdb_context ctx{};
    fuzz_map::open(g_map_folder, 2u << 20, &ctx);
    ctx.data_folder = g_poi_folder.c_str();
    gvm_mdb_open_extra_data(&ctx);
    std::atexit([] {
        gvm_mdb_release_buffer();
        std::error_code ec;
        std::filesystem::remove_all(g_map_folder, ec);
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4) return 0;
    write_file(g_poi_folder + "/POI11.BRV", index_file(data, size));
    std::error_code ec;
    if (data[0] & 8)
        write_patch(data, size);
    else
        std::filesystem::remove_all(g_map_folder + "/PATCHES", ec);
    walk(data, size);
    keyword_searches(data, size);
    return 0;
}
