/*
 * Gives tests a map data set on disk whose lifetime is tied to one map_set object. The constructor
 * builds the files, file and patch let a test alter them, and open hands folder and buffer to the
 * map database. The destructor releases the buffer and deletes the folder.
 */
#pragma once
// A map data set written by the builder into a fresh folder, and a
// map-data buffer to open it with.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/mapdb/dataset/map_dataset.h"
#include "tools/mapbuild/lib/map_builder.h"

namespace mapdb_test {

// The process id keeps test processes running side by side apart. Within one process, reusing a
// name wipes the earlier folder.
inline std::filesystem::path fresh_folder(const std::string& name) {
    const char* out = std::getenv("GVM_TEST_OUT");
    std::filesystem::path base = out ? std::filesystem::path(out) : std::filesystem::temp_directory_path();
    auto dir = base / ("mapdb_" + name + "_" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

// A file that can't be opened gives an empty vector.
inline std::vector<uint8_t> read_file(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

inline void write_file(const std::filesystem::path& p, const std::vector<uint8_t>& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

struct map_set {
    std::filesystem::path dir;
    mapbuild_model model;
    mapbuild_report report;
    // Made of 64-bit words so that the bytes handed out are 8-byte aligned.
    std::vector<uint64_t> buffer;
    std::string folder;

    explicit map_set(const std::string& name, mapbuild_model m = mapbuild_demo_model())
        : dir(fresh_folder(name)), model(std::move(m)), folder(dir.string()) {
        // EXPECT and not ASSERT, because a constructor can't use ASSERT's return.
        EXPECT_EQ(mapbuild_write(model, folder, &report), 0) << report.error;
        buffer.resize((gvm_mdb_fixed_size() + (1u << 20)) / 8);
    }
    // The release comes first, while the buffer still exists; members are destroyed after this
    // body.
    ~map_set() {
        gvm_mdb_release_buffer();
        std::filesystem::remove_all(dir);
    }
    // The result points into this object, so it must not outlive it.
    gvm_mdb_context context() { return {reinterpret_cast<uint8_t*>(buffer.data()), buffer.size() * 8, folder.c_str()}; }
    int32_t open() {
        const auto ctx = context();
        return gvm_mdb_open(&ctx);
    }
    std::filesystem::path file(const std::string& name) const { return dir / name; }
    // Patches bytes of one file of the set.
    void patch(const std::string& name, size_t at, std::vector<uint8_t> bytes) {
        auto f = read_file(file(name));
        ASSERT_LE(at + bytes.size(), f.size());
        std::copy(bytes.begin(), bytes.end(), f.begin() + static_cast<long>(at));
        write_file(file(name), f);
    }
};

// Low byte first: 0x12345678 becomes 78 56 34 12.
inline std::vector<uint8_t> le32(uint32_t v) {
    return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
            static_cast<uint8_t>(v >> 24)};
}
inline std::vector<uint8_t> le16(uint16_t v) { return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)}; }

}  // namespace mapdb_test
