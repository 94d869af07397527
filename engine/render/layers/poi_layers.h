#pragma once
// The points of interest (block type 3) of the categories the user shows,
// and the point objects (block type 7) handed to the screens' marker; both
// in the main view only.  The layer entries themselves are frame steps
// (frame_steps.h).
#include <cstdint>

struct gvm_mdb_block;
struct gvm_view_record;

// POI names' colour and size code in the POI layer.
constexpr uint32_t GVM_MD_POI_TEXT_COLOUR = 0x7D7D7D;
constexpr int16_t GVM_MD_POI_SIZE_CODE = 1;

// 1 when the display settings show the category: POI mode 1 or 4 every
// category, 2 none, any other mode the chosen list (sorted ascending).
int32_t gvm_md_poi_category_shown(uint32_t category);

// The POI primitive the layer hands each element to, gvm_md_draw_poi, is
// in primitives.h.
