// Fuzzes positioning with the map matcher over a small demo city: the input
// is a saved route (whose items name links of the city, links that do not
// exist, and any level) and a sequence of fixes around the city (jumps,
// turns, lost positions, few satellites, resets of matching), each handed
// to the per-fix entry.  Positioning must never fail, and the car state must
// stay on a readable link or on none.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/base/app_context.h"
#include "engine/base/records/app_records.h"
#include "engine/mapdb/dataset/map_dataset.h"
#include "engine/mapdb/dataset/parcel_grid.h"
#include "engine/mapdb/roads/road_network.h"
#include "engine/nav/positioning/map_matcher.h"
#include "engine/nav/positioning/positioning.h"
#include "engine/nav/route/route_state.h"
#include "tests/fuzz/fuzz_files.h"
#include "tests/fuzz/fuzz_map.h"
#include "tools/mapbuild/lib/demo/demo_city.h"
#include "tools/trackbuild/lib/route_writer.h"

namespace {

std::string g_folder;
// The blocks are vectors of uint64_t so that the states placed in them are aligned to eight bytes.
// The division rounds down and the + 1 covers the rest: a state of 20 bytes would get 3 words, 24
// bytes.
std::vector<uint64_t> g_loc(GVM_LOC_STATE_SIZE / 8 + 1);
std::vector<uint64_t> g_route(GVM_RP_STATE_SIZE / 8 + 1);
std::vector<uint8_t> g_view(64);
std::vector<gvm_rp_item> g_items;
gvm_nav_state g_nav{};
gvm_app_context g_ctx{};
mapbuild_road_network g_net;
// Links of the city as (parcel, link), for route items that name real links.
std::vector<std::pair<uint32_t, uint16_t>> g_links;

void check(bool ok) {
    if (!ok) __builtin_trap();
}

// Reading past the end gives zeros instead of failing, so a short input still decodes: an empty
// one yields a route without legs and no fixes.
struct reader {
    const uint8_t* p;
    size_t n;
    uint8_t byte() {
        if (n == 0) return 0;
        --n;
        return *p++;
    }
    int32_t i16() { return static_cast<int16_t>(byte() | byte() << 8); }
};

// Rebuilds the route state by hand for each input, so no route carries over from the one before.
// The items live in g_items on the heap, not in the map's memory pool. Clearing the state also
// clears its item pointer and capacity, so both are set after it.
void set_up_route() {
    gvm_rp_state& st = *gvm_rp_state_of(&g_ctx);
    st = gvm_rp_state{};
    g_items.resize(static_cast<size_t>(gvm_rp_item_capacity_of(0)));
    st.items = g_items.data();
    st.item_capacity = gvm_rp_item_capacity_of(0);
    st.initialised = 1;
    g_ctx.route_view = &st.view;
    g_ctx.route_view_size = GVM_RP_VIEW_SIZE;
}

// Decodes up to three legs of up to eleven items each; no legs, or legs without items, are
// possible too.
tb_route route_of(reader& in) {
    tb_route r;
    const int32_t legs = in.byte() % 4;
    for (int32_t l = 0; l < legs; ++l) {
        tb_route_leg leg;
        leg.state = in.byte() % 2;
        leg.start_x = MAPBUILD_CITY_X + in.i16() * 8;
        leg.start_y = MAPBUILD_CITY_Y + in.i16() * 8;
        leg.start_point = in.byte() % 8;
        leg.end_x = MAPBUILD_CITY_X + in.i16() * 8;
        leg.end_y = MAPBUILD_CITY_Y + in.i16() * 8;
        leg.end_point = in.byte() % 8;
        const int32_t items = in.byte() % 12;
        for (int32_t i = 0; i < items; ++i) {
            tb_route_item it;
            // One byte steers the item: low bits both set take an arbitrary link number, bit 2
            // picks level 2, bit 3 the direction. With 7 the link is arbitrary, the level 2 and
            // the direction 0.
            const uint8_t how = in.byte();
            const auto& link = g_links[static_cast<size_t>(in.byte() | in.byte() << 8) % g_links.size()];
            it.link = (how & 3) == 3 ? static_cast<uint16_t>(in.i16()) : link.second;
            it.parcel = link.first;
            it.level = (how >> 2) % 2 ? 2 : 1;
            if (it.level == 2) {
                // A link number from g_links belongs to the parcel it was listed with, so once the
                // parcel is swapped for the level 2 one, a number from 0 to 255 is drawn instead.
                gvm_mdb_parcel_at_level(2, link.first, &it.parcel);
                if ((how & 3) != 3) it.link = static_cast<uint16_t>(in.byte());
            }
            it.direction = (how >> 3) & 1;
            it.length = 10;
            it.connections = 2;
            leg.items.push_back(it);
        }
        r.legs.push_back(leg);
    }
    return r;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    g_folder = fuzz_files::work_folder("positioning_fixes");
    mapbuild_model m;
    std::string error;
    if (mapbuild_demo_city_model(&m, &error, 3.0, &g_net) != 0) std::abort();
    mapbuild_report report;
    if (mapbuild_write(m, g_folder, &report) != 0) std::abort();
    if (fuzz_map::open(g_folder, size_t{4} << 20) != 0) std::abort();
    // Close the set before the buffer holding its state goes away.
    std::atexit([] { gvm_mdb_release_buffer(); });
    // Entry 0 of each parcel's links is skipped, so link 0 is not offered as a real link.
    for (const mapbuild_net_parcel& p : g_net.stored)
        if (p.level == 1 || p.role == MAPBUILD_NET_COMBINED)
            for (size_t k = 1; k < p.links.size(); ++k) g_links.emplace_back(p.parcel, static_cast<uint16_t>(k));
    // route_of takes an index modulo the size of g_links, which must not be zero.
    if (g_links.empty()) std::abort();
    g_ctx.positioning_state = g_loc.data();
    g_ctx.route_state = g_route.data();
    g_ctx.view_state = g_view.data();
    g_ctx.nav = &g_nav;
    g_ctx.car = &g_nav.car;
    g_ctx.start_x = MAPBUILD_CITY_X;
    g_ctx.start_y = MAPBUILD_CITY_Y;
    gvm_sys_set_app_context(&g_ctx);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    reader in{data, size};
    set_up_route();
    const std::vector<uint8_t> saved = tb_write_route(route_of(in));
    uint32_t read = 0;
    // The result is ignored on purpose: the fixes run whether or not the route was accepted.
    gvm_rp_load_route(&g_ctx, 0, -1, saved.data(), static_cast<uint32_t>(saved.size()), &read);
    // Assigned in place, so g_ctx.nav and g_ctx.car keep pointing at the live state.
    g_nav = gvm_nav_state{};
    check(gvm_loc_init(&g_ctx) == 0);
    int32_t x = MAPBUILD_CITY_X + in.i16() * 4, y = MAPBUILD_CITY_Y + in.i16() * 4;
    // A turn takes four bytes, so 200 turns use at most 800; the last may be filled up with zeros.
    for (int32_t second = 0; in.n > 0 && second < 200; ++second) {
        const uint8_t what = in.byte();
        x += static_cast<int8_t>(in.byte()) * 12;
        y += static_cast<int8_t>(in.byte()) * 12;
        // The same byte also sets the fields below, so a reset comes with speed 90000, two
        // satellites and no position.
        if (what == 0xFF) gvm_loc_reset_match_state();
        gvm_gps_fix f{};
        f.x = x;
        f.y = y;
        // The clock starts at noon and gains a second per fix. Second 75 gives 43275, written as
        // 120115; with at most 200 fixes it cannot pass midnight.
        const int32_t s = 12 * 3600 + second;
        f.utc_hhmmss = s / 3600 * 10000 + s / 60 % 60 * 100 + s % 60;
        f.speed = (what & 0x0F) * 6000;
        // Scales a byte to whole degrees: 64 gives 90 and 255 gives 358, so 360 is not reached.
        f.course = static_cast<uint16_t>(in.byte() * 360 / 256);
        f.satellites = (what & 0x10) ? 2 : 8;
        f.flags = GVM_FIX_SOURCE_ACTIVE | GVM_FIX_SENSOR_SPEED | ((what & 0x20) ? GVM_FIX_NO_POSITION : 0);
        check(gvm_loc_treat_signal(&f) == 1);
        const gvm_car_state& car = g_nav.car;
        // Link 0xFFFF or parcel 0 counts as being on no link, which is allowed; any other pair
        // must yield at least one point.
        if (car.link != 0xFFFF && car.parcel != 0) {
            gvm_point p[2];
            check(gvm_loc_read_link_points(static_cast<int16_t>(car.link), car.parcel, p, 2) > 0);
        }
    }
    return 0;
}
