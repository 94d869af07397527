#pragma once
// What the map view asks of its neighbours, installed by the shell at
// start-up: of the screens above it (is the current screen a map screen?)
// and of route guidance beside it (does the next maneuver want a junction
// view?).  Each may be null; the map view then does without it.
#include <cstddef>
#include <cstdint>

struct gvm_app_context;
struct gvm_hmi_display_values;
struct plat_window;
struct gvm_rect;
struct gvm_rg_maneuver_summary;
struct gvm_screen_rect_record;
struct gvm_view_record;

// The screens' drawing over the map: (view record, visible bounds, screen
// rectangle, dx, dy, surface slot).
using gvm_md_overlay_draw_fn = void (*)(const gvm_view_record* view, const gvm_rect* visible,
                                        const gvm_screen_rect_record* screen, int32_t dx, int32_t dy, int16_t slot);

// The map screens' view record: the map rectangle and the car point.
struct gvm_md_screen_view {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
    int32_t car_x;
    int32_t car_y;
};

struct gvm_md_ui_hooks {
    int (*is_map_screen)() = nullptr;
    gvm_md_overlay_draw_fn draw_tracks = nullptr;
    gvm_md_overlay_draw_fn draw_user_points = nullptr;
    gvm_md_overlay_draw_fn draw_route_point_markers = nullptr;
    void (*empty_draw)(const gvm_view_record* view, const gvm_rect* visible,
                       const gvm_screen_rect_record* screen) = nullptr;
    // A maneuver flag of the kind at (x, y).
    int (*draw_maneuver_flag)(int slot, int x, int y, int kind) = nullptr;
    // What the 3D side asks of the shell and the screens: the shell's memory
    // (`AllocMemory` and its release), the main window, the current screen
    // id, the map screens' view record, their sky band and the four HMI
    // display values.
    void* (*alloc_memory)(size_t size) = nullptr;
    void (*free_memory)(void* block) = nullptr;
    plat_window* (*main_window)() = nullptr;
    int32_t (*current_screen_id)() = nullptr;
    bool (*screen_view)(gvm_md_screen_view* out) = nullptr;
    void (*draw_3d_sky)(int32_t argument) = nullptr;
    gvm_hmi_display_values* (*display_values)() = nullptr;
    // Shows a surface slot on the display (surface slot, 0): the screen
    // transitions present each of their steps through it.
    void (*present_frame)(int slot, int unused) = nullptr;
};
void gvm_md_set_ui_hooks(const gvm_md_ui_hooks& hooks);
const gvm_md_ui_hooks& gvm_md_ui();

struct gvm_md_guidance_hooks {
    // Bit mask for the next maneuver: 1 drawn junction view, 2 facility
    // picture, 4 compound maneuver in range; 0 none.
    int32_t (*junction_view_mode)(gvm_app_context* ctx) = nullptr;
    // The maneuver list: its length, one summary (0 read), the first count
    // maneuvers of a compound one (0 read).
    int32_t (*maneuver_count)(gvm_app_context* ctx) = nullptr;
    int32_t (*maneuver)(gvm_app_context* ctx, int32_t slot, gvm_rg_maneuver_summary* out) = nullptr;
    int32_t (*compound_maneuvers)(gvm_app_context* ctx, int32_t slot, int32_t* count,
                                  gvm_rg_maneuver_summary* out) = nullptr;
    // The simulated drive's progress: 0 with its speed band (3 at 100 km/h
    // and above), leg and item; -1 when an argument is missing.
    int32_t (*drive_progress)(gvm_app_context* ctx, int32_t* speed_band, int32_t* leg, int32_t* item) = nullptr;
};
void gvm_md_set_guidance_hooks(const gvm_md_guidance_hooks& hooks);
const gvm_md_guidance_hooks& gvm_md_guidance();
