// Fuzzes the table-store reader and insertion with damaged index files: a
// valid table is written once, each input patches bytes of a copy of it
// (4-byte items: 24-bit position, new byte), and the copy is opened, walked,
// searched and inserted into.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/mapdb/tables/table_store.h"
#include "tests/fuzz/fuzz_files.h"
#include "tools/tablebuild/lib/table_build.h"

namespace {

std::string g_name;
// The intact index file; every input patches a fresh copy of it.
std::vector<uint8_t> g_good;
std::vector<std::vector<uint8_t>> g_keys;

// Returns an empty vector if the file cannot be opened. The int holds EOF apart from a 0xFF byte.
std::vector<uint8_t> slurp(const std::string& path) {
    std::vector<uint8_t> v;
    if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
        int ch;
        while ((ch = std::fgetc(f)) != EOF) v.push_back(uint8_t(ch));
        std::fclose(f);
    }
    return v;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    g_name = fuzz_files::work_folder("tablestore") + "/T";
    tablebuild::layout lay;
    lay.fields = {{0}, {3}, {5}};
    lay.key_field = 1;
    lay.page_size = 256;
    lay.fanout = 8;
    lay.upper_nodes = 48;
    if (tablebuild::create_table(g_name, lay) != 0) std::abort();
    tablebuild::writer w;
    if (w.open(g_name) != 0) std::abort();
    for (uint32_t i = 0; i < 200; ++i) {
        // Scatters the first key word so rows are not inserted in key order: i = 1 gives 919, i =
        // 2 gives 838. The second word is i itself, so no two keys are equal.
        g_keys.push_back(tablebuild::key_words(i * 7919 % 1000, i));
        if (w.insert(g_keys.back()) != 0) std::abort();
        uint8_t v[2] = {uint8_t(i), 1};
        w.put(2, v);
    }
    // Closed before the file is read back, so that the copy is taken from a finished table.
    w.close();
    g_good = slurp(g_name + ".TQX");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> tqx = g_good;
    // One to three leftover bytes are ignored, and an input under four bytes leaves the table
    // undamaged.
    for (size_t i = 0; i + 4 <= size; i += 4) {
        size_t at = (size_t(data[i]) | size_t(data[i + 1]) << 8 | size_t(data[i + 2]) << 16) % tqx.size();
        tqx[at] = data[i + 3];
    }
    fuzz_files::put(g_name + ".TQX", tqx.data(), tqx.size());
    int32_t area_size = gvm_mdb_tbl_probe(g_name.c_str());
    if (area_size < 1) return 0;
    // 64-bit elements give the area 8-byte alignment, and the extra one covers the remainder: 100
    // bytes need 13 elements.
    std::vector<uint64_t> area(size_t(area_size) / 8 + 1);
    // True for an odd number of whole patch items, so 4 or 12 bytes open for writing and 8 or 16
    // do not.
    bool writable = size % 8 >= 4;
    if (gvm_mdb_tbl_open_mode(g_name.c_str(), area.data(), area_size, !writable) != 0) return 0;
    void* t = area.data();
    // The table was built with 200 rows; the cap ends the walk even if damaged links form a loop.
    for (int i = 0; i < 1000 && gvm_mdb_tbl_next(t); ++i) {}
    uint8_t buf[8];
    for (size_t k = 0; k < g_keys.size(); k += 9) {
        if (gvm_mdb_tbl_find_key(t, g_keys[k].data())) gvm_mdb_tbl_get_field(t, 2, buf, sizeof buf);
        if (gvm_mdb_tbl_seek_key(t, g_keys[k].data(), 4))
            for (int n = 0; n < 20 && gvm_mdb_tbl_next_same_key(t); ++n) {}
        // Inserting between lookups means later keys are searched in a table that may already have
        // changed.
        if (writable) gvm_mdb_tbl_insert(t, tablebuild::key_words(uint32_t(k * 31), uint32_t(size)).data());
    }
    gvm_mdb_tbl_close(t);
    return 0;
}
