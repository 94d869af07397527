// Walking the layers and elements of an open block, decoding stored points
// and reading element texts.  The data set was checked when it was loaded,
// so element steps, point tables and texts lie inside it.
#include <climits>
#include <cstring>

#include "engine/mapdb/blocks/block_cache.h"
#include "engine/mapdb/blocks/block_layer.h"
#include "engine/mapdb/roads/road_network.h"
#include "engine/mapdb/roads/road_records.h"

namespace {

bool has_data(const gvm_mdb_block* b) { return b && b->data && b->size >= 1; }

// The current element of a layer walk, or null.
const uint8_t* current(const gvm_mdb_block* b) {
    // The cursor is -1 before the first step, and the element is null once the walk has ended or
    // when the layer is empty, so callers get null in those states instead of a stale element.
    if (!has_data(b) || !b->element || b->cursor < 0 || static_cast<uint32_t>(b->cursor) > b->element_count)
        return nullptr;
    return b->element;
}

// Text area + offset, when that position lies inside the data set.
const char16_t* text_at(const gvm_mdb_block* b, int64_t offset) {
    // Offsets count bytes, not characters, and at least one 16-bit unit must fit. With a size of
    // 100 and the text area at byte 80, offset 18 gives position 98 and passes, while 19 gives 99
    // and is refused.
    if (!b->text_area || offset < 0) return nullptr;
    const int64_t pos = (b->text_area - b->data) + offset;
    if (pos < 0 || pos + 2 > b->size) return nullptr;
    return reinterpret_cast<const char16_t*>(b->text_area + offset);
}

// On entry *length is the buffer's capacity in bytes, on return the bytes copied. A value that
// fills or exceeds the buffer is cut to leave two bytes free: 10 bytes into a buffer of 8 copies
// 6. The terminator is not written here; callers zero the buffer first.
int32_t copy_value(const char16_t* value, int32_t bytes, void* buffer, int32_t* length) {
    const int32_t n = *length;
    const int32_t copy = bytes < n ? bytes : (n >= 2 ? n - 2 : 0);
    if (copy > 0) std::memcpy(buffer, value, static_cast<size_t>(copy));
    *length = copy;
    return GVM_MDB_OK;
}

}  // namespace

void gvm_mdb_layer_count(const gvm_mdb_block* block, int32_t* count) {
    if (count) *count = block && block->data ? block->layer_count : 0;
}

int32_t gvm_mdb_select_layer(int32_t index, gvm_mdb_block* b) {
    if (!b) return GVM_MDB_BAD_ARGUMENT;
    // The walk is reset before the checks, so a failed selection cannot leave an element of the
    // previous layer current.
    b->cursor = -1;
    b->element = nullptr;
    if (!has_data(b)) return GVM_MDB_ABSENT;
    // These stand-for-nothing values remain when the index is out of range. The kind GVM_ELEM_NONE
    // then makes gvm_mdb_next_element return null.
    b->layer_id = UINT32_MAX;
    b->layer_kind = GVM_ELEM_NONE;
    b->layer_value = -1;
    b->element_count = UINT32_MAX;
    b->layer_value2 = UINT32_MAX;
    b->first_element = 0;
    if (index < 0 || index >= b->layer_count) return GVM_MDB_BAD_ARGUMENT;
    const uint16_t table = gvm_mdb_read_data_set_header(b->data).layer_table;
    const gvm_mdb_layer_record l = gvm_mdb_read_layer(b->data + table + GVM_MDB_LAYER_SIZE * index);
    b->layer_id = l.id;
    b->layer_kind = l.kind;
    b->layer_value = l.value;
    b->element_count = l.count;
    b->layer_value2 = l.value2;
    b->first_element = l.first;
    return GVM_MDB_OK;
}

// The handle itself carries the walk: cursor -1 with no element means not started, and the first
// call yields element 0. With three elements the cursor runs 0, 1, 2; the fourth call sets it to
// 3, clears the element and returns null, as do the calls after it until a layer is selected
// again.
uint8_t* gvm_mdb_next_element(gvm_mdb_block* b) {
    if (!has_data(b) || b->layer_kind == GVM_ELEM_NONE) return nullptr;
    if (b->cursor == -1 && !b->element) {
        // A layer without elements has no first element to point at.
        if (b->element_count == 0) {
            b->cursor = 0;
            return nullptr;
        }
        b->cursor = 0;
        // first_element is a byte offset from the start of the data set, not from the layer table.
        b->element = b->data + b->first_element;
        return b->element;
    }
    // The comparison is done in 64 bits because element_count is unsigned and may exceed what the
    // signed cursor can hold.
    if (b->element && b->cursor < INT32_MAX &&
        static_cast<int64_t>(b->cursor) + 1 < static_cast<int64_t>(b->element_count)) {
        // Elements vary in length, so the step is worked out from the current element, given the
        // bytes left up to the end of the data set.
        const int64_t avail = b->size - (b->element - b->data);
        const int64_t step = gvm_mdb_element_step(b->layer_kind, b->element, avail);
        // An element that takes no room would hold the walk in place.
        if (step <= 0 || step > avail) {
            b->element = nullptr;
            return nullptr;
        }
        b->element += step;
        b->cursor += 1;
        return b->element;
    }
    b->element = nullptr;
    // The count is capped to fit the signed cursor.
    b->cursor = static_cast<int32_t>(b->element_count > INT32_MAX ? INT32_MAX : b->element_count);
    return nullptr;
}

// Turns a stored 16-bit position into map coordinates using the rectangle, scales and shift of the
// handle. With a minimum of 1000, a scale of 512 and a shift of 8, the stored value 100 gives 1000
// + (51200 >> 8) = 1200. The product is taken in 64 bits since it can exceed 32.
void gvm_mdb_decode_point(const gvm_mdb_block* b, uint16_t sx, uint16_t sy, int32_t* x, int32_t* y) {
    if (!b) return;
    const auto decode = [b](uint16_t v, int32_t lo, int32_t hi, uint32_t scale) {
        // The largest stored value means the far edge exactly, so a point on the border is not
        // displaced by the rounding of the scale.
        if (v == 0xFFFF) return hi;
        return static_cast<int32_t>(lo + ((int64_t{v} * scale) >> b->shift));
    };
    if (x) *x = decode(sx, b->min_x, b->max_x, b->x_scale);
    if (y) *y = decode(sy, b->min_y, b->max_y, b->y_scale);
}

// Returns how many points the current road element has, whatever the caller's room. Passing null
// for points just asks for that number and leaves *count alone for an element that has points.
// Otherwise *count is the room in points, and the array needs two integers, x then y, for each.
int32_t gvm_mdb_element_points(const gvm_mdb_block* b, int32_t* count, int32_t* points) {
    const uint8_t* e = current(b);
    if (!e || b->layer_kind != GVM_ELEM_ROAD || !b->point_area) {
        if (count) *count = 0;
        return 0;
    }
    const int16_t n = gvm_get_i16(e + 2);
    if (n <= 0) {
        if (count) *count = 0;
        return 0;
    }
    if (!count || !points) return n;
    // The element stores its start as an index of 16-bit units, hence the factor 2: index 10 is
    // byte 20 of the point area. Each point then takes four bytes.
    const uint8_t* p = b->point_area + 2 * int64_t{gvm_get_u32(e + 16)};
    // With 12 points and room for 5, five are written, *count becomes 5 and 12 is returned, so the
    // caller can tell the list was cut.
    const int32_t m = *count < n ? *count : n;
    int32_t written = 0;
    for (; written < m; ++written, p += 4)
        gvm_mdb_decode_point(b, gvm_get_u16(p), gvm_get_u16(p + 2), &points[2 * written], &points[2 * written + 1]);
    *count = written;
    return n;
}

const char16_t* gvm_mdb_element_name(const gvm_mdb_block* b) {
    const uint8_t* e = current(b);
    if (!e || b->layer_kind != GVM_ELEM_ROAD) return nullptr;
    // The name offset is signed and negative when there is no name, unlike the attribute text
    // offset, which is unsigned and uses 0xFFFF for none.
    const int16_t offset = gvm_get_i16(e + 20);
    if (offset < 0 || offset >= b->size) return nullptr;
    return text_at(b, offset);
}

const char16_t* gvm_mdb_element_attr_text(const gvm_mdb_block* b) {
    const uint8_t* e = current(b);
    if (!e || b->layer_kind != GVM_ELEM_ROAD) return nullptr;
    const uint16_t offset = gvm_get_u16(e + 22);
    if (offset == 0xFFFF || offset >= b->size) return nullptr;
    return text_at(b, offset);
}

// Finds the first occurrence of the tag and returns the text between the brackets that follow it.
// The result points into the given text, is not terminated at the closing bracket, and its length
// is in bytes: "RouteNo=[A1]" gives a pointer to the A and length 4.
const char16_t* gvm_mdb_text_tag_value(const char16_t* text, const char* tag, int32_t* length) {
    if (length) *length = 0;
    if (!text || !tag || !tag[0]) return nullptr;
    const size_t tag_len = std::strlen(tag);
    for (const char16_t* t = text; *t; ++t) {
        size_t k = 0;
        while (k < tag_len && t[k] && t[k] == static_cast<char16_t>(static_cast<uint8_t>(tag[k]))) ++k;
        if (k < tag_len) continue;
        const char16_t* start = nullptr;
        const char16_t* end = nullptr;
        const char16_t* p = t + tag_len;
        for (; *p && !(start && end); ++p) {
            if (*p == u'[')
                start = p + 1;
            else if (*p == u']')
                end = p;
        }
        // The first match decides: when no opening bracket follows it, later occurrences of the
        // tag are not tried.
        if (!start) return nullptr;
        // Without a closing bracket the scan stopped at the terminator, so the value runs to the
        // end of the text.
        if (!end) end = p;
        // A closing bracket met before the opening one would give a negative length, which becomes
        // 0.
        if (length) *length = end > start ? static_cast<int32_t>(2 * (end - start)) : 0;
        return start;
    }
    return nullptr;
}

// Returns -1 when the tag is missing and 0 when its value has no digits.
int32_t gvm_mdb_branch_no_of_text(const char16_t* text) {
    int32_t bytes = 0;
    const char16_t* v = gvm_mdb_text_tag_value(text, "BranchNo=", &bytes);
    if (!v) return -1;
    const auto* p = reinterpret_cast<const uint8_t*>(v);
    int64_t n = 0;
    // The value is read byte by byte, and bytes that are not digits are skipped, which also drops
    // the zero half of each 16-bit digit. "12" arrives as '1', 0, '2', 0 and builds 1, then 12.
    for (int32_t i = 0; i < bytes; ++i) {
        if (p[i] < '0' || p[i] > '9') continue;
        n = n * 10 + (p[i] - '0');
        // Capping at each digit keeps the next multiplication by ten well inside 64 bits.
        if (n > INT32_MAX) n = INT32_MAX;
    }
    return static_cast<int32_t>(n);
}

int32_t gvm_mdb_element_route_no(const gvm_mdb_block* b, void* buffer, int32_t* length) {
    if (!buffer || !length || *length < 1) return GVM_MDB_BAD_ARGUMENT;
    // Zeroing the whole buffer supplies the terminator that copy_value leaves out, and leaves an
    // empty text on failure. *length changes only on success.
    std::memset(buffer, 0, static_cast<size_t>(*length));
    const char16_t* attr = gvm_mdb_element_attr_text(b);
    if (!attr) return GVM_MDB_ABSENT;
    int32_t bytes = 0;
    const char16_t* v = gvm_mdb_text_tag_value(attr, "RouteNo=", &bytes);
    if (!v || bytes < 1) return GVM_MDB_ABSENT;
    return copy_value(v, bytes, buffer, length);
}

// Returns -1 for no value; where the value sits depends on the layer kind.
int32_t gvm_mdb_element_extra_value(const gvm_mdb_block* b) {
    const uint8_t* e = current(b);
    if (!e || b->layer_kind < 1 || b->layer_kind > 11) return -1;
    switch (b->layer_kind) {
        case GVM_ELEM_LINE:
        case GVM_ELEM_AREA: {
            const uint32_t w = gvm_get_u32(e);
            if (((w >> 16) & 0x3F) == 0 || e[3] != 4) return -1;
            // The low half of the first word counts 32-bit words that precede the value along with
            // four more. A low half of 10 puts the value in word 14, at byte 56.
            return gvm_get_i32(e + 4 * ((w & 0xFFFF) + 4));
        }
        case GVM_ELEM_NAMED_POINT: {
            // The value ends the tail; a tail too short for it or past the data set has none.
            const int16_t tail = gvm_get_i16(e + 8);
            // The tail starts at byte 12 and its last four bytes are the value, so a tail of 20
            // ends at byte 32 and the value is read at byte 28.
            const int64_t end = (e - b->data) + 12 + int64_t{tail};
            if (tail < 4 || end > b->size) return -1;
            return gvm_get_i32(e + 8 + tail);
        }
        case GVM_ELEM_ROAD:
            // The road id of the element's link, from the link topology of a type-5 handle.
            if (b->type != GVM_BLOCK_ROAD_NETWORK || !b->topology_table) return -1;
            return gvm_mdb_link_road_id(b->parcel_id, gvm_read_road_record(e).link);
        case GVM_ELEM_POI: {
            const uint32_t detail = gvm_get_u32(e + 16);
            const uint32_t word = gvm_get_u32(e + 36);
            // All these conditions must hold before the position below is formed, since it is
            // relative to the text area.
            if (gvm_get_u32(e + 20) == 0 || detail == 0 || ((word >> 20) & 15) != 4 || !b->text_area) return -1;
            const int64_t at =
                (b->text_area - b->data) + int64_t{detail} + e[32] + e[33] + gvm_get_i16(e + 34) + (word & 0xFFFF);
            // The sum includes a signed 16-bit part, so the lower bound is tested as well as the
            // upper one.
            if (at < 0 || at + 4 > b->size) return -1;
            return gvm_get_i32(b->data + at);
        }
        default:
            return -1;
    }
}

int32_t gvm_mdb_road_route_no(uint32_t parcel_id, int32_t road, void* buffer, int32_t* length) {
    if (!buffer || !length || *length < 1) return GVM_MDB_BAD_ARGUMENT;
    std::memset(buffer, 0, static_cast<size_t>(*length));
    gvm_mdb_block b{};
    const int32_t r = gvm_mdb_open_block(parcel_id, GVM_BLOCK_ROADS, &b);
    if (r != GVM_MDB_OK) return r;
    const auto n = static_cast<int16_t>(road);
    int32_t result = GVM_MDB_ABSENT;
    if (n < 1 || n > b.record_count || !b.road_table) {
        result = GVM_MDB_BAD_ARGUMENT;
    } else {
        // Records are 24 bytes and numbered from 1, so slot 0 is passed over: road 3 has its
        // attribute text offset at byte 72 + 22 = 94.
        const uint16_t offset = gvm_get_u16(b.road_table + 24 * n + 22);
        const char16_t* text = offset == 0xFFFF || offset >= b.size ? nullptr : text_at(&b, offset);
        int32_t bytes = 0;
        const char16_t* v = text ? gvm_mdb_text_tag_value(text, "RouteNo=", &bytes) : nullptr;
        if (v) result = copy_value(v, bytes, buffer, length);
    }
    // The block is closed only after the value was copied, because the text lies in the cached
    // data set that the open reference holds in place.
    gvm_mdb_close_block(&b);
    return result;
}

// Takes the number from the link topology when the road network is held at this parcel's level,
// and otherwise from the attribute text of the road record. Returns -1 when neither gives one.
int32_t gvm_mdb_link_branch_no(uint32_t parcel_id, int32_t link) {
    int32_t own = 0;
    gvm_mdb_block b{};
    const auto n = static_cast<int16_t>(link);
    int32_t answer = -1;
    if (gvm_mdb_road_network_at_level(parcel_id, &own) == GVM_MDB_OK && own) {
        if (gvm_mdb_open_block(parcel_id, GVM_BLOCK_ROAD_NETWORK, &b) != GVM_MDB_OK) return -1;
        gvm_mdb_state* s = gvm_mdb_current_state();
        // The topology entry is looked up under the handle's parcel id, which the open may have
        // changed. It is needed because b.size describes the geometry set and cannot bound
        // topology data.
        const gvm_mdb_cache_entry* topo = s ? gvm_mdb_cache_find(s, b.parcel_id, GVM_KIND_TOPOLOGY) : nullptr;
        // Records of the topology set's own count; the network's link count may differ.
        const int16_t records =
            topo ? gvm_mdb_read_extension(topo->data + GVM_MDB_DATA_SET_HEADER_SIZE).link_count : int16_t{0};
        if (topo && b.topology_table && n >= 1 && n <= records) {
            const gvm_topology_record rec = gvm_read_topology_record(b.topology_table + GVM_TOPOLOGY_RECORD_SIZE * n);
            const int16_t d = rec.detail;
            if (d > 0 && (rec.flags & GVM_TOPOLOGY_HAS_BRANCH) && b.link_detail_table) {
                // The position is measured from the start of the topology set so it can be
                // compared with that set's size.
                const int64_t at =
                    (b.link_detail_table - topo->data) + GVM_LINK_DETAIL_SIZE * int64_t{d} + GVM_LINK_DETAIL_AT_BRANCH;
                if (at + 2 <= topo->size) answer = gvm_get_u16(topo->data + at);
            }
        }
    } else {
        if (gvm_mdb_open_block(parcel_id, GVM_BLOCK_ROADS, &b) != GVM_MDB_OK) return -1;
        if (b.road_table && n >= 1 && n <= b.record_count) {
            const uint16_t offset = gvm_read_road_record(b.road_table + GVM_ROAD_RECORD_SIZE * n).attr_text;
            const char16_t* text = offset == 0xFFFF || offset >= b.size ? nullptr : text_at(&b, offset);
            if (text) answer = gvm_mdb_branch_no_of_text(text);
        }
    }
    gvm_mdb_close_block(&b);
    return answer;
}
