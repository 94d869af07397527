// Reading a table: exact and prefix search, the walk in key order and the
// fields of the current record.
#include <cstring>

#include "engine/mapdb/tables/table_store.h"
#include "engine/mapdb/tables/table_store_context.h"
#include "engine/mapdb/tables/table_store_fields.h"
#include "engine/mapdb/tables/table_store_file.h"

namespace gvm_tbl {

// Finds the fields of a table record and moves a cursor over the records. Field offsets are added
// up from the descriptors in the table header. A search descends to a leaf, binary-searches it and
// sets the cursor; the walk then goes on from that cursor through the following leaves and page
// groups, and the field readers take their bytes from the current record. All of this shares the
// table's context: the loaded branch and leaf, the cursor, the ordinal and the last sought prefix.
int32_t field_bytes(int8_t type, int16_t length) {
    switch (type) {
        case 0:
            return 4;
        case 1:
        case 9:
            return length < 0 ? -1 : length;
        case 2:
            return 1;
        case 3:
        case 4:
        case 8:
        case TYPE_VAR_A:
        case TYPE_VAR_B:
            return 8;
        case 7:
            return 20;
        default:
            return 0;
    }
}

// The offset is the sum of the sizes before field i: with types 0, 2 and 3, field 2 starts at 4 +
// 1 = 5 and takes 8 bytes. A negative length counts as 0 here, while record_layout rejects it.
field_info describe_field(const uint8_t* header, int i) {
    field_info f{};
    for (int k = 0; k <= i; ++k) {
        const uint8_t* d = header + H_DESCRIPTORS + uint32_t(k) * DESCRIPTOR_SIZE;
        int8_t type = int8_t(d[D_TYPE]);
        int32_t size = field_bytes(type, int16_t(gvm_get_u16(d + D_LENGTH)));
        if (k == i) {
            f.type = type;
            f.size = uint32_t(size < 0 ? 0 : size);
        } else {
            f.offset += uint32_t(size < 0 ? 0 : size);
        }
    }
    return f;
}

bool record_layout(const uint8_t* header, int field_count, field_layout* out) {
    uint32_t total = 0;
    bool var = false;
    for (int k = 0; k < field_count; ++k) {
        const uint8_t* d = header + H_DESCRIPTORS + uint32_t(k) * DESCRIPTOR_SIZE;
        int8_t type = int8_t(d[D_TYPE]);
        int32_t size = field_bytes(type, int16_t(gvm_get_u16(d + D_LENGTH)));
        if (size < 0) return false;
        total += uint32_t(size);
        // Checked after each field, so the sum cannot wrap: one field adds at most 32767. On
        // failure *out is left as it was.
        if (total > 32767) return false;
        var = var || is_variable(type);
    }
    *out = {total, var};
    return true;
}

namespace {

// From (entry, slot) of the loaded branch onwards, the first record there
// is, following the branch's leaves and then the chain of page groups.
// Empty leaves are passed over; the number of steps is bounded so that a
// damaged chain cannot loop.
bool settle(context* c, int32_t entry, int32_t slot) {
    uint64_t budget = uint64_t{hget(c, H_GROUP_COUNT) + 1} * c->fanout;
    while (budget-- > 0) {
        if (entry < branch_count(c)) {
            uint32_t leaf = gvm_get_u32(entry_at(c, c->branch, entry));
            if (!valid_leaf(c, c->branch_offset, leaf) || !load_leaf(c, leaf)) return false;
            // Slot may be one past the leaf's last record. Slot 3 of a three-record leaf fails
            // here and the search goes on at slot 0 of the next entry.
            if (slot < leaf_count(c, c->leaf)) {
                set_current(c, entry, slot);
                return true;
            }
            ++entry;
            slot = 0;
            continue;
        }
        uint32_t next = branch_next(c, c->branch);
        // At the end of the chain the cursor keeps its old place, since set_current runs only on
        // success.
        if (next == NONE || !load_branch(c, next)) return false;
        entry = 0;
        slot = 0;
    }
    return false;
}

// Binary search of the loaded leaf for a record whose first `len` key bytes
// equal `key`; -1 when none does.
int32_t leaf_search(context* c, const uint8_t* key, uint32_t len) {
    int32_t lo = 0, hi = leaf_count(c, c->leaf);
    while (lo < hi) {
        int32_t mid = lo + (hi - lo) / 2;
        int cmp = gvm_mdb_tbl_compare(key, record_key(c, record_at(c, c->leaf, mid)), len);
        // With a len shorter than the key this may be any record of a run of matches, not its
        // first; gvm_mdb_tbl_seek_key steps back from it.
        if (cmp == 0) return mid;
        if (cmp < 0)
            hi = mid;
        else
            lo = mid + 1;
    }
    return -1;
}

// The cursor outlives the pages it points into, so both offsets must match the loaded pages and
// the slot must still lie within the leaf.
bool current_loaded(const context* c) {
    return c->cur.valid && c->branch_offset == c->cur.branch && c->leaf_offset == c->cur.leaf &&
           c->cur.slot < leaf_count(c, c->leaf);
}

}  // namespace

}  // namespace gvm_tbl

using namespace gvm_tbl;

uint32_t gvm_mdb_tbl_record_count(void* table) {
    context* c = ctx_of(table);
    return c ? hget(c, H_RECORD_COUNT) : 0;
}

int gvm_mdb_tbl_rewind(void* table) {
    context* c = ctx_of(table);
    if (!c) return GVM_MDB_TBL_BAD_ARG;
    bool ok = flush_all(c);
    // The cursor is dropped even when the flush failed, so the next walk starts at the first group
    // either way.
    c->cur.valid = false;
    c->ordinal = -1;
    if (!ok || hget(c, H_RECORD_COUNT) < 1) return GVM_MDB_TBL_FAILED;
    return GVM_MDB_TBL_OK;
}

const uint8_t* gvm_mdb_tbl_next(void* table) {
    context* c = ctx_of(table);
    if (!c || hget(c, H_RECORD_COUNT) < 1) return nullptr;
    // An ordinal below 1 means that the walk has no position yet.
    if (c->ordinal < 1) {
        if (!load_branch(c, hget(c, H_FIRST_GROUP)) || !settle(c, 0, 0)) return nullptr;
        c->ordinal = 1;
        return record_at(c, c->leaf, c->cur.slot);
    }
    // The ordinal counts from where the walk began, and a search sets it to 1. After finding the
    // fifth of ten records the walk ends at ordinal 6, because settle runs out of groups and not
    // because of this test.
    if (uint32_t(c->ordinal) >= hget(c, H_RECORD_COUNT)) return nullptr;
    // settle works on whichever branch is loaded, so current_record must succeed first. On failure
    // the ordinal stays unchanged.
    if (!current_record(c) || !settle(c, c->cur.entry, c->cur.slot + 1)) return nullptr;
    ++c->ordinal;
    return record_at(c, c->leaf, c->cur.slot);
}

const uint8_t* gvm_mdb_tbl_find_key(void* table, const uint8_t* key) {
    context* c = ctx_of(table);
    if (!c || !key) return nullptr;
    // Asking again for the current key needs no descent; the ordinal then keeps its value.
    if (current_loaded(c)) {
        uint8_t* rec = record_at(c, c->leaf, c->cur.slot);
        if (gvm_mdb_tbl_compare(key, record_key(c, rec), c->key_size) == 0) return rec;
    }
    int32_t entry = 0;
    if (descend(c, key, false, &entry) != GVM_MDB_TBL_OK) return nullptr;
    int32_t slot = leaf_search(c, key, c->key_size);
    if (slot < 0) return nullptr;
    set_current(c, entry, slot);
    c->ordinal = 1;
    return record_at(c, c->leaf, slot);
}

const uint8_t* gvm_mdb_tbl_seek_key(void* table, const uint8_t* key, uint32_t prefix_len) {
    context* c = ctx_of(table);
    if (!c || !key || prefix_len < 1 || prefix_len > c->key_size) return nullptr;
    // The prefix padded with zeros is the smallest key with that prefix, so
    // the descent ends at the leaf of the first record not below it.
    std::memset(c->search_key, 0, c->key_size);
    std::memcpy(c->search_key, key, prefix_len);
    // Kept together with search_key for gvm_mdb_tbl_next_same_key, which compares later records
    // with these bytes.
    c->prefix_len = prefix_len;
    int32_t entry = 0;
    if (descend(c, c->search_key, false, &entry) != GVM_MDB_TBL_OK) return nullptr;
    int32_t slot = leaf_search(c, c->search_key, prefix_len);
    if (slot < 0) return nullptr;
    // The binary search can land inside a run: among A1, A2, A3 with prefix A it hits A2, and this
    // steps back to A1.
    while (slot > 0 &&
           gvm_mdb_tbl_compare(c->search_key, record_key(c, record_at(c, c->leaf, slot - 1)), prefix_len) == 0)
        --slot;
    set_current(c, entry, slot);
    c->ordinal = 1;
    return record_at(c, c->leaf, slot);
}

// Needs an earlier gvm_mdb_tbl_seek_key. The cursor moves before the comparison, so after a null
// for a differing key it already stands on that next record.
const uint8_t* gvm_mdb_tbl_next_same_key(void* table) {
    context* c = ctx_of(table);
    if (!c || c->prefix_len < 1) return nullptr;
    const uint8_t* rec = gvm_mdb_tbl_next(table);
    if (!rec || gvm_mdb_tbl_compare(c->search_key, record_key(c, rec), c->prefix_len) != 0) return nullptr;
    return rec;
}

// A fixed field returns the number of bytes copied, a variable one a result code; its length comes
// from gvm_mdb_tbl_field_size. A short buffer cuts the value without an error.
int gvm_mdb_tbl_get_field(void* table, int field, void* buf, uint32_t buf_size) {
    context* c = ctx_of(table);
    if (!c || field < 0 || field >= c->field_count || (!buf && buf_size)) return -1;
    field_info f = describe_field(c->header, field);
    const uint8_t* rec = current_record(c);
    if (!rec) return -1;
    if (!is_variable(f.type)) {
        uint32_t n = f.size < buf_size ? f.size : buf_size;
        if (n) std::memcpy(buf, rec + f.offset, n);
        return int(n);
    }
    // A variable field's 8 bytes in the record are an offset into the data file and a length, 4
    // bytes each.
    uint32_t off = gvm_get_u32(rec + f.offset), len = gvm_get_u32(rec + f.offset + 4);
    if (len < 1) return GVM_MDB_TBL_FAILED;
    uint32_t n = len < buf_size ? len : buf_size;
    if (n == 0) return GVM_MDB_TBL_OK;
    return file_read(c->data_file, off, buf, n) ? GVM_MDB_TBL_OK : GVM_MDB_TBL_FAILED;
}

int gvm_mdb_tbl_field_size(void* table, int field) {
    context* c = ctx_of(table);
    if (!c || field < 0 || field >= c->field_count) return -1;
    field_info f = describe_field(c->header, field);
    if (!is_variable(f.type)) return int(f.size);
    const uint8_t* rec = current_record(c);
    // Without a current record the length is unknown, so the size of the field's part in the
    // record is given.
    if (!rec) return 8;
    uint32_t len = gvm_get_u32(rec + f.offset + 4);
    return len > 0x7FFFFFFFu ? 0x7FFFFFFF : int(len);
}
