// The route state block: start-up and release, the route type, and the
// operations that mark legs, count items and copy a route out and in.
#include "engine/nav/route/route_state.h"

#include <algorithm>
#include <cstring>

#include "engine/base/app_context.h"
#include "engine/base/records/app_records.h"
#include "engine/mapdb/dataset/map_dataset.h"
#include "engine/nav/route/landmarks.h"
#include "engine/nav/route/planner_setup.h"

namespace {

constexpr uint16_t k_endpoint_capacity_default = 32;
constexpr uint32_t k_cost_scale = 20;

// A count above GVM_RP_MAX_LEGS reads as 0 rather than being cut to the maximum, so a damaged
// header has no legs at all and loops over legs stay inside the array.
uint32_t leg_count_of(const gvm_rp_route_header& h) { return h.leg_count <= GVM_RP_MAX_LEGS ? h.leg_count : 0; }

uint32_t items_of_header(const gvm_rp_route_header& h) {
    uint32_t n = 0;
    for (uint32_t i = 0; i < leg_count_of(h); ++i) n += gvm_rp_leg_item_count(h.legs[i]);
    return n;
}

}  // namespace

uint32_t gvm_rp_state_size() { return GVM_RP_STATE_SIZE; }

gvm_rp_state* gvm_rp_state_of(gvm_app_context* ctx) {
    return ctx ? static_cast<gvm_rp_state*>(ctx->route_state) : nullptr;
}

bool gvm_rp_route_present(const gvm_rp_state& st) {
    const uint32_t legs = st.view.header.leg_count;
    return (st.view.present & 0xFFFF) == 1 && legs >= 1 && legs <= GVM_RP_MAX_LEGS;
}

gvm_rp_item* gvm_rp_leg_items(gvm_rp_state& st, uint32_t leg) {
    if (!st.items || leg >= GVM_RP_MAX_LEGS) return nullptr;
    const uint32_t first = st.view.header.legs[leg].first_item;
    // A position equal to the capacity passes and gives a pointer just past the last item, which
    // suits a leg without items. Such a pointer must not be read, so check the leg's item count
    // first.
    return first <= static_cast<uint32_t>(st.item_capacity) ? st.items + first : nullptr;
}

const gvm_rp_item* gvm_rp_items_of_leg(const gvm_rp_state& st, const gvm_rp_leg& leg) {
    // The sum is made in 64 bits so that a large first_item cannot wrap around and pass the
    // capacity test.
    const uint64_t first = leg.first_item, count = gvm_rp_leg_item_count(leg);
    if (!st.items || st.item_capacity < 0 || first + count > static_cast<uint64_t>(st.item_capacity)) return nullptr;
    return st.items + first;
}

uint64_t gvm_rp_leg_driven_metres(const gvm_rp_state& st, const gvm_rp_leg& leg) {
    const gvm_rp_item* items = gvm_rp_items_of_leg(st, leg);
    const uint32_t n = gvm_rp_leg_item_count(leg);
    if (!items || n == 0) return 0;
    int64_t metres = 0;
    for (uint32_t k = 0; k < n; ++k) metres += gvm_rp_item_length(items[k]);
    // Each end takes off only the part not driven. Items of 100, 200 and 300 m with start_length
    // 40 and end_length 120 give 600 - 60 - 180 = 360. With a single item both cuts fall on it:
    // 100 m with 70 and 50 gives 100 - 30 - 50 = 20. Inconsistent lengths that go below zero end
    // as 0.
    metres -= int64_t{gvm_rp_item_length(items[0])} - leg.start_length;
    metres -= int64_t{gvm_rp_item_length(items[n - 1])} - leg.end_length;
    return static_cast<uint64_t>(std::max<int64_t>(metres, 0));
}

int32_t gvm_rp_init(gvm_app_context* ctx) {
    gvm_rp_state* st = gvm_rp_state_of(ctx);
    if (!st) return GVM_RP_FAILED;
    // The wipe also clears the items pointer, so a state already in use has to be released before
    // it is initialised again.
    std::memset(static_cast<void*>(st), 0, GVM_RP_STATE_SIZE);
    ctx->route_view = &st->view;
    ctx->route_view_size = GVM_RP_VIEW_SIZE;
    st->endpoint_capacity = k_endpoint_capacity_default;
    st->cost_scale = k_cost_scale;
    const int16_t capacity = gvm_rp_item_capacity_of(ctx->engine_memory_class);
    st->items = static_cast<gvm_rp_item*>(gvm_mdb_alloc(capacity * static_cast<int32_t>(GVM_RP_ITEM_SIZE)));
    if (!st->items) return GVM_RP_NO_MEMORY;
    // Set only once the buffer exists, so a failed start leaves a capacity of 0 and initialised at
    // 0.
    st->item_capacity = capacity;
    gvm_rp_planner_init(ctx);
    st->initialised = 1;
    return GVM_RP_OK;
}

void gvm_rp_release(gvm_app_context* ctx) {
    gvm_rp_state* st = gvm_rp_state_of(ctx);
    if (!st) return;
    // These two run before the items test, so they also run after a start that failed for lack of
    // memory, when the planner was zeroed but not initialised.
    gvm_rp_planner_release(ctx);
    gvm_rp_free_landmarks(ctx);
    if (!st->items) return;
    gvm_mdb_free(st->items);
    st->items = nullptr;
    st->item_capacity = 0;
    st->items_in_use = 0;
    st->view.present = 0;
}

void gvm_rp_set_route_type(int32_t type) {
    gvm_app_context* ctx = gvm_sys_app_context();
    gvm_rp_state* st = gvm_rp_state_of(ctx);
    if (!st) return;
    switch (type) {
        case 1:
            st->endpoint_capacity = 24;
            st->memory_class = 1;
            break;
        case 2:
            st->endpoint_capacity = 16;
            st->memory_class = 2;
            break;
        default:
            st->endpoint_capacity = k_endpoint_capacity_default;
            st->memory_class = 0;
            break;
    }
    // Runs last, after the new capacity and memory class are stored.
    gvm_rp_compute_search_windows(ctx);
}

int32_t gvm_rp_set_driving_side(uint16_t value) {
    gvm_rp_state* st = gvm_rp_state_of(gvm_sys_app_context());
    if (!st) return GVM_RP_FAILED;
    st->driving_side = value;
    return GVM_RP_OK;
}

int32_t gvm_rp_mark_leg_passed(int32_t leg) {
    gvm_rp_state* st = gvm_rp_state_of(gvm_sys_app_context());
    // An unknown leg is ignored and still answers GVM_RP_OK, so the result does not tell whether a
    // leg was marked.
    if (!st || leg < 0 || static_cast<uint32_t>(leg) >= leg_count_of(st->view.header)) return GVM_RP_OK;
    gvm_rp_leg& l = st->view.header.legs[leg];
    l.packed = (l.packed & ~GVM_RP_LEG_STATE_BITS) | (GVM_RP_LEG_PASSED << GVM_RP_LEG_STATE_SHIFT);
    return GVM_RP_OK;
}

uint32_t gvm_rp_count_route_items(const gvm_rp_route_header* header) {
    if (header) return items_of_header(*header);
    gvm_rp_state* st = gvm_rp_state_of(gvm_sys_app_context());
    return st && st->items_in_use > 0 ? static_cast<uint32_t>(st->items_in_use) : 0;
}

int32_t gvm_rp_copy_route(gvm_app_context* ctx, gvm_rp_route_header* header, gvm_rp_item* items, uint32_t items_size) {
    gvm_rp_state* st = gvm_rp_state_of(ctx);
    if (!st || !header || !items || !st->items) return GVM_RP_FAILED;
    if ((st->view.present & 0xFFFF) == 0 || st->view.header.leg_count == 0 || st->items_in_use <= 0)
        return GVM_RP_FAILED;
    const auto in_use = static_cast<uint32_t>(st->items_in_use);
    // items_size is in bytes, and dividing rounds down to whole items: with 24-byte items, 100
    // bytes hold 4, so a route of 5 is refused.
    if (items_size / GVM_RP_ITEM_SIZE < in_use) return GVM_RP_NO_MEMORY;
    // Item positions are indexes into whichever buffer holds the items, so
    // the copy's legs name the same positions in the caller's buffer.
    std::memcpy(header, &st->view.header, sizeof *header);
    std::memcpy(items, st->items, in_use * GVM_RP_ITEM_SIZE);
    return GVM_RP_OK;
}

int32_t gvm_rp_set_route(gvm_app_context* ctx, const gvm_rp_route_header* header, const gvm_rp_item* items) {
    gvm_rp_state* st = gvm_rp_state_of(ctx);
    if (!st || !header || !items || !st->items) return GVM_RP_FAILED;
    // The checks all come before the first write, so a refused route leaves the current one as it
    // was.
    if (header->leg_count < 1 || header->leg_count > GVM_RP_MAX_LEGS) return GVM_RP_FAILED;
    const uint32_t total = items_of_header(*header);
    if (total > static_cast<uint32_t>(st->item_capacity)) return GVM_RP_FAILED;
    std::memcpy(&st->view.header, header, sizeof *header);
    uint32_t at = 0;
    // Items must lie back to back in leg order from items[0]; the caller's first_item values are
    // overwritten, not followed. Legs of 3, 5 and 2 items get positions 0, 3 and 8, with 10 items
    // in use.
    for (uint32_t i = 0; i < header->leg_count; ++i) {
        gvm_rp_leg& leg = st->view.header.legs[i];
        const uint32_t n = gvm_rp_leg_item_count(leg);
        std::memcpy(st->items + at, items + at, n * GVM_RP_ITEM_SIZE);
        leg.first_item = at;
        at += n;
    }
    st->view.present = 1;
    // The total fits 16 bits because it was held to item_capacity, itself an int16_t.
    st->items_in_use = static_cast<int16_t>(total);
    return GVM_RP_OK;
}
