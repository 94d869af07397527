// Table store rates on a table of 1,000,000 keys: inserting them in random
// order, and exact look-ups of random present keys.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "engine/mapdb/tables/table_store.h"
#include "tools/tablebuild/lib/table_build.h"

namespace {

// Measures writing and reading a table kept on disk. Both benchmarks make the same keys from a
// fixed seed and pass them to build, which creates a table in a fresh temporary directory and
// fills it. The insert benchmark times that whole call; the find benchmark does it beforehand and
// times only look-ups in the opened table. A setup step that reports failure aborts the process.
constexpr uint32_t k_keys = 1000000;

// mkdtemp replaces the X's in place, hence the writable array. The table gets a directory of its
// own, which remove_table relies on.
std::string temp_table() {
    char tmpl[] = "/tmp/bench-tablestore-XXXXXX";
    if (!mkdtemp(tmpl)) std::abort();
    return std::string(tmpl) + "/B";
}

std::vector<std::vector<uint8_t>> make_keys() {
    std::mt19937 rng(42);
    std::vector<std::vector<uint8_t>> keys;
    keys.reserve(k_keys);
    // i differs for each key, so a repeated random draw still comes with a different second word.
    for (uint32_t i = 0; i < k_keys; ++i) keys.push_back(tablebuild::key_words(rng(), i));
    return keys;
}

tablebuild::layout bench_layout() {
    tablebuild::layout lay;
    lay.fields = {{3}, {0}};  // 8-byte word key, u32 value
    lay.key_field = 0;
    lay.page_size = 4096;
    lay.fanout = 128;
    lay.upper_nodes = 256;
    return lay;
}

// Fills a new table with every key; the table's name.
std::string build(const std::vector<std::vector<uint8_t>>& keys) {
    std::string name = temp_table();
    if (tablebuild::create_table(name, bench_layout()) != 0) std::abort();
    tablebuild::writer w;
    if (w.open(name) != 0) std::abort();
    for (const auto& k : keys)
        if (w.insert(k) != 0) std::abort();
    if (w.close() != 0) std::abort();
    return name;
}

// Deletes the table's parent directory with all it holds, so name must come from temp_table and
// not lie in a shared folder.
void remove_table(const std::string& name) { std::filesystem::remove_all(std::filesystem::path(name).parent_path()); }

void BM_InsertMillion(benchmark::State& state) {
    auto keys = make_keys();
    for (auto _ : state) {
        std::string name = build(keys);
        state.PauseTiming();
        remove_table(name);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * k_keys);
}
BENCHMARK(BM_InsertMillion)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_FindKeyInMillion(benchmark::State& state) {
    auto keys = make_keys();
    std::string name = build(keys);
    int32_t size = gvm_mdb_tbl_probe(name.c_str());
    // The division rounds down, so the added word covers any remainder: 20 bytes give 3 words, 24
    // bytes.
    std::vector<uint64_t> area(size_t(size) / 8 + 1);
    if (gvm_mdb_tbl_open(name.c_str(), area.data(), size) != 0) std::abort();
    std::mt19937 rng(7);
    for (auto _ : state) {
        const auto& k = keys[rng() % k_keys];
        benchmark::DoNotOptimize(gvm_mdb_tbl_find_key(area.data(), k.data()));
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
    gvm_mdb_tbl_close(area.data());
    remove_table(name);
}
BENCHMARK(BM_FindKeyInMillion);

}  // namespace
