#pragma once
// Small services several drawing parts share: rectangle and point offsets,
// a block's stored bounding box in map units, two comparators and a
// fixed-capacity ring of samples.
#include <cstdint>

#include "engine/base/records/types.h"

struct gvm_mdb_block;

int32_t gvm_md_offset_rect(gvm_rect* r, int32_t dx, int32_t dy);
int32_t gvm_md_offset_point(int32_t* x, int32_t* y, int32_t dx, int32_t dy);
// The two stored corners of a box in a block, decoded into map units.
void gvm_md_decode_bbox(const gvm_mdb_block* block, uint16_t x0, uint16_t y0, uint16_t x1, uint16_t y1, gvm_rect* out);

// Records of two u32 {first, second}: by the second word, then the first,
// as 32-bit wrap-around differences (the traffic overlay's sorted table).
int32_t gvm_md_compare_id_pair(const void* a, const void* b);

// A caller-owned ring of the last `capacity` elements pushed.
struct gvm_sample_ring {
    uint8_t* buffer;
    int32_t count;  // stored elements, at most the capacity
    int32_t capacity;
    int32_t next;  // index of the next write
    int32_t element_size;
};
int32_t gvm_md_ring_init(gvm_sample_ring* ring, void* buffer, int32_t capacity, int32_t element_size);
// 0, or -1 without a ring or room; n below 1 stores nothing.
int32_t gvm_md_ring_push(gvm_sample_ring* ring, const void* elements, int32_t n);
// Element i, 0 the oldest: 0, or -1 for an index not stored.
int32_t gvm_md_ring_get(const gvm_sample_ring* ring, int32_t i, void* out);
