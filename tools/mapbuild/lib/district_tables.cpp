/*
 * Lays category or district records out as one binary table with an index by code, and for
 * districts adds boundary polygons behind a table of bounding boxes. mapbuild_record_table checks
 * the order of the children first, reserves the header, code table and record array, fills the
 * records through put_record, then appends the names that did not fit and, on request, what
 * put_boundaries builds. The parts share one growing byte vector and point to one another by
 * offset, so the tables of fixed size are reserved before the data of varying size. A failure
 * returns false with the reason in error.
 */
#include "tools/mapbuild/lib/district_tables.h"

#include <algorithm>
#include <map>

#include "engine/base/byte_order.h"
#include "engine/base/text/text_encoding.h"
#include "tools/mapbuild/lib/out_bytes.h"

namespace {

constexpr size_t k_header = 52;
constexpr size_t k_record = 124;
// Bytes 8 to 71 of a record: the UTF-16 name with its zero and, if it still fits, the GBK text
// behind it.
constexpr size_t k_name_area = 64;
constexpr size_t k_box = 28;
// The ring point counts are two bytes each from byte 8 on, so a head of 40 bytes has room for (40
// - 8) / 2 = 16 of them; this and k_max_rings must change together.
constexpr size_t k_block_head = 40;
constexpr size_t k_max_rings = 16;

std::string gbk_of(const std::u16string& text) {
    // Room for two GBK bytes per UTF-16 unit and the ending zero; the result stops at the first
    // zero.
    std::vector<char> out(2 * text.size() + 1);
    gvm_sys_utf16_to_gbk(text.c_str(), out.data());
    return out.data();
}

// Child ranges by position: {first child, count}; false when the children
// of a record are not consecutive.
bool child_ranges(const std::vector<mapbuild_category>& records, std::vector<std::pair<uint32_t, uint32_t>>* ranges,
                  std::string* error) {
    ranges->assign(records.size(), {0, 0});
    std::map<uint32_t, size_t> by_code;
    for (size_t i = 0; i < records.size(); ++i) by_code.emplace(records[i].code, i);
    for (size_t i = 0; i < records.size(); ++i) {
        const auto parent = by_code.find(records[i].parent);
        // Parent 0 marks a top record; a parent code that is not in the table is passed over
        // without an error.
        if (records[i].parent == 0 || parent == by_code.end()) continue;
        auto& [first, count] = (*ranges)[parent->second];
        const auto position = static_cast<uint32_t>(i + 1);
        // A record stores only its first child and a count, so a gap cannot be expressed. With
        // children at positions 3 and 4 the range is {3, 2}, and the next child must be at 5; one
        // at 6 is refused.
        if (count > 0 && first + count != position) {
            *error = "the children of code " + std::to_string(records[i].parent) + " do not follow one another";
            return false;
        }
        if (count == 0) first = position;
        ++count;
    }
    return true;
}

void put_record(mapbuild_out_bytes& w, size_t at, const mapbuild_category& r, std::pair<uint32_t, uint32_t> children,
                std::vector<uint8_t>& names) {
    w.u32(at, r.code);
    w.u32(at + 4, r.parent);
    // 31 units and a zero fill the 64-byte name area exactly. A longer name is cut here, while the
    // GBK text is made from the whole name.
    const size_t n = std::min<size_t>(r.name.size(), 31);
    for (size_t i = 0; i < n; ++i) w.u16(at + 8 + 2 * i, r.name[i]);
    w.u8(at + 72, r.level);
    w.u16(at + 74, children.second);
    // A record without a centre gets all bits set in both words, so 0, 0 remains a usable
    // position.
    w.u32(at + 80, r.has_centre ? static_cast<uint32_t>(r.centre.x) : 0xFFFFFFFFu);
    w.u32(at + 84, r.has_centre ? static_cast<uint32_t>(r.centre.y) : 0xFFFFFFFFu);
    w.u16(at + 106, children.first);
    w.u16(at + 116, r.exclude1);
    w.u16(at + 118, r.exclude2);
    const std::string gbk = mapbuild_gbk_forms(r);
    const size_t inside = 2 * (n + 1);
    // The GBK text goes behind the UTF-16 name when both fit with their zeros. A name of two
    // Chinese characters takes 2 * (2 + 1) = 6 bytes, its GBK form 4 + 1, and 11 is within 64, so
    // the offset stored at byte 78 is 6, counted from the start of the name area.
    if (!r.gbk_outside && inside + gbk.size() + 1 <= k_name_area) {
        w.u16(at + 78, static_cast<uint32_t>(inside));
        std::copy(gbk.begin(), gbk.end(), w.b.begin() + static_cast<long>(at + 8 + inside));
        return;
    }
    // Byte 73 tells that the text lies outside the record; mapbuild_record_table looks at it to
    // find the offsets it still has to complete.
    w.u8(at + 73, 1);
    w.u32(at + 88, static_cast<uint32_t>(names.size()));  // completed by the caller
    w.u32(at + 92, static_cast<uint32_t>(gbk.size() + 1));
    names.insert(names.end(), gbk.begin(), gbk.end());
    names.push_back(0);
}

// Repeats the first point at the end of an open ring, so three corners become four points. An
// empty ring and one that is already closed come back unchanged.
std::vector<mapbuild_xy> closed(std::vector<mapbuild_xy> ring) {
    if (!ring.empty() && ring.front() != ring.back()) ring.push_back(ring.front());
    return ring;
}

bool put_boundaries(mapbuild_out_bytes& w, const std::vector<mapbuild_category>& records, std::string* error) {
    std::vector<size_t> order;
    for (size_t i = 0; i < records.size(); ++i)
        if (!records[i].rings.empty()) order.push_back(i);
    // Stable, so districts of the same level keep their record order.
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return records[a].level > records[b].level; });
    // The box table is reserved in one piece ahead of the blocks; each entry is filled once the
    // offset of its block is known.
    const size_t boxes = w.reserve(k_box * order.size());
    w.u32(44, static_cast<uint32_t>(boxes));
    w.u32(48, static_cast<uint32_t>(k_box * order.size()));
    for (size_t k = 0; k < order.size(); ++k) {
        const mapbuild_category& r = records[order[k]];
        if (r.rings.size() > k_max_rings) {
            *error = "district " + std::to_string(r.code) + " has more than 16 rings";
            return false;
        }
        size_t total = 0;
        for (const auto& ring : r.rings) total += closed(ring).size();
        const size_t size = k_block_head + 8 * total;
        // Counted with the closing points, (20480 - 40) / 8 = 2555 points fit. The test for an
        // empty first ring also protects the read of its first point below.
        if (size > MAPBUILD_BOUNDARY_MAX || r.rings[0].empty()) {
            *error = "the boundary of district " + std::to_string(r.code) + " is empty or over 20480 bytes";
            return false;
        }
        const size_t block = w.reserve(size);
        w.u16(block + 2, static_cast<uint32_t>(r.rings.size()));
        w.u32(block + 4, static_cast<uint32_t>(total));
        size_t at = block + k_block_head;
        mapbuild_xy lo = r.rings[0][0], hi = lo;
        for (size_t i = 0; i < r.rings.size(); ++i) {
            const auto ring = closed(r.rings[i]);
            w.u16(block + 8 + 2 * i, static_cast<uint32_t>(ring.size()));
            for (const auto& p : ring) {
                w.u32(at, static_cast<uint32_t>(p.x));
                w.u32(at + 4, static_cast<uint32_t>(p.y));
                at += 8;
                // Only the first ring sets the bounding box; later rings do not widen it.
                if (i > 0) continue;
                lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
                hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
            }
        }
        const size_t e = boxes + k_box * k;
        w.u32(e, r.code);
        w.u32(e + 4, static_cast<uint32_t>(lo.x));
        w.u32(e + 8, static_cast<uint32_t>(lo.y));
        w.u32(e + 12, static_cast<uint32_t>(hi.x));
        w.u32(e + 16, static_cast<uint32_t>(hi.y));
        w.u32(e + 20, static_cast<uint32_t>(block));
        w.u32(e + 24, static_cast<uint32_t>(size));
    }
    return true;
}

}  // namespace

// Joins the forms with tabs. An absent form adds no tab, so the text never holds an empty field
// for it.
std::string mapbuild_gbk_forms(const mapbuild_category& record) {
    std::string text = gbk_of(record.name);
    for (const std::string* form : {&record.initials, &record.pinyin})
        if (!form->empty()) text += "\t" + *form;
    return text;
}

bool mapbuild_record_table(const std::vector<mapbuild_category>& records, bool boundaries, std::vector<uint8_t>* out,
                           std::string* error) {
    if (records.size() > 32767) {
        *error = "more than 32767 records";
        return false;
    }
    std::vector<std::pair<uint32_t, uint32_t>> ranges;
    // Checked before out is cleared, so a wrong child order leaves the caller's bytes as they
    // were.
    if (!child_ranges(records, &ranges, error)) return false;
    out->clear();
    mapbuild_out_bytes w{*out};
    const auto n = static_cast<uint32_t>(records.size());
    w.reserve(k_header);
    const size_t codes = w.reserve(8 * n);
    // One record more than n, for the empty root. Position 0 can therefore stand for no parent or
    // child, and record i of the model is at position i + 1.
    const size_t array = w.reserve(k_record * (n + 1));
    w.u32(4, static_cast<uint32_t>(array));
    w.u16(8, n);
    w.u16(10, k_record);
    w.u32(12, static_cast<uint32_t>(codes));
    w.u32(16, 8 * n);
    std::map<uint32_t, uint32_t> by_code;
    for (uint32_t i = 0; i < n; ++i) by_code[records[i].code] = i + 1;
    size_t at = codes;
    // The map walks its keys in ascending order, which gives the code table its sorting.
    for (const auto& [code, position] : by_code) {
        w.u32(at, code);
        w.u32(at + 4, position);
        at += 8;
    }
    // The empty root at position 0: its GBK name is the empty text after its
    // empty UTF-16 name.
    w.u16(array + 78, 2);
    std::vector<uint8_t> names;
    for (uint32_t i = 0; i < n; ++i) put_record(w, array + k_record * (i + 1), records[i], ranges[i], names);
    // Taken while the records are the last thing in out, so that it is exactly where the names are
    // inserted below.
    const size_t names_at = out->size();
    w.u32(20, static_cast<uint32_t>(names_at));
    w.u32(24, static_cast<uint32_t>(names.size()));
    for (uint32_t i = 0; i < n; ++i) {
        const size_t rec = array + k_record * (i + 1);
        // put_record stored an offset within names; this makes it an offset in the file. With the
        // names at 572, a stored 10 becomes 582.
        if ((*out)[rec + 73]) w.u32(rec + 88, static_cast<uint32_t>(names_at) + gvm_get_u32(&(*out)[rec + 88]));
    }
    out->insert(out->end(), names.begin(), names.end());
    // The boxes and blocks go behind the names. Without boundaries, header words 44 and 48 are not
    // written.
    if (boundaries && !put_boundaries(w, records, error)) return false;
    return true;
}
