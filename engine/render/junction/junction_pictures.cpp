/*
 * Turns a parcel, a junction and a picture key into image ids, then loads the images and names
 * those ids lead to. The lookup starts in the parcel's picture block: the junction entry gives a
 * record number, the matching picture entry a name and an arrow code. resolve then reads that
 * record from the image index and moves to its linked record at most once. The results are copied
 * out, so the block can close when the lookup returns. gvm_md_get_junction_picture must have
 * filled a record before the image and name calls accept it.
 */
#include "engine/render/junction/junction_pictures.h"

#include <array>
#include <cstring>

#include "engine/base/byte_order.h"
#include "engine/mapdb/blocks/block_layer.h"
#include "engine/mapdb/dataset/data_file.h"
#include "engine/mapdb/dataset/map_dataset.h"
#include "engine/mapdb/dataset/map_records.h"
#include "engine/mapdb/mdb_state.h"

namespace {

gvm_mdb_state* state() { return gvm_mdb_current_state(); }

// The block of a parcel's junction picture table, closed on every path.
struct picture_block {
    gvm_mdb_block b{};
    // Set only after a successful open, so the destructor does not close a block that was refused.
    bool opened = false;
    picture_block() = default;
    ~picture_block() {
        if (opened) gvm_mdb_close_block(&b);
    }
    // A copy would close the same block a second time.
    picture_block(const picture_block&) = delete;
    picture_block& operator=(const picture_block&) = delete;

    // Opens the picture block of a parcel at its junction entry `junction`
    // (1 to the count): 0 with *j set, or why not.
    uint32_t open_at(uint32_t parcel, int32_t junction, const uint8_t** j) {
        *j = nullptr;
        if (junction < 1) return GVM_IMG_BAD_ARGUMENT;
        const gvm_mdb_state* s = state();
        if (!s || !s->image.image_file) return GVM_IMG_ABSENT;
        // A nonzero code from the block layer is handed on unchanged as the result.
        if (const int32_t code = gvm_mdb_open_block(parcel, GVM_BLOCK_PICTURES, &b); code != 0)
            return static_cast<uint32_t>(code);
        opened = true;
        *j = this->junction(junction);
        // Even when the junction is out of range the block stays open here; the destructor closes
        // it. *j points into the block, so it must not outlive this object.
        return *j ? GVM_IMG_OK : GVM_IMG_BAD_ARGUMENT;
    }

    // Junction entry i (1 to the count), null outside.
    const uint8_t* junction(int32_t i) const {
        if (!b.picture_table || i < 1 || i > b.picture_count) return nullptr;
        // Entry 0 exists but is unused, so the index is not lowered by one: junction 1 starts at
        // byte 16.
        return b.picture_table + int64_t{GVM_MD_JUNCTION_ENTRY_SIZE} * i;
    }
    // Picture entry k, null unless it lies wholly inside the data set.
    const uint8_t* entry(int64_t k) const {
        if (!b.picture_data || !b.data || k < 0) return nullptr;
        // The sum is 64-bit because k comes from file data. Entry 3 starts 48 bytes after
        // picture_data, and its last byte, 63 after it, must still lie inside the data set.
        const int64_t at = (b.picture_data - b.data) + int64_t{GVM_MD_JUNCTION_ENTRY_SIZE} * k;
        if (at + GVM_MD_JUNCTION_ENTRY_SIZE > b.size) return nullptr;
        return b.data + at;
    }
    // The name at a byte offset of the data set: its units (to the
    // terminator, which must lie inside), or 0 for none.
    int32_t name_at(int32_t offset, const uint8_t** text) const {
        *text = nullptr;
        if (offset <= 0 || !b.data || offset >= b.size) return 0;
        // Steps in whole UTF-16 units and needs both bytes inside. With offset 40 and the zero
        // unit at 46 the result is 3 units, the terminator not counted.
        for (int64_t at = offset; at + 2 <= b.size; at += 2)
            if (gvm_get_u16(b.data + at) == 0) {
                *text = b.data + offset;
                return static_cast<int32_t>((at - offset) / 2);
            }
        // Text that runs to the end of the data set without a terminator counts as no name.
        return 0;
    }
};

struct picture_entry {
    int32_t name_offset;
    uint32_t key;
    int32_t arrow_code;
    uint32_t name_id;
};

picture_entry read_entry(const uint8_t* p) {
    return {gvm_get_i32(p), gvm_get_u32(p + 4), gvm_get_i32(p + 8), gvm_get_u32(p + 12)};
}

struct index_record {
    uint32_t picture_number;
    uint8_t link_flag;
    int8_t key_pictures;
    int16_t variant_count;
    uint32_t backgrounds;
    uint32_t variants;
    uint32_t linked;
};

struct arrow_variant {
    uint32_t word;
    uint32_t name_id;
    uint32_t arrows;
};

// Reads n bytes of the image index at base + offset; false unless they lie
// wholly inside the file.
bool read_index(int64_t base, int64_t offset, uint8_t* out, int32_t n) {
    gvm_mdb_state* s = state();
    const int64_t at = base + offset;
    return s && s->image.index_file && at >= 0 && gvm_mdb_read_at(out, s->image.index_file, at, n) == 1;
}

template <size_t N>
void swap_if_needed(uint8_t* raw, const std::array<uint8_t, N>& widths) {
    // Uses the state without a null test, so call it only after read_index has succeeded, which
    // proves there is a state. The widths must add up to the size of the record in raw.
    if (state()->byteswap) gvm_mdb_swap_fields(raw, widths);
}

// Needs a current state; resolve gets here only after open_at has found one.
int64_t picture_area() { return state()->image.index_header[GVM_IMG_HDR_PICTURE_AREA]; }
int64_t name_area() { return state()->image.index_header[GVM_IMG_HDR_NAME_AREA]; }

bool read_record(uint32_t r, index_record* out) {
    uint8_t raw[GVM_MD_PICTURE_RECORD_SIZE];
    // The product is 64-bit, so a large record number from the file cannot wrap round to a valid
    // offset.
    if (!read_index(picture_area(), int64_t{GVM_MD_PICTURE_RECORD_SIZE} * r, raw, sizeof raw)) return false;
    swap_if_needed(raw, std::array<uint8_t, 7>{4, 1, 1, 2, 4, 4, 4});
    *out = {gvm_get_u32(raw),
            raw[4],
            static_cast<int8_t>(raw[5]),
            gvm_get_i16(raw + 6),
            gvm_get_u32(raw + 8),
            gvm_get_u32(raw + 12),
            gvm_get_u32(raw + 16)};
    return true;
}

bool read_variant(uint32_t list, int32_t i, arrow_variant* out) {
    uint8_t raw[GVM_MD_ARROW_VARIANT_SIZE];
    if (!read_index(picture_area(), int64_t{list} + int64_t{GVM_MD_ARROW_VARIANT_SIZE} * i, raw, sizeof raw))
        return false;
    swap_if_needed(raw, std::array<uint8_t, 3>{4, 4, 4});
    *out = {gvm_get_u32(raw), gvm_get_u32(raw + 4), gvm_get_u32(raw + 8)};
    return true;
}

// The key-picture list at an offset of the picture area, as many entries as
// the index has keys: slot j takes entry j's picture when its key is key j.
// Slots at or past `limit` are left alone.
bool read_key_list(uint32_t list, const gvm_md_junction_picture& rec, int32_t limit, uint32_t* slots) {
    for (int32_t j = 0; j < rec.key_count && j < limit; ++j) {
        uint8_t raw[8];
        if (!read_index(picture_area(), int64_t{list} + 8 * j, raw, sizeof raw)) return false;
        swap_if_needed(raw, std::array<uint8_t, 2>{4, 4});
        // The stored key is a signed byte, widened with its sign before the compare: -1 matches
        // 0xFFFFFFFF. Entries are matched by position, not searched for, and a mismatch leaves the
        // slot as it was.
        if (gvm_get_u32(raw + 4) == static_cast<uint32_t>(static_cast<int32_t>(rec.keys[j])))
            slots[j] = gvm_get_u32(raw);
    }
    return true;
}

// For the word 0x00126503 the code is 3, bits 8-11 give 5, bits 12-13 give 2 and bits 14-15 give
// 1, so variant_bits_b becomes 0x12 and variant_value 18.
void take_variant(gvm_md_junction_picture* out, const arrow_variant& v) {
    out->name_id = v.name_id;
    out->variant_bits_a = static_cast<uint8_t>((v.word >> 8) & 0xF);
    out->variant_bits_b = static_cast<uint8_t>(((v.word >> 12) & 3) | (((v.word >> 14) & 3) << 4));
    out->variant_value = static_cast<uint16_t>(v.word >> 16);
}

// The first of the record's 1 to 15 arrow variants whose code is c's low
// byte; 1 found, 0 none, -1 a read outside the index.
int32_t find_variant(const index_record& rec, int32_t c, arrow_variant* out) {
    // A count outside the range is treated as no variants, not as an error.
    if (rec.variant_count < 1 || rec.variant_count > GVM_MD_ARROW_VARIANTS_MAX) return 0;
    for (int32_t i = 0; i < rec.variant_count; ++i) {
        if (!read_variant(rec.variants, i, out)) return -1;
        // Code 0x103 therefore matches a variant coded 3. When nothing matches, out still holds
        // the last variant read, so callers must test for 1.
        if ((out->word & 0xFF) == (static_cast<uint32_t>(c) & 0xFF)) return 1;
    }
    return 0;
}

// The state of one lookup, shared by its steps: r moves when a link is followed, while
// picture_number stays that of the record the lookup began with.
struct resolve {
    gvm_md_junction_picture* out;
    int32_t code;  // the arrow variant code
    uint32_t r;    // the record index
    bool variant_chosen = false;
    bool number_known = false;
    uint32_t picture_number = 0;

    // Takes a linked record's arrow variant (when the record allows it),
    // then moves on to the linked record.
    uint32_t variant_step() {
        index_record rec{};
        if (!read_record(r, &rec)) return GVM_IMG_ABSENT;
        if (rec.link_flag == 1) {
            arrow_variant v{};
            const int32_t found = find_variant(rec, code, &v);
            if (found < 0) return GVM_IMG_ABSENT;
            if (found == 1) {
                // This replaces a name id already taken from the picture block, whereas arrows()
                // leaves such an id in place.
                take_variant(out, v);
                variant_chosen = true;
            }
        }
        // The move does not depend on link_flag; main_pass tests the flag itself before it comes
        // here.
        r = rec.linked;
        // Taken from the record being left, so the caller sees the first record's number although
        // the pictures come from the linked one.
        picture_number = rec.picture_number;
        number_known = true;
        return GVM_IMG_OK;
    }

    // The main pass over record r.  With retry on, a first background
    // check that fails moves once to the linked record (variant step) and
    // starts over there, with the background slots cleared so that none of
    // the first record's pictures stands in for a missing one.
    uint32_t main_pass(bool retry) {
        int32_t checks = 0;
        for (;;) {
            out->arrow_variant_code = static_cast<int16_t>(code);
            // Rewritten on each round because r may have moved; the words must agree with the
            // record_index set below.
            out->integrity1 = r + GVM_MD_JP_INTEGRITY1;
            out->integrity2 = r + GVM_MD_JP_INTEGRITY2;
            out->integrity3 = r + GVM_MD_JP_INTEGRITY3;
            index_record rec{};
            if (!read_record(r, &rec)) return GVM_IMG_ABSENT;
            if (!number_known) {
                picture_number = rec.picture_number;
                number_known = true;
            }
            // Without the link flag there is no second chance, and retry can only go from true to
            // false.
            if (retry) retry = rec.link_flag == 1;
            out->record_index = r;
            out->picture_number = picture_number;
            // Eight is the size of the slot arrays. A zero or negative count checks no background
            // and goes straight on to the arrows.
            const int32_t pictures = rec.key_pictures < 8 ? rec.key_pictures : 8;
            if (!read_key_list(rec.backgrounds, *out, pictures, out->background_ids)) return GVM_IMG_ABSENT;
            uint32_t failed = GVM_IMG_OK;
            for (int32_t j = 0; j < pictures && failed == GVM_IMG_OK; ++j) {
                gvm_md_image_record image{};
                ++checks;
                failed = gvm_md_read_image_record(static_cast<int32_t>(out->background_ids[j]), &image);
            }
            if (failed == GVM_IMG_OK) return arrows(rec);
            // checks counts over both rounds, so only a failure of the very first background leads
            // to the linked record. If the second one fails, its code is returned at once.
            if (!(retry && checks == 1)) return failed;
            retry = false;
            if (const uint32_t v = variant_step(); v != GVM_IMG_OK) return v;
            std::memset(out->background_ids, 0, sizeof out->background_ids);
        }
    }

    uint32_t arrows(const index_record& rec) {
        arrow_variant v{};
        const int32_t found = find_variant(rec, code, &v);
        if (found < 0) return GVM_IMG_ABSENT;
        if (found == 1) {
            // Name id, bits and value are taken together or not at all: only when no positive name
            // id is set yet and the linked step chose no variant. The arrow list below is read
            // either way.
            if (static_cast<int32_t>(out->name_id) <= 0 && static_cast<int32_t>(v.name_id) > 0 && !variant_chosen)
                take_variant(out, v);
            if (!read_key_list(v.arrows, *out, 8, out->arrow_ids)) return GVM_IMG_ABSENT;
        }
        // No matching variant is still a success; the arrow slots then stay zero.
        return GVM_IMG_OK;
    }
};

}  // namespace

// On failure *count tells how many keys were stored before it. A junction without entries succeeds
// with a count of 0.
uint32_t gvm_md_list_junction_picture_keys(uint32_t parcel_id, int32_t junction, int32_t* count, uint32_t* keys) {
    if (!count) return GVM_IMG_BAD_ARGUMENT;
    const int32_t capacity = *count;
    if (keys)
        for (int32_t i = 0; i < capacity; ++i) keys[i] = 0;
    *count = 0;
    picture_block pb;
    const uint8_t* j = nullptr;
    if (const uint32_t code = pb.open_at(parcel_id, junction, &j); code != GVM_IMG_OK) return code;
    const int32_t first = gvm_get_i32(j + 8);
    if (first < 0) return GVM_IMG_ABSENT;
    const int32_t n = static_cast<int8_t>(j[4]);
    for (int32_t k = 0; k < n; ++k) {
        // Capacity is tested before the entry limit: with 20 entries, room for 32 ends in
        // GVM_IMG_TOO_MANY after 16 keys, room for 16 in GVM_IMG_NO_MEMORY.
        if (*count >= capacity || !keys) return GVM_IMG_NO_MEMORY;
        if (*count >= GVM_MD_JUNCTION_ENTRIES) return GVM_IMG_TOO_MANY;
        const uint8_t* e = pb.entry(int64_t{first} + k);
        if (!e) return GVM_IMG_BAD_ARGUMENT;
        keys[(*count)++] = read_entry(e).key;
    }
    return GVM_IMG_OK;
}

uint32_t gvm_md_get_junction_picture(uint32_t parcel_id, int32_t junction, uint32_t key, gvm_md_junction_picture* out) {
    if (!out) return GVM_IMG_BAD_ARGUMENT;
    // Zeroed integrity words do not fit record index 0, so a record from a call that fails early
    // is refused by the load and name routines.
    std::memset(out, 0, sizeof *out);
    picture_block pb;
    const uint8_t* j = nullptr;
    if (const uint32_t code = pb.open_at(parcel_id, junction, &j); code != GVM_IMG_OK) return code;
    const gvm_mdb_state* s = state();
    out->key_count = static_cast<int8_t>(s->image.key_count);
    for (int32_t i = 0; i < s->image.key_count && i < 8; ++i)
        out->keys[i] = static_cast<int8_t>(s->image.keys[static_cast<size_t>(i)] & 0xFF);
    out->junction_byte = j[5];
    const int32_t n = static_cast<int8_t>(j[4]);
    if (n < 1) return GVM_IMG_BAD_ARGUMENT;
    const int32_t first = gvm_get_i32(j + 8);
    picture_entry match{};
    bool found = false;
    // The first entry with the key wins. A match in the sixteenth entry still counts; needing a
    // seventeenth is an error.
    for (int32_t k = 0; k < n && !found; ++k) {
        if (k >= GVM_MD_JUNCTION_ENTRIES) return GVM_IMG_TOO_MANY;
        const uint8_t* e = pb.entry(int64_t{first} + k);
        if (!e) return GVM_IMG_BAD_ARGUMENT;
        match = read_entry(e);
        found = match.key == key;
    }
    if (!found) return GVM_IMG_BAD_ARGUMENT;
    const uint8_t* text = nullptr;
    if (const int32_t units = pb.name_at(match.name_offset, &text); units > 0) {
        // Stops at 127 units so that the zeroed last unit stays as terminator.
        for (int32_t i = 0; i < units && i < 127; ++i) out->name[i] = static_cast<char16_t>(gvm_get_u16(text + 2 * i));
        // The id is taken only along with its text; otherwise it stays 0 and an arrow variant may
        // supply one.
        out->name_id = match.name_id;
    }
    if (match.arrow_code < 0) return GVM_IMG_BAD_ARGUMENT;
    const uint32_t r = gvm_get_u32(j);
    // Record 0 holds the default variant value and is no picture; numbers with the top bit set are
    // refused too.
    if (static_cast<int32_t>(r) < 1) return GVM_IMG_BAD_ARGUMENT;
    resolve res{out, match.arrow_code, r};
    bool retry = true;
    // In alternate mode the lookup starts at the linked record, and retry is off so that a second
    // link is not followed.
    if (s->image.alternate) {
        if (const uint32_t v = res.variant_step(); v != GVM_IMG_OK) return v;
        retry = false;
    }
    if (const uint32_t v = res.main_pass(retry); v != GVM_IMG_OK) return v;
    // Without text in the block, the name index is asked by id. A failure there leaves the name
    // empty and the call still succeeds.
    if (out->name[0] == 0 && static_cast<int32_t>(out->name_id) > 0) {
        gvm_md_picture_name name{};
        if (gvm_md_read_picture_name(static_cast<int32_t>(out->name_id), &name) == GVM_IMG_OK)
            std::memcpy(out->name, name.text, sizeof out->name);
    }
    // Bits 4-5 hold the word's bits 14-15; the value 1 there with a zero variant_value asks for
    // the default.
    if (out->variant_value == 0 && ((out->variant_bits_b >> 4) & 3) == 1)
        out->variant_value = static_cast<uint16_t>(s->image.default_variant);
    return GVM_IMG_OK;
}

uint32_t gvm_md_load_junction_image(const gvm_md_junction_picture* r, int32_t display_key, int32_t kind,
                                    gvm_md_image_descriptor* d) {
    if (!r || !d || r->integrity1 != r->record_index + GVM_MD_JP_INTEGRITY1 ||
        r->integrity2 != r->record_index + GVM_MD_JP_INTEGRITY2 ||
        r->integrity3 != r->record_index + GVM_MD_JP_INTEGRITY3)
        return GVM_IMG_BAD_ARGUMENT;
    // Only the keys the index lists: the slots past them are empty.
    const int32_t keys = r->key_count < 8 ? r->key_count : 8;
    int32_t j = 0;
    while (j < keys && r->keys[j] != display_key) ++j;
    if (j >= keys) return GVM_IMG_ABSENT;
    // Stays the result for a kind that is neither background nor arrow.
    uint32_t result = GVM_IMG_BAD_ARGUMENT;
    if (kind == GVM_MD_JP_BACKGROUND) {
        result = gvm_md_load_image(static_cast<int32_t>(r->background_ids[j]), d);
    } else if (kind == GVM_MD_JP_ARROW) {
        result = gvm_md_load_image(static_cast<int32_t>(r->arrow_ids[j]), d);
        // When the arrow of the wanted key fails, the slots are tried in order from 0 until one
        // loads; if none does, the last code is returned. Backgrounds have no such fallback.
        for (int32_t k = 0; result != GVM_IMG_OK && k < 8; ++k)
            result = gvm_md_load_image(static_cast<int32_t>(r->arrow_ids[k]), d);
    }
    // Set after the load and whatever its outcome.
    d->picture_number = r->picture_number;
    return result;
}

uint32_t gvm_md_get_junction_picture_name(const gvm_md_junction_picture* r, gvm_md_picture_name* out) {
    if (!r || r->integrity1 != r->record_index + GVM_MD_JP_INTEGRITY1) return GVM_IMG_BAD_ARGUMENT;
    // A record without a name id ends in GVM_IMG_BAD_ARGUMENT there.
    return gvm_md_read_picture_name(static_cast<int32_t>(r->name_id), out);
}

uint32_t gvm_md_read_picture_name(int32_t name_id, gvm_md_picture_name* out) {
    if (!out) return GVM_IMG_BAD_ARGUMENT;
    std::memset(out, 0, sizeof *out);
    if (name_id < 1) return GVM_IMG_BAD_ARGUMENT;
    gvm_mdb_state* s = state();
    if (!s) return GVM_IMG_ABSENT;
    // From here on there must be no early return, or the lock would stay held.
    if (const int32_t l = gvm_mdb_lock(s); l != 0) return static_cast<uint32_t>(l);
    uint32_t result = GVM_IMG_ABSENT;
    uint8_t raw[GVM_MD_PICTURE_NAME_SIZE];
    if (read_index(name_area(), int64_t{GVM_MD_PICTURE_NAME_SIZE} * name_id, raw, sizeof raw)) {
        swap_if_needed(raw, std::array<uint8_t, 5>{4, 4, 2, 2, 12});
        out->name_id = static_cast<uint32_t>(name_id);
        out->aux = gvm_get_u16(raw + 10);
        const int32_t offset = gvm_get_i32(raw + 4);
        const int32_t length = gvm_get_u16(raw + 8);
        result = GVM_IMG_OK;
        if (length >= 1 && offset > 0) {
            // At most 254 bytes, or 127 units, are taken, which leaves the last unit of text zero.
            const int32_t n = length < 254 ? length : 254;
            uint8_t text[254];
            if (read_index(name_area(), offset, text, n)) {
                // An odd last byte is dropped: 7 bytes give 3 units.
                for (int32_t i = 0; i + 1 < n; i += 2) out->text[i / 2] = static_cast<char16_t>(gvm_get_u16(text + i));
            } else {
                // The id and auxiliary value are already filled in, so callers must go by the
                // result code.
                result = GVM_IMG_ABSENT;
            }
        }
    }
    gvm_mdb_unlock(s);
    return result;
}
