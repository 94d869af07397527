// Map patches and per-province files.
#include "engine/mapdb/dataset/map_patches.h"

#include <zlib.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/mapdb/blocks/block_cache.h"
#include "engine/mapdb/dataset/data_file.h"
#include "engine/mapdb/dataset/map_records.h"
#include "engine/mapdb/dataset/parcel_grid.h"
#include "engine/mapdb/tables/table_store.h"
#include "platform/platform.h"

namespace {

// Same 32 bytes as GVM_MDB_HDR_NAME in map_records.h. They follow the 64-byte title at 128, and
// the name may fill them without a closing zero.
constexpr uint32_t k_name_offset = 192;
constexpr size_t k_name_size = 32;
constexpr int32_t k_numbers = 16;

// Classes run from 1 (A) to 6 (F), two to a pair.
bool pair_enabled(const gvm_mdb_state* s, const gvm_mdb_patch_entry& e) {
    // The range test comes first so the division stays within 0 to 2: class 4 (D) gives (4 - 1) /
    // 2 = 1, while class 0 or 7 counts as disabled.
    return e.class_index >= 1 && e.class_index <= 6 && s->pair_enabled[(e.class_index - 1) / 2];
}

// The cache source bits of a table's class pair.
uint32_t source_of(const gvm_mdb_patch_entry& e) {
    const int pair = (e.class_index - 1) / 2;
    // Every pair other than 0 and 2 falls to C/D, so this relies on an entry that pair_enabled has
    // already accepted, as newest_with ensures for gvm_mdb_patch_find.
    return pair == 0 ? GVM_CACHE_SRC_PATCH_AB : pair == 2 ? GVM_CACHE_SRC_PATCH_EF : GVM_CACHE_SRC_PATCH_CD;
}

// Bounds every walk over the patch list. A null state or a negative count gives 0, which is why
// newest_with returns -1 for a null state without touching it.
int32_t listed(const gvm_mdb_state* s) {
    if (!s || s->patch_count < 0) return 0;
    return s->patch_count < GVM_MDB_PATCH_MAX ? s->patch_count : GVM_MDB_PATCH_MAX;
}

// The newest enabled table that has the record {first, second}, with its
// record current; -1 when none has it.  With `non_empty`, tables whose
// record has an empty field 1 are passed over.
int32_t newest_with(gvm_mdb_state* s, uint32_t first, uint32_t second, bool non_empty) {
    uint8_t key[8];
    gvm_put_u32(key, first);
    gvm_put_u32(key + 4, second);
    // Newest means last in the list. Discovery lists the first class by rising number, then the
    // second, then the third, so walking backwards lets E win over C and A, and number 5 over
    // number 4 of the same class.
    for (int32_t i = listed(s) - 1; i >= 0; --i) {
        const auto& e = s->patches[size_t(i)];
        if (!pair_enabled(s, e) || !e.work_area) continue;
        // A successful find leaves the record current in the working area. The field calls here
        // and in the callers read that current record, so no other find on the same table may come
        // between.
        if (!gvm_mdb_tbl_find_key(e.work_area, key)) continue;
        // Lets an older table supply the data when a newer one holds only an empty record. Class
        // split look-ups do not ask for this, because there an empty field is itself the answer.
        if (non_empty && gvm_mdb_tbl_field_size(e.work_area, GVM_MDB_PATCH_FIELD_DATA) <= 0) continue;
        return i;
    }
    return -1;
}

// 0 stands for a data class without split records; gvm_mdb_patch_class_split then stops before any
// table is searched.
uint32_t split_code(int32_t data_class) {
    switch (data_class) {
        case 0:
            return GVM_MDB_SPLIT_CODE_CLASS0;
        case 1:
            return GVM_MDB_SPLIT_CODE_CLASS1;
        case 2:
            return GVM_MDB_SPLIT_CODE_CLASS2;
        default:
            return 0;
    }
}

// The level-2 parcel a split record is keyed by; 0 for other levels.
uint32_t level2_parcel(uint32_t parcel) {
    // The level is tested first because gvm_mdb_grid_parcel_at_level does not report an invalid
    // id. Example: 5898205, the first level-1 id, leads to 368605, the first level-2 id. 0 can
    // mean "none" since ids start at 1.
    const int32_t level = gvm_mdb_grid_level_of_id(parcel);
    if (level != 1 && level != 2) return 0;
    const uint32_t p2 = gvm_mdb_grid_parcel_at_level(parcel, 2);
    return p2 == UINT32_MAX ? 0 : p2;
}

// Reads the data-set name at offset 192 of the main map file in `folder`.
bool read_set_name(const char* folder, char sep, char* name) {
    // The first spelling that opens settles the result: if its name cannot be read, the others are
    // not tried. The 32 bytes are stored without a terminator, so the caller passes a zeroed
    // buffer one byte longer.
    for (const char* file : {"NAVIMAP.BRV", "NaviMap.BRV", "navimap.brv"}) {
        char path[2 * GVM_MDB_PATH_MAX];
        int n = std::snprintf(path, sizeof path, "%s%c%s", folder, sep, file);
        if (n < 0 || size_t(n) >= sizeof path) return false;
        gvm_mdb_file* f = gvm_mdb_file_open(path, "rb");
        // Any other letter case, as the data-set opener finds it.
        std::string found;
        if (!f && plat_is_host_path(path) && plat_find_host_path(path, &found))
            f = gvm_mdb_file_open(found.c_str(), "rb");
        if (!f) continue;
        bool ok = gvm_mdb_read_at(name, f, k_name_offset, int32_t(k_name_size)) == 1;
        gvm_mdb_close_file(f);
        return ok;
    }
    return false;
}

}  // namespace

char* gvm_mdb_format_decimal(int32_t number, int32_t width, char* text) {
    if (!text) return nullptr;
    // Even a refused width writes one byte, so the text needs room for the zero in every case.
    if (width < 0 || width > 20) {
        text[0] = 0;
        return text;
    }
    // Negating in 64 bits keeps the lowest 32-bit number from overflowing.
    int64_t v = number < 0 ? -int64_t(number) : int64_t(number);
    // Digits are filled from the right and higher ones are dropped: 123 in width 2 gives "23". The
    // sign then replaces the first digit, so -5 gives "-5", but -12 gives "-2".
    for (int32_t i = width - 1; i >= 0; --i, v /= 10) text[i] = char('0' + v % 10);
    if (number < 0 && width > 0) text[0] = '-';
    text[width] = 0;
    return text + width;
}

// Works on a local copy of the name, so the shortening never alters the caller's text. With "/" as
// separator, the name "ABCDEFGHIJKLMNOP", number 3 and letter A give "<folder>/PATCHES/ABCH_03A".
int32_t gvm_mdb_patch_table_name(const char* folder, char sep, const char* set_name, int32_t number, const char* letter,
                                 char* out, size_t out_size) {
    if (!folder || !set_name || !letter || !out || out_size == 0) return -1;
    char name[k_name_size + 1] = {};
    size_t len = strnlen(set_name, k_name_size);
    std::memcpy(name, set_name, len);
    // The name comes from the map file: it must stay one plain path component.
    for (size_t i = 0; i < len; ++i)
        if (!std::isalnum(uint8_t(name[i])) && name[i] != '_' && name[i] != '-') return -1;
    if (len == 0) return -1;
    if (len == 16) {
        name[3] = name[7];
        name[4] = 0;
    }
    char nn[4];
    gvm_mdb_format_decimal(number, 2, nn);
    int n = std::snprintf(out, out_size, "%s%c%s%c%s_%s%c", folder, sep, "PATCHES", sep, name, nn, *letter);
    if (n < 0 || size_t(n) >= out_size) {
        // A cut-off path is erased so that it cannot be taken for a real file. The earlier -1
        // returns leave the output as it was.
        out[0] = 0;
        return -1;
    }
    return n;
}

// Entries leave here with a size but no working area. The areas have to be set before
// gvm_mdb_patch_open_tables, which skips entries without one.
int32_t gvm_mdb_patch_discover(const char* folder, char sep, gvm_mdb_patch_entry* list, int32_t max, int32_t variant) {
    if (!folder || !list) return -1;
    char set_name[k_name_size + 1] = {};
    if (!read_set_name(folder, sep, set_name)) return -1;
    // Without a patch folder (in any letter case) there is nothing to probe.
    const std::string patches = std::string(folder) + sep + "PATCHES";
    std::string found;
    if (plat_is_host_path(patches.c_str()) && !plat_find_host_path(patches.c_str(), &found)) return 0;
    const char letters[3] = {variant == 1 ? 'B' : 'A', variant == 1 ? 'D' : 'C', variant == 1 ? 'F' : 'E'};
    int32_t count = 0;
    for (int c = 0; c < 3; ++c) {
        for (int32_t number = 0; number < k_numbers && count < max; ++number) {
            char path[3 * GVM_MDB_PATH_MAX];
            // The path has the same length for all numbers and letters, so a failure shows at the
            // very first probe, with the count still 0.
            if (gvm_mdb_patch_table_name(folder, sep, set_name, number, &letters[c], path, sizeof path) < 0)
                return count;
            // Classes C to F must carry their own name, so a renamed copy is not taken.
            int32_t size = c == 0 ? gvm_mdb_tbl_probe(path) : gvm_mdb_tbl_probe_named(path);
            // Gaps in the numbering are allowed; a missing number does not end the search of its
            // class.
            if (size <= 0) continue;
            // The class index follows from the loop and the variant: c = 1 with variant 1 gives 2
            // * 1 + 1 + 1 = 4, class D.
            list[count++] = {int16_t(number), uint8_t(2 * c + 1 + (variant == 1)), letters[c], size, nullptr};
        }
    }
    return count;
}

// The set name is read before any table is closed, so when the main map file cannot be read the
// tables stay as they were.
void gvm_mdb_patch_open_tables(gvm_mdb_state* s) {
    char sep = s->separator[0];
    char set_name[k_name_size + 1] = {};
    if (!read_set_name(s->data_root, sep, set_name)) return;
    for (int32_t i = listed(s) - 1; i >= 0; --i) {
        auto& e = s->patches[size_t(i)];
        if (!e.work_area) continue;
        gvm_mdb_tbl_close(e.work_area);  // a second call opens afresh, leaking nothing
        char path[3 * GVM_MDB_PATH_MAX];
        char letter = e.letter;
        if (gvm_mdb_patch_table_name(s->data_root, sep, set_name, e.number, &letter, path, sizeof path) < 0 ||
            gvm_mdb_tbl_open(path, e.work_area, e.work_size) != GVM_MDB_TBL_OK)
            continue;  // the area stays without a table; look-ups pass it over
    }
}

// Only the tables are closed. The working areas and the list entries stay, so
// gvm_mdb_patch_open_tables can open them again.
void gvm_mdb_patch_close_tables(gvm_mdb_state* s) {
    for (int32_t i = listed(s) - 1; i >= 0; --i)
        if (s->patches[size_t(i)].work_area) gvm_mdb_tbl_close(s->patches[size_t(i)].work_area);
}

// The return value and *split answer different questions: 1 with *split 0 means a patch states
// that the cell is not split, while 0 leaves the decision to the main index, as resolve_level1 in
// parcel_grid.cpp does.
int32_t gvm_mdb_patch_class_split(gvm_mdb_state* s, uint32_t parcel, int32_t data_class, int32_t* split) {
    if (split) *split = 0;
    uint32_t p2 = level2_parcel(parcel), code = split_code(data_class);
    if (!s || !p2 || !code) return 0;
    int32_t t = newest_with(s, p2, code, false);
    if (t < 0) return 0;
    if (split) *split = gvm_mdb_tbl_field_size(s->patches[size_t(t)].work_area, GVM_MDB_PATCH_FIELD_DATA) > 0;
    return 1;
}

// Merges "no record" and "recorded as not split" into 0; a caller that must tell them apart needs
// gvm_mdb_patch_class_split.
int32_t gvm_mdb_patch_split_record(gvm_mdb_state* s, uint32_t parcel, int32_t data_class) {
    int32_t split = 0;
    return gvm_mdb_patch_class_split(s, parcel, data_class, &split) ? split : 0;
}

// This is the stored size, which for compressed data differs from the inflated size that
// gvm_mdb_patch_find reports.
uint32_t gvm_mdb_patch_record_size(gvm_mdb_state* s, uint32_t parcel, uint32_t kind) {
    int32_t t = newest_with(s, parcel, kind, true);
    if (t < 0) return 0;
    return uint32_t(gvm_mdb_tbl_field_size(s->patches[size_t(t)].work_area, GVM_MDB_PATCH_FIELD_DATA));
}

// Uses the same look-up as gvm_mdb_patch_record_size, so both settle on the same table. The hit is
// written only on success.
int32_t gvm_mdb_patch_find(gvm_mdb_state* s, uint32_t parcel, uint32_t kind, gvm_mdb_patch_hit* hit) {
    if (!hit) return GVM_MDB_BAD_ARGUMENT;
    int32_t t = newest_with(s, parcel, kind, true);
    if (t < 0) return GVM_MDB_NOT_IN_PATCH;
    const auto& e = s->patches[size_t(t)];
    uint8_t d[4] = {};
    if (gvm_mdb_tbl_get_field(e.work_area, GVM_MDB_PATCH_FIELD_SIZE, d, sizeof d) != 4) return GVM_MDB_INFLATE_FAILED;
    *hit = {t, gvm_get_u32(d), uint32_t(gvm_mdb_tbl_field_size(e.work_area, GVM_MDB_PATCH_FIELD_DATA)), source_of(e)};
    return GVM_MDB_OK;
}

// Finds the record again by key, because look-ups made since gvm_mdb_patch_find may have moved the
// table's current record.
int32_t gvm_mdb_patch_read(gvm_mdb_state* s, uint32_t parcel, uint32_t kind, const gvm_mdb_patch_hit* hit,
                           uint8_t* scratch, uint8_t* data) {
    if (!s || !hit || !data || hit->table < 0 || hit->table >= listed(s)) return GVM_MDB_BAD_ARGUMENT;
    void* t = s->patches[size_t(hit->table)].work_area;
    uint8_t key[8];
    gvm_put_u32(key, parcel);
    gvm_put_u32(key + 4, kind);
    // Patch data that cannot be read counts as data that does not inflate.
    if (!t || !gvm_mdb_tbl_find_key(t, key)) return GVM_MDB_INFLATE_FAILED;
    // The caller's buffers were sized from the hit, so a record whose size no longer matches must
    // not be read into them.
    if (uint32_t(gvm_mdb_tbl_field_size(t, GVM_MDB_PATCH_FIELD_DATA)) != hit->stored_size)
        return GVM_MDB_INFLATE_FAILED;
    // Equal sizes mark data stored without compression. It goes straight to the output, and the
    // scratch buffer may then be null.
    if (hit->stored_size == hit->data_size)
        return gvm_mdb_tbl_get_field(t, GVM_MDB_PATCH_FIELD_DATA, data, hit->data_size) == 0 ? GVM_MDB_OK
                                                                                             : GVM_MDB_INFLATE_FAILED;
    if (!scratch) return GVM_MDB_BAD_ARGUMENT;
    if (gvm_mdb_tbl_get_field(t, GVM_MDB_PATCH_FIELD_DATA, scratch, hit->stored_size) != 0)
        return GVM_MDB_INFLATE_FAILED;
    // zlib takes the buffer's capacity here and returns the length it produced. A shorter result
    // still counts as Z_OK, hence the separate length test.
    uLongf out = hit->data_size;
    if (uncompress(data, &out, scratch, hit->stored_size) != Z_OK || out != hit->data_size)
        return GVM_MDB_INFLATE_FAILED;
    return GVM_MDB_OK;
}

int32_t gvm_mdb_province_file_name(int32_t code, char* out, size_t out_size, int32_t crossings) {
    if (!out) return -1;
    // Code 440000 gives 44 and so "POI44.BRV". Codes of 0 or below are used undivided, so 0 gives
    // "POI00.BRV".
    int32_t n = code > 0 ? code / 10000 : code;
    char digits[4];
    gvm_mdb_format_decimal(n, 2, digits);
    int len = std::snprintf(out, out_size, crossings ? "RDCRS%s.BRV" : "POI%s.BRV", digits);
    if (len < 0 || size_t(len) >= out_size) return -1;
    return len;
}

// The mask doubles as the mark that it was built. A scan that sets no bit leaves it zero, so the
// next call scans again.
void gvm_mdb_province_file_mask(gvm_mdb_state* s) {
    if (!s || !s->district_file || s->province_mask[0] || s->province_mask[1]) return;
    const uint8_t* h = s->district_header.data();
    int64_t array = gvm_get_u32(h + 4);
    int32_t n = gvm_get_i16(h + 8);
    // Record numbers start at 1 and the record at index 0 is skipped, so p = 1 is read 124 bytes
    // past the start of the array.
    for (int32_t p = 1; p - 1 < n && p - 1 <= 64; ++p) {
        uint8_t rec[GVM_MDB_DISTRICT_RECORD_SIZE];
        if (!gvm_mdb_read_at(rec, s->district_file, array + int64_t(GVM_MDB_DISTRICT_RECORD_SIZE) * p,
                             int32_t(sizeof rec)))
            return;
        if (s->byteswap) gvm_mdb_swap_district_record(rec);
        // Byte 72 is the level. The level-1 records come first, so the first other level ends the
        // scan.
        if (rec[72] != 1) return;
        int32_t code = int32_t(gvm_get_u32(rec));
        bool found = false;
        // Either file is enough; the crossings file is tried only when the POI file does not open.
        for (int32_t crossings : {0, 1}) {
            char name[24];
            if (gvm_mdb_province_file_name(code, name, sizeof name, crossings) < 0) continue;
            if (gvm_mdb_file* f = gvm_mdb_open_data_file(s, name, "rb", 1)) {
                gvm_mdb_close_file(f);
                found = true;
                break;
            }
        }
        // Each mask word holds 32 provinces: p = 34 sets bit 1 of word 1. The bound keeps the word
        // index at 0 or 1.
        if (found && p - 1 < 64) s->province_mask[(p - 1) / 32] |= 1u << ((p - 1) % 32);
    }
}
