// The guidance prompt of the map draw against a guidance state of its own:
// a car matched on the route on a street of a small data set, a maneuver
// ahead with a stage due, and the recording customer library.  A prompt of
// phrase 184 (a maneuver far ahead, class 8) waits for a class-1 prompt to
// end; a facility warning's class comes from its maneuver.
#include <vector>

#include "device/voice/announcements.h"
#include "engine/base/app_context.h"
#include "engine/base/records/app_records.h"
#include "engine/nav/guidance/announce/announce_queue.h"
#include "engine/nav/guidance/guidance_hooks.h"
#include "engine/nav/guidance/route_ring.h"
#include "engine/nav/positioning/positioning_state.h"
#include "engine/nav/route/route_state.h"
#include "tests/engine/nav/guidance/announce_fixture.h"
#include "tests/engine/nav/guidance/guidance_fixture.h"
#include "voice_fixture.h"

namespace {

using namespace voice_test;

// Phrase i has a clip of 100 + i samples, so a played list tells its phrases.
voicebuild::pack ag_pack() {
    voicebuild::pack p;
    p.dialects.resize(1);
    for (int i = 0; i < GVM_SND_PHRASE_COUNT; ++i)
        p.dialects[0].phrases.push_back({0, u"", voicebuild::test_clip(static_cast<uint32_t>(2 * (100 + i)))});
    return p;
}

class AnnounceGuidance : public Voice {
  protected:
    static void SetUpTestSuite() {
        const guidance_test::cell_grid cells;
        from = cells.centre(0, 0);
        to = guidance_test::ray(from, 0, 1000);
        set = new guidance_test::network_set("announce_guidance", {guidance_test::street({from, to}, u"东街", 1)}, {});
    }
    static void TearDownTestSuite() {
        delete set;
        set = nullptr;
    }
    void SetUp() override {
        Voice::SetUp();
        write_pack(ag_pack());
        ASSERT_EQ(gvm_snd_load_phrase_index(nullptr, 1), 1);
        saved_guidance = gvm_rg_get_hooks();
        gvm_rg_hooks h = saved_guidance;
        h.is_tts_voice = gvm_snd_is_tts_voice;
        h.resolve_phrase = gvm_snd_resolve_phrase;
        gvm_rg_set_hooks(h);
        route.assign(GVM_RP_STATE_SIZE / 8 + 1, 0);
        loc.assign(GVM_LOC_STATE_SIZE / 8 + 1, 0);
        g.ctx.route_state = route.data();
        g.ctx.positioning_state = loc.data();
        g.ctx.car = &g.nav.car;
        gvm_sys_set_app_context(&g.ctx);
        gvm_rp_state_of(&g.ctx)->view.present = 1;
        gvm_rp_state_of(&g.ctx)->view.header.leg_count = 1;
        // The car matched on the route on the street, at 30 km/h.
        const guidance_test::stored_link link = set->leaving(0, from);
        ASSERT_NE(link.link, 0);
        gvm_car_state& car = g.nav.car;
        car.parcel = link.parcel;
        car.link = static_cast<uint16_t>(link.link);
        car.flags = (2u << GVM_CAR_PHASE_SHIFT) | (1u << GVM_CAR_MATCH_CLASS_SHIFT);
        car.speed = 30000;
        auto* ls = reinterpret_cast<gvm_loc_state*>(loc.data());
        ls->speed_ring.count = 1;
        ls->speed_ring.entries[0].speed = 30000;
        gvm_rg_ring_reset(&g.ctx);
        gvm_rg_ring_fields f{};
        f.parcel = link.parcel;
        f.link = static_cast<uint32_t>(link.link);
        f.length = 1000;
        f.speed = 50;
        f.kind = 1;
        const gvm_rg_ring_entry e = gvm_rg_ring_pack(f);
        ASSERT_EQ(gvm_rg_ring_push(&g.st().ring, &e), 0);
    }
    void TearDown() override {
        gvm_sys_set_app_context(nullptr);
        gvm_rg_set_hooks(saved_guidance);
        Voice::TearDown();
    }
    // A maneuver in slot 0 `distance` metres ahead with one stage that
    // becomes due there.
    void maneuver_ahead(uint32_t type, uint32_t sub, int32_t distance, int32_t announce, int32_t trigger) {
        gvm_rg_state& st = g.st();
        gvm_rg_maneuver& m = st.slots[0];
        m = {};
        m.head.type = type;
        m.head.sub_type = sub;
        m.head.turn_class = 2;
        m.head.active = 1;
        m.head.on_ring = 1;
        m.head.distance = m.head.gap = distance;
        st.found_count = st.valid_count = 1;
        st.queue_count = 0;
        gvm_rg_queue_entry q{};
        q.slot = 0;
        q.kind = GVM_VG_KIND_STAGE;
        q.stage = 1;
        q.announce = announce;
        q.trigger = trigger;
        q.road_class = 1;
        st.queue[st.queue_count++] = q;
    }
    // The data bytes of the sounds handed over since the last look.
    std::vector<uint32_t> played() {
        std::vector<uint32_t> out;
        for (; seen < g_rec.sounds.size(); ++seen) out.push_back(facts(g_rec.sounds[seen].image).data);
        return out;
    }
    static uint32_t clip_of(int phrase) { return static_cast<uint32_t>(2 * (100 + phrase)); }

    static inline guidance_test::network_set* set = nullptr;
    static inline mapbuild_xy from{}, to{};
    announce_test::guidance_context g;
    std::vector<uint64_t> route, loc;
    gvm_rg_hooks saved_guidance;
    size_t seen = 0;
};

TEST_F(AnnounceGuidance, AFarAheadPromptIsDroppedWhileAClassOnePromptPlaysAndPlayedAfter) {
    maneuver_ahead(0, 0, 2450, 2500, 2400);
    g_rec.playing = 1;
    gvm_snd_set_prompt_level(1);
    gvm_snd_announce_guidance();
    EXPECT_TRUE(played().empty()) << "phrase 184 is class 8";
    EXPECT_EQ(g.st().queue[0].played, 1) << "guidance gave it";
    // The playback ended: the same prompt is played.
    g_rec.playing = 0;
    maneuver_ahead(0, 0, 2450, 2500, 2400);
    gvm_snd_announce_guidance();
    EXPECT_EQ(played(), std::vector<uint32_t>{clip_of(184)});
    EXPECT_EQ(gvm_snd_get_prompt_level(), 8);
    gvm_snd_announce_guidance();
    EXPECT_TRUE(played().empty()) << "given once";
}

int ag_view_changed = 1;
int ag_map_view_changed() { return ag_view_changed; }

TEST_F(AnnounceGuidance, ATurnCutsInAtClassOneWhenTheMapViewChanged) {
    gvm_snd_hooks h = gvm_snd_get_hooks();
    h.map_view_changed = ag_map_view_changed;
    gvm_snd_set_hooks(h);
    maneuver_ahead(0, 0, 340, 350, 300);
    g_rec.playing = 1;
    gvm_snd_set_prompt_level(5);
    ag_view_changed = 0;
    gvm_snd_announce_guidance();
    EXPECT_TRUE(played().empty()) << "the view did not change";
    EXPECT_EQ(g.st().queue[0].played, 0) << "guidance was not asked";
    ag_view_changed = 1;
    gvm_snd_announce_guidance();
    EXPECT_EQ(played(), std::vector<uint32_t>{clip_of(134) + clip_of(96)}) << "300 m, turn right";
    EXPECT_EQ(gvm_snd_get_prompt_level(), 1);
}

// A camera ahead through guidance's option 301: its files are a facility
// warning (class 2); while a class-1 prompt plays with the camera flag up
// only the warning tone sounds.
TEST_F(AnnounceGuidance, ACameraAheadIsAFacilityWarningWithItsFiles) {
    write_file("voice/T11.wav", voicebuild::test_clip(1000));
    write_file("voice/S080.wav", voicebuild::test_clip(600));
    write_file("voice/FEDOG.wav", voicebuild::test_clip(400));
    uint16_t camera_switch = 1;
    gvm_snd_hooks h = gvm_snd_get_hooks();
    h.camera_alert = &camera_switch;
    gvm_snd_set_hooks(h);
    gvm_rg_set_option(&g.ctx, 301, reinterpret_cast<intptr_t>(&gvm_snd_build_camera_alert));
    const auto camera_ahead = [&] {
        gvm_rg_state& st = g.st();
        gvm_rg_maneuver& c = st.slots[GVM_RG_SLOT_CAMERA];
        c = {};
        c.head.type = 8;
        c.head.sub_type = 3;
        c.head.active = 1;
        c.head.on_ring = 1;
        c.head.distance = c.head.gap = 200;
        st.facilities.camera.kind = 11;
        st.facilities.camera.value = 80;
        st.queue_count = 0;
        gvm_rg_queue_entry q{};
        q.slot = GVM_RG_SLOT_CAMERA;
        q.kind = GVM_VG_KIND_CAMERA;
        q.stage = 6;
        q.announce = 310;
        q.trigger = 150;
        q.road_class = 1;
        st.queue[st.queue_count++] = q;
    };
    camera_ahead();
    g_rec.playing = 1;
    g_rec.camera = true;
    gvm_snd_set_prompt_level(1);
    gvm_snd_announce_guidance();
    EXPECT_EQ(played(), std::vector<uint32_t>{400u}) << "the tone alone";
    EXPECT_EQ(g_rec.sounds.back().flag, 1u) << "a file prompt";
    g_rec.playing = 0;
    camera_ahead();
    gvm_snd_announce_guidance();
    EXPECT_EQ(played(), std::vector<uint32_t>{1000u + 600u}) << "T11.wav and S080.wav";
    // Switched off: nothing.
    camera_switch = 0;
    camera_ahead();
    gvm_snd_announce_guidance();
    EXPECT_TRUE(played().empty());
}

}  // namespace
