// Offsets, stored boxes, comparators and the sample ring.
#include "engine/render/style/draw_utils.h"

#include <cstring>

#include "engine/mapdb/blocks/block_layer.h"

// Returns 1 for a null rectangle too, so the result does not tell whether anything moved.
int32_t gvm_md_offset_rect(gvm_rect* r, int32_t dx, int32_t dy) {
    if (r) {
        r->left += dx;
        r->right += dx;
        r->top += dy;
        r->bottom += dy;
    }
    return 1;
}

// Either coordinate may be null and is then skipped on its own.
int32_t gvm_md_offset_point(int32_t* x, int32_t* y, int32_t dx, int32_t dy) {
    if (x) *x += dx;
    if (y) *y += dy;
    return 1;
}

void gvm_md_decode_bbox(const gvm_mdb_block* block, uint16_t x0, uint16_t y0, uint16_t x1, uint16_t y1, gvm_rect* out) {
    if (!block || !out) return;
    gvm_mdb_decode_point(block, x0, y0, &out->left, &out->top);
    gvm_mdb_decode_point(block, x1, y1, &out->right, &out->bottom);
}

int32_t gvm_md_compare_id_pair(const void* a, const void* b) {
    const auto* pa = static_cast<const uint8_t*>(a);
    const auto* pb = static_cast<const uint8_t*>(b);
    uint32_t first_a = 0, second_a = 0, first_b = 0, second_b = 0;
    // Copied bytewise, so the records need no alignment.
    std::memcpy(&first_a, pa, 4);
    std::memcpy(&second_a, pa + 4, 4);
    std::memcpy(&first_b, pb, 4);
    std::memcpy(&second_b, pb + 4, 4);
    // Read as signed, a difference of 2^31 or more turns negative: second words 0x80000001 and 0
    // put a first, though it is the larger. A search of the sorted table needs this same order.
    const uint32_t d = second_a != second_b ? second_a - second_b : first_a - first_b;
    return static_cast<int32_t>(d);
}

// The buffer stays the caller's and must hold capacity times element_size bytes; a null one is
// accepted here and refused by the push.
int32_t gvm_md_ring_init(gvm_sample_ring* ring, void* buffer, int32_t capacity, int32_t element_size) {
    if (!ring) return -1;
    *ring = {static_cast<uint8_t*>(buffer), 0, capacity, 0, element_size};
    return 0;
}

int32_t gvm_md_ring_push(gvm_sample_ring* ring, const void* elements, int32_t n) {
    if (!ring || ring->capacity < 1 || !ring->buffer || ring->element_size < 1) return -1;
    if (n < 1 || !elements) return 0;
    const auto* src = static_cast<const uint8_t*>(elements);
    const auto size = static_cast<size_t>(ring->element_size);
    // With n above the capacity the ring wraps and only the last capacity elements remain.
    for (int32_t i = 0; i < n; ++i) {
        std::memcpy(ring->buffer + static_cast<size_t>(ring->next) * size, src + static_cast<size_t>(i) * size, size);
        ring->next = (ring->next + 1) % ring->capacity;
        if (ring->count < ring->capacity) ++ring->count;
    }
    return 0;
}

int32_t gvm_md_ring_get(const gvm_sample_ring* ring, int32_t i, void* out) {
    if (!ring || !out || i < 0 || i >= ring->count || ring->capacity < 1) return -1;
    // Once the ring is full, next is also the place of the oldest element. With capacity 4 and six
    // pushes next is 2: element 0 is read at 2, element 3 at 1.
    const int32_t at = ring->count >= ring->capacity ? (ring->next + i) % ring->capacity : i;
    const auto size = static_cast<size_t>(ring->element_size);
    std::memcpy(out, ring->buffer + static_cast<size_t>(at) * size, size);
    return 0;
}
