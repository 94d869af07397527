#pragma once
// The map screens' drawing entries: the main redraw with its perspective
// variant, the copy of the visible window onto the map display surface, the
// move of a rectangle inside one surface, the scene summary for the 3D
// renderer and the junction-view entry.
//
// Three surface slots of the application context take part: the render
// surface the renderer draws into (1 after start-up; it may be larger than
// the screen so that panning only copies), the map display surface the
// visible window is copied to and the overlays drawn on (2), and the
// junction surface (3).
#include <cstdint>

#include "engine/render/view/view_record.h"
#include "engine/render/view/view_state.h"

// Result codes of the redraw.
constexpr int32_t GVM_MD_NOT_ENABLED = -1;
constexpr int32_t GVM_MD_CANCELLED = static_cast<int32_t>(0x80041005u);
constexpr int32_t GVM_MD_NO_WINDOW = static_cast<int32_t>(0x80041007u);

// Draws one frame of the map around (centre x, centre y) into the window
// (left, top, right, bottom) of the map display slot, the centre at the
// screen centre.  0 done, GVM_MD_NOT_ENABLED, GVM_MD_NO_WINDOW (the screen
// centre or the window cannot be placed), GVM_MD_CANCELLED.
int32_t gvm_md_draw_map_view(int32_t centre_x, int32_t centre_y, int32_t left, int32_t top, int32_t right,
                             int32_t bottom, int16_t screen_x, int16_t screen_y, int32_t scale, int16_t angle,
                             int16_t force);
// The perspective frame, reached through gvm_md_draw_map_view.
int32_t gvm_md_draw_map_view_3d(gvm_app_context* ctx, int32_t centre_x, int32_t centre_y,
                                const gvm_screen_rect_record* screen, int32_t scale, int16_t angle, int16_t force);
// The junction view into the junction slot, then its rectangle copied to the
// map display slot; only the rectangle, the screen centre and the force flag
// are used.  0.
int32_t gvm_md_draw_junction_view(int32_t centre_x, int32_t centre_y, int32_t left, int32_t top, int32_t right,
                                  int32_t bottom, int16_t screen_x, int16_t screen_y, int32_t scale, int16_t angle,
                                  int16_t force);

// Copies the visible window from the render surface to the map display slot
// (one row and column more than the window, cut to both surfaces).
void gvm_md_present_map_window(int32_t centre_x, int32_t centre_y, const gvm_rect* window, int16_t screen_x,
                               int16_t screen_y);
void gvm_md_present_cancelled_window(int32_t centre_x, int32_t centre_y, const gvm_rect* window, int16_t screen_x,
                                     int16_t screen_y);
// Moves a rectangle inside one surface (overlap-safe); nothing when the
// slots differ, the positions are equal or either rectangle leaves the
// surface.
void gvm_md_move_surface_rect(int slot, int32_t x, int32_t y, int32_t width, int32_t height, int32_t dx, int32_t dy,
                              int dst_slot);
// -1 when the record or the summary is null, else 0.
int32_t gvm_md_build_scene_view(gvm_app_context* ctx, int32_t centre_x, int32_t centre_y, const gvm_view_record* view,
                                const gvm_screen_rect_record* screen, gvm_scene_view* out);
