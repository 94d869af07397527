#pragma once
// A map data set built by the project's own builder into a temporary folder
// and opened over a map-data buffer of pool_bytes for the length of one
// benchmark; the buffer is released and the folder removed when it goes.
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/mapdb/dataset/map_dataset.h"
#include "tools/mapbuild/lib/city_set.h"
#include "tools/mapbuild/lib/map_builder.h"

class bench_map_set {
  public:
    bench_map_set(const mapbuild_model& model, const std::string& name, size_t pool_bytes)
        : dir_(std::filesystem::temp_directory_path() / (name + "_" + std::to_string(::getpid()))),
          buffer_((gvm_mdb_fixed_size() + pool_bytes) / 8) {
        std::filesystem::create_directories(dir_);
        const gvm_mdb_context ctx = context(folder_.c_str());
        ok_ = mapbuild_write(model, folder_, &report_) == 0 && gvm_mdb_open(&ctx) == 0;
    }
    // The demo city's whole set; its junction pictures into *pictures when
    // given.
    bench_map_set(const std::string& name, size_t pool_bytes, mapbuild_city_pictures* pictures = nullptr)
        : dir_(std::filesystem::temp_directory_path() / (name + "_" + std::to_string(::getpid()))),
          buffer_((gvm_mdb_fixed_size() + pool_bytes) / 8) {
        std::filesystem::create_directories(dir_);
        const gvm_mdb_context ctx = context(folder_.c_str());
        std::string error;
        ok_ = mapbuild_write_city_set(folder_, &report_, &error, nullptr, pictures) == 0 && gvm_mdb_open(&ctx) == 0;
    }
    ~bench_map_set() {
        gvm_mdb_release_buffer();
        std::filesystem::remove_all(dir_);
    }
    bench_map_set(const bench_map_set&) = delete;
    bench_map_set& operator=(const bench_map_set&) = delete;

    bool ok() const { return ok_; }
    const std::string& folder() const { return folder_; }
    const std::filesystem::path& dir() const { return dir_; }
    const mapbuild_report& report() const { return report_; }
    // The set's buffer with another data folder (the second data root).
    gvm_mdb_context context(const char* folder) {
        return {reinterpret_cast<uint8_t*>(buffer_.data()), buffer_.size() * 8, folder};
    }

  private:
    std::filesystem::path dir_;
    std::string folder_ = dir_.string();
    std::vector<uint64_t> buffer_;
    mapbuild_report report_;
    bool ok_ = false;
};
