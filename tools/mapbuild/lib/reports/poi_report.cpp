/*
 * Prints the make-up of a province's POI index and then samples a few POIs through each source
 * that can supply details. The point serves only to find the district whose index is opened.
 * Details are always fetched through a gvm_srch_result whose locator words say where the record
 * lies, so the sampling code builds such results by hand for the index, the map layer and the
 * patch tables. The index must be open for all of this and is closed before the data set.
 */
#include "tools/mapbuild/lib/reports/poi_report.h"

#include <vector>

#include "engine/mapdb/blocks/block_layer.h"
#include "engine/mapdb/dataset/map_patches.h"
#include "engine/mapdb/dataset/parcel_grid.h"
#include "engine/mapdb/places/districts.h"
#include "engine/mapdb/search/poi_index_state.h"
#include "tools/mapbuild/lib/reports/report_set.h"

namespace {

constexpr int32_t k_shown = 5;

// Builds each unit from two bytes, low byte first, so p needs no alignment: 0x2D 0x4E becomes
// 0x4E2D. It stops at a zero unit or at the size, ignores an odd last byte, and gives an empty
// string for null.
std::string wide_text(const uint8_t* p, int32_t bytes) {
    std::u16string s;
    for (int32_t i = 0; p && i + 1 < bytes; i += 2) {
        const auto c = static_cast<char16_t>(p[i] | p[i + 1] << 8);
        if (!c) break;
        s += c;
    }
    return mapbuild_utf8(s.c_str(), s.size());
}

// Copies the bytes unconverted up to a zero or the size; null gives an empty string.
std::string narrow_text(const uint8_t* p, int32_t bytes) {
    std::string s;
    for (int32_t i = 0; p && i < bytes && p[i]; ++i) s += static_cast<char>(p[i]);
    return s;
}

// One line of details, as the detail screen takes them.
void print_details(const char* from, const gvm_srch_result& r, std::ostream& out) {
    // The size is asked for first and the buffer made to fit. A size of 0 or less skips the second
    // call and is printed with code -1 in the "no details" line.
    const int32_t size = gvm_srch_poi_detail_size(&r);
    std::vector<uint8_t> buffer(static_cast<size_t>(size > 0 ? size : 0));
    gvm_srch_poi_descriptor d{};
    const int32_t code = size > 0 ? gvm_srch_poi_detail(&r, &d, buffer.data(), size) : -1;
    out << "    " << from << ": ";
    if (code != 0) {
        out << "no details (" << size << ", " << code << ")\n";
        return;
    }
    out << wide_text(d.name, d.name_size) << " | tel " << (d.phone ? narrow_text(d.phone, d.phone_size) : "-") << " | "
        << (d.address ? wide_text(d.address, d.address_size) : "-");
    if (d.extra1) out << " | " << wide_text(d.extra1, d.extra1_size);
    if (d.extra2) out << " | " << wide_text(d.extra2, d.extra2_size);
    out << " (" << size << " bytes)\n";
}

// The same POI in the map's POI layer (source 0), or id -1.
gvm_srch_result map_result(uint32_t kind, int32_t x, int32_t y) {
    gvm_srch_result r{};
    // Marks "not found"; the caller compares the id with the kind it asked for, so each early way
    // out leaves this value in place.
    r.id = 0xFFFFFFFFu;
    // The parcel is worked out from the position alone, so only the one containing x, y is
    // searched.
    const auto parcel = static_cast<uint32_t>(gvm_mdb_grid_parcel_id(2, x, y));
    gvm_mdb_block block{};
    if (gvm_mdb_open_block(parcel, GVM_BLOCK_POI, &block) != 0) return r;
    int32_t layers = 0;
    gvm_mdb_layer_count(&block, &layers);
    for (int32_t i = 0; i < layers && r.id != kind; ++i) {
        if (gvm_mdb_select_layer(i, &block) != 0 || block.layer_kind != GVM_ELEM_POI) continue;
        while (const uint8_t* e = gvm_mdb_next_element(&block)) {
            const gvm_srch_poi_record rec = gvm_srch_read_poi_record(e);
            // The same POI means equal kind and exactly equal coordinates; names are not compared.
            if (rec.kind != kind || rec.x != x || rec.y != y) continue;
            // Filled by position, so the values must follow the declaration order of
            // gvm_srch_result. The element's byte offset in the block is shifted up four bits to
            // leave room for the source tag: offset 0x120 becomes 0x1200 plus the tag.
            r = {rec.kind, rec.x, rec.y,  rec.district,
                 {},       0,     parcel, static_cast<uint32_t>(e - block.data) << 4 | GVM_SRCH_RESULT_MAP,
                 0};
            // Leaves only the element loop; the layer loop then ends because r.id now equals kind.
            break;
        }
    }
    // The block can be closed before r is used, as r holds the parcel and an offset and no pointer
    // into the block.
    gvm_mdb_close_block(&block);
    return r;
}

void print_index(const gvm_srch_poi_state* s, std::ostream& out) {
    int32_t records = 0;
    // Entry 0 of the block table is not counted as a block, hence the start at 1 and the "- 1" in
    // the printed block count.
    for (int32_t b = 1; b < s->block_entries; ++b) records += gvm_srch_block_at(s, b).record_count;
    out << "  " << s->chunk_count << " chunks, " << s->block_entries - 1 << " blocks, " << records
        << " POIs; chunk buffer " << s->chunk_buffer_size << " bytes; character index "
        << (s->char_table ? "loaded (" + std::to_string(s->lists[0].group_capacity) + " groups, " +
                                std::to_string(s->lists[0].posting_capacity) + " postings a character)"
                          : std::string("not used"))
        << "\n";
    // Lists at most three chunks. The range is inclusive: first block 5 with 3 blocks prints 5..7.
    for (int32_t c = 0; c < s->chunk_count && c < 3; ++c) {
        const gvm_srch_chunk k = gvm_srch_chunk_at(s, c);
        out << "  chunk " << c << ": district " << k.district << " kind " << k.kind << ", blocks " << k.first_block
            << ".." << k.first_block + static_cast<uint32_t>(k.block_count) - 1 << (k.patched ? ", patched" : "")
            << "\n";
    }
    for (int32_t t = 0; t < s->patch_count; ++t)
        out << "  patch table " << t << " (class " << s->patches[t].letter << s->patches[t].number
            << "): " << (s->patches[t].context ? "open" : "not open") << "\n";
    out << "  patch records " << s->patch_records << (s->province_patched ? ", some for this province" : "") << "\n";
}

}  // namespace

int32_t mapbuild_poi_report(const std::string& folder, int32_t x, int32_t y, std::ostream& out) {
    mapbuild_open_set set(folder);
    int32_t district = -1;
    if (const int32_t r = mapbuild_report_district(set, folder, x, y, out, &district); r != 0) return r;
    char name[32] = {};
    gvm_mdb_province_file_name(district, name, sizeof name, 0);
    gvm_srch_query query;
    query.district = static_cast<uint32_t>(district);
    // Asks for the character index too; whether it was loaded shows in print_index, which tests
    // char_table.
    query.char_index = 1;
    const int32_t r = gvm_srch_open_poi_index(&query);
    out << "POI index " << name << " of district " << district << ": ";
    if (r != 0) {
        out << "not opened (" << r << ": " << mapbuild_code_words(r) << ")\n";
        return r;
    }
    out << "open\n";
    gvm_mdb_state* state = gvm_mdb_current_state();
    // Taken only after the index has opened, and used only until it is closed below.
    gvm_srch_poi_state* s = gvm_srch_poi_index(state);
    print_index(s, out);
    // The first POIs of the first unpatched chunk, from the index and from the map.
    for (int32_t c = 0; c < s->chunk_count; ++c) {
        const gvm_srch_chunk k = gvm_srch_chunk_at(s, c);
        // Patched chunks are left to the second loop. The first chunk that passes is the only one
        // sampled, through the break at the end.
        if (k.patched || k.block_count < 1) continue;
        const auto block = static_cast<int32_t>(k.first_block);
        // Stays within the chunk's first block, so a block holding three records gives three POIs
        // even if the chunk has more.
        for (int32_t i = 0; i < k_shown && i < gvm_srch_block_at(s, block).record_count; ++i) {
            gvm_srch_hit hit{};
            if (gvm_srch_resolve_hit(state, s, block, i, &hit) != 0) continue;
            out << "  POI " << block << "/" << i << ": kind " << hit.kind << " at " << hit.x << " " << hit.y
                << " district " << hit.district << "  " << mapbuild_utf8(hit.name, 32) << "\n";
            gvm_srch_result from_index{};
            from_index.locator_a = static_cast<uint32_t>(block);
            // The record number sits above the four tag bits: record 3 gives 0x30 plus the tag.
            // The block number goes into locator_a.
            from_index.locator_b = static_cast<uint32_t>(i) << 4 | GVM_SRCH_RESULT_POI_INDEX;
            print_details("index", from_index, out);
            const gvm_srch_result from_map = map_result(hit.kind, hit.x, hit.y);
            if (from_map.id == hit.kind)
                print_details("map  ", from_map, out);
            else
                out << "    map  : not in the POI layer\n";
        }
        break;
    }
    // The first replaced and added POIs of the patch tables.
    for (int32_t c = 0; c < s->chunk_count; ++c) {
        const gvm_srch_chunk k = gvm_srch_chunk_at(s, c);
        int32_t t = 0;
        // Sets t to the patch table that holds this chunk; a patched chunk found in no table is
        // passed over in favour of the next.
        if (!k.patched || !gvm_srch_patch_find_chunk(s, k.district, k.kind, &t)) continue;
        // Both records are tried without checking that they exist; one that cannot be read prints
        // as "no details".
        for (uint32_t block : {0u, 1u}) {
            gvm_srch_result from_patch{};
            from_patch.id = k.kind;
            from_patch.district = k.district;
            from_patch.locator_a = block;
            from_patch.locator_b = GVM_SRCH_RESULT_POI_INDEX;
            // The table number sits above the two source bits, so table 1 gives 4 plus the source
            // value. Here id and district are filled as well, naming the chunk, which the index
            // results above leave at zero.
            from_patch.patch_word = static_cast<uint32_t>(t) << 2 | GVM_SRCH_SOURCE_PATCH;
            out << "  patched chunk " << k.district << "/" << k.kind << " record " << block << ", POI 0:\n";
            print_details("patch", from_patch, out);
        }
        break;
    }
    // Needed on this path only: the returns above happen before an index has been opened.
    gvm_srch_close_index();
    return 0;
}
