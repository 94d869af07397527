#pragma once
// The background layers of the frame: areas and lines of the area/line
// blocks (block type 0), the class-49 lines styled per element by their
// extra value, and the name features of the name blocks (block type 1).
// Each walks the visible parcels (data class 0), one block open at a time.
#include <cstdint>

struct gvm_app_context;
struct gvm_view_record;

// A block reporting more layers is skipped whole.
constexpr int32_t GVM_MD_MAX_BLOCK_LAYERS = 3000;
// The class whose lines are styled per element.
constexpr uint32_t GVM_MD_STYLED_LINE_CLASS = 49;

// 0, or the parcel list's 0x80041003 (also when the area scratch is short).
int32_t gvm_md_DrawMajorVSN(gvm_app_context* ctx, uint16_t main_view, gvm_view_record* view, int16_t slot);
// 0, or 0x80041003.
int32_t gvm_md_draw_styled_lines(gvm_app_context* ctx, uint16_t main_view, gvm_view_record* view, int16_t slot);
// 0, 0x80041003, or 0x80041005 when the cancel byte was seen.
int32_t gvm_md_draw_name_layer(gvm_app_context* ctx, uint16_t main_view, gvm_view_record* view, int16_t slot);
