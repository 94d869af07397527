// Fuzzes the saved route loader, from a buffer and from a file, whole and
// keeping the current first leg.  A route that loads must save back to the
// same size and load again; a refused one leaves no route present.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "engine/base/app_context.h"
#include "engine/base/records/app_records.h"
#include "engine/nav/route/route_state.h"

namespace {

std::vector<uint64_t> g_block(GVM_RP_STATE_SIZE / 8 + 1);
std::vector<gvm_rp_item> g_items;
gvm_app_context g_ctx{};

void check(bool ok) {
    if (!ok) __builtin_trap();
}

// The route state as gvm_rp_init leaves it, with the item buffer of memory
// mode 0 taken from the heap instead of the map's memory pool.
void set_up() {
    g_ctx.route_state = g_block.data();
    gvm_sys_set_app_context(&g_ctx);
    gvm_rp_state& st = *gvm_rp_state_of(&g_ctx);
    st = gvm_rp_state{};
    g_items.resize(static_cast<size_t>(gvm_rp_item_capacity_of(0)));
    st.items = g_items.data();
    st.item_capacity = gvm_rp_item_capacity_of(0);
    st.initialised = 1;
    g_ctx.route_view = &st.view;
    g_ctx.route_view_size = GVM_RP_VIEW_SIZE;
}

// After any load the state is consistent: a present route saves whole.
void check_state(int32_t r) {
    gvm_rp_state& st = *gvm_rp_state_of(&g_ctx);
    check(st.items_in_use >= 0 && st.items_in_use <= st.item_capacity);
    if (r != GVM_RP_OK) {
        check(st.view.present == 0);
        return;
    }
    check(st.view.header.leg_count >= 1 && st.view.header.leg_count <= GVM_RP_MAX_LEGS);
    std::vector<uint8_t> out(gvm_rp_saved_size(&g_ctx));
    uint32_t written = 0;
    check(gvm_rp_save_route(&g_ctx, 0, out.data(), static_cast<uint32_t>(out.size()), &written) == GVM_RP_OK);
    check(written == out.size());
    uint32_t read = 0;
    check(gvm_rp_load_route(&g_ctx, 0, -1, out.data(), written, &read) == GVM_RP_OK && read == written);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    set_up();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const uint8_t mode = data[0];
    ++data;
    --size;
    // An exactly sized copy, so any read past the input is caught.
    std::vector<uint8_t> input(data, data + size);
    const int32_t kept = (mode & 1) ? 0 : -1;
    int32_t r;
    if (mode & 2) {
        std::FILE* f = fmemopen(input.empty() ? nullptr : input.data(), input.size(), "rb");
        if (!f) return 0;
        uint32_t read = 0;
        r = gvm_rp_load_route(&g_ctx, 1, kept, f, 0, &read);
        std::fclose(f);
        check(read <= size);
    } else {
        uint32_t read = 0;
        r = gvm_rp_load_route(&g_ctx, 0, kept, input.data(), static_cast<uint32_t>(input.size()), &read);
        check(read <= size);
    }
    check(r == GVM_RP_OK || r == GVM_RP_FAILED || r == GVM_RP_BUFFER_TOO_SMALL);
    check_state(r);
    return 0;
}
