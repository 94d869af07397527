// Seam: the map view and the 3D renderer are not built yet.  The view state
// keeps the hooks start-up installs; the 3D renderer never starts, so the
// transitions stay off; the projections are a flat north-up mapping.
#include "engine/render/view_seam.h"

#include <cstring>

#include "engine/base/app_records.h"
#include "engine/base/seam_trace.h"

namespace {
// Keeps the hooks and context callers hand over in one shared state object, and answers the map
// view and 3D calls with fixed results or simple arithmetic. The setters write into that object;
// the 3D queries read it back, so the map mode query needs an init call to have stored the context
// and the UI hooks to be installed. The two projections use none of this state and work from the
// view parameters alone.
constexpr uint32_t k_view_state_size = 254784;
}  // namespace

gvm_md_seam_state& gvm_md_seam() {
    static gvm_md_seam_state s;
    return s;
}

// Reports success even for a null context, which is stored as it is and makes the map mode query
// answer 0.
int gvm_3d_init(gvm_app_context* ctx) {
    gvm_seam_note("3d_init");
    gvm_md_seam().ctx = ctx;
    gvm_md_seam().ready_3d = false;
    if (ctx && ctx->settings) ctx->settings->transition = 0;
    return 0;
}

int gvm_3d_is_ready() { return gvm_md_seam().ready_3d ? 1 : 0; }

int gvm_3d_map_mode_active() {
    const gvm_app_context* ctx = gvm_md_seam().ctx;
    const gvm_nav_state* nav = ctx ? ctx->nav : nullptr;
    const gvm_md_ui_hooks& ui = gvm_md_seam().ui;
    // The order matters: nav is tested before its display is read, and a hook left null counts as
    // no map screen instead of being called.
    return gvm_3d_is_ready() && nav && gvm_display_view_mode(nav->display) == GVM_VIEW_MODE_3D && ui.is_map_screen &&
           ui.is_map_screen();
}

void gvm_3d_run_transition() {}
void gvm_3d_shutdown() {
    gvm_seam_note("3d_shutdown");
    gvm_md_seam().ready_3d = false;
}

uint32_t gvm_md_state_size() { return k_view_state_size; }

// The caller must have view_state point to at least gvm_md_state_size() bytes, as the whole block
// is cleared. A missing context or block returns -1 before the shared context changes.
int gvm_md_init_state(gvm_app_context* ctx) {
    gvm_seam_note("md_init_state");
    if (!ctx || !ctx->view_state) return -1;
    gvm_md_seam().ctx = ctx;
    std::memset(ctx->view_state, 0, k_view_state_size);
    // The view size sits at the very start of the block, so this copy has to follow the clearing.
    std::memcpy(ctx->view_state, ctx->view_size, sizeof(ctx->view_size));
    ctx->view_word = 8000;
    return 0;
}

int gvm_md_load_style_files(const char*, const char*) { return -1; }

int gvm_md_open_image_file(int width, int height) {
    if (width < 1 || height < 1) return GVM_MD_BAD_ARGUMENT;
    // Reached only with both sides at least 1, so a rejected size leaves the previously recorded
    // one in place.
    gvm_md_seam().image_width = width;
    gvm_md_seam().image_height = height;
    return GVM_MD_ABSENT;
}

void gvm_md_set_ui_hooks(const gvm_md_ui_hooks& hooks) { gvm_md_seam().ui = hooks; }

void gvm_md_set_layer_callbacks(gvm_md_layer_callback before, gvm_md_layer_callback after) {
    gvm_md_seam().before = before;
    gvm_md_seam().after = after;
}
void gvm_md_set_map_arrow_callback(gvm_app_context*, gvm_md_arrow_callback cb) { gvm_md_seam().map_arrow = cb; }
void gvm_md_set_junction_arrow_callback(gvm_app_context*, gvm_md_arrow_callback cb) {
    gvm_md_seam().junction_arrow = cb;
}
void gvm_md_set_map_arrow_spacing(gvm_app_context*, int spacing) { gvm_md_seam().map_arrow_spacing = spacing; }
void gvm_md_set_junction_arrow_spacing(gvm_app_context*, int spacing) {
    gvm_md_seam().junction_arrow_spacing = spacing;
}
void gvm_md_set_point_draw_hook(gvm_app_context*, gvm_md_point_hook hook) { gvm_md_seam().point_hook = hook; }
void gvm_md_set_road_filter_flag(gvm_app_context*, int value) { gvm_md_seam().road_filter = value; }

int gvm_md_draw_flag(int, int, int, int) {
    gvm_seam_note("md_draw_flag");
    return 0;
}

// Map units per pixel of a scale: about 0.28 mm a pixel on the ground.
namespace {
int32_t units_per_pixel(uint32_t scale) {
    int32_t u = static_cast<int32_t>(scale / 110);
    // The projections divide by this, so it must not be 0: scale 11000 gives 100, while scale 50
    // divides to 0 and is raised to 1.
    return u < 1 ? 1 : u;
}
}  // namespace

// Angle and perspective are ignored. With scale 11000 and a screen from 0 to 799, the centre
// column is 399 and a point 250 units east lands on 401. Differences are taken in 64 bits so
// distant coordinates cannot overflow, and y is subtracted because screen rows grow downwards.
void gvm_md_world_to_screen(const gvm_md_view_params* v, gvm_point p, int* sx, int* sy) {
    int32_t u = units_per_pixel(v->scale);
    int cx = (v->screen.left + v->screen.right) / 2, cy = (v->screen.top + v->screen.bottom) / 2;
    *sx = cx + static_cast<int>((static_cast<int64_t>(p.x) - v->centre.x) / u);
    *sy = cy - static_cast<int>((static_cast<int64_t>(p.y) - v->centre.y) / u);
}

// Inverse of gvm_md_world_to_screen up to the lost remainder: column 401 in that example gives 200
// units east, not 250.
void gvm_md_screen_to_world_precise(const gvm_md_view_params* v, int sx, int sy, gvm_point* p) {
    int32_t u = units_per_pixel(v->scale);
    int cx = (v->screen.left + v->screen.right) / 2, cy = (v->screen.top + v->screen.bottom) / 2;
    p->x = static_cast<int32_t>(v->centre.x + static_cast<int64_t>(sx - cx) * u);
    p->y = static_cast<int32_t>(v->centre.y - static_cast<int64_t>(sy - cy) * u);
}
