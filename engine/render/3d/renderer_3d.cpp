/*
 * Starts and stops the 3D side and hands its finished frames to the map refresh. gvm_3d_init runs
 * gvm_3d_load_renderer, which goes from the configuration to the device block, the renderer
 * library, the scene and the frame buffers, and sets ready last. A step that fails leaves its
 * reason through not_ready and answers 0; gvm_3d_init then switches the transitions off and calls
 * gvm_3d_shutdown, which releases whatever had been reached. What the steps build is kept in
 * g_state, except the device block, which hangs on the application context.
 */
#include "engine/render/3d/renderer_3d.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/base/app_context.h"
#include "engine/base/geometry/fixed_point3d.h"
#include "engine/base/raster/surface.h"
#include "engine/base/records/app_records.h"
#include "engine/base/sys_port.h"
#include "engine/base/text/text_encoding.h"
#include "engine/render/3d/matrices.h"
#include "engine/render/3d/scene_api.h"
#include "engine/render/render_hooks.h"
#include "engine/render/style/label_styles.h"
#include "engine/render/view/view_state.h"
#include "platform/platform.h"

namespace {

constexpr const char* k_no_buffers = "3D功能所需的内存分配失败";
constexpr size_t k_library_path_units = 128;  // the path buffer, terminator included
// The rotating box's screen textures: 512 x 256 and a 400 x 240 working copy.
constexpr size_t k_box_texture_bytes = (512 * 256 + 400 * 240) * 2;
constexpr int k_deepest_detail_level = 3;  // detail levels 0..3 follow the table
constexpr int k_scene_scale_level = 3;     // the scene is drawn up to this 3D zoom level

// Zeroed at the start, so gvm_3d_shutdown finds null for each part that a broken-off start-up did
// not reach.
gvm_3d_module g_state{};
// The value of one 16.16 unit, bound for the normalisations while a device
// exists.
const float g_unit_factor = GVM_3D_FX_UNIT;
// Which allocator gave the device block; free_device must use the same one.
bool g_device_from_hook = false;
bool g_scene_callback_set = false;
char g_not_ready[320] = "";
uint8_t g_cleared_transition = 0;

// Keeps why the 3D side is not ready; answers 0 for the caller to return.
__attribute__((format(printf, 1, 2))) int not_ready(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vsnprintf(g_not_ready, sizeof g_not_ready, format, args);
    va_end(args);
    return 0;
}

// Falls back on the system's context for calls made before gvm_3d_init has handed one over.
gvm_app_context* context() { return g_state.ctx ? g_state.ctx : gvm_sys_app_context(); }

void show_message(const char* text) {
    const gvm_md_ui_hooks& ui = gvm_md_ui();
    plat_message_box(ui.main_window ? ui.main_window() : nullptr, text, nullptr, 0);
}

void present_to_window(void* window, int x, int y, int width, int height, const uint16_t* pixels, size_t stride) {
    plat_present(static_cast<plat_window*>(window), x, y, width, height, pixels, stride);
}

void* allocate_device(size_t size) {
    const gvm_md_ui_hooks& ui = gvm_md_ui();
    // The hooks count only as a pair: with one of them missing, malloc and free are used, so the
    // block goes back to the allocator it came from.
    g_device_from_hook = ui.alloc_memory != nullptr && ui.free_memory != nullptr;
    return g_device_from_hook ? ui.alloc_memory(size) : std::malloc(size);
}

void free_device(void* block) {
    if (g_device_from_hook) {
        gvm_md_ui().free_memory(block);
    } else {
        std::free(block);
    }
}

// The library's path as the handheld built it: the data folder in UTF-16, a
// backslash and the name, in 128 units.  The library itself is loaded by
// name from the program folder only.
bool library_path_fits(const gvm_app_context& ctx, const char* name) {
    // One element more than the field, left at zero by the copy below, so a folder name that fills
    // data_folder to its last byte is still terminated.
    char16_t folder[sizeof ctx.data_folder + 1] = {};
    char narrow[sizeof ctx.data_folder + 1] = {};
    std::memcpy(narrow, ctx.data_folder, sizeof ctx.data_folder);
    gvm_sys_gbk_to_utf16(narrow, folder);
    size_t units = 0;
    while (folder[units] != 0) ++units;
    // Folder, backslash, name and terminator: 20 units of folder and 12 of name make 34. Folder
    // and name together may have 126.
    return units + 1 + std::strlen(name) + 1 <= k_library_path_units;
}

bool allocate_buffers(const gvm_app_context& ctx) {
    const size_t pixels = static_cast<size_t>(ctx.screen_width) * ctx.screen_height;
    // Four bytes a pixel cover the RGBA read-back as well as the two-byte RGB565 one, whichever
    // the options choose.
    g_state.readback_size = pixels * 4;
    // The box textures need 454144 bytes. A 480 x 272 screen needs only 261120 and gets that
    // minimum; an 800 x 480 screen gets its own 768000.
    g_state.capture_size = std::max(pixels * 2, k_box_texture_bytes);
    // At least 4 bytes are asked for, because malloc(0) may answer null and would look like a
    // failure.
    g_state.readback = static_cast<uint8_t*>(std::malloc(std::max<size_t>(g_state.readback_size, 4)));
    g_state.capture_a = static_cast<uint16_t*>(std::malloc(g_state.capture_size));
    g_state.capture_b = static_cast<uint16_t*>(std::malloc(g_state.capture_size));
    return g_state.readback && g_state.capture_a && g_state.capture_b;
}

}  // namespace

gvm_3d_module& gvm_3d_state() { return g_state; }

gvm_gl_device* gvm_3d_device() {
    gvm_app_context* ctx = context();
    return ctx ? static_cast<gvm_gl_device*>(ctx->gl_device) : nullptr;
}

int gvm_3d_load_config() {
    const gvm_app_context* ctx = context();
    if (ctx == nullptr) return not_ready("there is no application context");
    char path[260];
    const int n = std::snprintf(path, sizeof path, "%s\\%s", ctx->data_folder, GVM_3D_CONFIG_FILE);
    if (n < 0 || static_cast<size_t>(n) >= sizeof path)
        return not_ready("the path of %s is too long", GVM_3D_CONFIG_FILE);
    std::FILE* f = gvm_sys_file_open(path, 1, nullptr);
    if (f == nullptr) return not_ready("%s cannot be opened", path);
    const gvm_3d_config_status status = gvm_3d_config_read(f, &g_state.config);
    gvm_sys_file_close(f);
    if (const char* message = gvm_3d_config_message(status)) show_message(message);
    g_state.config_loaded = status == gvm_3d_config_status::ok;
    if (!g_state.config_loaded) return not_ready("%s %s", path, gvm_3d_config_problem(status));
    return 1;
}

int gvm_3d_load_renderer() {
    gvm_app_context* ctx = context();
    if (ctx == nullptr) return not_ready("there is no application context");
    if (!gvm_3d_load_config()) return 0;
    const uint8_t* block = g_state.config.block;
    const gvm_md_ui_hooks& ui = gvm_md_ui();
    // Copied before the device exists, so the display keeps the configured values even when a
    // later step fails and 3D stays off.
    if (gvm_hmi_display_values* v = ui.display_values ? ui.display_values() : nullptr) {
        v->camera_tilt = block[GVM_3D_CFG_TILT];
        v->field_of_view = block[GVM_3D_CFG_FIELD_OF_VIEW];
        v->rotation_step = block[GVM_3D_CFG_ROTATION_STEP];
        v->sky_repeat = block[GVM_3D_CFG_SKY_REPEAT];
    }

    const size_t device_size = std::max(gvm_3d_device_block_size(), sizeof(gvm_gl_device));
    void* device_block = allocate_device(device_size);
    if (device_block == nullptr) return not_ready("the GL device cannot be allocated");
    // The zeroes matter: gvm_3d_scene_init places the scene state when its pointer is null, and
    // the scene code recognises a missing GL function by its null pointer.
    std::memset(device_block, 0, device_size);
    // Stored at once, so gvm_3d_shutdown can release the block if one of the next steps fails.
    ctx->gl_device = device_block;
    auto* device = static_cast<gvm_gl_device*>(device_block);
    gvm_geo_fx_bind_unit_factor(&g_unit_factor);

    char name[GVM_3D_LIBRARY_NAME_UNITS + 1];
    if (!gvm_3d_config_library_name(g_state.config, name, sizeof name))
        return not_ready("%s names no renderer library (an ASCII name is wanted)", GVM_3D_CONFIG_FILE);
    if (!library_path_fits(*ctx, name)) return not_ready("the path of the renderer library %s is too long", name);
    g_state.library = plat_load_library(name);
    if (g_state.library == nullptr) return not_ready("the renderer library %s cannot be loaded", name);

    // Optional: if one of the two functions is missing, set_surface stays null and start-up goes
    // on. The mode is switched on only once pxl_SetSurface has been found.
    if (block[GVM_3D_CFG_OFF_SURFACE] != 0) {
        const auto enable_off_surface = reinterpret_cast<gvm_pxl_enable_off_surface_fn>(
            plat_library_symbol(g_state.library, "pxl_EnableOffSurface"));
        if (enable_off_surface != nullptr) {
            g_state.set_surface =
                reinterpret_cast<gvm_pxl_set_surface_fn>(plat_library_symbol(g_state.library, "pxl_SetSurface"));
            if (g_state.set_surface != nullptr) enable_off_surface(1);
        }
    }
    const auto enable = reinterpret_cast<gvm_pxl_enable_fn>(plat_library_symbol(g_state.library, "pxl_enable"));
    if (enable == nullptr) return not_ready("the renderer library %s has no pxl_enable", name);

    gvm_gl_device_header& h = device->header;
    g_state.window = {ui.main_window ? ui.main_window() : nullptr, present_to_window};
    h.param_a = block[GVM_3D_CFG_PARAM_A];
    h.frame_width = ctx->screen_width;
    h.frame_height = ctx->screen_height;
    h.param_c = block[GVM_3D_CFG_PARAM_C];
    h.param_b = block[GVM_3D_CFG_PARAM_B];
    h.window = &g_state.window;

    gvm_3d_open_model_file(0, 0);
    // Comes after the header fields above, which it receives with the device, and before
    // gvm_3d_scene_init, which calls the device's init and answers -2 if there is none.
    enable(device);
    if (gvm_3d_scene_init(ctx) != 0) return not_ready("the renderer library %s gave no usable OpenGL ES device", name);
    // Must follow gvm_3d_scene_init, whose defaults would overwrite these options.
    if (gvm_3d_apply_scene_options() != 0) return not_ready("the scene options of %s are refused", GVM_3D_CONFIG_FILE);
    if (!allocate_buffers(*ctx)) {
        show_message(k_no_buffers);
        return not_ready("the frame buffers cannot be allocated");
    }
    g_scene_callback_set = gvm_md_set_scene_callback(ctx, gvm_3d_draw_scene) == 0;
    g_state.ready = 1;
    g_not_ready[0] = 0;
    return 1;
}

// Answers 0 even when 3D could not start; gvm_3d_is_ready tells the outcome. Label styles and icon
// size are set in either case.
int32_t gvm_3d_init(gvm_app_context* ctx) {
    if (ctx != nullptr) g_state.ctx = ctx;
    g_cleared_transition = 0;
    if (!gvm_3d_load_renderer()) {
        gvm_app_context* c = context();
        if (c != nullptr && c->settings != nullptr) {
            // Kept before the switch is cleared, so that gvm_3d_cleared_transition can still give
            // the user's choice.
            g_cleared_transition = c->settings->transition_effects;
            c->settings->transition_effects = 0;
        }
        gvm_3d_shutdown();
    }
    gvm_md_set_label_styles();
    gvm_app_context* c = context();
    if (c != nullptr) gvm_md_set_icon_size(c, (24u << 16) | 24u);
    return 0;
}

// Can follow a partial start-up or an earlier shutdown, as the parts are tested and then cleared.
// The order counts: releasing the scene calls GL through the device, so it comes before the block
// is freed and the library unloaded. The text left by not_ready is not touched, so the reason can
// still be asked for.
void gvm_3d_shutdown() {
    gvm_app_context* ctx = context();
    if (ctx != nullptr && ctx->gl_device != nullptr) {
        gvm_3d_scene_release(ctx);
        free_device(ctx->gl_device);
        ctx->gl_device = nullptr;
        gvm_geo_fx_bind_unit_factor(nullptr);
    }
    if (g_scene_callback_set && ctx != nullptr && ctx->view_state != nullptr) {
        gvm_md_set_scene_callback(ctx, nullptr);
    }
    g_scene_callback_set = false;
    if (g_state.library != nullptr) {
        plat_free_library(g_state.library);
        g_state.library = nullptr;
    }
    g_state.set_surface = nullptr;
    std::free(g_state.readback);
    std::free(g_state.capture_a);
    std::free(g_state.capture_b);
    g_state.readback = nullptr;
    g_state.capture_a = g_state.capture_b = nullptr;
    g_state.readback_size = g_state.capture_size = 0;
    gvm_3d_config_release(&g_state.config);
    g_state.config_loaded = false;
    g_state.pending_kind = 0;
    g_state.ready = 0;
}

int16_t gvm_3d_is_ready() { return g_state.ready; }

const char* gvm_3d_not_ready_reason() { return g_state.ready == 1 ? "" : g_not_ready; }

uint8_t gvm_3d_cleared_transition() { return g_cleared_transition; }

void gvm_3d_forget_cleared_transition() { g_cleared_transition = 0; }

int gvm_3d_is_map_screen() {
    const gvm_md_ui_hooks& ui = gvm_md_ui();
    if (ui.current_screen_id == nullptr) return 0;
    const auto id = static_cast<uint32_t>(ui.current_screen_id());
    return std::find(std::begin(GVM_3D_MAP_SCREENS), std::end(GVM_3D_MAP_SCREENS), id) != std::end(GVM_3D_MAP_SCREENS)
               ? 1
               : 0;
}

int gvm_3d_map_mode_active() {
    const gvm_app_context* ctx = context();
    const gvm_settings* s = ctx ? ctx->settings : nullptr;
    return g_state.ready == 1 && s != nullptr && s->view_mode == GVM_VIEW_MODE_3D && gvm_3d_is_map_screen() ? 1 : 0;
}

int32_t gvm_3d_set_detail_level(int32_t level) {
    if (!g_state.config_loaded || level < 0 || level > k_deepest_detail_level || level >= g_state.config.detail_count) {
        return 0;
    }
    gvm_3d_scene_options options{};
    // Only the low byte of the table's value counts: 0x0103 would set 3. gvm_3d_set_scene_options
    // refuses a result outside 1..6 with -1.
    options.max_detail = static_cast<uint8_t>(g_state.config.detail[level] & 0xFF);
    return gvm_3d_set_scene_options(context(), &options, GVM_3D_OPT_MAX_DETAIL);
}

int32_t gvm_3d_apply_scene_options() {
    gvm_app_context* ctx = context();
    if (ctx == nullptr) return -2;
    const uint8_t* block = g_state.config.block;
    // The mask names just the options set here. The read-back format joins it only when the
    // configuration asks for RGBA; otherwise the scene's default RGB565 stands.
    uint32_t mask = GVM_3D_OPT_LINEAR_FILTER | GVM_3D_OPT_LARGEST_SCALE;
    gvm_3d_scene_options options{};
    // The configuration's switch asks for nearest and the option for linear, so the value is
    // turned round.
    options.linear_filter = block[GVM_3D_CFG_NEAREST_FILTER] == 0 ? 1 : 0;
    options.largest_scale = static_cast<int32_t>(ctx->scale_table_3d[k_scene_scale_level]);
    if (block[GVM_3D_CFG_READBACK_RGBA] != 0) {
        mask |= GVM_3D_OPT_READBACK_FORMAT;
        options.readback_format = GVM_3D_READBACK_RGBA;
    }
    return gvm_3d_set_scene_options(ctx, &options, mask);
}

// The reset puts the scene's defaults back, so the configured options are set again. The maximum
// detail is not among them: it is the default 6 until gvm_3d_set_detail_level is called.
void gvm_3d_reset_renderer() {
    if (g_state.ready != 1) return;
    gvm_3d_scene_reset(context());
    gvm_3d_apply_scene_options();
}

int32_t gvm_3d_blit_scene_to_screen(int32_t sky_argument) {
    const gvm_md_ui_hooks& ui = gvm_md_ui();
    // Drawn ahead of the tests, so the sky also appears when no scene is composed after it.
    if (ui.draw_3d_sky != nullptr) ui.draw_3d_sky(sky_argument);
    gvm_app_context* ctx = context();
    const gvm_settings* s = ctx ? ctx->settings : nullptr;
    if (g_state.ready != 1 || s == nullptr || s->view_mode != GVM_VIEW_MODE_3D ||
        s->scale_level > k_scene_scale_level) {
        return 0;
    }
    gvm_md_screen_view view{};
    if (ui.screen_view == nullptr || !ui.screen_view(&view)) return 0;
    gvm_3d_composite_target target{};
    target.blend = 0;
    target.format = 2;
    target.width = static_cast<int16_t>(ctx->screen_width);
    target.height = static_cast<int16_t>(ctx->screen_height);
    // The frame's horizontal centre is laid on the car; gvm_3d_compose_scene answers -3 if the car
    // lies outside the window.
    target.reference_x = static_cast<int16_t>(view.car_x);
    target.reference_y = static_cast<int16_t>(view.car_y);
    target.window[0] = view.left;
    target.window[1] = 0;
    target.window[2] = view.right;
    target.window[3] = view.bottom;
    target.pixels = gvm_gdi_get_surface_pixels(ctx->display_slot);
    return gvm_3d_compose_scene(ctx, &target, g_state.readback_size, g_state.readback);
}
