/*
 * Serialises junction pictures into a parcel's table: 16-byte records indexed by node number, then
 * 16-byte picture entries, then the names. Name offsets count from the start of the whole data
 * set, yet the table's place is known only after layout, so the set is built twice. The finished
 * sets are then put into the model by parcel.
 */
#include "tools/mapbuild/lib/pictures/junction_tables.h"

#include <algorithm>

#include "engine/mapdb/dataset/parcel_grid.h"
#include "tools/mapbuild/lib/data_set_builder.h"
#include "tools/mapbuild/lib/out_bytes.h"

namespace {

// The records of the table with the name offsets counted from `table` (the
// table's offset in the data set).
std::vector<uint8_t> table_records(const std::vector<mapbuild_picture_junction>& junctions, uint32_t table,
                                   int32_t* count) {
    int32_t last = 0;
    size_t entries = 0;
    for (const auto& j : junctions) {
        last = std::max(last, j.node);
        entries += j.entries.size();
    }
    *count = last;
    std::vector<uint8_t> bytes;
    mapbuild_out_bytes w{bytes};
    w.reserve(16 * (static_cast<size_t>(last) + 1));
    // Nodes without pictures keep this all-ones first entry; the loop over the junctions
    // overwrites it for the nodes it has.
    for (int32_t n = 1; n <= last; ++n) gvm_put_u32(&bytes[16 * static_cast<size_t>(n) + 8], 0xFFFFFFFFu);
    const size_t pictures = w.reserve(16 * entries);
    size_t next = 0;
    // Entries are numbered in one run across all junctions, so the order of the list decides where
    // each starts: after junctions with 3 and 17 entries the third starts at 20. An override of
    // first_entry or entry_count changes the stored number, not the entries written.
    for (const auto& j : junctions) {
        const size_t at = 16 * static_cast<size_t>(j.node);
        w.u32(at, j.record);
        w.u8(at + 4,
             static_cast<uint32_t>(j.entry_count >= 0 ? j.entry_count : static_cast<int32_t>(j.entries.size())));
        w.u8(at + 5, j.junction_byte);
        w.u32(at + 8, static_cast<uint32_t>(j.first_entry != -2 ? j.first_entry : static_cast<int32_t>(next)));
        for (const auto& e : j.entries) {
            const size_t p = pictures + 16 * next++;
            uint32_t name = 0;
            if (!e.name.empty()) name = table + static_cast<uint32_t>(w.wide(e.name));
            w.u32(p, e.name_offset != -1 ? static_cast<uint32_t>(e.name_offset) : name);
            w.u32(p + 4, e.key);
            w.u32(p + 8, static_cast<uint32_t>(e.arrow_code));
            w.u32(p + 12, e.name_id);
        }
    }
    return bytes;
}

}  // namespace

std::vector<uint8_t> mapbuild_junction_table(uint32_t parcel, const std::vector<mapbuild_picture_junction>& junctions) {
    mapbuild_data_set set;
    gvm_mdb_grid_parcel_rect(parcel, &set.min_x, &set.min_y, &set.max_x, &set.max_y);
    int32_t count = 0;
    // The first pass counts names from 0 just to get the layout. The second changes offset values
    // but no sizes, so the table stays where the first pass found it.
    set.records = table_records(junctions, 0, &count);
    set.record_count = static_cast<int16_t>(count);
    // The table's place in the data set is known once it is laid out; the
    // names are then counted from the set's start.
    const std::vector<uint8_t> first = mapbuild_data_set_bytes(set);
    if (first.size() < 32) return first;
    const uint32_t table = gvm_get_u32(first.data() + 28);
    set.records = table_records(junctions, table, &count);
    return mapbuild_data_set_bytes(set);
}

void mapbuild_add_junction_tables(const std::map<uint32_t, std::vector<mapbuild_picture_junction>>& tables,
                                  mapbuild_model* model) {
    // Assignment replaces whatever the parcel had in this class; parcels not listed are left
    // alone.
    for (const auto& [parcel, junctions] : tables)
        model->classes[4].parcels[parcel] = {mapbuild_junction_table(parcel, junctions)};
}
