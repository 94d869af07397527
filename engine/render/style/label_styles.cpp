// The label style block by resolution class.
#include "engine/render/style/label_styles.h"

#include <cstring>
#include <iterator>

#include "engine/base/app_context.h"
#include "engine/base/records/app_records.h"
#include "engine/render/view/view_state.h"

namespace {

constexpr int16_t k_plate_class = 5;  // 800 x 480
constexpr uint32_t k_day_road_name = 0x00F73200;
constexpr uint32_t k_night_road_name = 0x00FFFFFF;
// Plates for up to 4, 8, 12, 16 and 20 characters:
// {maximum text length, text offset, width, height}.
constexpr gvm_plate_entry k_plates[] = {
    {4, 9, 92, 35}, {8, 9, 172, 35}, {12, 9, 252, 35}, {16, 9, 332, 35}, {20, 9, 412, 35}};

int16_t box_size(int16_t cls) {
    if (cls == k_plate_class) return 38;
    return cls == 3 || cls == 4 || cls == 6 ? 25 : 16;
}

}  // namespace

void gvm_md_build_label_styles(const gvm_app_context* ctx, gvm_label_style_block* block) {
    if (!block) return;
    // Clearing first leaves every plate count at 0 for the early returns below, so no plate entry
    // is looked up then.
    std::memset(static_cast<void*>(block), 0, sizeof *block);
    if (!ctx) return;
    const int16_t cls = ctx->resolution_class;
    const bool plates = cls == k_plate_class;
    const bool night = ctx->settings && ctx->settings->night_mode != 0;
    // The plate class ignores the night setting; for the others, missing settings count as day.
    block->road_name_colour = plates ? ctx->label_colour_3d : night ? k_night_road_name : k_day_road_name;
    block->size_codes[0] = 3;
    block->size_codes[1] = 3;
    block->size_codes[2] = plates ? 5 : 3;
    const int16_t box = box_size(cls);
    // One square size serves all three bands; gvm_md_label_icon_size picks by band from here.
    for (gvm_size_pair& p : block->box_sizes) p = {box, box};
    if (!plates) return;
    // Every band gets the same five plates, in the ascending length order that the search in
    // gvm_md_place_plate_text needs.
    for (gvm_plate_style& style : block->plates) {
        style.count = static_cast<int16_t>(std::size(k_plates));
        std::memcpy(style.entries, k_plates, sizeof k_plates);
    }
}

int32_t gvm_md_set_label_styles() {
    gvm_app_context* ctx = gvm_sys_app_context();
    // Needs no initialiser, since the build clears the whole block even when the context is null.
    gvm_label_style_block block;
    gvm_md_build_label_styles(ctx, &block);
    return gvm_md_set_label_style_block(ctx, &block);
}
