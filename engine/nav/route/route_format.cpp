// The saved route format: saving the current route to a buffer or a file
// and loading one back, with every count and item checked before use.
#include <cstring>

#include "engine/base/app_context.h"
#include "engine/base/records/app_records.h"
#include "engine/mapdb/dataset/parcel_grid.h"
#include "engine/nav/route/leg_endpoints.h"
#include "engine/nav/route/route_state.h"

namespace {

// Where the bytes go or come from: a bounded buffer or an open file.
struct route_sink {
    std::FILE* file = nullptr;
    uint8_t* buffer = nullptr;
    uint32_t size = 0;
    uint32_t done = 0;

    bool put(const void* p, uint32_t n) {
        if (file) {
            if (std::fwrite(p, 1, n, file) != n) return false;
        } else {
            if (n > size - done) return false;
            std::memcpy(buffer + done, p, n);
        }
        done += n;
        return true;
    }
};

struct route_source {
    std::FILE* file = nullptr;
    const uint8_t* buffer = nullptr;
    uint32_t size = 0;
    uint32_t done = 0;

    bool get(void* p, uint32_t n) {
        if (file) {
            if (std::fread(p, 1, n, file) != n) return false;
        } else {
            if (n > size - done) return false;
            std::memcpy(p, buffer + done, n);
        }
        done += n;
        return true;
    }
};

// Road-network levels and the grid levels their parcels may lie on: a
// level-1 link of an unsplit level-2 cell is stored in the level-2 parcel.
bool item_valid(const gvm_rp_item& item) {
    if (item.length_word < GVM_RP_ITEM_MIN_LENGTH_WORD) return false;
    const uint32_t level = gvm_rp_item_level(item);
    if (level != 1 && level != 2 && level != 4 && level != 5) return false;
    const int32_t grid = gvm_mdb_grid_level_of_id(item.parcel);
    return grid == static_cast<int32_t>(level) || (level == 1 && grid == 2);
}

// A leg's stored metres from its start to the end of its first link (and
// from the beginning of its last link to its end) lie on that link: at
// most its stated length, or the length of its shape, which the start and
// end are projected onto.  The shape is read only for a value past the
// stated length.
bool part_fits(const gvm_rp_item& item, uint32_t metres) {
    if (metres <= gvm_rp_item_length(item)) return true;
    uint32_t shape = 0;
    return gvm_rp_link_shape_metres(static_cast<int16_t>(item.link), item.parcel, &shape) == GVM_RP_OK &&
           metres <= shape;
}

// A leg without items has no metres to count.
bool leg_totals_fit(const gvm_rp_leg& leg, const gvm_rp_item* items, uint32_t count) {
    return count == 0 || (part_fits(items[0], leg.start_length) && part_fits(items[count - 1], leg.end_length));
}

uint32_t saved_size_of(const gvm_rp_state& st) {
    uint32_t n = GVM_RP_HEADER_SIZE;
    if (!gvm_rp_route_present(st)) return n;
    for (uint32_t i = 0; i < st.view.header.leg_count; ++i)
        n += 4 + GVM_RP_ITEM_SIZE * gvm_rp_leg_item_count(st.view.header.legs[i]);
    return n;
}

int32_t save_to(gvm_rp_state& st, route_sink& out) {
    if (!out.put(&st.view.header, GVM_RP_HEADER_SIZE)) return GVM_RP_FAILED;
    for (uint32_t i = 0; i < st.view.header.leg_count; ++i) {
        const uint32_t n = gvm_rp_leg_item_count(st.view.header.legs[i]);
        const gvm_rp_item* items = gvm_rp_leg_items(st, i);
        if (!items || n > static_cast<uint32_t>(st.item_capacity) - st.view.header.legs[i].first_item)
            return GVM_RP_FAILED;
        if (!out.put(&n, 4) || !out.put(items, n * GVM_RP_ITEM_SIZE)) return GVM_RP_FAILED;
    }
    // A stream may take bytes into its buffer and fail them later.
    if (out.file && (std::fflush(out.file) != 0 || std::ferror(out.file))) return GVM_RP_FAILED;
    return GVM_RP_OK;
}

// Reads the legs' items behind the first `at` items in use; leg `kept`
// keeps the record remembered before the header was read.
int32_t load_legs(gvm_rp_state& st, route_source& in, int32_t kept, uint32_t at) {
    const auto capacity = static_cast<uint32_t>(st.item_capacity);
    for (uint32_t i = 0; i < st.view.header.leg_count; ++i) {
        uint32_t count = 0;
        if (!in.get(&count, 4)) return GVM_RP_BUFFER_TOO_SMALL;
        if (count > capacity - at) return GVM_RP_BUFFER_TOO_SMALL;
        if (!in.get(st.items + at, count * GVM_RP_ITEM_SIZE)) return GVM_RP_BUFFER_TOO_SMALL;
        for (uint32_t k = 0; k < count; ++k)
            if (!item_valid(st.items[at + k])) return GVM_RP_FAILED;
        if (static_cast<int32_t>(i) == kept) continue;  // the stored items of the kept leg are dropped
        if (!leg_totals_fit(st.view.header.legs[i], st.items + at, count)) return GVM_RP_FAILED;
        gvm_rp_leg& leg = st.view.header.legs[i];
        leg.first_item = at;
        gvm_rp_set_leg_item_count(leg, count);
        at += count;
    }
    st.items_in_use = static_cast<int16_t>(at);
    return GVM_RP_OK;
}

int32_t load_from(gvm_rp_state& st, route_source& in, int32_t kept) {
    gvm_rp_leg first{};
    uint32_t at = 0;
    if (kept >= 0) {
        first = st.view.header.legs[0];
        at = st.items_in_use > 0 ? static_cast<uint32_t>(st.items_in_use) : 0;
    }
    if (!in.get(&st.view.header, GVM_RP_HEADER_SIZE)) return GVM_RP_BUFFER_TOO_SMALL;
    const uint32_t legs = st.view.header.leg_count;
    if (legs < 1 || legs > GVM_RP_MAX_LEGS || (kept >= 0 && static_cast<uint32_t>(kept) >= legs)) return GVM_RP_FAILED;
    if (kept >= 0) {
        gvm_rp_leg& leg = st.view.header.legs[kept];
        leg = first;
        leg.first_item = 0;
        gvm_rp_set_leg_item_count(leg, at);
    }
    return load_legs(st, in, kept, at);
}

}  // namespace

uint32_t gvm_rp_saved_size(gvm_app_context* ctx) {
    gvm_rp_state* st = gvm_rp_state_of(ctx);
    return st ? saved_size_of(*st) : GVM_RP_HEADER_SIZE;
}

int32_t gvm_rp_save_route(gvm_app_context* ctx, int32_t to_file, void* target, uint32_t size, uint32_t* written) {
    if (written) *written = 0;
    gvm_rp_state* st = gvm_rp_state_of(ctx);
    if (!st || !st->items || !target || !gvm_rp_route_present(*st)) return GVM_RP_FAILED;
    route_sink out;
    if (to_file) {
        out.file = static_cast<std::FILE*>(target);
    } else {
        const uint32_t need = saved_size_of(*st);
        if (size < need || size < GVM_RP_HEADER_SIZE) return GVM_RP_BUFFER_TOO_SMALL;
        out.buffer = static_cast<uint8_t*>(target);
        out.size = size;
    }
    const int32_t r = save_to(*st, out);
    if (written) *written = out.done;
    return r;
}

int32_t gvm_rp_load_route(gvm_app_context* ctx, int32_t from_file, int32_t kept_leg, const void* source, uint32_t size,
                          uint32_t* read) {
    if (read) *read = 0;
    gvm_rp_state* st = gvm_rp_state_of(ctx);
    if (!st) return GVM_RP_FAILED;
    if (!st->items || !source) {
        st->view.present = 0;
        return GVM_RP_FAILED;
    }
    route_source in;
    if (from_file) {
        in.file = static_cast<std::FILE*>(const_cast<void*>(source));
    } else {
        in.buffer = static_cast<const uint8_t*>(source);
        in.size = size;
    }
    const int32_t r = load_from(*st, in, kept_leg < 0 ? -1 : kept_leg);
    // A half-read route is never used.
    st->view.present = r == GVM_RP_OK ? 1 : 0;
    if (r != GVM_RP_OK) st->items_in_use = 0;
    if (read) *read = in.done;
    return r;
}

uint32_t gvm_rp_save_route_to_file(std::FILE* file) {
    uint32_t n = 0;
    return gvm_rp_save_route(gvm_sys_app_context(), 1, file, 0, &n) == GVM_RP_OK ? n : 0;
}

uint32_t gvm_rp_load_route_from_file(std::FILE* file) {
    uint32_t n = 0;
    return gvm_rp_load_route(gvm_sys_app_context(), 1, -1, file, 0, &n) == GVM_RP_OK ? n : 0;
}
