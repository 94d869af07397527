#pragma once
// The background layers of the frame: areas and lines of the area/line
// blocks (block type 0), the class-49 lines styled per element by their
// extra value, and the name features of the name blocks (block type 1).
// Each walks the visible parcels (data class 0), one block open at a time.
#include <cstdint>

struct gvm_app_context;
struct gvm_view_record;
struct gvm_mdb_block;
struct gvm_md_layer_stats;

// A block reporting more layers is skipped whole.
constexpr int32_t GVM_MD_MAX_BLOCK_LAYERS = 3000;
// The class whose lines are styled per element.
constexpr uint32_t GVM_MD_STYLED_LINE_CLASS = 49;

// The visible parcels of the data class into the view's parcel list: 0 and
// the count, or the list's failure; a full list is counted as cut.
int32_t gvm_md_list_frame_parcels(int16_t data_class, const gvm_view_record* view, gvm_md_layer_stats* stats,
                                  int32_t* count);
// The block's layer count, 0 when it reports none or more than
// GVM_MD_MAX_BLOCK_LAYERS.
int32_t gvm_md_block_layer_count(const gvm_mdb_block& block);

// 0, or the parcel list's 0x80041003 (also when the area scratch is short).
int32_t gvm_md_DrawMajorVSN(gvm_app_context* ctx, uint16_t main_view, gvm_view_record* view, int16_t slot);
// 0, or 0x80041003.
int32_t gvm_md_draw_styled_lines(gvm_app_context* ctx, uint16_t main_view, gvm_view_record* view, int16_t slot);
// 0, 0x80041003, or 0x80041005 when the cancel byte was seen.
int32_t gvm_md_draw_name_layer(gvm_app_context* ctx, uint16_t main_view, gvm_view_record* view, int16_t slot);
