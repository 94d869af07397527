// The road-choice prompt: the question of each pair of candidate roads,
// the check asked only on the main map and kept while the prompt is up,
// the countdown from 10 that ends it, and a screen change that stops its
// timer without a re-route.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "device/fix/fix_handling.h"
#include "engine/base/records/app_records.h"
#include "engine/nav/positioning/positioning.h"
#include "hmi/screens/map/extras/map_extras.h"
#include "hmi/screens/map/extras/road_choice.h"
#include "hmi/toolkit/app_context.h"

namespace {

struct road {
    const char16_t* name;
    uint8_t road_class;  // 0 an expressway
    uint8_t link_kind;   // 6 a side road
    uint8_t link_form;   // 3 an elevated road
};

// The candidate list as positioning fills it: the first attribute byte the
// link kind (bits 12-15 of the packed attribute word), the second the road
// class (bits 0-3), the fourth the link form (bits 8-11).
gvm_loc_road_choice_list pair(road a, road b) {
    gvm_loc_road_choice_list l{};
    const road both[2] = {a, b};
    for (int i = 0; i < 2; ++i) {
        gvm_loc_road_choice& e = l.entries[i];
        std::memcpy(e.name, both[i].name, 2 * std::char_traits<char16_t>::length(both[i].name));
        e.kind = both[i].link_kind;
        e.road_class = both[i].road_class;
        e.attribute_b = both[i].link_form;
        e.link = static_cast<uint32_t>(10 + i);
        e.index = static_cast<uint16_t>(i);
    }
    l.count = 2;
    return l;
}

TEST(RoadChoice, TheQuestionOfEachPair) {
    struct row {
        const char* what;
        road a, b;
        const char16_t* question;  // null: none
        int swapped;
    };
    const road main_road{u"人民路", 2, 1, 0}, side{u"人民辅路", 2, 6, 0};
    const row rows[] = {
        {"same name and kind", main_road, {u"人民路", 0, 1, 3}, nullptr, 0},
        {"a named side road first", side, main_road, u"您是否在辅道上?", 0},
        {"unnamed, then a named side road", {u"", 2, 1, 0}, side, u"您是否在辅道上?", 1},
        {"the main road beside its side road", main_road, {u"人民路", 2, 6, 0}, u"您是否在主道上?", 0},
        {"an expressway", {u"绕城高速", 0, 1, 0}, main_road, u"您是否在高速路上?", 0},
        {"an elevated road", {u"高架路", 2, 1, 3}, main_road, u"您是否在高架路上?", 0},
        {"a plain pair", main_road, {u"解放路", 2, 2, 0}, nullptr, 0},
        {"both unnamed, the second elevated", {u"", 2, 1, 0}, {u"", 2, 2, 3}, u"您是否在高架路上?", 1},
        {"both unnamed, the first elevated", {u"", 2, 1, 3}, {u"", 2, 2, 0}, u"您是否在高架路上?", 0},
        {"both unnamed, neither elevated", {u"", 2, 1, 0}, {u"", 2, 2, 0}, nullptr, 0},
    };
    for (const row& r : rows) {
        int swapped = -1;
        const char16_t* q = gvm_hmi_road_choice_question(pair(r.a, r.b), &swapped);
        EXPECT_EQ(std::u16string(q ? q : u""), std::u16string(r.question ? r.question : u"")) << r.what;
        EXPECT_EQ(swapped, r.swapped) << r.what;
    }
    gvm_loc_road_choice_list one = pair(side, main_road);
    one.count = 1;
    EXPECT_EQ(gvm_hmi_road_choice_question(one, nullptr), nullptr) << "a single candidate";
}

// A name filling its whole field compares within the field.
TEST(RoadChoice, NamesFillingTheirFields) {
    gvm_loc_road_choice_list l = pair({u"", 2, 1, 0}, {u"", 2, 1, 0});
    for (int i = 0; i < 2; ++i)
        for (char16_t& c : l.entries[i].name) c = u'路';
    EXPECT_EQ(gvm_hmi_road_choice_question(l, nullptr), nullptr);
}

class RoadChoicePrompt : public ::testing::Test {
  protected:
    std::unique_ptr<gvm_app_context> ctx = std::make_unique<gvm_app_context>();
    std::unique_ptr<gvm_settings> settings = std::make_unique<gvm_settings>();
    std::unique_ptr<gvm_nav_state> nav = std::make_unique<gvm_nav_state>();
    gvm_app_context* before = nullptr;

    void SetUp() override {
        before = gvm_hmi_get_app_context();
        ctx->settings = settings.get();
        ctx->nav = nav.get();
        ctx->car = &nav->car;
        gvm_hmi_set_app_context(ctx.get());
        gvm_hmi_reset_road_choice();
    }
    void TearDown() override {
        gvm_hmi_reset_road_choice();
        gvm_hmi_set_current_screen(GVM_SCREEN_MAIN_MAP);
        gvm_hmi_set_app_context(before);
    }
    static void tick() { gvm_hmi_road_choice_tick(nullptr, 0, GVM_SCREEN_ROAD_CHOICE, 0); }
};

TEST_F(RoadChoicePrompt, AskedOnlyOnTheMainMap) {
    gvm_hmi_set_current_screen(GVM_SCREEN_MAIN_MENU);
    EXPECT_EQ(gvm_hmi_check_road_choice(), 0);
    // No candidates at the car: the re-route runs at once.
    gvm_hmi_set_current_screen(GVM_SCREEN_MAIN_MAP);
    EXPECT_EQ(gvm_hmi_check_road_choice(), 0);
}

TEST_F(RoadChoicePrompt, TheCountdownEndsInTheReroute) {
    gvm_hmi_set_current_screen(GVM_SCREEN_ROAD_CHOICE);
    gvm_hmi_road_choice_enter_from(GVM_SCREEN_MAIN_MAP, 1);
    EXPECT_EQ(gvm_hmi_road_choice_view().countdown, 10);
    EXPECT_EQ(gvm_hmi_road_choice_view().swapped, 1);
    for (int i = 9; i >= 0; --i) {
        tick();
        EXPECT_EQ(gvm_hmi_road_choice_view().countdown, i);
        EXPECT_EQ(gvm_hmi_get_current_screen(), GVM_SCREEN_ROAD_CHOICE);
    }
    tick();
    EXPECT_EQ(gvm_hmi_get_current_screen(), GVM_SCREEN_MAIN_MAP) << "back to the caller at 0";
    EXPECT_EQ(gvm_hmi_road_choice_view().shown, 0);
}

TEST_F(RoadChoicePrompt, AnotherScreenStopsTheTimerWithoutAReroute) {
    gvm_hmi_set_current_screen(GVM_SCREEN_ROAD_CHOICE);
    gvm_hmi_road_choice_enter_from(GVM_SCREEN_MAIN_MAP, 0);
    tick();
    EXPECT_EQ(gvm_hmi_road_choice_view().countdown, 9);
    gvm_hmi_set_current_screen(GVM_SCREEN_MAIN_MENU);
    const uint32_t reroutes = gvm_gps_handler().reroutes;
    tick();
    EXPECT_EQ(gvm_hmi_road_choice_view().countdown, 9);
    EXPECT_EQ(gvm_gps_handler().reroutes, reroutes);
    EXPECT_EQ(gvm_hmi_get_current_screen(), GVM_SCREEN_MAIN_MENU);
}

}  // namespace
