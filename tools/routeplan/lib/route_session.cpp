/*
 * Sets up the route and guidance engines over one map data set, then gives them a current route,
 * either planned between points or read from a saved file. open has to succeed before plan or
 * load, since both work on the state it starts. The engines hold plain pointers into the session's
 * own vectors and records, so these must stay in place until the destructor has released the
 * engines.
 */
#include "tools/routeplan/lib/route_session.h"

#include <algorithm>
#include <cstdio>

#include "engine/base/app_context.h"
#include "engine/mapdb/dataset/map_dataset.h"
#include "engine/nav/guidance/guidance_options.h"
#include "engine/nav/guidance/guidance_state.h"
#include "engine/nav/route/planner_records.h"
#include "engine/nav/route/route_calculation.h"
#include "engine/nav/route/route_state.h"
#include "tools/routeplan/lib/route_guide.h"

bool routeplan_session::open(const std::string& map, uint32_t buffer_mb, std::ostream& err) {
    // The data set's fixed part comes on top of the buffer asked for: 4 MB adds 4 << 20 = 4194304
    // bytes to it.
    const size_t size = gvm_mdb_fixed_size() + (size_t{buffer_mb} << 20);
    // Dividing by 8 rounds down, so the two extra words keep the block larger than size.
    buffer.assign(size / 8 + 2, 0);
    gvm_mdb_context mctx{reinterpret_cast<uint8_t*>(buffer.data()), buffer.size() * 8, map.c_str()};
    if (const int32_t r = gvm_mdb_open(&mctx); r != 0) {
        err << "navi-route: cannot open the map data set in " << map << " (" << r << ")\n";
        return false;
    }
    opened = true;
    route_block.assign(GVM_RP_STATE_SIZE / 8 + 1, 0);
    guidance_block.assign(GVM_RG_STATE_SIZE / 8 + 1, 0);
    ctx.route_state = route_block.data();
    ctx.guidance_state = guidance_block.data();
    ctx.nav = &nav;
    ctx.car = &nav.car;
    ctx.route_request = &request;
    ctx.map_data = reinterpret_cast<uint8_t*>(buffer.data());
    // The field has 32 bits: 4096 MB would be 4294967296 bytes, one too many, and is cut to
    // UINT32_MAX.
    ctx.map_data_size = static_cast<uint32_t>(std::min<size_t>(size_t{buffer_mb} << 20, UINT32_MAX));
    gvm_sys_set_app_context(&ctx);
    if (gvm_rp_init(&ctx) != 0 || gvm_rg_init(&ctx) != 0) {
        err << "navi-route: no memory for the route state\n";
        return false;
    }
    started = true;
    return true;
}

bool routeplan_session::plan(int32_t sx, int32_t sy, const std::vector<std::pair<int32_t, int32_t>>& vias, int32_t dx,
                             int32_t dy, uint32_t option, std::ostream& err) {
    request = {};
    request.start_x = sx;
    request.start_y = sy;
    // Vias past the limit are dropped without an error. The destination goes last, so two vias
    // give a point_count of 3.
    std::vector<std::pair<int32_t, int32_t>> points(
        vias.begin(), vias.begin() + static_cast<std::ptrdiff_t>(std::min(vias.size(), ROUTEPLAN_MAX_VIAS)));
    points.emplace_back(dx, dy);
    request.point_count = static_cast<int16_t>(points.size());
    for (size_t i = 0; i < points.size(); ++i) request.points[i] = {points[i].first, points[i].second};
    request.route_option = option;
    request.times_three = option == GVM_ROUTE_OPTION_TIME ? 1 : 0;
    const int32_t code = gvm_rp_calculate_route(&request);
    if (code != 0) {
        err << "navi-route: the route was not planned: result " << code << " (" << gvm_rp_result_name(code) << ")\n";
        return false;
    }
    return true;
}

bool routeplan_session::load(const std::string& file, std::ostream& err) {
    std::FILE* f = std::fopen(file.c_str(), "rb");
    if (!f) {
        err << "navi-route: cannot read " << file << "\n";
        return false;
    }
    uint32_t read = 0;
    const int32_t r = gvm_rp_load_route(&ctx, 1, -1, f, 0, &read);
    std::fclose(f);
    if (r != 0) {
        err << "navi-route: " << file << " is no saved route of this map (" << r
            << "): a leg count, an item, or a leg's start or end lengths that its links cannot hold\n";
        return false;
    }
    return true;
}

// The body runs before the vectors are freed, so the engines let go of memory that still exists.
// The buffer is released after a failed open too, as it was handed over before the result was
// known.
routeplan_session::~routeplan_session() {
    if (started) gvm_rp_release(&ctx);
    gvm_sys_set_app_context(nullptr);
    if (opened || !buffer.empty()) gvm_mdb_release_buffer();
}
