// Point-object elements of an open block.
#include "engine/mapdb/blocks/block_points.h"

#include "engine/base/byte_order.h"
#include "engine/mapdb/places/point_objects.h"

namespace {

constexpr int64_t k_point_object_head = 12;  // code, x, y

// The current element of a layer of the kind when `bytes` of it lie inside
// the data set, else null.
const uint8_t* current(const gvm_mdb_block* b, uint16_t kind, int64_t bytes) {
    if (!b || !b->data || !b->element || b->cursor < 0 || b->layer_kind != kind) return nullptr;
    const int64_t at = b->element - b->data;
    return at >= 0 && at + bytes <= b->size ? b->element : nullptr;
}

}  // namespace

int32_t gvm_mdb_element_point_object(const gvm_mdb_block* b, uint32_t* code, int32_t* x, int32_t* y) {
    const uint8_t* e = current(b, GVM_ELEM_POINT_OBJECT, k_point_object_head);
    if (!e) return -1;
    if (code) *code = gvm_get_u32(e);
    if (x) *x = gvm_get_i32(e + 4);
    if (y) *y = gvm_get_i32(e + 8);
    return 0;
}
