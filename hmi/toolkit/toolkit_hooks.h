#pragma once
// What the toolkit asks of the screens and the shell above it.  The shell
// installs the hooks at start-up (shell/start/layer_hooks.cpp); each may be null,
// and the toolkit then does without it.
#include <cstdint>

struct gvm_md_view_args;

struct gvm_toolkit_hooks {
    // The main map's own entry, run when a switch goes back to the map.
    void (*enter_main_map)(int32_t from, int32_t param) = nullptr;
    // The view of the map screen (its window, screen centre, scale level's
    // view kind, tilt and angle), for the direction pad's pan step.
    void (*get_map_view)(gvm_md_view_args* view) = nullptr;
    // Drawn over every redraw when the debug mode asks for it.
    void (*debug_overlay)(int position) = nullptr;
    // Picture i of the open help pack: its packed (zlib) data, with its
    // width, height and packed length; null past the pack's pictures.
    const uint8_t* (*help_get_image)(int index, uint16_t* width, uint16_t* height, uint32_t* length) = nullptr;
    // Turns the display to portrait (1) or landscape (0): 0 when refused.
    int (*rotate_display)(int want_portrait, int remember) = nullptr;
    // Stores the drawing surfaces' sizes in the application context.
    int (*store_surface_sizes)() = nullptr;
    // Tells the map engine the orientation the layouts now use.
    void (*orientation_to_engine)() = nullptr;
    // 1 when a map symbol code is a brand outlet's (drawn as the brand symbol).
    int (*is_brand_code)(int32_t code) = nullptr;
};

void gvm_hmi_set_toolkit_hooks(const gvm_toolkit_hooks& hooks);
const gvm_toolkit_hooks& gvm_hmi_toolkit_hooks();
