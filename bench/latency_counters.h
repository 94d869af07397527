#pragma once
// The per-call times of a benchmark run as counters: mean, 99th percentile
// and maximum, in microseconds.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

inline void bench_latency_counters(benchmark::State& state, std::vector<double> us) {
    if (us.empty()) return;
    double sum = 0;
    for (double x : us) sum += x;
    std::sort(us.begin(), us.end());
    state.counters["mean_us"] = sum / static_cast<double>(us.size());
    state.counters["p99_us"] = us[std::min(us.size() - 1, us.size() * 99 / 100)];
    state.counters["max_us"] = us.back();
}
