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
struct gvm_rg_incoming_road;
struct gvm_rg_ring_entry;
struct gvm_mdb_node_pos;
struct gvm_mdb_link_attr;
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
    // The junction view's facility pictures: the image of a facility kind
    // (0 to 5) for the current day or night mode, null for another kind;
    // and the image drawn as the view's background with the maneuver's two
    // sign names on it (image, name 0, name 1, surface slot).
    const void* (*facility_image)(int32_t kind) = nullptr;
    void (*draw_junction_road_names)(const void* image, const char16_t* name0, const char16_t* name1,
                                     int16_t slot) = nullptr;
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
    // What the junction views ask: the next maneuver's slot (0 with the
    // index, -1 none) and record (an opaque pointer the sign-name reader
    // takes), the road the route arrives at the junction on (0, or -1 under
    // the same conditions as the view mode), one of the maneuver's two sign
    // names (at most capacity characters, terminated), the ring indices a
    // compound maneuver spans (0, or -1 for none), the guidance state and
    // one of its ring entries (null outside the ring).
    int32_t (*next_maneuver_index)(gvm_app_context* ctx, int16_t* index) = nullptr;
    int32_t (*next_maneuver)(gvm_app_context* ctx, const void** record) = nullptr;
    int32_t (*incoming_road)(gvm_app_context* ctx, gvm_rg_incoming_road* out) = nullptr;
    int32_t (*maneuver_sign_name)(const void* record, int32_t which, int32_t capacity, char16_t* out) = nullptr;
    int32_t (*compound_range)(gvm_app_context* ctx, int32_t slot, int32_t* first, int32_t* last) = nullptr;
    int32_t (*guidance_state)(gvm_app_context* ctx, void** out) = nullptr;
    const gvm_rg_ring_entry* (*ring_entry)(const void* state, int32_t index) = nullptr;
    // Following the route across a node: the route's next (direction 1) or
    // previous (0) link after `current` at the node, stepping the route
    // position (leg, item) to it: 1 or 2 found, 0 at either end.  And the
    // twin of a border node in the neighbouring parcel: 0 (out left alone
    // for a node on no border), -1 none.
    int32_t (*find_route_exit_link)(uint16_t direction, const gvm_mdb_node_pos* node, const gvm_mdb_link_attr* current,
                                    int32_t* leg, int32_t* item, gvm_mdb_link_attr* out) = nullptr;
    int32_t (*twin_node)(const gvm_mdb_node_pos* node, gvm_mdb_node_pos* out) = nullptr;
};
void gvm_md_set_guidance_hooks(const gvm_md_guidance_hooks& hooks);
const gvm_md_guidance_hooks& gvm_md_guidance();
