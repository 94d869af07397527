#pragma once
// The compound junction view's parts: the compound's two ends from
// guidance's ring, the view record between them, its scale level, the list
// of route links around the compound with the entries whose junction roads
// are drawn, those roads and the route.
#include <cstdint>

#include "engine/base/records/guidance_records.h"
#include "engine/base/records/types.h"

struct gvm_app_context;
struct gvm_screen_rect_record;
struct gvm_view_record;

// One route link of the list, in route order.
struct gvm_md_compound_link {
    uint32_t parcel;
    int16_t link;
    uint16_t highlight;  // 1: the roads meeting the node are drawn in class 10021
    int16_t node;        // the link's node away from the compound's first link (the first link: where it is left)
    uint16_t direction;  // 0: the node is the link's end node (points in stored order), 1: its start node
};

// The ring entries of the compound's first and last links with their exit
// nodes (the start node when the entry runs against its link).  0, or -1.
int32_t gvm_md_get_compound_ends(gvm_app_context* ctx, gvm_rg_ring_entry* first, uint16_t* first_node,
                                 gvm_rg_ring_entry* last, uint16_t* last_node);
// The scale level that holds both points (a quarter of their distance
// spare on each side) in a rectangle of width x height pixels, and the
// point between them.  -1 for a rectangle under 2 pixels either way or a
// display without dots per inch.
int32_t gvm_md_compound_view_scale(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t width, int32_t height,
                                   int32_t* centre_x, int32_t* centre_y);
int32_t gvm_md_build_compound_view(gvm_app_context* ctx, const gvm_screen_rect_record* screen,
                                   const gvm_rg_ring_entry& first, uint16_t first_node, const gvm_rg_ring_entry& last,
                                   uint16_t last_node, int16_t slot, gvm_view_record* out, gvm_point* first_point,
                                   gvm_point* last_point);
// count: capacity in, entries out.
int32_t gvm_md_list_compound_links(gvm_app_context* ctx, const gvm_view_record* view, const gvm_rg_ring_entry& first,
                                   uint16_t first_node, const gvm_rg_ring_entry& last, uint16_t last_node,
                                   gvm_md_compound_link* list, int32_t* count);
int32_t gvm_md_draw_compound_junction_roads(const gvm_view_record* view, uint32_t parcel,
                                            const gvm_md_compound_link* list, int32_t count, int16_t slot);
int32_t gvm_md_draw_compound_route(const gvm_view_record* view, const gvm_rg_ring_entry& first, uint16_t first_node,
                                   const gvm_rg_ring_entry& last, uint16_t last_node, const gvm_md_compound_link* list,
                                   int32_t count, int16_t slot, int32_t* arrow_x, int32_t* arrow_y,
                                   int32_t* arrow_angle);
