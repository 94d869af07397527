/*
 * Serializes 3D models into two outputs: a parcel index of fixed-size entries and a keyed table of
 * stored records. The byte functions turn meshes, textures and entries into little-endian blobs
 * whose offsets must agree with the bytes written after them. mapbuild_model_index_bytes spreads
 * the entries over the level-2 cells they touch and keeps their listed order within each cell.
 * mapbuild_write_model_files builds that index fully in memory first, then writes it, then fills
 * the table record by record.
 */
#include "tools/mapbuild/lib/models/model_files.h"

#include <cmath>
#include <fstream>
#include <map>
#include <set>

#include "engine/mapdb/dataset/parcel_grid.h"
#include "tools/mapbuild/lib/data_set_builder.h"
#include "tools/mapbuild/lib/map_builder.h"
#include "tools/tablebuild/lib/table_build.h"

namespace {

// The builder's own little-endian writer.
struct bytes_out {
    std::vector<uint8_t> b;
    void u8(uint32_t v) { b.push_back(static_cast<uint8_t>(v)); }
    void u16(uint32_t v) {
        u8(v & 0xFF);
        u8((v >> 8) & 0xFF);
    }
    void u32(uint32_t v) {
        u16(v & 0xFFFF);
        u16(v >> 16);
    }
    void i32(int32_t v) { u32(static_cast<uint32_t>(v)); }
    // 16.16 fixed point, rounded to the nearest step: 1.5 becomes 98304.
    void fx(float v) { i32(static_cast<int32_t>(std::lround(static_cast<double>(v) * 65536.0))); }
    void put_u32(size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) b[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
    }
};

constexpr int32_t k_model_slot_count = 1;  // NAVI3D.BRV cells hold block type 10 in slot 0

}  // namespace

void mapbuild_mesh3d::quad(size_t g, const mapbuild_vertex3d& a, const mapbuild_vertex3d& b, const mapbuild_vertex3d& c,
                           const mapbuild_vertex3d& d) {
    // Taken before the insert, so it is the index of a. With base 8 the triangles are 8, 9, 10 and
    // 8, 10, 11. Quads share no vertices, and since indices are 16 bits wide a mesh can address at
    // most 65536 of them.
    const auto base = static_cast<uint16_t>(vertices.size());
    vertices.insert(vertices.end(), {a, b, c, d});
    auto& ix = groups[g].indices;
    ix.insert(ix.end(), {base, static_cast<uint16_t>(base + 1), static_cast<uint16_t>(base + 2), base,
                         static_cast<uint16_t>(base + 2), static_cast<uint16_t>(base + 3)});
}

std::vector<uint8_t> mapbuild_geometry_bytes(const mapbuild_mesh3d& mesh) {
    bytes_out o;
    size_t index_count = 0;
    for (const auto& g : mesh.groups) index_count += g.indices.size();
    const size_t groups_at = 20;
    const size_t index_at = groups_at + 8 * mesh.groups.size();
    // Rounds up to a multiple of 4, as an odd number of u16 indices would leave the vertices
    // misaligned. One group of 3 indices: index_at is 28, the indices end at 34 and the vertices
    // start at 36, after two padding bytes.
    const size_t vertex_at = (index_at + 2 * index_count + 3) & ~size_t{3};
    o.u16(static_cast<uint32_t>(mesh.groups.size()));
    o.u16(0);
    o.u32(static_cast<uint32_t>(mesh.vertices.size()));
    o.u32(static_cast<uint32_t>(groups_at));
    o.u32(static_cast<uint32_t>(index_at));
    o.u32(static_cast<uint32_t>(vertex_at));
    // Start of each group in the shared index array, counted in indices and not in bytes: two
    // groups of 6 start at 0 and 6.
    size_t first = 0;
    for (const auto& g : mesh.groups) {
        o.u16(0);
        o.u16(static_cast<uint16_t>(g.slot));
        o.u16(static_cast<uint32_t>(g.indices.size()));
        o.u16(static_cast<uint32_t>(first));
        first += g.indices.size();
    }
    for (const auto& g : mesh.groups)
        for (uint16_t i : g.indices) o.u16(i);
    while (o.b.size() < vertex_at) o.u8(0);
    for (const auto& v : mesh.vertices) {
        o.fx(v.x);
        o.fx(v.y);
        o.fx(v.z);
        // Twelve zero bytes put s and t at offsets 24 and 28 and keep the vertex at 32 bytes.
        for (int k = 0; k < 3; ++k) o.u32(0);
        o.fx(v.s);
        o.fx(v.t);
    }
    return o.b;
}

std::vector<uint8_t> mapbuild_texture_bytes(const mapbuild_texture3d& t) {
    bytes_out o;
    o.u16(t.format);
    o.u16(t.width);
    o.u16(t.height);
    o.u16(0);
    o.u32(static_cast<uint32_t>(t.pixels.size()));
    // Offset of the pixels: four u16 and two u32 fill exactly 16 bytes, so a new header field must
    // change this number too.
    o.u32(16);
    o.b.insert(o.b.end(), t.pixels.begin(), t.pixels.end());
    return o.b;
}

std::vector<uint8_t> mapbuild_model_entry_bytes(const mapbuild_model_entry& e) {
    bytes_out o;
    o.u32(e.geometry_id);
    o.u32(e.second_id);
    o.u32(e.texture_id);
    o.i32(e.x);
    o.i32(e.y);
    o.u32(0);
    o.u32(0);
    o.u16(static_cast<uint16_t>(e.detail));
    o.u16(0);
    o.i32(e.x0);
    o.i32(e.y0);
    o.i32(e.x1);
    o.i32(e.y1);
    // The fields above take 48 bytes; zeros fill the entry up to its fixed size of 80.
    o.b.resize(80, 0);
    return o.b;
}

int32_t mapbuild_model_index_bytes(const mapbuild_model_files& m, int8_t scramble_mode, std::vector<uint8_t>* out,
                                   std::string* error) {
    // Holds pointers into m, so m must stay unchanged until the data sets are built. The map also
    // hands the parcels on in ascending id order.
    std::map<uint32_t, std::vector<const mapbuild_model_entry*>> cells;
    for (const auto& e : m.entries) {
        const int32_t x0 = std::min(e.x0, e.x1), x1 = std::max(e.x0, e.x1);
        const int32_t y0 = std::min(e.y0, e.y1), y1 = std::max(e.y0, e.y1);
        int32_t w = 0, h = 0;
        gvm_mdb_grid_cell_size(2, &w, &h);
        std::set<uint32_t> ids;
        // Probes one point per cell size and runs one step past the far edge, clamped to it, so
        // the last cell is not skipped. With w 100 and a rectangle from 50 to 110, the probes are
        // 50 and 110; stopping at x1 would miss the second cell. The set drops repeated ids, and
        // 64-bit counters keep the steps from overflowing near the int32 limits.
        for (int64_t x = x0; x <= int64_t{x1} + w; x += w)
            for (int64_t y = y0; y <= int64_t{y1} + h; y += h) {
                const auto cx = static_cast<int32_t>(std::min<int64_t>(x, x1));
                const auto cy = static_cast<int32_t>(std::min<int64_t>(y, y1));
                ids.insert(static_cast<uint32_t>(gvm_mdb_grid_parcel_id(2, cx, cy)));
            }
        for (uint32_t id : ids) cells[id].push_back(&e);
    }
    // Appended after the regular entries and without a check for duplicates, so a cell can list an
    // equal entry twice.
    for (const auto& [id, list] : m.extra_cells)
        for (const auto& e : list) cells[id].push_back(&e);
    mapbuild_class c;
    c.slots = k_model_slot_count;
    for (const auto& [id, list] : cells) {
        mapbuild_data_set set;
        gvm_mdb_grid_parcel_rect(id, &set.min_x, &set.min_y, &set.max_x, &set.max_y);
        for (const auto* e : list) {
            const auto b = mapbuild_model_entry_bytes(*e);
            set.records.insert(set.records.end(), b.begin(), b.end());
        }
        // record_count is an int16_t, so a longer list has to be refused before the cast below.
        if (list.size() > 32767) {
            if (error) *error = "more than 32767 models in a parcel";
            return -1;
        }
        set.record_count = static_cast<int16_t>(list.size());
        c.parcels[id] = {mapbuild_data_set_bytes(set)};
    }
    return mapbuild_class_file(c, scramble_mode, "NAVI3D.BRV", out, error);
}

int32_t mapbuild_write_model_files(const mapbuild_model_files& m, const std::string& folder, int8_t scramble_mode,
                                   std::string* error) {
    std::vector<uint8_t> index;
    // Built before a file is opened, so a failure here leaves the folder as it was.
    if (mapbuild_model_index_bytes(m, scramble_mode, &index, error) != 0) return -1;
    {
        std::ofstream f(folder + "/NAVI3D.BRV", std::ios::binary | std::ios::trunc);
        f.write(reinterpret_cast<const char*>(index.data()), static_cast<std::streamsize>(index.size()));
        if (!f) {
            if (error) *error = "cannot write " + folder + "/NAVI3D.BRV";
            return -1;
        }
    }
    const std::string table = folder + "/NAVI3DML";
    tablebuild::layout lay;
    lay.fields = {{3}, {0}, {5}, {0}};  // key, part count, stored data, unpacked size
    lay.key_field = 0;
    // From here each step runs only while rc is 0, so rc keeps the first failure for the message
    // at the end.
    int rc = tablebuild::create_table(table, lay);
    tablebuild::writer w;
    if (rc == 0) rc = w.open(table);
    for (const auto& r : m.records) {
        if (rc != 0) break;
        // The set id goes in low byte first: set 1000 starts the key with E8 03 00 00.
        const uint8_t key[8] = {static_cast<uint8_t>(r.set_id),
                                static_cast<uint8_t>(r.set_id >> 8),
                                static_cast<uint8_t>(r.set_id >> 16),
                                static_cast<uint8_t>(r.set_id >> 24),
                                r.kind,
                                r.part,
                                r.selector_a,
                                r.selector_b};
        rc = w.insert(key);
        if (rc == 0) rc = w.put_u32(1, r.part_count);
        if (rc == 0) rc = w.put(2, r.raw ? r.data : mapbuild_store_block(r.data, scramble_mode));
        // With unpacked at -1 the size of data is recorded. For a raw record that is the stored
        // size, unless the caller sets unpacked.
        if (rc == 0) rc = w.put_u32(3, static_cast<uint32_t>(r.unpacked >= 0 ? r.unpacked : int64_t(r.data.size())));
    }
    // The writer is closed after a failure as well, but its result counts only when nothing failed
    // before.
    if (int closed = w.close(); rc == 0) rc = closed;
    if (rc != 0) {
        if (error) *error = "cannot write the model table " + table + " (" + std::to_string(rc) + ")";
        return -1;
    }
    return 0;
}
