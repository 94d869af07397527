/*
 * Gives one way to reach district records held in a file or in the in-memory category table. A
 * store is first filled by one of the two openers, which check the header; a look-up then turns a
 * code into a position through the code table, reads that record and checks it before use. Reads
 * choose their source in a fixed order: table, then reader, then the plain file. Records are
 * copied into the caller's entry, so byte swapping never touches the source.
 */
#include "engine/mapdb/places/district_store.h"

#include <cstring>

#include "engine/mapdb/dataset/map_dataset.h"
#include "engine/mapdb/places/districts.h"

namespace {

constexpr int64_t k_record = GVM_MDB_DISTRICT_RECORD_SIZE;
constexpr int32_t k_code_entry = 8;
constexpr size_t k_name_area = 8;
constexpr size_t k_name_area_end = 72;
constexpr size_t k_category_header = 16;

// Sums in 64 bits, so 32-bit offsets and lengths from the data cannot wrap past the test. An empty
// range that starts exactly at the end still fits.
bool fits(int64_t offset, int64_t length, int64_t size) {
    return offset >= 0 && length >= 0 && offset + length <= size;
}

}  // namespace

// The store is cleared first, so a failed call leaves it empty. The reader stays null, which means
// direct reads until a caller sets one.
int32_t gvm_district_store_file(gvm_mdb_state* state, gvm_district_store* store) {
    *store = gvm_district_store{};
    if (!state || !state->district_file) return GVM_MDB_ABSENT;
    const auto h = gvm_mdb_read_district_header(state->district_header.data());
    // The find multiplies the count into a byte size, so a negative one must stop here.
    if (h.count < 0) return GVM_MDB_INDEX_BAD;
    store->state = state;
    store->file = state->district_file;
    store->size = gvm_mdb_file_size(state->district_file);
    store->record_offset = h.record_offset;
    store->code_offset = h.code_offset;
    store->count = h.count;
    return GVM_MDB_OK;
}

int32_t gvm_district_store_table(gvm_mdb_state* state, gvm_district_store* store) {
    *store = gvm_district_store{};
    if (!state || !state->category_table) return GVM_MDB_ABSENT;
    const uint8_t* t = state->category_table;
    // The size test comes first because the header fields read below reach up to byte 16.
    if (state->category_size < k_category_header) return GVM_MDB_INDEX_BAD;
    // Positions are turned into offsets with the fixed record size, so a table with records of
    // another size would be read at the wrong places.
    if (gvm_get_u16(t + 10) != k_record || gvm_get_i16(t + 8) < 0) return GVM_MDB_INDEX_BAD;
    store->state = state;
    store->table = t;
    store->size = state->category_size;
    store->record_offset = gvm_get_u32(t + 4);
    store->count = gvm_get_i16(t + 8);
    store->code_offset = gvm_get_u32(t + 12);
    return GVM_MDB_OK;
}

int32_t gvm_district_store_read(gvm_district_store* store, int32_t position, gvm_district_entry* entry) {
    // The count itself is a valid position: with a count of 3, positions 0 to 3 can be read, four
    // records in all.
    if (position < 0 || position > store->count) return GVM_MDB_INDEX_BAD;
    const int64_t at = int64_t{store->record_offset} + k_record * position;
    if (store->table) {
        if (!fits(at, k_record, store->size)) return GVM_MDB_INDEX_BAD;
        std::memcpy(entry->raw, store->table + at, k_record);
    } else if (store->reader) {
        // The reader takes 32-bit offsets, so a record that ends past INT32_MAX counts as a failed
        // read instead of being cut to a wrong offset.
        const uint8_t* p = at + k_record <= INT32_MAX
                               ? gvm_mdb_reader_pointer(store->reader, static_cast<int32_t>(at), k_record)
                               : nullptr;
        if (!p) return GVM_MDB_READ_FAILED;
        std::memcpy(entry->raw, p, k_record);
    } else if (!gvm_mdb_read_at(entry->raw, store->file, at, k_record)) {
        return GVM_MDB_READ_FAILED;
    }
    // The swap must come before the fields are decoded; the raw bytes then stay in host order for
    // those who use them later.
    if (store->state->byteswap) gvm_mdb_swap_district_record(entry->raw);
    entry->rec = gvm_mdb_read_district_record(entry->raw);
    return GVM_MDB_OK;
}

bool gvm_district_entry_sound(const gvm_district_store& store, const gvm_district_entry& entry) {
    const auto& r = entry.rec;
    if (r.child_count < 0) return false;
    // The last child's position may equal the count: with a count of 10, first child 8 and 3
    // children end at 10 and pass, while 4 children end at 11 and fail.
    if (r.child_count > 0 && int32_t{r.first_child} + r.child_count - 1 > store.count) return false;
    if (r.gbk_outside) return fits(r.gbk_offset, r.gbk_length, store.size);
    // An inside name needs a zero byte before byte 72 of the record. With gbk_inside 20 the search
    // covers bytes 28 to 71.
    const size_t start = k_name_area + r.gbk_inside;
    if (start >= k_name_area_end) return false;
    return std::memchr(entry.raw + start, 0, k_name_area_end - start) != nullptr;
}

// Cuts a name that is too long to capacity - 1 bytes and still returns true, so the caller cannot
// tell a cut name from a whole one by the result.
bool gvm_district_store_gbk_name(gvm_district_store* store, const gvm_district_entry& entry, char* out,
                                 size_t capacity) {
    if (!out || capacity < 1) return false;
    out[0] = 0;
    const auto& r = entry.rec;
    if (!r.gbk_outside) {
        const size_t start = k_name_area + r.gbk_inside;
        if (start >= k_name_area_end) return false;
        size_t n = 0;
        while (start + n < k_name_area_end && entry.raw[start + n] && n + 1 < capacity) {
            out[n] = static_cast<char>(entry.raw[start + n]);
            ++n;
        }
        out[n] = 0;
        return true;
    }
    if (!fits(r.gbk_offset, r.gbk_length, store->size)) return false;
    // One byte is kept for the terminator: a 12-byte name with capacity 10 gives 9 bytes. An
    // outside name is ended here and needs no zero in the data.
    const auto n = static_cast<int32_t>(r.gbk_length < capacity - 1 ? r.gbk_length : capacity - 1);
    if (store->table) {
        // Unlike the record read, an offset too large for the reader falls through to the direct
        // file read.
        std::memcpy(out, store->table + r.gbk_offset, static_cast<size_t>(n));
    } else if (store->reader && r.gbk_offset <= static_cast<uint32_t>(INT32_MAX - n)) {
        const uint8_t* p = gvm_mdb_reader_pointer(store->reader, static_cast<int32_t>(r.gbk_offset), n);
        if (!p) return false;
        std::memcpy(out, p, static_cast<size_t>(n));
    } else if (!gvm_mdb_read_at(out, store->file, r.gbk_offset, n)) {
        return false;
    }
    out[n] = 0;
    return true;
}

// The position comes straight from the code table and is not checked against the record count
// here; the record read does that.
int32_t gvm_district_store_find(gvm_district_store* store, uint32_t code, int32_t* position) {
    *position = -1;
    const int32_t bytes = k_code_entry * store->count;
    if (bytes == 0) return GVM_MDB_NOT_FOUND;
    if (store->table) {
        if (!fits(store->code_offset, bytes, store->size)) return GVM_MDB_INDEX_BAD;
        *position = gvm_mdb_district_code_lookup(store->table + store->code_offset, store->count, code);
        return *position < 0 ? GVM_MDB_NOT_FOUND : GVM_MDB_OK;
    }
    auto* codes = static_cast<uint8_t*>(gvm_mdb_alloc(bytes));
    if (!codes) return GVM_MDB_NO_MEMORY;
    int32_t r = GVM_MDB_OK;
    if (!gvm_mdb_read_at(codes, store->file, store->code_offset, bytes)) {
        r = GVM_MDB_READ_FAILED;
    } else {
        // An entry is two 32-bit words, code and position, and both need swapping before the
        // search compares them: 3 entries make 6 words.
        if (store->state->byteswap)
            for (int32_t i = 0; i < 2 * store->count; ++i) gvm_sys_swap32(codes + 4 * i);
        *position = gvm_mdb_district_code_lookup(codes, store->count, code);
        if (*position < 0) r = GVM_MDB_NOT_FOUND;
    }
    gvm_mdb_free(codes);
    return r;
}

// The entry may already be filled when the result is an error, so its contents count only on 0.
int32_t gvm_district_store_lookup(gvm_district_store* store, uint32_t code, gvm_district_entry* entry) {
    int32_t position = -1;
    int32_t r = gvm_district_store_find(store, code, &position);
    if (r != GVM_MDB_OK) return r;
    r = gvm_district_store_read(store, position, entry);
    if (r != GVM_MDB_OK) return r;
    // A code table entry that leads to another district's record names no
    // district of that code.
    if (entry->rec.code != code) return GVM_MDB_NOT_FOUND;
    return gvm_district_entry_sound(*store, *entry) ? GVM_MDB_OK : GVM_MDB_INDEX_BAD;
}

// The pairs 0,0 and -1,-1 mark a missing centre. Both coordinates must match, so 0,5 is still a
// centre.
bool gvm_district_has_centre(const gvm_mdb_district_fields& rec) {
    return !(rec.centre_x == 0 && rec.centre_y == 0) && !(rec.centre_x == -1 && rec.centre_y == -1);
}
