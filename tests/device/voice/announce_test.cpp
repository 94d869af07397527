// The announcements of the user interface against a recording customer
// library and speech kit: the camera alert's rules as one table, what
// gates the builder guidance calls, the traffic status sentences, the
// nearby user point alert (reach, forgetting, route end points, categories),
// the map texts kept while a more important prompt plays, and the start-up
// sound.
#include <algorithm>
#include <string>
#include <vector>

#include "device/voice/announcements.h"
#include "engine/base/app_context.h"
#include "engine/base/byte_order.h"
#include "engine/base/records/app_records.h"
#include "engine/nav/route/route_state.h"
#include "engine/render/route_hooks.h"
#include "tools/text_utf8.h"
#include "voice_fixture.h"

namespace {

using namespace voice_test;

// Items as words: a phrase id, a text in quotes, a file by its name.
std::string an_words(const gvm_prompt_item* items, int32_t n) {
    std::string out;
    for (int32_t i = 0; i < n; ++i) {
        if (!out.empty()) out += ' ';
        const gvm_prompt_item& it = items[i];
        if (it.kind == GVM_PROMPT_FILE) {
            const std::string path = reinterpret_cast<const char*>(it.value);
            out += path.substr(path.rfind('\\') + 1);
        } else if (const char16_t* t = gvm_prompt_item_text(it)) {
            out += "'" + gvm_tool_utf8(t) + "'";
        } else {
            out += std::to_string(it.value);
        }
    }
    return out;
}

// A pack of 247 phrases: phrase i says "p<i>" and has a short clip.
voicebuild::pack an_spoken_pack() {
    voicebuild::pack p;
    p.dialects.resize(1);
    for (int i = 0; i < GVM_SND_PHRASE_COUNT; ++i) {
        std::u16string text = u"p";
        for (char c : std::to_string(i)) text += static_cast<char16_t>(c);
        p.dialects[0].phrases.push_back({0, text, voicebuild::test_clip(320)});
    }
    return p;
}

// One address-book point (216 bytes).
struct an_point {
    int32_t x, y;
    uint16_t category;
    std::u16string name = u"", second = u"";
};
std::vector<uint8_t> an_records(const std::vector<an_point>& points) {
    std::vector<uint8_t> out(points.size() * 216, 0);
    for (size_t i = 0; i < points.size(); ++i) {
        uint8_t* r = out.data() + i * 216;
        gvm_put_u32(r, static_cast<uint32_t>(points[i].x));
        gvm_put_u32(r + 4, static_cast<uint32_t>(points[i].y));
        for (size_t k = 0; k < points[i].name.size() && k < 20; ++k) gvm_put_u16(r + 8 + 2 * k, points[i].name[k]);
        gvm_put_u16(r + 52, points[i].category);
        for (size_t k = 0; k < points[i].second.size() && k < 20; ++k)
            gvm_put_u16(r + 176 + 2 * k, points[i].second[k]);
    }
    return out;
}
std::vector<uint8_t> an_book;
int an_user_points(const uint8_t** records) {
    *records = an_book.empty() ? nullptr : an_book.data();
    return static_cast<int>(an_book.size() / 216);
}
// Categories 0..16 of the sound table; category c sounds phrase 200 + c,
// category 0 is silent.
int32_t an_sound(uint32_t category) {
    return category == 0 || category > 16 ? -1 : 200 + static_cast<int32_t>(category);
}
int an_reduced = 0;
int an_reduced_mode() { return an_reduced; }

class Announce : public Voice {
  protected:
    void SetUp() override {
        Voice::SetUp();
        gvm_snd_reset_announcements();
        write_pack(an_spoken_pack());
        ASSERT_EQ(gvm_snd_load_phrase_index(nullptr, 1), 1);
        route_block.assign(GVM_RP_STATE_SIZE / 8 + 1, 0);
        ctx.car = &car;
        ctx.route_state = route_block.data();
        gvm_sys_set_app_context(&ctx);
        an_book.clear();
        an_reduced = 0;
        gvm_snd_hooks h = gvm_snd_get_hooks();
        h.user_point_alert = &alert;
        h.user_point_alert_distance = &range;
        h.camera_alert = &camera_switch;
        h.user_points = an_user_points;
        h.user_point_sound = an_sound;
        h.reduced_mode = an_reduced_mode;
        gvm_snd_set_hooks(h);
    }
    void TearDown() override {
        gvm_sys_set_app_context(nullptr);
        gvm_snd_reset_announcements();
        Voice::TearDown();
    }
    void route_between(int32_t sx, int32_t sy, int32_t ex, int32_t ey) {
        gvm_rp_state& st = *gvm_rp_state_of(&ctx);
        st.view.present = 1;
        st.view.header.leg_count = 2;
        st.view.header.legs[0].request_start_x = sx;
        st.view.header.legs[0].request_start_y = sy;
        st.view.header.legs[1].request_end_x = ex;
        st.view.header.legs[1].request_end_y = ey;
    }
    // Sounds handed over since the last look.
    size_t played() {
        const size_t n = g_rec.sounds.size() - seen;
        seen = g_rec.sounds.size();
        return n;
    }

    gvm_car_state car{};
    gvm_app_context ctx{};
    std::vector<uint64_t> route_block;
    uint8_t alert = 1;
    int16_t range = 10;  // reach 330, forgotten from 660
    uint16_t camera_switch = 1;
    size_t seen = 0;
};

TEST_F(Announce, CameraRulesGiveTheSentenceAndTheLimitOfItsBand) {
    struct row {
        uint32_t kind;
        int32_t limit;
        int32_t stage;
        uint16_t a, b;
        bool matched, tts;
        const char* items;
    };
    constexpr bool M = true, U = false, S = true, R = false;
    const row rows[] = {
        // Kinds 1 to 9: their phrase, the band's phrase (recorded) or the
        // limit text (spoken).
        {1, 80, 0, 1, 0, M, R, "203 212"},
        {2, 80, 0, 1, 0, M, R, "207 212"},
        {3, 100, 0, 1, 0, M, R, "205 213"},
        {9, 165, 0, 1, 0, M, R, "203 218"},
        {1, 80, 0, 1, 0, M, S, "'p203' ',限速八十公里'"},
        {5, 120, 0, 1, 0, U, S, "'p203' ',限速一百二十公里'"},
        // Kinds 10 to 99: a file of the kind and of the band, or the
        // sentence; 12 and 13 (spoken: 12 and up) without a limit.
        {11, 80, 0, 1, 0, M, R, "T11.wav S080.wav"},
        {11, 80, 0, 1, 0, M, S, "'前方有固定测速照相' ',限速八十公里'"},
        {10, 90, 0, 1, 0, U, S, "'前方有闯红灯照相' ',限速九十公里'"},
        {10, 50, 0, 1, 0, U, R, "T10.wav S050.wav"},
        {12, 80, 0, 1, 0, M, R, "T12.wav"},
        {12, 80, 0, 1, 0, M, S, "'前方有监控,请遵守交通规则'"},
        {13, 60, 0, 1, 0, M, R, "T13.wav"},
        {13, 60, 0, 1, 0, M, S, "'前方有雷达测速照相,请小心驾驶'"},
        {14, 80, 0, 1, 0, M, R, "T14.wav S080.wav"},
        {14, 80, 0, 1, 0, M, S, "'前方有监控,请遵守交通规则'"},
        {99, 120, 0, 1, 0, M, R, "T99.wav S120.wav"},
        {100, 80, 0, 1, 0, M, R, ""},
        {0, 80, 0, 1, 0, M, R, ""},
        // Limits: 1..39 silence kinds below 12; 40..169 have a band.
        {1, 30, 0, 1, 0, U, R, ""},
        {1, 39, 0, 1, 0, U, R, ""},
        {12, 30, 0, 1, 0, U, R, "T12.wav"},
        {1, 0, 0, 1, 0, U, R, "203"},
        {1, 40, 0, 1, 0, U, R, "203 208"},
        {1, 169, 0, 1, 0, U, R, "203 218"},
        {1, 170, 0, 1, 0, U, R, "203"},
        {10, 91, 0, 1, 0, U, R, ""},
        // Without attribute A the bands 40 to 69 silence the whole alert.
        {1, 60, 0, 0, 0, U, R, ""},
        {1, 60, 0, 0, 0, M, S, ""},
        {1, 40, 0, 0, 0, U, R, ""},
        {1, 70, 0, 0, 0, U, R, "203 211"},
        {12, 60, 0, 0, 0, U, R, "T12.wav"},
        // Matched to a road with A and B = 3: low limits and kind 10 say
        // nothing; with A = 0 also kind 11 at 40..60.
        {10, 50, 0, 1, 3, M, R, ""},
        {10, 50, 0, 1, 3, U, R, "T10.wav S050.wav"},
        {12, 25, 0, 1, 3, M, R, ""},
        {12, 25, 0, 1, 3, U, R, "T12.wav"},
        {12, 25, 0, 0, 0, M, R, ""},
        {1, 100, 0, 1, 3, M, R, "203 213"},
        {10, 80, 0, 0, 0, M, R, ""},
        {10, 80, 0, 0, 0, U, R, "T10.wav S080.wav"},
        {11, 60, 0, 0, 0, M, S, ""},
        {11, 70, 0, 0, 0, M, S, "'前方有固定测速照相' ',限速七十公里'"},
        // Stages: the final stage says nothing, the late one the tone.
        {11, 80, 1, 1, 0, M, R, ""},
        {11, 80, 1, 1, 0, M, S, ""},
        {11, 80, 2, 1, 0, M, R, "FEDOG.wav"},
        {11, 80, 2, 1, 0, M, S, "FEDOG.wav"},
        {10, 95, 2, 1, 0, M, R, ""},
        {11, 80, 3, 1, 0, M, R, ""},
        {11, 80, -1, 1, 0, M, R, ""},
    };
    for (const row& r : rows) {
        gvm_prompt_item items[4] = {};
        tts_voice = r.tts ? 1 : 0;  // phrases resolve by the selected voice
        const gvm_snd_camera_road road{r.a, r.b, r.matched};
        const int32_t n = gvm_snd_camera_items(r.kind, r.limit, r.stage, road, r.tts, "\\Storage Card", items, 4);
        EXPECT_EQ(an_words(items, n), r.items)
            << "kind " << r.kind << " limit " << r.limit << " stage " << r.stage << " A " << r.a << " B " << r.b
            << (r.matched ? " matched" : "") << (r.tts ? " spoken" : " recorded");
    }
}

TEST_F(Announce, CameraFilesAreInTheDataFoldersVoiceFolderAndAPathThatDoesNotFitIsLeftOut) {
    gvm_prompt_item items[2] = {};
    const gvm_snd_camera_road road{1, 0, true};
    ASSERT_EQ(gvm_snd_camera_items(11, 80, 0, road, false, "\\Storage Card", items, 2), 2);
    EXPECT_STREQ(reinterpret_cast<const char*>(items[0].value), "\\Storage Card\\Voice\\T11.wav");
    EXPECT_STREQ(reinterpret_cast<const char*>(items[1].value), "\\Storage Card\\Voice\\S080.wav");
    // 241 characters leave room for "\Voice\T11.wav" but not for "\Voice\S080.wav".
    const std::string folder(241, 'f');
    EXPECT_EQ(an_words(items, gvm_snd_camera_items(11, 80, 0, road, false, folder.c_str(), items, 2)), "T11.wav");
    const std::string longer(242, 'f');
    EXPECT_EQ(gvm_snd_camera_items(11, 80, 0, road, false, longer.c_str(), items, 2), 0);
    EXPECT_EQ(gvm_snd_camera_items(11, 80, 2, road, false, std::string(300, 'f').c_str(), items, 2), 0);
    // One place: the limit waits for room.
    EXPECT_EQ(an_words(items, gvm_snd_camera_items(11, 80, 0, road, false, "\\Storage Card", items, 1)), "T11.wav");
}

TEST_F(Announce, TheBuilderGuidanceCallsNeedsTheSwitchARecordAndTheFullMapView) {
    gvm_point_object camera{};
    camera.kind = 11;
    camera.value = 80;
    gvm_prompt_item items[4] = {};
    // No map: the car's link reads as 65535 (attribute A set), not matched.
    EXPECT_EQ(an_words(items, gvm_snd_build_camera_alert(&camera, 0, items, 4)), "T11.wav S080.wav");
    tts_voice = 1;
    EXPECT_EQ(an_words(items, gvm_snd_build_camera_alert(&camera, 0, items, 4)),
              "'前方有固定测速照相' ',限速八十公里'");
    EXPECT_EQ(gvm_snd_build_camera_alert(nullptr, 0, items, 4), 0);
    EXPECT_EQ(gvm_snd_build_camera_alert(&camera, 5, items, 4), 0);
    camera_switch = 0;
    EXPECT_EQ(gvm_snd_build_camera_alert(&camera, 0, items, 4), 0);
    camera_switch = 1;
    an_reduced = 1;
    EXPECT_EQ(gvm_snd_build_camera_alert(&camera, 0, items, 4), 0);
    an_reduced = 0;
    // A matched car on an unreadable link: attribute A is set, B is not 3.
    car.flags = 1u << GVM_CAR_MATCH_CLASS_SHIFT;
    camera.kind = 10;
    camera.value = 50;
    EXPECT_EQ(an_words(items, gvm_snd_build_camera_alert(&camera, 0, items, 4)), "'前方有闯红灯照相' ',限速五十公里'");
}

TEST_F(Announce, ATrafficStatusIsSpokenOnceAndAnotherCodeReArmsTheSecondAndThird) {
    start_recording_kit();
    const struct {
        int code;
        const char16_t* said;  // null: nothing
        uint32_t flags;
    } steps[] = {
        {0, GVM_SND_TRAFFIC_UPDATED, 1},
        {0, nullptr, 1},
        {1, GVM_SND_TRAFFIC_UPDATED, 3},
        {1, nullptr, 3},
        {3, nullptr, 1},
        {1, GVM_SND_TRAFFIC_UPDATED, 3},
        {2, GVM_SND_TRAFFIC_NO_SERVICE, 4},
        {2, nullptr, 4},
        {0, GVM_SND_TRAFFIC_UPDATED, 1},
        {-1, nullptr, 1},
        {2, GVM_SND_TRAFFIC_NO_SERVICE, 4},
    };
    for (const auto& s : steps) {
        g_rec.texts.clear();
        gvm_snd_announce_traffic_status(s.code);
        if (s.said) {
            ASSERT_EQ(g_rec.texts.size(), 1u) << "code " << s.code;
            EXPECT_EQ(g_rec.texts[0], s.said);
            EXPECT_EQ(gvm_snd_get_prompt_level(), 10);
            EXPECT_EQ(played(), 1u);
        } else {
            EXPECT_TRUE(g_rec.texts.empty()) << "code " << s.code;
            EXPECT_EQ(played(), 0u);
        }
        EXPECT_EQ(gvm_snd_traffic_status_flags(), s.flags) << "code " << s.code;
    }
    // Not while a more important prompt plays; the status stays armed.
    gvm_snd_reset_announcements();
    g_rec.playing = 1;
    gvm_snd_set_prompt_level(9);
    gvm_snd_announce_traffic_status(0);
    EXPECT_EQ(played(), 0u);
    EXPECT_EQ(gvm_snd_traffic_status_flags(), 0u);
    gvm_snd_set_prompt_level(10);
    gvm_snd_announce_traffic_status(0);
    EXPECT_EQ(played(), 1u);
}

TEST_F(Announce, AUserPointIsAnnouncedInsideItsReachOnceUntilTheCarWasFarFromIt) {
    // Reach 33 x 10: a point exactly 330 away on one axis is out.
    an_book = an_records({{1000 + 330, 2000, 2}, {1000, 2000 + 329, 3}});
    car.x = 1000;
    car.y = 2000;
    EXPECT_EQ(gvm_snd_nearest_user_point_phrase(), 203u) << "the point 329 away";
    gvm_snd_announce_nearby_user_point();
    EXPECT_EQ(played(), 1u);
    gvm_snd_announce_nearby_user_point();
    EXPECT_EQ(played(), 0u) << "announced once";
    EXPECT_EQ(gvm_snd_nearest_user_point_phrase(), GVM_PROMPT_EMPTY);
    // 659 away on y keeps it remembered; 660 forgets it.
    car.y = 2000 + 329 - 659;
    gvm_snd_announce_nearby_user_point();
    car.y = 2000;
    gvm_snd_announce_nearby_user_point();
    EXPECT_EQ(played(), 0u);
    car.x = 1000 - 660;
    gvm_snd_announce_nearby_user_point();
    car.x = 1000;
    gvm_snd_announce_nearby_user_point();
    EXPECT_EQ(played(), 1u) << "forgotten once 66 x range away";
    // Off, or muted: nothing.
    gvm_snd_reset_announcements();
    alert = 0;
    gvm_snd_announce_nearby_user_point();
    alert = 1;
    mute = 1;
    gvm_snd_announce_nearby_user_point();
    EXPECT_EQ(played(), 0u);
}

TEST_F(Announce, TheNearestPointSpeaksByItsCategoryUnlessItEndsTheRoute) {
    car.x = 5000;
    car.y = 5000;
    const struct {
        an_point point;
        const char* value;  // what the item says
    } rows[] = {
        {{5100, 5100, 999, u"老王的家"}, "'老王的家'"},
        {{5100, 5100, 1000, u"名字", u"第二段文字"}, "'第二段文字'"},
        {{5100, 5100, 7}, "207"},
        {{5100, 5100, 0}, ""},
        {{5100, 5100, 17}, ""},
        {{5100, 5100, 4000}, ""},
    };
    for (const auto& r : rows) {
        an_book = an_records({r.point});
        const uintptr_t v = gvm_snd_nearest_user_point_phrase();
        const gvm_prompt_item item{GVM_PROMPT_TEXT, v};
        EXPECT_EQ(v == GVM_PROMPT_EMPTY ? "" : an_words(&item, 1), r.value) << "category " << r.point.category;
    }
    // The nearest wins, the first of two as near.
    an_book = an_records({{5200, 5000, 1}, {5000, 4900, 2}, {4900, 5000, 3}, {5050, 5050, 4}});
    EXPECT_EQ(gvm_snd_nearest_user_point_phrase(), 204u);
    an_book = an_records({{5100, 5000, 1}, {5000, 4900, 2}});
    EXPECT_EQ(gvm_snd_nearest_user_point_phrase(), 201u);
    // The start and the destination of the route are skipped, a via point
    // is not.
    an_book = an_records({{5100, 5000, 1}});
    route_between(5100, 5000, 9000, 9000);
    EXPECT_EQ(gvm_snd_is_route_end_point(5100, 5000), 1);
    EXPECT_EQ(gvm_snd_nearest_user_point_phrase(), GVM_PROMPT_EMPTY);
    route_between(1, 1, 5100, 5000);
    EXPECT_EQ(gvm_snd_nearest_user_point_phrase(), GVM_PROMPT_EMPTY);
    EXPECT_EQ(gvm_snd_is_route_end_point(5100, 1), 0);
    gvm_rp_state_of(&ctx)->view.present = 0;
    EXPECT_EQ(gvm_snd_is_route_end_point(5100, 5000), 0) << "no route";
    EXPECT_EQ(gvm_snd_nearest_user_point_phrase(), 201u);
}

TEST_F(Announce, WithNothingDueTheMapDrawAnnouncesTheUserPointAsAClassSixPrompt) {
    an_book = an_records({{100, 100, 999, u"加油站"}});
    tts_voice = 1;
    start_recording_kit();
    gvm_snd_announce_guidance();
    ASSERT_EQ(played(), 1u);
    ASSERT_EQ(g_rec.texts.size(), 1u);
    EXPECT_EQ(g_rec.texts[0], u"加油站");
    EXPECT_EQ(gvm_snd_get_prompt_level(), 6);
    gvm_snd_announce_guidance();
    EXPECT_EQ(played(), 0u) << "remembered";
    // Paused by the map browse screen, muted, or the alert off: nothing.
    gvm_snd_reset_announcements();
    gvm_snd_guidance_hold = 1;
    gvm_snd_announce_guidance();
    gvm_snd_guidance_hold = 0;
    mute = 1;
    gvm_snd_announce_guidance();
    mute = 0;
    alert = 0;
    gvm_snd_announce_guidance();
    EXPECT_EQ(played(), 0u);
}

// The map view's route: one straight leg from (0, 0) to (100000, 0).
int32_t an_leg_count(gvm_app_context*) { return 1; }
int32_t an_item_node(gvm_app_context*, int32_t, int32_t, gvm_point*) { return -1; }
int32_t an_leg_ends(gvm_app_context*, int32_t leg, gvm_point* start, gvm_point* end, int32_t* items) {
    if (leg != 0) return -1;
    if (start) *start = {0, 0};
    if (end) *end = {100000, 0};
    if (items) *items = 1;
    return 0;
}

TEST_F(Announce, AJustPlannedRouteNearTheCarIsAnnouncedOnce) {
    const gvm_md_route_hooks saved = gvm_md_route();
    gvm_md_route_hooks rh = saved;
    rh.leg_count = an_leg_count;
    rh.leg_ends = an_leg_ends;
    rh.item_node = an_item_node;
    gvm_md_set_route_hooks(rh);
    gvm_nav_state nav{};
    ctx.nav = &nav;
    uint16_t planned = 1;
    gvm_snd_hooks h = gvm_snd_get_hooks();
    h.route_just_planned = &planned;
    gvm_snd_set_hooks(h);
    const struct {
        bool route;
        int32_t car_y;
        uint8_t simulation;
        size_t sounds;
        uint16_t planned_after;
    } rows[] = {
        {false, 100, GVM_SIM_LIVE, 0, 1},   // no route: the word waits
        {true, 100, GVM_SIM_LIVE, 1, 0},    // phrase 178
        {true, 15000, GVM_SIM_LIVE, 1, 0},  // 15000 map units away still counts
        {true, 15001, GVM_SIM_LIVE, 0, 0},  // farther: only the word is cleared
        {true, 100, GVM_SIM_DRIVE, 0, 0},   // not in a simulated drive
        {true, 100, GVM_SIM_REPLAY, 1, 0},
    };
    for (const auto& r : rows) {
        planned = 1;
        gvm_rp_state_of(&ctx)->view.present = 0;
        if (r.route) route_between(0, 0, 100000, 0);
        car.x = 50000;
        car.y = r.car_y;
        nav.simulation = r.simulation;
        gvm_snd_announce_guidance();
        EXPECT_EQ(played(), r.sounds) << "car " << r.car_y << " away, simulation " << int{r.simulation};
        EXPECT_EQ(planned, r.planned_after);
    }
    EXPECT_EQ(facts(g_rec.sounds.back().image).data, 320u) << "the clip of phrase 178";
    gvm_md_set_route_hooks(saved);
}

TEST_F(Announce, AMapTextWaitsWhileAMoreImportantPromptPlays) {
    start_recording_kit();
    const char16_t* texts[] = {u"前方进入人民路", u"第二句"};
    g_rec.playing = 1;
    gvm_snd_set_prompt_level(1);
    gvm_snd_speak_map_text(2, 2, texts);
    gvm_snd_speak_map_text(0, 0, nullptr);
    EXPECT_EQ(played(), 0u) << "mode 2 keeps nothing";
    gvm_snd_speak_map_text(1, 2, texts);
    EXPECT_EQ(played(), 0u);
    g_rec.playing = 0;
    gvm_snd_speak_map_text(0, 0, nullptr);
    ASSERT_EQ(played(), 1u);
    EXPECT_EQ(g_rec.texts.back(), u"前方进入人民路");
    EXPECT_EQ(gvm_snd_get_prompt_level(), 4);
    gvm_snd_speak_map_text(0, 0, nullptr);
    EXPECT_EQ(played(), 0u) << "the pending text is spoken once";
    // A text longer than the buffer is kept cut and terminated.
    const std::u16string long_text(400, u'路');
    const char16_t* one[] = {long_text.c_str()};
    g_rec.playing = 1;
    gvm_snd_set_prompt_level(3);
    gvm_snd_speak_map_text(1, 1, one);
    g_rec.playing = 0;
    gvm_snd_speak_map_text(0, 0, nullptr);
    ASSERT_EQ(played(), 1u);
    EXPECT_EQ(g_rec.texts.back()[0], u'路');
    // Other modes speak their texts as one list; spoken texts cut in at level 0.
    gvm_snd_speak_map_text(2, 2, texts);
    EXPECT_EQ(played(), 1u);
    EXPECT_EQ(g_rec.texts.back(), u"前方进入人民路第二句");
    g_rec.playing = 1;
    gvm_snd_set_prompt_level(1);
    gvm_snd_speak_texts(1, texts);
    EXPECT_EQ(played(), 1u);
    EXPECT_EQ(gvm_snd_get_prompt_level(), 0);
}

TEST_F(Announce, TheStartUpSoundIsTheInstallFoldersDcv1001) {
    gvm_snd_play_startup_prompt();  // no file: nothing
    const std::filesystem::path sounds = plat_test::out_dir("sounds", "device");
    std::filesystem::remove_all(sounds);
    std::filesystem::create_directories(sounds);
    plat_config c = plat_get_config();
    c.sound_dir = sounds.string();
    plat_shutdown();
    ASSERT_EQ(plat_init(&c), 0);
    write_file("wav/dcv1001.wav", voicebuild::test_clip(640));
    gvm_snd_play_startup_prompt();
    std::vector<std::filesystem::path> written;
    for (const auto& e : std::filesystem::directory_iterator(sounds)) written.push_back(e.path());
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(std::filesystem::file_size(written[0]), 44u + 640u);
}

}  // namespace
