#pragma once
// Point-data packages: named points kept apart from the map data set (bus
// and metro stations).  The index file "ptdata.brv" in the point-data
// folder lists packages, each a region of a package file holding its point
// records (kind, position, links), their 44-byte name records and link
// records.  One package is open at a time; the search screens list its
// points, read a point with its links and ask for the points nearest to a
// position.  The module works in the point-data state block of the
// application (820 bytes), handed over with the map database's context.
#include <cstddef>
#include <cstdint>

#include "engine/mapdb/mdb_state.h"

constexpr uint32_t GVM_MDB_PT_STATE_SIZE = 820;
// Longest radius the nearest search uses, in metres, and most results.
constexpr int32_t GVM_MDB_PT_RADIUS_MAX = 30000;
constexpr int32_t GVM_MDB_PT_NEAREST_MAX = 32;
constexpr int32_t GVM_MDB_PT_NAME_SIZE = 44;

// One link of a point as the screens read it.
struct gvm_mdb_pt_entry {
    uint32_t value_a;
    uint32_t value_b;
    uint16_t link;  // the link record's number
    uint16_t kind;  // the point's kind
    uint8_t spare[44];
};
static_assert(sizeof(gvm_mdb_pt_entry) == 56);

// A point with its links (at most 8 are used of the 16 entries).
struct gvm_mdb_pt_result {
    int16_t kind;  // -1 and -2: a missing point
    int16_t count;
    uint32_t number;
    gvm_mdb_pt_entry entries[16];
    int32_t x;
    int32_t y;
    uint8_t spare[44];
};
static_assert(sizeof(gvm_mdb_pt_result) == 956);
static_assert(offsetof(gvm_mdb_pt_result, entries) == 8 && offsetof(gvm_mdb_pt_result, x) == 904);

struct gvm_mdb_pt_package {
    uint32_t id;        // the district code of the package's city
    char16_t name[20];  // zero-padded, not always zero-ended
};

uint32_t gvm_mdb_pt_state_size();
// Opens the index in the context's data folder (kept in the state until the
// close) and package 0.  0; -1 no state block, a folder of 256 bytes or more,
// or no index file; -2 no engine memory for the read buffer.
int32_t gvm_mdb_pt_init(const gvm_mdb_context* context);
void gvm_mdb_pt_close(const gvm_mdb_context* context);
// 0, or -1 with the open package left as it was.
int32_t gvm_mdb_pt_open_package(int32_t n);
int32_t gvm_mdb_pt_package_info(const gvm_mdb_context* context, int32_t n, gvm_mdb_pt_package* out);
int32_t gvm_mdb_pt_package_count(const gvm_mdb_context* context);
int32_t gvm_mdb_pt_record_count(const gvm_mdb_context* context);
// The point's 44-byte name record (a UTF-16 name of at most 21 units,
// always ended), at most size bytes of it.  0 or -1.
int32_t gvm_mdb_pt_read_record(int32_t n, void* buffer, int32_t size);
// 0, or -1 (no package, no such point, a read failed, or a missing point
// while missing points are filtered).
int32_t gvm_mdb_pt_read_point(int32_t n, gvm_mdb_pt_result* result);
// The points nearest to (x, y) within radius metres (at most 30000),
// nearest first: of the given kind (0 any), whose names hold keyword (null
// or empty: any), at most min(maximum, 32).  The number found; -2 when no
// package is open.
int32_t gvm_mdb_pt_nearest(int32_t x, int32_t y, int32_t radius, const char16_t* keyword, gvm_mdb_pt_result* results,
                           int32_t maximum, int32_t kind);
