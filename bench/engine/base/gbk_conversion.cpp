// GBK to UTF-16 is the program's most frequent text operation (every
// label and message passes through it): measure its rate on mixed text.
#include "engine/base/text/text_encoding.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

std::string mixed_gbk_text(size_t bytes) {
    // Hanzi from across the table, ASCII digits and punctuation, roughly
    // the mix of road names and POI labels.
    std::string text;
    unsigned lead = 0xB0;
    unsigned trail = 0xA1;
    while (text.size() + 2 < bytes) {
        if (text.size() % 7 == 0) {
            text.push_back(static_cast<char>('0' + text.size() % 10));
            continue;
        }
        text.push_back(static_cast<char>(lead));
        text.push_back(static_cast<char>(trail));
        if (++trail > 0xFE) {
            trail = 0xA1;
            lead = lead >= 0xF7 ? 0xB0 : lead + 1;
        }
    }
    return text;
}

void BM_GbkToUtf16(benchmark::State& state) {
    const std::string text = mixed_gbk_text(static_cast<size_t>(state.range(0)));
    std::vector<char16_t> out(text.size() + 1);
    for (auto _ : state) {
        benchmark::DoNotOptimize(gvm_sys_gbk_to_utf16(text.c_str(), out.data()));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_GbkToUtf16)->Arg(32)->Arg(256)->Arg(64 * 1024);

void BM_Utf16ToGbk(benchmark::State& state) {
    const std::string text = mixed_gbk_text(static_cast<size_t>(state.range(0)));
    std::vector<char16_t> wide(text.size() + 1);
    gvm_sys_gbk_to_utf16(text.c_str(), wide.data());
    std::vector<char> out(text.size() * 2 + 1);
    for (auto _ : state) {
        benchmark::DoNotOptimize(gvm_sys_utf16_to_gbk(wide.data(), out.data()));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_Utf16ToGbk)->Arg(256)->Arg(64 * 1024);

}  // namespace
