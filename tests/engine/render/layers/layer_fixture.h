#pragma once
// A view state over a screen of 800 x 480 with its surfaces (view_fixture.h),
// the shell's scale tables, and a map data set written by the map builder
// into a temporary folder and opened over a map-data buffer: the test's
// background parcels (class 0, levels 2 to 5, both block types) at the
// view's centre, built from the layers a test gives.  Style tables of a test's own
// replace the built-in ones where a test needs known colours.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/base/mem_pool.h"
#include "engine/base/records/app_records.h"
#include "engine/mapdb/dataset/map_dataset.h"
#include "engine/mapdb/dataset/parcel_grid.h"
#include "engine/mapdb/mdb_state.h"
#include "engine/render/layers/render_frame.h"
#include "engine/render/style/style_lookup.h"
#include "engine/render/view/view_fixture.h"
#include "tools/mapbuild/lib/city_set.h"
#include "tools/mapbuild/lib/data_set_builder.h"
#include "tools/mapbuild/lib/map_builder.h"

namespace layer_test {

inline uint16_t rgb565(uint32_t bgr) {
    const uint32_t r = bgr & 0xFF, g = (bgr >> 8) & 0xFF, b = (bgr >> 16) & 0xFF;
    return static_cast<uint16_t>(((r & 0xF8) << 8) | ((g & 0xFC) << 3) | (b >> 3));
}
// Two surface colours alike but for the last bits that blending and the
// perspective view's anti-aliased lines change.
inline bool near_565(uint16_t a, uint16_t b) {
    const auto d = [](int x, int y) { return x > y ? x - y : y - x; };
    return d(a >> 11, b >> 11) <= 1 && d((a >> 5) & 63, (b >> 5) & 63) <= 2 && d(a & 31, b & 31) <= 1;
}

using view_test::k_x;
using view_test::k_y;

constexpr uint32_t k_scales_2d[GVM_SCALE_LEVELS] = {2500,   5000,    10000,   20000,    40000,    80000,    200000,
                                                    500000, 1000000, 5000000, 15000000, 50000000, 102400000};
constexpr uint32_t k_scales_3d[GVM_SCALE_LEVELS] = {450,   850,   1500,  2700,   4800,   8500,  15200,
                                                    27000, 48000, 85500, 152200, 271000, 482400};

struct parcel_box {
    int32_t x0, y0, x1, y1;
};

class LayerTest : public view_test::SurfaceTest {
  protected:
    std::filesystem::path dir;
    std::vector<uint64_t> buffer;

    void SetUp() override {
        view_test::SurfaceTest::SetUp();
        ctx->scale_level_count = GVM_SCALE_LEVELS;
        std::memcpy(ctx->scale_table, k_scales_2d, sizeof k_scales_2d);
        std::memcpy(ctx->scale_table_3d, k_scales_3d, sizeof k_scales_3d);
        dir =
            std::filesystem::temp_directory_path() / ("render_layers_" + std::to_string(::getpid()) + "_" +
                                                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
    }
    void TearDown() override {
        gvm_mdb_release_buffer();
        std::filesystem::remove_all(dir);
        view_test::SurfaceTest::TearDown();
    }

    // Elements in map offsets from the centre, stored per parcel when the
    // set is written.
    struct element {
        std::vector<std::pair<int32_t, int32_t>> offsets;
        int32_t extra = -1;
        std::u16string name;
    };
    struct layer {
        uint32_t id;
        uint16_t kind;
        int16_t bands;
        std::vector<element> elements;
    };
    static element shape(const std::vector<std::pair<int32_t, int32_t>>& offsets, int32_t extra = -1) {
        return {offsets, extra, {}};
    }
    static element name(int32_t dx, int32_t dy, const std::u16string& text) { return {{{dx, dy}}, -1, text}; }

    // Writes and opens a set whose parcels of levels 2 to 5 at the centre
    // hold these layers (block type 0) and name layers (block type 1);
    // pool_bytes of engine memory.
    // A test may change the bytes of each data set before they are stored.
    using patch_fn = void (*)(std::vector<uint8_t>& set, int32_t slot);
    patch_fn patch = nullptr;

    void open_map(const std::vector<layer>& areas, const std::vector<layer>& names, size_t pool_bytes = 6u << 20) {
        mapbuild_model m = mapbuild_demo_model();
        m.classes[0].parcels.clear();
        for (int32_t level = 2; level <= 5; ++level) {
            const auto id = static_cast<uint32_t>(gvm_mdb_grid_parcel_id(level, k_x, k_y));
            parcel_box b{};
            gvm_mdb_grid_parcel_rect(id, &b.x0, &b.y0, &b.x1, &b.y1);
            std::vector<std::vector<uint8_t>> sets = {set_of(areas, b), set_of(names, b)};
            for (int32_t slot = 0; slot < 2 && patch; ++slot) patch(sets[static_cast<size_t>(slot)], slot);
            m.classes[0].parcels[id] = sets;
        }
        std::filesystem::create_directories(dir);
        mapbuild_report report;
        ASSERT_EQ(mapbuild_write(m, dir.string(), &report), 0) << report.error;
        buffer.assign((gvm_mdb_fixed_size() + pool_bytes) / 8, 0);
        const std::string folder = dir.string();
        const gvm_mdb_context mc{reinterpret_cast<uint8_t*>(buffer.data()), buffer.size() * 8, folder.c_str()};
        ASSERT_EQ(gvm_mdb_open(&mc), 0);
    }

    static std::vector<uint8_t> set_of(const std::vector<layer>& layers, const parcel_box& b) {
        mapbuild_data_set d;
        d.min_x = b.x0;
        d.min_y = b.y0;
        d.max_x = b.x1;
        d.max_y = b.y1;
        for (const layer& l : layers) {
            mapbuild_layer ml{l.id, l.kind, l.bands, 0, {}};
            for (const element& e : l.elements) {
                mapbuild_element me;
                for (const auto& [dx, dy] : e.offsets)
                    me.points.push_back(mapbuild_store_point(k_x + dx, k_y + dy, b.x0, b.y0, b.x1, b.y1));
                if (e.extra >= 0) {
                    me.has_extra = true;
                    me.extra = static_cast<uint32_t>(e.extra);
                }
                me.name = e.name;
                if (l.kind == 4) me.code = l.id;
                if (l.kind == 11) {  // a POI: its class in extra, its position in map units
                    me.has_extra = false;
                    me.code = static_cast<uint32_t>(e.extra);
                    me.x = k_x + e.offsets.front().first;
                    me.y = k_y + e.offsets.front().second;
                }
                ml.elements.push_back(me);
            }
            d.layers.push_back(ml);
        }
        return mapbuild_data_set_bytes(d);
    }

    // Style tables of the test's own: palette entries and nothing else.
    gvm_style_tables& own_styles() {
        gvm_style_tables& t = state()->styles;
        std::memset(&t, 0, sizeof t);
        return t;
    }

    gvm_screen_rect_record screen() const { return {0, 0, 799, 479, 400, 240}; }
    uint16_t pixel(int x, int y, int slot = 2) const { return pixels(slot)[y * width(slot) + x]; }
};

// The demo city's map data set, written and opened with `extra` bytes for
// the engine pool.
class CityTest : public LayerTest {
  protected:
    void open_city(size_t extra) {
        std::filesystem::create_directories(dir);
        mapbuild_report report;
        std::string error;
        ASSERT_EQ(mapbuild_write_city_set(dir.string(), &report, &error), 0) << error;
        open_written(dir, extra);
    }
    // Opens a set written before (the pool buffer cleared first).
    void open_written(const std::filesystem::path& set, size_t extra) {
        buffer.assign((gvm_mdb_fixed_size() + extra) / 8, 0);
        const std::string folder = set.string();
        const gvm_mdb_context mc{reinterpret_cast<uint8_t*>(buffer.data()), buffer.size() * 8, folder.c_str()};
        ASSERT_EQ(gvm_mdb_open(&mc), 0);
    }
    // Engine blocks held in the pool (the frame's buffers among them).
    static int held_engine_blocks() {
        const void* pool = gvm_mdb_current_state()->pool;
        const gvm_pool_header* h = gvm_sys_pool_header(pool);
        const gvm_pool_record* r = gvm_sys_pool_records(pool);
        int n = 0;
        for (int32_t i = 0; i < h->count; ++i) n += r[i].state == GVM_POOL_USED && r[i].tag == -1;
        return n;
    }

    // A display field (GVM_DISPLAY_* shift) set to a value.
    void set_display(uint32_t shift, uint32_t value) {
        nav->display.fields = (nav->display.fields & ~(0xFu << shift)) | (value << shift);
    }
    // The pen colour of a style key without a level (the route's 10001) on the surface.
    uint16_t pen_colour(uint32_t key) {
        const gvm_render_record* r = gvm_md_find_render_record(ctx.get(), 0, key, 0, 1);
        const gvm_line_symbol* line = r ? gvm_md_line_symbol(ctx.get(), r->line_symbol) : nullptr;
        return line ? rgb565(gvm_md_class_colour(line->colour)) : 0;
    }
    // A main-view frame of the whole screen on the map display (slot 2).
    uint32_t frame(gvm_point at, int32_t scale, int16_t angle = 0) {
        const gvm_screen_rect_record r = screen();
        return gvm_md_render_map(ctx.get(), at.x, at.y, &r, scale, angle, 0, 2, 1);
    }
};

}  // namespace layer_test
