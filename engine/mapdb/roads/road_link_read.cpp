// Reading one link, its attributes, one node, a road's shape and name.
#include <cstring>

#include "engine/mapdb/roads/road_net_view.h"
#include "engine/mapdb/roads/road_network.h"

namespace {

// The road table entry that carries number n: entry n itself when it does,
// else the first from 1 that does; 0 when none.
int32_t road_index_of(const gvm_road_net_view& v, int32_t n, int32_t count) {
    // Tries the direct slot first because it saves the scan when the table is in link order. If
    // entry 5 carries link 7 and entry 9 is the first to carry link 5, a search for 5 returns 9.
    // Entry numbers start at 1, which leaves 0 free to mean none.
    if (n >= 1 && n <= count && v.road_at(n) && v.road(n).link == n) return n;
    for (int32_t i = 1; i <= count; ++i)
        if (v.road_at(i) && v.road(i).link == n) return i;
    return 0;
}

}  // namespace

// rec and points are independent and either may be null. rec is cleared before the parcel is
// opened, so a failed call leaves it zeroed, while point_count keeps the caller's value on
// failure.
int32_t gvm_loc_read_link(int16_t link, uint32_t parcel, gvm_mdb_road_link* rec, uint32_t want_name, int32_t* points,
                          int32_t* point_count) {
    if (rec) std::memset(rec, 0, sizeof *rec);
    gvm_road_net_view v;
    const int32_t r = v.open(parcel);
    if (r != GVM_MDB_OK) return r;
    if (!v.link_ok(link) || !v.road_at(link)) return -1;
    const gvm_road_record road = v.road(link);
    const gvm_topology_record topo = v.topology(link);
    int32_t written = 0;
    if (points && point_count) {
        // point_count carries the room in the buffer on the way in and the number of points
        // written on the way out.
        written = v.road_points(road, points, *point_count);
        *point_count = written;
        // Node positions are full precision; the stored ends are rounded to the grid.
        if (written > 0 && topo.start_node > 0 && topo.end_node > 0 && v.node_at(topo.start_node) &&
            v.node_at(topo.end_node)) {
            const gvm_node_record s = v.node(topo.start_node);
            const gvm_node_record e = v.node(topo.end_node);
            points[0] = s.x;
            points[1] = s.y;
            // Points are stored as x, y pairs, so with 5 points written the last pair sits at
            // indexes 8 and 9.
            points[2 * (written - 1)] = e.x;
            points[2 * (written - 1) + 1] = e.y;
        }
    }
    if (!rec) return GVM_MDB_OK;
    if (want_name) {
        int32_t units = 0;
        const uint8_t* name = v.road_name_at(road, &units);
        // The copy stops one unit short of the limit and writes no end mark; the clearing of rec
        // at the top supplies the zeros behind the name. A road without a name leaves it empty.
        for (int32_t i = 0; name && i < units && i < GVM_ROAD_NAME_UNITS - 1; ++i)
            rec->name[i] = static_cast<char16_t>(gvm_get_u16(name + 2 * i));
    }
    rec->parcel = v.b.parcel_id;
    rec->link = static_cast<uint16_t>(link);
    rec->level2 = static_cast<uint16_t>(topo.level2);
    rec->level4 = static_cast<uint16_t>(topo.level4);
    rec->level5 = static_cast<uint16_t>(topo.level5);
    rec->start_node = static_cast<uint16_t>(topo.start_node);
    rec->end_node = static_cast<uint16_t>(topo.end_node);
    // Without a point buffer this is the count stored in the road record, so a first call can tell
    // how much room the shape needs; with one it is the number actually written.
    rec->point_count = static_cast<uint16_t>(points && point_count ? written : road.point_count);
    rec->attr = gvm_road_link_attr_word(road.attr, topo.flags);
    rec->value19 = gvm_link_value19(v.link(road.link));
    v.road_box(road, &rec->x1, &rec->y1, &rec->x2, &rec->y2);
    // rec only borrows the caller's buffer, so this pointer is good for as long as that buffer
    // lives, and is null when none was given.
    rec->points = points;
    return GVM_MDB_OK;
}

// The link entry and the topology record are found by the link number itself, the road record by a
// search. A link with no road record still succeeds, with link number 0, a point count of 0 passed
// into word_c and a zero box.
int32_t gvm_mdb_read_link_attributes(uint32_t parcel, int32_t link, gvm_mdb_link_attr* rec) {
    if (!rec) return -1;
    gvm_road_net_view v;
    const int32_t r = v.open(parcel);
    if (r != GVM_MDB_OK) return r;
    // Only the low 16 bits count, taken as signed: 0x10005 becomes 5 and 0xFFFF becomes -1, before
    // link_ok judges the number.
    const int32_t n = static_cast<int16_t>(link & 0xFFFF);
    if (!v.b.data || !v.link_ok(n)) return -1;
    std::memset(rec, 0, sizeof *rec);
    const gvm_link_entry e = v.link(n);
    const gvm_topology_record t = v.topology(n);
    const int32_t ri = road_index_of(v, n, v.link_count());
    const gvm_road_record road = ri ? v.road(ri) : gvm_road_record{};
    rec->parcel = v.b.parcel_id;
    rec->word_a = gvm_link_attr_word_a(e, t.flags);
    rec->word_b = gvm_link_attr_word_b(e);
    rec->word_c = gvm_link_attr_word_c(e, t.flags, ri ? road.point_count : 0);
    rec->start_node = static_cast<uint16_t>(t.start_node);
    rec->end_node = static_cast<uint16_t>(t.end_node);
    rec->start_value = gvm_topology_whole_value(t.start_value);
    rec->end_value = gvm_topology_whole_value(t.end_value);
    rec->link = static_cast<uint16_t>(ri ? road.link : 0);
    rec->level2 = static_cast<uint16_t>(t.level2);
    rec->level4 = static_cast<uint16_t>(t.level4);
    rec->level5 = static_cast<uint16_t>(t.level5);
    // A detail number of 0 or less means the link has none. The lookup is given the end of the
    // topology data as its limit, and without a detail record both detail values stay 0.
    const uint8_t* detail =
        t.detail > 0 ? gvm_road_net_view::bounded(v.b.link_detail_table, t.detail, GVM_LINK_DETAIL_SIZE, v.topo_end)
                     : nullptr;
    if (detail) {
        const gvm_link_detail d = gvm_read_link_detail(detail);
        rec->detail4 = d.value4;
        rec->detail6 = d.value6;
    }
    rec->road_id = t.road_id;
    if (ri) v.road_box(road, &rec->x1, &rec->y1, &rec->x2, &rec->y2);
    return GVM_MDB_OK;
}

// out is written only on success; each failure returns before touching it.
int32_t gvm_rg_get_node(uint32_t parcel, int32_t node, gvm_mdb_node_pos* out) {
    if (!out) return -1;
    gvm_road_net_view v;
    const int32_t r = v.open(parcel);
    if (r != GVM_MDB_OK) return r;
    // Node numbers are taken as unsigned, unlike link numbers above: 0xFFFF stays 65535 here.
    const int32_t n = node & 0xFFFF;
    if (!v.b.data || !v.node_ok(n) || !v.node_at(n)) return -1;
    const gvm_node_record nr = v.node(n);
    *out = {v.b.parcel_id, nr.x, nr.y, nr.attr};
    return GVM_MDB_OK;
}

int32_t gvm_mdb_road_shape(uint32_t parcel, int32_t link, int32_t* count, int32_t* points) {
    if (!count) return 0;
    // The capacity must be saved before count is zeroed, because count serves as both input and
    // result. From here on, a failure returns 0 and leaves 0 in count as well.
    const int32_t capacity = *count;
    *count = 0;
    gvm_road_net_view v;
    if (v.open(parcel, GVM_BLOCK_ROADS) != GVM_MDB_OK) return 0;
    const int16_t n = static_cast<int16_t>(link);
    // The quick path: the road at the link's own position in the table, used only if it really
    // carries that number.
    if (n >= 1 && n <= v.link_count() && v.road_at(n) && v.road(n).link == n) {
        *count = v.road_points(v.road(n), points, capacity);
        return *count;
    }
    // Otherwise walk the elements of the block's road layers and take the first whose leading
    // 16-bit number matches. This path does not go through the road table.
    int32_t layers = 0;
    gvm_mdb_layer_count(&v.b, &layers);
    for (int32_t i = 0; i < layers; ++i) {
        if (gvm_mdb_select_layer(i, &v.b) != GVM_MDB_OK || v.b.layer_kind != GVM_ELEM_ROAD) continue;
        while (const uint8_t* e = gvm_mdb_next_element(&v.b)) {
            if (gvm_get_i16(e) != n) continue;
            *count = v.road_points(gvm_read_road_record(e), points, capacity);
            return *count;
        }
    }
    return 0;
}

int32_t gvm_mdb_road_name(uint32_t parcel, int32_t link, char16_t* buffer, int32_t size) {
    // size is in bytes. Clearing before the parcel is opened means a failed call leaves an empty
    // name; the last byte of an odd size is not touched.
    if (buffer && size > 0) std::memset(buffer, 0, static_cast<size_t>(size / 2) * 2);
    gvm_road_net_view v;
    const int32_t r = v.open(parcel, GVM_BLOCK_ROADS);
    if (r != GVM_MDB_OK) return r;
    const int32_t count = v.link_count();
    if (link < 1 || link > count) return GVM_MDB_BAD_ARGUMENT;
    const int32_t i = road_index_of(v, link, count);
    if (i == 0) return GVM_MDB_NOT_FOUND;
    int32_t units = 0;
    const uint8_t* name = v.road_name_at(v.road(i), &units);
    if (!name) return GVM_MDB_ABSENT;
    // The copy always ends with a zero unit inside the buffer, however long the name.
    const int32_t room = buffer && size >= 2 ? size / 2 - 1 : 0;
    // A longer name is cut without an error. With size 9 the clearing covers 8 bytes and room is
    // 3, so at most three units are copied and the fourth stays zero. With a null buffer the call
    // only tells whether the road has a name.
    for (int32_t k = 0; k < units && k < room; ++k) buffer[k] = static_cast<char16_t>(gvm_get_u16(name + 2 * k));
    return GVM_MDB_OK;
}

// The id comes from the topology record alone, so the link needs no road record.
int32_t gvm_mdb_link_road_id(uint32_t parcel, int32_t link) {
    gvm_road_net_view v;
    if (v.open(parcel) != GVM_MDB_OK) return -1;
    const int16_t n = static_cast<int16_t>(link);
    if (!v.link_ok(n) || !v.topology_at(n)) return -1;
    return static_cast<int32_t>(v.topology(n).road_id);
}
