#pragma once
// What the map view asks of its neighbours, installed by the shell at
// start-up: of the screens above it (is the current screen a map screen?)
// and of route guidance beside it (does the next maneuver want a junction
// view?).  Each may be null; the map view then does without it.
#include <cstdint>

struct gvm_app_context;

struct gvm_md_ui_hooks {
    int (*is_map_screen)() = nullptr;
};
void gvm_md_set_ui_hooks(const gvm_md_ui_hooks& hooks);
const gvm_md_ui_hooks& gvm_md_ui();

struct gvm_md_guidance_hooks {
    // Bit mask for the next maneuver: 1 drawn junction view, 2 facility
    // picture, 4 compound maneuver in range; 0 none.
    int32_t (*junction_view_mode)(gvm_app_context* ctx) = nullptr;
};
void gvm_md_set_guidance_hooks(const gvm_md_guidance_hooks& hooks);
const gvm_md_guidance_hooks& gvm_md_guidance();
