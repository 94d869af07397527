// The keyword search over a province of 1,000,000 POIs written by the map
// builder's POI index writer (deterministic; written once into the build
// folder, "bench-data/poi_search", and reused), opened over a 4 MB map-data
// buffer: new searches by the character index (rare and frequent
// characters, 1, 2 and 4 of them) and by the scan, a four-key typing
// sequence, an answer from the saved hits and a ranked scan.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/base/text/text_encoding.h"
#include "engine/mapdb/dataset/map_dataset.h"
#include "engine/mapdb/search/keyword_search.h"
#include "tools/mapbuild/lib/poi_index_builder.h"

namespace {

constexpr uint32_t k_city = 110100;
constexpr int32_t k_pois = 1000000;

// Names that put characters at known frequencies among the sample names:
// "琥珀珊瑚" about 19,000 times (under the lists' capacity), "翡翠琉璃" about
// 1,000 times, "蓝鲸湾" and "蓝鲸港" about 10 times each.
std::vector<mapbuild_poi> pois() {
    std::vector<mapbuild_poi> out = mapbuild_sample_pois(k_pois, k_city, {418187240, 143673120}, 2000000, 11);
    for (size_t i = 0; i < out.size(); ++i) {
        if (i % 99991 == 5)
            out[i].name = u"蓝鲸湾" + out[i].name;
        else if (i % 99989 == 7)
            out[i].name = u"蓝鲸港" + out[i].name;
        else if (i % 997 == 3)
            out[i].name = u"翡翠琉璃" + out[i].name;
        else if (i % 53 == 1)
            out[i].name = u"琥珀珊瑚" + out[i].name;
    }
    return out;
}

std::filesystem::path data_folder() {
    std::error_code ec;
    const auto exe = std::filesystem::canonical("/proc/self/exe", ec);
    const auto base = ec ? std::filesystem::temp_directory_path() : exe.parent_path().parent_path();
    return base / "bench-data" / "poi_search";
}

// Writes the data set unless an earlier run left it complete.
bool ensure_written(const std::filesystem::path& folder) {
    const auto stamp = folder / "complete";
    if (std::filesystem::exists(stamp)) return true;
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    mapbuild_model model = mapbuild_demo_model();
    mapbuild_poi_index_options options;
    options.scramble_mode = model.scramble_mode;
    mapbuild_poi_index index;
    std::string error;
    if (mapbuild_poi_index_bytes(pois(), options, &index, &error) != 0) return false;
    model.province_files[mapbuild_poi_file_name(k_city)] = std::move(index.bytes);
    mapbuild_report report;
    if (mapbuild_write(model, folder.string(), &report) != 0) return false;
    std::ofstream(stamp) << "1\n";
    return true;
}

// The data set open over a 4 MB buffer for one benchmark.
struct open_province {
    std::vector<uint64_t> buffer;
    bool ok = false;
    open_province() : buffer((gvm_mdb_fixed_size() + (4u << 20)) / 8) {
        const auto folder = data_folder();
        if (!ensure_written(folder)) return;
        const std::string root = folder.string(), poi = (folder / "POI_DATA").string();
        gvm_mdb_context ctx{reinterpret_cast<uint8_t*>(buffer.data()), buffer.size() * 8, root.c_str()};
        if (gvm_mdb_open(&ctx) != 0) return;
        ctx.data_folder = poi.c_str();
        ok = gvm_mdb_open_extra_data(&ctx) == 0;
    }
    ~open_province() { gvm_mdb_release_buffer(); }
    // Opens the index with or without the character index.
    gvm_srch_poi_state* index(uint8_t chars, uint8_t ranked = 0) {
        gvm_srch_query q;
        q.district = k_city + 1;
        q.char_index = chars;
        q.ranked = ranked;
        if (ranked) {
            q.ranked_stop = -1;
            q.match.fallback = GVM_SRCH_FALLBACK_ORDERED;
        }
        if (!ok || gvm_srch_open_poi_index(&q) != 0) return nullptr;
        gvm_srch_poi_state* s = gvm_srch_poi_index(gvm_mdb_current_state());
        if (chars && !s->char_table) return nullptr;
        return s;
    }
};

int32_t search(const std::u16string& keyword) {
    return gvm_srch_poi_keyword(keyword.c_str(), GVM_SRCH_KEYWORD_WIDE, 0, nullptr, 0, nullptr);
}

const std::u16string k_char_keywords[] = {u"翡", u"翡翠", u"翡翠琉璃", u"琥", u"琥珀", u"琥珀珊瑚"};

void BM_CharacterIndex(benchmark::State& state) {
    open_province p;
    gvm_srch_poi_state* s = p.index(1);
    if (!s) {
        state.SkipWithError("the index did not open with its character index");
        return;
    }
    const std::u16string& keyword = k_char_keywords[state.range(0)];
    int32_t hits = 0;
    for (auto _ : state) hits = search(keyword);
    if (s->blocks_read != 0) state.SkipWithError("the name blocks were read");
    char label[64] = {};
    gvm_sys_utf16_to_utf8(keyword.c_str(), sizeof label, label);
    state.SetLabel(label);
    state.counters["hits"] = hits;
    state.counters["postings"] = s->lists[1].posting_count;
    gvm_srch_close_index();
}
BENCHMARK(BM_CharacterIndex)->DenseRange(0, 5)->Unit(benchmark::kMillisecond);

// New scans for keywords of 1, 2 and 4 characters (rare and frequent), each
// started afresh by a search for another keyword in between.
const std::u16string k_scan_keywords[] = {u"翡", u"翡翠", u"翡翠琉璃", u"琥珀珊瑚", u"人", u"人民"};

void BM_ScanNewSearch(benchmark::State& state) {
    open_province p;
    gvm_srch_poi_state* s = p.index(0);
    if (!s) {
        state.SkipWithError("the index did not open");
        return;
    }
    const std::u16string& keyword = k_scan_keywords[state.range(0)];
    int32_t hits = 0;
    uint32_t blocks = 0;
    for (auto _ : state) {
        state.PauseTiming();
        search(u"号");  // a different keyword (its list fills at once): the next one is a new search
        const uint32_t before = s->blocks_read;
        state.ResumeTiming();
        hits = search(keyword);
        blocks = s->blocks_read - before;
    }
    state.counters["hits"] = hits;
    state.counters["blocks"] = blocks;
    gvm_srch_close_index();
}
BENCHMARK(BM_ScanNewSearch)->DenseRange(0, 5)->Unit(benchmark::kMillisecond);

// A keyword with about ten hits: the scan reads every block of the province.
void BM_ScanRareKeywordWholeProvince(benchmark::State& state) {
    open_province p;
    gvm_srch_poi_state* s = p.index(0);
    if (!s) {
        state.SkipWithError("the index did not open");
        return;
    }
    int32_t hits = 0;
    bool flip = false;
    for (auto _ : state) {
        flip = !flip;
        hits = search(flip ? u"蓝鲸湾" : u"蓝鲸港");  // neither refines the other
        if (s->complete != 1) state.SkipWithError("the scan did not finish");
    }
    state.counters["hits"] = hits;
    state.counters["blocks"] = static_cast<double>(s->block_entries - 1);
    gvm_srch_close_index();
}
BENCHMARK(BM_ScanRareKeywordWholeProvince)->Unit(benchmark::kMillisecond);

// Typing four keys; each sequence starts afresh (the first key is shorter
// than the last keyword).
void BM_TypingFourKeys(benchmark::State& state) {
    open_province p;
    gvm_srch_poi_state* s = p.index(0);
    if (!s) {
        state.SkipWithError("the index did not open");
        return;
    }
    const std::u16string keys[] = {u"琥", u"琥珀", u"琥珀珊", u"琥珀珊瑚"};
    int32_t hits = 0;
    for (auto _ : state)
        for (const auto& k : keys) hits = search(k);
    state.counters["hits"] = hits;
    gvm_srch_close_index();
}
BENCHMARK(BM_TypingFourKeys)->Unit(benchmark::kMillisecond);

// A longer keyword after a complete scan with room left: from the saved
// hits, no block read.
void BM_AnswerFromSavedHits(benchmark::State& state) {
    open_province p;
    gvm_srch_poi_state* s = p.index(0);
    if (!s) {
        state.SkipWithError("the index did not open");
        return;
    }
    search(u"蓝鲸");
    if (s->complete != 1 || s->saved_hit_count < 1) {
        state.SkipWithError("the first scan left no saved hits");
        return;
    }
    const uint32_t before = s->blocks_read;
    int32_t hits = 0;
    for (auto _ : state) hits = search(u"蓝鲸湾");
    if (s->blocks_read != before) state.SkipWithError("blocks were read");
    state.counters["hits"] = hits;
    state.counters["saved"] = s->saved_hit_count;
    gvm_srch_close_index();
}
BENCHMARK(BM_AnswerFromSavedHits)->Unit(benchmark::kMicrosecond);

// The ranked scan (ordered fuzzy fallback, stop when all hits are exact):
// the whole province, keeping the 200 best.
void BM_RankedScan(benchmark::State& state) {
    open_province p;
    gvm_srch_poi_state* s = p.index(0, 1);
    if (!s) {
        state.SkipWithError("the index did not open");
        return;
    }
    int32_t hits = 0;
    for (auto _ : state) hits = search(u"翡璃");
    state.counters["hits"] = hits;
    state.counters["exact"] = s->exact_hit_count;
    gvm_srch_close_index();
}
BENCHMARK(BM_RankedScan)->Unit(benchmark::kMillisecond);

}  // namespace
