/*
 * Converts a loaded data set in place by walking it from the header outward. The header gives the
 * layer table, each layer gives its first element and kind, and each element returns its size so
 * that the next one can be found. The side tables follow, picked by the header's content value and
 * located through the header or the extension. Each step reads fields converted by an earlier one,
 * so the order matters. Swapping twice restores the old order, so each byte range must be
 * converted just once.
 */
#include <vector>

#include "engine/mapdb/dataset/map_records.h"
#include "engine/mapdb/map_keys.h"

// Byte-order conversion of a parcel data set.  Counts and offsets are read
// after their own record has been converted, i.e. in host order.

namespace {

// Bounds-checked view of the caller's bytes. It owns nothing, and at() does no check of its own,
// so a range must have passed fits or record first.
class converter {
  public:
    converter(uint8_t* data, int32_t size) : d_(data), size_(size) {}

    // Offsets and lengths are widened to 64 bits, so the sum of two values read from 32-bit fields
    // cannot wrap round and pass the test.
    bool fits(int64_t offset, int64_t length) const { return offset >= 0 && length >= 0 && offset + length <= size_; }

    // Converts one record of the given widths at offset when it fits.
    bool record(int64_t offset, std::span<const uint8_t> widths) {
        int64_t length = 0;
        for (uint8_t w : widths) length += w;
        // The whole record is tested before its first field is swapped, so a record cut off by the
        // end of the data stays untouched.
        if (!fits(offset, length)) return false;
        gvm_mdb_swap_fields(d_ + offset, widths);
        return true;
    }

    // Each word is tested by itself: a count that runs past the end converts the words that fit
    // and stops there.
    void words16(int64_t offset, int64_t count) {
        for (int64_t i = 0; i < count && fits(offset + 2 * i, 2); ++i) gvm_sys_swap16(d_ + offset + 2 * i);
    }

    void words32(int64_t offset, int64_t count) {
        for (int64_t i = 0; i < count && fits(offset + 4 * i, 4); ++i) gvm_sys_swap32(d_ + offset + 4 * i);
    }

    uint8_t* at(int64_t offset) const { return d_ + offset; }

  private:
    uint8_t* d_;
    int32_t size_;
};

// Each array lists the field widths of one record in file order, and their sum is the record's
// length. k_layer adds up to 4+2+2+4+4+4 = 20, the step used between layers.
constexpr uint8_t k_header[] = {4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 2, 2, 1, 1, 2, 4};
constexpr uint8_t k_extension[] = {4, 4, 4, 4, 4, 4, 4, 2, 2, 2, 2, 2, 2, 2, 2,
                                   2, 2, 4, 4, 4, 4, 1, 1, 1, 1, 2, 2, 2, 2};
constexpr uint8_t k_layer[] = {4, 2, 2, 4, 4, 4};
constexpr uint8_t k_kind3[] = {4, 2, 2};
constexpr uint8_t k_kind4_head[] = {4, 2, 2, 2, 1, 1};
constexpr uint8_t k_kind5[] = {2, 2, 2, 2, 2, 2, 4, 4, 2, 2};
constexpr uint8_t k_kind6[] = {4, 4, 2, 2, 2, 2};
constexpr uint8_t k_kind10[] = {4, 1, 1, 2, 4, 4};
constexpr uint8_t k_kind11[] = {4, 4, 4, 4, 4, 4, 2, 2, 2, 2, 1, 1, 2, 2, 2};
constexpr uint8_t k_kind12[] = {4, 4, 4, 4, 2, 2, 4};
constexpr uint8_t k_connection[] = {2, 2, 2, 2};
constexpr uint8_t k_fourth[] = {2, 2, 4};
constexpr uint8_t k_split_border[] = {2, 2, 4};
constexpr uint8_t k_head[] = {4, 4};
constexpr uint8_t k_expansion[] = {2, 1, 1, 4};
constexpr uint8_t k_topology[] = {2, 2, 2, 2, 2, 2, 2, 2, 2, 1, 1, 4};
constexpr uint8_t k_detail[] = {2, 2, 2, 2, 2, 2, 2, 2};
static_assert(sizeof(k_extension) == 29);

// One element; returns its size, or 0 when the layer's conversion ends.
int64_t element(converter& c, int64_t at, uint16_t kind, int64_t* points) {
    switch (kind) {
        case 1:
        case 2: {
            if (!c.record(at, std::array<uint8_t, 6>{2, 2, 2, 2, 2, 2})) return 0;
            // The body is n pairs of 16-bit words, followed by two 32-bit words if any of the low
            // six bits of the second field is set. With n = 3 and a trailer the element takes 12 +
            // 12 + 8 = 32 bytes.
            const int64_t n = gvm_get_u16(c.at(at));
            const bool trailer = (gvm_get_u16(c.at(at + 2)) & 0x3F) != 0;
            if (!c.fits(at, 12 + 4 * n + (trailer ? 8 : 0))) return 0;
            c.words16(at + 12, 2 * n);
            if (trailer) c.words32(at + 12 + 4 * n, 2);
            return 12 + 4 * n + (trailer ? 8 : 0);
        }
        case 3:
            return c.record(at, k_kind3) ? 8 : 0;
        case 4: {
            if (!c.record(at, k_kind4_head)) return 0;
            // The length covers what follows the 12-byte head: 16-bit words, then one 32-bit value
            // in the last four bytes. Length 10 gives three words at +12, the value at +18 and a
            // size of 22. Less than 4 leaves no room for that value and ends the layer.
            const int64_t length = gvm_get_i16(c.at(at + 8));
            if (length < 4 || !c.fits(at, 12 + length)) return 0;
            c.words16(at + 12, (length - 4) / 2);
            c.words32(at + 8 + length, 1);
            return 12 + length;
        }
        case 5:
            if (!c.record(at, k_kind5)) return 0;
            *points += gvm_get_u16(c.at(at + 2));
            return 24;
        case 6:
            return c.record(at, k_kind6) ? 16 : 0;
        case 10:
            return c.record(at, k_kind10) ? 16 : 0;
        case 11:
            return c.record(at, k_kind11) ? 40 : 0;
        case 12:
            return c.record(at, k_kind12) ? 24 : 0;
        default:
            return 0;  // kinds 7 to 9 and unknown kinds end the layer
    }
}

template <size_t N>
void table(converter& c, int32_t offset, int64_t count, const uint8_t (&widths)[N], int64_t stride) {
    // An offset of zero or less means that the set has no such table.
    if (offset <= 0) return;
    for (int64_t i = 0; i < count; ++i)
        if (!c.record(offset + i * stride, widths)) return;
}

// Tables are converted with one entry more than their recorded count.
void network_tables(converter& c, const gvm_mdb_extension& e) {
    if (e.table[0] > 0) c.words32(e.table[0], 3 * (int64_t{e.link_count} + 1));
    table(c, e.table[2], int64_t{e.value32} + 1, k_connection, 8);
    table(c, e.table[3], int64_t{e.value34} + 1, k_fourth, 8);
    if (e.table[5] > 0) c.words16(e.table[5], int64_t{e.value38} + 1);
    table(c, e.table[6], int64_t{e.value38} + 1, k_split_border, 8);
    if (e.table[GVM_NODE_TEXT_TABLE] > 0) c.words32(e.table[GVM_NODE_TEXT_TABLE], int64_t{e.node_count} + 1);
}

void expansion_tables(converter& c, const gvm_mdb_data_set_header& h) {
    if (h.table_offset <= 0) return;
    const int64_t heads = int64_t{h.record_count} + 1;
    table(c, h.table_offset, heads, k_head, 8);
    // The first field of each head is its number of entries, and all entries lie straight after
    // the last head. With record_count 2 there are 3 heads, so the entries start 24 bytes into the
    // table.
    int64_t entries = 0;
    for (int64_t i = 0; i < heads && c.fits(h.table_offset + 8 * i, 8); ++i)
        entries += gvm_get_u32(c.at(h.table_offset + 8 * i));
    table(c, static_cast<int32_t>(h.table_offset + 8 * heads), entries, k_expansion, 8);
}

void topology_tables(converter& c, const gvm_mdb_extension& e) {
    if (e.table[0] <= 0) return;
    const int64_t n = int64_t{e.link_count} + 1;
    // Several records may name the same detail record. The flags let only the first of them
    // convert it, since a second swap would undo the first.
    std::vector<bool> done;
    for (int64_t k = 0; k < n; ++k) {
        const int64_t at = e.table[0] + 24 * k;
        if (!c.record(at, k_topology)) return;
        const int16_t d = gvm_get_i16(c.at(at + 10));
        if (d <= 0 || e.table[4] <= 0) continue;
        if (done.size() <= static_cast<size_t>(d)) done.resize(static_cast<size_t>(d) + 1);
        if (done[static_cast<size_t>(d)]) continue;
        done[static_cast<size_t>(d)] = true;
        c.record(e.table[4] + 16 * int64_t{d}, k_detail);
    }
}

}  // namespace

int32_t gvm_mdb_swap_data_set(uint8_t* data, int32_t size) {
    if (!data || size < static_cast<int32_t>(GVM_MDB_DATA_SET_HEADER_SIZE)) return 0;
    converter c(data, size);
    c.record(0, k_header);
    const auto h = gvm_mdb_read_data_set_header(data);
    // Stays zeroed if the extension is absent or does not fit; its table offsets are then 0 and
    // the table functions skip them.
    gvm_mdb_extension e{};
    if (h.has_extension && c.record(GVM_MDB_DATA_SET_HEADER_SIZE, k_extension))
        e = gvm_mdb_read_extension(data + GVM_MDB_DATA_SET_HEADER_SIZE);
    int64_t covered = 0;
    int64_t points = 0;
    for (int32_t i = 0; i < h.layer_count; ++i) {
        const int64_t at = int64_t{h.layer_table} + 20 * i;
        if (!c.record(at, k_layer)) break;
        const auto layer = gvm_mdb_read_layer(data + at);
        int64_t el = layer.first;
        for (uint32_t k = 0; k < layer.count; ++k) {
            const int64_t step = element(c, el, layer.kind, &points);
            // The size of a failed element is unknown, so the next one cannot be found. Only this
            // layer ends; the other layers are still converted.
            if (step == 0) break;
            el += step;
        }
        if (el > covered) covered = el;
    }
    // The points can be converted only after all layers, because their number is summed up from
    // the kind 5 elements. Each point is two 16-bit words.
    if (h.content == 2 && h.point_offset > 0) c.words16(h.point_offset, 2 * points);
    if (h.text_offset > 0) c.words16(h.text_offset, (int64_t{size} - h.text_offset) / 2);
    if (h.content == 3 && h.has_extension) network_tables(c, e);
    if (h.content == 4) expansion_tables(c, h);
    if (h.content == 5 && h.has_extension) topology_tables(c, e);
    if (h.content == 7 && h.table_offset > 0) {
        // The table has no count of its own here: it runs up to the texts, or to the end of the
        // data if there are none.
        const int64_t end = h.text_offset > 0 ? h.text_offset : size;
        c.words32(h.table_offset, (end - h.table_offset) / 4);
    }
    // Returns the furthest layer end reached. Converted elements lie inside the data, so the cap
    // acts only when a layer's first offset is already beyond it.
    return static_cast<int32_t>(covered > size ? size : covered);
}
