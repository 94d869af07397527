// The command's run: the kit's map data set opened over a buffer of its own,
// the renderer's frames of the centre at three scales in the three view
// modes by day and night, and a pan through the redraw.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "engine/base/fonts/font.h"
#include "engine/base/raster/surface.h"
#include "engine/mapdb/dataset/map_dataset.h"
#include "engine/render/view/map_view.h"
#include "engine/render/view/view_state.h"
#include "platform/platform.h"
#include "tools/maprender/lib/frame_report.h"
#include "tools/maprender/lib/maprender.h"

namespace {

constexpr uint16_t k_width = 800;
constexpr uint16_t k_height = 480;
constexpr int32_t k_scale = 50000;
constexpr size_t k_pool_bytes = size_t{8} << 20;
constexpr int k_pan_frames = 12;
constexpr int32_t k_pan_step_pixels = 48;

// The default position of the navigator: the demo city's centre.
constexpr int32_t k_centre_x = 410600000;
constexpr int32_t k_centre_y = 81160000;

// How often the pan's redraw rendered anew (the renderer's first callback).
int g_pan_renders = 0;

int count_render(int16_t, const gvm_view_record* view, int32_t) {
    if (view) ++g_pan_renders;
    return 0;
}

// The map data set of a kit, open while it lives.
class open_map_set {
  public:
    explicit open_map_set(const std::string& kit) : buffer_((gvm_mdb_fixed_size() + k_pool_bytes) / 8) {
        folder_ = std::filesystem::absolute(kit).string();
        const gvm_mdb_context ctx{reinterpret_cast<uint8_t*>(buffer_.data()), buffer_.size() * 8, folder_.c_str()};
        result_ = gvm_mdb_open(&ctx);
    }
    ~open_map_set() {
        if (result_ == 0) gvm_mdb_close();
        gvm_mdb_release_buffer();
    }
    open_map_set(const open_map_set&) = delete;
    open_map_set& operator=(const open_map_set&) = delete;
    int32_t result() const { return result_; }

  private:
    std::vector<uint64_t> buffer_;
    std::string folder_;
    int32_t result_ = -1;
};

std::string program_folder() {
    char path[4096] = {};
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    const std::string p(path, n > 0 ? static_cast<size_t>(n) : 0);
    return p.substr(0, p.rfind('/'));
}

// The kit's bitmap font for the labels, over a headless platform whose
// data folder is the kit and whose program folder is the command's own,
// while it lives.
class kit_fonts {
  public:
    explicit kit_fonts(const std::string& kit) {
        run_ = (std::filesystem::temp_directory_path() / ("maprender-fonts-" + std::to_string(::getpid()))).string();
        std::error_code ec;
        std::filesystem::create_directories(run_, ec);
        const std::string root = plat_absolute_path(kit);
        plat_config c;
        c.backend = "headless";
        c.width = k_width;
        c.height = k_height;
        c.data_dir = root;
        c.program_dir = program_folder();  // where the OpenGL ES entry library is
        c.runtime_dir = run_;
        c.frame_dir = root;
        platform_ = plat_init(&c) == 0;
        loaded_ = platform_ && gvm_gdi_load_bitmap_fonts("GVMFONT.BIN") == 0;
    }
    ~kit_fonts() {
        gvm_gdi_free_bitmap_fonts();
        if (platform_) plat_shutdown();
        std::error_code ec;
        std::filesystem::remove_all(run_, ec);
    }
    kit_fonts(const kit_fonts&) = delete;
    kit_fonts& operator=(const kit_fonts&) = delete;
    bool loaded() const { return loaded_; }

  private:
    std::string run_;
    bool platform_ = false;
    bool loaded_ = false;
};

std::string frame_name(const std::string& out, const char* name) {
    return (std::filesystem::path(out) / name).string();
}

// The renderer's frames of the centre: three scales, three view modes, day
// and night, each with its layers' times and counts.
int32_t still_frames(const maprender_host& host, const std::string& out, std::string* log, std::string* error) {
    struct mode {
        const char* name;
        int16_t angle;
        int16_t tilt;
    };
    constexpr mode k_modes[] = {{"north_up", 0, 0}, {"rotated_30", 30, 0}, {"perspective", 0, 50}};
    constexpr int32_t k_scales[] = {5000, 20000, 200000};
    for (int night = 0; night <= 1; ++night) {
        gvm_md_set_day_night(static_cast<int16_t>(night));
        for (const int32_t scale : k_scales)
            for (const mode& m : k_modes) {
                const maprender_frame_result r =
                    maprender_frame(host.context(), k_centre_x, k_centre_y, scale, m.angle, m.tilt, 2);
                char name[64];
                std::snprintf(name, sizeof name, "%s_%d_%s.png", m.name, static_cast<int>(scale),
                              night ? "night" : "day");
                const std::string path = frame_name(out, name);
                if (host.save(2, path) != 0) {
                    *error = "cannot write " + path;
                    return -1;
                }
                *log += path + "\n" + maprender_frame_text(host.context(), r);
            }
    }
    gvm_md_set_day_night(0);
    return 0;
}

int32_t pan_frames(const maprender_host& host, const std::string& out, std::string* log, std::string* error) {
    g_pan_renders = 0;
    // The still frames end in perspective, which renders every frame anew:
    // the pan is a flat one, so that its small steps only copy.
    if (const gvm_view_state* st = gvm_md_view_state(host.context()))
        gvm_md_set_perspective(0, st->camera_tilt, st->field_of_view, st->perspective_trim);
    gvm_md_set_layer_callbacks(count_render, nullptr);
    int copied = 0;
    maprender_label_boxes boxes;
    const int32_t units = host.view(k_centre_x, k_centre_y, k_scale, 0, 0, 0).units_x;
    int32_t result = 0;
    for (int i = 0; i < k_pan_frames && result == 0; ++i) {
        const int32_t x = k_centre_x + i * k_pan_step_pixels * units;
        const int renders_before = g_pan_renders;
        boxes.clear();
        const int32_t r = gvm_md_draw_map_view(x, k_centre_y, 0, 0, k_width - 1, k_height - 1, k_width / 2,
                                               k_height / 2, k_scale, 0, 0);
        char name[32];
        std::snprintf(name, sizeof name, "pan_%02d.png", i);
        const std::string path = frame_name(out, name);
        if (r != 0) {
            *error = path + ": the redraw answered " + std::to_string(r);
            result = -1;
        } else if (host.save(2, path) != 0) {
            *error = "cannot write " + path;
            result = -1;
        } else {
            const bool rendered = g_pan_renders > renders_before;
            copied += rendered ? 0 : 1;
            *log += path + ": " + (rendered ? "rendered" : "copied") + ", " + std::to_string(g_pan_renders) +
                    " renderings so far\n";
            *log += maprender_label_text(
                maprender_check_labels(host.context(), 2, gvm_rect{0, 0, k_width - 1, k_height - 1}, boxes.boxes()));
        }
    }
    gvm_md_set_layer_callbacks(nullptr, nullptr);
    if (result == 0)
        *log += "pan: " + std::to_string(k_pan_frames) + " frames, " + std::to_string(g_pan_renders) + " rendered, " +
                std::to_string(copied) + " copied\n";
    return result;
}

}  // namespace

int32_t maprender_with_kit(const std::string& kit, const std::string& out, const maprender_kit_fn& draw,
                           std::string* log, std::string* error) {
    std::error_code ec;
    std::filesystem::create_directories(out, ec);
    if (ec) {
        *error = "cannot create " + out + ": " + ec.message();
        return -1;
    }
    open_map_set set(kit);
    if (set.result() != 0) {
        *error = "the map data set in " + kit + " did not open (" + std::to_string(set.result()) + ")";
        return -1;
    }
    const kit_fonts fonts(kit);
    if (!fonts.loaded()) *log += "no bitmap font in the kit: the frames carry no labels\n";
    maprender_host host(k_width, k_height);
    if (!host.ok()) {
        *error = "the surfaces or the view state could not be set up";
        return -1;
    }
    return draw(host);
}

int32_t maprender_run(const std::string& kit, const std::string& out, std::string* log, std::string* error) {
    return maprender_with_kit(
        kit, out,
        [&](maprender_host& host) {
            if (still_frames(host, out, log, error) != 0) return -1;
            return pan_frames(host, out, log, error);
        },
        log, error);
}
