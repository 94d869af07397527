// The guidance engine over the junction kit: the kit is built and opened
// once with a route state and a guidance state.  An input either (bit 0 of
// its first byte clear) picks a kit route and patches its items from the
// input (links and parcels that do not exist among them), loads what the
// route state accepts, restarts guidance and runs per-fix updates on car
// states read from the input, asking every query of the screens after each;
// or (bit 0 set) takes the bytes of the kit's level-1 network data set from
// the input (whole, or the set patched), and what passes the block check is
// driven along a kit route 10 m a fix.  Cameras stand at the kit's
// junctions, so the facility warnings run; after each fix the prompts due
// (normal and repeat) and the camera info are asked too.  Nothing may
// crash, hang or report.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/base/app_context.h"
#include "engine/base/records/app_records.h"
#include "engine/mapdb/blocks/block_cache.h"
#include "engine/mapdb/dataset/map_dataset.h"
#include "engine/mapdb/dataset/parcel_grid.h"
#include "engine/mapdb/roads/road_net_view.h"
#include "engine/nav/guidance.h"
#include "engine/nav/guidance/announce/prompt_select.h"
#include "engine/nav/guidance/guidance_engine.h"
#include "engine/nav/guidance/guidance_options.h"
#include "engine/nav/guidance/guidance_queries.h"
#include "engine/nav/guidance/route_ring.h"
#include "engine/nav/route/route_state.h"
#include "tests/fuzz/fuzz_map.h"
#include "tools/mapbuild/lib/demo/demo_city.h"
#include "tools/mapbuild/lib/map_builder.h"
#include "tools/mapbuild/lib/point_object_builder.h"
#include "tools/mapbuild/lib/roads/junction_kit.h"
#include "tools/mapbuild/lib/roads/road_network_builder.h"
#include "tools/routeplan/lib/route_follow.h"
#include "tools/trackbuild/lib/route_writer.h"

namespace {

std::filesystem::path g_dir;
std::vector<uint64_t> g_route_block(GVM_RP_STATE_SIZE / 8 + 1), g_guidance_block(GVM_RG_STATE_SIZE / 8 + 1);
gvm_nav_state g_nav{};
gvm_app_context g_ctx{};
std::vector<tb_route> g_routes;
std::vector<uint8_t> g_sample;
uint32_t g_parcel = 0;

// The input read byte by byte; zeros once it runs out.
struct reader {
    const uint8_t* p;
    size_t n;
    uint8_t byte() {
        if (n == 0) return 0;
        --n;
        return *p++;
    }
    uint32_t word() { return byte() | byte() << 8 | byte() << 16 | static_cast<uint32_t>(byte()) << 24; }
};

bool load(const tb_route& r) {
    const std::vector<uint8_t> bytes = tb_write_route(r);
    uint32_t read = 0;
    return gvm_rp_load_route(&g_ctx, 0, -1, bytes.data(), static_cast<uint32_t>(bytes.size()), &read) == 0;
}

int32_t camera_alert(const gvm_point_object* camera, int32_t stage, gvm_prompt_item* items, int32_t capacity) {
    if (!camera || capacity < 1) return 0;
    items[0] = gvm_prompt_phrase(stage);
    return 1;
}

// Guidance started afresh with the camera alert builder installed.
void start_guidance(reader* in) {
    gvm_rg_init(&g_ctx);
    gvm_rg_set_option(&g_ctx, 301, reinterpret_cast<intptr_t>(&camera_alert));
    if (in && (in->byte() & 1)) gvm_rg_set_option(&g_ctx, 105, 1);
}

// Every query of the screens, on whatever the slots hold.
void ask_everything() {
    gvm_app_context* c = &g_ctx;
    gvm_prompt_item items[12];
    int16_t prompt_slot = 0;
    gvm_vg_get_current_prompt(c, 0, 12, items, &prompt_slot);
    gvm_vg_get_current_prompt(c, 1, 12, items, &prompt_slot);
    gvm_vg_get_current_prompt(c, 0, 1, items, nullptr);
    gvm_point_object camera{};
    gvm_rg_get_camera_info(c, &camera);
    gvm_rg_maneuver_summary s{};
    for (int32_t slot = -1; slot <= 7; ++slot) gvm_rg_get_maneuver(c, slot, &s);
    int16_t index = 0;
    gvm_rg_get_next_maneuver_index(c, &index);
    const void* next = nullptr;
    gvm_rg_get_next_maneuver(c, &next);
    gvm_rg_get_junction_view_mode(c);
    gvm_rg_incoming_road in{};
    gvm_rg_get_incoming_road(c, &in);
    gvm_rg_state* g = gvm_rg_state_of(c);
    for (int32_t slot = 0; slot < 7; ++slot) {
        const gvm_rg_maneuver* m = &g->slots[slot];
        uint32_t parcel = 0, code = 0, road = 0;
        gvm_rg_get_maneuver_picture(m, &parcel, &code, &road);
        uint16_t count = 0, chosen = 0;
        gvm_rg_get_maneuver_sign_choice(m, &count, &chosen);
        char16_t name[64];
        gvm_rg_get_maneuver_sign_name(m, static_cast<int16_t>(slot & 1), 64, name);
    }
    for (int32_t slot = -1; slot <= 4; ++slot) {
        int32_t first = 0, exit = 0;
        gvm_rg_get_compound_range(c, slot, &first, &exit);
        gvm_rg_maneuver_summary parts[GVM_RG_MAX_SUBS + 2]{};
        int32_t n = GVM_RG_MAX_SUBS + 2;
        gvm_rg_get_compound_maneuvers(c, slot, &n, parts);
        uint32_t parcel = 0;
        uint16_t link = 0;
        gvm_rg_get_road_after_maneuver(c, slot, &parcel, &link);
    }
}

// A car state from the input: near a ring entry's link, or anywhere.
void car_from(reader& in) {
    gvm_car_state& car = g_nav.car;
    const uint8_t how = in.byte();
    gvm_rg_state* g = gvm_rg_state_of(&g_ctx);
    const gvm_rg_ring_entry* e = gvm_rg_ring_at(&g->ring, static_cast<int16_t>(in.byte() % 24));
    if (e && (how & 1)) {
        car.parcel = e->parcel;
        car.link = static_cast<int32_t>(gvm_rg_ring_link(*e));
    } else {
        car.parcel = in.word();
        car.link = static_cast<int32_t>(in.word() & 0xFFFF);
    }
    car.x += static_cast<int8_t>(in.byte()) * 40;
    car.y += static_cast<int8_t>(in.byte()) * 40;
    if (how & 2) {
        car.x = static_cast<int32_t>(in.word());
        car.y = static_cast<int32_t>(in.word());
    }
    car.shape_index = static_cast<int16_t>(static_cast<int8_t>(in.byte()));
    car.flags = (static_cast<uint32_t>(how >> 2 & 3) << GVM_CAR_PHASE_SHIFT) |
                (static_cast<uint32_t>(how >> 4 & 3) << GVM_CAR_MATCH_CLASS_SHIFT) |
                ((how & 0x40) ? GVM_CAR_DIRECTION : 0);
}

void patched_route(reader& in) {
    tb_route r = g_routes[in.byte() % g_routes.size()];
    for (int32_t k = in.byte() % 8; k > 0; --k) {
        tb_route_leg& leg = r.legs[in.byte() % r.legs.size()];
        if (leg.items.empty()) break;
        tb_route_item& it = leg.items[in.byte() % leg.items.size()];
        switch (in.byte() % 6) {
            case 0:
                it.link = static_cast<uint16_t>(in.word());
                break;
            case 1:
                it.parcel = in.word();
                break;
            case 2:
                it.node = static_cast<uint16_t>(in.word());
                break;
            case 3:
                it.length = in.word() & 0x7FFFF;
                break;
            case 4:
                it.direction ^= 1;
                break;
            default:
                leg.items.erase(leg.items.begin() + static_cast<std::ptrdiff_t>(in.byte() % leg.items.size()));
        }
    }
    if (!load(r)) return;
    start_guidance(&in);
    g_nav.car = {};
    if (gvm_rg_restart(&g_ctx) != 0) return;
    ask_everything();
    for (int32_t fix = 0; fix < 24 && in.n > 0; ++fix) {
        const uint8_t what = in.byte();
        if (what % 16 == 0) {
            gvm_rg_recompute(&g_ctx);
        } else if (what % 16 == 1) {
            routeplan_car_ahead(&g_ctx, what);
            gvm_rg_update_on_position(&g_ctx);
        } else {
            car_from(in);
            gvm_rg_update_on_position(&g_ctx);
        }
        ask_everything();
    }
}

void fuzzed_network(const uint8_t* data, size_t size) {
    gvm_mdb_state* s = gvm_mdb_current_state();
    if (!s || g_sample.empty() || size < 1) return;
    const std::vector<uint8_t> set = fuzz_map::data_set(GVM_KIND_NETWORK, g_sample, data, size);
    if (set.empty() || !fuzz_map::hold(s, g_parcel, GVM_KIND_NETWORK, set)) return;
    if (load(g_routes[size % g_routes.size()])) {
        start_guidance(nullptr);
        g_nav.car = {};
        if (gvm_rg_restart(&g_ctx) == 0) {
            ask_everything();
            for (int32_t fix = 0; fix < 300 && routeplan_car_ahead(&g_ctx, 10); ++fix) {
                gvm_rg_update_on_position(&g_ctx);
                ask_everything();
            }
        }
    }
    gvm_mdb_cache_release(s, g_parcel, GVM_KIND_NETWORK);
    if (gvm_mdb_cache_entry* e = gvm_mdb_cache_find(s, g_parcel, GVM_KIND_NETWORK)) gvm_mdb_cache_give_up(s, e);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    g_dir = std::filesystem::temp_directory_path() / ("fuzz_guidance_route_" + std::to_string(::getpid()));
    std::filesystem::create_directories(g_dir);
    const mapbuild_junction_kit kit = mapbuild_make_junction_kit();
    const mapbuild_road_network net = mapbuild_build_road_network(kit.roads, kit.options);
    mapbuild_model m = mapbuild_demo_model();
    m.classes[1].parcels.clear();
    std::string error;
    if (!net.error.empty() || mapbuild_add_road_network(kit.roads, net, &m, &error) != 0) return 1;
    // A camera of any direction at every kit junction, and four facing
    // each way half-way along the first step of its path.
    std::vector<mapbuild_point_object> cameras;
    for (const mapbuild_kit_junction& j : kit.junctions) {
        mapbuild_point_object o;
        o.kind = 1;
        o.at = j.at;
        o.value = 60;
        cameras.push_back(o);
        if (j.path.size() < 2) continue;
        const mapbuild_xy a = j.path[0], b = j.path[1];
        for (int32_t direction : {0, 90, 180, 270}) {
            o.at = {a.x + (b.x - a.x) / 2, a.y + (b.y - a.y) / 2};
            o.direction = direction;
            cameras.push_back(o);
        }
    }
    if (mapbuild_add_point_objects(cameras, &m, &error) != 0) return 1;
    mapbuild_report report;
    if (mapbuild_write(m, g_dir.string(), &report) != 0) return 1;
    if (fuzz_map::open(g_dir.string(), 4u << 20) != 0) return 1;
    std::atexit([] {
        gvm_rp_release(&g_ctx);
        gvm_mdb_release_buffer();
        std::error_code ec;
        std::filesystem::remove_all(g_dir, ec);
    });
    for (const mapbuild_kit_junction& j : kit.junctions) {
        tb_route r = mapbuild_kit_route(kit, j, net);
        if (!r.legs.empty()) g_routes.push_back(std::move(r));
    }
    if (g_routes.empty()) return 1;
    g_ctx.route_state = g_route_block.data();
    g_ctx.guidance_state = g_guidance_block.data();
    g_ctx.nav = &g_nav;
    g_ctx.car = &g_nav.car;
    g_ctx.map_data_size = 4u << 20;
    gvm_sys_set_app_context(&g_ctx);
    if (gvm_rp_init(&g_ctx) != 0 || gvm_rg_init(&g_ctx) != 0) return 1;
    // The level-1 network set of the first kit junction's parcel.
    g_parcel = static_cast<uint32_t>(gvm_mdb_grid_parcel_id(1, kit.junctions[0].at.x, kit.junctions[0].at.y));
    {
        gvm_road_net_view v;
        if (v.open(g_parcel, GVM_BLOCK_NETWORK) != 0) return 1;
        g_parcel = v.b.parcel_id;
        const gvm_mdb_cache_entry* e = gvm_mdb_cache_find(gvm_mdb_current_state(), g_parcel, GVM_KIND_NETWORK);
        if (!e || !e->data) return 1;
        g_sample.assign(e->data, e->data + e->size);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 16384) return 0;
    if (data[0] & 1) {
        fuzzed_network(data + 1, size - 1);
    } else {
        reader in{data + 1, size - 1};
        patched_route(in);
    }
    return 0;
}
