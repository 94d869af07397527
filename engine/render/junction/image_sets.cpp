/*
 * Finds the image set file for a picture area and loads single pictures from it into the caller's
 * buffer. Opening checks the index's header tables against the file size, looks up the set id for
 * the requested width and height, then opens the file named after that id. The open file, its
 * scramble key, the set id and the index values sit in the map database's current state, so an
 * open must succeed before a record or picture can be read. Raw records are byte-swapped in place,
 * when the data set needs it, before their fields are parsed.
 */
#include "engine/render/junction/image_sets.h"

#include <zlib.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/base/byte_order.h"
#include "engine/mapdb/dataset/data_file.h"
#include "engine/mapdb/dataset/map_dataset.h"
#include "engine/mapdb/dataset/map_records.h"
#include "engine/mapdb/map_keys.h"
#include "engine/mapdb/mdb_state.h"

namespace {

constexpr int32_t k_max_set_id = 99;  // the file name holds two digits
// File-table check of the image set files, from the data root.
constexpr int32_t k_checked_data_root = 2;

// Why the open image index was refused, "" when it was not.
char g_index_problem[240] = "";

// The index's file name, as the map file's sub-file table gives it.
std::string index_name(const gvm_mdb_state* s) {
    return gvm_mdb_read_subfile_entry(s->header.data() + GVM_MDB_HDR_SUBFILES + 32 * GVM_MDB_IMAGE_INDEX_ENTRY).name;
}

// Keeps why the index is refused (said once on stderr for each new
// reason); answers false for the caller to return.
bool index_refused(const gvm_mdb_state* s, const std::string& what, int64_t size) {
    char text[sizeof g_index_problem];
    // The message is cut to the size of the kept buffer, so a shortened message still compares
    // equal to its earlier copy and is not printed again.
    std::snprintf(text, sizeof text, "%s is damaged: its %s runs past its end (%lld bytes)", index_name(s).c_str(),
                  what.c_str(), static_cast<long long>(size));
    if (std::strcmp(text, g_index_problem) != 0)
        std::fprintf(stderr, "navi: the image index %s; no junction pictures are shown\n", text);
    std::memcpy(g_index_problem, text, sizeof text);
    return false;
}

// Builds the wording for a refused table, for example "size table (3 entries at 104)".
std::string table_text(const char* table, uint32_t count, uint32_t offset) {
    return std::string(table) + " (" + std::to_string(count) + " entries at " + std::to_string(offset) + ")";
}

// A table of count entries of entry bytes at offset lies inside the file.
bool table_fits(uint64_t offset, uint64_t count, uint64_t entry, int64_t size) {
    // Dividing the remaining room, instead of multiplying count by entry, keeps a huge count from
    // overflowing. The offset test comes first so the subtraction cannot wrap. With size 1000,
    // offset 904 and 12-byte entries, 96 bytes remain: 8 entries fit, 9 do not. A negative size
    // fits nothing.
    return size >= 0 && offset <= static_cast<uint64_t>(size) &&
           count <= (static_cast<uint64_t>(size) - offset) / entry;
}

// Reads n bytes of the image index at an absolute offset; a record that
// does not lie wholly inside the file fails.
bool read_index(gvm_mdb_state* s, int64_t offset, uint8_t* out, int32_t n) {
    return offset >= 0 && gvm_mdb_read_at(out, s->image.index_file, offset, n) == 1;
}

// The widths list the record's fields in order and must add up to its length: 2, 2, 4, 4, 4, 4, 2,
// 2 covers the 24 bytes of an image record. Swapping is in place, so call it once per raw record,
// before any field is read.
template <size_t N>
void swap_if_needed(const gvm_mdb_state* s, uint8_t* raw, const std::array<uint8_t, N>& widths) {
    if (s->byteswap) gvm_mdb_swap_fields(raw, widths);
}

gvm_md_image_record parse_record(const uint8_t* p) {
    gvm_md_image_record r{};
    r.width = gvm_get_i16(p);
    r.height = gvm_get_i16(p + 2);
    r.key_colour = gvm_get_u32(p + 4);
    r.data_offset = gvm_get_u32(p + 8);
    // One word holds two fields: the low byte is the storage kind and the upper 24 bits are the
    // stored size. 0x00012C01 gives storage 1 and 300 stored bytes.
    const uint32_t packed = gvm_get_u32(p + 12);
    r.storage = static_cast<uint8_t>(packed & 0xFF);
    r.stored_size = packed >> 8;
    r.unpacked_size = gvm_get_u32(p + 16);
    r.aux1 = gvm_get_i16(p + 20);
    r.aux2 = gvm_get_i16(p + 22);
    return r;
}

// Header, default variant and keys of the index (steps 3 to 5 of the open).
bool read_index_head(gvm_mdb_state* s) {
    gvm_mdb_image_state& im = s->image;
    uint8_t raw[4 * GVM_MDB_IMAGE_HEADER_WORDS];
    if (!read_index(s, GVM_IMG_INDEX_HEADER_OFFSET, raw, sizeof raw)) return false;
    swap_if_needed(s, raw, std::array<uint8_t, 10>{4, 4, 4, 4, 4, 4, 4, 4, 4, 4});
    for (int32_t i = 0; i < GVM_MDB_IMAGE_HEADER_WORDS; ++i)
        im.index_header[static_cast<size_t>(i)] = gvm_get_u32(raw + 4 * i);
    // The tables the header counts must lie in the file: a count past its
    // end is a damaged header, never a table that ends early.
    const auto& h = im.index_header;
    const int64_t size = gvm_mdb_file_size(im.index_file);
    const uint32_t sizes = h[GVM_IMG_HDR_SIZE_TABLE], size_count = h[GVM_IMG_HDR_SIZE_COUNT];
    const uint32_t keys = h[GVM_IMG_HDR_KEY_TABLE], key_count = h[GVM_IMG_HDR_KEY_COUNT];
    const uint32_t area = h[GVM_IMG_HDR_PICTURE_AREA];
    // Offsets are judged as signed numbers: a size table offset below 1 means there are no sets,
    // so it is not checked here, and find_set makes the same test before reading.
    if (static_cast<int32_t>(sizes) >= 1 && !table_fits(sizes, size_count, GVM_IMG_SIZE_ENTRY_SIZE, size))
        return index_refused(s, table_text("size table", size_count, sizes), size);
    if (key_count != 0 && !table_fits(keys, key_count, GVM_IMG_KEY_ENTRY_SIZE, size))
        return index_refused(s, table_text("display-mode key table", key_count, keys), size);
    if (static_cast<int32_t>(area) > 0 && !table_fits(area, 1, 4, size))
        return index_refused(s, "picture area (at " + std::to_string(area) + ")", size);
    // The tables fit, so the kept reason is dropped. If the same damage turns up after this, it
    // counts as new and is printed again.
    g_index_problem[0] = 0;
    im.default_variant = GVM_IMG_DEFAULT_VARIANT;
    if (static_cast<int32_t>(area) > 0) {
        uint8_t first[4];
        if (!read_index(s, area, first, 4)) return false;
        swap_if_needed(s, first, std::array<uint8_t, 1>{4});
        im.default_variant = gvm_get_u32(first);
    }
    // The count is limited to the room in im.keys; entries beyond that are not read. The first
    // word of each entry is the part kept.
    auto count = static_cast<int32_t>(im.index_header[GVM_IMG_HDR_KEY_COUNT]);
    if (count < 0) count = 0;
    if (count > GVM_MDB_IMAGE_KEYS) count = GVM_MDB_IMAGE_KEYS;
    im.keys.fill(0);
    // The count stays 0 until the whole loop has succeeded, so a read failure part way never
    // presents a partly filled key list as valid.
    im.key_count = 0;
    const int64_t table = im.index_header[GVM_IMG_HDR_KEY_TABLE];
    for (int32_t i = 0; i < count; ++i) {
        uint8_t entry[GVM_IMG_KEY_ENTRY_SIZE];
        if (!read_index(s, table + int64_t{GVM_IMG_KEY_ENTRY_SIZE} * i, entry, sizeof entry)) return false;
        swap_if_needed(s, entry, std::array<uint8_t, 3>{4, 4, 4});
        im.keys[static_cast<size_t>(i)] = gvm_get_u32(entry);
    }
    im.key_count = static_cast<int16_t>(count);
    return true;
}

// The set id of the first size entry of the given area, -1 for none.
int32_t find_set(gvm_mdb_state* s, int32_t width, int32_t height) {
    const gvm_mdb_image_state& im = s->image;
    const auto table = static_cast<int32_t>(im.index_header[GVM_IMG_HDR_SIZE_TABLE]);
    // Without a size table no set can match, and the open ends as absent.
    if (table < 1) return -1;
    const uint32_t count = im.index_header[GVM_IMG_HDR_SIZE_COUNT];
    for (uint32_t i = 0; i < count; ++i) {
        uint8_t entry[GVM_IMG_SIZE_ENTRY_SIZE];
        // A count past the file's end ends the table there.
        if (!read_index(s, table + int64_t{GVM_IMG_SIZE_ENTRY_SIZE} * i, entry, sizeof entry)) return -1;
        swap_if_needed(s, entry, std::array<uint8_t, 3>{4, 4, 4});
        const uint32_t id = gvm_get_u32(entry);
        // The unsigned comparison also rejects ids with the top bit set. The search goes on, so a
        // later entry of the same area with a usable id can still match.
        if (id > static_cast<uint32_t>(k_max_set_id)) continue;
        // Both sides must match exactly; there is no fallback to a nearby size.
        if (gvm_get_i32(entry + 4) == width && gvm_get_i32(entry + 8) == height) return static_cast<int32_t>(id);
    }
    return -1;
}

}  // namespace

// The pointer leads to the module's own buffer, which a later open may rewrite; copy the text to
// keep it.
const char* gvm_md_image_index_problem() { return g_index_problem; }

void gvm_md_image_file_name(int32_t set_id, char* out, uint32_t alternate) {
    if (!out) return;
    out[0] = '\0';
    if (set_id < 0 || set_id > k_max_set_id) return;
    // The longest name, such as NAVIIMG07S.BRV, takes 14 characters and the terminator, which fits
    // the 16 bytes because ids stop at 99.
    std::snprintf(out, 16, alternate ? "NAVIIMG%02dS.BRV" : "NAVIIMG%02d.BRV", static_cast<int>(set_id));
}

uint32_t gvm_md_open_image_file(int32_t width, int32_t height) {
    gvm_mdb_state* s = gvm_mdb_current_state();
    if (s) s->image.scramble_key = 0;
    if (width < 1 || height < 1) return GVM_IMG_BAD_ARGUMENT;
    if (!s || !s->image.index_file) return GVM_IMG_ABSENT;
    gvm_mdb_image_state& im = s->image;
    // The previous set is closed before the new one is looked up, even for the same size. A
    // failure from here on therefore leaves no file open and set id -1.
    if (im.image_file) gvm_mdb_close_file(im.image_file);
    im.image_file = nullptr;
    im.set_id = -1;
    if (!read_index_head(s)) return GVM_IMG_ABSENT;
    const int32_t id = find_set(s, width, height);
    if (id < 0) return GVM_IMG_ABSENT;
    char name[16];
    // The plain name is tried first and the alternate one only if that does not open; im.alternate
    // records which was tried last.
    for (uint32_t alternate : {0u, 1u}) {
        gvm_md_image_file_name(id, name, alternate);
        im.image_file = gvm_mdb_open_checked_file(s, name, "rb", k_checked_data_root);
        im.alternate = static_cast<uint16_t>(alternate);
        if (im.image_file) break;
    }
    if (!im.image_file) return GVM_IMG_ABSENT;
    uint8_t head[GVM_IMG_RECORD_SIZE];
    if (!gvm_mdb_read_at(head, im.image_file, 0, GVM_IMG_RECORD_SIZE)) {
        gvm_mdb_close_file(im.image_file);
        im.image_file = nullptr;
        return GVM_IMG_ABSENT;
    }
    swap_if_needed(s, head, std::array<uint8_t, 8>{2, 2, 4, 4, 4, 4, 2, 2});
    // In record 0 this word is the scramble key; in picture records the same position holds the
    // unpacked size.
    im.scramble_key = gvm_get_u32(head + 16);
    im.set_id = id;
    return GVM_IMG_OK;
}

uint32_t gvm_md_read_image_record(int32_t picture_id, gvm_md_image_record* out) {
    if (!out) return GVM_IMG_BAD_ARGUMENT;
    *out = gvm_md_image_record{};
    gvm_mdb_state* s = gvm_mdb_current_state();
    if (!s || !s->image.image_file || picture_id < 1) return GVM_IMG_ABSENT;
    uint8_t raw[GVM_IMG_RECORD_SIZE];
    // Picture ids index the records directly, with record 0 taken by the header: picture 5 starts
    // at byte 120.
    if (!gvm_mdb_read_at(raw, s->image.image_file, int64_t{GVM_IMG_RECORD_SIZE} * picture_id, GVM_IMG_RECORD_SIZE))
        return GVM_IMG_ABSENT;
    swap_if_needed(s, raw, std::array<uint8_t, 8>{2, 2, 4, 4, 4, 4, 2, 2});
    *out = parse_record(raw);
    // A record without data counts as absent, yet its parsed fields stay in out. The signed test
    // also rejects unpacked sizes of 2^31 and above.
    if (static_cast<int32_t>(out->unpacked_size) < 1 || out->stored_size == 0) return GVM_IMG_ABSENT;
    return GVM_IMG_OK;
}

uint32_t gvm_md_load_image(int32_t picture_id, gvm_md_image_descriptor* d) {
    if (!d) return GVM_IMG_BAD_ARGUMENT;
    d->width = -1;
    d->height = -1;
    d->key_colour = 0x00FF0000u;
    d->picture_number = 0xFFFFFFFFu;
    d->unpacked_size = 0;
    if (picture_id < 1) return GVM_IMG_BAD_ARGUMENT;
    gvm_mdb_state* s = gvm_mdb_current_state();
    if (!s || !s->image.image_file) return GVM_IMG_ABSENT;
    gvm_md_image_record r{};
    const uint32_t checked = gvm_md_read_image_record(picture_id, &r);
    // These fields are copied before the result is checked, so a caller refused for a small buffer
    // can read the needed size from unpacked_size. An unreadable record leaves zeros here.
    d->width = r.width;
    d->height = r.height;
    d->key_colour = r.key_colour;
    d->unpacked_size = r.unpacked_size;
    d->storage = r.storage;
    if (checked != GVM_IMG_OK) return checked;
    // Comparing in 64 bits keeps a negative buffer size from turning into a large unsigned one.
    if (!d->buffer || int64_t{d->buffer_size} < int64_t{r.unpacked_size}) return GVM_IMG_NO_MEMORY;
    auto* scratch = static_cast<uint8_t*>(gvm_mdb_alloc(static_cast<int32_t>(r.stored_size)));
    if (!scratch) return GVM_IMG_NO_MEMORY;
    uint32_t result = GVM_IMG_OK;
    uLongf unpacked = 0;
    if (r.storage == 0) {
        // uncompress takes the buffer's capacity here and replaces it with the number of bytes
        // written. Passing the full capacity lets a stream that is longer than its record says
        // reach the size comparison below.
        unpacked = static_cast<uLongf>(d->buffer_size);
        if (!gvm_mdb_read_at(scratch, s->image.image_file, r.data_offset, static_cast<int32_t>(r.stored_size)) ||
            uncompress(d->buffer, &unpacked, scratch, r.stored_size) != Z_OK)
            result = GVM_IMG_UNPACK_FAILED;
    } else if (r.stored_size != r.unpacked_size ||
               !gvm_mdb_read_at(d->buffer, s->image.image_file, r.data_offset, static_cast<int32_t>(r.stored_size))) {
        // Stored data is read straight into the caller's buffer, so both sizes must agree; as the
        // unpacked size was checked against the buffer, this also bounds the read.
        result = GVM_IMG_UNPACK_FAILED;
    } else {
        // Descrambling works in place on the whole picture; a key of 0 means the bytes are used as
        // read.
        if (s->image.scramble_key != 0)
            gvm_md_descramble_image(s->image.scramble_key, d->buffer, static_cast<int32_t>(r.stored_size));
        unpacked = r.stored_size;
    }
    gvm_mdb_free(scratch);
    if (result != GVM_IMG_OK) return result;
    if (unpacked != r.unpacked_size) return GVM_IMG_UNPACK_FAILED;
    // Set on success alone; after a failure these two keep the caller's values, while the buffer
    // may already be partly overwritten.
    d->aux1 = r.aux1;
    d->aux2 = r.aux2;
    return GVM_IMG_OK;
}

void gvm_md_descramble_image(uint32_t key, uint8_t* data, int32_t length) {
    if (!data) return;
    // Only the key's low byte takes part, together with each byte's position, so data must begin
    // at the picture's first byte. A length of 0 or less changes nothing.
    const auto k = static_cast<uint8_t>(key & 0xFF);
    for (int32_t i = 0; i < length; ++i) data[i] = gvm_image_descramble_byte(k, static_cast<uint32_t>(i), data[i]);
}
