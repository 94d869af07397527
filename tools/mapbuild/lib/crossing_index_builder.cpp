/*
 * Turns the named roads of a road model into the bytes of one binary road index and can add the
 * demo city's index to a model. Roads are first grouped by district and name, with crossings found
 * from shared vertices. The writer then cuts that list into runs of one district and those runs
 * into blocks. Header and tables are reserved ahead of the data and filled in as offsets and sizes
 * become known. Crossing lists go in before the blocks because the road entries hold their file
 * offsets. Failures come back as -1 with a reason in the error string.
 */
#include "tools/mapbuild/lib/crossing_index_builder.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <tuple>

#include "engine/base/byte_order.h"
#include "engine/base/text/text_encoding.h"
#include "tools/mapbuild/lib/demo/demo_city.h"
#include "tools/mapbuild/lib/demo/demo_places.h"
#include "tools/mapbuild/lib/out_bytes.h"

namespace {

using out_bytes = mapbuild_out_bytes;

// GBK needs at most two bytes per UTF-16 unit, so the buffer fits any name with room for the
// terminator. The result is read back as a C string and ends at the first zero byte.
std::string gbk_of(const std::u16string& name) {
    std::vector<char> out(2 * name.size() + 2, 0);
    gvm_sys_utf16_to_gbk(name.c_str(), out.data());
    return out.data();
}

// Has to agree with the record the writer lays out, since blocks are planned from it. A name of
// three Chinese characters takes the head plus 6 + 1 GBK bytes and 2 * 4 UTF-16 bytes, 15 beyond
// the head.
size_t name_record_size(const std::u16string& name) {
    return GVM_SRCH_NAME_HEAD_SIZE + gbk_of(name).size() + 1 + 2 * (name.size() + 1);
}

// The crossing list of a road: records, then the UTF-16 names, then the GBK names.
std::vector<uint8_t> crossing_list(const mapbuild_indexed_road& r) {
    std::vector<uint8_t> bytes;
    out_bytes o{bytes};
    // All records are reserved before any name is added, so they stay a plain array that can be
    // indexed by crossing number.
    o.reserve(GVM_SRCH_CROSSING_SIZE * r.crossings.size());
    for (size_t i = 0; i < r.crossings.size(); ++i) {
        const size_t rec = GVM_SRCH_CROSSING_SIZE * i;
        o.u32(rec, static_cast<uint32_t>(r.crossings[i].at.x));
        o.u32(rec + 4, static_cast<uint32_t>(r.crossings[i].at.y));
        // Name offsets count from the start of this list, not of the file.
        o.u32(rec + 8, static_cast<uint32_t>(o.wide(r.crossings[i].name)));
    }
    // A second pass, so that every GBK name lands behind the last UTF-16 name.
    for (size_t i = 0; i < r.crossings.size(); ++i)
        o.u32(GVM_SRCH_CROSSING_SIZE * i + 12, static_cast<uint32_t>(o.narrow(gbk_of(r.crossings[i].name))));
    return bytes;
}

// Blocks of one district's roads: at most block_roads roads, names and
// road lists within the part size.
std::vector<std::pair<size_t, size_t>> plan_blocks(const std::vector<mapbuild_indexed_road>& roads, size_t begin,
                                                   size_t end, size_t per_block) {
    std::vector<std::pair<size_t, size_t>> blocks;
    size_t first = begin, names = 0;
    for (size_t i = begin; i < end; ++i) {
        const size_t n = name_record_size(roads[i].name);
        const size_t count = i - first;
        // The cut comes before road i when adding it would break a limit. With per_block 2, five
        // short roads give [0,2), [2,4) and [4,5). Requiring count > 0 means no block is empty: a
        // road too big for the limits still gets a block to itself.
        if (count > 0 && (count >= per_block || names + n > GVM_SRCH_ROAD_BLOCK_PART_SIZE ||
                          (count + 1) * GVM_SRCH_ROAD_ENTRY_SIZE > GVM_SRCH_ROAD_BLOCK_PART_SIZE)) {
            blocks.push_back({first, i});
            first = i;
            names = 0;
        }
        names += n;
    }
    // Closes the last open block; an empty range yields no blocks.
    if (end > first) blocks.push_back({first, end});
    return blocks;
}

}  // namespace

std::string mapbuild_crossing_file_name(uint32_t district) {
    char name[16];
    // District code 440305 gives 44 and so "RDCRS44.BRV". The remainder keeps the number to two
    // digits, which the 16-byte buffer relies on.
    std::snprintf(name, sizeof name, "RDCRS%02u.BRV", (district / 10000) % 100);
    return name;
}

std::vector<mapbuild_indexed_road> mapbuild_indexed_roads(const std::vector<mapbuild_road>& roads,
                                                          const std::function<uint32_t(mapbuild_xy)>& district_at) {
    // Roads meet only where they share a vertex with exactly equal coordinates; lines that merely
    // cross on the map are not found.
    std::map<mapbuild_xy, std::set<std::u16string>> names_at;
    for (const auto& r : roads)
        if (!r.name.empty())
            for (const auto& p : r.points) names_at[p].insert(r.name);
    // The map's key order gives the sorting by district, then name. Roads of the same name in one
    // district merge into one entry, their vertices in input order.
    std::map<std::pair<uint32_t, std::u16string>, std::vector<mapbuild_xy>> groups;
    for (const auto& r : roads) {
        if (r.name.empty()) continue;
        for (const auto& p : r.points) {
            const uint32_t d = district_at(p);
            if (d != 0) groups[{d, r.name}].push_back(p);
        }
    }
    std::vector<mapbuild_indexed_road> out;
    for (const auto& [key, points] : groups) {
        mapbuild_indexed_road road;
        road.district = key.first;
        road.name = key.second;
        // A group exists only once a point was added, so this index is valid: 5 points pick number
        // 2, and so do 4.
        road.at = points[points.size() / 2];
        // A vertex can occur twice in the group, for instance where two roads of the same name
        // join; the set keeps its crossings from being listed again.
        std::set<std::pair<std::u16string, mapbuild_xy>> seen;
        for (const auto& p : points)
            for (const auto& other : names_at[p])
                if (other != road.name && seen.insert({other, p}).second) road.crossings.push_back({p, other});
        out.push_back(std::move(road));
    }
    return out;
}

int32_t mapbuild_crossing_index_bytes(const std::vector<mapbuild_indexed_road>& roads,
                                      const mapbuild_crossing_index_options& options, mapbuild_crossing_index* out,
                                      std::string* error) {
    *out = mapbuild_crossing_index{};
    for (const auto& r : roads) {
        if (r.name.empty() || r.name.size() > 126) {
            *error = "a road name is empty or longer than 126 characters";
            return -1;
        }
        // The count is stored in a 16-bit field of the road entry.
        if (r.crossings.size() > INT16_MAX) {
            *error = "a road has more than 32767 crossings";
            return -1;
        }
    }
    out->roads = roads;
    // Chunks: one per district, in the order given.
    std::vector<std::tuple<uint32_t, size_t, size_t>> chunks;  // district, first road, end
    // A chunk is a run of neighbouring roads with the same district, so the order of the input
    // decides the chunks. Districts A, A, B give (A, 0, 2) and (B, 2, 3).
    for (size_t i = 0; i < roads.size(); ++i) {
        if (chunks.empty() || std::get<0>(chunks.back()) != roads[i].district)
            chunks.push_back({roads[i].district, i, i});
        std::get<2>(chunks.back()) = i + 1;
    }
    // Zero or a negative setting becomes one road per block.
    const auto per_block = static_cast<size_t>(std::clamp(options.block_roads, 1, GVM_SRCH_ROAD_BLOCK_ROADS_MAX));
    std::vector<std::pair<size_t, size_t>> blocks;
    std::vector<std::pair<size_t, size_t>> chunk_blocks;  // first block index, count
    for (const auto& [district, begin, end] : chunks) {
        const auto plan = plan_blocks(roads, begin, end, per_block);
        // Block numbers start at 1, as entry 0 of the block table belongs to no block. Two chunks
        // of 2 and 3 blocks get (1, 2) and (3, 3).
        chunk_blocks.push_back({blocks.size() + 1, plan.size()});
        blocks.insert(blocks.end(), plan.begin(), plan.end());
    }
    // Counts entry 0 too, and keeps every block number within the 16 bits it has in the name
    // records.
    if (blocks.size() + 1 > 0xFFFF) {
        *error = "more than 65534 road blocks";
        return -1;
    }

    std::vector<uint8_t>& file = out->bytes;
    out_bytes o{file};
    o.reserve(GVM_SRCH_ROAD_HEADER_SIZE);
    for (size_t i = 0; i < options.title.size() && i < 31; ++i) o.u16(2 * i, options.title[i]);
    const size_t chunk_table = o.reserve(GVM_SRCH_ROAD_CHUNK_SIZE * chunks.size());
    for (size_t c = 0; c < chunks.size(); ++c) {
        const size_t at = chunk_table + GVM_SRCH_ROAD_CHUNK_SIZE * c;
        o.u32(at, std::get<0>(chunks[c]));
        o.u32(at + 8, static_cast<uint32_t>(chunk_blocks[c].first));
        o.u32(at + 12, static_cast<uint32_t>(chunk_blocks[c].second));
    }
    const size_t block_table = o.reserve(GVM_SRCH_ROAD_BLOCK_SIZE * (blocks.size() + 1));

    // Crossing lists first (their offsets go into the road entries).
    std::vector<std::pair<size_t, size_t>> lists(roads.size());  // offset, size
    size_t area = 0;
    for (size_t i = 0; i < roads.size(); ++i) {
        const std::vector<uint8_t> list = crossing_list(roads[i]);
        // The offset must be taken before the list is appended.
        lists[i] = {file.size(), list.size()};
        out->roads[i].list_at = static_cast<uint32_t>(file.size());
        out->roads[i].list_size = static_cast<uint32_t>(list.size());
        o.append(list);
        area = std::max(area, list.size());
    }
    size_t most_unpacked = 0, most_packed = 0;
    for (size_t b = 0; b < blocks.size(); ++b) {
        const auto number = static_cast<uint32_t>(b + 1);
        std::vector<uint8_t> names, entries;
        out_bytes n{names}, e{entries};
        for (size_t i = blocks[b].first; i < blocks[b].second; ++i) {
            const mapbuild_indexed_road& r = roads[i];
            // Restarts at 0 in each block and has to stay below 256, because it is kept in 8 bits.
            const auto index = static_cast<uint32_t>(i - blocks[b].first);
            out->roads[i].block = static_cast<uint16_t>(number);
            out->roads[i].index = static_cast<uint8_t>(index);
            const std::string gbk = gbk_of(r.name);
            const size_t head = n.reserve(GVM_SRCH_NAME_HEAD_SIZE);
            n.u32(head, static_cast<uint32_t>(r.at.x));
            n.u32(head + 4, static_cast<uint32_t>(r.at.y));
            n.u16(head + 8, static_cast<uint32_t>(gbk.size() + 1));
            n.u16(head + 10, static_cast<uint32_t>(2 * (r.name.size() + 1)));
            // Packs the road's place into one word: block number in bits 8 to 23, index in the top
            // byte. Block 3, index 2 gives 0x02000300.
            n.u32(head + 12, number << 8 | index << 24);
            n.narrow(gbk);
            n.wide(r.name);
            const size_t at = e.reserve(GVM_SRCH_ROAD_ENTRY_SIZE);
            e.u32(at, static_cast<uint32_t>(r.at.x));
            e.u32(at + 4, static_cast<uint32_t>(r.at.y));
            e.u16(at + GVM_SRCH_ROAD_CROSSING_COUNT, static_cast<uint32_t>(r.crossings.size()));
            e.u32(at + 12, r.district);
            e.u32(at + GVM_SRCH_ROAD_CROSSINGS_AT, static_cast<uint32_t>(lists[i].first));
            e.u32(at + GVM_SRCH_ROAD_CROSSINGS_SIZE, static_cast<uint32_t>(lists[i].second));
        }
        const size_t entry = block_table + GVM_SRCH_ROAD_BLOCK_SIZE * number;
        o.u32(entry, static_cast<uint32_t>(blocks[b].second - blocks[b].first));
        const std::vector<uint8_t>* parts[2] = {&names, &entries};
        for (size_t k = 0; k < 2; ++k) {
            const std::vector<uint8_t> stored = mapbuild_store_block(*parts[k], options.scramble_mode);
            // Catches what planning lets through, such as a single road with an oversized part,
            // before the sizes are cut to 16 bits. Stored size is tested as well as the plain one.
            if (stored.size() > 0xFFFF || parts[k]->size() > 0xFFFF) {
                *error = "a road block does not fit its 16-bit sizes";
                return -1;
            }
            // Each part has 8 bytes in the entry, offset then stored and unpacked size: names at
            // 4, road entries at 12.
            o.u32(entry + 4 + 8 * k, static_cast<uint32_t>(file.size()));
            o.u16(entry + 8 + 8 * k, static_cast<uint32_t>(stored.size()));
            o.u16(entry + 10 + 8 * k, static_cast<uint32_t>(parts[k]->size()));
            o.append(stored);
            // Rounded up to a multiple of 4, so 10 bytes count as 12.
            most_unpacked = std::max(most_unpacked, (parts[k]->size() + 3) & ~size_t{3});
            most_packed = std::max(most_packed, stored.size());
        }
    }
    if (area > GVM_SRCH_CROSSING_AREA_MAX) {
        *error = "a road's crossing list is larger than the engine keeps";
        return -1;
    }
    o.u32(GVM_SRCH_ROAD_HDR_CHUNKS_AT, static_cast<uint32_t>(chunk_table));
    o.u32(GVM_SRCH_ROAD_HDR_CHUNK_COUNT, static_cast<uint32_t>(chunks.size()));
    o.u32(GVM_SRCH_ROAD_HDR_BLOCKS_AT, static_cast<uint32_t>(block_table));
    o.u32(GVM_SRCH_ROAD_HDR_BLOCK_ENTRIES, static_cast<uint32_t>(blocks.size() + 1));
    // The block buffer holds one block unpacked at its start and packed at its end.
    o.u32(GVM_SRCH_ROAD_HDR_SIZE_TERMS, static_cast<uint32_t>(most_unpacked));
    o.u32(GVM_SRCH_ROAD_HDR_SIZE_TERMS + 4, static_cast<uint32_t>(most_packed));
    o.u32(GVM_SRCH_ROAD_HDR_CROSSING_AREA, static_cast<uint32_t>(area));
    out->chunks = static_cast<int32_t>(chunks.size());
    out->blocks = static_cast<int32_t>(blocks.size());
    return 0;
}

int32_t mapbuild_add_city_crossings(mapbuild_model* model, std::string* error) {
    const std::vector<mapbuild_category> districts = mapbuild_demo_city_districts();
    const auto district_at = [&districts](mapbuild_xy p) {
        const mapbuild_category* d = mapbuild_demo_district_at(districts, p);
        // Code 0 makes the grouping drop points outside the districts.
        return d ? d->code : 0u;
    };
    mapbuild_crossing_index_options options;
    options.title = u"岭南省道路";
    options.scramble_mode = model->scramble_mode;
    std::vector<mapbuild_indexed_road> roads = mapbuild_indexed_roads(mapbuild_demo_city(7.5), district_at);
    // A street's name in Latin letters beside its Chinese one, with the
    // same crossings (as street signs give both).
    for (const mapbuild_indexed_road& r : roads)
        if (r.name == u"人民街") {
            // The copy is made first and the loop left right after the push, because growing the
            // vector may move its elements and invalidate both r and the loop's iterators.
            mapbuild_indexed_road latin = r;
            latin.name = u"Renmin Street";
            roads.push_back(std::move(latin));
            break;
        }
    mapbuild_crossing_index index;
    // On failure the model is left as it was.
    if (mapbuild_crossing_index_bytes(roads, options, &index, error) != 0) return -1;
    model->province_files[mapbuild_crossing_file_name(MAPBUILD_CITY_CODE)] = std::move(index.bytes);
    return 0;
}
