#pragma once
// Writing table-store tables for the data builders: creating an empty table
// with a chosen record layout, and a writer that inserts records through the
// store's own insertion code, so whatever it writes the reader finds.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/mapdb/tables/table_store_format.h"

namespace tablebuild {

struct field {
    int8_t type;         // 0..9, see the table store's field types
    int16_t length = 0;  // record bytes of types 1 and 9
};

struct layout {
    std::vector<field> fields;
    int key_field = 0;
    uint32_t page_size = gvm_tbl::DEFAULT_PAGE_SIZE;
    uint32_t fanout = 0;  // 0: the largest the page allows, at most DEFAULT_MAX_FANOUT
    uint32_t upper_nodes = gvm_tbl::DEFAULT_UPPER_NODES;
    std::string own_name;  // stored for the named probe; default: the name's last component
};

// Creates (or truncates) `name`.TQX and `name`.TQD as an empty table.
// 0, or 287 for a layout the store cannot use, 289 when a file cannot be
// written.
int create_table(const std::string& name, const layout& lay);

// An open writable table with its working area.
class writer {
  public:
    writer() = default;
    writer(const writer&) = delete;
    writer& operator=(const writer&) = delete;
    ~writer() { close(); }

    // Opens an existing table for writing (the store's codes).
    int open(const std::string& name);
    // Finds or creates the record with this key and makes it current.
    int insert(std::span<const uint8_t> key);
    int put(int field, std::span<const uint8_t> value);
    int put_u32(int field, uint32_t v);
    int close();
    void* table() { return open_ ? area_.data() : nullptr; }

  private:
    std::vector<uint64_t> area_;
    bool open_ = false;
};

// The key of the map patches and other word-keyed tables: two u32 words,
// little-endian, compared first word first.
std::vector<uint8_t> key_words(uint32_t first, uint32_t second);

}  // namespace tablebuild
