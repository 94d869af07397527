// POI and point-object elements of an open block.
#include "engine/mapdb/block_points.h"

#include "engine/base/byte_order.h"
#include "engine/mapdb/point_objects.h"

namespace {

constexpr int64_t k_poi_size = 40;
constexpr int64_t k_point_object_head = 12;  // code, x, y

// The current element of a layer of the kind when `bytes` of it lie inside
// the data set, else null.
const uint8_t* current(const gvm_mdb_block* b, uint16_t kind, int64_t bytes) {
    if (!b || !b->data || !b->element || b->cursor < 0 || b->layer_kind != kind) return nullptr;
    const int64_t at = b->element - b->data;
    return at >= 0 && at + bytes <= b->size ? b->element : nullptr;
}

}  // namespace

int32_t gvm_mdb_element_poi(const gvm_mdb_block* b, gvm_mdb_poi_element* out, char16_t* name, int32_t units) {
    if (name && units > 0) name[0] = 0;
    const uint8_t* e = current(b, GVM_ELEM_POI, k_poi_size);
    if (!e) return -1;
    if (out) *out = {gvm_get_u32(e), gvm_get_i32(e + 4), gvm_get_i32(e + 8)};
    if (!name || units < 1 || !b->text_area) return 0;
    // The name lies in the POI's detail text: text area + detail + name offset, name size bytes.
    const int64_t detail = gvm_get_u32(e + 16), detail_size = gvm_get_u32(e + 20);
    const int64_t offset = gvm_get_i16(e + 24), size = e[32];
    const int64_t at = (b->text_area - b->data) + detail + offset;
    if (offset < 0 || offset + size > detail_size || at < 0 || at + size > b->size) return 0;
    int32_t n = 0;
    for (; n + 1 < units && 2 * (n + 1) <= size; ++n) {
        const char16_t c = static_cast<char16_t>(gvm_get_u16(b->data + at + 2 * n));
        if (c == 0) break;
        name[n] = c;
    }
    name[n] = 0;
    return 0;
}

int32_t gvm_mdb_element_point_object(const gvm_mdb_block* b, uint32_t* code, int32_t* x, int32_t* y) {
    const uint8_t* e = current(b, GVM_ELEM_POINT_OBJECT, k_point_object_head);
    if (!e) return -1;
    if (code) *code = gvm_get_u32(e);
    if (x) *x = gvm_get_i32(e + 4);
    if (y) *y = gvm_get_i32(e + 8);
    return 0;
}
