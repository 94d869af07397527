// Details of a POI result: its detail text (name, telephone, address, the
// item after the address, the extra entry) from the map's POI layer or from
// the POI index and its patch tables.  Offsets in the records are checked:
// a part that does not lie inside the detail text or extra data is absent.
#include <cstring>

#include "engine/base/byte_order.h"
#include "engine/mapdb/blocks/block_layer.h"
#include "engine/mapdb/dataset/map_records.h"
#include "engine/mapdb/search/poi_index_state.h"

namespace {

// A stretch of bytes, or none (null).
struct span {
    const uint8_t* at = nullptr;
    int64_t size = 0;
};

// The piece [offset, offset + size) of `whole`, or none.
span piece(span whole, int64_t offset, int64_t size) {
    if (!whole.at || offset < 0 || size < 1 || offset + size > whole.size) return {};
    return {whole.at + offset, size};
}

// Where one POI's record and detail parts are.
struct poi_detail {
    gvm_srch_poi_record record{};
    span text;   // the detail text
    span extra;  // index and patch POIs: the extra data
    bool map = false;
    span name, phone, address, item, extra1, extra2;
    int64_t extra1_size = 0;  // as the entry says (size wanted), when present
    int64_t extra2_size = 0;
};

// Finds the parts inside the detail text (and extra data).
void find_parts(poi_detail& d) {
    const gvm_srch_poi_record& r = d.record;
    d.name = piece(d.text, r.name_offset, r.name_size);
    if (r.phone_size > 2) d.phone = piece(d.text, r.phone_offset, r.phone_size);
    const int64_t address_size = r.detail_word & 0xFFFFu;
    if (address_size > 2) d.address = piece(d.text, r.address_offset, address_size);
    const int64_t item_size = (r.detail_word >> 20) & 0xFu;
    if (item_size == 4) d.item = piece(d.text, int64_t{r.address_offset} + address_size, 4);
    if (((r.detail_word >> 16) & 0xFu) == 0) return;
    const int64_t gbk = d.map ? r.gbk_size : 0;
    if (gbk < 0) return;
    const span entry =
        piece(d.text, int64_t{r.name_size} + r.phone_size + address_size + item_size + gbk, GVM_SRCH_EXTRA_ENTRY_SIZE);
    if (!entry.at) return;
    const span home = d.map ? d.text : d.extra;
    if (r.detail_word & (1u << 25)) {
        d.extra1 = piece(home, gvm_get_i16(entry.at), gvm_get_i16(entry.at + 2));
        d.extra1_size = d.extra1.size;
    }
    if (r.detail_word & (1u << 24)) {
        d.extra2 = piece(home, gvm_get_i16(entry.at + 4), gvm_get_i16(entry.at + 6));
        d.extra2_size = d.extra2.size;
    }
}

// True when p is the start of an element of a POI layer of the open block.
bool is_poi_element(gvm_mdb_block* block, const uint8_t* p) {
    int32_t layers = 0;
    gvm_mdb_layer_count(block, &layers);
    for (int32_t i = 0; i < layers; ++i) {
        if (gvm_mdb_select_layer(i, block) != GVM_MDB_OK || block->layer_kind != GVM_ELEM_POI) continue;
        while (const uint8_t* e = gvm_mdb_next_element(block))
            if (e == p) return true;
    }
    return false;
}

// Source 0: the POI element of the parcel's POI block.  0 or the block
// layer's code; the block stays open for the caller to close.
int32_t map_detail(const gvm_srch_result* result, gvm_mdb_block* block, poi_detail* d) {
    const int32_t r = gvm_mdb_open_block(result->locator_a, GVM_BLOCK_POI, block);
    if (r != GVM_MDB_OK) return r;
    const int64_t at = result->locator_b >> 4;
    if (!block->data || at + GVM_SRCH_POI_RECORD_SIZE > block->size || !is_poi_element(block, block->data + at))
        return GVM_MDB_INDEX_BAD;
    d->map = true;
    d->record = gvm_srch_read_poi_record(block->data + at);
    if (block->text_area && d->record.detail_offset > 0 && d->record.detail_size > 0) {
        const span texts{block->text_area, block->data + block->size - block->text_area};
        d->text = piece(texts, d->record.detail_offset, d->record.detail_size);
    }
    find_parts(*d);
    return GVM_MDB_OK;
}

// Source 1: record (locator B >> 4) of the loaded detail block or patch
// record.  0, or 211 when it cannot be loaded.
int32_t index_detail(const gvm_srch_result* result, gvm_mdb_state* state, gvm_srch_poi_state* s, poi_detail* d) {
    int32_t ok = 0;
    if ((result->patch_word & 3u) == GVM_SRCH_SOURCE_PATCH)
        ok = gvm_srch_load_patch_detail(state, s, static_cast<int32_t>((result->patch_word >> 2) & 0x3Fu),
                                        result->district, result->id, result->locator_a);
    else
        ok = gvm_srch_load_detail_block(state, s, static_cast<int32_t>(result->locator_a));
    const int64_t n = result->locator_b >> 4;
    if (!ok || (n + 1) * GVM_SRCH_POI_RECORD_SIZE > s->detail_size) return GVM_MDB_INDEX_BAD;
    d->record = gvm_srch_read_poi_record(s->detail_data + n * GVM_SRCH_POI_RECORD_SIZE);
    const span data{s->detail_data, s->detail_size};
    if (d->record.detail_offset > 0 && d->record.detail_size > 0)
        d->text = piece(data, d->record.detail_offset, d->record.detail_size);
    d->extra = {s->extra_data, s->extra_data ? s->extra_size : 0};
    find_parts(*d);
    return GVM_MDB_OK;
}

uint32_t source_of(const gvm_srch_result* r) { return r->locator_b & 0xFu; }

const uint8_t* moved(const span& part, const span& from, uint8_t* to) {
    return part.at ? to + (part.at - from.at) : nullptr;
}

void describe(const poi_detail& d, uint8_t* buffer, gvm_srch_poi_descriptor* out) {
    out->name = moved(d.name, d.text, buffer);
    out->name_size = d.name.at ? d.record.name_size : 0;
    if (d.phone.at) {
        out->phone = moved(d.phone, d.text, buffer);
        out->phone_size = d.record.phone_size;
    }
    if (d.address.at) {
        out->address = moved(d.address, d.text, buffer);
        out->address_size = static_cast<uint8_t>(d.record.detail_word & 0xFFu);
    }
    if (d.item.at) std::memcpy(out->value, d.item.at, 4);
}

}  // namespace

int32_t gvm_srch_poi_detail_size(const gvm_srch_result* result) {
    if (!result) return -1;
    const uint32_t source = source_of(result);
    if (source == GVM_SRCH_RESULT_MAP) {
        gvm_mdb_block block{};
        poi_detail d;
        const int32_t r = map_detail(result, &block, &d);
        if (block.data) gvm_mdb_close_block(&block);
        return r == GVM_MDB_OK && d.text.at ? static_cast<int32_t>(d.text.size) : 0;
    }
    if (source != GVM_SRCH_RESULT_POI_INDEX) return -1;
    gvm_mdb_state* state = gvm_mdb_current_state();
    gvm_srch_poi_state* s = gvm_srch_poi_index(state);
    if (!s || !gvm_srch_busy_enter(state)) return -1;
    poi_detail d;
    const int32_t r = index_detail(result, state, s, &d);
    gvm_srch_busy_leave(state);
    if (r != GVM_MDB_OK || !d.text.at) return 0;
    return static_cast<int32_t>(d.text.size + d.extra1_size + d.extra2_size);
}

int32_t gvm_srch_poi_detail(const gvm_srch_result* result, gvm_srch_poi_descriptor* descriptor, uint8_t* buffer,
                            int32_t buffer_size) {
    if (!result || !descriptor) return GVM_MDB_BAD_ARGUMENT;
    std::memset(descriptor, 0, sizeof *descriptor);
    const uint32_t source = source_of(result);
    if (source == GVM_SRCH_RESULT_MAP) {
        gvm_mdb_block block{};
        poi_detail d;
        int32_t r = map_detail(result, &block, &d);
        if (r == GVM_MDB_OK && d.text.at) {
            if (!buffer || d.text.size > buffer_size) {
                r = GVM_MDB_BAD_ARGUMENT;
            } else {
                std::memcpy(buffer, d.text.at, static_cast<size_t>(d.text.size));
                describe(d, buffer, descriptor);
                descriptor->extra1 = moved(d.extra1, d.text, buffer);
                descriptor->extra1_size = static_cast<int16_t>(d.extra1_size);
                descriptor->extra2 = moved(d.extra2, d.text, buffer);
                descriptor->extra2_size = static_cast<int16_t>(d.extra2_size);
            }
        }
        if (block.data) gvm_mdb_close_block(&block);
        return r;
    }
    if (source != GVM_SRCH_RESULT_POI_INDEX) return GVM_MDB_INDEX_BAD;
    gvm_mdb_state* state = gvm_mdb_current_state();
    gvm_srch_poi_state* s = gvm_srch_poi_index(state);
    if (!s) return GVM_MDB_INDEX_BAD;
    if (!gvm_srch_busy_enter(state)) return GVM_MDB_NOT_IN_PATCH;
    poi_detail d;
    int32_t r = index_detail(result, state, s, &d);
    if (r == GVM_MDB_OK && !d.text.at) r = GVM_MDB_INDEX_BAD;
    if (r == GVM_MDB_OK && (!buffer || d.text.size + d.extra1_size + d.extra2_size > buffer_size))
        r = GVM_MDB_BAD_ARGUMENT;
    if (r == GVM_MDB_OK) {
        std::memcpy(buffer, d.text.at, static_cast<size_t>(d.text.size));
        describe(d, buffer, descriptor);
        uint8_t* next = buffer + d.text.size;
        if (d.extra1.at) {
            std::memcpy(next, d.extra1.at, static_cast<size_t>(d.extra1.size));
            descriptor->extra1 = next;
            descriptor->extra1_size = static_cast<int16_t>(d.extra1.size);
            next += d.extra1.size;
        }
        if (d.extra2.at) {
            std::memcpy(next, d.extra2.at, static_cast<size_t>(d.extra2.size));
            descriptor->extra2 = next;
            descriptor->extra2_size = static_cast<int16_t>(d.extra2.size);
        }
    }
    gvm_srch_busy_leave(state);
    return r;
}
