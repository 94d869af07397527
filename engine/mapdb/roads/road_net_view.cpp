/*
 * Opens a parcel's road blocks and reads records, point lists, names, signs, node texts and border
 * twins out of them. open must succeed first: it fills the block and notes where the data sets
 * behind its tables end. The readers then check each position against the end of the set it lies
 * in, and report a record outside it as null, false, an empty record or a shorter count. close,
 * also run by the destructor and at the start of open, gives the block back. The search square and
 * the parcel id list used by the road searches are built here too.
 */
#include "engine/mapdb/roads/road_net_view.h"

#include <algorithm>

#include "engine/mapdb/blocks/block_cache.h"
#include "engine/mapdb/dataset/map_dataset.h"

namespace {

// A null end makes bounded refuse each record of that set, so a set missing from the cache reads
// as empty tables.
const uint8_t* set_end(uint32_t parcel, int32_t kind) {
    gvm_mdb_state* s = gvm_mdb_current_state();
    if (!s) return nullptr;
    const gvm_mdb_cache_entry* e = gvm_mdb_cache_find(s, parcel, kind);
    return e && e->data ? e->data + e->size : nullptr;
}

}  // namespace

// The set starts before its tables, so a pointer at or past the end is the
// only fault left.
const uint8_t* gvm_road_net_view::text_within(const uint8_t* area, int64_t offset, const uint8_t* end, int32_t* units) {
    *units = 0;
    // The offset is compared with the bytes left before it is added, so no pointer past the set is
    // formed.
    if (!area || !end || area >= end || offset < 0 || offset >= end - area) return nullptr;
    const uint8_t* p = area + offset;
    // Two whole bytes must remain for a unit, so an odd last byte is never read. The count leaves
    // out the terminator: two letters and a zero give 2.
    for (const uint8_t* q = p; end - q >= 2; q += 2) {
        if (gvm_get_u16(q) == 0) return p;
        ++*units;
    }
    *units = 0;
    return nullptr;
}

gvm_road_square::gvm_road_square(int32_t x, int32_t y, int32_t r) {
    // The sum is made in 64 bits and then clamped: x = 2147483000 with r = 1000 gives x2 =
    // 2147483647.
    const auto held = [](int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
    x1 = held(int64_t{x} - r);
    y1 = held(int64_t{y} - r);
    x2 = held(int64_t{x} + r);
    y2 = held(int64_t{y} + r);
}

// Four bytes for each id. ids is null when the allocation fails, so users test it before filling
// the list.
gvm_road_parcel_list::gvm_road_parcel_list(int32_t n) : ids(static_cast<uint32_t*>(gvm_mdb_alloc(n * 4))) {}
gvm_road_parcel_list::~gvm_road_parcel_list() { gvm_mdb_free(ids); }

int32_t gvm_road_net_view::open(uint32_t parcel, uint32_t type) {
    // Lets one view move from parcel to parcel without leaving the earlier block open. After a
    // failed open the view stays closed.
    close();
    const int32_t r = gvm_mdb_open_block(parcel, type, &b);
    if (r != GVM_MDB_OK) return r;
    is_open = true;
    // A negative size counts as 0, which puts the end at the start of the data and leaves no room
    // for a record.
    geo_end = b.data ? b.data + (b.size > 0 ? b.size : 0) : nullptr;
    if (type == GVM_BLOCK_ROAD_NETWORK) {
        net_end = set_end(b.parcel_id, GVM_KIND_NETWORK);
        topo_end = set_end(b.parcel_id, GVM_KIND_TOPOLOGY);
    } else if (type == GVM_BLOCK_NETWORK) {
        // This type has the network tables in its own data, so both ends are the same.
        net_end = geo_end;
    }
    return GVM_MDB_OK;
}

void gvm_road_net_view::close() {
    if (is_open) gvm_mdb_close_block(&b);
    is_open = false;
}

int32_t gvm_road_net_view::node_bans(int32_t n, gvm_turn_ban* out, int32_t capacity) const {
    if (!node_ok(n) || !out) return 0;
    const gvm_node_record nr = node(n);
    const int32_t count = static_cast<int32_t>(gvm_node_ban_count(nr.attr));
    // The record's count is only an upper bound: the copy also stops at capacity and at the first
    // ban outside the network set.
    int32_t written = 0;
    for (; written < count && written < capacity; ++written) {
        const uint8_t* p = turn_ban_at(nr.first_ban + static_cast<uint32_t>(written));
        if (!p) break;
        out[written] = gvm_read_turn_ban(p);
    }
    return written;
}

gvm_road_record gvm_road_net_view::road(int32_t n) const {
    const uint8_t* p = road_at(n);
    // A missing record comes back as fixed values, not as an error. Callers that must tell the two
    // apart test road_at first, as the link searches do.
    return p ? gvm_read_road_record(p) : gvm_road_record{0, 0, 0, 0, 0, 0, 0, 0, -1, 0xFFFF};
}
gvm_link_entry gvm_road_net_view::link(int32_t n) const {
    const uint8_t* p = link_at(n);
    return p ? gvm_read_link_entry(p) : gvm_link_entry{0, 0, 0};
}
gvm_node_record gvm_road_net_view::node(int32_t n) const {
    const uint8_t* p = node_at(n);
    return p ? gvm_read_node_record(p) : gvm_node_record{0, 0, 0, 0, 0};
}
gvm_topology_record gvm_road_net_view::topology(int32_t n) const {
    const uint8_t* p = topology_at(n);
    return p ? gvm_read_topology_record(p) : gvm_topology_record{};
}

int32_t gvm_road_net_view::road_points(const gvm_road_record& r, int32_t* points, int32_t capacity) const {
    if (!points || capacity <= 0 || r.point_count <= 0 || !b.point_area) return 0;
    const int32_t m = capacity < r.point_count ? capacity : r.point_count;
    int32_t written = 0;
    for (; written < m; ++written) {
        // first_point counts 2-byte units while a point takes 4 bytes: first_point 10 and written
        // 3 give byte 20 + 12 = 32. The next test needs all 4 bytes inside the set.
        const int64_t at = 2 * int64_t{r.first_point} + 4 * int64_t{written};
        if (b.point_area >= geo_end || at > geo_end - b.point_area - 4) break;
        const uint8_t* p = b.point_area + at;
        gvm_mdb_decode_point(&b, gvm_get_u16(p), gvm_get_u16(p + 2), &points[2 * written], &points[2 * written + 1]);
    }
    return written;
}

void gvm_road_net_view::road_box(const gvm_road_record& r, int32_t* x1, int32_t* y1, int32_t* x2, int32_t* y2) const {
    gvm_mdb_decode_point(&b, r.x1, r.y1, x1, y1);
    gvm_mdb_decode_point(&b, r.x2, r.y2, x2, y2);
}

const uint8_t* gvm_road_net_view::road_name_at(const gvm_road_record& r, int32_t* units) const {
    *units = 0;
    if (r.name_offset < 0 || !b.text_area || !geo_end || b.text_area >= geo_end) return nullptr;
    const uint8_t* p = b.text_area + r.name_offset;
    for (const uint8_t* q = p; q + 1 < geo_end; q += 2) {
        if (gvm_get_u16(q) == 0) return p;
        ++*units;
    }
    *units = 0;
    return nullptr;
}

bool gvm_road_net_view::sign(int32_t n, gvm_link_detail* out) const {
    if (!link_ok(n) || !topology_at(n)) return false;
    const int16_t d = topology(n).detail;
    // Detail numbers start at 1; 0 or less means the link has no sign entry.
    const uint8_t* p = d > 0 ? bounded(b.link_detail_table, d, GVM_LINK_DETAIL_SIZE, topo_end) : nullptr;
    if (!p) return false;
    *out = gvm_read_link_detail(p);
    return true;
}

const uint8_t* gvm_road_net_view::sign_text_at(int32_t n, int32_t* units) const {
    *units = 0;
    gvm_link_detail d{};
    if (!sign(n, &d) || !(topology(n).flags & GVM_TOPOLOGY_HAS_SIGN_TEXT) || d.text_offset == 0) return nullptr;
    return text_within(b.topology_text, d.text_offset, topo_end, units);
}

const uint8_t* gvm_road_net_view::node_text_at(int32_t n, int32_t* units) const {
    *units = 0;
    if (!node_ok(n)) return nullptr;
    const uint8_t* e = bounded(b.node_text_table, n, GVM_NODE_TEXT_ENTRY_SIZE, net_end);
    // An entry outside the table is treated like offset 0, so both end as no text.
    const uint32_t offset = e ? gvm_get_u32(e) : 0;
    return offset ? text_within(b.node_text_area, offset, net_end, units) : nullptr;
}

bool gvm_road_net_view::twin(int32_t n, bool use_split, uint32_t* parcel, uint16_t* twin_node) const {
    return twin_on(n, gvm_node_side(node(n).attr), use_split, parcel, twin_node);
}

bool gvm_road_net_view::twin_on(int32_t n, uint32_t side, bool use_split, uint32_t* parcel, uint16_t* twin_node) const {
    // On a split side the table gives parcel and node for each border node: start 40 and node 7
    // read entry 47. Otherwise the whole side has one neighbour, and the border table holds just
    // the 2-byte node number. side indexes the block's arrays directly, so it must be a valid side
    // number.
    if (use_split && b.side_split[side]) {
        const uint8_t* e = bounded(b.split_table, int64_t{b.split_start[side]} + n, GVM_SPLIT_ENTRY_SIZE, net_end);
        if (!e) return false;
        const gvm_split_entry s = gvm_read_split_entry(e);
        *parcel = s.parcel;
        *twin_node = static_cast<uint16_t>(s.node);
        return true;
    }
    const uint8_t* p = bounded(b.border_table, n, 2, net_end);
    if (!p) return false;
    *parcel = b.neighbour[side];
    *twin_node = gvm_get_u16(p);
    return true;
}
