// The overlay's state, its speed levels and its events: sorted by parcel,
// then speed from high to low, and the event index of one entry per parcel.
#include <algorithm>
#include <cstring>

#include "device/traffic/overlay_state.h"
#include "device/traffic/traffic_event.h"
#include "engine/base/app_context.h"
#include "engine/base/geometry/sorting.h"

namespace {

// Each pair is a threshold and the style for speeds above it.
constexpr gvm_tmc_level k_default_levels[] = {{40, 10011}, {20, 10012}, {0, 10013}};
constexpr gvm_tmc_level k_route_class_levels[] = {{59, 10013}, {29, 10012}, {0, 10014}};

}  // namespace

// Drawing and indexing both rest on this order: equal parcels must be neighbours, and higher
// speeds come first within a parcel. Events equal in both may end up in either order.
int gvm_tmc_compare_events(void*, const void* a, const void* b) {
    const gvm_tmc_event x = gvm_tmc_read_event(static_cast<const uint8_t*>(a));
    const gvm_tmc_event y = gvm_tmc_read_event(static_cast<const uint8_t*>(b));
    if (x.parcel_id != y.parcel_id) return x.parcel_id < y.parcel_id ? -1 : 1;
    if (x.speed != y.speed) return x.speed > y.speed ? -1 : 1;
    return 0;
}

// Highest threshold first, since gvm_tmc_level_style takes the first level below the speed.
int gvm_tmc_compare_levels(void*, const void* a, const void* b) {
    const auto* x = static_cast<const gvm_tmc_level*>(a);
    const auto* y = static_cast<const gvm_tmc_level*>(b);
    if (x->threshold != y->threshold) return x->threshold > y->threshold ? -1 : 1;
    return 0;
}

int gvm_tmc_compare_index(void*, const void* key, const void* entry) {
    const uint32_t k = *static_cast<const uint32_t*>(key);
    const uint32_t id = static_cast<const gvm_tmc_index_entry*>(entry)->parcel_id;
    return k < id ? -1 : k > id ? 1 : 0;
}

uint32_t gvm_tmc_overlay_state_size() { return GVM_TMC_OVERLAY_STATE_SIZE; }

int32_t gvm_tmc_init_overlay(gvm_app_context* ctx) {
    gvm_tmc_overlay_block* b = gvm_tmc_block_of(ctx);
    if (!b) return -1;
    // Must come before the clearing: it needs the style_pooled flag to know whether the style
    // records are to be freed.
    gvm_tmc_close_location_file(b);
    std::memset(b, 0, sizeof *b);
    gvm_tmc_module_record() = gvm_tmc_module{};
    gvm_tmc_module_record().block = b;
    gvm_tmc_set_overlay_levels(ctx, 3, k_default_levels);
    return 0;
}

void gvm_tmc_release_overlay(gvm_app_context* ctx) {
    gvm_tmc_overlay_block* b = gvm_tmc_block_of(ctx);
    if (!b) return;
    gvm_tmc_close_location_file(b);
    // The event list is only forgotten, not freed; its memory stays with whoever passed it in.
    gvm_tmc_module_record().events = nullptr;
    b->event_count = 0;
}

void gvm_tmc_set_overlay_levels(gvm_app_context* ctx, int32_t n, const gvm_tmc_level* levels) {
    gvm_tmc_overlay_block* b = gvm_tmc_block_of(ctx);
    if (!b || !levels || n < 0) return;
    // Levels past the limit are dropped in the order given, before sorting, so they are not
    // necessarily the lowest.
    const int32_t kept = std::min(n, GVM_TMC_MAX_LEVELS);
    std::memcpy(b->levels, levels, sizeof(gvm_tmc_level) * static_cast<size_t>(kept));
    b->level_count = static_cast<uint32_t>(kept);
    gvm_sys_qsort_ctx(b->levels, kept, sizeof(gvm_tmc_level), gvm_tmc_compare_levels, nullptr);
}

int32_t gvm_tmc_get_overlay_levels(gvm_app_context* ctx, int32_t n, gvm_tmc_level* levels) {
    const gvm_tmc_overlay_block* b = gvm_tmc_block_of(ctx);
    if (!b) return 0;
    const auto count = static_cast<int32_t>(b->level_count);
    // Without a buffer the call only asks how many levels there are.
    if (n < 1 || !levels) return count;
    const int32_t m = std::min(n, count);
    std::memcpy(levels, b->levels, sizeof(gvm_tmc_level) * static_cast<size_t>(m));
    return m;
}

void gvm_tmc_init_overlay_levels() { gvm_tmc_set_overlay_levels(gvm_sys_app_context(), 3, k_route_class_levels); }

// Places a speed against the two highest thresholds. With 59 and 29, speeds up to 29 give 0, 30 to
// 59 give 1, and 60 or more give 2. With fewer than two levels the answer is 2.
int32_t gvm_tmc_classify_speed(int32_t speed) {
    gvm_tmc_level l[2] = {};
    if (gvm_tmc_get_overlay_levels(gvm_sys_app_context(), 2, l) < 2) return 2;
    if (speed <= l[1].threshold) return 0;
    if (speed > l[0].threshold) return 2;
    return 1;
}

// A speed equal to a threshold falls to the next level. With 40, 20 and 0, speed 41 takes the
// first style, 40 the second and 20 the third; speed 0 is above no threshold and gets the last
// one. Without levels the answer is 0.
uint16_t gvm_tmc_level_style(gvm_app_context* ctx, int32_t speed) {
    const gvm_tmc_overlay_block* b = gvm_tmc_block_of(ctx);
    if (!b || b->level_count == 0) return 0;
    for (uint32_t i = 0; i < b->level_count; ++i)
        if (b->levels[i].threshold < speed) return b->levels[i].style_id;
    return b->levels[b->level_count - 1].style_id;
}

// Needs an open location file, else it answers 2. The list is sorted in place and kept by pointer,
// not copied, so it must stay alive and unchanged until it is replaced or released. A null or
// empty list clears the events.
int32_t gvm_tmc_set_overlay_events(gvm_app_context* ctx, uint8_t* events, int32_t count) {
    gvm_tmc_overlay_block* b = gvm_tmc_block_of(ctx);
    gvm_tmc_module& m = gvm_tmc_module_record();
    if (!b || !m.index || !b->file_open) return 2;
    m.events = events;
    b->event_count = events && count > 0 ? static_cast<uint32_t>(count) : 0;
    b->index_count = 0;
    b->skipped_events = 0;
    if (b->event_count == 0) return 0;
    gvm_sys_qsort_ctx(events, count, GVM_TMC_EVENT_SIZE, gvm_tmc_compare_events, nullptr);
    // One entry per parcel while the index has room; the events of parcels
    // past its end (outside the file's bounds) are counted and left out.
    for (int32_t i = 0; i < count; ++i) {
        const uint32_t parcel = gvm_get_u32(events + int64_t{i} * GVM_TMC_EVENT_SIZE + GVM_TMC_EVENT_AT_PARCEL);
        // The events are sorted by parcel, so comparing with the last entry is enough to find a
        // new parcel.
        if (b->index_count > 0 && m.index[b->index_count - 1].parcel_id == parcel) continue;
        if (b->index_count >= b->index_capacity) {
            // If the index is full at event 120 of 150, 30 are counted as skipped and 120 stay.
            // The cut falls on the start of a parcel, so the parcels kept have all their events.
            b->skipped_events = static_cast<uint32_t>(count - i);
            b->event_count = static_cast<uint32_t>(i);
            break;
        }
        m.index[b->index_count++] = {parcel, static_cast<uint32_t>(i)};
    }
    return 0;
}

int32_t gvm_tmc_event_index_count(gvm_app_context* ctx) {
    const gvm_tmc_overlay_block* b = gvm_tmc_block_of(ctx);
    return b ? static_cast<int32_t>(b->index_count) : 0;
}

// The pointer is good only until the location file is closed, which frees the index.
const gvm_tmc_index_entry* gvm_tmc_event_index(gvm_app_context* ctx) {
    return gvm_tmc_block_of(ctx) ? gvm_tmc_module_record().index : nullptr;
}

int32_t gvm_tmc_skipped_events(gvm_app_context* ctx) {
    const gvm_tmc_overlay_block* b = gvm_tmc_block_of(ctx);
    return b ? static_cast<int32_t>(b->skipped_events) : 0;
}
