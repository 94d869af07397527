/*
 * Serialises a parcel's layers, records and extension into one little-endian block, and makes
 * sample sets and a demo model to feed the writer. mapbuild_data_set_bytes appends area after area
 * to one growing buffer; road, POI and object records are reserved early, kept in pending lists
 * and completed once their points and texts are placed. Layer and table offsets count from the
 * block's start, road names and POI details from the text area. The sample builders draw from one
 * sample_rng passed by reference, so an added draw changes the values after it.
 * mapbuild_complete_model files finished sample blocks by class and parcel.
 */
#include "tools/mapbuild/lib/data_set_builder.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "engine/mapdb/dataset/map_records.h"
#include "engine/mapdb/dataset/parcel_grid.h"
#include "engine/mapdb/map_keys.h"

namespace {

// ---- the builder's own little-endian writer -----------------------------

struct bytes_out {
    std::vector<uint8_t> b;
    size_t size() const { return b.size(); }
    // Adds n zero bytes and returns their offset. Callers keep offsets, not pointers, because
    // later growth may move the storage; fields they leave unwritten stay zero.
    size_t reserve(size_t n) {
        const size_t at = b.size();
        b.resize(at + n, 0);
        return at;
    }
    // Alignment counts from the start of the buffer; an aligned size adds nothing.
    void align(size_t a) {
        while (b.size() % a) b.push_back(0);
    }
    // The three setters overwrite bytes that must already be reserved; they do not grow the
    // buffer.
    void u8(size_t at, uint32_t v) { b[at] = static_cast<uint8_t>(v); }
    void u16(size_t at, uint32_t v) { gvm_put_u16(&b[at], v); }
    void u32(size_t at, uint32_t v) { gvm_put_u32(&b[at], v); }
    void append(const std::vector<uint8_t>& v) { b.insert(b.end(), v.begin(), v.end()); }
    // A zero-terminated UTF-16 text; returns where it starts.
    size_t text(const std::u16string& t) {
        // The extra unit is the terminator, already zeroed by reserve, so an empty text takes two
        // bytes.
        const size_t at = reserve(2 * (t.size() + 1));
        for (size_t i = 0; i < t.size(); ++i) u16(at + 2 * i, t[i]);
        return at;
    }
};

struct box {
    // Starts inverted, so the first point sets both corners.
    uint16_t x0 = 0xFFFF, y0 = 0xFFFF, x1 = 0, y1 = 0;
};

box box_of(const std::vector<mapbuild_spoint>& pts) {
    box b;
    for (const auto& p : pts) {
        b.x0 = std::min(b.x0, p.x);
        b.y0 = std::min(b.y0, p.y);
        b.x1 = std::max(b.x1, p.x);
        b.y1 = std::max(b.y1, p.y);
    }
    // Without points the inverted start would be left as the result.
    if (pts.empty()) b = box{0, 0, 0, 0};
    return b;
}

void put_box(bytes_out& o, size_t at, const box& b) {
    o.u16(at, b.x0);
    o.u16(at + 2, b.y0);
    o.u16(at + 4, b.x1);
    o.u16(at + 6, b.y1);
}

mapbuild_spoint first_point(const mapbuild_element& e) {
    return e.points.empty() ? mapbuild_spoint{0, 0} : e.points.front();
}

void write_line(bytes_out& o, const mapbuild_element& e) {
    const size_t n = e.points.size();
    // Four bytes of count and flags, eight of box, four per point: three points take 24 bytes, and
    // the extra part would be bytes 24 to 31.
    const size_t at = o.reserve(4 * (n + 3) + (e.has_extra ? 8 : 0));
    o.u16(at, static_cast<uint32_t>(n));
    // Low six bits say that 8 more bytes follow; byte 3 = 4 that they hold a 4-byte value.
    o.u16(at + 2, e.has_extra ? 0x0401u : 0u);
    put_box(o, at + 4, box_of(e.points));
    for (size_t i = 0; i < n; ++i) {
        o.u16(at + 12 + 4 * i, e.points[i].x);
        o.u16(at + 14 + 4 * i, e.points[i].y);
    }
    // The value is the second word of the extra eight bytes (byte 28 with three points); the first
    // word stays zero.
    if (e.has_extra) o.u32(at + 4 * (n + 4), e.extra);
}

void write_point(bytes_out& o, const mapbuild_element& e) {
    const size_t at = o.reserve(8);
    o.u32(at, e.code);
    o.u16(at + 4, first_point(e).x);
    o.u16(at + 6, first_point(e).y);
}

void write_named_point(bytes_out& o, const mapbuild_element& e) {
    // Length of what follows the 12-byte head: name, terminator and a 4-byte value. A three-unit
    // name gives 2 * 4 + 4 = 12, so the element takes 24 bytes and the value sits at byte 20.
    const size_t tail = 2 * (e.name.size() + 1) + 4;
    const size_t at = o.reserve(12 + tail);
    o.u32(at, e.code);
    o.u16(at + 4, first_point(e).x);
    o.u16(at + 6, first_point(e).y);
    o.u16(at + 8, static_cast<uint32_t>(tail));
    for (size_t i = 0; i < e.name.size(); ++i) o.u16(at + 12 + 2 * i, e.name[i]);
    o.u32(at + 12 + tail - 4, e.extra);
}

// Kinds with a fixed size ignore the length of raw; for the others raw itself sets the size.
size_t element_bytes(uint16_t kind, const mapbuild_element& e) {
    switch (kind) {
        case 3:
            return 8;
        case 6:
            return 16;
        case 11:
            return 40;
        case 5:
        case 12:
            return 24;
        default:
            return e.raw.size();
    }
}

void write_raw(bytes_out& o, uint16_t kind, const mapbuild_element& e) {
    const size_t at = o.reserve(element_bytes(kind, e));
    // Short raw data keeps the zero fill behind it and long data is cut: for kind 6, both 10 and
    // 20 raw bytes end up as 16.
    std::copy_n(e.raw.begin(), std::min(e.raw.size(), o.size() - at), o.b.begin() + static_cast<long>(at));
}

// The record is kept as a buffer offset, the element as a pointer into the caller's set, which
// must stay unchanged while the block is built.
struct pending_road {
    size_t record;  // where its 24 bytes are
    const mapbuild_element* e;
};

// The 40-byte record is reserved with its layer but filled in with the text area, because it
// stores the place and size of its detail text.
struct pending_poi {
    size_t record;
    const mapbuild_element* e;
};

// A point object (24 bytes): id word, position, word, two values, and the
// offset of its UTF-16 name from the start of the data set, placed with the
// texts (an empty name still gets its terminator, so the offset is always
// one the reader can follow).
struct pending_object {
    size_t record;
    const mapbuild_element* e;
};

// Leaves bytes 20 to 23 zero; the name's offset goes there once the text is placed.
void write_object(bytes_out& o, size_t at, const mapbuild_element& e) {
    o.u32(at, e.code);
    o.u32(at + 4, static_cast<uint32_t>(e.x));
    o.u32(at + 8, static_cast<uint32_t>(e.y));
    o.u32(at + 12, e.extra);
    o.u16(at + 16, e.value1);
    o.u16(at + 18, e.value2);
}

}  // namespace

// Scales each axis to 0 .. 0xFFFF in integers. One shift, taken from the longer side, serves both
// axes, while each axis has its own scale. For 450000 by 300000, 450000 / 65535 is about 6.87, and
// 11 is the first shift that lifts it to 9000 or more.
mapbuild_spoint mapbuild_store_point(int32_t x, int32_t y, int32_t min_x, int32_t min_y, int32_t max_x, int32_t max_y) {
    // Widened before subtracting, since the difference of two 32-bit values can overflow 32 bits.
    const int64_t w = int64_t{max_x} - min_x;
    const int64_t h = int64_t{max_y} - min_y;
    const double m = static_cast<double>(std::max(w, h)) / 65535.0;
    int32_t shift = 0;
    if (m < 9000.0) {
        shift = 1;
        while (m * std::ldexp(1.0, shift) < 9000.0) ++shift;
    }
    const auto store = [shift](int64_t v, int64_t lo, int64_t hi, int64_t size) -> uint16_t {
        // A point on or past the max edge gets 0xFFFF; the clamp below keeps points inside from
        // reaching that value.
        if (v >= hi) return 0xFFFF;
        const int64_t scale = (size << shift) / 65535;
        if (scale <= 0 || v <= lo) return 0;
        const int64_t s = ((v - lo) << shift) / scale;
        // The truncated scale makes quotients run slightly high. With size 450000 and shift 11 the
        // scale is 14062: offset 225000 gives 32769, and offset 449999 gives 65538, which is
        // clamped to 0xFFFE.
        return static_cast<uint16_t>(std::min<int64_t>(s, 0xFFFE));
    };
    return {store(x, min_x, max_x, w), store(y, min_y, max_y, h)};
}

std::vector<uint8_t> mapbuild_data_set_bytes(const mapbuild_data_set& set) {
    bytes_out o;
    // The header's area offsets, at 28 (records), 32 (points) and 36 (texts), are filled in as
    // those areas are placed and stay zero for an absent one.
    o.reserve(52);
    o.u32(4, static_cast<uint32_t>(set.min_x));
    o.u32(8, static_cast<uint32_t>(set.min_y));
    o.u32(12, static_cast<uint32_t>(set.max_x));
    o.u32(16, static_cast<uint32_t>(set.max_y));
    o.u32(48, set.stamp);
    // The extension directly follows the header, so the layer table starts at 52 without it and at
    // 128 with it.
    const size_t ext = set.extension ? o.reserve(76) : 0;
    o.u8(45, set.extension ? 1 : 0);

    const size_t layer_table = o.reserve(20 * set.layers.size());
    // The header stores the table's offset in 16 bits, and the check holds the table's end to that
    // range as well. Without an extension 3274 layers fit, ending at 52 + 20 * 3274 = 65532.
    if (layer_table + 20 * set.layers.size() > 0xFFFF) return {};
    o.u16(40, static_cast<uint32_t>(set.layers.size()));
    o.u16(46, static_cast<uint32_t>(layer_table));

    std::vector<pending_road> roads;
    std::vector<pending_poi> pois;
    std::vector<pending_object> objects;
    std::vector<size_t> first_road(set.layers.size(), 0);  // road number of each kind-5 layer's first road
    // The kind-5 layers in record-table order: the others first.
    std::vector<size_t> road_layers;
    for (const bool last : {false, true})
        for (size_t li = 0; li < set.layers.size(); ++li)
            if (set.layers[li].kind == 5 && set.layers[li].roads_last == last) road_layers.push_back(li);
    size_t road_count = 0;
    // Numbers start at 1 because record 0 is blank. If the first layer has 2 roads and is marked
    // roads_last, and the second has 3, the second starts at 1 and the first at 4.
    for (const size_t li : road_layers) {
        first_road[li] = road_count + 1;  // placed with the road table below
        road_count += set.layers[li].elements.size();
    }
    for (size_t li = 0; li < set.layers.size(); ++li) {
        const mapbuild_layer& l = set.layers[li];
        const size_t rec = layer_table + 20 * li;
        o.u32(rec, l.id);
        o.u16(rec + 4, l.kind);
        o.u16(rec + 6, static_cast<uint16_t>(l.value));
        o.u32(rec + 8, static_cast<uint32_t>(l.elements.size()));
        o.u32(rec + 12, l.value2);
        // Bytes 16 to 19 of this entry wait for the record table, and stay zero when the set has
        // no road at all.
        if (l.kind == 5) continue;
        o.align(4);
        // Taken after the padding, so it points at the first element. Elements inside a layer
        // follow each other without padding.
        o.u32(rec + 16, static_cast<uint32_t>(o.size()));
        for (const auto& e : l.elements) {
            switch (l.kind) {
                case 1:
                case 2:
                    write_line(o, e);
                    break;
                case 3:
                    write_point(o, e);
                    break;
                case 4:
                    write_named_point(o, e);
                    break;
                case 11:
                    pois.push_back({o.reserve(40), &e});
                    break;
                case 12:
                    // An element given as raw bytes is cut or padded to 24 bytes and does not join
                    // the pending objects, so its name is not written.
                    if (!e.raw.empty()) {
                        write_raw(o, l.kind, e);
                        break;
                    }
                    objects.push_back({o.reserve(24), &e});
                    write_object(o, objects.back().record, e);
                    break;
                default:
                    write_raw(o, l.kind, e);
                    break;
            }
        }
    }

    // Record table: the roads, or the given records.
    o.align(4);
    const size_t table = o.size();
    // Roads take precedence: a set that has any does not get its given records written.
    if (road_count > 0) {
        // The blank record 0, which makes the road number times 24 its offset in the table.
        o.reserve(24);
        for (const size_t li : road_layers) {
            const mapbuild_layer& l = set.layers[li];
            const size_t rec = layer_table + 20 * li;
            // A layer without roads still gets an offset here: that of the next number in line,
            // which may be the end of the table.
            o.u32(rec + 16, static_cast<uint32_t>(table + 24 * first_road[li]));
            // The order of this list also fixes the order in which points and road texts are laid
            // down later.
            for (const auto& e : l.elements) roads.push_back({o.reserve(24), &e});
        }
        o.u32(28, static_cast<uint32_t>(table));
        o.u16(42, static_cast<uint32_t>(road_count));
    } else if (!set.records.empty()) {
        o.append(set.records);
        o.u32(28, static_cast<uint32_t>(table));
        // The count comes from the set because the bytes may also hold record 0 and data appended
        // after the records.
        o.u16(42, static_cast<uint16_t>(set.record_count));
    }

    if (set.extension) {
        for (size_t t = 0; t < 7; ++t) {
            // An empty table keeps offset 0, which cannot be mistaken for a real one because the
            // header lies there.
            if (set.ext_tables[t].empty()) continue;
            o.align(4);
            o.u32(ext + 4 * t, static_cast<uint32_t>(o.size()));
            o.append(set.ext_tables[t]);
        }
        o.u16(ext + 28, static_cast<uint16_t>(set.ext_count));
        o.u16(ext + 30, set.node_count);
        for (size_t i = 0; i < 4; ++i) {
            o.u16(ext + 32 + 2 * i, set.ext_values[i]);
            o.u16(ext + 40 + 2 * i, set.ext40[i]);
            o.u32(ext + 48 + 4 * i, set.neighbour[i]);
            o.u8(ext + 64 + i, set.side_split[i]);
            o.u16(ext + 68 + 2 * i, set.split_start[i]);
        }
    }

    // Point area: the roads' points, two u16 units each.
    o.align(4);
    const size_t points = o.size();
    size_t units = 0;
    for (const auto& r : roads) {
        // The start counts u16 units, not points or bytes: after a first road of four points, the
        // second starts at 8. A road without points stores the running count.
        o.u32(r.record + 16, static_cast<uint32_t>(units));
        for (const auto& p : r.e->points) {
            const size_t at = o.reserve(4);
            o.u16(at, p.x);
            o.u16(at + 2, p.y);
            units += 2;
        }
    }
    if (units > 0) o.u32(32, static_cast<uint32_t>(points));

    // Text area: road names and attribute texts, POI detail texts.
    o.align(4);
    // Base of the road name, attribute and POI detail offsets.
    const size_t texts = o.size();
    // No text starts at offset 0 of the area, where a POI's detail offset
    // would read as none.
    bool any_text = !set.text_bytes.empty();
    if (any_text)
        o.append(set.text_bytes);
    else
        o.reserve(4);
    // When the roads' texts would not fit the 15-bit name offsets, each text
    // is stored once and shared by every record that carries it: a city's
    // streets cut at each junction repeat their names in hundreds of
    // records.  Sets that fit keep a text per record.
    size_t text_bytes = 4 + set.text_bytes.size();
    for (const auto& r : roads) {
        if (!r.e->name.empty()) text_bytes += 2 * (r.e->name.size() + 1);
        if (!r.e->attr_text.empty()) text_bytes += 2 * (r.e->attr_text.size() + 1);
    }
    const bool share = text_bytes > 0x7FFF;
    std::map<std::u16string, size_t> stored;
    const auto shared_text = [&](const std::u16string& t) {
        if (!share) return o.text(t);
        // The entry goes in with a dummy 0 that a new text replaces by its real offset. Names and
        // attribute texts use the same map, so equal strings share one copy.
        const auto [it, fresh] = stored.emplace(t, 0);
        if (fresh) it->second = o.text(t);
        return it->second;
    };
    // Road texts go ahead of POI and object texts because their offsets have 16-bit fields; the
    // others have 32 bits and can lie further out.
    for (const auto& r : roads) {
        const mapbuild_element& e = *r.e;
        o.u16(r.record, static_cast<uint16_t>(e.attr_index));
        o.u16(r.record + 2, static_cast<uint32_t>(e.points.size()));
        put_box(o, r.record + 4, box_of(e.points));
        o.u32(r.record + 12, e.flags);
        // 0xFFFF in the record marks a missing text.
        size_t name = 0xFFFF;
        size_t attr = 0xFFFF;
        if (!e.name.empty()) name = shared_text(e.name) - texts;
        if (!e.attr_text.empty()) attr = shared_text(e.attr_text) - texts;
        // Attribute offsets may go up to 0xFFFE, since 0xFFFF means none. Unshared texts stay
        // within the limit by the size test above, so this is reached when even the shared ones
        // take too much room; the whole set is then given up.
        if ((name != 0xFFFF && name > 0x7FFF) || (attr != 0xFFFF && attr >= 0xFFFF)) return {};
        o.u16(r.record + 20, static_cast<uint32_t>(name));
        o.u16(r.record + 22, static_cast<uint32_t>(attr));
        any_text = any_text || name != 0xFFFF || attr != 0xFFFF;
    }
    // Builds one detail text per POI, then fills its reserved record. A three-unit name takes 8
    // bytes, a 12-character phone 13 at offset 8, a seven-unit address 16 at offset 21 and the
    // item 4 at offset 37; one padding byte makes 42.
    for (const auto& p : pois) {
        const mapbuild_element& e = *p.e;
        const size_t detail = o.size();
        o.text(e.name);
        const size_t name_size = o.size() - detail;
        // An absent name gets no terminator either, so size 0 tells it from a stored one.
        const size_t gbk = e.gbk_name.empty() ? 0 : e.gbk_name.size() + 1;
        const size_t gbk_at = o.reserve(gbk);
        for (size_t i = 0; i < e.gbk_name.size(); ++i) o.u8(gbk_at + i, static_cast<uint8_t>(e.gbk_name[i]));
        const size_t phone = o.reserve(e.phone.size() + 1);
        for (size_t i = 0; i < e.phone.size(); ++i) o.u8(phone + i, static_cast<uint8_t>(e.phone[i]));
        const size_t address = o.text(e.address);
        const size_t address_size = o.size() - address;
        if (e.has_item) o.u32(o.reserve(4), e.extra);
        // The extra entry, then the extra texts it points at (offsets in the detail text).
        const bool has_extra = !e.extra1.empty() || !e.extra2.empty();
        if (has_extra) {
            // Reserved ahead of its texts and filled as they are placed. A missing text leaves its
            // pair zero, and offset 0 belongs to the POI's name, so it cannot stand for an extra
            // text.
            const size_t entry = o.reserve(20);
            if (!e.extra1.empty()) {
                const size_t at = o.text(e.extra1);
                o.u16(entry, static_cast<uint32_t>(at - detail));
                o.u16(entry + 2, static_cast<uint32_t>(o.size() - at));
            }
            if (!e.extra2.empty()) {
                const size_t at = o.text(e.extra2);
                o.u16(entry + 4, static_cast<uint32_t>(at - detail));
                o.u16(entry + 6, static_cast<uint32_t>(o.size() - at));
            }
        }
        // Comes before the size is taken, so the padding counts as part of this detail and the
        // next one starts at an even offset.
        o.align(2);
        o.u32(p.record, e.code);
        o.u32(p.record + 4, static_cast<uint32_t>(e.x));
        o.u32(p.record + 8, static_cast<uint32_t>(e.y));
        o.u32(p.record + 12, e.district);
        o.u32(p.record + 16, static_cast<uint32_t>(detail - texts));
        o.u32(p.record + 20, static_cast<uint32_t>(o.size() - detail));
        o.u16(p.record + 24, 0);
        o.u16(p.record + 28, static_cast<uint32_t>(phone - detail));
        o.u16(p.record + 30, static_cast<uint32_t>(address - detail));
        // One byte holds the size with its terminator, so names of up to 126 units (254 bytes)
        // fit.
        o.u8(p.record + 32, static_cast<uint32_t>(name_size));
        o.u8(p.record + 33, static_cast<uint32_t>(e.phone.size() + 1));
        o.u16(p.record + 34, static_cast<uint32_t>(gbk));
        // The low 16 bits hold the address size, which must stay below 65536 to keep clear of the
        // flags above it. A 16-byte address with an item and no extra texts gives 0x00400010.
        o.u32(p.record + 36, static_cast<uint32_t>(address_size) | (e.has_item ? 4u << 20 : 0u) |
                                 (has_extra ? 1u << 16 : 0u) | (e.extra2.empty() ? 0u : 1u << 24) |
                                 (e.extra1.empty() ? 0u : 1u << 25));
        any_text = true;
    }
    for (const auto& p : objects) {
        o.u32(p.record + 20, static_cast<uint32_t>(o.text(p.e->name)));
        any_text = true;
    }
    // With no text placed, the four filler bytes are taken off again and the header's text offset
    // stays 0.
    if (any_text)
        o.u32(36, static_cast<uint32_t>(texts));
    else
        o.b.resize(texts);
    o.align(4);
    return o.b;
}

namespace {

// Xor shifts and odd multipliers can each be undone modulo 2^32, so different inputs give
// different outputs.
uint32_t mix(uint32_t a) {
    a ^= a >> 16;
    a *= 0x7FEB352Du;
    a ^= a >> 15;
    a *= 0x846CA68Bu;
    a ^= a >> 16;
    return a;
}

struct sample_rng {
    uint32_t s;
    // The last output is the next state. The added constant matters for state 0, which mix alone
    // would map to 0 again.
    uint32_t next() {
        s = mix(s + 0x9E3779B9u);
        return s;
    }
    // The remainder runs from 0 to 0xFFFE, leaving the max-edge value 0xFFFF to points set by
    // hand.
    uint16_t coord() { return static_cast<uint16_t>(next() % 0xFFFF); }
    std::vector<mapbuild_spoint> points(size_t n) {
        std::vector<mapbuild_spoint> v;
        // Braces evaluate left to right, so x is drawn before y.
        for (size_t i = 0; i < n; ++i) v.push_back({coord(), coord()});
        return v;
    }
};

mapbuild_element line(std::vector<mapbuild_spoint> pts, bool extra, uint32_t value) {
    mapbuild_element e;
    e.points = std::move(pts);
    e.has_extra = extra;
    e.extra = value;
    return e;
}

mapbuild_element point(uint32_t code, mapbuild_spoint at, std::u16string name = {}, uint32_t extra = 0) {
    mapbuild_element e;
    e.code = code;
    e.points = {at};
    e.name = std::move(name);
    e.extra = extra;
    return e;
}

mapbuild_element road(sample_rng& r, size_t n, std::u16string name, std::u16string attr, int16_t index) {
    mapbuild_element e;
    e.points = r.points(n);
    e.name = std::move(name);
    e.attr_text = std::move(attr);
    e.attr_index = index;
    e.flags = r.next() & 0x0FFF;
    return e;
}

mapbuild_element poi(sample_rng& r, const mapbuild_data_set& d, uint32_t code, std::u16string name, std::string phone,
                     std::u16string address, bool item) {
    mapbuild_element e;
    e.code = code;
    // The remainder stays below the width, so the max edge is excluded; max must be greater than
    // min on both axes.
    e.x = d.min_x + static_cast<int32_t>(r.next() % static_cast<uint32_t>(d.max_x - d.min_x));
    e.y = d.min_y + static_cast<int32_t>(r.next() % static_cast<uint32_t>(d.max_y - d.min_y));
    e.district = 110101;
    e.name = std::move(name);
    e.phone = std::move(phone);
    e.address = std::move(address);
    e.has_item = item;
    // The value is drawn just for a POI with an item, so switching the item on or off changes the
    // draws that follow.
    e.extra = item ? 0x5EED0000u | (r.next() & 0xFFFF) : 0;
    return e;
}

// Records 0 .. count of `size` bytes each, filled by fn(record index, bytes).
template <typename Fn>
std::vector<uint8_t> table(int32_t count, size_t size, Fn fn) {
    // Holds one record more than counted: record 0 stays zero, and fn sees numbers from 1 up.
    std::vector<uint8_t> t(size * static_cast<size_t>(count + 1), 0);
    for (int32_t k = 1; k <= count; ++k) fn(k, &t[size * static_cast<size_t>(k)]);
    return t;
}

void background(mapbuild_data_set& d, sample_rng& r, int32_t kind) {
    // The kind goes into the layer id, so the two background sets of a parcel carry areas 100 and
    // 101.
    mapbuild_layer areas{static_cast<uint32_t>(100 + kind), 2, 3, 0, {}};
    areas.elements = {line(r.points(4), true, 0xA000u + r.next() % 1000), line(r.points(3), false, 0)};
    mapbuild_layer lines{200, 1, 1, 7, {}};
    // The first line runs from corner to corner, so its box covers the whole stored range.
    lines.elements = {line({{0, 0}, {0xFFFF, 0xFFFF}}, false, 0), line(r.points(5), false, 0),
                      line(r.points(3), true, 0xB000u + r.next() % 1000)};
    mapbuild_layer points{300, 3, 0, 0, {}};
    points.elements = {point(7, {r.coord(), r.coord()}), point(8, {0xFFFE, 1})};
    mapbuild_layer named{400, 4, 0, 0, {}};
    named.elements = {point(21, {r.coord(), r.coord()}, u"天安门", 4242), point(22, {10, 20}, u"Gate 2", 4343)};
    d.layers = {areas, lines, points, named};
}

void road_geometry(mapbuild_data_set& d, sample_rng& r) {
    mapbuild_layer main{1, 5, 2, 0, {}};
    // Together the two filled layers cover roads with both texts, with neither and with a name
    // alone.
    main.elements = {road(r, 4, u"长安街", u"RouteNo=[G4]BranchNo=[1a2]", 1), road(r, 2, u"", u"", 2),
                     road(r, 3, u"Ring Road 2", u"RouteNo=[S12]", 3)};
    mapbuild_layer minor{2, 5, 4, 0, {}};
    minor.elements = {road(r, 5, u"胡同", u"BranchNo=[]", 4), road(r, 2, u"Lane", u"", 5)};
    // Stands behind five roads, so its first road number is 6 and its offset is the end of the
    // record table.
    mapbuild_layer empty{3, 5, 0, 0, {}};
    d.layers = {main, minor, empty};
}

// Adds no layers: the content lies in the extension tables, whose records count from 1, and in
// text_bytes.
void network(mapbuild_data_set& d, uint32_t parcel, sample_rng& r) {
    d.extension = true;
    const int32_t links = 4;
    const int32_t nodes = 3;
    d.ext_count = links;
    d.node_count = nodes;
    d.ext_tables[0] = table(links, 12, [&](int32_t k, uint8_t* p) {
        gvm_put_u32(p, (static_cast<uint32_t>(k) << 17) | (r.next() & 0x3FF));
        gvm_put_u32(p + 4, (50u + r.next() % 500) << 5);
        gvm_put_u32(p + 8, static_cast<uint32_t>(k % 3));
    });
    d.ext_tables[1] = table(nodes, 16, [&](int32_t k, uint8_t* p) {
        gvm_put_u32(p, static_cast<uint32_t>(d.min_x + k * 100));
        gvm_put_u32(p + 4, static_cast<uint32_t>(d.min_y + k * 50));
        gvm_put_u32(p + 8, static_cast<uint32_t>(k) << 17);
    });
    d.ext_tables[2] = table(2, 8, [&](int32_t k, uint8_t* p) { gvm_put_u16(p, static_cast<uint32_t>(k)); });
    d.ext_tables[5] = table(nodes, 2, [&](int32_t k, uint8_t* p) { gvm_put_u16(p, static_cast<uint32_t>(k)); });
    d.ext_tables[6] = table(2, 8, [&](int32_t k, uint8_t* p) {
        gvm_put_u32(p, static_cast<uint32_t>(k));
        gvm_put_u32(p + 4, parcel + 1);
    });
    for (int32_t side = 0; side < 4; ++side) {
        // Asks the grid for directions 0, 2, 4 and 6, one for each side.
        const int32_t neighbour = gvm_mdb_grid_neighbour(parcel, 2 * side);
        d.neighbour[static_cast<size_t>(side)] = static_cast<uint32_t>(neighbour);
        d.ext40[static_cast<size_t>(side)] = static_cast<uint16_t>(side + 1);
    }
    d.side_split = {0, 1, 0, 0};
    d.split_start = {0, 1, 0, 0};
    d.ext_values = {2, 3, 0, 5};
    // Node 2 is named (the node-text table of map_keys.h).
    d.ext_tables[GVM_NODE_TEXT_TABLE] =
        table(nodes, 4, [](int32_t k, uint8_t* p) { gvm_put_u32(p, k == 2 ? 4u : 0u); });
    // These four bytes keep offset 0 free and put the text at offset 4, the value stored for node
    // 2. Units go in low byte first, as in bytes_out.
    d.text_bytes = {0, 0, 0, 0};
    for (const char16_t c : std::u16string(u"收费站")) {
        d.text_bytes.push_back(static_cast<uint8_t>(c & 0xFF));
        d.text_bytes.push_back(static_cast<uint8_t>(c >> 8));
    }
    d.text_bytes.insert(d.text_bytes.end(), {0, 0});
}

void topology(mapbuild_data_set& d, sample_rng& r) {
    d.extension = true;
    const int32_t count = 4;
    d.ext_count = count;
    d.ext_tables[0] = table(count, 24, [&](int32_t k, uint8_t* p) {
        gvm_put_u16(p, static_cast<uint32_t>(k));
        gvm_put_u16(p + 8, static_cast<uint32_t>(k));       // level-2 link number
        // Link 1 refers to record 1 of table 4 below; the others store 0, the blank record.
        gvm_put_u16(p + 10, k == 1 ? 1u : 0u);              // link detail index
        gvm_put_u16(p + 12, static_cast<uint32_t>(k + 1));  // level-4 link number
        gvm_put_u16(p + 14, static_cast<uint32_t>(k + 2));  // level-5 link number
        gvm_put_u32(p + 16, (k == 1 ? 0x9000u : 0u) | (r.next() & 0xFF));
    });
    // Link 1's sign text follows the records (offset 4 of the topology text area).
    std::vector<uint8_t>& t = d.ext_tables[0];
    // The records end at byte 24 * 5 = 120, so after these four zero bytes the text starts at byte
    // 124 of the table. Anything put in between would shift its offset.
    t.insert(t.end(), {0, 0, 0, 0});
    for (const char16_t c : std::u16string(u"G4(北京,广州);北京*广州")) {
        t.push_back(static_cast<uint8_t>(c & 0xFF));
        t.push_back(static_cast<uint8_t>(c >> 8));
    }
    t.insert(t.end(), {0, 0});
    d.ext_tables[4] = table(1, 16, [](int32_t, uint8_t* p) {
        // The text's offset 4 is stored shifted up by eight bits, as 0x400.
        gvm_put_u32(p, 4u << 8);
        gvm_put_u16(p + 8, 77);
    });
    d.ext_values = {0, 0, 9, 0};
}

void pois(mapbuild_data_set& d, sample_rng& r) {
    mapbuild_layer food{1, 11, 0, 0, {}};
    // The second POI has an empty phone and address, which still cost a terminator each: one byte
    // and two.
    food.elements = {poi(r, d, 1, u"全聚德", "010-65112418", u"前门大街32号", true),
                     poi(r, d, 101, u"Noodle Bar", "", u"", false)};
    mapbuild_layer hotels{2, 11, 0, 0, {}};
    hotels.elements = {poi(r, d, 2, u"北京饭店", "010-65137766", u"东长安街33号", false)};
    d.layers = {food, hotels};
}

}  // namespace

std::vector<uint8_t> mapbuild_link_map(const std::vector<uint32_t>& new_numbers) {
    // Old links count from 1, and word 0 counts itself too: {7, 9} becomes the words 3, 7, 9. An
    // empty list gives the single word 1.
    std::vector<uint8_t> m(4 * (new_numbers.size() + 1), 0);
    gvm_put_u32(m.data(), static_cast<uint32_t>(new_numbers.size() + 1));
    for (size_t v = 0; v < new_numbers.size(); ++v) gvm_put_u32(&m[4 * (v + 1)], new_numbers[v]);
    return m;
}

mapbuild_data_set mapbuild_sample_data_set(uint32_t parcel, int32_t kind, uint32_t seed) {
    mapbuild_data_set d;
    gvm_mdb_grid_parcel_rect(parcel, &d.min_x, &d.min_y, &d.max_x, &d.max_y);
    // Parcel, seed and kind all enter the start state, the kind in the top byte, so the sets of
    // one parcel start from different states.
    sample_rng r{mix(parcel ^ (seed * 0x85EBCA6Bu) ^ static_cast<uint32_t>(kind << 24))};
    switch (kind) {
        case 0:
        case 1:
            background(d, r, kind);
            break;
        case 2:
            road_geometry(d, r);
            break;
        case 3:
            network(d, parcel, r);
            break;
        case 4:
            d.record_count = 3;
            // Record k stores k - 1, the zero-based place of its entry among the three 8-byte
            // entries appended behind the table.
            d.records = table(3, 8, [&](int32_t k, uint8_t* p) {
                gvm_put_u32(p, static_cast<uint32_t>(k - 1));
                gvm_put_u32(p + 4, 1);
            });
            for (int32_t k = 0; k < 3; ++k) {
                std::vector<uint8_t> entry(8, 0);
                gvm_put_u32(entry.data(), r.next() & 0x7FFF);
                gvm_put_u32(entry.data() + 4, parcel);
                d.records.insert(d.records.end(), entry.begin(), entry.end());
            }
            break;
        case 5:
            topology(d, r);
            break;
        case 6:
            pois(d, r);
            break;
        case 7:
            d.record_count = 2;
            // The second and third words are the start and length of a record's data: 0 and 16,
            // then 16 and 16, within the 32 bytes appended behind the table.
            d.records = table(2, 16, [&](int32_t k, uint8_t* p) {
                gvm_put_u32(p, 1000u + static_cast<uint32_t>(k));
                gvm_put_u32(p + 4, static_cast<uint32_t>(16 * (k - 1)));
                gvm_put_u32(p + 8, 16);
            });
            for (int32_t i = 0; i < 32; ++i) d.records.push_back(static_cast<uint8_t>(r.next()));
            break;
        case 8: {
            mapbuild_layer objects{500, 3, 0, 0, {}};
            objects.elements = {point(31, {r.coord(), r.coord()}), point(32, {r.coord(), r.coord()}),
                                point(33, {0xFFFF, 0})};
            // Typed point objects, at full map positions inside the parcel.
            mapbuild_layer typed{501, 12, 0, 0, {}};
            for (uint32_t k = 0; k < 3; ++k) {
                mapbuild_element e;
                e.code = 0x01000000u | k;
                // The + 1 lets a position fall on the max edge, which poi() leaves out.
                e.x = d.min_x + static_cast<int32_t>(r.next() % static_cast<uint32_t>(d.max_x - d.min_x + 1));
                e.y = d.min_y + static_cast<int32_t>(r.next() % static_cast<uint32_t>(d.max_y - d.min_y + 1));
                e.extra = r.next();
                e.value1 = static_cast<uint16_t>(r.next() % 360);
                e.value2 = static_cast<uint16_t>(60 + 10 * k);
                // The middle object has no name, which covers the case of a lone terminator in the
                // text area.
                e.name = k == 1 ? u"" : u"测速摄像头";
                typed.elements.push_back(std::move(e));
            }
            d.layers = {objects, typed};
            break;
        }
        // An unknown kind returns a set that has its rectangle and nothing else.
        default:
            break;
    }
    return d;
}

mapbuild_model mapbuild_complete_model(int32_t extra_parcels, int32_t extra_bytes) {
    mapbuild_model m = mapbuild_demo_model();
    // Keeps the demo model's classes but replaces their parcels. The code below indexes classes 0
    // to 4, so the demo model must have at least five.
    for (auto& c : m.classes) c.parcels.clear();
    const int32_t x = m.default_x;
    const int32_t y = m.default_y;
    const auto id = [](int32_t level, int32_t px, int32_t py) {
        return static_cast<uint32_t>(gvm_mdb_grid_parcel_id(level, px, py));
    };
    const auto set = [](uint32_t parcel, int32_t kind) {
        return mapbuild_data_set_bytes(mapbuild_sample_data_set(parcel, kind, 1));
    };
    for (int32_t level = 2; level <= 7; ++level) {
        const uint32_t p = id(level, x, y);
        m.classes[0].parcels[p] = {set(p, 0), set(p, 1)};
        // The third set is link topology (kind 5) on level 2 and a kind 4 record set on the levels
        // above.
        m.classes[1].parcels[p] = {set(p, 2), set(p, 3), level == 2 ? set(p, 5) : set(p, 4)};
        m.classes[2].parcels[p] = {set(p, 6)};
    }
    const uint32_t centre = id(2, x, y);
    m.classes[3].parcels[centre] = {set(centre, 8)};
    m.classes[4].parcels[centre] = {set(centre, 7)};
    // The level-2 cell east of the centre is split into level-1 cells for
    // roads and POIs; its background stays whole.
    int32_t ex0 = 0, ey0 = 0;
    const uint32_t east = id(2, x + 450000, y);
    gvm_mdb_grid_parcel_rect(east, &ex0, &ey0, nullptr, nullptr);
    m.classes[0].parcels[east] = {set(east, 0), set(east, 1)};
    // The empty third set holds its position in the list; the topology goes into the level-1 cells
    // below.
    m.classes[1].parcels[east] = {set(east, 2), set(east, 3), {}};
    m.classes[2].parcels[east] = {{}};
    // Picks three of the sixteen cells on the diagonal: i % 4 is the column and i / 4 the row, so
    // 0, 5 and 15 give (0, 0), (1, 1) and (3, 3). The steps are a quarter of the 450000 by 300000
    // cell.
    for (int32_t i : {0, 5, 15}) {
        const uint32_t l1 = id(1, ex0 + (i % 4) * 112500, ey0 + (i / 4) * 75000);
        m.classes[1].parcels[l1] = {set(l1, 2), set(l1, 3), set(l1, 5)};
        m.classes[2].parcels[l1] = {set(l1, 6)};
    }
    for (int32_t k = 0; k < extra_parcels; ++k) {
        // Fills rows of 40 cells starting two cells east of the centre, which leaves the split
        // cell alone. For k = 41 the point is three cells east and one row further in y.
        const uint32_t p = id(2, x + 450000 * (2 + k % 40), y + 300000 * (k / 40));
        mapbuild_data_set big = mapbuild_sample_data_set(p, 0, 1);
        mapbuild_layer filler{600, 6, 0, 0, {}};
        // Whole 16-byte elements are added, so 1000 extra bytes give 62 elements or 992 bytes;
        // below 16 the filler layer is left out.
        for (int32_t b = 0; b < extra_bytes / 16; ++b) {
            mapbuild_element e;
            e.raw.assign(16, static_cast<uint8_t>(p + static_cast<uint32_t>(b)));
            filler.elements.push_back(e);
        }
        if (!filler.elements.empty()) big.layers.push_back(filler);
        m.classes[0].parcels[p] = {mapbuild_data_set_bytes(big), set(p, 1)};
    }
    return m;
}
