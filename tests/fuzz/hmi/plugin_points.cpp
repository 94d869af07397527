// Fuzzes the map plug-in file and the gesture recogniser.  The first byte
// chooses: even, the rest of the input is the plug-in file of the data
// folder (its first 8 bytes also the map cursor, within the demo city),
// opened, loaded and drawn through a view of the cursor; odd, the rest is a
// stroke of points (x and y from two bytes each) fed to the recogniser.
// The loaded records never exceed 200, a code is one of the gesture codes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/base/records/app_records.h"
#include "engine/render/view/view_convert.h"
#include "engine/render/view/view_record.h"
#include "hmi/layout/layout.h"
#include "hmi/screens/map/extras/gestures.h"
#include "hmi/screens/map/extras/plugin_file.h"
#include "hmi/screens/map/extras/plugin_points.h"
#include "hmi/screens/map/map_window.h"
#include "hmi/toolkit/app_context.h"
#include "tests/fuzz/fuzz_files.h"
#include "tests/fuzz/fuzz_map.h"
#include "tools/mapbuild/lib/city_set.h"
#include "tools/mapbuild/lib/demo/demo_city.h"

namespace {

gvm_settings g_settings{};
gvm_nav_state g_nav{};
gvm_app_context g_ctx{};
std::string g_data;

void fail(const char* what) {
    std::fprintf(stderr, "plugin_points: %s\n", what);
    std::abort();
}

void setup() {
    const std::string root = fuzz_files::work_folder("plugin_points");
    const std::string city = root + "/city";
    mapbuild_report report;
    std::string error;
    if (mapbuild_write_city_set(city, &report, &error) != 0 || fuzz_map::open(city, 16u << 20) != 0)
        fail("the demo city cannot be opened");
    g_data = root + "/data";
    std::filesystem::create_directories(g_data);
    g_ctx.settings = &g_settings;
    g_ctx.nav = &g_nav;
    g_ctx.car = &g_nav.car;
    std::snprintf(g_ctx.data_folder, sizeof g_ctx.data_folder, "%s", g_data.c_str());
    gvm_hmi_set_app_context(&g_ctx);
    gvm_hmi_layout_set().DisplayLayout.width = 800;
    gvm_hmi_layout_set().DisplayLayout.height = 480;
    std::atexit([] {
        gvm_hmi_free_plugin_points();
        gvm_mdb_release_buffer();
    });
}

void plugin_file(const uint8_t* data, size_t size) {
    fuzz_files::put(g_data + "/" + GVM_PLUGIN_FILE, data, size);
    const mapbuild_xy centre = mapbuild_city_km(0, 0);
    int32_t dx = 0, dy = 0;
    if (size >= 8) {
        std::memcpy(&dx, data, 4);
        std::memcpy(&dy, data + 4, 4);
    }
    // Within about 10 km of the centre, or anywhere when the high bit says so.
    const int64_t span = (dx & 0x40000000) ? 0x7FFFFFFF : 400000;
    const auto clamp32 = [](int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
    g_settings.map_centre_x = clamp32(centre.x + dx % span);
    g_settings.map_centre_y = clamp32(centre.y + dy % span);
    gvm_hmi_map_follows_car_flag() = 0;
    gvm_hmi_load_plugin_points();
    if (gvm_hmi_plugin_loaded_count() > static_cast<int32_t>(GVM_PLUGIN_RECORDS)) fail("more than 200 records held");
    gvm_md_view_args a{};
    a.centre_x = g_settings.map_centre_x;
    a.centre_y = g_settings.map_centre_y;
    a.right = 799;
    a.bottom = 479;
    a.screen_x = 400;
    a.screen_y = 240;
    a.scale = 1000;
    gvm_view_record view{};
    gvm_md_view_of_args(&a, &view);
    const gvm_rect visible{clamp32(int64_t{a.centre_x} - 400000), clamp32(int64_t{a.centre_y} - 240000),
                           clamp32(int64_t{a.centre_x} + 400000), clamp32(int64_t{a.centre_y} + 240000)};
    const gvm_screen_rect_record screen{0, 0, 799, 479, 400, 240};
    gvm_hmi_draw_plugin_points(&view, &visible, &screen, 0, 0, 0);
}

void stroke(const uint8_t* data, size_t size) {
    const size_t n = std::min<size_t>(size / 4, 3000);
    for (size_t i = 0; i < n; ++i) {
        const int32_t x = data[4 * i] | (data[4 * i + 1] & 0x03) << 8, y = data[4 * i + 2] | (data[4 * i + 3] & 0x01) << 8;
        if (i == 0)
            gvm_hmi_gesture_start_stroke(x, y);
        else
            gvm_hmi_gesture_add_point(x, y);
    }
    if (n == 0) gvm_hmi_gesture_start_stroke(0, 0);
    if (gvm_hmi_stroke().count > GVM_STROKE_POINTS) fail("the stroke outgrew its buffer");
    const int32_t code = gvm_hmi_gesture_recognise();
    if (code != -1 && code != 0 && (code < 100 || code > 106)) fail("not a gesture code");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = (setup(), true);
    (void)ready;
    if (size == 0) return 0;
    if (data[0] & 1)
        stroke(data + 1, size - 1);
    else
        plugin_file(data + 1, size - 1);
    return 0;
}
