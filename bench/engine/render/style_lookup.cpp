// The style tables' costs: loading both style files of the demo kit (the
// built-in tables as the kit holds them), resolving the render record of
// every road class at every level, and measuring 18-unit labels.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "engine/base/app_context.h"
#include "engine/base/records/app_records.h"
#include "engine/render/style/road_kinds.h"
#include "engine/render/style/style_files.h"
#include "engine/render/style/style_lookup.h"
#include "engine/render/style/text_measure.h"
#include "platform/platform.h"
#include "tools/maprender/lib/maprender.h"
#include "tools/stylebuild/lib/stylebuild.h"

namespace fs = std::filesystem;

namespace {

constexpr uint32_t k_flat_scales[13] = {2500,   5000,    10000,   20000,    40000,    80000,    200000,
                                        500000, 1000000, 5000000, 15000000, 50000000, 102400000};

// A folder holding the kit's two style files, mapped as the program's data
// folder while it lives.
struct style_folder {
    fs::path root = fs::temp_directory_path() / ("gvm-bench-styles-" + std::to_string(::getpid()));
    style_folder() {
        fs::create_directories(root / "run");
        std::string error;
        stylebuild_write(stylebuild_builtin(), (root / "symbol.dll").string(), (root / "render.dll").string(), &error);
        plat_config c;
        c.backend = "headless";
        c.data_dir = root.string();
        c.runtime_dir = (root / "run").string();
        c.frame_dir = root.string();
        plat_init(&c);
    }
    ~style_folder() {
        plat_shutdown();
        std::error_code ec;
        fs::remove_all(root, ec);
    }
};

void use_flat_scales() {
    gvm_app_context* ctx = gvm_sys_app_context();
    ctx->scale_level_count = 13;
    for (int i = 0; i < 13; ++i) ctx->scale_table[i] = k_flat_scales[i];
}

void BM_LoadKitStyleFiles(benchmark::State& state) {
    style_folder folder;
    maprender_host host(800, 480);
    use_flat_scales();
    for (auto _ : state) benchmark::DoNotOptimize(gvm_md_load_style_files("symbol.dll", "render.dll"));
}
BENCHMARK(BM_LoadKitStyleFiles)->Unit(benchmark::kMicrosecond);

// One lookup per road class of a level's group, as a layer resolves its
// styles: the start is the group's first record.
void BM_FindRenderRecord(benchmark::State& state) {
    maprender_host host(800, 480);
    use_flat_scales();
    gvm_app_context* ctx = gvm_sys_app_context();
    gvm_md_derive_scale_groups();
    int32_t starts[13] = {};
    const gvm_style_tables* t = gvm_md_style_tables(ctx);
    for (int level = 0; level < 13; ++level)
        for (int i = 0; i < t->record_count; ++i)
            if (static_cast<int32_t>(t->records[i].scale_group) == gvm_md_level_group(ctx, level)) {
                starts[level] = i;
                break;
            }
    int64_t lookups = 0;
    for (auto _ : state) {
        for (int level = 0; level < 13; ++level)
            for (uint32_t kind = 0; kind < GVM_ROAD_KINDS; ++kind) {
                const auto cls = static_cast<int32_t>(gvm_road_kind_class(1, kind));
                benchmark::DoNotOptimize(gvm_md_find_render_record(ctx, starts[level], cls, level, 5));
            }
        lookups += 13 * GVM_ROAD_KINDS;
    }
    state.counters["per_lookup"] =
        benchmark::Counter(static_cast<double>(lookups), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FindRenderRecord);

void BM_MeasureLabel(benchmark::State& state) {
    // 18 code units: road names mix Chinese characters and route numbers.
    const char16_t* label = u"\u4EBA\u6C11\u5927\u9053G4\u4EAC\u6E2F\u6FB3\u9AD8\u901F\u516C\u8DEF 1234";
    char16_t buffer[64];
    for (auto _ : state) {
        int32_t w = 0, h = 0;
        gvm_md_measure_text(label, 3, buffer, sizeof buffer, &w, &h);
        benchmark::DoNotOptimize(w);
    }
}
BENCHMARK(BM_MeasureLabel);

}  // namespace
