// Fuzzes the route detail list's temporary route file through its restore:
// a route of two legs is kept in "RouteTemp.brv" by the list's own save,
// the file is then damaged (pokes, cut short, or replaced by the input), the
// route points are scribbled over, and the restore reads it back.  Whatever
// the file holds: the kept route points come back, the kept flag is cleared,
// a refused file leaves no route, and an accepted one is a consistent route
// that saves whole again.  A second restore without a save reads nothing.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/base/app_context.h"
#include "engine/base/records/app_records.h"
#include "engine/nav/route/route_state.h"
#include "hmi/screens/route/route_detail.h"
#include "hmi/toolkit/app_context.h"
#include "hmi/toolkit/screens/screens.h"
#include "platform/platform.h"
#include "tests/fuzz/fuzz_files.h"

namespace {

std::vector<uint64_t> g_block(GVM_RP_STATE_SIZE / 8 + 1);
std::vector<gvm_rp_item> g_items;
gvm_app_context g_ctx{};
gvm_settings g_settings{};
gvm_nav_state g_nav{};
gvm_car_state g_car{};
gvm_rp_route_header g_header{};
std::vector<gvm_rp_item> g_route_items;
gvm_settings g_points{};  // the route points the route was kept with
std::string g_file;
std::vector<uint8_t> g_original;

void check(bool ok) {
    if (!ok) __builtin_trap();
}

gvm_rp_state& state() { return *gvm_rp_state_of(&g_ctx); }

// Two legs of three items each on level-2 parcels, every leg's start and
// end on its first and last link.
void make_route() {
    g_header = {};
    g_header.leg_count = 2;
    g_header.route_option = 1;
    g_route_items.clear();
    for (uint32_t leg = 0; leg < 2; ++leg) {
        gvm_rp_leg& l = g_header.legs[leg];
        l.first_item = 3 * leg;
        gvm_rp_set_leg_item_count(l, 3);
        l.start_length = 10;
        l.end_length = 20;
        for (uint32_t i = 0; i < 3; ++i) {
            gvm_rp_item it{};
            it.link = static_cast<uint16_t>(i + 1);
            it.node = static_cast<uint16_t>(i);
            it.length_word = (100u + i) << 5 | 2u;
            it.time_word = (2u << GVM_RP_ITEM_LEVEL_SHIFT) | (50u + i);
            it.x = 410600000 + static_cast<int32_t>(1000 * (3 * leg + i));
            it.y = 81160000;
            it.parcel = 1000000u + leg;
            g_route_items.push_back(it);
        }
    }
}

void put_route() {
    gvm_rp_state& st = state();
    std::copy(g_route_items.begin(), g_route_items.end(), g_items.begin());
    st.view.header = g_header;
    st.items_in_use = static_cast<int16_t>(g_route_items.size());
    st.view.present = 1;
}

void put_point(gvm_route_point_slot& slot, int32_t x, const char16_t* name) {
    slot = {};
    slot.x = x;
    slot.y = 81160000;
    slot.set = 1;
    for (size_t i = 0; name[i] && i + 1 < std::size(slot.name); ++i) slot.name[i] = name[i];
}

bool same_points(const gvm_settings& a, const gvm_settings& b) {
    const auto same = [](const gvm_route_point_slot& x, const gvm_route_point_slot& y) {
        return std::memcmp(&x, &y, sizeof x) == 0;
    };
    if (!same(a.start, b.start) || !same(a.dest, b.dest) || !same(a.via[0], b.via[0])) return false;
    for (size_t i = 0; i < std::size(a.avoid); ++i)
        if (!same(a.avoid[i], b.avoid[i])) return false;
    return a.avoid_count == b.avoid_count && a.via_count == b.via_count;
}

// After the restore: a route that came back is whole and saves whole again.
void check_route(int loaded) {
    gvm_rp_state& st = state();
    check(st.items_in_use >= 0 && st.items_in_use <= st.item_capacity);
    if (!loaded) {
        check(!gvm_rp_route_present(st));
        return;
    }
    check(gvm_rp_route_present(st));
    check(st.view.header.leg_count >= 1 && st.view.header.leg_count <= GVM_RP_MAX_LEGS);
    std::vector<uint8_t> out(gvm_rp_saved_size(&g_ctx));
    uint32_t written = 0;
    check(gvm_rp_save_route(&g_ctx, 0, out.data(), static_cast<uint32_t>(out.size()), &written) == GVM_RP_OK);
    check(written == out.size());
}

void set_up() {
    const std::string root = fuzz_files::work_folder("route_temp");
    std::filesystem::create_directories(root + "/NaviParamsDH");
    std::filesystem::create_directories(root + "/run");
    std::filesystem::permissions(root + "/run", std::filesystem::perms::owner_all);
    plat_config c;
    c.backend = "headless";
    c.data_dir = root;
    c.runtime_dir = root + "/run";
    if (plat_init(&c) != 0) std::abort();
    g_file = root + "/NaviParamsDH/RouteTemp.brv";

    g_ctx.route_state = g_block.data();
    gvm_rp_state& st = state();
    st = gvm_rp_state{};
    g_items.resize(static_cast<size_t>(gvm_rp_item_capacity_of(0)));
    st.items = g_items.data();
    st.item_capacity = gvm_rp_item_capacity_of(0);
    st.initialised = 1;
    g_ctx.route_view = &st.view;
    g_ctx.route_view_size = GVM_RP_VIEW_SIZE;
    g_ctx.settings = &g_settings;
    g_ctx.nav = &g_nav;
    g_ctx.car = &g_car;
    gvm_sys_set_app_context(&g_ctx);
    gvm_hmi_set_app_context(&g_ctx);
    gvm_hmi_set_current_screen(GVM_SCREEN_ROUTE_DETAIL);

    put_point(g_points.start, 410600000, u"起点");
    put_point(g_points.dest, 410606000, u"终点");
    put_point(g_points.via[0], 410603000, u"经由");
    g_points.via_count = 1;
    g_points.avoid_count = 3;
    g_points.avoid[1].set = 2;
    g_points.avoid[1].x = 1000000;
    g_points.avoid[1].y = 2;
    g_points.avoid[2].set = 2;
    g_points.avoid[2].x = 1000001;
    g_points.avoid[2].y = 3;

    // The file as the list's own save writes it.
    make_route();
    put_route();
    g_settings = g_points;
    if (gvm_hmi_save_route_temp() != 1) std::abort();
    std::ifstream in(g_file, std::ios::binary);
    g_original.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (g_original.empty()) std::abort();
    gvm_hmi_restore_route_temp();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    set_up();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    put_route();
    g_settings = g_points;
    check(gvm_hmi_save_route_temp() == 1);
    check(gvm_hmi_route_temp_saved() == 1);

    const std::vector<uint8_t> file = fuzz_files::damaged(g_original, data, size);
    fuzz_files::put(g_file, file.data(), file.size());
    // Points moved meanwhile (a road added, the via changed): the restore
    // puts the kept ones back whatever the file holds.
    std::memset(&g_settings.start, 0x5A, sizeof g_settings.start);
    std::memset(&g_settings.avoid, 0xA5, sizeof g_settings.avoid);
    g_settings.avoid_count = 11;
    g_settings.via_count = 0;
    state().view.present = 1;

    const int loaded = gvm_hmi_restore_route_temp();
    check(loaded == 0 || loaded == 1);
    check(same_points(g_settings, g_points));
    check(gvm_hmi_route_temp_saved() == 0);
    check_route(loaded);
    if (file == g_original) check(loaded == 1);

    // Nothing kept any more: a second restore reads no file and leaves the
    // points alone.
    g_settings.avoid_count = 7;
    check(gvm_hmi_restore_route_temp() == 0);
    check(!gvm_rp_route_present(state()));
    check(g_settings.avoid_count == 7);
    return 0;
}
