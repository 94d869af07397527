// The layout tables: one initialiser run of each of the eleven displays
// (budget 100 us: it runs inside a display change), and the generator over
// the group declarations and the three table files (budget 3 s of the
// build).
#include <benchmark/benchmark.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "hmi/layout/layout.h"
#include "tools/layoutgen/lib/layout_model.h"

namespace {

// A path that cannot be opened gives an empty string, not an error.
std::string read_text(const std::string& path) {
    std::ifstream in(path);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void BM_TableRun(benchmark::State& state) {
    // The benchmark argument indexes this list, so its eleven entries must match the inclusive
    // range 0 to 10 registered below.
    static const char* k_names[] = {"480x240", "480x272", "640x480", "800x480", "240x320", "240x400",
                                    "480x640", "320x240", "400x234", "400x240", "480x234"};
    const gvm_layout_table_info* t = gvm_layout_find_table(k_names[state.range(0)]);
    if (!t) {
        state.SkipWithError(k_names[state.range(0)]);
        return;
    }
    std::vector<uint8_t> skin(25392);
    // Repeatable filler within 0 to 60: byte 8 is 56, byte 9 wraps to 2 (63 % 61).
    for (size_t i = 0; i < skin.size(); ++i) skin[i] = static_cast<uint8_t>(i * 7 % 61);
    std::vector<uint32_t> colours(76, 0x00336699);
    gvm_layout_input in;
    in.width = t->width;
    in.height = t->height;
    // The input holds bare pointers into both vectors, which must stay alive and unresized while
    // the loop runs.
    in.skin = skin.data();
    in.skin_size = skin.size();
    in.colours = colours.data();
    in.colour_count = colours.size();
    // Made once outside the loop, so zeroing them is not timed and each run writes over the last
    // one's results.
    gvm_layout_set set{};
    gvm_layout_apart apart{};
    for (auto _ : state) {
        t->run(in, set, apart);
        // Passing the address and then clobbering memory makes the compiler treat the stores into
        // the set as observed.
        benchmark::DoNotOptimize(&set);
        benchmark::ClobberMemory();
    }
    state.SetLabel(t->name);
}
BENCHMARK(BM_TableRun)->DenseRange(0, 10)->Unit(benchmark::kMicrosecond);

void BM_GenerateTables(benchmark::State& state) {
    const std::string dir = std::string(GVM_BENCH_SOURCE_DIR) + "/hmi/layout/tables/";
    // The texts are read before the loop, which keeps disk access out of the time.
    const std::string groups = read_text(dir + "groups.layout");
    std::vector<std::pair<std::string, std::string>> files;
    for (const char* f : {"wide.layout", "portrait.layout", "small.layout"}) files.emplace_back(f, read_text(dir + f));
    for (auto _ : state) {
        // A new program each round, so no round starts from the tables of the one before.
        gvm_layoutgen::program prog;
        gvm_layoutgen::layout_error err;
        bool ok = gvm_layoutgen::parse_groups(groups, "groups.layout", prog, err);
        // After a failure the && skips the remaining files, so err still describes the first one.
        for (const auto& [name, text] : files) ok = ok && gvm_layoutgen::parse_tables(text, name, prog, err);
        if (!ok) {
            state.SkipWithError(err.text().c_str());
            break;
        }
        benchmark::DoNotOptimize(gvm_layoutgen::emit_header(prog).size() + gvm_layoutgen::emit_source(prog).size());
    }
}
BENCHMARK(BM_GenerateTables)->Unit(benchmark::kMillisecond);

}  // namespace
