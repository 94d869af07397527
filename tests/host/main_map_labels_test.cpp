// The program's own main map, run in-process on the demo kit past the
// disclaimer: every name, shield and POI label its label pass draws lies
// whole inside the map's window (under the title bar), and no two drawn
// names overlap.  The boxes come from the label pass's own record of what
// it drew, at two map centres: the city's centre and beside the ring.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/base/geometry/planar_geometry.h"
#include "engine/render/style/label_lists.h"
#include "engine/render/style/label_pass.h"
#include "tests/host/headless_run.h"
#include "tests/shell/headless_run.h"
#include "tests/tools/datakit/kit_copy.h"
#include "tools/configbuild/lib/config_builder.h"
#include "tools/mapbuild/lib/demo/demo_city.h"
#include "tools/text_utf8.h"

namespace {

struct main_map_label {
    std::u16string text;
    int kind = 0;
    gvm_rect box{};
};
std::vector<main_map_label> g_main_map_labels;

void note_main_map_label(const gvm_label_record* l, const gvm_rect* box, int16_t) {
    g_main_map_labels.push_back({std::u16string(l->text), l->kind, *box});
}

std::string utf8_of(const std::u16string& s) { return gvm_tool_utf8(s.c_str()); }

class MainMapLabels : public HeadlessRun {
  protected:
    void TearDown() override {
        gvm_md_set_label_drawn_hook(nullptr);
        HeadlessRun::TearDown();
    }
};

TEST_F(MainMapLabels, EveryLabelOnTheProgramsMapIsWhole) {
    const std::string kit = dir_ + "/kit";
    std::string error;
    platform_tweak_ = [kit](plat_config& c) { c.data_dir = kit; };

    struct centre_case {
        const char* name;
        double east_km, north_km;
    };
    std::vector<headless_run::frame> maps;
    for (const centre_case& t : {centre_case{"the city's centre", 0, 0}, {"beside the ring", 6.2, 0.25}}) {
        SCOPED_TRACE(t.name);
        // A fresh kit: the first run's saved settings would bring its centre back.
        ASSERT_TRUE(kit_copy::make(kit, &error)) << error;
        const mapbuild_xy at = mapbuild_city_km(t.east_km, t.north_km);
        configbuild_description d = configbuild_default(100);
        ASSERT_TRUE(configbuild_set(&d, 26, std::to_string(at.x)));
        ASSERT_TRUE(configbuild_set(&d, 27, std::to_string(at.y)));
        std::vector<std::string> written;
        ASSERT_TRUE(configbuild_write_resolution_set(d, kit, &written, &error)) << error;

        g_main_map_labels.clear();
        gvm_md_set_label_drawn_hook(note_main_map_label);
        const headless_result r = run("+2000 frame start\n+100 tap " + std::to_string(headless_run::k_accept_x) + " " +
                                      std::to_string(headless_run::k_accept_y) + "\n+300 frame map\n+100 quit\n");
        gvm_md_set_label_drawn_hook(nullptr);
        ASSERT_EQ(r.rc, 0) << r.messages;

        // The map's window: the whole screen.
        const headless_run::frame map = headless_run::read_frame(dir_ + "/map.png");
        ASSERT_EQ(map.w, 800);
        ASSERT_EQ(map.h, 480);
        const gvm_rect window{0, 0, map.w - 1, map.h - 1};
        maps.push_back(map);

        ASSERT_GE(g_main_map_labels.size(), 3u) << "names, shields and POI labels on the map";
        for (size_t i = 0; i < g_main_map_labels.size(); ++i) {
            const main_map_label& a = g_main_map_labels[i];
            const gvm_rect& b = a.box;
            EXPECT_TRUE(gvm_geo_rect_inside_rect(b, window))
                << utf8_of(a.text) << " at " << b.left << "," << b.top << " .. " << b.right << "," << b.bottom
                << " leaves the window " << window.top << " .. " << window.bottom;
            for (size_t j = 0; j < i; ++j) {
                const main_map_label& o = g_main_map_labels[j];
                // Boxes may share their rims (the label pass's own test).
                const gvm_rect inner{o.box.left + 1, o.box.top + 1, o.box.right - 1, o.box.bottom - 1};
                EXPECT_FALSE(gvm_geo_rects_overlap(inner, b)) << utf8_of(a.text) << " over " << utf8_of(o.text);
            }
        }
    }
    ASSERT_EQ(maps.size(), 2u);
    EXPECT_FALSE(maps[0] == maps[1]) << "the configured centre moves the map";
}

}  // namespace
