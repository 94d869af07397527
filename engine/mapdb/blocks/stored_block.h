#pragma once
// Stored blocks: read, descramble, inflate.
#include <cstdint>

#include "engine/mapdb/dataset/data_file.h"

// Undoes the scrambling of a stored block in place (modes in map_keys.h).
void gvm_mdb_descramble_block(uint8_t* block, int32_t length, int32_t mode);

// Reads the S stored bytes at offset into scratch, descrambles them with the
// map header's mode and inflates them into the D bytes of dest.  202 when
// the bytes cannot be read, 209 when they do not inflate to exactly D bytes.
int32_t gvm_mdb_read_block(gvm_mdb_state* state, gvm_mdb_file* file, int64_t offset, uint8_t* dest, int32_t data_size,
                           uint8_t* scratch, int32_t stored_size);
int32_t gvm_mdb_read_block_buffered(gvm_mdb_state* state, gvm_mdb_reader* reader, int32_t offset, uint8_t* dest,
                                    int32_t data_size, uint8_t* scratch, int32_t stored_size);
