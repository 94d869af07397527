// The vector junction view: a small map of the junction the car
// approaches, centred on the maneuver point at the junction-view scale and
// turned so the route arrives from below.  Four passes: the roads around
// (class 10016), the roads that meet the junction (10017), every road again
// in class 5, the route (10008); then the maneuver flag, the arrow head at
// the route's visible end and the route point symbols.  A maneuver at a
// facility shows the screens' picture of the facility instead.
#include <cstring>

#include "engine/base/app_context.h"
#include "engine/base/raster/gdi.h"
#include "engine/base/records/app_records.h"
#include "engine/base/records/guidance_records.h"
#include "engine/mapdb/blocks/block_layer.h"
#include "engine/mapdb/dataset/map_dataset.h"
#include "engine/mapdb/dataset/parcel_grid.h"
#include "engine/mapdb/roads/road_net_view.h"
#include "engine/mapdb/roads/road_network.h"
#include "engine/render/junction/junction_view.h"
#include "engine/render/junction/junction_view_parts.h"
#include "engine/render/junction/junction_walk.h"
#include "engine/render/layers/overlay_hooks.h"
#include "engine/render/layers/primitives.h"
#include "engine/render/layers/render_frame.h"
#include "engine/render/render_hooks.h"
#include "engine/render/style/style_lookup.h"
#include "engine/render/view/view_state.h"

static_assert(sizeof(gvm_md_junction_cache) <= GVM_MD_JUNCTION_AREA);

namespace {

constexpr uint32_t k_picture_flag = 0x80000000u;
constexpr int32_t k_sign_name_units = 40;
constexpr int32_t k_facility_kinds = 6;
constexpr int32_t k_pass_count = 4;
constexpr uint32_t k_white = 0x00FFFFFFu;
constexpr uint32_t k_black = 0;

// The junction's node in one parcel and the road elements its connections name.
struct junction_node {
    uint32_t parcel = 0;
    int32_t node = 0;
};

// What the passes of one call share: the junction node and, on a parcel
// border, its twin.
struct pass_call {
    junction_node at[2];
    int32_t nodes = 0;
    gvm_md_junction_stats* stats = nullptr;
};
pass_call g_pass;

// How often a pass draws a road: pass 3 every road once, pass 1 the roads
// the junction node's connections name (once per connection), pass 0 the
// others.
struct pass_roads {
    int16_t pass;
    const uint16_t* roads;
    int32_t count;
};
int32_t pass_times(const gvm_road_record& road, void* arg) {
    const auto& p = *static_cast<const pass_roads*>(arg);
    if (p.pass == 3) return 1;
    int32_t named = 0;
    for (int32_t k = 0; k < p.count; ++k) named += p.roads[k] == static_cast<uint16_t>(road.link);
    return p.pass == 1 ? named : (named ? 0 : 1);
}

void set_background(gvm_app_context* ctx, const gvm_view_record& v, int16_t slot) {
    if (const gvm_area_symbol* a = gvm_md_area_symbol_for_key(ctx, GVM_JV_AREA_BACKGROUND)) {
        gvm_gdi_set_draw_style(gvm_md_class_colour(a->outline), gvm_md_class_colour(a->fill), 1, slot);
        return;
    }
    const uint32_t c = v.display_mode == 1 ? k_black : k_white;
    gvm_gdi_set_draw_style(c, c, 1, slot);
}

// The facility picture of the next maneuver with its two sign names: 0
// drawn, -1 when any step fails.
int32_t draw_facility_picture(gvm_app_context* ctx, int16_t slot) {
    const gvm_md_guidance_hooks& g = gvm_md_guidance();
    const gvm_md_ui_hooks& ui = gvm_md_ui();
    if (!g.next_maneuver_index || !g.maneuver || !g.next_maneuver || !g.maneuver_sign_name || !ui.facility_image ||
        !ui.draw_junction_road_names)
        return -1;
    int16_t index = -1;
    if (g.next_maneuver_index(ctx, &index) != 0) return -1;
    gvm_rg_maneuver_summary m{};
    if (g.maneuver(ctx, index, &m) != 0 || !(m.sub_type & k_picture_flag)) return -1;
    const auto kind = static_cast<int32_t>((m.sub_type >> 23) & 0xFF);
    if (kind >= k_facility_kinds) return -1;
    const void* image = ui.facility_image(kind);
    if (!image) return -1;
    const void* record = nullptr;
    if (g.next_maneuver(ctx, &record) != 0 || !record) return -1;
    char16_t names[2][k_sign_name_units + 1] = {};
    for (int32_t i = 0; i < 2; ++i) {
        g.maneuver_sign_name(record, i, k_sign_name_units, names[i]);
        names[i][k_sign_name_units] = 0;
    }
    ui.draw_junction_road_names(image, names[0], names[1], slot);
    return 0;
}

}  // namespace

gvm_md_junction_cache* gvm_md_junction_cache_of(gvm_app_context* ctx) {
    gvm_view_state* st = gvm_md_view_state(ctx);
    return st ? reinterpret_cast<gvm_md_junction_cache*>(st->junction_cache) : nullptr;
}

gvm_md_junction_stats* gvm_md_junction_stats_of(gvm_app_context* ctx) {
    gvm_view_state* st = gvm_md_view_state(ctx);
    return st ? &st->frame.junction : nullptr;
}

int32_t gvm_md_draw_junction_view_pass(int16_t pass, uint32_t line_class, gvm_view_record* view, uint32_t parcel,
                                       uint16_t node, uint32_t junction_parcel, int16_t slot, int32_t* arrow_x,
                                       int32_t* arrow_y, int32_t* arrow_angle) {
    gvm_app_context* ctx = gvm_sys_app_context();
    gvm_view_state* st = gvm_md_view_state(ctx);
    if (!st || !view) return -1;
    const gvm_render_record* r = gvm_md_find_render_record(ctx, 0, static_cast<int32_t>(line_class), 0, 1);
    if (!r) return -1;
    const gvm_line_symbol* symbol = gvm_md_line_symbol(ctx, r->line_symbol);
    gvm_md_set_line_pen(symbol);
    if (pass == 2)
        return gvm_md_draw_junction_route(ctx, reinterpret_cast<uint8_t*>(view->screen_points), view, slot,
                                          static_cast<int16_t>(st->junction_metrics.margin), arrow_x, arrow_y,
                                          arrow_angle);
    gvm_road_net_view v;
    if (const int32_t e = v.open(parcel, GVM_BLOCK_ROAD_NETWORK); e != GVM_MDB_OK) return e;
    if (g_pass.stats) ++g_pass.stats->blocks;
    // The junction node of this parcel: the one named, or its twin.
    int32_t here = 0;
    if (parcel == junction_parcel) here = node;
    for (int32_t i = 1; i < g_pass.nodes && here == 0; ++i)
        if (g_pass.at[i].parcel == parcel) here = g_pass.at[i].node;
    uint16_t roads[GVM_JV_NODE_LINKS];
    int32_t road_count = 0;
    if (here != 0) {
        if (!v.b.node_table) return -1;
        road_count = gvm_md_junction_node_roads(v, here, roads);
        if (road_count < 0) return -1;
    } else if (pass == 1) {
        return -1;
    }
    pass_roads p{pass, roads, road_count};
    const uint32_t drawn = gvm_md_draw_junction_roads(view, v, symbol, slot, pass_times, &p);
    if (g_pass.stats) g_pass.stats->roads[pass] += drawn;
    return 0;
}

int32_t gvm_md_draw_vector_junction_view(gvm_app_context* ctx, int32_t mode, const gvm_screen_rect_record* screen,
                                         int16_t force, int16_t picture, int16_t slot) {
    gvm_view_state* st = gvm_md_view_state(ctx);
    gvm_md_junction_cache* cache = gvm_md_junction_cache_of(ctx);
    if (!st || !cache || !screen) return -1;
    gvm_md_junction_stats& stats = st->frame.junction;
    stats = {};
    stats.kind = GVM_JV_KIND_VECTOR;
    stats.result = -1;
    const gvm_md_guidance_hooks& g = gvm_md_guidance();
    if (!(mode & 3) || !g.incoming_road) return -1;
    gvm_rg_incoming_road in{};
    if (g.incoming_road(ctx, &in) != 0 || in.node == 0) return -1;
    uint32_t key = 0;
    gvm_mdb_parcel_id(1, in.x, in.y, &key);
    stats.parcel = in.parcel;
    stats.node = in.node;
    if (gvm_md_junction_view_kept(ctx, force, cache->vector_parcel, cache->vector_node, key, in.node)) {
        stats.cached = 1;
        stats.result = 0;
        return 0;
    }
    // The key is kept only once the junction was drawn whole.
    cache->vector_parcel = 0;
    const auto done = [&](int32_t result) {
        stats.result = result;
        return result;
    };
    if (picture == 1 && (mode & 2)) {
        stats.kind = GVM_JV_KIND_FACILITY;
        if (draw_facility_picture(ctx, slot) != 0) return done(-1);
        cache->vector_parcel = key;
        cache->vector_node = static_cast<int16_t>(in.node);
        return done(0);
    }
    int32_t angle = 270 - in.heading;
    if (angle < 0) angle += 360;
    gvm_view_record v{};
    if (gvm_md_prepare_frame_view(ctx, slot, in.x, in.y, screen, static_cast<int32_t>(ctx->view_word),
                                  static_cast<int16_t>(angle), 0, 0, &v) != 0)
        return done(-1);
    stats.scale = v.scale;
    set_background(ctx, v, slot);
    const int32_t frame[10] = {screen->left,   screen->top,  screen->right,  screen->top,  screen->right,
                               screen->bottom, screen->left, screen->bottom, screen->left, screen->top};
    gvm_gdi_draw_polygon(frame, 5, slot);

    gvm_md_junction_blocks blocks;
    if (!blocks.take(0)) return done(0);
    const int32_t parcels = gvm_md_junction_view_parcels(&v, blocks, 8 * GVM_JV_POINTS);
    if (parcels == GVM_MD_JUNCTION_NO_PARCEL) return done(parcels);
    stats.parcels = static_cast<uint32_t>(parcels);

    // The junction node belongs to the incoming link's parcel; a node on a
    // parcel border meets roads of the neighbour's too.
    g_pass = {};
    g_pass.stats = &stats;
    g_pass.at[0] = {in.parcel, in.node};
    g_pass.nodes = 1;
    gvm_mdb_node_pos node{}, twin{};
    if (gvm_rg_get_node(in.parcel, in.node, &node) == GVM_MDB_OK && gvm_node_is_border(node.attr) && g.twin_node &&
        g.twin_node(&node, &twin) == 0 && twin.parcel != node.parcel)
        g_pass.at[g_pass.nodes++] = {twin.parcel, static_cast<int32_t>(gvm_node_number(twin.attr))};

    int32_t ax = 0, ay = 0, aa = 0;
    constexpr uint32_t classes[k_pass_count] = {GVM_JV_CLASS_OTHER_ROADS, GVM_JV_CLASS_JUNCTION_ROADS,
                                                GVM_JV_CLASS_ROUTE, GVM_JV_CLASS_ALL_ROADS};
    for (const int16_t pass : {int16_t{0}, int16_t{1}, int16_t{3}})
        for (int32_t p = 0; p < parcels; ++p)
            gvm_md_draw_junction_view_pass(pass, classes[pass], &v, blocks.parcels[p], in.node, in.parcel, slot, &ax,
                                           &ay, &aa);
    gvm_md_draw_junction_view_pass(2, classes[2], &v, 0, in.node, in.parcel, slot, &ax, &ay, &aa);
    stats.route_links = gvm_md_junction_walk_links();
    g_pass.stats = nullptr;

    const gvm_rect clip{screen->left, screen->top, screen->right, screen->bottom};
    gvm_md_place_maneuver_flag(slot, in.x, in.y, 0, 0, &v, 0, &clip);
    if (!gvm_md_finish_junction_view(ctx, &v, GVM_JV_CLASS_ROUTE, slot, ax, ay, aa)) return done(0);
    cache->vector_parcel = key;
    cache->vector_node = static_cast<int16_t>(in.node);
    return done(0);
}
