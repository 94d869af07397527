#pragma once
// Engine memory pool: one caller-owned area, bookkeeping at its head, blocks
// cut from both ends of a free gap in the middle.  No system memory is taken.
//
// Layout of the area (all words little-endian host order, 32 bits wide):
//   44-byte header, then `capacity` block records of 12 bytes, then the
//   managed bytes up to the area size rounded down to a multiple of 4.
// Addresses inside the header and the records are byte offsets from the
// area's start, so the bookkeeping stays 32 bits wide on a 64-bit host;
// the functions take and return real pointers.
#include <cstddef>
#include <cstdint>

enum : int32_t {
    GVM_POOL_OK = 0,
    GVM_POOL_BAD_ARGUMENT = 101,  // create refused, or merge not possible
    GVM_POOL_NO_BLOCK = 102,      // no block starts at the given address
    GVM_POOL_NO_ROOM = 103,       // the block does not fit even after compaction
    GVM_POOL_LOCK_TIMEOUT = 104,  // the lock stayed held past 2000 ms of waiting
};

enum : int16_t {
    GVM_POOL_GAP = 0,
    GVM_POOL_USED = 1,
    GVM_POOL_FREE = 2,
};

struct gvm_pool_header {
    uint32_t base;  // offset of the area from itself: always 0
    int32_t area_size;
    int32_t capacity;
    int32_t count;
    uint32_t table;  // offset of the block table (44)
    int32_t gap_index;
    uint32_t lock_flag;   // 0 free, 1 held
    uint32_t lock_owner;  // full tag of the last locker/unlocker
    uint32_t low_end;     // first byte of the gap
    uint32_t high_end;    // one past the gap's last byte
    int32_t gap_size;
};
static_assert(sizeof(gvm_pool_header) == 44);

struct gvm_pool_record {
    uint32_t address;  // offset of the block's first byte
    uint32_t size;
    int16_t tag;    // low 16 bits of the owner's tag
    int16_t state;  // GVM_POOL_GAP / USED / FREE
};
static_assert(sizeof(gvm_pool_record) == 12);

constexpr int32_t GVM_POOL_HEADER_SIZE = 44;
constexpr int32_t GVM_POOL_RECORD_SIZE = 12;
constexpr uint32_t GVM_POOL_LOCK_LIMIT_MS = 2000;

// The waiter's sleep.  Tests install a fake one so nothing really waits.
using gvm_sys_sleep_fn = void (*)(uint32_t ms);
void gvm_sys_pool_set_sleep(gvm_sys_sleep_fn fn);  // null restores the default

// The area must be 4-byte aligned (8 is better for 64-bit users).
int32_t gvm_sys_pool_init(void* area, int32_t size, int32_t capacity);
void* gvm_sys_pool_alloc(void* pool, int32_t size, int32_t high, int32_t tag, int32_t* error);
int32_t gvm_sys_pool_free(void* pool, void* address, int32_t tag);
int32_t gvm_sys_pool_gap_size(const void* pool);
void* gvm_sys_pool_split_block(void* pool, void* address, int32_t new_size, int32_t tag);
int32_t gvm_sys_pool_merge_block(void* pool, void* address, int32_t tag, void** out_address, int32_t* out_size);

// Internal steps, exposed for the block cache and the tests.  None of them
// takes the lock.
int32_t gvm_sys_pool_lock(int32_t tag, void* pool);
int32_t gvm_sys_pool_unlock(int32_t tag, void* pool);
void gvm_sys_pool_compact(int32_t tag, void* pool);
int32_t gvm_sys_pool_find_block(const void* pool, const void* address);

// Read access to the bookkeeping (for invariant checks and the cache).
inline const gvm_pool_header* gvm_sys_pool_header(const void* pool) {
    return static_cast<const gvm_pool_header*>(pool);
}
inline const gvm_pool_record* gvm_sys_pool_records(const void* pool) {
    return reinterpret_cast<const gvm_pool_record*>(static_cast<const uint8_t*>(pool) + GVM_POOL_HEADER_SIZE);
}
