#pragma once
// An open road-network block (type 5, or 2 and 6) with the ends of the data
// sets its tables lie in, so that every record read through it is bounded by
// the bytes the cache holds.  The block is closed when the view goes, on
// every path of the calls that use it.
#include <cstdint>
#include <utility>

#include "engine/mapdb/blocks/block_layer.h"
#include "engine/mapdb/roads/road_records.h"

// The square of half-size r around (x, y), its corners held inside the i32
// range: callers pass whole-map radii, and a corner past the range would
// wrap to the far side of the grid.
struct gvm_road_square {
    int32_t x1, y1, x2, y2;
    gvm_road_square(int32_t x, int32_t y, int32_t r);
    bool meets(int32_t a1, int32_t b1, int32_t a2, int32_t b2) const {
        return a1 <= x2 && x1 <= a2 && b1 <= y2 && y1 <= b2;
    }
};

// A parcel id list from the engine allocator, freed on every path.
struct gvm_road_parcel_list {
    uint32_t* ids;
    explicit gvm_road_parcel_list(int32_t n);
    ~gvm_road_parcel_list();
    gvm_road_parcel_list(const gvm_road_parcel_list&) = delete;
    gvm_road_parcel_list& operator=(const gvm_road_parcel_list&) = delete;
};

struct gvm_road_net_view {
    gvm_mdb_block b{};
    bool is_open = false;
    const uint8_t* geo_end = nullptr;   // road geometry set (b.data .. b.data + b.size)
    const uint8_t* net_end = nullptr;   // network set (link, node, connection, border, split tables)
    const uint8_t* topo_end = nullptr;  // link topology set

    gvm_road_net_view() = default;
    gvm_road_net_view(const gvm_road_net_view&) = delete;
    gvm_road_net_view& operator=(const gvm_road_net_view&) = delete;
    ~gvm_road_net_view() { close(); }

    // 0 or the block layer's error.
    int32_t open(uint32_t parcel, uint32_t type = GVM_BLOCK_ROAD_NETWORK);
    void close();
    // Exchanges the open blocks of two views (each still closed once).
    void swap(gvm_road_net_view& o) {
        std::swap(b, o.b);
        std::swap(is_open, o.is_open);
        std::swap(geo_end, o.geo_end);
        std::swap(net_end, o.net_end);
        std::swap(topo_end, o.topo_end);
    }

    int32_t link_count() const { return b.record_count; }
    int32_t node_count() const { return b.node_count; }
    bool link_ok(int32_t n) const { return n >= 1 && n <= b.record_count; }
    bool node_ok(int32_t n) const { return n >= 1 && n <= b.node_count; }

    // Raw record pointers, null when the record lies outside its data set.
    // (Inline: the planner reads them for every label it takes.)
    const uint8_t* road_at(int32_t n) const { return bounded(b.road_table, n, GVM_ROAD_RECORD_SIZE, geo_end); }
    const uint8_t* link_at(int32_t n) const { return bounded(b.link_table, n, GVM_LINK_ENTRY_SIZE, net_end); }
    const uint8_t* node_at(int32_t n) const { return bounded(b.node_table, n, GVM_NODE_RECORD_SIZE, net_end); }
    const uint8_t* topology_at(int32_t n) const {
        return bounded(b.topology_table, n, GVM_TOPOLOGY_RECORD_SIZE, topo_end);
    }
    const uint8_t* connection_at(uint32_t index) const {
        return bounded(b.connection_table, index, GVM_CONNECTION_SIZE, net_end);
    }
    const uint8_t* turn_ban_at(uint32_t index) const {  // fourth table
        return bounded(b.fourth_table, index, GVM_TURN_BAN_SIZE, net_end);
    }

    gvm_road_record road(int32_t n) const;  // zero when outside
    gvm_link_entry link(int32_t n) const;
    gvm_node_record node(int32_t n) const;
    gvm_topology_record topology(int32_t n) const;
    // The banned turns at a node, at most capacity; the number written.
    int32_t node_bans(int32_t node, gvm_turn_ban* out, int32_t capacity) const;

    // Road points decoded into (x, y) pairs, at most capacity; the number written.
    int32_t road_points(const gvm_road_record& r, int32_t* points, int32_t capacity) const;
    // Box of the road record, decoded.
    void road_box(const gvm_road_record& r, int32_t* x1, int32_t* y1, int32_t* x2, int32_t* y2) const;
    // The name's units, null when there is none or it is not terminated inside the set.
    const uint8_t* road_name_at(const gvm_road_record& r, int32_t* units) const;
    // The sign-table entry of a link (the entry its topology record names);
    // false when it names none or the entry lies outside the topology set.
    bool sign(int32_t link, gvm_link_detail* out) const;
    // The link's sign text, its parts as stored; null when its topology flags
    // say it has none, it has no sign-table entry, the text offset is 0, or
    // the text does not start and end inside the topology set.
    const uint8_t* sign_text_at(int32_t link, int32_t* units) const;
    // The node's text (node-text table, map_keys.h); null when the table
    // lacks the node, its offset is 0, or the text does not start and end
    // inside the network set.
    const uint8_t* node_text_at(int32_t node, int32_t* units) const;
    // Twin of a border node: neighbour parcel and node number; false when the
    // tables do not hold it.  twin goes by the node's own side bits, twin_on
    // by the side given.
    bool twin(int32_t node, bool use_split, uint32_t* parcel, uint16_t* twin_node) const;
    bool twin_on(int32_t node, uint32_t side, bool use_split, uint32_t* parcel, uint16_t* twin_node) const;

    // Record index of size bytes from table, inside a set that ends at end;
    // null when the table or the record lies outside.
    static const uint8_t* bounded(const uint8_t* table, int64_t index, int64_t size, const uint8_t* end) {
        if (!table || !end || index < 0) return nullptr;
        if (table >= end || (end - table) / size <= index) return nullptr;
        return table + index * size;
    }
    // The zero-terminated UTF-16 text at offset bytes from area, its units;
    // null when it does not start and end before end.
    static const uint8_t* text_within(const uint8_t* area, int64_t offset, const uint8_t* end, int32_t* units);
};
