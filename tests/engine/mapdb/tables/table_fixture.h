/*
 * Gives table tests a path from a built table to an altered one: its index file is read into a
 * byte vector, changed there by offset and written back, then opened again. The integer helpers
 * take offsets as given, so the caller keeps all four bytes in range. A test checks rc in reader
 * before it uses t().
 */
#pragma once
// Temporary tables for the table-store tests: a fresh folder per test, the
// table written by tools/tablebuild, and raw access to the index file for
// checks of its shape and for damaging it.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/mapdb/tables/table_store.h"
#include "engine/mapdb/tables/table_store_format.h"
#include "tools/tablebuild/lib/table_build.h"

namespace tstest {

// GVM_TEST_OUT, when set, replaces the system's temporary folder; an empty path means mkdtemp
// failed.
inline std::filesystem::path fresh_dir(const std::string& tag) {
    const char* out = std::getenv("GVM_TEST_OUT");
    std::filesystem::path base = out ? out : std::filesystem::temp_directory_path();
    std::string t = tag + "-XXXXXX";
    std::filesystem::create_directories(base);
    std::string tmpl = (base / t).string();
    // mkdtemp writes the chosen name over the X's, so it needs a writable, NUL-terminated copy.
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    if (!mkdtemp(buf.data())) return {};
    return std::filesystem::path(buf.data());
}

// A file that can't be opened gives an empty vector, just as an empty file does.
inline std::vector<uint8_t> read_all(const std::filesystem::path& p) {
    std::vector<uint8_t> v;
    if (std::FILE* f = std::fopen(p.c_str(), "rb")) {
        uint8_t buf[65536];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) v.insert(v.end(), buf, buf + n);
        std::fclose(f);
    }
    return v;
}

inline void write_all(const std::filesystem::path& p, const std::vector<uint8_t>& v) {
    std::FILE* f = std::fopen(p.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(std::fwrite(v.data(), 1, v.size(), f), v.size());
    std::fclose(f);
}

// Little-endian: bytes 78 56 34 12 give 0x12345678. Widening before the shift keeps a high top
// byte out of int's sign bit.
inline uint32_t get32(const std::vector<uint8_t>& v, size_t off) {
    return uint32_t(v[off]) | uint32_t(v[off + 1]) << 8 | uint32_t(v[off + 2]) << 16 | uint32_t(v[off + 3]) << 24;
}

inline void set32(std::vector<uint8_t>& v, size_t off, uint32_t x) {
    for (int i = 0; i < 4; ++i) v[off + size_t(i)] = uint8_t(x >> (8 * i));
}

// A read-only open table with a working area of the probed size.
class reader {
  public:
    explicit reader(const std::string& name) {
        int32_t size = gvm_mdb_tbl_probe(name.c_str());
        // A negative probe is reported as a missing file, zero as a failed open.
        if (size < 1) {
            rc = size < 0 ? GVM_MDB_TBL_NO_FILE : GVM_MDB_TBL_FAILED;
            return;
        }
        // Rounded up to whole 8-byte words, which also aligns the area: size 17 takes 3 words.
        area.assign((size_t(size) + 7) / 8, 0);
        rc = gvm_mdb_tbl_open(name.c_str(), area.data(), size);
    }
    ~reader() {
        if (rc == GVM_MDB_TBL_OK) gvm_mdb_tbl_close(area.data());
    }
    void* t() { return area.data(); }
    int rc = GVM_MDB_TBL_FAILED;
    // Its address is the table handle, so it must not be resized while the table is open.
    std::vector<uint64_t> area;
};

inline uint32_t rec32(const uint8_t* rec, uint32_t off) {
    return uint32_t(rec[off]) | uint32_t(rec[off + 1]) << 8 | uint32_t(rec[off + 2]) << 16 |
           uint32_t(rec[off + 3]) << 24;
}

}  // namespace tstest
