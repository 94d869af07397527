// Fuzzes the style files.  Each input is handed, in memory, to the real
// loader once as the symbol file (beside a whole render file) and once as
// the render file (beside a whole symbol file): raw bytes, or the built-in
// file with byte patches and a cut.  Then the lookups run over whatever
// tables are in force: render records of every kind at every level, class
// keys, symbols and palette colours, and a class pen.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "engine/base/app_context.h"
#include "engine/base/records/app_records.h"
#include "engine/render/style/style_files.h"
#include "engine/render/style/style_lookup.h"
#include "engine/render/view/view_state.h"
#include "tests/fuzz/fuzz_files.h"
#include "tools/stylebuild/lib/stylebuild.h"

namespace {

struct world {
    gvm_app_context ctx{};
    gvm_settings settings{};
    std::unique_ptr<uint64_t[]> block = std::make_unique<uint64_t[]>(GVM_MD_STATE_SIZE / 8);
    std::vector<uint8_t> symbol;
    std::vector<uint8_t> render;
    world() {
        constexpr uint32_t scales[13] = {2500,   5000,    10000,   20000,    40000,    80000,    200000,
                                         500000, 1000000, 5000000, 15000000, 50000000, 102400000};
        ctx.scale_level_count = 13;
        for (int i = 0; i < 13; ++i) ctx.scale_table[i] = scales[i];
        ctx.settings = &settings;
        ctx.view_state = block.get();
        gvm_sys_set_app_context(&ctx);
        gvm_md_init_state(&ctx);
        const stylebuild_styles builtin = stylebuild_builtin();
        symbol = stylebuild_symbol_bytes(builtin);
        render = stylebuild_render_bytes(builtin);
    }
};

world& the_world() {
    static world w;
    return w;
}

// A FILE over the bytes; none for no bytes (a missing file).
struct memory_file {
    std::vector<uint8_t> bytes;
    FILE* f = nullptr;
    explicit memory_file(std::vector<uint8_t> b) : bytes(std::move(b)) {
        if (!bytes.empty()) f = fmemopen(bytes.data(), bytes.size(), "rb");
    }
    memory_file(const memory_file&) = delete;
    memory_file& operator=(const memory_file&) = delete;
    ~memory_file() {
        if (f) std::fclose(f);
    }
};

void lookups(gvm_app_context* ctx) {
    const int16_t count = gvm_md_style_tables(ctx)->record_count;
    for (int32_t kind : {1, 4, 5})
        for (int32_t level = -1; level <= 13; ++level)
            for (int32_t start : {0, 21, 100, static_cast<int32_t>(count) - 1}) {
                const gvm_render_record* r = gvm_md_find_render_record(ctx, start, 160 + level * 100, level, kind);
                if (r) {
                    gvm_md_get_symbol(ctx, kind, r->line_symbol);
                    gvm_md_get_symbol(ctx, kind, r->outline_symbol);
                }
                int32_t s[3];
                gvm_md_lookup_render_symbols(ctx, start, 151 + level * 100, level, kind, &s[0], &s[1], &s[2]);
            }
    for (uint32_t key : {0u, 1u, 71u, 5000u, 5002u, 20001u, 20003u}) {
        int32_t i = 0;
        gvm_md_area_symbol_index(ctx, key, &i);
        gvm_md_point_symbol_index(ctx, key, &i);
        if (const gvm_area_symbol* a = gvm_md_area_symbol_for_key(ctx, key)) gvm_md_set_slot_area_style(0, a);
    }
    for (int32_t i = 0; i < 640; i += 7)
        if (const gvm_line_symbol* l = gvm_md_line_symbol(ctx, i)) {
            gvm_md_class_colour(l->colour);
            gvm_md_set_line_pen(l);
        }
    gvm_md_set_class_pen(nullptr, 10001);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    world& w = the_world();
    {
        memory_file symbol(fuzz_files::damaged(w.symbol, data, size));
        memory_file render(w.render);
        gvm_md_load_style_streams(&w.ctx, symbol.f, render.f);
        lookups(&w.ctx);
    }
    {
        memory_file symbol(w.symbol);
        memory_file render(fuzz_files::damaged(w.render, data, size));
        gvm_md_load_style_streams(&w.ctx, symbol.f, render.f);
        lookups(&w.ctx);
    }
    return 0;
}
