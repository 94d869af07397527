// The route request of the screens.
#include "hmi/screens/route/route_request.h"

#include <algorithm>
#include <cstdio>

#include "device/traffic/traffic_download.h"
#include "engine/base/records/app_records.h"
#include "engine/base/seam_trace.h"
#include "engine/nav/guidance_seam.h"
#include "engine/nav/positioning/positioning.h"
#include "engine/nav/route/link_expansion.h"
#include "engine/nav/route/planner_records.h"
#include "engine/nav/route/route_calculation.h"
#include "engine/nav/route/route_state.h"
#include "engine/render/view/map_queries.h"
#include "hmi/screens/map/map_screens.h"
#include "hmi/screens/screen_hooks.h"
#include "hmi/toolkit/app_context.h"
#include "hmi/toolkit/widgets/buttons.h"

namespace {

constexpr int32_t k_request_vias = 2;  // the request holds two via points and the destination

uint8_t* g_copy = nullptr;
uint32_t g_copy_size = 0;

void copy_route(gvm_app_context* ctx) {
    if (!g_copy || g_copy_size <= GVM_RP_HEADER_SIZE) return;
    gvm_rp_copy_route(ctx, reinterpret_cast<gvm_rp_route_header*>(g_copy),
                      reinterpret_cast<gvm_rp_item*>(g_copy + GVM_RP_HEADER_SIZE), g_copy_size - GVM_RP_HEADER_SIZE);
}

}  // namespace

void gvm_hmi_set_route_copy(uint8_t* buffer, uint32_t size) {
    g_copy = buffer;
    g_copy_size = buffer ? size : 0;
}

const char16_t* gvm_hmi_route_result_text(int32_t result) {
    switch (result) {
        case 0:
            return nullptr;
        case 3:
            return u"内存不足!";
        case 4:
            return u"请将目的地设在附近的道路上!";
        case 5:
            return u"请将起始地设在附近的道路上!";
        default:
            return u"搜索失败!";
    }
}

int32_t gvm_hmi_request_route() {
    gvm_app_context* ctx = gvm_hmi_get_app_context();
    gvm_settings* settings = gvm_hmi_get_settings();
    int32_t result = GVM_RP_BAD_ARGUMENT;
    if (ctx && settings && ctx->route_request && settings->dest.set) {
        gvm_route_request& rq = *ctx->route_request;
        rq = {};
        if (settings->start.set) {
            rq.start_x = settings->start.x;
            rq.start_y = settings->start.y;
        } else if (ctx->car) {
            rq.start_x = ctx->car->x;
            rq.start_y = ctx->car->y;
        }
        const int32_t vias = std::clamp<int32_t>(settings->via_count, 0, 10);
        int16_t n = 0;
        for (int32_t i = 0; i < vias && n < k_request_vias; ++i)
            if (settings->via[i].set) rq.points[n++] = {settings->via[i].x, settings->via[i].y};
        rq.points[n++] = {settings->dest.x, settings->dest.y};
        rq.point_count = n;
        // The area table in use: the context's own avoid list, or the
        // traffic event list (user avoid entries first) while traffic is on.
        const int32_t table_size = ctx->route_area_table == ctx->avoid ? GVM_AVOID_AREAS : GVM_TMC_ROUTE_EVENTS;
        rq.penalty_count = static_cast<int16_t>(std::clamp<int32_t>(ctx->avoid_count, 0, table_size));
        rq.route_option = ctx->nav && ctx->nav->route_option ? ctx->nav->route_option : GVM_ROUTE_OPTION_1;
        rq.times_three = rq.route_option == GVM_ROUTE_OPTION_TIME ? 1 : 0;
        result = gvm_rp_calculate_route(&rq);
    }
    // The map view keeps what it rendered until told: whatever the outcome,
    // the next refresh draws the map anew with the route (or without it).
    if (settings) settings->map_changed = 1;
    if (result != 0) {
        if (gvm_rp_state* st = gvm_rp_state_of(ctx)) st->view.present = 0;
        gvm_hmi_show_message(gvm_hmi_route_result_text(result));
        return result;
    }
    gvm_loc_reset_match_state();
    gvm_rg_restart(ctx);
    copy_route(ctx);
    return 0;
}

// The least the route screens need until they are built: no route result
// screen, no history; the request is noted as the other stand-ins are.  A
// planned route is saved with the settings, so a later start offers it.
int32_t gvm_hmi_plan_route(int32_t from, int32_t param) {
    gvm_seam_note("plan_route");
    const int32_t result = gvm_hmi_request_route();
    if (result == 0) gvm_hmi_screens_save(7);  // navigation state, settings and the route
    if (const gvm_settings* s = gvm_hmi_get_settings())
        std::fprintf(stderr, "route request from %d (%d): destination %d,%d, %u via, %u avoid: result %d\n", from,
                     param, s->dest.x, s->dest.y, s->via_count, s->avoid_count, result);
    return from;
}

int32_t gvm_hmi_avoid_record_at_point(int32_t x, int32_t y, gvm_link_penalty* out) {
    gvm_md_road_hit hit{};
    const int32_t picked = gvm_md_pick_road_by_class(x, y, 0, -1, nullptr, &hit);
    if (picked != 1) return picked;
    gvm_rp_link_info info{};
    if (gvm_rp_get_link_info(hit.parcel, hit.attribute_index, &info) != 0) return 0;
    *out = {};
    out->parcel[0] = info.level1_parcel;
    out->parcel[1] = info.level2_parcel;
    out->parcel[2] = info.level4_parcel;
    out->parcel[3] = info.level5_parcel;
    out->link[0] = info.level1_link;
    out->link[1] = info.level2_link;
    out->link[2] = info.level4_link;
    out->link[3] = info.level5_link;
    out->factor = 7;
    out->direction = 2;
    return 1;
}
