#include "engine/mapdb/blocks/stored_block.h"

#include <zlib.h>

#include <bit>

#include "engine/base/byte_order.h"
#include "engine/mapdb/map_keys.h"

namespace {

int32_t inflate_into(uint8_t* dest, int32_t data_size, const uint8_t* scratch, int32_t stored_size) {
    uLongf length = static_cast<uLongf>(data_size);
    const int z = uncompress(dest, &length, scratch, static_cast<uLong>(stored_size));
    // A block that inflates short would leave part of the data undefined.
    if (z != Z_OK || length != static_cast<uLongf>(data_size)) return GVM_MDB_INFLATE_FAILED;
    return GVM_MDB_OK;
}

bool sizes_ok(const uint8_t* dest, int32_t data_size, const uint8_t* scratch, int32_t stored_size) {
    return dest && scratch && data_size > 0 && stored_size > 0;
}

int32_t scramble_mode(const gvm_mdb_state* state) { return static_cast<int8_t>(state->header[GVM_MDB_HDR_SCRAMBLE]); }

}  // namespace

void gvm_mdb_descramble_block(uint8_t* block, int32_t length, int32_t mode) {
    if (!block || length < 4 || mode < 1 || mode > 4) return;
    const auto len = static_cast<uint32_t>(length);
    const uint32_t step = gvm_mdb_scramble_step(len);
    const uint32_t v = gvm_mdb_scramble_value(len);
    for (uint32_t i = 0; i < len / 4; i += step) {
        uint8_t* p = block + 4 * i;
        switch (mode) {
            case 1:
                gvm_put_u32(p, gvm_get_u32(p) ^ v);
                break;
            case 2:
                gvm_put_u32(p, std::rotr(gvm_get_u32(p), GVM_MDB_SCRAMBLE_ROTATE) - v - i);
                break;
            case 3:
                p[0] = static_cast<uint8_t>(p[0] ^ (v >> (8 * (i & 3))));
                break;
            default:
                p[0] = static_cast<uint8_t>(p[0] - (v >> 24) - i);
                break;
        }
    }
}

int32_t gvm_mdb_read_block(gvm_mdb_state* state, gvm_mdb_file* file, int64_t offset, uint8_t* dest, int32_t data_size,
                           uint8_t* scratch, int32_t stored_size) {
    if (!state || !sizes_ok(dest, data_size, scratch, stored_size)) return GVM_MDB_READ_FAILED;
    if (!gvm_mdb_read_at(scratch, file, offset, stored_size)) return GVM_MDB_READ_FAILED;
    gvm_mdb_descramble_block(scratch, stored_size, scramble_mode(state));
    return inflate_into(dest, data_size, scratch, stored_size);
}

int32_t gvm_mdb_read_block_buffered(gvm_mdb_state* state, gvm_mdb_reader* reader, int32_t offset, uint8_t* dest,
                                    int32_t data_size, uint8_t* scratch, int32_t stored_size) {
    if (!state || !sizes_ok(dest, data_size, scratch, stored_size)) return GVM_MDB_READ_FAILED;
    if (!gvm_mdb_reader_copy(scratch, reader, offset, stored_size)) return GVM_MDB_READ_FAILED;
    gvm_mdb_descramble_block(scratch, stored_size, scramble_mode(state));
    return inflate_into(dest, data_size, scratch, stored_size);
}
