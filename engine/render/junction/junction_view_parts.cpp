// What the two junction views share.
#include "engine/render/junction/junction_view_parts.h"

#include <cstring>

#include "engine/base/app_context.h"
#include "engine/base/records/app_records.h"
#include "engine/mapdb/blocks/block_layer.h"
#include "engine/mapdb/dataset/map_dataset.h"
#include "engine/mapdb/dataset/parcel_grid.h"
#include "engine/mapdb/roads/road_net_view.h"
#include "engine/mapdb/roads/road_network.h"
#include "engine/render/junction/junction_view.h"
#include "engine/render/junction/junction_walk.h"
#include "engine/render/layers/overlay_hooks.h"
#include "engine/render/layers/primitives.h"
#include "engine/render/style/style_lookup.h"
#include "engine/render/view/view_state.h"

// Carries a junction view from its memory to its closing steps: heap blocks are taken, the view's
// point arrays and parcel list are laid over them, road elements are drawn from an open network,
// and the arrow and route symbols finish the picture. The blocks object owns the memory and the
// view record merely points into it, so the object must outlive the drawing. Drawing roads also
// moves the caller's network view, since it selects layers and steps through their elements.
gvm_md_junction_blocks::~gvm_md_junction_blocks() {
    if (scratch) gvm_mdb_free(scratch);
    if (parcels) gvm_mdb_free(parcels);
    if (links) gvm_mdb_free(links);
}

// A failed take leaves the blocks already had in their members for the destructor, so a caller can
// simply return. Call it once per object, since it overwrites the pointers without freeing them.
// With link_bytes 0 it succeeds and links stays null.
bool gvm_md_junction_blocks::take(int32_t link_bytes) {
    scratch = static_cast<uint8_t*>(gvm_mdb_alloc(GVM_JV_SCRATCH_BYTES));
    parcels = static_cast<uint32_t*>(gvm_mdb_alloc(4 * GVM_JV_PARCELS));
    if (!scratch || !parcels) return false;
    if (link_bytes <= 0) return true;
    links = gvm_mdb_alloc(link_bytes);
    if (!links) return false;
    std::memset(links, 0, static_cast<size_t>(link_bytes));
    return true;
}

bool gvm_md_junction_view_kept(const gvm_app_context* ctx, int16_t force, uint32_t kept_parcel, int16_t kept_node,
                               uint32_t parcel, int32_t node) {
    // A kept parcel of 0 marks an empty cache. The node is narrowed as the stored key is: node
    // 40000 becomes -25536 on both sides, where an unnarrowed comparison would not match.
    return ctx->junction_slot != ctx->render_slot && force == 0 && kept_parcel != 0 && kept_parcel == parcel &&
           kept_node == static_cast<int16_t>(node);
}

int32_t gvm_md_junction_view_parcels(gvm_view_record* view, const gvm_md_junction_blocks& blocks, int32_t map_offset) {
    view->screen_points = reinterpret_cast<int32_t*>(blocks.scratch);
    view->map_points = reinterpret_cast<int32_t*>(blocks.scratch + map_offset);
    view->screen_point_capacity = static_cast<uint16_t>(2 * GVM_JV_POINTS);
    view->parcel_list = blocks.parcels;
    int32_t parcels = GVM_JV_PARCELS;
    // parcels goes in as the room in the list and comes back as the count found. A failed lookup
    // and an empty one give the same result.
    if (gvm_mdb_parcels_in_rect(1, 1, view->visible.left, view->visible.top, view->visible.right, view->visible.bottom,
                                &parcels, blocks.parcels) < 0 ||
        parcels <= 0)
        return GVM_MD_JUNCTION_NO_PARCEL;
    return parcels;
}

int32_t gvm_md_junction_node_roads(const gvm_road_net_view& v, int32_t node, uint16_t* out) {
    if (!v.node_ok(node) || !v.node_at(node)) return -1;
    const gvm_node_record n = v.node(node);
    const uint32_t links = gvm_node_link_count(n.attr);
    int32_t count = 0;
    // The bound of 32 keeps out from overrunning, and an unreadable connection ends the list with
    // what was gathered so far. A road named by two connections is listed twice, so a caller can
    // count how often it is named.
    for (uint32_t i = 0; i < links && count < GVM_JV_NODE_LINKS; ++i) {
        const uint8_t* c = v.connection_at(n.first_connection + i);
        if (!c) break;
        out[count++] = gvm_read_connection(c).link;
    }
    return count;
}

uint32_t gvm_md_draw_junction_roads(const gvm_view_record* view, gvm_road_net_view& v, const gvm_line_symbol* symbol,
                                    int16_t slot, gvm_md_junction_road_times times, void* arg) {
    uint32_t drawn = 0;
    int32_t layers = 0;
    gvm_mdb_layer_count(&v.b, &layers);
    const gvm_rect& vis = view->visible;
    for (int32_t l = 0; l < layers; ++l) {
        if (gvm_mdb_select_layer(l, &v.b) != GVM_MDB_OK || v.b.layer_kind != GVM_ELEM_ROAD) continue;
        while (const uint8_t* e = gvm_mdb_next_element(&v.b)) {
            const gvm_road_record road = gvm_read_road_record(e);
            gvm_rect box{};
            v.road_box(road, &box.left, &box.top, &box.right, &box.bottom);
            // Strict comparisons keep a road whose box just touches the edge: with vis.left 10, a
            // box.right of 10 is kept and 9 is skipped.
            if (box.right < vis.left || box.left > vis.right || box.bottom < vis.top || box.top > vis.bottom) continue;
            const int32_t n = times(road, arg);
            const uint8_t* points = n > 0 ? gvm_md_junction_road_points(v.b, road) : nullptr;
            if (!points) continue;
            for (int32_t t = 0; t < n; ++t) {
                gvm_md_draw_stored_polyline(slot, view, &v.b, points, road.point_count, view->screen_points,
                                            symbol ? symbol->style : 0, symbol);
                ++drawn;
            }
        }
    }
    return drawn;
}

bool gvm_md_finish_junction_view(gvm_app_context* ctx, gvm_view_record* view, uint32_t route_class, int16_t slot,
                                 int32_t arrow_x, int32_t arrow_y, int32_t arrow_angle) {
    gvm_view_state* st = gvm_md_view_state(ctx);
    const gvm_render_record* r = gvm_md_find_render_record(ctx, 0, static_cast<int32_t>(route_class), 0, 1);
    if (!st || !r) return false;
    const gvm_line_symbol* line = gvm_md_line_symbol(ctx, r->line_symbol);
    // Without a line symbol the arrow falls back to a fixed colour index instead of failing the
    // view.
    const uint32_t colour = gvm_md_class_colour(line ? line->colour : GVM_JV_ARROW_COLOUR_INDEX);
    if (arrow_x != 0 || arrow_y != 0)
        gvm_md_draw_junction_arrow_head(static_cast<int16_t>(st->junction_metrics.size),
                                        static_cast<int16_t>(st->junction_metrics.margin), arrow_x, arrow_y, colour,
                                        view, arrow_angle, slot);
    gvm_md_overlay_route_points(ctx, view, slot);
    if (ctx->junction_slot == ctx->render_slot) st->redraw = 1;
    return true;
}
