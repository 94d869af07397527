#pragma once
// A map data set with the POI index of province 11 ("POI_DATA/POI11.BRV",
// listed in the map file's file table) and the same POIs in the map's POI
// layers, written by the map builder; helpers that read a result's details
// back as texts.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/base/byte_order.h"
#include "engine/mapdb/blocks/block_layer.h"
#include "engine/mapdb/dataset/map_dataset.h"
#include "engine/mapdb/dataset/parcel_grid.h"
#include "engine/mapdb/search/poi_index_state.h"
#include "tests/engine/mapdb/mapdb_fixture.h"
#include "tools/mapbuild/lib/poi_index_builder.h"

namespace poi_test {

constexpr uint32_t k_city = 110100;
// West of the demo model's centre, clear of its split cell.
inline mapbuild_xy centre() { return {419187240 - 1000000, 143673120}; }

struct built {
    mapbuild_model model;
    mapbuild_poi_index index;
};

inline built build(const std::vector<mapbuild_poi>& pois, const mapbuild_poi_index_options& options, bool list_file,
                   bool map_layers) {
    built b{mapbuild_demo_model(), {}};
    std::string error;
    mapbuild_poi_index_options o = options;
    o.scramble_mode = b.model.scramble_mode;  // the blocks are scrambled as the map's
    EXPECT_EQ(mapbuild_poi_index_bytes(pois, o, &b.index, &error), 0) << error;
    if (list_file) b.model.province_files[mapbuild_poi_file_name(k_city)] = b.index.bytes;
    if (map_layers) {
        EXPECT_EQ(mapbuild_add_map_pois(pois, &b.model, &error), 0) << error;
    }
    return b;
}

struct poi_set : mapdb_test::map_set {
    std::vector<mapbuild_poi> pois;
    mapbuild_poi_index index;
    std::string poi_folder;

    explicit poi_set(const std::string& name,
                     std::vector<mapbuild_poi> p = mapbuild_sample_pois(600, k_city, centre(), 150000, 7),
                     mapbuild_poi_index_options options = {}, bool list_file = true, bool map_layers = true)
        : poi_set(name, p, build(p, options, list_file, map_layers)) {}

    // The file as the builder made it, whether or not the map lists it.
    std::string index_path() const { return poi_folder + "/" + mapbuild_poi_file_name(k_city); }

    int32_t open_all(size_t pool_bytes = 4u << 20) {
        gvm_mdb_release_buffer();  // closes what an earlier open left, before its buffer goes
        buffer.assign((gvm_mdb_fixed_size() + pool_bytes) / 8, 0);
        const int32_t r = open();
        if (r != GVM_MDB_OK) return r;
        gvm_mdb_context extra = context();
        extra.data_folder = poi_folder.c_str();
        return gvm_mdb_open_extra_data(&extra);
    }

  private:
    poi_set(const std::string& name, const std::vector<mapbuild_poi>& p, built b)
        : map_set(name, std::move(b.model)), pois(p), index(std::move(b.index)), poi_folder(folder + "/POI_DATA") {
        std::filesystem::create_directories(poi_folder);
        mapdb_test::write_file(index_path(), index.bytes);
    }
};

// A block table entry's record count and unpacked part sizes, as written.
struct block_sizes {
    int32_t records;
    int64_t names, details, extras;
};
inline std::vector<block_sizes> block_table(const std::vector<uint8_t>& file) {
    const uint8_t* h = file.data();
    const uint32_t table = gvm_get_u32(h + GVM_SRCH_HDR_BLOCKS_AT);
    const int32_t entries = gvm_get_i32(h + GVM_SRCH_HDR_BLOCK_ENTRIES);
    std::vector<block_sizes> out;
    for (int32_t n = 1; n < entries; ++n) {
        const uint8_t* e = h + table + int64_t{n} * GVM_SRCH_BLOCK_SIZE;
        out.push_back({gvm_get_i16(e), gvm_get_u16(e + 10), gvm_get_u16(e + 18), gvm_get_u32(e + 28)});
    }
    return out;
}

inline gvm_srch_poi_state* open_index() { return gvm_srch_poi_index(gvm_mdb_current_state()); }

// Puts hits into the open index as a keyword search leaves them.
inline void set_hits(const std::vector<gvm_srch_hit>& hits) {
    gvm_srch_poi_state* s = open_index();
    ASSERT_NE(s, nullptr);
    ASSERT_LE(static_cast<int32_t>(hits.size()), s->max_hits);
    for (size_t i = 0; i < hits.size(); ++i) s->hits[i] = hits[i];
    s->hit_count = static_cast<int32_t>(hits.size());
}

// A hit of the character index: only its locator, resolved on fetch.
inline gvm_srch_hit unresolved(const mapbuild_poi_place& p) {
    gvm_srch_hit h{};
    h.locator = gvm_srch_locator(GVM_SRCH_SOURCE_INDEX, 0x3F, p.block, p.record);
    return h;
}

inline std::u16string wide_at(const uint8_t* p, int64_t bytes) {
    std::u16string s;
    for (int64_t i = 0; p && i + 1 < bytes; i += 2) {
        const char16_t c = static_cast<char16_t>(p[i] | p[i + 1] << 8);
        if (!c) break;
        s += c;
    }
    return s;
}

inline std::string narrow_at(const uint8_t* p, int64_t bytes) {
    std::string s;
    for (int64_t i = 0; p && i < bytes && p[i]; ++i) s += static_cast<char>(p[i]);
    return s;
}

// What the detail screen would show of a result.
struct shown {
    int32_t code = -1;
    int32_t size = 0;
    std::u16string name, address, extra1, extra2;
    std::string phone;
    bool has_item = false;
    uint32_t item = 0;
    bool operator==(const shown&) const = default;
};

inline std::string utf8(const std::u16string& w) {
    std::string s;
    for (char16_t c : w) {
        if (c < 0x80) {
            s += static_cast<char>(c);
        } else if (c < 0x800) {
            s += static_cast<char>(0xC0 | c >> 6);
            s += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            s += static_cast<char>(0xE0 | c >> 12);
            s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            s += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return s;
}

inline void PrintTo(const shown& s, std::ostream* os) {
    *os << "{code " << s.code << ", size " << s.size << ", name \"" << utf8(s.name) << "\", phone \"" << s.phone
        << "\", address \"" << utf8(s.address) << "\", extra1 \"" << utf8(s.extra1) << "\", extra2 \"" << utf8(s.extra2)
        << "\", item " << (s.has_item ? std::to_string(s.item) : "none") << "}";
}

inline shown details_of(const gvm_srch_result& r) {
    shown s;
    s.size = gvm_srch_poi_detail_size(&r);
    if (s.size < 1) return s;
    std::vector<uint8_t> buffer(static_cast<size_t>(s.size) + 64, 0xEE);
    gvm_srch_poi_descriptor d{};
    s.code = gvm_srch_poi_detail(&r, &d, buffer.data(), s.size);
    for (size_t i = static_cast<size_t>(s.size); i < buffer.size(); ++i) EXPECT_EQ(buffer[i], 0xEE) << "written past";
    if (s.code != 0) return s;
    s.name = wide_at(d.name, d.name_size);
    s.phone = narrow_at(d.phone, d.phone_size);
    s.address = wide_at(d.address, d.address_size);
    s.extra1 = wide_at(d.extra1, d.extra1_size);
    s.extra2 = wide_at(d.extra2, d.extra2_size);
    uint8_t zero[4] = {};
    s.has_item = std::memcmp(d.value, zero, 4) != 0;
    s.item = static_cast<uint32_t>(d.value[0] | d.value[1] << 8 | d.value[2] << 16 | d.value[3] << 24);
    return s;
}

// What the model says the screen shows (the size aside).
inline shown expected(const mapbuild_poi& p, int32_t size) {
    shown s;
    s.code = 0;
    s.size = size;
    s.name = p.name;
    if (p.phone.size() + 1 > 2) s.phone = p.phone;
    s.address = p.address;
    s.extra1 = p.extra1;
    s.extra2 = p.extra2;
    s.has_item = p.has_item;
    s.item = p.has_item ? p.item : 0;
    return s;
}

// The result record of a POI of the map's POI layer (source 0), found by
// its position and kind; id stays -1 when it is not there.
inline gvm_srch_result map_result(const mapbuild_poi& p) {
    gvm_srch_result r{};
    r.id = 0xFFFFFFFFu;
    const auto parcel = static_cast<uint32_t>(gvm_mdb_grid_parcel_id(2, p.at.x, p.at.y));
    gvm_mdb_block block{};
    if (gvm_mdb_open_block(parcel, GVM_BLOCK_POI, &block) != GVM_MDB_OK) return r;
    int32_t layers = 0;
    gvm_mdb_layer_count(&block, &layers);
    for (int32_t i = 0; i < layers; ++i) {
        if (gvm_mdb_select_layer(i, &block) != GVM_MDB_OK || block.layer_kind != GVM_ELEM_POI) continue;
        while (const uint8_t* e = gvm_mdb_next_element(&block)) {
            const gvm_srch_poi_record rec = gvm_srch_read_poi_record(e);
            if (rec.kind != p.kind || rec.x != p.at.x || rec.y != p.at.y) continue;
            r = {rec.kind, rec.x, rec.y,  rec.district,
                 {},       0,     parcel, static_cast<uint32_t>(e - block.data) << 4 | GVM_SRCH_RESULT_MAP,
                 0};
        }
    }
    gvm_mdb_close_block(&block);
    return r;
}

}  // namespace poi_test
