/*
 * Turns a list of POIs into a searchable index file, into patch tables that carry single blocks,
 * and into map data sets that draw the same POIs; it can also generate sample POIs. For the index,
 * the POIs are grouped by district and kind, cut into numbered blocks, and each block is
 * serialised, stored and entered in a block table. While the blocks are written, the folded name
 * characters are collected, and the character index made from them goes at the end of the file.
 * Patch records use the same block serialiser, so both carry one record layout. Block numbers
 * start at 1 throughout.
 */
#include "tools/mapbuild/lib/poi_index_builder.h"
#include "tools/mapbuild/lib/out_bytes.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <map>
#include <tuple>

#include "engine/base/byte_order.h"
#include "engine/base/text/text_encoding.h"
#include "engine/mapdb/dataset/parcel_grid.h"
#include "tools/tablebuild/lib/patch_build.h"
#include "tools/tablebuild/lib/table_build.h"

namespace {

// Byte sizes of the fixed structures; the offsets written below are computed from them. The
// character table has one 4-byte entry for each of the 65536 UTF-16 units, 262144 bytes in all.
constexpr size_t k_header = 112;
constexpr size_t k_chunk = 20;
constexpr size_t k_block = 32;
constexpr size_t k_descriptor = 48;
constexpr size_t k_record = 40;
constexpr size_t k_char_table = 65536 * 4;

using out_bytes = mapbuild_out_bytes;

// GBK needs at most two bytes for a UTF-16 unit, which sets the buffer size. The buffer is zero
// filled and the result is read up to the first zero byte.
std::string gbk_of(const std::u16string& name) {
    std::vector<char> out(2 * name.size() + 2, 0);
    gvm_sys_utf16_to_gbk(name.c_str(), out.data());
    return out.data();
}

// Works on its own copy, in place. The string object keeps its length, so the character positions
// taken from it run over the same range as in the name given.
std::u16string folded(std::u16string name) {
    gvm_sys_traditional_to_simplified(name.data());
    return name;
}

// Bytes of a UTF-16 text with its terminator: 4 units take 10 bytes, an empty text 2.
size_t wide_size(const std::u16string& t) { return 2 * (t.size() + 1); }

// What one POI takes in each part of a block.
struct poi_sizes {
    size_t name, detail, extra;
};
// Must add up to just what mapbuild_poi_block_bytes writes for one POI, or the planned blocks miss
// their part limit. A name of four Chinese characters takes 16 + 8 + 1 + 10 = 35 name bytes; with
// no telephone, address, item or extras its details take 40 + 10 + 1 + 2 = 53.
poi_sizes sizes_of(const mapbuild_poi& p) {
    const size_t extra = p.extra1.empty() && p.extra2.empty() ? 0 : 20;
    return {16 + gbk_of(p.name).size() + 1 + wide_size(p.name),
            k_record + wide_size(p.name) + p.phone.size() + 1 + wide_size(p.address) + (p.has_item ? 4 : 0) + extra,
            (p.extra1.empty() ? 0 : wide_size(p.extra1)) + (p.extra2.empty() ? 0 : wide_size(p.extra2))};
}

// The chunk key of a POI.
using chunk_key = std::pair<uint32_t, uint32_t>;

// One block to be written. Its members keep the order of the input list, and a member's place in
// the list becomes its record number.
struct block_plan {
    chunk_key key;
    std::vector<size_t> members;  // model indexes
};

// Cuts each chunk's POIs into blocks whose parts keep to `part` bytes.
std::vector<block_plan> plan_blocks(const std::vector<mapbuild_poi>& pois, int32_t per_block, size_t part) {
    // The ordered map brings out the keys by district, then kind, so blocks of one key are
    // adjacent. plan_fits and the chunk directory both count runs of equal keys and depend on
    // that.
    std::map<chunk_key, std::vector<size_t>> chunks;
    for (size_t i = 0; i < pois.size(); ++i) chunks[{pois[i].district, pois[i].kind}].push_back(i);
    std::vector<block_plan> blocks;
    for (const auto& [key, members] : chunks) {
        block_plan cur{key, {}};
        poi_sizes total{0, 0, 0};
        for (size_t i : members) {
            const poi_sizes s = sizes_of(pois[i]);
            // Tested before the POI is added, so a block stops short of the limit. With a part of
            // 100 bytes and names of 35, two fit (70) and the third (105) opens a new block.
            const bool full = cur.members.size() >= static_cast<size_t>(per_block) || total.name + s.name > part ||
                              total.detail + s.detail > part || total.extra + s.extra > part;
            // A POI that is larger than the part on its own still gets a block; without the second
            // test an empty block would be put out before it.
            if (full && !cur.members.empty()) {
                blocks.push_back(cur);
                cur.members.clear();
                total = {0, 0, 0};
            }
            cur.members.push_back(i);
            total = {total.name + s.name, total.detail + s.detail, total.extra + s.extra};
        }
        if (!cur.members.empty()) blocks.push_back(cur);
    }
    return blocks;
}

// Block numbers are 16-bit, a chunk's block count a signed 16-bit value.
bool plan_fits(const std::vector<block_plan>& plan) {
    // The 1 added is for table entry 0, which belongs to no block. 65534 blocks pass, 65535 do
    // not.
    if (plan.size() + 1 > 0xFFFF) return false;
    size_t run = 0;
    for (size_t i = 0; i < plan.size(); ++i) {
        // Counts the current run of blocks with one key, starting again at 1 whenever the key
        // changes.
        run = i > 0 && plan[i].key == plan[i - 1].key ? run + 1 : 1;
        if (run > INT16_MAX) return false;
    }
    return true;
}

bool poi_fits(const mapbuild_poi& p, std::string* error) {
    // The limits follow the record's field widths: 126 name units make 254 bytes and 254 telephone
    // characters make 255, each held in one byte, while the address size has 16 bits.
    if (p.name.size() > 126 || p.phone.size() > 254 || wide_size(p.address) > 0xFFFF || wide_size(p.extra1) > 4096 ||
        wide_size(p.extra2) > 4096) {
        *error = "a POI's name, telephone, address or extra text is longer than its record allows";
        return false;
    }
    return true;
}

// One posting of the character index.
struct posting {
    uint16_t block;
    uint8_t record;
    uint8_t position;
};

// Character index: descriptor, character table, groups, postings.
// A character with more postings than the posting capacity loads nothing
// (the search then reads the name blocks).
std::vector<uint8_t> char_index_bytes(const std::map<char16_t, std::map<uint8_t, std::vector<posting>>>& chars,
                                      int64_t list_room, mapbuild_poi_index* out, std::string* error) {
    // The groups and postings grow in buffers of their own, since both are filled in the same pass
    // but must lie one after the other in the result. Offsets in the descriptor count from the
    // start of the index, not of the file.
    std::vector<uint8_t> bytes;
    out_bytes o{bytes};
    o.reserve(k_descriptor);
    const size_t table = o.reserve(k_char_table);
    std::vector<uint8_t> groups_bytes, postings_bytes;
    out_bytes g{groups_bytes}, p{postings_bytes};
    uint32_t group_number = 0, posting_number = 0;
    int64_t group_cap = 0, posting_cap = 0;
    for (const auto& [c, by_position] : chars) {
        // A character's entry holds its number of groups and the index of its first one. Its
        // groups are consecutive because they are written in one go, so these two values are
        // enough to find them all.
        o.u16(table + 4 * c, static_cast<uint32_t>(by_position.size()));
        o.u16(table + 4 * c + 2, group_number);
        int64_t count = 0;
        for (const auto& [position, list] : by_position) {
            const size_t at = g.reserve(8);
            // The position takes the low 8 bits and the list's length the bits above: position 2
            // with 5 postings gives 0x502. The next word is the index of the group's first
            // posting.
            g.u32(at, position | static_cast<uint32_t>(list.size()) << 8);
            g.u32(at + 4, posting_number);
            for (const posting& q : list) {
                const size_t pa = p.reserve(4);
                p.u16(pa, q.block);
                p.u8(pa + 2, q.record);
                p.u8(pa + 3, q.position);
                ++posting_number;
            }
            count += static_cast<int64_t>(list.size());
            ++group_number;
        }
        // The capacities are maxima over single characters: the most groups one has, and the most
        // postings one has over all its positions.
        group_cap = std::max<int64_t>(group_cap, static_cast<int64_t>(by_position.size()));
        posting_cap = std::max(posting_cap, count);
        // Group indexes are stored in 16 bits. The empty result tells the caller of the failure; a
        // good result is never empty, as it holds at least the descriptor and the table.
        if (group_number > 0xFFFF) {
            *error = "the character index has more than 65535 groups";
            return {};
        }
    }
    // Groups and postings share list_room, so the groups are taken off first. With room for 1000,
    // 10 groups and 5000 postings the posting capacity becomes 990. It never falls below 1.
    posting_cap = std::max<int64_t>(1, std::min(posting_cap, list_room - group_cap));
    const size_t groups = bytes.size();
    o.append(groups_bytes);
    const size_t postings = bytes.size();
    o.append(postings_bytes);
    o.u16(4, 1);
    o.u32(16, static_cast<uint32_t>(table));
    o.u32(24, static_cast<uint32_t>(groups));
    o.u32(32, static_cast<uint32_t>(postings));
    o.u32(36, static_cast<uint32_t>(group_cap));
    o.u32(40, static_cast<uint32_t>(posting_cap));
    out->group_capacity = static_cast<int32_t>(group_cap);
    out->posting_capacity = static_cast<int32_t>(posting_cap);
    return bytes;
}

}  // namespace

std::string mapbuild_poi_file_name(uint32_t district) {
    char name[16];
    // Takes the two province digits of a six-digit code: 440300 gives 44 and so POI44.BRV.
    std::snprintf(name, sizeof name, "POI%02u.BRV", (district / 10000) % 100);
    return name;
}

mapbuild_poi_block mapbuild_poi_block_bytes(const std::vector<const mapbuild_poi*>& pois, uint32_t block) {
    mapbuild_poi_block b;
    out_bytes names{b.names}, details{b.details}, extras{b.extras};
    // The fixed records are reserved together at the front so that record r lies at k_record * r.
    // The texts follow behind them, and each record is filled in once its text offsets are known.
    details.reserve(k_record * pois.size());
    for (size_t r = 0; r < pois.size(); ++r) {
        const mapbuild_poi& p = *pois[r];
        const std::string gbk = gbk_of(p.name);
        const size_t head = names.reserve(16);
        names.u32(head, static_cast<uint32_t>(p.at.x));
        names.u32(head + 4, static_cast<uint32_t>(p.at.y));
        names.u16(head + 8, static_cast<uint32_t>(gbk.size() + 1));
        names.u16(head + 10, static_cast<uint32_t>(wide_size(p.name)));
        // Packs the POI's own address into the name entry, the block in bits 8 to 23 and the
        // record in bits 24 to 31: block 5, record 2 gives 0x02000500. Only record numbers up to
        // 255 fit.
        names.u32(head + 12, (block & 0xFFFFu) << 8 | static_cast<uint32_t>(r) << 24);
        names.narrow(gbk);
        names.wide(p.name);

        // The order name, telephone, address, item, extra entry is part of the format: the record
        // stores offsets for the telephone and address, and only flags for what follows them.
        const size_t text = details.wide(p.name);
        const size_t phone = details.narrow(p.phone);
        const size_t address = details.wide(p.address);
        if (p.has_item) details.u32(details.reserve(4), p.item);
        const bool has_extra = !p.extra1.empty() || !p.extra2.empty();
        if (has_extra) {
            // One 20-byte entry serves both extra texts, so it is written when either is present.
            // The texts go to the extras part, and the entry holds their offsets there and their
            // sizes with terminator.
            const size_t entry = details.reserve(20);
            if (!p.extra1.empty()) {
                details.u16(entry, static_cast<uint32_t>(extras.wide(p.extra1)));
                details.u16(entry + 2, static_cast<uint32_t>(wide_size(p.extra1)));
            }
            if (!p.extra2.empty()) {
                details.u16(entry + 4, static_cast<uint32_t>(extras.wide(p.extra2)));
                details.u16(entry + 6, static_cast<uint32_t>(wide_size(p.extra2)));
            }
        }
        const size_t rec = k_record * r;
        details.u32(rec, p.kind);
        details.u32(rec + 4, static_cast<uint32_t>(p.at.x));
        details.u32(rec + 8, static_cast<uint32_t>(p.at.y));
        details.u32(rec + 12, p.district);
        details.u32(rec + 16, static_cast<uint32_t>(text));
        // The length of everything this POI added behind the records, so it has to be taken after
        // the last append. A four-character name with empty telephone and address gives 10 + 1 + 2
        // = 13.
        details.u32(rec + 20, static_cast<uint32_t>(b.details.size() - text));
        details.u16(rec + 24, 0);
        // Telephone and address offsets count from the start of this POI's text, not of the
        // details part, which keeps them within 16 bits.
        details.u16(rec + 28, static_cast<uint32_t>(phone - text));
        details.u16(rec + 30, static_cast<uint32_t>(address - text));
        details.u8(rec + 32, static_cast<uint32_t>(wide_size(p.name)));
        details.u8(rec + 33, static_cast<uint32_t>(p.phone.size() + 1));
        // The low 16 bits hold the address size, bit 16 marks an extra entry, bit 22 an item, bit
        // 24 the second extra text and bit 25 the first. An empty address with an item gives
        // 0x00400002.
        details.u32(rec + 36, static_cast<uint32_t>(wide_size(p.address)) | (has_extra ? 1u << 16 : 0u) |
                                  (p.has_item ? 4u << 20 : 0u) | (p.extra2.empty() ? 0u : 1u << 24) |
                                  (p.extra1.empty() ? 0u : 1u << 25));
    }
    return b;
}

int32_t mapbuild_poi_index_bytes(const std::vector<mapbuild_poi>& pois, const mapbuild_poi_index_options& options,
                                 mapbuild_poi_index* out, std::string* error) {
    *out = mapbuild_poi_index{};
    // All POIs are checked before anything is laid out, so the narrow record fields written later
    // need no checks of their own.
    for (const auto& p : pois)
        if (!poi_fits(p, error)) return -1;
    const int32_t per_block = std::clamp(options.block_records, 1, GVM_SRCH_BLOCK_RECORDS_MAX);
    // A province too big for 16-bit block numbers (or a chunk too big for
    // its 16-bit block count) at the asked part size gets larger blocks
    // rather than no index.
    auto part = static_cast<size_t>(std::clamp(options.part_size, 1, GVM_SRCH_BLOCK_PART_MAX));
    std::vector<block_plan> plan = plan_blocks(pois, per_block, part);
    // Doubles the part size and plans again until the numbers fit or the maximum is reached. This
    // only helps where the part size, not the record limit, is what ends the blocks.
    while (!plan_fits(plan) && part < GVM_SRCH_BLOCK_PART_MAX) {
        part = std::min<size_t>(2 * part, GVM_SRCH_BLOCK_PART_MAX);
        plan = plan_blocks(pois, per_block, part);
    }
    if (!plan_fits(plan)) {
        *error = "more than 65534 blocks, or more than 32767 in one chunk";
        return -1;
    }
    std::vector<uint8_t>& file = out->bytes;
    out_bytes o{file};
    o.reserve(k_header);
    // The title takes at most 31 UTF-16 units, header bytes 0 to 61, and the two bytes after them
    // are left unwritten.
    for (size_t i = 0; i < options.title.size() && i < 31; ++i) o.u16(2 * i, options.title[i]);

    // Chunks: consecutive blocks with one key.
    std::vector<std::pair<chunk_key, std::pair<size_t, size_t>>> chunks;  // key, first block, count
    for (size_t i = 0; i < plan.size(); ++i) {
        // Block numbers are one more than the plan index. For the keys A, A, B the chunks become A
        // from block 1 with 2 blocks and B from block 3 with 1.
        if (chunks.empty() || chunks.back().first != plan[i].key) chunks.push_back({plan[i].key, {i + 1, 0}});
        ++chunks.back().second.second;
    }
    const size_t dir = o.reserve(k_chunk * chunks.size());
    for (size_t c = 0; c < chunks.size(); ++c) {
        o.u32(dir + k_chunk * c, chunks[c].first.first);
        o.u32(dir + k_chunk * c + 4, chunks[c].first.second);
        o.u32(dir + k_chunk * c + 12, static_cast<uint32_t>(chunks[c].second.first));
        o.u16(dir + k_chunk * c + 16, static_cast<uint32_t>(chunks[c].second.second));
    }
    // One entry more than there are blocks, so that a block's number indexes the table directly.
    // Entry 0 is not written.
    const size_t table = o.reserve(k_block * (plan.size() + 1));

    out->places.assign(pois.size(), {});
    std::map<char16_t, std::map<uint8_t, std::vector<posting>>> chars;
    std::array<size_t, 3> need{};
    for (size_t i = 0; i < plan.size(); ++i) {
        const auto number = static_cast<uint32_t>(i + 1);
        std::vector<const mapbuild_poi*> members;
        for (size_t r = 0; r < plan[i].members.size(); ++r) {
            const size_t m = plan[i].members[r];
            members.push_back(&pois[m]);
            // Stored by the POI's index in the caller's list, not by block order, so places[m]
            // tells where pois[m] went.
            out->places[m] = {plan[i].key.first, plan[i].key.second, static_cast<uint16_t>(number),
                              static_cast<uint8_t>(r)};
            // Only the index uses the folded name; the block keeps the name as given. A search by
            // character therefore has to fold its text in the same way.
            const std::u16string name = folded(pois[m].name);
            for (size_t k = 0; k < name.size() && k < 256; ++k)
                chars[name[k]][static_cast<uint8_t>(k)].push_back(
                    {static_cast<uint16_t>(number), static_cast<uint8_t>(r), static_cast<uint8_t>(k)});
        }
        const mapbuild_poi_block b = mapbuild_poi_block_bytes(members, number);
        const size_t e = table + k_block * number;
        o.u16(e, static_cast<uint32_t>(members.size()));
        const std::array<const std::vector<uint8_t>*, 3> parts = {&b.names, &b.details, &b.extras};
        for (size_t k = 0; k < 3; ++k) {
            // An empty part takes no room in the file and its table fields stay unwritten, as for
            // the extras of a block whose POIs have none.
            if (parts[k]->empty()) continue;
            const std::vector<uint8_t> stored = mapbuild_store_block(*parts[k], options.scramble_mode);
            // Names and details have 16-bit size fields in the table, extras 32-bit ones, so only
            // the first two can fail here. Both the stored and the unpacked size have to fit.
            if (k < 2 && (stored.size() > 0xFFFF || parts[k]->size() > 0xFFFF)) {
                *error = "a block's names or details do not fit their 16-bit sizes";
                return -1;
            }
            const size_t at = file.size();
            o.append(stored);
            // The fields of names, details and extras begin at 4, 12 and 20 in the entry. The
            // wider extras fields end at 32, which is k_block.
            const size_t field = e + 4 + 8 * k;
            o.u32(field, static_cast<uint32_t>(at));
            if (k < 2) {
                o.u16(field + 4, static_cast<uint32_t>(stored.size()));
                o.u16(field + 6, static_cast<uint32_t>(parts[k]->size()));
            } else {
                o.u32(field + 4, static_cast<uint32_t>(stored.size()));
                o.u32(field + 8, static_cast<uint32_t>(parts[k]->size()));
            }
            // Room for the stored bytes and the unpacked ones together, the latter rounded up to a
            // multiple of 4 (53 counts as 56). The largest sum for each part goes into the header.
            const size_t rounded = (parts[k]->size() + 3) & ~size_t{3};
            need[k] = std::max(need[k], stored.size() + rounded);
        }
    }
    // The header is filled in last, when the positions and counts it names are known.
    o.u32(68, static_cast<uint32_t>(dir));
    o.u32(72, static_cast<uint32_t>(chunks.size()));
    o.u32(76, static_cast<uint32_t>(table));
    o.u32(80, static_cast<uint32_t>(plan.size() + 1));
    // The chunk buffer holds a name block, or a detail block with its extra
    // block behind it, each with its packed bytes at the buffer's end.
    for (size_t k = 0; k < 3; ++k) o.u32(84 + 4 * k, static_cast<uint32_t>(need[k]));
    if (options.char_index) {
        // An empty index means failure, and char_index_bytes has already set *error.
        const std::vector<uint8_t> index = char_index_bytes(chars, options.list_room, out, error);
        if (index.empty()) return -1;
        while (file.size() % 4) file.push_back(0);
        // Taken after the padding above, so the index starts at a multiple of 4.
        o.u32(96, static_cast<uint32_t>(file.size()));
        o.u32(100, 1);
        o.append(index);
    }
    out->chunks = static_cast<int32_t>(chunks.size());
    out->blocks = static_cast<int32_t>(plan.size());
    // Reports the part size really used, which can be larger than the one asked for.
    out->part_size = static_cast<int32_t>(part);
    return 0;
}

int32_t mapbuild_write_poi_patch(const std::string& folder, char sep, const std::string& set_name, int32_t number,
                                 char letter, const std::vector<mapbuild_poi_patch>& records, bool pack) {
    std::error_code ec;
    // The error_code form keeps a failure here from throwing; an existing folder is no error.
    std::filesystem::create_directories(folder + sep + "PATCHES", ec);
    const std::string path = tablebuild::patch_table_path(folder, sep, set_name, number, letter);
    tablebuild::layout lay;
    // key {district, kind, block}; count; two unused words; names, details
    // and extras, each with its unpacked size before it.
    lay.fields = {{1, 12}, {0}, {0}, {0}, {0}, {5}, {0}, {5}, {0}, {5}};
    if (int rc = tablebuild::create_table(path, lay)) return rc;
    tablebuild::writer w;
    if (int rc = w.open(path)) return rc;
    for (const auto& r : records) {
        // The row's key is 12 bytes, with district, kind and block in that order. The row is
        // inserted first, and the puts that follow fill its other fields.
        std::vector<uint8_t> key(12);
        out_bytes k{key};
        k.u32(0, r.district);
        k.u32(4, r.kind);
        k.u32(8, r.block);
        if (int rc = w.insert(key)) return rc;
        std::vector<const mapbuild_poi*> members;
        // The reference matters: the pointers must lead to the POIs in r.pois, which outlive the
        // loop, and not to a copy made for one pass.
        for (const auto& p : r.pois) members.push_back(&p);
        // Uses the record's own block number, so the packed addresses in the name entries agree
        // with the key.
        const mapbuild_poi_block b = mapbuild_poi_block_bytes(members, r.block);
        if (int rc = w.put_u32(1, static_cast<uint32_t>(members.size()))) return rc;
        const std::array<const std::vector<uint8_t>*, 3> parts = {&b.names, &b.details, &b.extras};
        for (size_t f = 0; f < 3; ++f) {
            std::vector<uint8_t> stored = *parts[f];
            if (pack && !stored.empty()) {
                // n goes in as the capacity of z and comes back from compress2 as the packed
                // length, which the test below compares with the plain size.
                uLongf n = compressBound(static_cast<uLong>(stored.size()));
                std::vector<uint8_t> z(n);
                // Kept plain when packing does not shrink it: equal sizes mean plain.
                if (compress2(z.data(), &n, stored.data(), static_cast<uLong>(stored.size()), 9) == Z_OK &&
                    n < stored.size())
                    stored.assign(z.begin(), z.begin() + static_cast<long>(n));
            }
            // The unpacked sizes go to fields 4, 6 and 8 and the bytes to 5, 7 and 9. An empty
            // part gets size 0 and no bytes.
            if (int rc = w.put_u32(static_cast<int>(4 + 2 * f), static_cast<uint32_t>(parts[f]->size()))) return rc;
            if (!stored.empty())
                if (int rc = w.put(static_cast<int>(5 + 2 * f), stored)) return rc;
        }
    }
    return w.close();
}

// Carries a POI over to a map element, the kind becoming its code and the item its extra value.
// The name is given both as UTF-16 and as GBK.
mapbuild_element mapbuild_poi_element(const mapbuild_poi& poi) {
    mapbuild_element e;
    e.code = poi.kind;
    e.x = poi.at.x;
    e.y = poi.at.y;
    e.district = poi.district;
    e.name = poi.name;
    e.gbk_name = gbk_of(poi.name);
    e.phone = poi.phone;
    e.address = poi.address;
    e.has_item = poi.has_item;
    e.extra = poi.item;
    e.extra1 = poi.extra1;
    e.extra2 = poi.extra2;
    return e;
}

int16_t mapbuild_poi_name_band(uint32_t kind) {
    // Landmarks named down to 1:20000, everyday places down to 1:10000, the
    // rest down to 1:5000 (scale band bits 0x0002 1:2500 ... 0x0010 1:20000).
    constexpr uint32_t k_landmarks[] = {1401, 1504, 1701, 1905, 2308};
    constexpr uint32_t k_everyday[] = {1101, 1201, 1210, 1403, 1417, 1509, 1514, 1801, 2004, 2401};
    // Each wider band includes the narrower ones: 0x001E covers four scales, 0x000E three and
    // 0x0006 two. Kind 1105 is in neither list and gets 0x0006.
    if (std::find(std::begin(k_landmarks), std::end(k_landmarks), kind) != std::end(k_landmarks)) return 0x001E;
    if (std::find(std::begin(k_everyday), std::end(k_everyday), kind) != std::end(k_everyday)) return 0x000E;
    return 0x0006;
}

int32_t mapbuild_add_map_pois(const std::vector<mapbuild_poi>& pois, mapbuild_model* model, std::string* error) {
    // Grouped first by parcel and then by kind, since each parcel becomes one data set and each
    // kind one layer in it. The pointers refer to the caller's list, which stays unchanged here.
    std::map<uint32_t, std::map<uint32_t, std::vector<const mapbuild_poi*>>> by_parcel;  // parcel -> kind -> POIs
    for (const auto& p : pois)
        by_parcel[static_cast<uint32_t>(gvm_mdb_grid_parcel_id(2, p.at.x, p.at.y))][p.kind].push_back(&p);
    for (const auto& [parcel, kinds] : by_parcel) {
        mapbuild_data_set d;
        gvm_mdb_grid_parcel_rect(parcel, &d.min_x, &d.min_y, &d.max_x, &d.max_y);
        for (const auto& [kind, members] : kinds) {
            mapbuild_layer layer{kind, 11, mapbuild_poi_name_band(kind), 0, {}};
            for (const mapbuild_poi* p : members) layer.elements.push_back(mapbuild_poi_element(*p));
            d.layers.push_back(std::move(layer));
        }
        // Empty bytes mean the set could not be built. Parcels handled before that one have
        // already been put into the model.
        std::vector<uint8_t> bytes = mapbuild_data_set_bytes(d);
        if (bytes.empty()) {
            *error = "the POIs of parcel " + std::to_string(parcel) + " do not fit one data set";
            return -1;
        }
        // Assigns the parcel's whole list, so data sets that class 2 held for this parcel are
        // replaced, not added to.
        model->classes[2].parcels[parcel] = {std::move(bytes)};
    }
    return 0;
}

namespace {

// One entry, 長江, is written with a traditional character, so the samples include names whose
// folded form differs from the stored one.
const char16_t* const k_places[] = {u"人民", u"解放", u"建设", u"中山", u"东风", u"胜利", u"和平", u"新华",
                                    u"文化", u"光明", u"朝阳", u"友谊", u"青年", u"長江", u"黄河", u"振兴"};
struct poi_type {
    uint32_t kind;
    const char16_t* word;
};
// The kinds cover all three name bands: 1504 is among the landmarks, 1101 among the everyday
// places, and 1105 is in neither list.
const poi_type k_types[] = {{1101, u"饭店"}, {1105, u"快餐店"}, {1201, u"加油站"}, {1202, u"停车场"},
                            {1403, u"超市"}, {1504, u"大酒店"}, {1701, u"医院"},   {1801, u"银行"},
                            {2004, u"小学"}, {2308, u"公园"}};
const char16_t* const k_roads[] = {u"中心路", u"北环路", u"南大街", u"东湖路", u"西山路", u"新港大道"};

std::u16string number_text(uint32_t n) {
    const std::string s = std::to_string(n);
    return std::u16string(s.begin(), s.end());
}

}  // namespace

std::vector<mapbuild_poi> mapbuild_sample_pois(int32_t count, uint32_t city, mapbuild_xy centre, int32_t spread,
                                               uint32_t seed) {
    std::vector<mapbuild_poi> pois;
    // The +1 makes seed 0 start from 1; a state of 0 would stay 0 in the generator below, whose
    // steps are only shifts and exclusive ors.
    uint32_t state = seed * 2654435761u + 1;
    auto next = [&state]() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    };
    for (int32_t i = 0; i < count; ++i) {
        mapbuild_poi p;
        // Every draw moves the state on, so adding or removing one changes the sample POIs that
        // come after it.
        const poi_type& t = k_types[next() % std::size(k_types)];
        p.kind = t.kind;
        // Spreads the POIs over five districts, city + 1 to city + 5, so several chunks arise for
        // one kind.
        p.district = city + 1 + next() % 5;
        // spread must be above zero, as it forms the divisor. A spread of 100 gives offsets from
        // -100 to 99 around the centre.
        p.at = {centre.x - spread + static_cast<int32_t>(next() % (2u * static_cast<uint32_t>(spread))),
                centre.y - spread + static_cast<int32_t>(next() % (2u * static_cast<uint32_t>(spread)))};
        p.name =
            std::u16string(k_places[next() % std::size(k_places)]) + k_places[next() % std::size(k_places)] + t.word;
        // Every third name carries its index, as in 3号 for i = 3, which makes names of different
        // length and sets them apart from repeats.
        if (i % 3 == 0) p.name += number_text(static_cast<uint32_t>(i)) + u"号";
        switch (i % 7) {
            case 0:
                break;  // no telephone
            case 1:
                p.phone = "5";
                break;  // one character: shown as none
            default:
                p.phone = "0755-" + std::to_string(20000000 + next() % 9999999);
        }
        // Every fifth POI, i = 4, 9 and so on, has no address, so the empty case is covered too.
        if (i % 5 != 4)
            p.address = std::u16string(k_roads[next() % std::size(k_roads)]) + number_text(1 + next() % 300) + u"号";
        if (i % 4 == 1) p.extra1 = u"营业时间";  // 10 bytes with its terminator
        if (i % 6 == 2) p.extra2 = u"停车位" + number_text(next() % 500) + u"个";
        // A POI gets at most one of the first extra, the second extra and the item: their indexes
        // leave 1 when divided by 4, are even, and leave 3 when divided by 4.
        if (i % 8 == 3) {
            p.has_item = true;
            p.item = 0x5EED0000u | (next() & 0xFFFF);
        }
        pois.push_back(std::move(p));
    }
    return pois;
}
