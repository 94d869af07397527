#pragma once
// A complete map data set built into a fresh folder and opened over a
// map-data buffer of a chosen pool size; patch tables written with the table
// builder and listed in the state as the data set's open would list them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/mapdb/blocks/block_cache.h"
#include "engine/mapdb/blocks/block_layer.h"
#include "engine/mapdb/dataset/data_file.h"
#include "engine/mapdb/dataset/map_dataset.h"
#include "engine/mapdb/dataset/map_records.h"
#include "engine/mapdb/dataset/parcel_grid.h"
#include "engine/mapdb/tables/table_store.h"
#include "tools/mapbuild/lib/data_set_builder.h"
#include "tools/tablebuild/lib/table_build.h"

namespace blocks_test {

// The bytes of the builder's sample data set of a parcel and kind.
inline std::vector<uint8_t> sample(uint32_t id, int32_t kind, uint32_t seed) {
    return mapbuild_data_set_bytes(mapbuild_sample_data_set(id, kind, seed));
}

inline uint32_t parcel(int32_t level, int32_t x, int32_t y) {
    return static_cast<uint32_t>(gvm_mdb_grid_parcel_id(level, x, y));
}

// The demo position and the parcels the complete model fills.
constexpr int32_t k_x = 419187240;
constexpr int32_t k_y = 143673120;
inline uint32_t centre(int32_t level = 2) { return parcel(level, k_x, k_y); }
inline uint32_t east() { return parcel(2, k_x + 450000, k_y); }
// Level-1 cell i (0 to 15) of the split eastern cell.
inline uint32_t east_level1(int32_t i) {
    int32_t x0 = 0, y0 = 0;
    gvm_mdb_grid_parcel_rect(east(), &x0, &y0, nullptr, nullptr);
    return parcel(1, x0 + (i % 4) * 112500, y0 + (i / 4) * 75000);
}
inline uint32_t extra(int32_t k) { return parcel(2, k_x + 450000 * (2 + k % 40), k_y + 300000 * (k / 40)); }

struct patch_record {
    uint32_t parcel;
    uint32_t second;
    std::vector<uint8_t> stored;  // field 1 as stored
    uint32_t size;                // field 2
};

class blocks_set {
  public:
    blocks_set(const std::string& name, const mapbuild_model& model, size_t pool_bytes = 1u << 20) {
        const char* out = std::getenv("GVM_TEST_OUT");
        const auto base = out ? std::filesystem::path(out) : std::filesystem::temp_directory_path();
        dir_ = base / ("blocks_" + name + "_" + std::to_string(::getpid()));
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        folder_ = dir_.string();
        mapbuild_report report;
        EXPECT_EQ(mapbuild_write(model, folder_, &report), 0) << report.error;
        buffer_.resize((gvm_mdb_fixed_size() + pool_bytes) / 8 + 2);
        gvm_mdb_context ctx{reinterpret_cast<uint8_t*>(buffer_.data()), buffer_.size() * 8, folder_.c_str()};
        EXPECT_EQ(gvm_mdb_open(&ctx), 0);
        state_ = gvm_mdb_current_state();
    }
    ~blocks_set() {
        if (state_) {
            for (int32_t i = 0; i < state_->patch_count; ++i)
                gvm_mdb_tbl_close(state_->patches[static_cast<size_t>(i)].work_area);
            state_->patch_count = 0;
        }
        gvm_mdb_release_buffer();
        std::filesystem::remove_all(dir_);
    }
    blocks_set(const blocks_set&) = delete;
    blocks_set& operator=(const blocks_set&) = delete;

    gvm_mdb_state* state() const { return state_; }

    // Writes a patch table and lists it as the newest.
    void add_patch(const std::string& name, uint8_t class_index, const std::vector<patch_record>& records) {
        const std::string path = folder_ + "/" + name;
        tablebuild::layout lay;
        lay.fields = {{3}, {5}, {0}};
        ASSERT_EQ(tablebuild::create_table(path, lay), 0);
        {
            tablebuild::writer w;
            ASSERT_EQ(w.open(path), 0);
            for (const auto& r : records) {
                ASSERT_EQ(w.insert(tablebuild::key_words(r.parcel, r.second)), 0);
                ASSERT_EQ(w.put(1, r.stored), 0);
                ASSERT_EQ(w.put_u32(2, r.size), 0);
            }
            ASSERT_EQ(w.close(), 0);
        }
        const int32_t need = gvm_mdb_tbl_probe(path.c_str());
        ASSERT_GT(need, 0);
        areas_.emplace_back(static_cast<size_t>(need) / 8 + 1);
        ASSERT_EQ(gvm_mdb_tbl_open(path.c_str(), areas_.back().data(), need), 0);
        auto& e = state_->patches[static_cast<size_t>(state_->patch_count)];
        e = {static_cast<int16_t>(state_->patch_count), class_index, static_cast<char>('A' + class_index - 1), need,
             areas_.back().data()};
        state_->patch_count += 1;
    }

  private:
    std::filesystem::path dir_;
    std::string folder_;
    std::vector<uint64_t> buffer_;
    std::vector<std::vector<uint64_t>> areas_;
    gvm_mdb_state* state_ = nullptr;
};

// A data set stored plain in a patch record.
inline patch_record plain_patch(uint32_t parcel_id, uint32_t kind, const std::vector<uint8_t>& data) {
    return {parcel_id, kind, data, static_cast<uint32_t>(data.size())};
}

// The handle's data set as a byte vector.
inline std::vector<uint8_t> bytes_of(const gvm_mdb_block& b) {
    return b.data ? std::vector<uint8_t>(b.data, b.data + b.size) : std::vector<uint8_t>{};
}

}  // namespace blocks_test
