// Fuzzes the district file and the category table with every query on
// them.  A data set with districts and categories is built and opened once;
// each input is the district file or the category table, either raw bytes
// or the built one with byte patches.  The district file is read from a
// memory-backed file, the category table from memory.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/mapdb/dataset/data_file.h"
#include "engine/mapdb/dataset/map_dataset.h"
#include "engine/mapdb/places/districts.h"
#include "engine/mapdb/search/district_search.h"
#include "tests/fuzz/fuzz_files.h"
#include "tests/fuzz/fuzz_map.h"
#include "tools/mapbuild/lib/demo/demo_places.h"
#include "tools/mapbuild/lib/map_builder.h"

namespace {

std::string g_folder;
std::string g_scratch;
// Holds the built files by name; both kinds of input start from these bytes.
mapbuild_report g_report;

// Codes worth asking about: those the file's code table names and a few more.
std::vector<uint32_t> codes_of(const std::vector<uint8_t>& f) {
    // The fixed codes are asked about even when the damaged table yields none.
    std::vector<uint32_t> codes = {0, 1, 990000, 990100, 990101, 20009, 1925, 0xFFFFFFFFu};
    if (f.size() >= 16) {
        // The word at offset 12 gives the position of a table of 8-byte entries, each starting
        // with its code. Damage can make this position any value.
        const uint32_t at = gvm_get_u32(f.data() + 12);
        // Checking the position first keeps the subtraction from wrapping. In a 100-byte file with
        // the table at 80, 20 bytes are left: entries 0 and 1 need 8 and 16 and are read, entry 2
        // needs 24 and ends the loop.
        for (uint32_t i = 0; i < 16 && at <= f.size() && f.size() - at >= 8 * (i + 1); ++i)
            codes.push_back(gvm_get_u32(f.data() + at + 8 * i));
    }
    return codes;
}

// Runs against whatever district file and header the state holds, so the caller must swap in the
// damaged ones first.
void query_districts(const std::vector<uint32_t>& codes, const uint8_t* data, size_t size) {
    gvm_district_info infos[24];
    gvm_district_info info;
    uint8_t raw[124];
    for (uint32_t code : codes) {
        gvm_mdb_district_info(code, &info);
        gvm_mdb_district_record(gvm_mdb_current_state(), code, raw);
        int32_t x = 0, y = 0;
        gvm_mdb_district_centre(code, &x, &y);
        for (int32_t level : {0, 1, 2, 3}) gvm_mdb_district_ancestor(code, level, nullptr);
        int32_t n = 24;
        // The cast turns 0xFFFFFFFF into -1, which is also one of the modes tried below.
        gvm_srch_districts_by_name(static_cast<int32_t>(code), "Q", 0, 0, &n, infos);
    }
    const char* narrow[] = {nullptr, "", "X", "qu", "ZXQ"};
    for (int32_t mode : {-1, -2, -3})
        for (const char* k : narrow)
            for (int32_t kind : {0, 1})
                for (int32_t filter : {0, 1, 3, 100, -1}) {
                    // The count is passed by address, so it is set back to the room in infos
                    // before each call.
                    int32_t n = 24;
                    gvm_srch_districts_by_name(mode, k, kind, filter, &n, infos);
                }
    int32_t n = 24;
    // Kind 2 goes with UTF-16 text; kinds 0 and 1 are used with narrow strings.
    gvm_srch_districts_by_name(-2, u"区", 2, 0, &n, infos);
    const int32_t points[][2] = {{410600000, 81160000}, {410500000, 81300000}, {0, 0}, {-1, -1}};
    for (const auto& p : points) {
        int32_t code = 0;
        gvm_mdb_district_at_point(p[0], p[1], &code);
    }
    // Two 32-bit words at offsets 1 and 5 need nine bytes. The modulos keep the point within a
    // 2,000,000-unit square that also holds the first two fixed points.
    if (size >= 9) {
        int32_t code = 0;
        gvm_mdb_district_at_point(410000000 + static_cast<int32_t>(gvm_get_u32(data + 1) % 2000000),
                                  80000000 + static_cast<int32_t>(gvm_get_u32(data + 5) % 2000000), &code);
    }
}

// Reads the category table through the state, so it must run while the damaged table is swapped
// in.
void query_categories(const std::vector<uint32_t>& codes) {
    gvm_district_info infos[24];
    gvm_district_info info;
    for (uint32_t code : codes) {
        gvm_mdb_map_district_info(code, &info);
        for (int32_t exclusion : {0, 1, 2}) {
            int32_t n = 24;
            gvm_srch_district_children(static_cast<int32_t>(code), "zhan", 1, exclusion, &n, infos);
        }
    }
    for (int32_t code : {-1, -2, -3, -9, 0}) {
        int32_t n = 24;
        gvm_srch_district_children(code, u"站", 2, 2, &n, infos);
        n = 24;
        gvm_srch_district_children(code, "JY", 0, 0, &n, infos);
    }
    for (int32_t level : {0, 1, 2, 3}) {
        int32_t n = 24;
        gvm_srch_districts_by_level(level, nullptr, 1, &n, infos);
        // Offers room for three results only, to exercise a list that may not fit.
        n = 3;
        gvm_srch_districts_by_level(level, "c", 1, &n, infos);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const std::string pid = std::to_string(::getpid());
    g_folder = (std::filesystem::temp_directory_path() / ("fuzz_district_" + pid)).string();
    std::filesystem::create_directories(g_folder);
    const std::filesystem::path shm = std::filesystem::exists("/dev/shm") ? "/dev/shm" : g_folder;
    // With /dev/shm present this file lies outside g_folder, which is why the exit handler removes
    // it separately.
    g_scratch = (shm / ("fuzz_district_" + pid + ".brv")).string();
    mapbuild_model m = mapbuild_demo_model();
    // Set before the write, so that the report holds built versions of both files under test.
    m.districts = mapbuild_demo_city_districts();
    m.categories = mapbuild_demo_categories();
    mapbuild_write(m, g_folder, &g_report);
    gvm_mdb_context ctx{};
    fuzz_map::open(g_folder, 1u << 20, &ctx);
    gvm_mdb_open_extra_data(&ctx);
    // Close the set before the buffer holding its state goes away.
    std::atexit([] {
        gvm_mdb_release_buffer();
        std::error_code ec;
        std::filesystem::remove_all(g_folder, ec);
        std::filesystem::remove(g_scratch, ec);
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    gvm_mdb_state* s = gvm_mdb_current_state();
    if (size < 3 || !s) return 0;
    if (data[0] & 1) {
        std::vector<uint8_t> table = fuzz_files::damaged(g_report.files["NAVICODE.BRV"], data, size);
        // An empty vector may have a null data pointer, so this case is left out.
        if (table.empty()) return 0;
        // The table is swapped inside the live state without reopening the set. Pointer and size
        // must change together and be put back before the local vector is freed, or the next input
        // would find a dangling pointer.
        uint8_t* kept = s->category_table;
        const uint32_t kept_size = s->category_size;
        s->category_table = table.data();
        s->category_size = static_cast<uint32_t>(table.size());
        query_categories(codes_of(table));
        s->category_table = kept;
        s->category_size = kept_size;
        return 0;
    }
    const std::vector<uint8_t> file = fuzz_files::damaged(g_report.files["NAVIDIST.BRV"], data, size);
    {
        // The inner scope closes the stream, which flushes the bytes before the file is opened for
        // reading below.
        std::ofstream out(g_scratch, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    }
    gvm_mdb_file* kept = s->district_file;
    // A full copy, because the header in the state is overwritten in place.
    const auto header = s->district_header;
    gvm_mdb_file* f = gvm_mdb_file_open(g_scratch.c_str(), "rb");
    // Nothing in the state has changed yet, so there is nothing to restore.
    if (!f) return 0;
    s->district_file = f;
    // Clears the previous header, so a file too short to fill it cannot leave old bytes behind.
    s->district_header.fill(0);
    gvm_mdb_read_at(s->district_header.data(), f, 0, GVM_MDB_DISTRICT_HEADER_SIZE);
    query_districts(codes_of(file), data, size);
    gvm_mdb_close_file(f);
    // The original file was never closed, so putting back its handle and header restores the set
    // for the next input.
    s->district_file = kept;
    s->district_header = header;
    return 0;
}
