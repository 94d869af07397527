// The drive on the demo kit: the demo route planned by a sent command with
// its via point and destination, then the kit's drive log replayed to the
// destination on the main map.  At every fix the frame is checked: the car
// lies at the view record's car point, the map's centre within 5 m of the
// car, and the maneuver the panels present is named on the screen; each
// maneuver must have been named before the car reached it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/base/geometry/trigonometry.h"
#include "engine/base/records/app_records.h"
#include "engine/base/text/text_encoding.h"
#include "engine/render/view/view_convert.h"
#include "hmi/layout/layout.h"
#include "hmi/screens/map/main_map.h"
#include "hmi/screens/map/map_buttons.h"
#include "hmi/screens/map/map_parts.h"
#include "hmi/screens/map/map_window.h"
#include "hmi/screens/map/panels/guidance_panels.h"
#include "hmi/screens/map/panels/junction_panel.h"
#include "hmi/screens/map/panels/panel_maneuvers.h"
#include "hmi/toolkit/app_context.h"
#include "hmi/toolkit/screens/screens.h"
#include "hmi/toolkit/toolkit_hooks.h"
#include "hmi/toolkit/widgets/buttons.h"
#include "tests/tools/datakit/kit_copy.h"
#include "tools/screens/lib/runner.h"
#include "tools/screens/lib/steps.h"

namespace fs = std::filesystem;

namespace {

std::string drive_utf8(const char16_t* s) {
    char out[512] = {};
    gvm_sys_utf16_to_utf8(s, sizeof out, out);
    return out;
}

// A drawn text names `name` when it is the name, or its start shortened
// with "...".
bool names(const std::string& drawn, const std::string& name) {
    if (name.empty()) return false;
    if (drawn == name) return true;
    const size_t dots = drawn.rfind("...");
    return dots != std::string::npos && dots > 0 && dots + 3 == drawn.size() && name.rfind(drawn.substr(0, dots), 0) == 0;
}

struct drive_fix {
    int32_t car_x = 0, car_y = 0;
    int sx = 0, sy = 0, point_x = 0, point_y = 0;
    double centre_m = 0;
    int panel = 0;  // the junction panel's width, 0 none
    bool zoom_enabled = false;  // the map's zoom-in button
    bool switch_aside = false;  // the panel's close button at the layout's full-width place
    bool at_point = false, centred = false;
    std::string maneuver;  // the presented maneuver's name, "" none
    int32_t distance = 0;
};

struct drive_log {
    std::vector<drive_fix> fixes;
    // Maneuvers by their point: named before the car reached them.
    std::map<std::pair<int32_t, int32_t>, bool> maneuvers;
    std::map<std::pair<int32_t, int32_t>, std::string> maneuver_names;
    // Maneuvers some frame before them could name: a junction panel shown,
    // or no approach flag (which hides the next-maneuver panel).
    std::set<std::pair<int32_t, int32_t>> nameable;
};

// The names the screen may show for a summary: the next-maneuver panel's
// text (the road, the via point, the destination) and the junction
// header's name for its facility.
std::vector<std::string> names_of(const gvm_rg_maneuver_summary& m) {
    std::vector<std::string> out;
    char16_t text[128] = {};
    gvm_hmi_maneuver_panel_text(&m, text, 128);
    if (text[0]) out.push_back(drive_utf8(text));
    for (int mode : {1, 2, 4}) {
        char16_t header[128] = {};
        gvm_hmi_junction_header_name(mode, gvm_hmi_facility_kind_of(m), m, false, header, 128);
        if (header[0]) out.push_back(drive_utf8(header));
    }
    // The facility list's row: its sign label.
    if (gvm_hmi_facility_row_set(m) >= 0) {
        const gvm_facility_row_texts t = gvm_hmi_facility_row_texts(m);
        if (t.label[0]) out.push_back(drive_utf8(t.label));
    }
    return out;
}

// What a maneuver is, for the maneuvers not named: type, sub-type, sign.
std::string described(const gvm_rg_maneuver_summary& m) {
    char16_t sign[GVM_RG_TEXT_BYTES / 2 + 1] = {};
    gvm_hmi_summary_sign_text(m, sign, std::size(sign));
    return "type " + std::to_string(m.type) + "/" + std::to_string(gvm_hmi_summary_sub_type(m)) + " sign \"" +
           drive_utf8(sign) + "\"";
}

void observe(drive_log& log, const std::vector<screens::drawn_item>& picture) {
    gvm_app_context* ctx = gvm_hmi_get_app_context();
    const gvm_nav_state* nav = gvm_hmi_get_nav_state();
    if (!ctx || !nav || gvm_hmi_get_current_screen() != GVM_SCREEN_MAIN_MAP) return;
    drive_fix f;
    f.car_x = nav->car.x;
    f.car_y = nav->car.y;
    gvm_md_view_args a{};
    if (gvm_hmi_toolkit_hooks().get_map_view) gvm_hmi_toolkit_hooks().get_map_view(&a);
    const gvm_screen_view& v = gvm_hmi_screen_view();
    a.left = v.left;
    a.top = v.top;
    a.right = v.right;
    a.bottom = v.bottom;
    a.screen_x = v.car_x;
    a.screen_y = v.car_y;
    a.angle = v.angle;
    int16_t sx = -1, sy = -1;
    if (a.scale > 0) gvm_md_world_to_screen(&a, f.car_x, f.car_y, &sx, &sy);
    f.sx = sx;
    f.sy = sy;
    f.point_x = v.car_x;
    f.point_y = v.car_y;
    f.at_point = a.scale > 0 && std::abs(sx - v.car_x) <= 1 && std::abs(sy - v.car_y) <= 1;
    f.centre_m = gvm_geo_distance_double(a.centre_x, a.centre_y, f.car_x, f.car_y);
    f.centred = a.scale > 0 && f.centre_m <= 5.0;
    f.panel = gvm_hmi_junction_panel_width();
    int approach = 0;
    gvm_hmi_junction_panel_kind(&approach);
    const gvm_button* zoom = gvm_hmi_button(GVM_MAIN_MAP_COMMON + GVM_MAP_BUTTON_ZOOM_IN);
    f.zoom_enabled = zoom && zoom->enabled;
    const gvm_button* close = gvm_hmi_button(GVM_MAIN_MAP_PANEL_SWITCH);
    f.switch_aside = close && close->left == gvm_hmi_layout_set().MainMapLayout.button13_alt_x;
    // The maneuver the panels present now, and whether the frame names it.
    gvm_hmi_refill_panel_maneuvers();
    const int32_t i = gvm_hmi_first_presented_maneuver();
    if (i >= 0) {
        const gvm_rg_maneuver_summary m = gvm_hmi_panel_maneuvers().items[i];
        const auto key = std::make_pair(m.x, m.y);
        f.distance = m.distance;
        bool named = false;
        for (const std::string& name : names_of(m)) {
            if (f.maneuver.empty()) f.maneuver = name;
            for (const screens::drawn_item& d : picture)
                if (d.kind == screens::drawn_item::a_text && names(d.text, name)) named = true;
        }
        bool& was = log.maneuvers[key];
        if (log.maneuver_names[key].empty()) log.maneuver_names[key] = f.maneuver + ", " + described(m);
        if (named && m.distance > 0) was = true;
        if (m.distance > 0 && (f.panel != 0 || approach == 0)) log.nameable.insert(key);
    }
    log.fixes.push_back(f);
}

TEST(ScreenDrive, DemoRouteToTheDestination) {
    const fs::path root = fs::path(std::getenv("GVM_TEST_OUT") ? std::getenv("GVM_TEST_OUT") : "/tmp") / "screen-drive";
    std::error_code ec;
    fs::remove_all(root, ec);
    fs::create_directories(root);
    std::string error;
    const fs::path kit = root / "kit";
    ASSERT_TRUE(kit_copy::make(kit, &error)) << error;
    screens::steps_file file;
    ASSERT_TRUE(
        screens::read_steps_file(std::string(GVM_SOURCE_DIR) + "/tests/screens/steps/drive.steps", &file, &error))
        << error;
    drive_log log;
    screens::run_options o;
    o.kit = kit.string();
    o.program_dir = GVM_BIN_DIR;
    o.out = (root / "out").string();
    o.on_fix = [&](const std::vector<screens::drawn_item>& picture) { observe(log, picture); };
    screens::size_run r;
    ASSERT_TRUE(screens::run_steps(file, o, &r, &error)) << error;
    ASSERT_TRUE(r.ok) << r.error;

    // Under the junction photograph over the whole screen no map is drawn:
    // those fixes are counted apart.
    int at_point = 0, centred = 0, n = 0, photo = 0;
    for (const drive_fix& f : log.fixes) {
        std::printf("fix %d car %d,%d at %d,%d point %d,%d centre %.1fm panel %d maneuver %s %dm\n", n + photo + 1,
                    f.car_x, f.car_y, f.sx, f.sy, f.point_x, f.point_y, f.centre_m, f.panel, f.maneuver.c_str(),
                    f.distance);
        if (f.panel == 800) {
            ++photo;
            continue;
        }
        ++n;
        at_point += f.at_point ? 1 : 0;
        centred += f.centred ? 1 : 0;
    }
    int named = 0, nameable_named = 0;
    for (const auto& [key, ok] : log.maneuvers) {
        named += ok ? 1 : 0;
        const bool could = log.nameable.count(key) != 0;
        nameable_named += ok && could ? 1 : 0;
        if (!ok)
            std::printf("maneuver at %d,%d (%s) not named before the car reached it%s\n", key.first, key.second,
                        log.maneuver_names[key].c_str(),
                        could ? "" : " (the approach flag hid the next-maneuver panel, no junction panel)");
    }
    const int total = static_cast<int>(log.maneuvers.size());
    std::printf("drive: fixes %d car-at-point %d centre-within-5m %d maneuvers-named %d of %d\n", n, at_point, centred,
                named, total);
    std::printf("drive: %d fixes under the junction photograph over the whole screen\n", photo);
    EXPECT_GT(n, 100);
    EXPECT_EQ(at_point, n);
    EXPECT_EQ(centred, n);
    EXPECT_GE(total, 3);
    // Every maneuver was named before the car reached it: on the city's
    // roads by the next-maneuver panel (the entry onto the ring, 绕城高速,
    // among them), on the expressways by the facility list or a junction
    // panel.
    std::printf("drive: maneuvers a panel could name %d, named %d\n", static_cast<int>(log.nameable.size()),
                nameable_named);
    EXPECT_EQ(named, total);
    // The car reached the destination: the last fix presents no maneuver
    // ahead of it farther than the drive's last steps.
    ASSERT_FALSE(log.fixes.empty());
    EXPECT_LT(log.fixes.back().distance, 200);
    // The junction photograph over the whole screen disables the map's
    // buttons for its frames, its close button aside at the left edge (not
    // over the picture's road); the next frame without it enables them.
    int full = 0, full_disabled = 0, after_full = 0, after_full_enabled = 0, full_aside = 0;
    for (size_t k = 0; k < log.fixes.size(); ++k) {
        const bool is_full = log.fixes[k].panel == 800;
        full += is_full ? 1 : 0;
        full_disabled += is_full && !log.fixes[k].zoom_enabled ? 1 : 0;
        full_aside += is_full && log.fixes[k].switch_aside ? 1 : 0;
        if (!is_full && k > 0 && log.fixes[k - 1].panel == 800) {
            ++after_full;
            after_full_enabled += log.fixes[k].zoom_enabled ? 1 : 0;
        }
    }
    std::printf("drive: full-screen photograph frames %d (buttons disabled %d), frames after it %d (enabled %d)\n",
                full, full_disabled, after_full, after_full_enabled);
    EXPECT_GT(full, 0);
    EXPECT_EQ(full_disabled, full);
    EXPECT_EQ(full_aside, full);
    EXPECT_GT(after_full, 0);
    EXPECT_EQ(after_full_enabled, after_full);
    for (const std::string& frame : r.frames) EXPECT_TRUE(fs::exists(frame)) << frame;
}

}  // namespace
