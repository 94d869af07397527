// The junction panel over a guidance double: the header's name by mode and
// facility kind, the bracket part of a sign name, the approach bar's
// segments and its restart on a new junction, the distance text, the
// trail's bounds and the photograph's buffer on the 400 x 234 display.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

#include "engine/base/raster/surface.h"
#include "engine/base/text/text_encoding.h"
#include "engine/nav/guidance.h"
#include "engine/nav/guidance/guidance_queries.h"
#include "engine/nav/guidance/guidance_state.h"
#include "engine/nav/guidance/map_text.h"
#include "engine/render/junction/image_sets.h"
#include "hmi/layout/layout.h"
#include "hmi/screens/map/map_parts.h"
#include "hmi/screens/map/map_screens.h"
#include "hmi/screens/map/panels/junction_panel.h"
#include "hmi/screens/map/panels/panel_maneuvers.h"
#include "hmi/toolkit/jpeg/jpeg_decoder.h"
#include "hmi/toolkit/jpeg/jpeg_thread.h"
#include "hmi/toolkit/screens/screens.h"
#include "hmi/toolkit/skins/skin_loaders.h"
#include "tests/engine/nav/guidance/guidance_fixture.h"
#include "tests/hmi/screens/map/guidance_double.h"
#include "tools/mapbuild/lib/pictures/picture_fixtures.h"

namespace {

std::string jp_utf8(const char16_t* s) {
    char out[512] = {};
    gvm_sys_utf16_to_utf8(s, sizeof out, out);
    return out;
}

template <size_t N>
void put_field(uint8_t (&field)[N], const std::u16string& text) {
    std::memset(field, 0, N);
    std::memcpy(field, text.data(), std::min(N, text.size() * 2));
}

gvm_rg_maneuver_summary summary_of(uint32_t type, uint32_t sub, const std::u16string& sign) {
    gvm_rg_maneuver_summary m{};
    m.type = type;
    m.sub_type = sub;
    put_field(m.text, sign);
    return m;
}

class JunctionPanel : public GuidanceDouble {
  protected:
    void SetUp() override {
        GuidanceDouble::SetUp();
        gvm_rg_set_map_text_encoding(0);
        gvm_hmi_reset_junction_panel();
        gvm_hmi_set_current_screen(GVM_SCREEN_MAIN_MAP);
    }
    void TearDown() override {
        gvm_hmi_set_current_screen(GVM_SCREEN_NONE);
        gvm_hmi_reset_junction_panel();
        gvm_rg_set_map_text_encoding(-1);
        GuidanceDouble::TearDown();
    }
    void next_at(int32_t distance, uint32_t type = 1, uint32_t sub = 0) {
        gvm_rg_maneuver& m = st().slots[0];
        m = {};
        m.head.type = type;
        m.head.sub_type = sub;
        m.head.active = 1;
        m.head.distance = distance;
        st().found_count = st().valid_count = 1;
    }
};

TEST(JunctionPanelText, SignBracketText) {
    const struct {
        std::u16string in, out;
    } cases[] = {
        {u"北京(上海,天津)", u"上海;天津"},     // the bracket part, its commas as ';'
        {u"北京", u"北京"},                     // no bracket: as it stands
        {u"(甲)(乙)", u"甲"},                   // up to the first ')'
        {u"甲(乙(丙)", u"丙"},                  // from the last '(' before it
        {u"a,b)c", u"a;b"},                     // a ')' alone: what stands before it
        {u"x(y,z", u"y;z"},                     // a '(' without its ')': to the end
        {u"()", u""},
    };
    for (const auto& c : cases) {
        char16_t text[64] = {};
        std::copy(c.in.begin(), c.in.end(), text);
        gvm_hmi_sign_bracket_text(text, 64);
        EXPECT_EQ(jp_utf8(text), jp_utf8(c.out.c_str())) << jp_utf8(c.in.c_str());
    }
    // A text without its terminator is cut within the buffer: its last
    // unit gives way to the terminator.
    char16_t full[4] = {u'a', u'(', u'b', u'c'};
    gvm_hmi_sign_bracket_text(full, 4);
    EXPECT_EQ(jp_utf8(full), "b");
}

TEST(JunctionPanelText, HeaderNameByModeAndKind) {
    const struct {
        int mode;
        uint32_t type, sub;
        std::u16string sign;
        bool bridge;
        std::u16string name;
    } cases[] = {
        {1, 10, 4, u"", false, u"收费站"},         // a toll station without sign text
        {1, 10, 4, u"西站", false, u"西站"},
        {2, 10, 4, u"", false, u""},               // the toll station's name only over its picture
        {1, 6, 0, u"", false, u"服务区"},          // service area, every mode
        {2, 6, 0, u"", false, u"服务区"},
        {4, 6, 0, u"东湖", false, u"东湖"},
        {1, 6, 1, u"", false, u"服务区"},
        {2, 6, 1, u"", false, u""},                // sub-type 1 only in mode 1
        {1, 3, 0, u"", false, u"隧道"},
        {2, 3, 0, u"", false, u""},
        {1, 8, 1, u"", true, u"大桥"},
        {4, 8, 1, u"", true, u"大桥"},
        {1, 1, 0, u"", false, u""},
    };
    for (const auto& c : cases) {
        const gvm_rg_maneuver_summary m = summary_of(c.type, c.sub, c.sign);
        char16_t name[64] = {u'?'};
        gvm_hmi_junction_header_name(c.mode, gvm_hmi_facility_kind_of(m), m, c.bridge, name, 64);
        EXPECT_EQ(jp_utf8(name), jp_utf8(c.name.c_str())) << "mode " << c.mode << " type " << c.type << "/" << c.sub;
    }
}

TEST(JunctionPanelText, DistanceText) {
    const struct {
        int32_t distance;
        int large;
        const char* text;
    } cases[] = {{420, 0, "420m"}, {-5, 0, "0m"}, {12, 1, "1.2km"}, {123, 1, "12.3km"}, {9999, 1, "999.9km"}};
    for (const auto& c : cases) {
        char16_t text[32];
        gvm_hmi_panel_distance_text(c.distance, c.large ? u"km" : u"m", c.large, text, 32);
        EXPECT_EQ(jp_utf8(text), c.text);
    }
}

TEST(JunctionPanelText, ApproachSegments) {
    const struct {
        int32_t start;
        double distance;
        int large;
        int32_t segments;
    } cases[] = {
        {800, 800, 0, 0},     // the approach starts empty
        {800, 400, 0, 12},    // halfway: 50 of 100 pixels, 12 segments of 4
        {800, 0, 0, 25},      // at the junction: full
        {800, -20, 0, 25},    // past it: held at full
        {800, 900, 0, 0},     // farther than the start: empty
        {800, 797, 0, 0},     // less than a pixel: nothing
        {0, 0, 0, 0},         // no start: nothing
        {2000, 1.0, 1, 12},   // 1.0 km of 2000 m
    };
    for (const auto& c : cases)
        EXPECT_EQ(gvm_hmi_approach_segments(c.start, c.distance, c.large, 100, 4), c.segments)
            << c.start << " " << c.distance;
}

TEST_F(JunctionPanel, ApproachRestartsOnANewJunction) {
    gvm_junction_panel_state& s = gvm_hmi_junction_panel_state();
    next_at(800);
    gvm_hmi_draw_junction_header(1, 0);
    EXPECT_EQ(s.start, 800);
    next_at(500);
    gvm_hmi_draw_junction_header(1, 0);
    EXPECT_EQ(s.start, 800);
    EXPECT_EQ(s.previous, 500);
    // The distance grew: the next junction, its bar empty again.
    next_at(1500);
    gvm_hmi_draw_junction_header(1, 0);
    EXPECT_EQ(s.start, 1500);
    EXPECT_EQ(gvm_hmi_approach_segments(s.start, 1.5, 1, 100, 4), 0);
}

// A demonstration drive that starts again (request 2025) forgets the
// junction the header counted down to: a nearer junction starts a new bar.
TEST_F(JunctionPanel, DriveRestartForgetsTheFacilityInView) {
    gvm_junction_panel_state& s = gvm_hmi_junction_panel_state();
    next_at(600);
    gvm_hmi_draw_junction_header(1, 0);
    next_at(400);
    gvm_hmi_draw_junction_header(1, 0);
    s.photo_id = 12;
    s.view_frames = 9;
    gvm_hmi_facility_list_shown() = 1;
    gvm_hmi_reset_facility_focus();
    EXPECT_EQ(s.view_frames, 0u);
    EXPECT_EQ(gvm_hmi_facility_list_shown(), 0);
    EXPECT_EQ(gvm_hmi_junction_trail().last, 65535);
    EXPECT_EQ(s.photo_id, 12) << "the decoded picture is still the one named";
    next_at(300);
    gvm_hmi_draw_junction_header(1, 0);
    EXPECT_EQ(s.start, 300) << "without the reset the bar would go on from 600";
    EXPECT_EQ(gvm_hmi_approach_segments(s.start, 300, 0, 100, 4), 0);
}

TEST_F(JunctionPanel, NoRouteNoPanel) {
    route.present = 0;
    gvm_hmi_junction_panel_width() = 99;
    int approach = 7;
    EXPECT_EQ(gvm_hmi_prepare_junction_panel(&approach), 0);
    EXPECT_EQ(approach, 0);
    EXPECT_EQ(gvm_hmi_junction_panel_width(), 0);
    // Drawing disabled: no panel, width 0.
    gvm_hmi_junction_panel_width() = 99;
    EXPECT_EQ(gvm_hmi_draw_junction_panel(0, 0, 0, 0), 0);
    EXPECT_EQ(gvm_hmi_junction_panel_width(), 0);
}

TEST_F(JunctionPanel, TrailHoldsAtMost101Positions) {
    gvm_junction_trail& t = gvm_hmi_junction_trail();
    gvm_hmi_clear_junction_trail();
    EXPECT_EQ(t.last, 65535);
    static_assert(GVM_JUNCTION_TRAIL_POINTS == 101);
    // Without guidance's incoming road nothing is stored.
    const int32_t rect[4] = {0, 0, 100, 100};
    EXPECT_EQ(gvm_hmi_draw_junction_trail(rect), 0);
    EXPECT_EQ(t.last, 65535);
}

// A toll station whose node has no name, built into a map and guided over:
// guidance presents it as a toll station (type 10, sub-type 4) without
// sign text, and the panel's header names it "收费站".
TEST(JunctionPanelData, ATollStationWithoutSignTextIsNamedTollStation) {
    using guidance_test::ray;
    const guidance_test::cell_grid cells;
    const mapbuild_xy o = cells.centre(2, 2);
    const mapbuild_xy w = ray(o, 180, 1200), t = ray(o, 180, 600), e = ray(o, 0, 600);
    mapbuild_junction_kit kit;
    mapbuild_road main = guidance_test::street({w, t, e}, u"京港澳高速", MAPBUILD_LINK_MAIN | MAPBUILD_LINK_CLASS3);
    main.kind = main.road_class = 0;
    main.speed = 100;
    main.oneway = 1;
    kit.roads.push_back(main);
    // The toll office's short road makes the toll station a node; the node
    // carries no text.
    kit.roads.push_back(guidance_test::street({t, ray(t, 270, 100)}, u"", MAPBUILD_LINK_MAIN));
    kit.options.node_kinds.push_back({t, MAPBUILD_NODE_SPECIAL, u""});
    mapbuild_kit_junction j;
    j.name = "toll-without-sign";
    j.at = t;
    j.path = {w, t, e};
    kit.junctions.push_back(j);
    const guidance_test::network_set set("JunctionPanelTollWithoutSign", kit.roads, kit.options);
    guidance_test::route_context rc;
    ASSERT_TRUE(rc.load(mapbuild_kit_route(kit, kit.junctions[0], set.net())));
    ASSERT_EQ(gvm_rg_init(rc.ctx()), 0);
    ASSERT_EQ(gvm_rg_restart(rc.ctx()), 0);
    gvm_rg_maneuver_summary toll{};
    bool found = false;
    for (int32_t i = 0; i < gvm_rg_get_maneuver_count(rc.ctx()) && !found; ++i)
        found = gvm_rg_get_maneuver(rc.ctx(), i, &toll) == 0 && toll.type == GVM_RG_TYPE_FORK &&
                gvm_hmi_summary_sub_type(toll) == 4;
    ASSERT_TRUE(found) << "the toll station is a maneuver";
    EXPECT_EQ(toll.text[0] | toll.text[1], 0) << "no sign text";
    ASSERT_EQ(gvm_hmi_facility_kind_of(toll), 3);
    char16_t header[64] = {};
    gvm_hmi_junction_header_name(1, 3, toll, false, header, std::size(header));
    EXPECT_EQ(jp_utf8(header), "收费站");
}

// A junction photograph as wide as the 800 x 480 display, ahead of the
// car at a compound junction, by the size of its file: one of 600000 bytes
// is never handed to the decoder and no frame waits for it or shows half of
// it (no panel: the map stands); the same picture in 300000 bytes is
// decoded on the decoder's thread and then covers the whole screen.
class JunctionPhoto : public JunctionPanel {
  protected:
    static constexpr int k_w = 800, k_h = 480, k_backup_slot = 1;
    void SetUp() override {
        JunctionPanel::SetUp();
        auto& D = gvm_hmi_layout_set().DisplayLayout;
        display_was = D;
        D.width = k_w;
        D.height = k_h;
        gvm_gdi_set_surface_layout("2110");
        ASSERT_NE(gvm_gdi_create_surfaces(k_w, k_h), nullptr);
        ctx->screen_width = k_w;
        ctx->screen_height = k_h;
        ctx->backup_slot = k_backup_slot;
        gvm_hmi_set_resolution_class(5);
        input.assign(GVM_JPEG_INPUT_SIZE, 0);
        ASSERT_EQ(gvm_hmi_create_jpeg_events(), 1);
        gvm_hmi_set_jpeg_buffers(input.data(), k_backup_slot);
        gvm_hmi_set_photo_decode_state(GVM_PHOTO_IDLE);
        gvm_hmi_start_jpeg_thread();
        nav->car.flags = (2u << GVM_CAR_PHASE_SHIFT) | (1u << GVM_CAR_MATCH_CLASS_SHIFT);  // matched on the route
    }
    void TearDown() override {
        gvm_hmi_stop_jpeg_thread();
        gvm_hmi_close_jpeg_events();
        gvm_gdi_free_surfaces();
        gvm_hmi_layout_set().DisplayLayout = display_was;
        JunctionPanel::TearDown();
    }
    // The picture fixture's junction 1 (record 1: backgrounds 1 by day and
    // 2 by night) with photographs of `bytes`, and a road of 500 m for
    // guidance's ring to stand on, opened as the map.
    std::unique_ptr<blocks_test::blocks_set> open_map(const std::string& name, size_t bytes) {
        mapbuild_picture_fixture f = mapbuild_make_picture_fixture();
        f.pictures[0] = mapbuild_sized_photo(k_w, k_h, bytes, 1);
        f.pictures[1] = mapbuild_sized_photo(k_w, k_h, bytes, 2);
        EXPECT_EQ(f.pictures[0].data.size(), bytes);
        mapbuild_refresh_picture_fixture(f);
        const guidance_test::cell_grid cells;
        const mapbuild_xy a = cells.centre(1, 1);
        const std::vector<mapbuild_road> roads = {
            guidance_test::street({a, guidance_test::ray(a, 0, 500)}, u"甲路", MAPBUILD_LINK_MAIN)};
        const mapbuild_road_network net = mapbuild_build_road_network(roads, {});
        EXPECT_TRUE(net.error.empty()) << net.error;
        f.model.classes[1].parcels.clear();
        std::string error;
        EXPECT_EQ(mapbuild_add_road_network(roads, net, &f.model, &error), 0) << error;
        auto set = std::make_unique<blocks_test::blocks_set>(name, f.model, 4u << 20);
        EXPECT_EQ(gvm_md_open_image_file(k_w, k_h), 0u);
        // The compound maneuver 100 m ahead with the picture's reference,
        // its first junction on the ring's link of an expressway.
        gvm_rg_state& g = st();
        g.found_count = g.valid_count = 1;
        gvm_rg_maneuver& m = g.slots[0];
        m = {};
        m.head.type = GVM_RG_TYPE_SPECIAL;
        m.head.sub_type = 1;
        m.head.active = 1;
        m.head.on_ring = 1;
        m.head.distance = 100;
        m.compound_first_index = 0;
        m.picture_parcel = f.parcel;
        m.picture_node = 1;
        m.picture_road_id = 101;
        g.ring.front = 0;
        g.ring.live_count = 1;
        g.ring.entries[0] = {net.parcels[0].parcel, 1u, (100u << 24) | (500u << 5), 1u << 12};
        gvm_hmi_reset_junction_panel();
        gvm_hmi_forget_jpeg_photo();
        return set;
    }
    gvm_layout_set::DisplayLayout_fields display_was{};
    std::vector<uint8_t> input;
};

TEST_F(JunctionPhoto, OneOf600000BytesNeverReachesTheDecoder) {
    const auto set = open_map("photo_600000", 600000);
    ASSERT_EQ(gvm_rg_get_junction_view_mode(ctx.get()), GVM_RG_VIEW_COMPOUND);
    for (int frame = 0; frame < 5; ++frame) {
        int approach = 0;
        EXPECT_EQ(gvm_hmi_prepare_junction_panel(&approach), 0) << frame;
        EXPECT_EQ(gvm_hmi_junction_panel_width(), 0) << frame;
        EXPECT_EQ(gvm_hmi_photo_decode_state(), GVM_PHOTO_IDLE) << "never handed over";
        EXPECT_FALSE(gvm_hmi_jpeg_decoded());
    }
}

TEST_F(JunctionPhoto, TheSamePictureIn300000BytesCoversTheScreenOnceDecoded) {
    const auto set = open_map("photo_300000", 300000);
    ASSERT_EQ(gvm_rg_get_junction_view_mode(ctx.get()), GVM_RG_VIEW_COMPOUND);
    int approach = 0, shown = 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!shown && std::chrono::steady_clock::now() < until) {
        shown = gvm_hmi_prepare_junction_panel(&approach);
        EXPECT_NE(gvm_hmi_photo_decode_state(), GVM_PHOTO_IDLE) << "handed over";
        if (!shown) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(shown, 1) << gvm_hmi_jpeg_error();
    EXPECT_EQ(gvm_hmi_junction_panel_width(), k_w);
}

TEST(JunctionPanelPhoto, BufferIsTheDisplaysCapacity) {
    auto& D = gvm_hmi_layout_set().DisplayLayout;
    const auto was = D;
    const struct {
        int16_t width, height;
        size_t bytes;
    } cases[] = {{400, 234, 192000}, {800, 480, 768000}, {480, 272, 261120}, {0, 0, 0}};
    for (const auto& c : cases) {
        D.width = c.width;
        D.height = c.height;
        // 400 x 234 shows 400 x 240 photographs: its buffer holds their
        // 192000 bytes (not 400 x 234 x 2 = 187200).
        EXPECT_EQ(gvm_hmi_junction_photo_capacity(), c.bytes) << c.width << "x" << c.height;
    }
    D = was;
}

}  // namespace
