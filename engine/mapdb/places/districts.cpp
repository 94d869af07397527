/*
 * Answers questions about a district code: its info, raw record, centre, or an ancestor. Each call
 * fills a fresh store, from the district file or from the category table, and leaves finding and
 * checking the record to the store's look-up. The ancestor search repeats the info look-up,
 * climbing from parent to parent.
 */
#include "engine/mapdb/places/districts.h"

#include <cstring>

#include "engine/mapdb/places/district_store.h"

namespace {

constexpr int32_t k_no_level = 255;
// A parent chain longer than this cannot be sound (levels are bytes): it
// loops, and the climb gives up.
constexpr int32_t k_max_climb = 256;

int32_t lookup_file(uint32_t code, gvm_district_entry* entry) {
    gvm_district_store store;
    const int32_t r = gvm_district_store_file(gvm_mdb_current_state(), &store);
    if (r != GVM_MDB_OK) return r;
    return gvm_district_store_lookup(&store, code, entry);
}

}  // namespace

// A halving search that needs the codes in ascending order as signed numbers, so codes from
// 0x80000000 up sort before the others. Entries below low + 1 hold codes no greater than the key,
// except that entry 0 is untested.
int32_t gvm_mdb_district_code_lookup(const uint8_t* code_table, int32_t count, uint32_t code) {
    if (!code_table || count < 1) return -1;
    const auto key = static_cast<int32_t>(code);
    auto code_at = [&](int32_t i) { return gvm_get_i32(code_table + 8 * i); };
    auto position_at = [&](int32_t i) { return gvm_get_i32(code_table + 8 * i + 4); };
    int32_t low = 0;
    int32_t high = count;
    while (low < high) {
        const int32_t middle = low + (high - low) / 2;
        // With one entry left between the bounds the middle stays at low, and the loop would never
        // end. Among codes 10, 20, 30, looking for 10 narrows high to 1 and stops here; the test
        // after the loop then finds entry 0.
        if (middle == low) break;
        const int32_t c = code_at(middle);
        if (c == key) return position_at(middle);
        if (c < key)
            low = middle;
        else
            high = middle;
    }
    if (code_at(low) == key) return position_at(low);
    if (high < count && code_at(high) == key) return position_at(high);
    return -1;
}

// Expects a record already in host byte order, as the store's read leaves it.
void gvm_mdb_district_to_info(const uint8_t* record, gvm_district_info* info) {
    *info = gvm_district_info{};
    if (!record) return;
    const gvm_mdb_district_fields r = gvm_mdb_read_district_record(record);
    info->code = r.code;
    info->level = r.level;
    info->child_count = r.child_count;
    info->parent = r.parent;
    std::memcpy(info->name, r.name, sizeof info->name);
    // Ends a name that fills its field without a zero byte.
    info->name[31] = 0;
}

// A null info still runs the look-up, so the result alone tells whether the code has a usable
// record.
int32_t gvm_mdb_district_info(uint32_t code, gvm_district_info* info) {
    if (info) *info = gvm_district_info{};
    gvm_district_entry entry;
    const int32_t r = lookup_file(code, &entry);
    if (r == GVM_MDB_OK && info) gvm_mdb_district_to_info(entry.raw, info);
    return r;
}

// The copy is in host byte order, and the caller's buffer is left untouched on failure.
int32_t gvm_mdb_district_record(gvm_mdb_state* state, uint32_t code, uint8_t* record124) {
    gvm_district_store store;
    int32_t r = gvm_district_store_file(state, &store);
    if (r != GVM_MDB_OK) return r;
    gvm_district_entry entry;
    r = gvm_district_store_lookup(&store, code, &entry);
    if (r == GVM_MDB_OK && record124) std::memcpy(record124, entry.raw, sizeof entry.raw);
    return r;
}

// The stored centre is passed on as it is, so a result of 0 may still come with 0,0 or -1,-1.
int32_t gvm_mdb_district_centre(uint32_t code, int32_t* x, int32_t* y) {
    if (x) *x = 0;
    if (y) *y = 0;
    gvm_district_entry entry;
    const int32_t r = lookup_file(code, &entry);
    if (r != GVM_MDB_OK) return r;
    if (x) *x = entry.rec.centre_x;
    if (y) *y = entry.rec.centre_y;
    return r;
}

int32_t gvm_mdb_district_ancestor(uint32_t code, int32_t level, int32_t* result) {
    int32_t answer = -1;
    auto current = static_cast<int32_t>(code);
    for (int32_t step = 0; level < k_no_level && current >= 1 && step < k_max_climb; ++step) {
        gvm_district_info info;
        if (gvm_mdb_district_info(static_cast<uint32_t>(current), &info) != GVM_MDB_OK) break;
        // The answer is the parent of the first district whose level is at most level + 1. Asked
        // for level 1 from level 3, the climb moves to a parent of level 2 and returns that one's
        // parent. The parent's own record is not looked up.
        if (level >= info.level - 1) {
            answer = static_cast<int32_t>(info.parent);
            break;
        }
        current = static_cast<int32_t>(info.parent);
    }
    if (result) *result = answer;
    return answer;
}

// Uses the category table in memory, so it needs no district file.
int32_t gvm_mdb_map_district_info(uint32_t code, gvm_district_info* info) {
    if (info) *info = gvm_district_info{};
    gvm_district_store store;
    int32_t r = gvm_district_store_table(gvm_mdb_current_state(), &store);
    if (r != GVM_MDB_OK) return r;
    gvm_district_entry entry;
    r = gvm_district_store_lookup(&store, code, &entry);
    if (r == GVM_MDB_OK && info) gvm_mdb_district_to_info(entry.raw, info);
    return r;
}
