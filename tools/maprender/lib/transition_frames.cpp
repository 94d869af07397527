/*
 * Draws one spot of the map by day and by night, then plays the 3D engine's transitions from the
 * first picture to the second while two callbacks copy every frame they are given into memory.
 * Control goes from run to run_pipeline, once for each of the two values of parameter A, and from
 * there to run_kind for each effect, whose frames write_transition turns into PNG files and a log
 * line. The callbacks are plain functions, so they share the global g_recording, which must be
 * started before each transition. The first failure ends the run with -1 and its reason in *error.
 */
#include "tools/maprender/lib/transition_frames.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "engine/base/raster/surface.h"
#include "engine/base/records/app_records.h"
#include "engine/render/3d/box_transition.h"
#include "engine/render/3d/config_3d.h"
#include "engine/render/3d/renderer_3d.h"
#include "engine/render/3d/transitions.h"
#include "engine/render/render_hooks.h"
#include "engine/render/view/map_view.h"
#include "platform/platform.h"
#include "tools/maprender/lib/frame_report.h"
#include "tools/maprender/lib/maprender.h"

namespace {

using clock_type = std::chrono::steady_clock;

constexpr int32_t k_centre_x = 410600000;  // the demo city's centre
constexpr int32_t k_centre_y = 81160000;
constexpr int32_t k_scale = 20000;
// The kit's configuration with parameter A set for each pipeline goes into
// a folder of its own beside the kit's files while the run lasts.
constexpr const char* k_config_folder = "maprender-transitions";

// The frames of the transition under way, kept in memory and written once
// it ended so that writing does not count in its times.
struct recording {
    // Each frame is packed to width * height RGB565 pixels, without the padding its source may
    // have at the row ends.
    std::vector<std::vector<uint16_t>> frames;
    std::vector<double> frame_ms;
    clock_type::time_point last;
    int width = 0;
    int height = 0;

    // Call it right before a transition: it drops the frames of the one before, sets the size keep
    // copies by, and starts the clock the first frame is timed from.
    void start(int w, int h) {
        frames.clear();
        frame_ms.clear();
        width = w;
        height = h;
        last = clock_type::now();
    }
    // The stride is counted in pixels, not bytes. A frame's time runs from the entry of the
    // previous call to the entry of this one, so the copy made here falls into the next frame's
    // time.
    void keep(const uint16_t* pixels, size_t stride_pixels) {
        const auto now = clock_type::now();
        frame_ms.push_back(std::chrono::duration<double, std::milli>(now - last).count());
        last = now;
        // Rows are copied one at a time because the source stride may exceed the width: with width
        // 480 and stride 512, row 2 is read from pixel 1024 and stored from pixel 960.
        std::vector<uint16_t> f(static_cast<size_t>(width) * height);
        for (int y = 0; y < height; ++y)
            std::copy_n(pixels + static_cast<size_t>(y) * stride_pixels, width,
                        f.begin() + static_cast<long>(y) * width);
        frames.push_back(std::move(f));
    }
};
recording g_recording;

// A surface slot's width is also its stride in pixels. A slot that has no drawable surface adds no
// frame.
void keep_presented_slot(int slot, int) {
    const gvm_gdi_surface_slot* s = gvm_gdi_drawable_slot(slot);
    if (s != nullptr) g_recording.keep(gvm_gdi_get_surface_pixels(slot), s->width);
}

// The stride arrives in bytes here, and an RGB565 pixel takes two: 1600 bytes make 800 pixels.
void keep_library_frame(void*, int, int, int, int, const uint16_t* pixels, size_t stride) {
    g_recording.keep(pixels, stride / 2);
}

std::string frame_path(const std::string& out, const std::string& name) {
    return (std::filesystem::path(out) / name).string();
}

// Writes the recorded frames as PREFIX_NN.png and one line of the log.
int32_t write_transition(const std::string& out, const std::string& prefix, double total_ms, double paced_ms,
                         std::string* log, std::string* error) {
    for (size_t i = 0; i < g_recording.frames.size(); ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "%s_%02zu.png", prefix.c_str(), i);
        const std::string path = frame_path(out, name);
        if (!plat_write_png_rgb565(path.c_str(), g_recording.frames[i].data(), g_recording.width, g_recording.height,
                                   static_cast<size_t>(g_recording.width) * 2)) {
            *error = "cannot write " + path;
            return -1;
        }
    }
    // max_element returns the end iterator for an empty list, which must not be dereferenced,
    // hence the 0.
    const double longest =
        g_recording.frame_ms.empty() ? 0 : *std::max_element(g_recording.frame_ms.begin(), g_recording.frame_ms.end());
    char line[256];
    std::snprintf(line, sizeof line, "%s: %zu frames, %.1f ms, longest frame %.1f ms", prefix.c_str(),
                  g_recording.frames.size(), total_ms, longest);
    *log += line;
    // A negative paced_ms means that the transition has no pacing to report; run_kind passes -1
    // for kinds 1 to 5.
    if (paced_ms >= 0) {
        std::snprintf(line, sizeof line, ", paced %.0f ms", paced_ms);
        *log += line;
    }
    *log += "\n";
    return 0;
}

// Borrows the host's context and the caller's log and error strings, so it must not outlive any of
// them.
class transition_run {
  public:
    transition_run(const maprender_host& host, std::string out, std::string* log, std::string* error)
        : ctx_(host.context()), out_(std::move(out)), log_(log), error_(error) {}

    int32_t run(const std::string& kit) {
        const size_t pixels = static_cast<size_t>(ctx_->screen_width) * ctx_->screen_height;
        gvm_md_set_day_night(0);
        maprender_frame(ctx_, k_centre_x, k_centre_y, k_scale, 0, 0, ctx_->display_slot);
        // Both pictures are drawn into the display slot, so the day picture has to be copied out
        // before the night one replaces it.
        old_.assign(screen(), screen() + pixels);
        gvm_md_set_day_night(1);
        maprender_frame(ctx_, k_centre_x, k_centre_y, k_scale, 0, 0, ctx_->display_slot);
        new_.assign(screen(), screen() + pixels);
        gvm_md_set_day_night(0);

        std::vector<uint8_t> config;
        // Read before the folder is made and the hooks are changed, so this early return has
        // nothing to undo.
        if (!maprender_read_kit_config(kit, &config, error_)) return -1;
        const std::filesystem::path folder = std::filesystem::path(kit) / k_config_folder;
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);
        ctx_->settings->transition_effects = 1;
        std::snprintf(ctx_->data_folder, sizeof ctx_->data_folder, "\\Storage Card\\%s", k_config_folder);
        const gvm_md_ui_hooks saved = gvm_md_ui();
        // Starting from a copy of the current hooks replaces present_frame alone and leaves the
        // others working.
        gvm_md_ui_hooks hooks = saved;
        hooks.present_frame = keep_presented_slot;
        gvm_md_set_ui_hooks(hooks);
        int32_t result = 0;
        // A failure on the first pipeline skips the second, but the hooks are still restored and
        // the folder is still removed below.
        for (int es = 1; es <= 2 && result == 0; ++es) result = run_pipeline(config, folder, es);
        gvm_md_set_ui_hooks(saved);
        std::filesystem::remove_all(folder, ec);
        return result;
    }

  private:
    gvm_app_context* ctx_;
    std::string out_;
    std::string* log_;
    std::string* error_;
    std::vector<uint16_t> old_, new_;

    uint16_t* screen() const { return gvm_gdi_get_surface_pixels(ctx_->display_slot); }
    void show(const std::vector<uint16_t>& picture) const { std::copy(picture.begin(), picture.end(), screen()); }

    // The configuration is taken by value, so each pipeline changes parameter A in a copy of its
    // own.
    int32_t run_pipeline(std::vector<uint8_t> config, const std::filesystem::path& folder, int es) {
        config[GVM_3D_CONFIG_HEADER + GVM_3D_CFG_PARAM_A] = static_cast<uint8_t>(es);
        const std::string path = (folder / GVM_3D_CONFIG_FILE).string();
        std::FILE* f = std::fopen(path.c_str(), "wb");
        if (f == nullptr || std::fwrite(config.data(), 1, config.size(), f) != config.size()) {
            if (f) std::fclose(f);
            *error_ = "cannot write " + path;
            return -1;
        }
        // Closing writes out the buffered bytes, which must be in the file before gvm_3d_init is
        // called.
        std::fclose(f);
        gvm_3d_init(ctx_);
        if (gvm_3d_is_ready() != 1) {
            *error_ = maprender_3d_not_ready(" on OpenGL ES " + std::to_string(es));
            gvm_3d_shutdown();
            gvm_3d_state().ctx = nullptr;
            return -1;
        }
        // The second way frames arrive, besides the present_frame hook; both feed the same
        // recording.
        gvm_3d_state().window.present = keep_library_frame;
        int32_t result = 0;
        // The file names of kinds 1 to 5 do not carry the pipeline, so a second round would write
        // over the files of the first.
        if (es == 1) {
            for (int kind = 1; kind <= 5 && result == 0; ++kind) result = run_kind(kind, "kind" + std::to_string(kind));
        }
        // The previous set-up is made to differ from the wanted one, 0 for set-up 3 and 3 for the
        // others, and the same value goes into the trial choice.
        for (int setup = 0; setup < 4 && result == 0; ++setup) {
            // The box picks its set-up by the tick count: wait for the tick
            // that picks this one.
            gvm_3d_state().last_cube_setup = setup == 3 ? 0 : 3;
            while (gvm_3d_choose_cube_setup(plat_tick_ms(), gvm_3d_state().last_cube_setup) != setup) plat_sleep(1);
            result = run_kind(6, "cube" + std::to_string(setup) + "_es" + std::to_string(es));
            // The tick can move on between the wait above and the choice made inside the
            // transition. Checking afterwards fails the run instead of accepting frames under the
            // wrong set-up's name.
            if (result == 0 && gvm_3d_state().last_cube_setup != setup) {
                *error_ = "the box took set-up " + std::to_string(gvm_3d_state().last_cube_setup);
                result = -1;
            }
        }
        gvm_3d_shutdown();
        // Cleared on both ways out, so that the engine's state keeps no pointer to a context that
        // belongs to the host.
        gvm_3d_state().ctx = nullptr;
        return result;
    }

    // The order matters: the transition is requested while the old picture is on the display, and
    // it is run once the new one has taken its place.
    int32_t run_kind(int kind, const std::string& prefix) {
        show(old_);
        gvm_3d_request_transition(kind);
        show(new_);
        g_recording.start(ctx_->screen_width, ctx_->screen_height);
        const uint32_t tick = plat_tick_ms();
        const auto t0 = clock_type::now();
        gvm_3d_run_transition();
        const double total = std::chrono::duration<double, std::milli>(clock_type::now() - t0).count();
        // The box sleeps out each frame's period on the platform's clock
        // (virtual here): the time its pacing asks for.
        const double paced = kind == 6 ? static_cast<double>(plat_tick_ms() - tick) : -1;
        // Without this check a transition that presented nothing would pass as a success with 0
        // frames in the log.
        if (g_recording.frames.empty()) {
            *error_ = prefix + ": no frame was presented";
            return -1;
        }
        return write_transition(out_, prefix, total, paced, log_, error_);
    }
};

}  // namespace

int32_t maprender_transitions(const std::string& kit, const std::string& out, std::string* log, std::string* error) {
    return maprender_with_kit(
        kit, out,
        [&](maprender_host& host) {
            // The run lives inside the callback because it holds the context of the host it is
            // handed there.
            transition_run run(host, out, log, error);
            return run.run(kit);
        },
        log, error);
}
