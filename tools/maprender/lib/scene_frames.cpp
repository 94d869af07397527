/*
 * Measures and pictures the perspective map by running the real redraw and frame step over a kit,
 * once per OpenGL ES pipeline. maprender_scene_frames opens the kit and calls
 * maprender_scene_pipeline for ES 1 and then ES 2, turning the returned frames into log lines. The
 * pipeline borrows the application context: it saves the data folder, UI hooks, settings and scene
 * callback, puts its own in place, draws, and puts them back. The scene callback is swapped for a
 * timing wrapper that shares two globals with the drawing loop, so only one pipeline may run at a
 * time.
 */
#include "tools/maprender/lib/scene_frames.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "engine/base/raster/surface.h"
#include "engine/base/records/app_records.h"
#include "engine/render/3d/config_3d.h"
#include "engine/render/3d/model_data.h"
#include "engine/render/3d/renderer_3d.h"
#include "engine/render/3d/scene_state.h"
#include "engine/render/render_hooks.h"
#include "engine/render/view/map_view.h"
#include "engine/render/view/view_state.h"
#include "tools/maprender/lib/maprender.h"

namespace {

using clock_type = std::chrono::steady_clock;

// The index goes into settings->scale_level and the value into the redraw, so the order must match
// the levels: index 2 draws at 1:1500.
constexpr int32_t k_scales[4] = {450, 850, 1500, 2700};  // the 3D scale levels 0..3
constexpr int16_t k_screen_x = 400;                      // where the map centre is drawn
constexpr int16_t k_screen_y = 330;
constexpr const char* k_config_folder = "maprender-scene";

double ms_since(clock_type::time_point t) {
    return std::chrono::duration<double, std::milli>(clock_type::now() - t).count();
}

// The scene callback, timed.
gvm_md_scene_callback g_scene = nullptr;
// A running sum, cleared before each redraw, so several scene calls within one redraw add up.
double g_scene_ms = 0;
// Passes the original callback's result through unchanged, so the redraw behaves as it would
// without the timing. With no callback saved it answers 0.
int timed_scene(gvm_app_context* ctx, const gvm_scene_view* view) {
    const auto t = clock_type::now();
    const int r = g_scene ? g_scene(ctx, view) : 0;
    g_scene_ms += ms_since(t);
    return r;
}

int32_t current_map_screen() { return 660001; }
// Reports the same centre pair that the pipeline hands to the redraw; the two must stay equal.
bool whole_screen(gvm_md_screen_view* v) {
    *v = {0, 0, 799, 479, k_screen_x, k_screen_y};
    return true;
}

// The file is closed even after a short write, because fclose stands first in the return. Its
// result counts too, as buffered bytes may only reach the disk there.
bool write_file(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

}  // namespace

// Once the hooks are installed, a failure sets result instead of returning, so that the restoring
// steps at the end still run.
int32_t maprender_scene_pipeline(maprender_host& host, const std::string& kit, const maprender_scene_options& o,
                                 const std::string& out, std::vector<maprender_scene_frame>* frames,
                                 std::string* error) {
    gvm_app_context* ctx = host.context();
    std::vector<uint8_t> config;
    if (!maprender_read_kit_config(kit, &config, error)) return -1;
    // The kit's configuration with parameter A of the pipeline, in a folder
    // of its own beside the kit's files while the run lasts.
    config[GVM_3D_CONFIG_HEADER + GVM_3D_CFG_PARAM_A] = static_cast<uint8_t>(o.es);
    const std::filesystem::path folder = std::filesystem::path(kit) / k_config_folder;
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (!write_file(folder / GVM_3D_CONFIG_FILE, config)) {
        *error = "cannot write " + (folder / GVM_3D_CONFIG_FILE).string();
        return -1;
    }
    char saved_folder[sizeof ctx->data_folder];
    std::memcpy(saved_folder, ctx->data_folder, sizeof saved_folder);
    // The engine's name for the folder created above under the kit; both are built from
    // k_config_folder so that they stay in step.
    std::snprintf(ctx->data_folder, sizeof ctx->data_folder, "\\Storage Card\\%s", k_config_folder);
    const gvm_md_ui_hooks saved_hooks = gvm_md_ui();
    // Starts from a copy, so hooks that are not replaced here keep their current functions.
    gvm_md_ui_hooks hooks = saved_hooks;
    hooks.current_screen_id = current_map_screen;
    hooks.screen_view = whole_screen;
    gvm_md_set_ui_hooks(hooks);
    // Comes after the data folder switch, so that the configuration found is the copy carrying
    // o.es.
    gvm_3d_init(ctx);
    int32_t result = 0;
    if (gvm_3d_is_ready() != 1) {
        *error = maprender_3d_not_ready(" on OpenGL ES " + std::to_string(o.es));
        result = -1;
    } else if (const std::string problem = gvm_3d_model_data_problem(); !problem.empty()) {
        *error = "the 3D model data cannot be used: " + problem;
        result = -1;
    }
    gvm_view_state* st = gvm_md_view_state(ctx);
    // The whole structure is copied before view_mode and scale_level change, and is assigned back
    // whole.
    const gvm_settings saved_settings = *ctx->settings;
    if (result == 0) {
        const uint8_t* block = gvm_3d_state().config.block;
        gvm_md_set_perspective(1, block[GVM_3D_CFG_TILT], block[GVM_3D_CFG_FIELD_OF_VIEW], st->perspective_trim);
        ctx->settings->view_mode = GVM_VIEW_MODE_3D;
        // The original must be stored before the wrapper replaces it, or the wrapper would have
        // nothing to forward to.
        g_scene = st->scene;
        st->scene = timed_scene;
    }
    for (int level = 0; level < 4 && result == 0; ++level) {
        ctx->settings->scale_level = static_cast<int16_t>(level);
        // With repeat 3 the four levels give twelve frames. The first failure ends both loops.
        for (int k = 0; k < o.repeat && result == 0; ++k) {
            maprender_scene_frame f;
            f.scale = k_scales[level];
            g_scene_ms = 0;
            const auto t0 = clock_type::now();
            f.redraw_result = gvm_md_draw_map_view(o.centre_x, o.centre_y, 0, 0, ctx->screen_width - 1,
                                                   ctx->screen_height - 1, k_screen_x, k_screen_y, f.scale, o.angle, 1);
            f.redraw_ms = ms_since(t0);
            f.scene_ms = g_scene_ms;
            const auto t1 = clock_type::now();
            // Timed apart from the redraw. Its result is only recorded; a non-zero redraw result
            // is what ends the run.
            f.blit_result = gvm_3d_blit_scene_to_screen(0);
            f.blit_ms = ms_since(t1);
            // Without statistics the counts and the two partial times keep their zero defaults.
            if (const gvm_3d_frame_stats* s = gvm_3d_scene_stats(ctx)) {
                f.listed = s->listed;
                f.drawn = s->drawn;
                f.shadowed = s->shadowed;
                f.skipped = s->skipped;
                f.list_full = s->list_full;
                f.textures_made = s->textures_made;
                f.textures_purged = s->textures_purged;
                f.draw_calls = s->draw_calls;
                f.readback_ms = static_cast<double>(s->readback_us) / 1000.0;
                f.blend_ms = static_cast<double>(s->blend_us) / 1000.0;
            }
            if (f.redraw_result != 0) {
                *error = "the redraw answered " + std::to_string(f.redraw_result) + " at 1:" + std::to_string(f.scale);
                result = -1;
            }
            // The failing frame is appended as well, so the caller can still see its figures.
            frames->push_back(f);
        }
        // Saved once per level after the repeats, so the picture shows the last frame: ES 2 at
        // level 0 gives scene_es2_450.png.
        if (result == 0 && !out.empty()) {
            char name[64];
            std::snprintf(name, sizeof name, "scene_es%d_%d.png", o.es, static_cast<int>(k_scales[level]));
            const std::string path = (std::filesystem::path(out) / name).string();
            if (host.save(ctx->display_slot, path) != 0) {
                *error = "cannot write " + path;
                result = -1;
            }
        }
    }
    // When the 3D set-up failed the wrapper was never installed, and g_scene does not hold this
    // run's callback; the test keeps it from overwriting the real one.
    if (st && st->scene == timed_scene) st->scene = g_scene;
    *ctx->settings = saved_settings;
    gvm_md_set_perspective(0, st ? st->camera_tilt : 0, st ? st->field_of_view : 0, st ? st->perspective_trim : 0);
    gvm_3d_shutdown();
    gvm_3d_state().ctx = nullptr;
    gvm_md_set_ui_hooks(saved_hooks);
    std::memcpy(ctx->data_folder, saved_folder, sizeof saved_folder);
    // The error_code form does not throw for a file system error, and a failed removal leaves the
    // result as it is.
    std::filesystem::remove_all(folder, ec);
    return result;
}

// The list-full note appears only when the flag is set; otherwise an empty string fills its place.
std::string maprender_scene_line(int es, const maprender_scene_frame& f) {
    char line[400];
    std::snprintf(line, sizeof line,
                  "ES %d 1:%d: models listed %d, drawn %d (shadowed %d), skipped %d%s; textures made %d, purged %d; "
                  "draw calls %d; redraw %.1f ms (scene %.1f ms), frame step %.1f ms (read-back %.2f ms, blend "
                  "%.2f ms); results %d, %d\n",
                  es, static_cast<int>(f.scale), f.listed, f.drawn, f.shadowed, f.skipped,
                  f.list_full ? ", list full" : "", f.textures_made, f.textures_purged, f.draw_calls, f.redraw_ms,
                  f.scene_ms, f.blit_ms, f.readback_ms, f.blend_ms, f.redraw_result, f.blit_result);
    return line;
}

int32_t maprender_scene_frames(const std::string& kit, const std::string& out, std::string* log, std::string* error) {
    return maprender_with_kit(
        kit, out,
        [&](maprender_host& host) {
            for (int es = 1; es <= 2; ++es) {
                maprender_scene_options o;
                o.es = es;
                std::vector<maprender_scene_frame> frames;
                // Lines are logged after a pipeline has finished, so a failing one adds none,
                // while those of ES 1 remain if ES 2 fails.
                if (maprender_scene_pipeline(host, kit, o, out, &frames, error) != 0) return -1;
                for (const auto& f : frames) *log += maprender_scene_line(es, f);
            }
            return 0;
        },
        log, error);
}
