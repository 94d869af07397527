#pragma once
// The parcels a view covers and the visibility tests the layers apply to
// each layer of a block: kind, road class threshold and scale band.
#include <cstdint>

struct gvm_app_context;
struct gvm_view_record;

// Data classes of the parcel search.
enum : int16_t { GVM_MD_DATA_BACKGROUND = 0, GVM_MD_DATA_ROADS = 1, GVM_MD_DATA_POINTS = 2 };

constexpr int32_t GVM_MD_NO_PARCELS = static_cast<int32_t>(0x80041003u);

// Parcel ids of the data class that cover the view (the visible
// quadrilateral of a perspective view, else the visible bounds), at level 1
// when the view state's level-1 switch is set, else at the detail level of
// the perspective view or the map level of the scale.  *count: capacity in,
// ids out.  0, or GVM_MD_NO_PARCELS when none is listed.
int32_t gvm_md_list_view_parcels(int16_t data_class, const gvm_view_record* view, uint32_t* list, int32_t* count);
// The level of the road parcels such a list holds for the view.
int32_t gvm_md_view_road_level(const gvm_view_record* view);
// The same for a map rectangle {min x, min y, max x, max y}; a perspective
// view still lists its quadrilateral.
int32_t gvm_md_list_rect_parcels(int16_t data_class, const gvm_view_record* view, const int32_t* rect, uint32_t* list,
                                 int32_t* count);

// 1 visible, 0 hidden: the context's hidden-kind list, then the display
// settings' class-hide bits of kinds 1, 3, 4 and 5.
int32_t gvm_md_layer_kind_visible(gvm_app_context* ctx, int32_t kind);
// 1 when ((class mod 100) mod 50) reaches the context's threshold of the
// style level (no table, a level outside it or a threshold of 0: visible).
int32_t gvm_md_road_class_visible(gvm_app_context* ctx, int32_t class_code, int32_t style_level);
// The scale band bit of the scale set in the mask (bit 0 is never tested).
int32_t gvm_md_scale_band_visible(uint16_t mask, int32_t scale);
