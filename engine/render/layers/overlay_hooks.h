#pragma once
// Overlays drawn over the map: the three passes of the redraw (tracks,
// maneuver flags, labels and user points) and the frame's hooks (an empty
// hook for the screens, the route point markers).  What they draw of the
// screens' own (tracks, user points, route point markers) comes through the
// screens' drawing hooks (render_hooks.h).
#include <cstdint>

struct gvm_app_context;
struct gvm_screen_rect_record;
struct gvm_view_record;

void gvm_md_overlay_tracks(gvm_app_context* ctx, int32_t centre_x, int32_t centre_y,
                           const gvm_screen_rect_record* screen, int32_t scale, int16_t angle, int16_t slot,
                           int16_t flag);
int32_t gvm_md_overlay_maneuvers(gvm_app_context* ctx, int32_t centre_x, int32_t centre_y,
                                 const gvm_screen_rect_record* screen, int32_t scale, int16_t angle, int16_t slot,
                                 int16_t main_view);
int32_t gvm_md_overlay_labels(gvm_app_context* ctx, int32_t centre_x, int32_t centre_y,
                              const gvm_screen_rect_record* screen, int32_t scale, int16_t angle, int16_t slot,
                              int16_t flag);

void gvm_md_overlay_empty(gvm_app_context* ctx, const gvm_view_record* view, const gvm_screen_rect_record* screen,
                          int16_t slot);
void gvm_md_overlay_route_points(gvm_app_context* ctx, const gvm_view_record* view, int16_t slot);
int32_t gvm_md_overlay_none();
