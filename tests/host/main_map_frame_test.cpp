// End to end: the program's own main map, headless past the disclaimer, on
// the demo kit.  Each road class is drawn with its own style record from
// the first frame (with the map centre configured beside the expressway
// ring's east side, just north of the east-west avenue through the centre:
// the expressway's core colour along the ring, the arterial's along the
// avenue), and the map view's label pass and overlays reach the frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/base/app_context.h"
#include "engine/base/raster/raster.h"
#include "engine/base/records/app_records.h"
#include "engine/render/layers/render_frame.h"
#include "engine/render/style/road_kinds.h"
#include "engine/render/style/style_files.h"
#include "engine/render/style/style_lookup.h"
#include "engine/render/style/style_tables.h"
#include "engine/render/view/view_state.h"
#include "hmi/toolkit/packs/bitmap_drawing.h"
#include "hmi/toolkit/packs/resource_pack.h"
#include "hmi/toolkit/skins/map_icons.h"
#include "tests/host/headless_run.h"
#include "tools/mapbuild/lib/demo/demo_city.h"
#include "tools/packbuild/lib/manifest.h"
#include "tools/packbuild/lib/pack_builder.h"

namespace {

using headless_run::frame;
using headless_run::k_accept_x;
using headless_run::k_accept_y;

// The shell's flat scale levels; the settings start on level 2 (1:10000).
constexpr uint32_t k_scales[GVM_SCALE_LEVELS] = {2500,   5000,    10000,   20000,    40000,    80000,    200000,
                                                 500000, 1000000, 5000000, 15000000, 50000000, 102400000};
constexpr int32_t k_start_level = 2;

// The core colour (RGB565) a road of a network kind gets at a flat level
// from the kit's style files, found as the renderer finds it.
class kit_styles {
  public:
    explicit kit_styles(const std::filesystem::path& kit) : block_(GVM_MD_STATE_SIZE / 8) {
        ctx_.view_state = block_.data();
        previous_ = gvm_sys_app_context();
        gvm_sys_set_app_context(&ctx_);
        gvm_md_init_state(&ctx_);
        FILE* symbol = std::fopen((kit / "symbol.dll").c_str(), "rb");
        FILE* render = std::fopen((kit / "render.dll").c_str(), "rb");
        loaded_ = symbol && render && gvm_md_load_style_streams(&ctx_, symbol, render) == 0;
        if (symbol) std::fclose(symbol);
        if (render) std::fclose(render);
        gvm_md_set_scale_levels(&ctx_, GVM_SCALE_LEVELS, k_scales, nullptr);
    }
    ~kit_styles() { gvm_sys_set_app_context(previous_); }
    kit_styles(const kit_styles&) = delete;
    kit_styles& operator=(const kit_styles&) = delete;
    bool loaded() const { return loaded_; }
    // A point class key's text colour and its second (background) colour.
    std::pair<uint16_t, uint16_t> text_colours(uint32_t key) {
        int32_t index = 0;
        gvm_md_point_symbol_index(&ctx_, key, &index);
        const auto* p = static_cast<const gvm_point_symbol*>(gvm_md_get_symbol(&ctx_, GVM_SYMBOL_POINT, index));
        const uint32_t* day = gvm_md_style_tables(&ctx_)->day_palette;
        const auto colour = [&](int16_t i) { return gvm_gdi_rgb_to_565(i >= 0 && i < GVM_PALETTE_SIZE ? day[i] : 0); };
        return p ? std::pair{colour(p->colour), colour(p->second_colour)} : std::pair<uint16_t, uint16_t>{};
    }
    uint16_t core(uint32_t network_kind, int32_t level) {
        const int32_t start = gvm_md_first_render_record_of_level(&ctx_, level);
        const gvm_render_record* r = gvm_md_find_render_record(
            &ctx_, start, static_cast<int32_t>(gvm_road_layer_class(1, network_kind)), level, 5);
        const gvm_line_symbol* s = r ? gvm_md_line_symbol(&ctx_, r->line_symbol) : nullptr;
        if (!s || s->colour < 0 || s->colour >= GVM_PALETTE_SIZE) return 0;
        return gvm_gdi_rgb_to_565(gvm_md_style_tables(&ctx_)->day_palette[s->colour]);
    }

  private:
    gvm_app_context ctx_{};
    std::vector<uint64_t> block_;
    gvm_app_context* previous_ = nullptr;
    bool loaded_ = false;
};

// Where a colour runs across a scan line of the map: the middle of each run.
std::vector<int> runs_of(const frame& f, uint16_t colour, bool row, int at, int from, int to) {
    std::vector<int> mids;
    int start = -1;
    for (int i = from; i <= to + 1; ++i) {
        const bool hit = i <= to && (row ? f.at(i, at) : f.at(at, i)) == colour;
        if (hit && start < 0) start = i;
        if (!hit && start >= 0) {
            mids.push_back((start + i - 1) / 2);
            start = -1;
        }
    }
    return mids;
}

class MainMapFrame : public headless_run::HeadlessRun {
  protected:
    MainMapFrame() : HeadlessRun("main-map") {}
};

TEST_F(MainMapFrame, RoadClassesInTheirOwnColoursFromTheFirstFrame) {
    // 300 m west of the ring's east side, 250 m north of the avenue.
    const mapbuild_xy centre = mapbuild_city_km(6.5 - 0.3, 0.25);
    configure({{26, std::to_string(centre.x)}, {27, std::to_string(centre.y)}});
    if (HasFatalFailure()) return;
    ASSERT_EQ(run("+2000 frame start\n+100 tap " + std::to_string(k_accept_x) + " " + std::to_string(k_accept_y) +
                  "\n+300 frame map\n+100 quit\n"),
              0);
    const frame map = shot("map");
    if (HasFailure()) return;
    kit_styles styles(dir_ / "kit");
    ASSERT_TRUE(styles.loaded());
    const uint16_t expressway = styles.core(0, k_start_level), arterial = styles.core(1, k_start_level);
    ASSERT_NE(expressway, arterial) << "the kit's styles tell the two classes apart";

    // The ring runs north-south right of the centre: in most rows of the
    // upper map one run of the expressway colour, always in the same place.
    std::vector<int> ring_x;
    for (int y = 80; y < 220; y += 4) {
        const std::vector<int> r = runs_of(map, expressway, true, y, 0, 799);
        if (r.size() == 1) ring_x.push_back(r[0]);
    }
    ASSERT_GE(ring_x.size(), 28u) << "the ring in the expressway's colour";
    std::sort(ring_x.begin(), ring_x.end());
    EXPECT_GT(ring_x.front(), 400) << "east of the centre";
    EXPECT_LE(ring_x.back() - ring_x.front(), 2) << "one straight road";

    // The avenue runs east-west below the centre: in the columns west of
    // the centre one run of the arterial colour, always in the same place.
    std::vector<int> avenue_y;
    for (int x = 20; x < 200; x += 6) {
        const std::vector<int> r = runs_of(map, arterial, false, x, 60, 479);
        if (r.size() == 1) avenue_y.push_back(r[0]);
    }
    ASSERT_GE(avenue_y.size(), 24u) << "the avenue in the arterial's colour";
    std::sort(avenue_y.begin(), avenue_y.end());
    EXPECT_GT(avenue_y.front(), 270) << "south of the centre";
    EXPECT_LE(avenue_y.back() - avenue_y.front(), 2) << "one straight road";
}

// The category a new navigator shows (its symbol code), and the fill of its
// map icon as the demo pack holds it: the most frequent opaque colour of
// the style-0 image (RGB565), 0 when the builder cannot make it.
constexpr int k_shown_category = 1210;
uint16_t map_icon_fill(int code) {
    std::vector<packbuild::manifest_entry> manifest;
    std::string error;
    if (!packbuild::parse_manifest(packbuild::demo_manifest(), &manifest, &error)) return 0;
    for (const packbuild::manifest_entry& e : manifest) {
        if (e.at != GVM_MAP_ICON_STYLE_AT[0]) continue;
        const auto name = std::find(e.names.begin(), e.names.end(), std::to_string(code));
        packbuild::image icon;
        if (name == e.names.end() || !packbuild::build_image(e, static_cast<int>(name - e.names.begin()), 5, 1,
                                                             GVM_SKIN_KIND_LANDSCAPE, "", &icon, &error))
            return 0;
        std::map<uint16_t, int> counts;
        for (size_t i = 0; i + 2 < icon.pixels.size(); i += 3)
            if (icon.pixels[i] >= GVM_ALPHA_OPAQUE) ++counts[uint16_t(icon.pixels[i + 1] | icon.pixels[i + 2] << 8)];
        const auto most = std::max_element(counts.begin(), counts.end(),
                                           [](const auto& a, const auto& b) { return a.second < b.second; });
        return most == counts.end() ? 0 : most->first;
    }
    return 0;
}

// At the city's centre the map shows its avenues' names on their plates and
// the gas stations (the category a new navigator shows) as icons: the
// labels and overlays of the map view's redraw reach the program's frame.
TEST_F(MainMapFrame, NamesAndPoisShowOnTheProgramsMap) {
    ASSERT_EQ(run("+2000 frame start\n+100 tap " + std::to_string(k_accept_x) + " " + std::to_string(k_accept_y) +
                  "\n+300 frame map\n+100 quit\n"),
              0);
    const frame map = shot("map");
    if (HasFailure()) return;
    kit_styles styles(dir_ / "kit");
    ASSERT_TRUE(styles.loaded());
    const auto [ink, plate] = styles.text_colours(GVM_POINT_KEY_ROAD_NAME);
    ASSERT_NE(ink, plate);
    // Road names: text pixels with the name's plate on both sides in the row.
    int text = 0, icons = 0;
    const uint16_t icon = map_icon_fill(k_shown_category);
    ASSERT_NE(icon, 0) << "the demo pack's icon of the shown category";
    for (int y = 60; y < 480; ++y)
        for (int x = 4; x < 796; ++x) {
            if (map.at(x, y) == icon) ++icons;
            if (map.at(x, y) != ink) continue;
            bool left = false, right = false;
            for (int d = 1; d <= 4; ++d) {
                left = left || map.at(x - d, y) == plate;
                right = right || map.at(x + d, y) == plate;
            }
            if (left && right) ++text;
        }
    EXPECT_GE(text, 20) << "road names written on their plates";
    EXPECT_GE(icons, 20) << "POI icons of the skin";
    const uint16_t arterial = styles.core(1, k_start_level);
    int avenue = 0;
    for (int x = 0; x < 800; ++x) avenue += map.at(x, 300) == arterial ? 1 : 0;
    EXPECT_GE(avenue, 3) << "the avenue north-south through the centre in its colour";
}

// navi run headless without a script (as `./setup.sh run` starts it) keeps
// the disclaimer, accepts it and writes the main map as its frame: the city
// with its avenues in their colour and their names on their plates.
TEST_F(MainMapFrame, TheDefaultHeadlessRunEndsOnTheMainMap) {
    ASSERT_EQ(run(""), 0);
    const frame disclaimer = shot("disclaimer"), map = shot("frame");
    if (HasFailure()) return;
    EXPECT_FALSE(disclaimer == map);
    kit_styles styles(dir_ / "kit");
    ASSERT_TRUE(styles.loaded());
    const uint16_t plate = styles.text_colours(GVM_POINT_KEY_ROAD_NAME).second;
    const uint16_t arterial = styles.core(1, k_start_level);
    const auto count = [&](const frame& f) {
        std::pair<int, int> n{0, 0};  // avenue pixels, name plate pixels
        for (uint16_t p : f.px) {
            n.first += p == arterial ? 1 : 0;
            n.second += p == plate ? 1 : 0;
        }
        return n;
    };
    const auto [avenue, plates] = count(map);
    EXPECT_GE(avenue, 2000) << "the avenues through the centre in their colour";
    EXPECT_GE(plates, 200) << "road names on their plates";
    EXPECT_LT(count(disclaimer).first, 100) << "the first frame is the disclaimer, not the map";
}

}  // namespace
