// Reading the shapes and names of background elements.  The load check
// proved each element's step inside the data set; the readers here stay
// inside the element itself.
#include <cstdint>

#include "engine/base/byte_order.h"
#include "engine/mapdb/blocks/block_layer.h"

namespace {

// The current element and the bytes it spans, or null.
const uint8_t* element_of(const gvm_mdb_block* b, uint16_t kind_a, uint16_t kind_b, int64_t* span) {
    if (!b || !b->data || !b->element || b->cursor < 0) return nullptr;
    if (b->layer_kind != kind_a && b->layer_kind != kind_b) return nullptr;
    const int64_t avail = b->size - (b->element - b->data);
    const int64_t step = gvm_mdb_element_step(b->layer_kind, b->element, avail);
    if (step <= 0 || step > avail) return nullptr;
    *span = step;
    return b->element;
}

}  // namespace

int32_t gvm_mdb_element_shape(const gvm_mdb_block* b, gvm_mdb_shape* out) {
    if (!out) return -1;
    *out = {};
    int64_t span = 0;
    const uint8_t* e = element_of(b, GVM_ELEM_AREA, GVM_ELEM_LINE, &span);
    if (!e || span < 12) return -1;
    const int32_t n = gvm_get_u16(e);
    if (12 + 4 * int64_t{n} > span) return -1;
    out->count = n;
    for (int i = 0; i < 4; ++i) out->box[i] = gvm_get_u16(e + 4 + 2 * i);
    out->points = e + 12;
    return 0;
}

int32_t gvm_mdb_element_named_point(const gvm_mdb_block* b, gvm_mdb_named_point* out) {
    if (!out) return -1;
    *out = {};
    int64_t span = 0;
    const uint8_t* e = element_of(b, GVM_ELEM_NAMED_POINT, GVM_ELEM_NAMED_POINT, &span);
    if (!e || span < 12) return -1;
    out->feature_class = gvm_get_u32(e);
    out->x = gvm_get_u16(e + 4);
    out->y = gvm_get_u16(e + 6);
    // UTF-16 text handed out as char16_t: aligned and ended before the element does.
    if (reinterpret_cast<uintptr_t>(e + 12) % alignof(char16_t) == 0) {
        for (int64_t p = 12; p + 2 <= span; p += 2) {
            if (e[p] == 0 && e[p + 1] == 0) {
                out->name = reinterpret_cast<const char16_t*>(e + 12);
                break;
            }
        }
    }
    return 0;
}

int32_t gvm_mdb_element_poi(const gvm_mdb_block* b, gvm_mdb_poi_view* out) {
    if (!out) return -1;
    *out = {};
    int64_t span = 0;
    const uint8_t* e = element_of(b, GVM_ELEM_POI, GVM_ELEM_POI, &span);
    if (!e || span < 40) return -1;
    out->class_code = gvm_get_u32(e);
    out->x = gvm_get_i32(e + 4);
    out->y = gvm_get_i32(e + 8);
    if (!b->text_area) return 0;
    // The detail text [detail, detail + size) must lie in the data set; the
    // name starts inside it and ends before it does.
    const int64_t detail = (b->text_area - b->data) + int64_t{gvm_get_u32(e + 16)};
    const int64_t size = gvm_get_u32(e + 20);
    const int64_t name = detail + gvm_get_u16(e + 24);
    if (gvm_get_u32(e + 16) == 0 || detail < 0 || size < 2 || detail + size > b->size || name >= detail + size)
        return 0;
    const uint8_t* text = b->data + name;
    if (reinterpret_cast<uintptr_t>(text) % alignof(char16_t) != 0) return 0;
    for (int64_t p = name; p + 2 <= detail + size; p += 2) {
        if (b->data[p] == 0 && b->data[p + 1] == 0) {
            out->name = reinterpret_cast<const char16_t*>(text);
            break;
        }
    }
    return 0;
}
