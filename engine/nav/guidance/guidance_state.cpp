// The guidance state's size, start, options and the reset of its maneuver
// slots.  Options 0-3 and 100-203 live in the navigation state block's two
// guidance option words; 4, 300-302 and 400 in the guidance state.
#include <cstring>

#include "engine/base/records/app_records.h"
#include "engine/mapdb/dataset/map_dataset.h"
#include "engine/nav/guidance/announce/announce_schedule.h"
#include "engine/nav/guidance/guidance_options.h"
#include "engine/nav/guidance/guidance_state.h"
#include "engine/nav/guidance/map_text.h"

namespace {

constexpr int32_t k_camera_none = 0x0FFFFFFF;
constexpr uint16_t k_side_none = 0xFFFF;
// The largest accepted look-ahead, which still fits the 16-bit field, so the cast in
// gvm_rg_set_option cannot cut a value.
constexpr uint16_t k_look_ahead_max = 65534;

// The bit of option word 1 that an on/off option keeps; 0 for other ids.
uint32_t option_bit(int32_t id) {
    // These bits lie in 8-15 and 24-27, clear of the two bytes of the same word that hold option 1
    // (bits 0-7) and option 2 (bits 16-23). A new bit must avoid both bytes.
    switch (id) {
        case 3:
            return 1u << 24;
        case 100:
            return 1u << 9;
        case 101:
            return 1u << 11;
        case 102:
            return 1u << 10;
        case 103:
            return 1u << 8;
        case 104:
            return 1u << 27;
        case 105:
            return 1u << 26;
        case 106:
            return 1u << 25;
        case 200:
            return 1u << 12;
        case 201:
            return 1u << 13;
        case 202:
            return 1u << 14;
        case 203:
            return 1u << 15;
        default:
            // Zero sends the set and get functions on to their own switch, which handles the
            // options that are not single bits.
            return 0;
    }
}

// Options 3 and 100-106 are on only for exactly 1; 200-203 for any non-zero.
bool option_on(int32_t id, intptr_t value) { return id >= 200 ? value != 0 : value == 1; }

void empty_slot(gvm_rg_maneuver& m) {
    std::memset(&m, 0, sizeof m);
    // Zero is a real value in both fields (a turn, going straight), so a slot that was only
    // cleared would look like a maneuver.
    m.head.type = GVM_RG_TYPE_EMPTY;
    m.head.turn_class = GVM_RG_TURN_NONE;
}

}  // namespace

gvm_rg_state* gvm_rg_state_of(gvm_app_context* ctx) {
    return ctx ? static_cast<gvm_rg_state*>(ctx->guidance_state) : nullptr;
}

uint32_t gvm_rg_state_size() { return GVM_RG_STATE_SIZE; }

// The order matters: the clearing wipes the whole block, so the empty slot marks, the schedule and
// the defaults must come after it.
int gvm_rg_init(gvm_app_context* ctx) {
    gvm_rg_state* g = gvm_rg_state_of(ctx);
    if (!g) return -1;
    std::memset(g, 0, GVM_RG_STATE_SIZE);
    gvm_rg_reset_maneuvers(ctx);
    gvm_vg_init_schedule(ctx);
    // Options 3 and 102 have no row, so this table leaves their bits in the navigation state block
    // alone. The callbacks 300-302 have none either and start as zero from the clearing.
    static constexpr struct {
        int32_t id;
        intptr_t value;
    } k_defaults[] = {{0, 100}, {1, 2},   {2, 75},  {100, 1}, {101, 1}, {103, 1}, {104, 1}, {105, 1},
                      {106, 1}, {200, 0}, {201, 0}, {202, 0}, {203, 0}, {400, 1}, {4, 3000}};
    // Going through the setter keeps the placing of bits and bytes in one function.
    for (const auto& d : k_defaults) gvm_rg_set_option(ctx, d.id, d.value);
    g->point_object_file_value = gvm_mdb_point_object_file_value();
    gvm_rg_set_map_text_encoding(gvm_mdb_text_encoding());
    return 0;
}

// Puts back what belongs to the maneuvers and the route totals. The link ring, the options, the
// announcement queue and the list of facilities are not touched, so this can run without a new
// gvm_rg_init.
int gvm_rg_reset_maneuvers(gvm_app_context* ctx) {
    gvm_rg_state* g = gvm_rg_state_of(ctx);
    if (!g) return -1;
    for (gvm_rg_maneuver& m : g->slots) empty_slot(m);
    g->found_count = 0;
    g->valid_count = 0;
    g->warning_flags[0] = 0;
    g->facilities.pending = 0;
    // The cleared camera record cannot show by itself that there is no camera; this distance does.
    g->facilities.camera_distance = k_camera_none;
    std::memset(&g->facilities.camera, 0, sizeof g->facilities.camera);
    std::memset(g->leg_remaining_length, 0, sizeof g->leg_remaining_length);
    std::memset(g->leg_remaining_time, 0, sizeof g->leg_remaining_time);
    g->route_total_length = 0;
    g->route_total_time = 0;
    g->last_car_x = 0;
    g->last_car_y = 0;
    std::memset(g->current_road_name, 0, sizeof g->current_road_name);
    g->drive.advance = 0;
    g->last_side = k_side_none;
    return 0;
}

int gvm_rg_set_option(gvm_app_context* ctx, int id, intptr_t value) {
    gvm_rg_state* g = gvm_rg_state_of(ctx);
    gvm_nav_state* nav = ctx ? ctx->nav : nullptr;
    if (!g || !nav) return -1;
    uint32_t& word1 = nav->guidance_flags;
    // An id with a bit of its own is finished here; only the rest reach the switch.
    if (const uint32_t bit = option_bit(id)) {
        word1 = option_on(id, value) ? word1 | bit : word1 & ~bit;
        return 0;
    }
    // Options 1 and 2 keep just the low byte, so 300 would be stored as 44.
    const auto byte = static_cast<uint32_t>(value & 0xFF);
    switch (id) {
        case 0:
            nav->guidance_option_word = static_cast<uint32_t>(value);
            return 0;
        case 1:
            word1 = (word1 & ~0xFFu) | byte;
            return 0;
        case 2:
            // Clears the old byte before setting the new one and keeps the on/off bits around it:
            // 75 is 0x4B and goes in as 0x4B0000.
            word1 = (word1 & ~0xFF0000u) | (byte << 16);
            return 0;
        case 4:
            // A value outside 0..65534 leaves the old look-ahead in place, and the answer is still
            // 0.
            if (value >= 0 && value <= k_look_ahead_max) g->look_ahead = static_cast<uint16_t>(value);
            return 0;
        case 300:
            g->facility_filter = value;
            return 0;
        case 301:
            g->camera_alert = value;
            return 0;
        case 302:
            g->road_label = value;
            return 0;
        case 400:
            // Only exactly 1 turns this on; 2 stores 0, as with options 100-106.
            g->speak_road_names = value == 1 ? 1 : 0;
            return 0;
        default:
            return -1;
    }
}

// Reads from the same places the setter writes. On/off options come back as 0 or 1 whatever value
// set them, and on -1 the caller's value is not written.
int gvm_rg_get_option(gvm_app_context* ctx, int id, intptr_t* value) {
    gvm_rg_state* g = gvm_rg_state_of(ctx);
    gvm_nav_state* nav = ctx ? ctx->nav : nullptr;
    if (!g || !nav || !value) return -1;
    const uint32_t word1 = nav->guidance_flags;
    if (const uint32_t bit = option_bit(id)) {
        *value = (word1 & bit) ? 1 : 0;
        return 0;
    }
    switch (id) {
        case 0:
            *value = nav->guidance_option_word;
            return 0;
        case 1:
            *value = word1 & 0xFF;
            return 0;
        case 2:
            *value = (word1 >> 16) & 0xFF;
            return 0;
        case 4:
            *value = g->look_ahead;
            return 0;
        case 300:
            *value = g->facility_filter;
            return 0;
        case 301:
            *value = g->camera_alert;
            return 0;
        case 302:
            *value = g->road_label;
            return 0;
        case 400:
            *value = g->speak_road_names;
            return 0;
        default:
            return -1;
    }
}

intptr_t gvm_rg_option_value(gvm_app_context* ctx, int id) {
    intptr_t v = 0;
    // The result can be ignored because v starts at 0 and is written only on success. A caller
    // that must tell a missing option from a zero one needs gvm_rg_get_option.
    gvm_rg_get_option(ctx, id, &v);
    return v;
}
