// The node heap: a binary min-heap of open labels.  It starts in the route
// state and moves into the arena, twice as large each time, when it fills;
// a lowered cost is pushed again and the stale entry is dropped on pop.
#include <algorithm>
#include <cstring>
#include <limits>

#include "engine/nav/route/route_state.h"
#include "engine/nav/route/search_storage.h"

namespace {

// Keeps the open labels ordered by cost plus estimate for the search. A push copies the label's
// current cost into the entry, and a pop compares that copy with the label to tell live entries
// from outdated ones. Storage is shared with the label arrays once the heap has moved into the
// arena, so a large heap leaves less room for parcels.
int32_t grow(gvm_rp_planner& p) {
    gvm_rp_heap& h = p.heap;
    const uint64_t wanted = uint64_t{h.capacity} * 2;
    uint32_t offset = 0;
    // The arena takes a 32-bit byte count, so the product is checked before it is narrowed.
    if (wanted > std::numeric_limits<uint32_t>::max() / sizeof(gvm_rp_heap_entry) ||
        gvm_rp_arena_alloc(p, static_cast<uint32_t>(wanted * sizeof(gvm_rp_heap_entry)), &offset) != GVM_RP_OK)
        return GVM_RP_HEAP_FULL;
    auto* moved = reinterpret_cast<gvm_rp_heap_entry*>(p.arena + offset);
    // The old block is not reclaimed: growing from 4000 to 8000 and then 16000 entries uses 96000
    // and then 192000 arena bytes.
    std::memcpy(moved, h.entries, h.count * sizeof(gvm_rp_heap_entry));
    h.entries = moved;
    h.capacity = static_cast<uint32_t>(wanted);
    return GVM_RP_OK;
}

// Saturates, because a wrapped sum would give a very costly label a small key and bring it to the
// top.
uint32_t held_sum(uint32_t a, uint32_t b) {
    const uint64_t s = uint64_t{a} + b;
    return s > std::numeric_limits<uint32_t>::max() ? std::numeric_limits<uint32_t>::max() : static_cast<uint32_t>(s);
}

}  // namespace

void gvm_rp_heap_init(gvm_rp_heap& heap, gvm_rp_heap_entry* entries, uint32_t capacity) {
    heap = {capacity, 0, entries};
}

// Checks against capacity, not count, because gvm_rp_heap_push calls it before counting the new
// entry.
void gvm_rp_heap_sift_up(gvm_rp_heap& heap, uint32_t i) {
    if (i >= heap.capacity) return;
    const gvm_rp_heap_entry moving = heap.entries[i];
    while (i > 0) {
        const uint32_t parent = (i - 1) / 2;
        if (heap.entries[parent].key <= moving.key) break;
        heap.entries[i] = heap.entries[parent];
        i = parent;
    }
    heap.entries[i] = moving;
}

// The bound last is inclusive. With keys 9, 4, 3 and last 2, the smaller child 3 moves to the root
// and 9 settles at index 2.
void gvm_rp_heap_sift_down(gvm_rp_heap& heap, uint32_t i, uint32_t last) {
    if (i > last) return;
    const gvm_rp_heap_entry moving = heap.entries[i];
    for (uint32_t child = 2 * i + 1; child <= last; child = 2 * i + 1) {
        if (child < last && heap.entries[child].key > heap.entries[child + 1].key) ++child;
        if (moving.key <= heap.entries[child].key) break;
        heap.entries[i] = heap.entries[child];
        i = child;
    }
    heap.entries[i] = moving;
}

int32_t gvm_rp_heap_take(gvm_rp_heap& heap, gvm_rp_heap_entry* out) {
    if (heap.count == 0) return GVM_RP_FAILED;
    if (out) *out = heap.entries[0];
    // The last entry fills the root; when it was the only one it is copied onto itself and the
    // heap is empty.
    heap.entries[0] = heap.entries[--heap.count];
    if (heap.count > 1) gvm_rp_heap_sift_down(heap, 0, heap.count - 1);
    return GVM_RP_OK;
}

// The label's cost must be set before this call, since both key and stored cost are read from it.
int32_t gvm_rp_heap_push(gvm_rp_planner& p, uint32_t ref, uint32_t estimate) {
    const gvm_rp_label* label = gvm_rp_label_at(p, ref);
    if (!label) return GVM_RP_FAILED;
    gvm_rp_heap& h = p.heap;
    if (h.count >= h.capacity && grow(p) != GVM_RP_OK) return GVM_RP_HEAP_FULL;
    h.entries[h.count] = {ref, held_sum(label->cost, estimate), label->cost};
    gvm_rp_heap_sift_up(h, h.count);
    ++h.count;
    ++p.stats.pushed;
    p.stats.heap_high = std::max(p.stats.heap_high, h.count);
    return GVM_RP_OK;
}

// A label pushed at 300 and again at 250 comes up at 250 first; the 300 entry no longer matches
// and is skipped. The label is left open, so the caller has to close it or an equal-cost duplicate
// would be returned as well.
int32_t gvm_rp_heap_pop(gvm_rp_planner& p, gvm_rp_heap_entry* out) {
    gvm_rp_heap_entry e{};
    while (gvm_rp_heap_take(p.heap, &e) == GVM_RP_OK) {
        const gvm_rp_label* label = gvm_rp_label_at(p, e.label);
        if (label && gvm_rp_label_state(*label) == GVM_LABEL_OPEN && label->cost == e.cost) {
            ++p.stats.popped;
            if (out) *out = e;
            return GVM_RP_OK;
        }
        ++p.stats.stale;
    }
    return GVM_RP_FAILED;
}

int32_t gvm_rp_heap_decrease(gvm_rp_planner& p, uint32_t ref, uint32_t estimate) {
    return gvm_rp_heap_push(p, ref, estimate);
}
