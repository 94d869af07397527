#pragma once
// The overlay's state block (in the application context, 98608 bytes; its
// size enters the check value of the main parameter file) and the module
// record beside it that holds what is an address on this machine.
#include <cstdint>
#include <cstdio>

#include "device/traffic/location_file.h"
#include "device/traffic/traffic_overlay.h"

struct gvm_tmc_overlay_block {
    uint32_t file_open;  // 1 while a location file is open
    uint8_t header[GVM_TMC_HEADER_SIZE];
    uint32_t style_pooled;  // 1: the style records came from the engine pool
    uint32_t style_count;
    uint32_t parcel_count;  // entries of the parcel index at the inline area's start
    uint8_t inline_area[GVM_TMC_INLINE_AREA];
    uint32_t event_count;
    uint32_t index_count;
    uint32_t index_capacity;
    uint32_t skipped_events;
    uint32_t level_count;
    gvm_tmc_level levels[GVM_TMC_MAX_LEVELS];
    uint32_t reserved;
};
static_assert(sizeof(gvm_tmc_overlay_block) == GVM_TMC_OVERLAY_STATE_SIZE);

struct gvm_tmc_module {
    gvm_tmc_overlay_block* block;  // the state block these belong to
    FILE* file;
    uint8_t* style_records;  // inline or pooled
    uint8_t* events;
    gvm_tmc_index_entry* index;  // engine pool
};

// The state block of a context and the module record, or null when the
// context has none (the record is reset for a block it did not serve).
gvm_tmc_overlay_block* gvm_tmc_block_of(gvm_app_context* ctx);
gvm_tmc_module& gvm_tmc_module_record();
// Closes the file, frees pooled style records and the event index, and
// removes the block provider; counts and levels stay.
void gvm_tmc_close_location_file(gvm_tmc_overlay_block* b);
