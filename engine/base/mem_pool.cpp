/*
 * Hands out blocks from one caller-owned area, using a table of records sorted by address that
 * covers the managed bytes without holes. One record is the gap: low blocks are cut from its start
 * and high blocks from its end, so the gap fields of the header must change together with the
 * table. Allocate, free, split and merge hold the pool's lock while they find and edit records.
 * Freed blocks next to the gap are folded into it, while others keep a free record. The init call
 * must come first and takes no lock.
 */
#include "engine/base/mem_pool.h"

#include <atomic>
#include <cstring>

#include "platform/platform.h"

namespace {

// Shared by the lock waits of all pools, not stored per pool.
gvm_sys_sleep_fn g_sleep = plat_sleep;

gvm_pool_header* header(void* pool) { return static_cast<gvm_pool_header*>(pool); }

gvm_pool_record* records(void* pool) {
    return reinterpret_cast<gvm_pool_record*>(static_cast<uint8_t*>(pool) + GVM_POOL_HEADER_SIZE);
}

uint8_t* at(void* pool, uint32_t offset) { return static_cast<uint8_t*>(pool) + offset; }

// Offset of a caller's pointer inside the area; addresses before the area or
// past its end cannot start a block, so they map to an offset that never does.
uint32_t offset_of(const void* pool, const void* address) {
    auto p = reinterpret_cast<uintptr_t>(address);
    auto b = reinterpret_cast<uintptr_t>(pool);
    const auto* h = static_cast<const gvm_pool_header*>(pool);
    if (p < b || p - b > static_cast<uint32_t>(h->area_size)) return UINT32_MAX;
    return static_cast<uint32_t>(p - b);
}

// Opens a hole at index i by moving records i .. count-1 up one place.
void open_record(void* pool, int32_t i) {
    auto* h = header(pool);
    auto* r = records(pool);
    // memmove, because source and target overlap. The caller must have checked that the table has
    // a spare record, and must fix gap_index itself if the hole lies at or below the gap.
    std::memmove(&r[i + 1], &r[i], sizeof(gvm_pool_record) * static_cast<size_t>(h->count - i));
    h->count += 1;
}

// Removes n records from index i by moving the records above them down.
void close_records(void* pool, int32_t i, int32_t n) {
    auto* h = header(pool);
    auto* r = records(pool);
    std::memmove(&r[i], &r[i + n], sizeof(gvm_pool_record) * static_cast<size_t>(h->count - i - n));
    h->count -= n;
}

bool table_full(void* pool) { return header(pool)->count >= header(pool)->capacity; }

// Every public locking operation holds one of these for its whole run.
class pool_lock {
  public:
    pool_lock(void* pool, int32_t tag) : pool_(pool), tag_(tag), code_(gvm_sys_pool_lock(tag, pool)) {}
    ~pool_lock() {
        // After a timeout the flag still belongs to another holder, so it must not be cleared
        // here.
        if (code_ == 0) gvm_sys_pool_unlock(tag_, pool_);
    }
    pool_lock(const pool_lock&) = delete;
    pool_lock& operator=(const pool_lock&) = delete;
    int32_t code() const { return code_; }

  private:
    void* pool_;
    int32_t tag_;
    int32_t code_;
};

// Expects the lock to be held. Sizes round up to 4, so 10 bytes take 12. In a fresh pool of 1000
// bytes with 10 records, the managed bytes start at 44 + 120 = 164: a low request for 10 returns
// offset 164, and a high request for 20 returns 980.
void* alloc_locked(void* pool, int32_t size, int32_t high, int32_t tag, int32_t* error) {
    auto* h = header(pool);
    auto* r = records(pool);
    // Negative sizes and sizes near 2 GB cannot fit any pool; refuse them
    // before the rounding could wrap.
    if (size < 0 || size > h->area_size - 4) {
        *error = GVM_POOL_NO_ROOM;
        return nullptr;
    }
    // A zero-byte block would share its address with its neighbour and could
    // never be found again, so the smallest block is 4 bytes.
    const int32_t need = size == 0 ? 4 : (size + 3) & ~3;
    // Folding free neighbours into the gap can win back both bytes and records, so it is tried for
    // either shortage.
    if (need > h->gap_size || table_full(pool)) gvm_sys_pool_compact(tag, pool);
    if (high) {
        // Only high requests reuse a free record directly, searching from the top of the area down
        // to the gap. The block keeps its full size: a request for 20 bytes that lands on a free
        // block of 64 holds all 64.
        for (int32_t i = h->count - 1; i > h->gap_index; --i) {
            if (r[i].state == GVM_POOL_FREE && r[i].size >= static_cast<uint32_t>(need)) {
                r[i].state = GVM_POOL_USED;
                r[i].tag = static_cast<int16_t>(tag);
                *error = GVM_POOL_OK;
                return at(pool, r[i].address);
            }
        }
    }
    // A new block needs a new record; a full table cannot take one.
    if (need > h->gap_size || table_full(pool)) {
        *error = GVM_POOL_NO_ROOM;
        return nullptr;
    }
    const int32_t g = h->gap_index;
    if (high) {
        h->high_end -= static_cast<uint32_t>(need);
        h->gap_size -= need;
        // The new record goes just above the gap, so gap_index stays the same and only the gap's
        // size changes.
        open_record(pool, g + 1);
        r[g + 1] = {h->high_end, static_cast<uint32_t>(need), static_cast<int16_t>(tag), GVM_POOL_USED};
        r[g].size = static_cast<uint32_t>(h->gap_size);
        *error = GVM_POOL_OK;
        return at(pool, h->high_end);
    }
    const uint32_t old_low = h->low_end;
    h->low_end += static_cast<uint32_t>(need);
    h->gap_size -= need;
    // Here the new block takes the gap's old index and the gap moves up one. Both records are then
    // written in full, since the shift leaves a stale copy behind.
    open_record(pool, g);
    r[g] = {old_low, static_cast<uint32_t>(need), static_cast<int16_t>(tag), GVM_POOL_USED};
    h->gap_index = g + 1;
    r[g + 1] = {h->low_end, static_cast<uint32_t>(h->gap_size), -1, GVM_POOL_GAP};
    *error = GVM_POOL_OK;
    return at(pool, old_low);
}

int32_t merge_locked(void* pool, void* address, int32_t tag, void** out_address, int32_t* out_size) {
    auto* h = header(pool);
    auto* r = records(pool);
    const int32_t i = gvm_sys_pool_find_block(pool, address);
    if (i < 0) return GVM_POOL_NO_BLOCK;
    // Blocks above the gap are not merged; the index step below is right only for records under
    // it.
    if (i > h->gap_index) return GVM_POOL_BAD_ARGUMENT;
    int32_t lower;
    // The upper neighbour is tried first, then the lower. Equal state is required, which also
    // keeps a block from merging with the gap that touches it.
    if (i + 1 < h->count && r[i + 1].address == r[i].address + r[i].size && r[i + 1].state == r[i].state) {
        lower = i;
    } else if (i > 0 && r[i - 1].address + r[i - 1].size == r[i].address && r[i - 1].state == r[i].state) {
        lower = i - 1;
    } else {
        return GVM_POOL_BAD_ARGUMENT;
    }
    // Built before the table closes up, because that overwrites the upper record.
    const gvm_pool_record merged = {r[lower].address, r[lower].size + r[lower + 1].size, static_cast<int16_t>(tag),
                                    r[lower].state};
    close_records(pool, lower + 1, 1);
    r[lower] = merged;
    // Both records lay below the gap, so losing one moves it down a place.
    h->gap_index -= 1;
    if (out_address) *out_address = at(pool, merged.address);
    if (out_size) *out_size = static_cast<int32_t>(merged.size);
    return GVM_POOL_OK;
}

}  // namespace

void gvm_sys_pool_set_sleep(gvm_sys_sleep_fn fn) { g_sleep = fn ? fn : plat_sleep; }

int32_t gvm_sys_pool_init(void* area, int32_t size, int32_t capacity) {
    if (!area || capacity < 1) return GVM_POOL_BAD_ARGUMENT;
    if (reinterpret_cast<uintptr_t>(area) % 4 != 0) return GVM_POOL_BAD_ARGUMENT;
    // Computed in 64 bits so that a huge capacity cannot wrap and pass the size test.
    const int64_t fixed = int64_t{capacity} * GVM_POOL_RECORD_SIZE + GVM_POOL_HEADER_SIZE;
    if (int64_t{size} <= fixed) return GVM_POOL_BAD_ARGUMENT;
    std::memset(area, 0, static_cast<size_t>(size));
    auto* h = header(area);
    h->base = 0;
    h->area_size = size;
    h->capacity = capacity;
    h->count = 1;
    h->table = GVM_POOL_HEADER_SIZE;
    h->gap_index = 0;
    h->lock_flag = 0;
    h->lock_owner = UINT32_MAX;
    h->low_end = static_cast<uint32_t>(fixed);
    h->high_end = static_cast<uint32_t>(size) & ~3u;
    h->gap_size = static_cast<int32_t>(h->high_end - h->low_end);
    // The table starts as a single gap record covering all managed bytes.
    records(area)[0] = {h->low_end, static_cast<uint32_t>(h->gap_size), -1, GVM_POOL_GAP};
    return GVM_POOL_OK;
}

int32_t gvm_sys_pool_lock(int32_t tag, void* pool) {
    auto* h = header(pool);
    std::atomic_ref<uint32_t> flag(h->lock_flag);
    uint32_t waited = 0;
    uint32_t expected = 0;
    while (!flag.compare_exchange_strong(expected, 1u)) {
        // A failed exchange stores the value it saw, 1, in expected. Without this reset the next
        // round would match a held lock and take it.
        expected = 0;
        // The waits differ between rounds and between tags so that two
        // waiters do not keep waking up together.
        const uint32_t q = ((static_cast<uint32_t>(tag) - 97u) | waited) & 0x7FFFFFFFu;
        // Tag 100 waits 3, 3 and then 7 ms. The limit counts these requested waits, not measured
        // time.
        const uint32_t ms = q % 200u;
        g_sleep(ms);
        waited += ms;
        if (waited > GVM_POOL_LOCK_LIMIT_MS) return GVM_POOL_LOCK_TIMEOUT;
    }
    h->lock_owner = static_cast<uint32_t>(tag);
    return GVM_POOL_OK;
}

int32_t gvm_sys_pool_unlock(int32_t tag, void* pool) {
    auto* h = header(pool);
    // Written before the flag is released, so it cannot overwrite the tag of the next holder.
    h->lock_owner = static_cast<uint32_t>(tag);
    std::atomic_ref<uint32_t>(h->lock_flag).store(0);
    return GVM_POOL_OK;
}

// Widens the gap over the free records on both sides, stopping at the first used one each way.
// With used, free, gap, free, used, the middle three become one gap at index 1. Free blocks behind
// a used one stay as they are. The caller must hold the lock.
void gvm_sys_pool_compact(int32_t tag, void* pool) {
    auto* h = header(pool);
    auto* r = records(pool);
    const int32_t g = h->gap_index;
    int32_t lo = g;
    while (lo > 0 && r[lo - 1].state != GVM_POOL_USED) --lo;
    int32_t hi = g;
    while (hi + 1 < h->count && r[hi + 1].state != GVM_POOL_USED) ++hi;
    if (lo == hi) return;
    // Both bounds are read before the records move.
    const uint32_t start = r[lo].address;
    const uint32_t end = (hi + 1 < h->count) ? r[hi + 1].address : r[hi].address + r[hi].size;
    close_records(pool, lo + 1, hi - lo);
    h->gap_index = lo;
    r[lo] = {start, end - start, static_cast<int16_t>(tag), GVM_POOL_GAP};
    h->low_end = start;
    h->high_end = end;
    h->gap_size = static_cast<int32_t>(end - start);
}

// Returns the record index of the block starting at this address, or -1. It searches only one side
// of the gap, so the gap itself is never returned. With an empty gap, an address equal to low_end
// belongs to the first high block, which is why the test is strict.
int32_t gvm_sys_pool_find_block(const void* pool, const void* address) {
    const auto* h = gvm_sys_pool_header(pool);
    const auto* r = gvm_sys_pool_records(pool);
    const uint32_t a = offset_of(pool, address);
    int32_t lo;
    int32_t hi;
    if (a < h->low_end) {
        lo = 0;
        hi = h->gap_index - 1;
    } else {
        lo = h->gap_index + 1;
        hi = h->count - 1;
    }
    if (lo > hi) return -1;
    while (lo < hi) {
        const int32_t mid = (lo + hi) / 2;
        // With two candidates left mid equals lo and the range would stop shrinking; both are
        // checked after the loop.
        if (mid == lo) break;
        if (r[mid].address == a) return mid;
        if (a < r[mid].address)
            hi = mid;
        else
            lo = mid;
    }
    if (r[lo].address == a) return lo;
    if (r[hi].address == a) return hi;
    return -1;
}

void* gvm_sys_pool_alloc(void* pool, int32_t size, int32_t high, int32_t tag, int32_t* error) {
    int32_t ignored = 0;
    // Later code writes through error unconditionally, so a null one is pointed at a local.
    if (!error) error = &ignored;
    if (!pool) {
        *error = GVM_POOL_NO_ROOM;
        return nullptr;
    }
    pool_lock lock(pool, tag);
    if (lock.code() != 0) {
        *error = lock.code();
        return nullptr;
    }
    return alloc_locked(pool, size, high, tag, error);
}

int32_t gvm_sys_pool_free(void* pool, void* address, int32_t tag) {
    if (!pool) return GVM_POOL_NO_BLOCK;
    pool_lock lock(pool, tag);
    if (lock.code() != 0) return lock.code();
    const int32_t i = gvm_sys_pool_find_block(pool, address);
    if (i < 0) return GVM_POOL_NO_BLOCK;
    records(pool)[i].state = GVM_POOL_FREE;
    // Runs under the same lock, so the block joins the gap at once if only free records lie
    // between them.
    gvm_sys_pool_compact(tag, pool);
    return GVM_POOL_OK;
}

// Reads without the lock, and free blocks not yet folded into the gap are not counted.
int32_t gvm_sys_pool_gap_size(const void* pool) {
    if (!pool) return -1;
    return gvm_sys_pool_header(pool)->gap_size;
}

// Cuts a block below the gap in two and returns the upper part; both keep the old state and take
// the new tag. Splitting 32 bytes at offset 164 with new_size 12 leaves 12 at 164 and 20 at 176.
// new_size is not rounded, so the upper part's alignment depends on it.
void* gvm_sys_pool_split_block(void* pool, void* address, int32_t new_size, int32_t tag) {
    if (!pool) return nullptr;
    pool_lock lock(pool, tag);
    if (lock.code() != 0) return nullptr;
    auto* h = header(pool);
    auto* r = records(pool);
    const int32_t i = gvm_sys_pool_find_block(pool, address);
    if (i < 0 || i >= h->gap_index || new_size < 1) return nullptr;
    if (r[i].size <= static_cast<uint32_t>(new_size) || table_full(pool)) return nullptr;
    const gvm_pool_record old = r[i];
    open_record(pool, i + 1);
    // The extra record lies below the gap, which therefore moves up one.
    h->gap_index += 1;
    r[i] = {old.address, static_cast<uint32_t>(new_size), static_cast<int16_t>(tag), old.state};
    r[i + 1] = {old.address + static_cast<uint32_t>(new_size), old.size - static_cast<uint32_t>(new_size),
                static_cast<int16_t>(tag), old.state};
    return at(pool, r[i + 1].address);
}

int32_t gvm_sys_pool_merge_block(void* pool, void* address, int32_t tag, void** out_address, int32_t* out_size) {
    // Cleared first, so every failure leaves null and 0 in the outs.
    if (out_address) *out_address = nullptr;
    if (out_size) *out_size = 0;
    if (!pool) return GVM_POOL_NO_BLOCK;
    pool_lock lock(pool, tag);
    if (lock.code() != 0) return lock.code();
    return merge_locked(pool, address, tag, out_address, out_size);
}
