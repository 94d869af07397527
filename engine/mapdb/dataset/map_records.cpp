/*
 * Decodes the fixed-size records of the map files into host structures, and can reverse the byte
 * order of the same records in place. The readers pick each field from its byte offset and check
 * neither pointer nor length, so the caller must hold the whole record. The converters mostly walk
 * lists of field widths, which have to add up to the record's size. A conversion has to come
 * before anything reads the record, since the readers expect little-endian bytes.
 */
#include "engine/mapdb/dataset/map_records.h"

#include <algorithm>

// An index outside the table gives {0, 0}. The last one, 15, starts at 1920 + 8 * 15 = 2040 and
// ends exactly with the 2048-byte header.
gvm_mdb_descriptor gvm_mdb_read_descriptor(std::span<const uint8_t, GVM_MDB_HEADER_SIZE> header, int n) {
    if (n < 0 || n >= static_cast<int>(GVM_MDB_DESCRIPTOR_COUNT)) return {0, 0};
    const uint8_t* p = header.data() + GVM_MDB_HDR_DESCRIPTORS + 8 * static_cast<size_t>(n);
    return {gvm_get_i32(p), gvm_get_u32(p + 4)};
}

gvm_mdb_subfile_entry gvm_mdb_read_subfile_entry(const uint8_t* p) {
    gvm_mdb_subfile_entry e{};
    e.id = gvm_get_u16(p);
    e.check = gvm_get_u16(p + 2);
    e.size = gvm_get_u32(p + 8);
    // The 20 name bytes run to the end of the 32-byte entry and may lack a zero, so the copy has
    // one unit more and is closed by hand.
    std::memcpy(e.name, p + 12, 20);
    e.name[20] = 0;
    return e;
}

gvm_mdb_level_entry gvm_mdb_read_level_entry(const uint8_t* p) {
    return {gvm_get_i16(p), gvm_get_i16(p + 4), gvm_get_i32(p + 8), gvm_get_i32(p + 12)};
}

gvm_mdb_page_entry gvm_mdb_read_page_entry(const uint8_t* p) {
    gvm_mdb_page_entry e{};
    e.key = gvm_get_u32(p);
    e.min_x = gvm_get_i32(p + 4);
    e.min_y = gvm_get_i32(p + 8);
    e.columns = gvm_get_i16(p + 20);
    e.rows = gvm_get_i16(p + 22);
    // The count is a signed byte: stored values from 128 up come out negative.
    e.slots = static_cast<int8_t>(p[24]);
    e.offset = gvm_get_i32(p + 28);
    e.size = gvm_get_i32(p + 32);
    return e;
}

// Bytes 0 to 3 and 20 to 27 are not decoded.
gvm_mdb_data_set_header gvm_mdb_read_data_set_header(const uint8_t* p) {
    gvm_mdb_data_set_header h{};
    h.min_x = gvm_get_i32(p + 4);
    h.min_y = gvm_get_i32(p + 8);
    h.max_x = gvm_get_i32(p + 12);
    h.max_y = gvm_get_i32(p + 16);
    h.table_offset = gvm_get_i32(p + 28);
    h.point_offset = gvm_get_i32(p + 32);
    h.text_offset = gvm_get_i32(p + 36);
    h.layer_count = gvm_get_i16(p + 40);
    h.record_count = gvm_get_i16(p + 42);
    h.content = p[44];
    h.has_extension = p[45];
    h.layer_table = gvm_get_u16(p + 46);
    h.stamp = gvm_get_u32(p + 48);
    return h;
}

gvm_mdb_extension gvm_mdb_read_extension(const uint8_t* p) {
    gvm_mdb_extension e{};
    for (int i = 0; i < 7; ++i) e.table[i] = gvm_get_i32(p + 4 * i);
    e.link_count = gvm_get_i16(p + 28);
    e.node_count = gvm_get_u16(p + 30);
    e.value32 = gvm_get_u16(p + 32);
    e.value34 = gvm_get_u16(p + 34);
    e.value36 = gvm_get_u16(p + 36);
    e.value38 = gvm_get_u16(p + 38);
    // Four arrays with one element per side, each with its own stride. The last, at 68 + 2 * 4 =
    // 76, ends the extension.
    for (int i = 0; i < 4; ++i) {
        e.value40[i] = gvm_get_u16(p + 40 + 2 * i);
        e.neighbour[i] = gvm_get_u32(p + 48 + 4 * i);
        e.side_split[i] = p[64 + i];
        e.split_start[i] = gvm_get_u16(p + 68 + 2 * i);
    }
    return e;
}

gvm_mdb_layer_record gvm_mdb_read_layer(const uint8_t* p) {
    return {gvm_get_u32(p),     gvm_get_u16(p + 4),  gvm_get_i16(p + 6),
            gvm_get_u32(p + 8), gvm_get_u32(p + 12), gvm_get_u32(p + 16)};
}

// Bytes 28 to 43 lie between the names and the box fields and are not decoded.
gvm_mdb_district_header gvm_mdb_read_district_header(const uint8_t* p) {
    gvm_mdb_district_header h{};
    h.record_offset = gvm_get_u32(p + 4);
    h.count = gvm_get_i16(p + 8);
    h.record_size = gvm_get_u16(p + 10);
    h.code_offset = gvm_get_u32(p + 12);
    h.code_size = gvm_get_u32(p + 16);
    h.names_offset = gvm_get_u32(p + 20);
    h.names_size = gvm_get_u32(p + 24);
    h.box_offset = gvm_get_u32(p + 44);
    h.box_size = gvm_get_u32(p + 48);
    return h;
}

gvm_mdb_district_fields gvm_mdb_read_district_record(const uint8_t* p) {
    gvm_mdb_district_fields r{};
    r.code = gvm_get_u32(p);
    r.parent = gvm_get_u32(p + 4);
    // The field has 32 units, from byte 8 up to the level at 72. Only 31 are taken, so the text is
    // closed even when the file fills the field.
    for (int i = 0; i < 31; ++i) r.name[i] = static_cast<char16_t>(gvm_get_u16(p + 8 + 2 * i));
    r.name[31] = 0;
    r.level = p[72];
    r.gbk_outside = p[73];
    r.child_count = gvm_get_i16(p + 74);
    r.gbk_inside = gvm_get_u16(p + 78);
    r.centre_x = gvm_get_i32(p + 80);
    r.centre_y = gvm_get_i32(p + 84);
    r.gbk_offset = gvm_get_u32(p + 88);
    r.gbk_length = gvm_get_u32(p + 92);
    r.first_child = gvm_get_u16(p + 106);
    r.exclude1 = gvm_get_u16(p + 116);
    r.exclude2 = gvm_get_u16(p + 118);
    return r;
}

int32_t gvm_mdb_byteswap_needed() {
    // Every file of the data set is little-endian, and so is every host we
    // build for.
    return 0;
}

// Zero looks the same in both byte orders, so the end can be tested before converting. The limit
// of 4096 units stops a text that has no end.
void gvm_mdb_swap_wstr(char16_t* text) {
    for (int i = 0; i < 4096 && text[i] != 0; ++i) {
        text[i] = static_cast<char16_t>(((text[i] & 0xFF) << 8) | (text[i] >> 8));
    }
}

namespace {
// Texts inside records may sit at odd addresses and may fill their field
// without a zero unit: convert bytewise and never past the field.
void swap_wstr_field(uint8_t* p, int units) {
    for (int i = 0; i < units && (p[0] | p[1]) != 0; ++i, p += 2) gvm_sys_swap16(p);
}
}  // namespace

// Widths other than 2 and 4 only move the pointer on. A wrong width would shift every field after
// it, not just its own.
void gvm_mdb_swap_fields(uint8_t* record, std::span<const uint8_t> widths) {
    for (uint8_t w : widths) {
        if (w == 2)
            gvm_sys_swap16(record);
        else if (w == 4)
            gvm_sys_swap32(record);
        record += w;
    }
}

namespace {
// Sums to check after a change: 32 for the sub-file entry, 32 for the level entry, 36 for the page
// entry and 52 for the district header. The district tail covers 50 bytes, from 74 to the record's
// end at 124.
constexpr uint8_t k_entry[] = {2, 2, 1, 1, 1, 1, 4, 20};
constexpr uint8_t k_level_entry[] = {2, 2, 2, 2, 4, 4, 4, 4, 4, 4};
constexpr uint8_t k_page_entry[] = {4, 4, 4, 4, 4, 2, 2, 1, 1, 2, 4, 4};
constexpr uint8_t k_district_header[] = {4, 4, 2, 2, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4};
constexpr uint8_t k_district_tail[] = {2, 2, 2, 4, 4, 4, 4, 4, 4, 2, 2, 4, 4, 2, 2, 1, 1, 1, 1};
}  // namespace

void gvm_mdb_swap_header(uint8_t* h) {
    swap_wstr_field(h + GVM_MDB_HDR_TITLE, 32);
    for (size_t off : {348u, 352u, 356u, 360u, 368u, 372u}) gvm_sys_swap32(h + off);
    gvm_sys_swap16(h + 364);
    gvm_sys_swap16(h + 366);
    // All 48 entries are converted whatever the stored count says. They take 48 * 32 = 1536 bytes
    // from 384 and so end at 1920, where the descriptors begin.
    for (size_t i = 0; i < GVM_MDB_SUBFILE_MAX; ++i) gvm_mdb_swap_fields(h + GVM_MDB_HDR_SUBFILES + 32 * i, k_entry);
    for (size_t i = 0; i < 2 * GVM_MDB_DESCRIPTOR_COUNT; ++i) gvm_sys_swap32(h + GVM_MDB_HDR_DESCRIPTORS + 4 * i);
}

// The count must be converted before it can be read. With at most 7 entries the result is 4 + 32 *
// 7 = 228 bytes, inside the 256-byte directory; a count out of range returns 4 and leaves the
// entries alone.
int32_t gvm_mdb_swap_level_dir(uint8_t* dir) {
    gvm_sys_swap32(dir);
    const int32_t n = gvm_get_i32(dir);
    if (n < 0 || n > GVM_MDB_LEVEL_ENTRY_MAX) return 4;
    for (int32_t i = 0; i < n; ++i) gvm_mdb_swap_fields(dir + 4 + 32 * i, k_level_entry);
    return 4 + 32 * n;
}

void gvm_mdb_swap_page_entries(uint8_t* entries, int32_t count) {
    for (int32_t i = 0; i < count; ++i) gvm_mdb_swap_fields(entries + 36 * i, k_page_entry);
}

// Each row is an 8-byte header followed by columns * slots slots of 8 bytes. Two columns with
// three slots make 8 + 48 = 56 bytes a row.
void gvm_mdb_swap_page(uint8_t* page, int32_t rows, int32_t columns, int32_t slots) {
    for (int32_t r = 0; r < rows; ++r) {
        gvm_sys_swap32(page);
        gvm_sys_swap32(page + 4);
        page += 8;
        for (int32_t k = 0; k < columns * slots; ++k, page += 8) {
            // Word 1 is read as two 16-bit halves, low half first.
            gvm_sys_swap16(page);
            gvm_sys_swap16(page + 2);
            gvm_sys_swap32(page + 4);
        }
    }
}

// Covers two header words and two words for each slot of 16 cells: with one slot, 34 words or 136
// bytes.
void gvm_mdb_swap_subpage(uint8_t* sub, int32_t slots) {
    for (int32_t i = 0; i < 2 + 16 * slots * 2; ++i) gvm_sys_swap32(sub + 4 * i);
}

void gvm_mdb_swap_district_header(uint8_t* p) { gvm_mdb_swap_fields(p, k_district_header); }

// The tail starts at 74 because bytes 72 and 73 are single-byte fields that need no conversion.
void gvm_mdb_swap_district_record(uint8_t* p) {
    gvm_sys_swap32(p);
    gvm_sys_swap32(p + 4);
    swap_wstr_field(p + 8, 32);
    gvm_mdb_swap_fields(p + 74, k_district_tail);
}
