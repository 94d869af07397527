// Empty tables and the table writer.
#include "tools/tablebuild/lib/table_build.h"

#include <cstdio>
#include <cstring>

#include "engine/base/byte_order.h"
#include "engine/mapdb/tables/table_store.h"
#include "engine/mapdb/tables/table_store_fields.h"

namespace tablebuild {

namespace {

bool write_file(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // The file is closed first, so that it is released after a short write too. The result of
    // fclose counts because buffered bytes may reach the disk only then.
    return std::fclose(f) == 0 && ok;
}

// Cuts at the last slash of either kind, so "data/PATCHES\T_01a" gives "T_01a"; a name without one
// is returned whole.
std::string last_component(const std::string& name) {
    size_t cut = name.find_last_of("/\\");
    return cut == std::string::npos ? name : name.substr(cut + 1);
}

}  // namespace

// The layout is checked in full before any file is touched, so a refused layout leaves existing
// tables alone. The header is filled in memory, then written with its upper nodes as .TQX, and one
// zeroed page becomes .TQD.
int create_table(const std::string& name, const layout& lay) {
    using namespace gvm_tbl;
    int n = int(lay.fields.size());
    if (n < 1 || n > MAX_FIELDS || lay.key_field < 0 || lay.key_field >= n) return GVM_MDB_TBL_BAD_ARG;
    uint32_t p = lay.page_size;
    if (p < MIN_PAGE_SIZE || p > MAX_PAGE_SIZE) return GVM_MDB_TBL_BAD_ARG;

    std::vector<uint8_t> head(HEADER_SIZE, 0);
    uint32_t record = 0, key_offset = 0, key_size = 0;
    for (int i = 0; i < n; ++i) {
        int32_t size = field_bytes(lay.fields[size_t(i)].type, lay.fields[size_t(i)].length);
        if (size < 0) return GVM_MDB_TBL_BAD_ARG;
        uint8_t* d = head.data() + H_DESCRIPTORS + uint32_t(i) * DESCRIPTOR_SIZE;
        d[D_TYPE] = uint8_t(lay.fields[size_t(i)].type);
        gvm_put_u16(d + D_LENGTH, uint16_t(lay.fields[size_t(i)].length));
        // A field starts where the ones before it end: sizes 8, 2 and 4 give offsets 0, 8 and 10
        // and a record of 14 bytes.
        gvm_put_u16(d + D_OFFSET, uint16_t(record));
        if (i == lay.key_field) key_offset = record, key_size = uint32_t(size);
        record += uint32_t(size);
    }
    // The key needs at least one byte to order records by. The record limit also means that the
    // offsets stored above fit their 16 bits in each header that gets written.
    if (key_size < 1 || record > 32767) return GVM_MDB_TBL_BAD_ARG;
    uint32_t most = max_fanout(key_size, record, p);
    // A fanout of 0 picks the smaller of what the page can hold and the default maximum. An
    // explicit fanout above what the page holds is refused, not lowered.
    uint32_t fanout = lay.fanout ? lay.fanout : (most < DEFAULT_MAX_FANOUT ? most : DEFAULT_MAX_FANOUT);
    if (fanout < MIN_FANOUT || fanout > most) return GVM_MDB_TBL_BAD_ARG;
    uint64_t upper = uint64_t{node_size(key_size, fanout)} * lay.upper_nodes;
    uint64_t area = area_need(key_size, p, uint32_t(upper));
    if (lay.upper_nodes < 1 || area > uint64_t(MAX_AREA_SIZE)) return GVM_MDB_TBL_BAD_ARG;

    gvm_put_u32(&head[H_FIELD_COUNT], uint32_t(n));
    gvm_put_u32(&head[H_KEY_SIZE], key_size);
    gvm_put_u32(&head[H_KEY_OFFSET], key_offset);
    std::string own = lay.own_name.empty() ? last_component(name) : lay.own_name;
    // At most OWN_NAME_SIZE - 1 bytes are copied, so a longer name is cut and the zero-filled
    // header still ends it with a zero byte.
    std::memcpy(&head[H_OWN_NAME], own.data(), own.size() < OWN_NAME_SIZE ? own.size() : OWN_NAME_SIZE - 1);
    gvm_put_u32(&head[H_GROUP_SIZE], fanout * p);
    gvm_put_u32(&head[H_AREA_SIZE], uint32_t(area));
    gvm_put_u32(&head[H_FANOUT], fanout);
    // NONE rather than 0 marks the missing root and first group of an empty table.
    gvm_put_u32(&head[H_ROOT], NONE);
    gvm_put_u32(&head[H_FIRST_GROUP], NONE);
    gvm_put_u32(&head[H_RECORD_COUNT], 0);
    gvm_put_u32(&head[H_PAGE_SIZE], p);
    gvm_put_u32(&head[H_UPPER_SIZE], uint32_t(upper));
    gvm_put_u32(&head[H_GROUP_COUNT], EMPTY_GROUP_COUNT);
    gvm_put_u32(&head[H_NODE_COUNT], EMPTY_NODE_COUNT);
    head.resize(HEADER_SIZE + size_t(upper), 0);
    if (!write_file(name + ".TQX", head)) return GVM_MDB_TBL_FAILED;
    if (!write_file(name + ".TQD", std::vector<uint8_t>(p, 0))) return GVM_MDB_TBL_FAILED;
    return GVM_MDB_TBL_OK;
}

// Closes a table still open in this writer first, dropping that close's code, so one writer can
// serve several tables in turn.
int writer::open(const std::string& name) {
    close();
    int32_t size = gvm_mdb_tbl_probe(name.c_str());
    if (size < 1) return size < 0 ? GVM_MDB_TBL_NO_FILE : GVM_MDB_TBL_FAILED;
    // The area is held as 64-bit words to give it their alignment, with the byte size rounded up:
    // 13 bytes take 2 words.
    area_.assign((size_t(size) + 7) / 8, 0);
    int rc = gvm_mdb_tbl_open_mode(name.c_str(), area_.data(), size, false);
    open_ = rc == GVM_MDB_TBL_OK;
    return rc;
}

// Only the pointer goes to the store, without a length, so the span must hold a full key of the
// open table.
int writer::insert(std::span<const uint8_t> key) {
    if (!open_) return GVM_MDB_TBL_BAD_ARG;
    return gvm_mdb_tbl_insert(area_.data(), key.data());
}

// Writes to the current record, so an insert must come before the first put.
int writer::put(int field, std::span<const uint8_t> value) {
    if (!open_) return GVM_MDB_TBL_BAD_ARG;
    return gvm_mdb_tbl_put_field(area_.data(), field, value.data(), uint32_t(value.size()));
}

int writer::put_u32(int field, uint32_t v) {
    uint8_t b[4];
    gvm_put_u32(b, v);
    return put(field, b);
}

// The flag is cleared before the store is called, so a second close, such as the destructor's
// after an explicit one, does nothing and returns OK. The destructor drops the code; call close to
// see whether the table was finished properly.
int writer::close() {
    if (!open_) return GVM_MDB_TBL_OK;
    open_ = false;
    return gvm_mdb_tbl_close(area_.data());
}

// key_words(1, 18) gives the bytes 01 00 00 00 12 00 00 00.
std::vector<uint8_t> key_words(uint32_t first, uint32_t second) {
    std::vector<uint8_t> k(8);
    gvm_put_u32(k.data(), first);
    gvm_put_u32(k.data() + 4, second);
    return k;
}

}  // namespace tablebuild
