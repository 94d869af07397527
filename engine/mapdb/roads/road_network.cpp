// Links and nodes near a point or at a node, twins across parcel borders,
// walks along the network and the level-1 links of upper-level links.
#include "engine/mapdb/roads/road_network.h"

#include <cstdlib>
#include <memory>

#include "engine/mapdb/dataset/map_dataset.h"
#include "engine/mapdb/dataset/parcel_grid.h"
#include "engine/mapdb/roads/road_net_view.h"

namespace {

// Appends the links of one node of an open block.
void append_node_links(const gvm_road_net_view& v, int32_t node, int32_t capacity, int32_t* count,
                       gvm_mdb_link_ref* list) {
    // Adds behind what the list already holds, as *count is a running total; this lets
    // gvm_mdb_links_at_node call it once for a node and again for its twin.
    const gvm_node_record n = v.node(node);
    const uint32_t links = gvm_node_link_count(n.attr);
    for (uint32_t i = 0; i < links && *count < capacity; ++i) {
        const uint8_t* c = v.connection_at(n.first_connection + i);
        if (!c) break;
        const gvm_connection cn = gvm_read_connection(c);
        gvm_mdb_link_ref& ref = list[(*count)++];
        ref.link = cn.link;
        ref.parcel = v.b.parcel_id;
        // The direction is looked up only for a link number this block has; otherwise the field
        // keeps what the caller had there.
        if (v.link_ok(cn.link)) ref.direction = static_cast<uint8_t>(gvm_link_direction(v.link(cn.link)));
    }
}

// The connection entry of link at node, false when there is none.
bool connection_of(const gvm_road_net_view& v, int32_t node, int32_t link, gvm_connection* out) {
    // Searches the node's connections in order. *out is overwritten at each step, so after false
    // it may hold some other link's connection and must not be used.
    const gvm_node_record n = v.node(node);
    const uint32_t links = gvm_node_link_count(n.attr);
    for (uint32_t i = 0; i < links; ++i) {
        const uint8_t* c = v.connection_at(n.first_connection + i);
        if (!c) return false;
        *out = gvm_read_connection(c);
        if (out->link == link) return true;
    }
    return false;
}

// The end flag tells which end of the link touches the node, and so which of its two stored
// headings applies there.
int32_t heading_at(const gvm_road_net_view& v, const gvm_connection& c) {
    const gvm_link_entry e = v.link(c.link);
    return c.end_flag ? gvm_link_heading_end(e) : gvm_link_heading_start(e);
}

// The window is x1, y1, x2, y2, and points on its edges count as inside.
bool inside(const int32_t w[4], int32_t x, int32_t y) { return x >= w[0] && y >= w[1] && x <= w[2] && y <= w[3]; }

}  // namespace

int32_t gvm_mdb_parcel_at_level(int32_t level, uint32_t parcel, uint32_t* out) {
    const uint32_t id = gvm_mdb_grid_parcel_at_level(parcel, level);
    if (out) *out = id;
    // An id above INT32_MAX comes back negative here; out carries it unsigned.
    return static_cast<int32_t>(id);
}

int32_t gvm_mdb_links_near_point(int32_t x, int32_t y, int32_t r, int32_t capacity, int32_t* count,
                                 gvm_mdb_link_ref* list) {
    if (!count) return GVM_MDB_BAD_ARGUMENT;
    *count = 0;
    // No room for results is not an error: the call succeeds with a count of 0.
    if (!list || capacity <= 0) return GVM_MDB_OK;
    gvm_road_parcel_list parcels(16);
    if (!parcels.ids) return GVM_MDB_NO_MEMORY;
    const gvm_road_square sq(x, y, r);
    int32_t n = 16;
    // At most 16 level-1 parcels are searched, and a failed lookup counts as none. Results come in
    // parcel and record order, not by distance, so a small capacity does not mean the nearest
    // links.
    if (gvm_mdb_parcels_in_rect(1, 1, sq.x1, sq.y1, sq.x2, sq.y2, &n, parcels.ids) < 0) n = 0;
    for (int32_t p = 0; p < n && *count < capacity; ++p) {
        gvm_road_net_view v;
        if (v.open(parcels.ids[p]) != GVM_MDB_OK) continue;
        for (int32_t k = 1; k <= v.link_count() && *count < capacity; ++k) {
            if (!v.road_at(k)) break;
            const gvm_road_record road = v.road(k);
            int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
            v.road_box(road, &x1, &y1, &x2, &y2);
            // Only the road's box is tested, not its line: a long diagonal road can be listed
            // although it passes well away from the point.
            if (!sq.meets(x1, y1, x2, y2)) continue;
            gvm_mdb_link_ref& ref = list[(*count)++];
            ref.link = static_cast<uint16_t>(road.link);
            ref.direction = static_cast<uint8_t>(gvm_road_direction(road.attr));
            ref.parcel = v.b.parcel_id;
        }
    }
    return GVM_MDB_OK;
}

int32_t gvm_mdb_links_at_node(uint32_t parcel, int32_t node, int32_t capacity, int32_t* count, gvm_mdb_link_ref* list) {
    if (!count || !list) return GVM_MDB_BAD_ARGUMENT;
    *count = 0;
    gvm_road_net_view v;
    const int32_t r = v.open(parcel);
    if (r != GVM_MDB_OK) return r;
    // node_ok checks the number against the block's count, node_at that the record's bytes lie
    // inside the network set.
    if (!v.node_ok(node) || !v.node_at(node)) return GVM_MDB_BAD_ARGUMENT;
    append_node_links(v, node, capacity, count, list);
    if (!gvm_node_is_border(v.node(node).attr)) return GVM_MDB_OK;
    uint32_t peer = 0;
    uint16_t twin = 0;
    // The twin is read while this block is open, because the border and split tables belong to it;
    // the parcel and node are copied out before the close.
    if (!v.twin(node, true, &peer, &twin)) return GVM_MDB_OK;
    v.close();
    // Without the neighbour's block the node's own links are the answer.
    if (v.open(peer) != GVM_MDB_OK || !v.node_ok(twin)) return GVM_MDB_OK;
    // These entries carry the neighbour's parcel id. Link numbers count within a parcel, so a link
    // must be read together with its parcel.
    append_node_links(v, twin, capacity, count, list);
    return GVM_MDB_OK;
}

int32_t gvm_mdb_border_node_peer(uint32_t parcel, int32_t side, int32_t node, uint32_t* out_parcel,
                                 uint16_t* out_node) {
    if (out_node) *out_node = 0;
    if (out_parcel) *out_parcel = UINT32_MAX;
    if (side < 0 || side > 3) return GVM_MDB_BAD_ARGUMENT;
    int32_t own = 0;
    // own chooses the table for the twin: nonzero lets a split side use the split table, 0 goes
    // straight to the border table.
    int32_t r = gvm_mdb_road_network_at_level(parcel, &own);
    if (r != GVM_MDB_OK) return r;
    gvm_road_net_view v;
    r = v.open(parcel);
    if (r != GVM_MDB_OK) return r;
    if (!v.node_ok(node)) return GVM_MDB_BAD_ARGUMENT;
    uint32_t peer = UINT32_MAX;
    uint16_t twin = 0;
    // The side asked for decides, not the node's own side bits.
    if (!v.twin_on(node, static_cast<uint32_t>(side), own != 0, &peer, &twin)) return GVM_MDB_INDEX_BAD;
    if (out_parcel) *out_parcel = peer;
    if (out_node) *out_node = twin;
    return GVM_MDB_OK;
}

int32_t gvm_mdb_find_node_at_point(uint32_t parcel, int32_t link, int32_t x, int32_t y, uint32_t* out_parcel,
                                   uint16_t* out_node) {
    const int32_t level = gvm_mdb_grid_level_of_id(parcel);
    if (level != 1 && level != 2 && level != 4 && level != 5) return GVM_MDB_BAD_ARGUMENT;
    gvm_road_parcel_list parcels(4);
    if (!parcels.ids) return GVM_MDB_NO_MEMORY;
    // Half-size 3 also catches the parcels on the other side of a nearby border; up to 4 are
    // taken, enough for a point where four corners meet.
    const gvm_road_square sq(x, y, 3);
    int32_t n = 4;
    if (gvm_mdb_parcels_in_rect(1, 1, sq.x1, sq.y1, sq.x2, sq.y2, &n, parcels.ids) < 0) n = 0;
    int32_t px1 = 0, py1 = 0, px2 = 0, py2 = 0;
    gvm_mdb_grid_parcel_rect(parcel, &px1, &py1, &px2, &py2);
    for (int32_t p = 0; p < n; ++p) {
        int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        gvm_mdb_grid_parcel_rect(parcels.ids[p], &x1, &y1, &x2, &y2);
        // Strict comparisons drop a parcel that only shares an edge with the given one: with x2 =
        // 1000 and px1 = 1000, px1 < x2 fails.
        if (!(x1 < px2 && px1 < x2 && y1 < py2 && py1 < y2)) continue;
        gvm_road_net_view v;
        if (v.open(parcels.ids[p]) != GVM_MDB_OK) continue;
        for (int32_t k = 1; k <= v.link_count(); ++k) {
            if (!v.topology_at(k)) break;
            const gvm_topology_record t = v.topology(k);
            // The search runs over level-1 links, whatever the level of the given parcel. For
            // upper levels the topology record names the link's number there, and several level-1
            // links may carry the same one.
            const int32_t number = level == 1 ? k : level == 2 ? t.level2 : level == 4 ? t.level4 : t.level5;
            if (number != link) continue;
            for (const int16_t nd : {t.start_node, t.end_node}) {
                if (!v.node_ok(nd) || !v.node_at(nd)) continue;
                const gvm_node_record nr = v.node(nd);
                // The node must lie exactly on the point; the margin of 3 above only widens the
                // choice of parcels. The parcel and node handed out are level-1 numbers.
                if (nr.x != x || nr.y != y) continue;
                if (out_parcel) *out_parcel = v.b.parcel_id;
                if (out_node) *out_node = static_cast<uint16_t>(nd);
                return GVM_MDB_OK;
            }
        }
    }
    return GVM_MDB_NOT_FOUND;
}

int32_t gvm_mdb_follow_links(uint32_t parcel, int32_t link, int32_t node, gvm_mdb_link_choice_fn choice,
                             int32_t capacity, int32_t* count, gvm_mdb_link_ref* list, void* context) {
    if (!count || !list || !choice) return GVM_MDB_BAD_ARGUMENT;
    // A count above 0 is kept, so the walk appends to a list the caller has begun.
    if (*count < 0) *count = 0;
    gvm_road_net_view v;
    int32_t r = v.open(parcel);
    if (r != GVM_MDB_OK) return r;
    gvm_connection own{};
    if (!v.link_ok(link) || !v.node_ok(node) || !connection_of(v, node, link, &own)) return GVM_MDB_BAD_ARGUMENT;
    // Together with the test after each link taken, this keeps *count below capacity whenever an
    // entry is written. It is also what ends a walk round a ring if choice goes on accepting.
    if (*count >= capacity) return GVM_MDB_OK;
    int32_t incoming = link;
    bool crossed = false;
    for (;;) {
        const uint8_t* node_rec = v.node_at(node);
        if (!node_rec) return GVM_MDB_OK;
        const gvm_node_record nr = gvm_read_node_record(node_rec);
        bool taken = false;
        gvm_connection take{};
        for (uint32_t i = 0; i < gvm_node_link_count(nr.attr); ++i) {
            const uint8_t* c = v.connection_at(nr.first_connection + i);
            if (!c) break;
            const gvm_connection cn = gvm_read_connection(c);
            if (cn.link == incoming || !v.link_ok(cn.link) || !v.road_at(cn.link)) continue;
            // After a border crossing incoming is 0, so choice gets null for the arriving road and
            // no link at the twin is ruled out as the way back.
            const uint8_t* in = incoming > 0 ? v.road_at(incoming) : nullptr;
            // The first connection for which choice returns 1 is taken and the rest are not asked,
            // so the stored order decides between several good ones. The pointers lie in the block
            // open now, which is closed at a crossing, so choice must not keep them.
            if (choice(&v.b, in, v.road_at(cn.link), node_rec, context) != 1) continue;
            gvm_mdb_link_ref& ref = list[(*count)++];
            ref = {cn.link, static_cast<uint8_t>(cn.end_flag),
                   static_cast<uint8_t>(gvm_road_direction(v.road(cn.link).attr)), v.b.parcel_id};
            taken = true;
            take = cn;
            break;
        }
        if (taken && *count >= capacity) return GVM_MDB_OK;
        int32_t cross_at = 0;
        if (taken) {
            if (!v.node_ok(take.far_node)) return GVM_MDB_OK;
            // A link ending at a border node goes on from the twin in the neighbour parcel; at an
            // inner node the walk stays in this block.
            if (gvm_node_is_border(v.node(take.far_node).attr)) {
                cross_at = take.far_node;
            } else {
                node = take.far_node;
                incoming = take.link;
                crossed = false;
                continue;
            }
        } else {
            // Nothing was chosen here, but a border node may continue on its other side. crossed
            // stops a second jump in a row: without it, two twins with no acceptable link would
            // send the walk back and forth for ever.
            if (crossed || !gvm_node_is_border(nr.attr)) return GVM_MDB_OK;
            cross_at = node;
        }
        uint32_t peer = 0;
        uint16_t twin = 0;
        if (!v.twin(cross_at, true, &peer, &twin)) return GVM_MDB_OK;
        v.close();
        r = v.open(peer);
        // A neighbour that cannot be opened is reported as an error, yet the links gathered so far
        // stay in the list and in *count.
        if (r != GVM_MDB_OK) return r;
        if (!v.node_ok(twin)) return GVM_MDB_OK;
        node = twin;
        incoming = 0;
        crossed = true;
    }
}

int32_t gvm_mdb_link_expansion(uint32_t parcel, int32_t link, gvm_mdb_link_ref* list, int32_t capacity,
                               int32_t* count) {
    if (!count || !list || capacity < 1) return GVM_MDB_BAD_ARGUMENT;
    *count = 0;
    gvm_road_net_view v;
    const int32_t r = v.open(parcel, GVM_BLOCK_EXPANSION);
    if (r != GVM_MDB_OK) return r;
    if (!v.link_ok(link)) return GVM_MDB_BAD_ARGUMENT;
    // The expansion tables lie in the block's own data, so its end bounds both the heads and the
    // entries.
    const uint8_t* end = v.geo_end;
    const uint8_t* head = gvm_road_net_view::bounded(v.b.expansion_heads, link, GVM_EXPANSION_HEAD_SIZE, end);
    if (!head) return GVM_MDB_INDEX_BAD;
    const gvm_expansion_head h = gvm_read_expansion_head(head);
    // A first entry of 0 marks a link without an expansion, which is a success with no results.
    if (h.first == 0) return GVM_MDB_OK;
    // Checked before anything is written, so a list that is too small stays untouched rather than
    // partly filled.
    if (h.count > static_cast<uint32_t>(capacity)) return GVM_MDB_NO_MEMORY;
    const uint8_t* entries = v.b.expansion_entries;
    // The whole run is checked once, so the loop needs no test of its own. first = 5 and count = 3
    // read entries 5 to 7 and need 8 in the set; the 64-bit sum cannot wrap.
    if (!entries || entries >= end ||
        static_cast<uint64_t>((end - entries) / GVM_EXPANSION_ENTRY_SIZE) < uint64_t{h.first} + h.count)
        return GVM_MDB_INDEX_BAD;
    for (uint32_t i = 0; i < h.count; ++i) {
        const gvm_expansion_entry e = gvm_read_expansion_entry(entries + GVM_EXPANSION_ENTRY_SIZE * (h.first + i));
        gvm_mdb_link_ref& ref = list[(*count)++];
        ref.link = e.link;
        ref.end_flag = e.end_flag;
        ref.parcel = e.parcel;
    }
    return GVM_MDB_OK;
}

int32_t gvm_mdb_next_link_of_road(uint32_t parcel, int32_t link, int32_t node, uint32_t road_id,
                                  const int32_t window[4], uint32_t* out_parcel, int32_t* out_link, int32_t* out_node,
                                  int32_t* out_end) {
    gvm_road_net_view v;
    int32_t r = v.open(parcel);
    if (r != GVM_MDB_OK) return r;
    const int16_t ln = static_cast<int16_t>(link);
    const int16_t nd = static_cast<int16_t>(node);
    if (!v.link_ok(ln) || !v.node_ok(nd) || !v.node_at(nd)) return GVM_MDB_BAD_ARGUMENT;
    gvm_node_record here = v.node(nd);
    gvm_connection answer{};
    // At an inner node the road goes on along the link with the same road id whose heading differs
    // most from that of the arriving link. Arriving with heading 350, a link at 10 gives -340,
    // folded to 20, and a link at 170 gives 180 and wins.
    if (!gvm_node_is_border(here.attr)) {
        const uint32_t links = gvm_node_link_count(here.attr);
        if (links == 0) return GVM_MDB_BAD_ARGUMENT;
        gvm_connection in{};
        if (!connection_of(v, nd, ln, &in)) return GVM_MDB_BAD_ARGUMENT;
        const int32_t in_heading = heading_at(v, in);
        int32_t best = 0;
        int32_t candidates = 0;
        for (uint32_t i = 0; i < links; ++i) {
            const uint8_t* c = v.connection_at(here.first_connection + i);
            if (!c) break;
            const gvm_connection cn = gvm_read_connection(c);
            if (cn.link == ln || !v.link_ok(cn.link) || v.topology(cn.link).road_id != road_id) continue;
            int32_t d = heading_at(v, cn) - in_heading;
            while (d > 180) d -= 360;
            while (d < -180) d += 360;
            d = std::abs(d);
            // The first candidate is taken even at a difference of 0, which the strict test below
            // would pass over; a single link with the same heading is still an answer.
            if (++candidates == 1) answer = cn;
            if (d > best) {
                best = d;
                answer = cn;
            }
        }
        if (candidates == 0) return GVM_MDB_NOT_FOUND;
        // Several candidates that all share the arriving heading give no ground for a choice.
        if (candidates > 1 && best == 0) return GVM_MDB_NOT_FOUND;
    } else {
        // At a border node the answer is the first connection of the twin; neither the road id nor
        // the headings are compared.
        uint32_t peer = 0;
        uint16_t twin = 0;
        if (!v.twin(nd, true, &peer, &twin)) return GVM_MDB_NOT_FOUND;
        v.close();
        r = v.open(peer);
        if (r != GVM_MDB_OK) return r;
        if (!v.node_ok(twin) || !v.node_at(twin)) return GVM_MDB_NOT_FOUND;
        // From here the node, the answer and the open block all belong to the neighbour, so the
        // window test and the parcel handed out do too.
        here = v.node(twin);
        const uint8_t* c = gvm_node_link_count(here.attr) ? v.connection_at(here.first_connection) : nullptr;
        if (!c) return GVM_MDB_NOT_FOUND;
        answer = gvm_read_connection(c);
    }
    // One end of the link inside the window is enough; the road has left it only when both ends
    // lie outside.
    if (window && !inside(window, here.x, here.y)) {
        const gvm_node_record far = v.node(answer.far_node);
        if (!inside(window, far.x, far.y)) return GVM_MDB_LEFT_WINDOW;
    }
    // The outputs are written on success alone, so after an error they keep the caller's values.
    if (out_parcel) *out_parcel = v.b.parcel_id;
    if (out_link) *out_link = answer.link;
    if (out_node) *out_node = answer.far_node;
    if (out_end) *out_end = answer.end_flag;
    return GVM_MDB_OK;
}

namespace {

// Walks from node of the link, appending, until the road ends or comes back
// to the first link; 208 when the list fills.
int32_t walk_road(uint32_t parcel, int32_t link, int32_t node, uint32_t road_id, const int32_t window[4],
                  const gvm_mdb_link_ref& first, int32_t capacity, int32_t* count, gvm_mdb_link_ref* list) {
    for (;;) {
        uint32_t np = 0;
        int32_t nl = 0, nn = 0, ne = 0;
        // Any failure counts as the end of the road, be it no further link, a left window or a
        // neighbour that does not open.
        if (gvm_mdb_next_link_of_road(parcel, link, node, road_id, window, &np, &nl, &nn, &ne) != GVM_MDB_OK)
            return GVM_MDB_OK;
        // Parcel and link are compared together, since the same link number occurs in other
        // parcels.
        if (np == first.parcel && nl == first.link) return GVM_MDB_OK;
        if (!gvm_mdb_link_list_append(capacity, list, count, np, nl, ne)) return GVM_MDB_NO_MEMORY;
        parcel = np;
        link = nl;
        node = nn;
    }
}

}  // namespace

int32_t gvm_mdb_links_of_road_id(uint32_t parcel, uint32_t road_id, int32_t* count, gvm_mdb_link_ref* list) {
    if (!count || !list) return GVM_MDB_BAD_ARGUMENT;
    // *count carries the list's capacity in and the number of entries out.
    const int32_t capacity = *count;
    *count = 0;
    if (capacity < 1) return GVM_MDB_BAD_ARGUMENT;
    const int32_t level = gvm_mdb_grid_level_of_id(parcel);
    int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    gvm_mdb_grid_parcel_rect(parcel, &x1, &y1, &x2, &y2);
    // The parcel, then its west, south, east and north neighbours.
    const uint32_t candidates[5] = {parcel, static_cast<uint32_t>(gvm_mdb_grid_neighbour(parcel, 6)),
                                    static_cast<uint32_t>(gvm_mdb_grid_neighbour(parcel, 4)),
                                    static_cast<uint32_t>(gvm_mdb_grid_neighbour(parcel, 2)),
                                    static_cast<uint32_t>(gvm_mdb_grid_neighbour(parcel, 0))};
    for (const uint32_t c : candidates) {
        gvm_road_net_view v;
        int32_t r = v.open(c);
        // On level 1, a candidate that does not open is replaced by the level-2 parcel over the
        // given one. If that fails too, the call ends with the error and the remaining neighbours
        // are not tried.
        if (r != GVM_MDB_OK && level == 1) r = v.open(gvm_mdb_grid_parcel_at_level(parcel, 2));
        if (r != GVM_MDB_OK) return r;
        int32_t found = 0;
        for (int32_t k = 1; k <= v.link_count() && v.topology_at(k); ++k)
            if (v.topology(k).road_id == road_id) {
                found = k;
                break;
            }
        if (!found) continue;
        // Copied while the block is open, because the walks below need both end nodes after the
        // close.
        const gvm_topology_record t = v.topology(found);
        const uint32_t here = v.b.parcel_id;
        v.close();
        gvm_mdb_link_list_append(capacity, list, count, here, found, 0);
        // A copy, since the reversal below moves the entry away from the front while the second
        // walk still needs it to detect a ring.
        const gvm_mdb_link_ref first = list[0];
        // The parcel's rectangle widened by 200000 units on each side keeps a long road from being
        // followed across the whole map.
        const int32_t window[4] = {x1 - 200000, y1 - 200000, x2 + 200000, y2 + 200000};
        r = walk_road(here, found, t.end_node, road_id, window, first, capacity, count, list);
        if (r != GVM_MDB_OK) return r;
        // Reversing between the walks puts the list in order along the road. If the first walk
        // adds a and b to f, the list f a b becomes b a f; the walk from the start node then adds
        // c and d, giving b a f c d.
        gvm_mdb_link_list_reverse(list, *count);
        return walk_road(here, found, t.start_node, road_id, window, first, capacity, count, list);
    }
    return GVM_MDB_NOT_FOUND;
}
