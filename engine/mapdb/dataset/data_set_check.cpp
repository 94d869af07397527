// The check a data set passes before the cache hands it out.  The block
// layer and its callers then walk tables, layers and elements by the counts
// and offsets inside the data set without checking them again, and the link
// number rewrite writes through the link and topology tables; so every one
// of those positions is proved to lie inside the inflated size here.
#include "engine/mapdb/blocks/block_cache.h"
#include "engine/mapdb/blocks/block_layer.h"
#include "engine/mapdb/blocks/model_table.h"
#include "engine/mapdb/roads/road_records.h"

namespace {

struct span_check {
    const uint8_t* data;
    int64_t size;
    // [offset, offset + bytes) inside the data set.
    bool inside(int64_t offset, int64_t bytes) const {
        return offset >= 0 && bytes >= 0 && offset <= size && bytes <= size - offset;
    }
    // A table of (count + 1) records at a positive offset; offsets of 0 or
    // less mean no table and pass.
    bool table(int32_t offset, int64_t count, int64_t record) const {
        if (offset <= 0) return true;
        if (count < 0) return false;
        return inside(offset, (count + 1) * record);
    }
    // A zero-terminated UTF-16 text starting at offset.
    bool text(int64_t offset) const {
        if (offset < 0) return false;
        for (int64_t p = offset; p + 2 <= size; p += 2)
            if (data[p] == 0 && data[p + 1] == 0) return true;
        return false;
    }
};

bool check_road(const span_check& c, const uint8_t* e, const gvm_mdb_data_set_header& h) {
    const gvm_road_record r = gvm_read_road_record(e);
    const int16_t points = r.point_count;
    if (points < 0) return false;
    if (points > 0) {
        if (h.point_offset <= 0) return false;
        const int64_t first = h.point_offset + 2 * int64_t{r.first_point};
        if (!c.inside(first, 4 * int64_t{points})) return false;
    }
    // Texts the accessors hand out (those starting inside the data set)
    // must end inside it.
    const int16_t name = r.name_offset;
    const uint16_t attr = r.attr_text;
    if (h.text_offset > 0) {
        // UTF-16 texts are handed out as char16_t pointers: keep them aligned.
        if ((name >= 0 && name % 2) || (attr != 0xFFFF && attr % 2)) return false;
        const int64_t n = int64_t{h.text_offset} + name;
        if (name >= 0 && n < c.size && !c.text(n)) return false;
        const int64_t a = int64_t{h.text_offset} + attr;
        if (attr != 0xFFFF && a < c.size && !c.text(a)) return false;
    }
    return true;
}

bool check_layer(const span_check& c, const uint8_t* rec, const gvm_mdb_data_set_header& h) {
    const gvm_mdb_layer_record l = gvm_mdb_read_layer(rec);
    if (l.first > static_cast<uint32_t>(c.size)) return false;
    if (l.count == 0) return true;
    int64_t at = l.first;
    // An element of a kind the layer does not step must still be there.
    const int64_t step0 = gvm_mdb_element_step(l.kind, c.data + at, c.size - at);
    if (step0 == 0) return at < c.size;
    for (uint32_t k = 0; k < l.count; ++k) {
        const int64_t step = gvm_mdb_element_step(l.kind, c.data + at, c.size - at);
        if (step <= 0 || !c.inside(at, step)) return false;
        if (l.kind == GVM_ELEM_ROAD && !check_road(c, c.data + at, h)) return false;
        if (l.kind == GVM_ELEM_NAMED_POINT && gvm_get_i16(c.data + at + 8) < 4) return false;
        at += step;
    }
    return true;
}

bool check_extension(const span_check& c, int32_t kind) {
    if (!c.inside(GVM_MDB_DATA_SET_HEADER_SIZE, GVM_MDB_EXTENSION_SIZE)) return false;
    const gvm_mdb_extension x = gvm_mdb_read_extension(c.data + GVM_MDB_DATA_SET_HEADER_SIZE);
    for (int32_t t : x.table)
        if (t > 0 && t > c.size) return false;
    if (kind == GVM_KIND_TOPOLOGY) {
        // Topology records (24 bytes) from 1 to the count, the rewrite's target.
        return x.link_count >= 0 && c.table(x.table[0], x.link_count, GVM_TOPOLOGY_RECORD_SIZE);
    }
    if (x.link_count < 0) return false;
    return c.table(x.table[0], x.link_count, GVM_LINK_ENTRY_SIZE) &&
           c.table(x.table[1], x.node_count, GVM_NODE_RECORD_SIZE) && c.table(x.table[5], x.node_count, 2) &&
           c.table(x.table[GVM_NODE_TEXT_TABLE], x.node_count, GVM_NODE_TEXT_ENTRY_SIZE);
}

bool check_records(const span_check& c, int32_t kind, const gvm_mdb_data_set_header& h) {
    const int32_t count = h.record_count;
    switch (kind) {
        case GVM_KIND_ROAD_GEOMETRY: {
            if (!c.table(h.table_offset, count, GVM_ROAD_RECORD_SIZE)) return false;
            for (int32_t r = 1; h.table_offset > 0 && r <= count; ++r)
                if (!check_road(c, c.data + h.table_offset + GVM_ROAD_RECORD_SIZE * r, h)) return false;
            return true;
        }
        case GVM_KIND_EXPANSION:
            return c.table(h.table_offset, count, GVM_EXPANSION_HEAD_SIZE);
        case GVM_KIND_PICTURES:
            return count <= 0 || c.table(h.table_offset, count, 16);
        case GVM_KIND_MODEL_INDEX:
            // Model entries from entry 0, no unused record before them.
            return count <= 0 ||
                   (h.table_offset > 0 && c.inside(h.table_offset, int64_t{count} * GVM_MODEL_ENTRY_SIZE));
        default:
            return h.table_offset <= 0 || h.table_offset <= c.size;
    }
}

bool check_parcel_data_set(const span_check& c, int32_t kind) {
    const gvm_mdb_data_set_header h = gvm_mdb_read_data_set_header(c.data);
    if (h.point_offset > 0 && h.point_offset > c.size) return false;
    if (h.text_offset > 0 && (h.text_offset > c.size || h.text_offset % 2)) return false;
    if (h.layer_count < 0 || h.record_count < 0) return false;
    if (!c.inside(h.layer_table, int64_t{h.layer_count} * GVM_MDB_LAYER_SIZE)) return false;
    if (h.layer_count > 0 && h.layer_table < GVM_MDB_DATA_SET_HEADER_SIZE) return false;
    if (!check_records(c, kind, h)) return false;
    if (h.has_extension && !check_extension(c, kind)) return false;
    for (int32_t i = 0; i < h.layer_count; ++i)
        if (!check_layer(c, c.data + h.layer_table + GVM_MDB_LAYER_SIZE * i, h)) return false;
    return true;
}

}  // namespace

int64_t gvm_mdb_element_step(uint16_t kind, const uint8_t* e, int64_t avail) {
    switch (kind) {
        case GVM_ELEM_LINE:
        case GVM_ELEM_AREA: {
            if (avail < 4) return -1;
            const int64_t n = gvm_get_u16(e);
            return 4 * (n + 3) + ((gvm_get_u16(e + 2) & 0x3F) ? 8 : 0);
        }
        case GVM_ELEM_POINT:
            return 8;
        case GVM_ELEM_NAMED_POINT: {
            if (avail < 12) return -1;
            const int16_t tail = gvm_get_i16(e + 8);
            return tail < 0 ? -1 : 12 + int64_t{tail};
        }
        case GVM_ELEM_ROAD:
        case 12:
            return 24;
        case 6:
            return 16;
        case GVM_ELEM_POI:
            return 40;
        default:
            return 0;
    }
}

int32_t gvm_mdb_check_data_set(int32_t kind, const uint8_t* data, int32_t size) {
    if (!data || size < 1) return GVM_MDB_INDEX_BAD;
    const span_check c{data, size};
    switch (kind) {
        case GVM_KIND_LINK_MAP:
            return size >= 4 ? GVM_MDB_OK : GVM_MDB_INDEX_BAD;
        case GVM_KIND_MODEL_DATA1:
        case GVM_KIND_MODEL_DATA2:
        case GVM_KIND_MODEL_PARTS:
        case GVM_KIND_TRAFFIC1:
        case GVM_KIND_TRAFFIC2:
            return GVM_MDB_OK;  // laid out by their own readers
        default:
            break;
    }
    // The block layer gives such small sets up as no data before reading them.
    if (size <= GVM_MDB_NO_DATA_SIZE) return GVM_MDB_OK;
    return check_parcel_data_set(c, kind) ? GVM_MDB_OK : GVM_MDB_INDEX_BAD;
}
