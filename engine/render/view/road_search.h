#pragma once
// The road walk the map queries share: the search buffers from the engine
// memory pool, the parcel lists of the main view, and the walk over the
// road elements of a parcel list whose boxes meet a search box.
#include <cstdint>

#include "engine/base/records/types.h"
#include "engine/mapdb/blocks/block_layer.h"
#include "engine/render/view/map_queries.h"
#include "engine/render/view/view_record.h"

// Both buffers, taken together and returned when it goes.
class gvm_md_search_buffers {
  public:
    gvm_md_search_buffers();
    ~gvm_md_search_buffers();
    gvm_md_search_buffers(const gvm_md_search_buffers&) = delete;
    gvm_md_search_buffers& operator=(const gvm_md_search_buffers&) = delete;
    bool ok() const { return parcels && points; }
    uint32_t* parcels = nullptr;
    gvm_point* points = nullptr;
};

// The main view record of the installed context; null without a view
// state or before the first frame (scale or a units per pixel 0).
const gvm_view_record* gvm_md_query_view();

// Parcels of road data of the view (null rectangle) or around a map
// rectangle (min x, min y, max x, max y) at the level the view is drawn at:
// 0 with the count, or 0x80041003 when none is listed.
int32_t gvm_md_query_parcels(const gvm_view_record& view, const gvm_rect* rect, uint32_t* list, int32_t* count);

// One measured road element.
struct gvm_md_road_element {
    const gvm_mdb_block* block;
    const uint8_t* record;
    int32_t distance;
};
// Called for each measured element; true stops the walk.
using gvm_md_road_visit = bool (*)(void* context, const gvm_md_road_element& element);
// Walks the road layers (those whose id is listed, or every one when count
// is 0) of the parcels; each element with a record, two points or more and
// a box meeting *box is measured against (x, y) with the threshold.  The
// visitor may shrink *box.  True when the visitor stopped the walk.
bool gvm_md_walk_roads(const uint32_t* parcels, int32_t parcel_count, int32_t class_count, const uint32_t* classes,
                       int32_t x, int32_t y, int32_t threshold, gvm_rect* box, gvm_point* points,
                       gvm_md_road_visit visit, void* context);

// The road's name, cut to units - 1 code units and terminated; empty when
// it has none.  Read only inside the block's data.
void gvm_md_copy_road_name(const gvm_mdb_block* block, char16_t* name, int32_t units);
