// Announcement selection and the prompt sequence: the tolerances, which
// entry is due, the prompt a due entry gives (distance phrase, the
// maneuver, the chained next one, phrase 156, the camera first), repeats,
// the end of the route, and the camera info of the speed display.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/base/records/app_records.h"
#include "engine/nav/guidance/announce/announce_queue.h"
#include "engine/nav/guidance/announce/announce_schedule.h"
#include "engine/nav/guidance/announce/prompt_select.h"
#include "engine/nav/guidance/route_ring.h"
#include "engine/nav/positioning/positioning_state.h"
#include "engine/nav/route/route_state.h"
#include "tests/engine/nav/guidance/announce_fixture.h"
#include "tools/text_utf8.h"

namespace {

// Items as words: a phrase id, "_" for the empty item, a text in quotes.
std::string ps_words(const gvm_prompt_item* items, int32_t n) {
    // Words are joined by single spaces with none in front, so zero items give an empty string;
    // the tests compare with "" to say that nothing was due.
    std::string out;
    for (int32_t i = 0; i < n; ++i) {
        if (!out.empty()) out += ' ';
        const gvm_prompt_item& it = items[i];
        if (it.value == GVM_PROMPT_EMPTY)
            out += '_';
        else if (const char16_t* t = gvm_prompt_item_text(it))
            out += "'" + gvm_tool_utf8(t) + "'";
        else
            out += std::to_string(it.value);
    }
    return out;
}

// One call of the alert builder: the stage it was asked for and the camera's value at that moment.
struct ps_alert {
    int32_t stage;
    int32_t limit;
};
// Kept at namespace scope because the builder is installed as a plain function pointer and has no
// fixture to write to; SetUp empties it before each test.
std::vector<ps_alert> ps_alerts;
// Encodes its arguments in the phrases so that a test can read them back: stage 2 with camera
// value 80 becomes "702 80". The call is logged before the capacity check, so a refused call is
// recorded too.
int32_t ps_alert_builder(const gvm_point_object* camera, int32_t stage, gvm_prompt_item* items, int32_t capacity) {
    ps_alerts.push_back({stage, camera->value});
    if (capacity < 2) return 0;
    items[0] = gvm_prompt_phrase(700 + stage);
    items[1] = gvm_prompt_phrase(camera->value);
    return 2;
}
// Raised by the map-changed hook and set back to 0 in SetUp, so a test sees just its own saves.
int ps_saves = 0;
void ps_count_save() { ++ps_saves; }

// Guidance state built by hand, without a map: a route marked present, six ring entries for
// junctions to sit on and one speed sample. A test places maneuvers with put(), queues their
// stages with entry() and reads the composed prompt through due(). Distances are written straight
// into the slots, so a test moves the car by changing head.distance.
class PromptSelect : public ::testing::Test {
  protected:
    void SetUp() override {
        // Counted in 64-bit words, so the raw block is aligned for the state struct laid over it;
        // the extra word covers a size that is not a multiple of 8.
        route_.assign(GVM_RP_STATE_SIZE / 8 + 1, 0);
        loc_.assign(GVM_LOC_STATE_SIZE / 8 + 1, 0);
        g_.ctx.route_state = route_.data();
        g_.ctx.positioning_state = loc_.data();
        // The context reads the car inside g_.nav, so a test that changes g_.nav.car changes what
        // guidance sees.
        g_.ctx.car = &g_.nav.car;
        route().view.present = 1;
        route().view.header.leg_count = 1;
        // Emptied first so that the six pushes below land on indexes 0 to 5, the numbers put()
        // takes as its junction.
        gvm_rg_ring_reset(&g_.ctx);
        // Ring entries 0-3 of grade 0, entry 4 of grade 3 and entry 5 of grade 6.
        for (uint32_t i = 0; i < 6; ++i) {
            gvm_rg_ring_fields f{};
            f.parcel = 5;
            f.link = 10 + i;
            f.length = 100;
            f.speed = 50;
            f.kind = 1;
            f.attributes = i == 4 ? 3 : i == 5 ? 6 : 0;
            const gvm_rg_ring_entry e = gvm_rg_ring_pack(f);
            ASSERT_EQ(gvm_rg_ring_push(&st().ring, &e), 0);
        }
        gvm_rg_set_option(&g_.ctx, 301, reinterpret_cast<intptr_t>(&ps_alert_builder));
        // Read, changed and written back, so the hooks other than the save one keep their values.
        gvm_rg_hooks h = gvm_rg_get_hooks();
        h.mark_map_changed_and_save = ps_count_save;
        gvm_rg_set_hooks(h);
        ps_alerts.clear();
        ps_saves = 0;
        // The default for tests that set no speed: tolerance 8, which with 12 for grade 0 opens a
        // window 20 m before the announce distance, so a 350 / 300 stage is due from 370 m.
        speed(30);
    }
    gvm_rg_state& st() { return g_.st(); }
    gvm_rp_state& route() { return *gvm_rp_state_of(&g_.ctx); }
    // Leaves a single sample in the ring, stored in thousandths of a km/h: 30 becomes 30000.
    void speed(int32_t kmh) {
        auto* loc = reinterpret_cast<gvm_loc_state*>(loc_.data());
        loc->speed_ring.count = 1;
        loc->speed_ring.newest = 0;
        loc->speed_ring.entries[0].speed = static_cast<uint32_t>(kmh) * 1000;
    }
    // A maneuver in a slot at a distance, its junction on ring entry j.
    gvm_rg_maneuver& put(int32_t slot, uint32_t type, uint32_t sub, uint32_t turn, int32_t distance, int16_t j = 0) {
        gvm_rg_maneuver& m = st().slots[slot];
        // Clears whatever the slot held, so a second put() on the same slot starts from zero.
        m = {};
        m.head.type = type;
        m.head.sub_type = sub;
        m.head.turn_class = turn;
        m.head.active = 1;
        m.head.on_ring = 1;
        m.head.distance = m.head.gap = distance;
        m.tail.junction_index = m.tail.exit_index = m.tail.start_index = j;
        // Only slots 0 to 2 count as found maneuvers. The count grows to the highest slot used and
        // does not shrink when a lower slot is put again.
        if (slot < 3) {
            st().found_count = static_cast<int8_t>(std::max<int32_t>(st().found_count, slot + 1));
            st().valid_count = st().found_count;
        }
        return m;
    }
    // Appends to the queue, so tests address entries by the order of these calls: the third call
    // is queue[2]. The entry's own road class stays 1; the class a test varies is the argument of
    // due().
    void entry(int32_t slot, uint32_t kind, uint8_t stage, int32_t announce, int32_t trigger, uint8_t chain = 0,
               uint8_t suppressed = 0) {
        gvm_rg_queue_entry e{};
        e.slot = static_cast<uint8_t>(slot);
        e.kind = kind;
        e.stage = stage;
        e.announce = announce;
        e.trigger = trigger;
        e.chain = chain;
        e.suppressed = suppressed;
        e.road_class = 1;
        st().queue[st().queue_count++] = e;
    }
    std::string due(uint32_t mode = 0, int16_t road_class = 1, uint32_t kind = 0, int32_t capacity = 12) {
        gvm_prompt_item items[12]{};
        // A value no slot has, so a call that leaves the slot unwritten can be told from one that
        // reports slot 0.
        slot_ = -2;
        const int32_t n = gvm_vg_compose_due_prompt(&g_.ctx, items, capacity, mode, 0, kind, road_class, &slot_);
        return ps_words(items, n);
    }
    // Sums the played flags, which gives the number of consumed entries as each flag is 0 or 1.
    int32_t played() {
        int32_t n = 0;
        for (int32_t i = 0; i < st().queue_count; ++i) n += st().queue[i].played;
        return n;
    }

    announce_test::guidance_context g_;
    announce_test::spoken_pack voice_;
    std::vector<uint64_t> route_, loc_;
    int16_t slot_ = -2;
};

TEST(PromptTolerances, BySpeedGradeAndManeuver) {
    // The tolerance does not simply grow with speed: it reaches 10 at 36 km/h, drops to 1 at 40
    // and climbs again to 35 at 200. Standing still and a negative speed both give 5.
    const int32_t speeds[][2] = {{0, 5}, {-10, 5}, {3, 5}, {30, 8}, {36, 10}, {40, 1}, {54, 5}, {90, 15}, {200, 35}};
    for (const auto& s : speeds) EXPECT_EQ(gvm_vg_speed_tolerance(s[0]), s[1]) << s[0] << " km/h";
    const int32_t grades[][2] = {{0, 12}, {1, 12}, {2, 12}, {3, 8}, {4, 5}, {7, 5}};
    for (const auto& gr : grades) EXPECT_EQ(gvm_vg_grade_tolerance(static_cast<uint32_t>(gr[0])), gr[1]);
    gvm_rg_maneuver m{};
    // The columns are road classes 1 to 3. The sub type matters as well as the type: type 10
    // follows at 1300 m on class 1 with sub type 4, but at 400 m with sub type 1.
    const struct {
        uint32_t type, sub;
        int32_t by_class[3];
    } follows[] = {{6, 0, {1300, 1350, 1400}}, {10, 4, {1300, 1350, 1400}}, {3, 0, {800, 1350, 1400}},
                   {8, 5, {800, 1350, 1400}},  {0, 0, {400, 650, 700}},     {10, 1, {400, 650, 700}}};
    for (const auto& f : follows) {
        m.head.type = f.type;
        m.head.sub_type = f.sub;
        for (int32_t c = 1; c <= 3; ++c) EXPECT_EQ(gvm_vg_follow_distance(&m, c), f.by_class[c - 1]) << f.type;
    }
}

TEST_F(PromptSelect, AStageIsDueFromItsAnnounceDistancePlusTolerancesDownToItsTrigger) {
    // 80 km/h (tolerance 12) on grade 0 (12): the 350 / 300 stage is due
    // from 374 m down to 300 m; on grade 3 to 370 m, on grade 6 to 367 m.
    speed(80);
    // The last case names ring entry 9, which SetUp did not push: 340 m lies inside the window,
    // yet nothing is taken because the junction's road cannot be found.
    const struct {
        int16_t junction;
        int32_t distance;
        int32_t taken;
    } cases[] = {{0, 375, 0}, {0, 374, 1}, {0, 300, 1}, {0, 299, 0}, {4, 371, 0},
                 {4, 370, 1}, {5, 368, 0}, {5, 367, 1}, {9, 340, 0}};
    for (const auto& c : cases) {
        // Restarts the queue so that entry() writes queue[0] afresh, with its played flag back at
        // 0.
        st().queue_count = 0;
        put(0, 0, 0, 2, c.distance, c.junction);
        entry(0, GVM_VG_KIND_STAGE, 1, 350, 300);
        gvm_rg_queue_entry a{}, b{};
        EXPECT_EQ(gvm_vg_take_due_entry(&g_.ctx, 0, 0, GVM_VG_SELECT_MANEUVER, &a, &b), c.taken)
            << c.distance << " m on ring entry " << c.junction;
        EXPECT_EQ(st().queue[0].played, c.taken) << "mode 0 consumes";
    }
    // Without a route a maneuver's road cannot be judged.
    st().queue[0].played = 0;
    // 340 m on ring entry 0 would be due, so the missing route alone explains the 0 below.
    put(0, 0, 0, 2, 340);
    route().view.present = 0;
    EXPECT_EQ(gvm_vg_take_due_entry(&g_.ctx, 0, 0, GVM_VG_SELECT_MANEUVER, nullptr, nullptr), 0);
}

TEST_F(PromptSelect, ARightTurnSaysItsDistanceAndDirectionAndAtTheFinalStageOnlyTheDirection) {
    put(0, 0, 0, 2, 340);
    // At 30 km/h this stage is open from 370 m to 300 m and the next from 65 m to 25 m, so 340 m
    // and then 30 m each fall in exactly one window.
    entry(0, GVM_VG_KIND_STAGE, 1, 350, 300);
    entry(0, GVM_VG_KIND_STAGE, 3, 45, 25);
    EXPECT_EQ(due(), "134 96");
    EXPECT_EQ(slot_, 0);
    EXPECT_EQ(due(), "") << "spoken once";
    st().slots[0].head.distance = 30;
    EXPECT_EQ(due(), "96");
    EXPECT_EQ(played(), 2);
}

TEST_F(PromptSelect, AtSixtyTheTurnsFinalStageIsSilentButTheDestinationsIsSpoken) {
    speed(60);
    put(0, 0, 0, 2, 30);
    // 30 m is inside this window, so the silence comes from the speed and not from the distance.
    entry(0, GVM_VG_KIND_STAGE, 3, 45, 25);
    EXPECT_EQ(due(), "");
    put(0, 7, 0, 7, 30);
    // The same entry is reused for the destination, with its played flag cleared whatever the
    // silent call did to it, and a window reaching down to 0 m.
    st().queue[0].played = 0;
    st().queue[0].announce = 75;
    st().queue[0].trigger = 0;
    EXPECT_NE(due(), "");
}

TEST_F(PromptSelect, TheFarStageOnClass3EndsWithKeepGoing) {
    put(0, 0, 0, 2, 1040);
    entry(0, GVM_VG_KIND_STAGE, 2, 1050, 1000);
    // 1040 m is inside 1070 to 1000. The 156 at the end depends on the road class passed here,
    // since the entry itself says class 1.
    EXPECT_EQ(due(0, 3), "141 96 156");
    // On a class-1 road 1050 m is not followed by 156.
    st().queue[0].played = 0;
    EXPECT_EQ(due(0, 1), "141 96");
}

TEST_F(PromptSelect, AManeuverSoonAfterIsChainedWithPhrase152) {
    // A turn, and 150 m after it another on a class-2 road: its first
    // announcement carries the chain flag; at the turn's 350 / 300 stage
    // the next one is about 500 m away, below the follow distance 650.
    put(0, 0, 0, 2, 345);
    put(1, 0, 0, 5, 495, 1);
    entry(0, GVM_VG_KIND_STAGE, 1, 350, 300);
    // Plans slot 1 for road class 2 behind the hand-made entry, which stays queue[0]; the loop
    // below therefore looks for the chain flag by slot and not by position.
    ASSERT_EQ(gvm_vg_plan_announcements(&g_.ctx, 1, 2), 0);
    bool chained = false;
    for (int32_t i = 0; i < st().queue_count; ++i)
        chained = chained || (st().queue[i].slot == 1 && st().queue[i].chain);
    ASSERT_TRUE(chained);
    EXPECT_EQ(due(0, 2), "134 96 152 95");
    EXPECT_EQ(played(), 1) << "the chained announcement is not consumed";
    // On a class-1 road the follow distance is 400: no chain.
    st().queue[0].played = 0;
    // The chain flag is still set in the queue; only the road class differs, and 495 m is beyond
    // 400.
    EXPECT_EQ(due(0, 1), "134 96");
}

TEST_F(PromptSelect, ARepeatFarAheadSaysFarAheadAloneAndConsumesNothing) {
    put(0, 0, 0, 2, 3000);
    // The engine's own planning fills the queue here, so the checks below go by each entry's
    // announce distance and not by a fixed index.
    ASSERT_EQ(gvm_vg_plan_announcements(&g_.ctx, 0, 1), 0);
    ASSERT_GT(st().queue_count, 0);
    EXPECT_EQ(due(GVM_VG_MODE_REPEAT), std::to_string(GVM_VG_PHRASE_FAR_AHEAD));
    EXPECT_EQ(played(), 0);
    // Nearer, the repeat speaks the real distance, and the stages that
    // would say no less afterwards are suppressed; 150 m and the final
    // stage stay.
    st().slots[0].head.distance = 340;
    EXPECT_EQ(due(GVM_VG_MODE_REPEAT), "134 96");
    EXPECT_EQ(played(), 0);
    for (int32_t i = 0; i < st().queue_count; ++i) {
        const gvm_rg_queue_entry& e = st().queue[i];
        EXPECT_EQ(e.suppressed, e.announce >= 300 ? 1 : 0) << "the stage at " << e.announce;
    }
    // The repeat consumed nothing, so it is the suppressed flag that keeps this stage quiet at 340
    // m.
    EXPECT_EQ(due(), "") << "the 350 stage is not said again";
}

TEST_F(PromptSelect, TheCameraComesFirstAndALateWarningIsStage2) {
    put(0, 0, 0, 2, 340);
    // The turn is queued before the camera, so the camera's precedence does not come from queue
    // order. Both camera entries below are marked suppressed and are spoken all the same.
    entry(0, GVM_VG_KIND_STAGE, 1, 350, 300);
    gvm_rg_maneuver& c = put(GVM_RG_SLOT_CAMERA, 8, 3, 0, 200);
    (void)c;
    // The builder reads the limit from the facilities and not from the slot, so put() alone would
    // leave it 0.
    st().facilities.camera.value = 80;
    entry(GVM_RG_SLOT_CAMERA, GVM_VG_KIND_CAMERA, 6, 310, 150, 0, 1);
    entry(GVM_RG_SLOT_CAMERA, GVM_VG_KIND_CAMERA, 3, 30, 0, 0, 1);
    EXPECT_EQ(due(), "702 80");
    EXPECT_EQ(slot_, GVM_RG_SLOT_CAMERA);
    ASSERT_EQ(ps_alerts.size(), 1u);
    EXPECT_EQ(ps_alerts[0].stage, GVM_VG_ALERT_LATE);
    EXPECT_EQ(due(), "134 96") << "then the turn";
    // The final camera stage is due only inside its own window.
    st().slots[GVM_RG_SLOT_CAMERA].head.distance = 20;
    EXPECT_EQ(due(), "701 80");
    // Without the builder the camera is skipped.
    gvm_rg_set_option(&g_.ctx, 301, 0);
    // queue[2] is the final camera stage, due at 20 m; making it unplayed again leaves the absent
    // builder as the reason for the silence.
    st().queue[2].played = 0;
    EXPECT_EQ(due(), "");
}

TEST_F(PromptSelect, AnExitChainedToAnEntryWithTextToSpeechStaysInsideItsPlaces) {
    voice_.tts = 1;
    put(0, 5, 0, 2, 340);
    put(1, 4, 0, 5, 480, 1);
    announce_test::set_map_text(st().slots[0].head.next_road_name, u"Exit Rd");
    announce_test::set_map_text(st().slots[1].head.next_road_name, u"Entry Rd");
    entry(0, GVM_VG_KIND_STAGE, 0, 350, 300);
    // Its own window opens at 420 m, so at 480 m this entry can reach the prompt only through the
    // chain behind the exit.
    entry(1, GVM_VG_KIND_FIRST, 5, 400, 350, 1);
    for (int32_t capacity : {9, 6, 3}) {
        SCOPED_TRACE(capacity);
        st().queue[0].played = 0;
        gvm_prompt_item items[12];
        // A marker in all twelve places, so a write beyond the given capacity shows as a changed
        // kind.
        for (auto& it : items) it = {77, 77};
        const int32_t n = gvm_vg_compose_due_prompt(&g_.ctx, items, capacity, 0, 0, 1, 3, nullptr);
        EXPECT_GE(n, 2);
        EXPECT_LE(n, capacity);
        for (int32_t i = capacity; i < 12; ++i) EXPECT_EQ(items[i].kind, 77u) << "place " << i << " untouched";
        // Only nine places must hold the chain phrase, which text to speech gives as the text
        // p152; the shorter runs are checked for their bounds alone.
        if (capacity == 9) {
            EXPECT_NE(ps_words(items, n).find("'p152'"), std::string::npos) << ps_words(items, n);
        }
    }
}

TEST_F(PromptSelect, ReachingTheDestinationEndsTheRouteUnlessASimulatedDriveRuns) {
    put(0, 7, 0, 7, 30);
    entry(0, GVM_VG_KIND_STAGE, 3, 75, 0);
    EXPECT_NE(due(), "");
    EXPECT_EQ(route().view.present, 0u);
    EXPECT_EQ(ps_saves, 1);
    // The first prompt ended the route, so it is put back for the simulated drive. That run keeps
    // the route but still calls the save hook, hence 2 saves.
    route().view.present = 1;
    g_.nav.simulation = GVM_SIM_DRIVE;
    st().queue[0].played = 0;
    EXPECT_NE(due(), "");
    EXPECT_EQ(route().view.present, 1u);
    EXPECT_EQ(ps_saves, 2);
}

TEST_F(PromptSelect, CameraInfoGivesTheWindowAndTheMetresLeftInTwoHalves) {
    gvm_point_object info{};
    EXPECT_EQ(gvm_rg_get_camera_info(&g_.ctx, &info), -1) << "no camera";
    put(GVM_RG_SLOT_CAMERA, 8, 3, 0, 200);
    st().facilities.camera.value = 60;
    st().facilities.camera.x = 123;
    EXPECT_EQ(gvm_rg_get_camera_info(&g_.ctx, &info), -1) << "no queue";
    entry(GVM_RG_SLOT_CAMERA, GVM_VG_KIND_CAMERA, 6, 310, 150);
    entry(GVM_RG_SLOT_CAMERA, GVM_VG_KIND_CAMERA, 3, 30, 0, 0, 1);
    speed(0);  // tolerance 5, grade 0: 12, window top 327
    // The low half is the distance less 30, the final stage's announce distance: 200 gives 170 and
    // 31 gives 1, while at 30 nothing is left and the call fails. The first stage's trigger of 150
    // does not end the display.
    const struct {
        int32_t distance, result, low;
    } cases[] = {{328, -1, 0}, {327, 0, 297}, {200, 0, 170}, {31, 0, 1}, {30, -1, 0}};
    for (const auto& c : cases) {
        st().slots[GVM_RG_SLOT_CAMERA].head.distance = c.distance;
        // Cleared for each case so that values from the one before cannot satisfy the checks.
        info = {};
        ASSERT_EQ(gvm_rg_get_camera_info(&g_.ctx, &info), c.result) << c.distance;
        if (c.result != 0) continue;
        EXPECT_EQ(info.value, 60);
        EXPECT_EQ(info.x, 123);
        EXPECT_EQ(info.distance & 0xFFFF, c.low);
        // The high half holds the window top, 310 + 5 + 12 = 327, and is the same at each
        // distance, so the two halves give the share of the window still ahead.
        EXPECT_EQ((info.distance >> 16) & 0xFFFF, 327);
    }
}

TEST_F(PromptSelect, WithoutARouteOnlyTheCameraIsAnnounced) {
    route().view.present = 0;
    g_.nav.car.flags = (2u << GVM_CAR_PHASE_SHIFT) | (3u << GVM_CAR_MATCH_CLASS_SHIFT);
    put(0, 0, 0, 2, 340);
    // Due at 340 m if there were a route; without one the turn stays silent.
    entry(0, GVM_VG_KIND_STAGE, 1, 350, 300);
    gvm_prompt_item items[8]{};
    int16_t slot = -2;
    EXPECT_EQ(gvm_vg_get_current_prompt(&g_.ctx, 0, 8, items, &slot), 0);
    // The camera's road is the car's link, which this ring-only state
    // cannot read: nothing is due.
    put(GVM_RG_SLOT_CAMERA, 8, 3, 0, 200, -1);
    // 200 m is inside this window, so the 0 below is not a matter of distance.
    entry(GVM_RG_SLOT_CAMERA, GVM_VG_KIND_CAMERA, 6, 310, 150);
    EXPECT_EQ(gvm_vg_get_current_prompt(&g_.ctx, 0, 8, items, &slot), 0);
    EXPECT_EQ(gvm_vg_get_current_prompt(&g_.ctx, 0, 0, items, &slot), 0) << "no capacity";
    EXPECT_EQ(gvm_vg_get_current_prompt(&g_.ctx, 0, 8, nullptr, &slot), 0) << "no items";
}

}  // namespace
