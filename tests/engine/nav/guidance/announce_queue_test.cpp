// The announcement queue: planning a maneuver's announcements, insertion
// with spacing, the stage options, drops and merges, and what holds over
// random maneuver sequences.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "engine/nav/guidance/announce/announce_queue.h"
#include "tests/engine/nav/guidance/announce_fixture.h"
#include "tests/engine/nav/guidance/announce_queue_driver.h"

namespace {

using announce_test::guidance_context;

// An entry as words: slot, kind, stage, window, spoken distance and flags.
struct queued {
    int slot, kind, stage, announce, trigger, spoken, chain, suppressed;
    bool operator==(const queued&) const = default;
};

std::ostream& operator<<(std::ostream& os, const queued& q) {
    return os << "{slot " << q.slot << " kind " << q.kind << " stage " << q.stage << " " << q.announce << "/"
              << q.trigger << " spoken " << q.spoken << " chain " << q.chain << " suppressed " << q.suppressed << "}";
}

gvm_rg_maneuver& put_maneuver(guidance_context& g, int slot, uint32_t type, uint32_t sub, int32_t distance,
                              uint32_t turn_class = 1) {
    gvm_rg_maneuver& m = g.st().slots[slot];
    m = gvm_rg_maneuver{};
    m.head.type = type;
    m.head.sub_type = sub;
    m.head.turn_class = turn_class;
    m.head.distance = distance;
    m.head.active = 1;
    m.head.on_ring = 1;
    return m;
}

std::vector<queued> queued_entries(guidance_context& g, int slot = -1) {
    std::vector<queued> v;
    for (int i = 0; i < g.st().queue_count; ++i) {
        const gvm_rg_queue_entry& e = g.st().queue[i];
        if (slot >= 0 && e.slot != slot) continue;
        v.push_back(
            {e.slot, static_cast<int>(e.kind), e.stage, e.announce, e.trigger, e.spoken, e.chain, e.suppressed});
    }
    return v;
}

class AnnounceQueue : public ::testing::Test {
  protected:
    void SetUp() override {
        announce_test::one_link_ring(g_);
        g_.st().restart = 0;
    }
    gvm_rg_maneuver& put(int slot, uint32_t type, uint32_t sub, int32_t distance, uint32_t turn_class = 1) {
        return put_maneuver(g_, slot, type, sub, distance, turn_class);
    }
    std::vector<queued> entries(int slot = -1) { return queued_entries(g_, slot); }
    guidance_context g_;
};

TEST_F(AnnounceQueue, EightHundredMetresOnClassOneGetFourStagesAndAFirstAnnouncement) {
    put(0, 0, 0, 200);
    put(1, 0, 0, 1000);
    ASSERT_EQ(gvm_vg_plan_announcements(&g_.ctx, 0, 1), 0);
    ASSERT_EQ(gvm_vg_plan_announcements(&g_.ctx, 1, 1), 0);
    const std::vector<queued> want = {
        {1, 1, 5, 775, 725, 7, 0, 0}, {1, 0, 2, 550, 500, 5, 0, 0}, {1, 0, 1, 350, 300, 3, 0, 0},
        {1, 0, 0, 150, 100, 1, 0, 0}, {1, 0, 3, 45, 25, 0, 0, 0},
    };
    EXPECT_EQ(entries(1), want);
    // In firing order behind the first maneuver's own.
    const std::vector<queued> all = entries();
    ASSERT_EQ(all.size(), 7u);
    EXPECT_EQ(all[0].slot, 0);
    EXPECT_EQ(all[1].slot, 0);
    EXPECT_EQ(g_.st().restart, 2);
}

TEST_F(AnnounceQueue, CloseManeuversRestartsAndTheDestination) {
    struct row {
        const char* what;
        uint16_t restart;
        uint32_t type, sub;
        int32_t previous;  // distance of the maneuver in slot 0, 0 for none
        int32_t distance;
        std::vector<queued> want;
    };
    const row rows[] = {
        {"40 m after the previous", 0, 0, 0, 200, 240, {{1, 4, 3, 25, 0, 0, 1, 0}}},
        {"20 m after a restart", 1, 0, 0, 0, 20, {{0, 0, 3, 20, 0, 0, 0, 0}}},
        {"the destination 60 m after", 0, 7, 0, 200, 260, {{1, 0, 3, 50, 0, 0, 1, 0}}},
        // A chained stage: the gap lies below the chain distance.
        {"150 m after the previous", 0, 0, 0, 200, 350, {{1, 1, 5, 125, 75, 1, 1, 0}, {1, 0, 3, 45, 25, 0, 0, 0}}},
        // Leaving a roundabout wants no first announcement and chains nothing.
        {"leaving a roundabout", 0, 5, 4, 200, 350, {{1, 0, 3, 45, 25, 0, 0, 0}}},
    };
    for (const row& r : rows) {
        guidance_context g;
        announce_test::one_link_ring(g);
        g.st().restart = r.restart;
        int slot = 0;
        if (r.previous) {
            put_maneuver(g, 0, 0, 0, r.previous);
            ASSERT_EQ(gvm_vg_plan_announcements(&g.ctx, 0, 1), 0) << r.what;
            slot = 1;
        }
        put_maneuver(g, slot, r.type, r.sub, r.distance);
        ASSERT_EQ(gvm_vg_plan_announcements(&g.ctx, static_cast<int16_t>(slot), 1), 0) << r.what;
        EXPECT_EQ(queued_entries(g, slot), r.want) << r.what;
    }
}

// A follow-road reminder still to come takes the place of a first
// announcement, but a maneuver too close behind the previous one for any
// stage keeps its immediate announcement (chained to the one before):
// without it nothing would speak of the maneuver at all.
TEST_F(AnnounceQueue, AManeuverCloseBehindKeepsItsImmediateAnnouncementBesideAPendingReminder) {
    put(0, 0, 0, 200);
    ASSERT_EQ(gvm_vg_plan_announcements(&g_.ctx, 0, 1), 0);
    put(GVM_RG_SLOT_FOLLOW, 8, 4, 2400);
    put(1, 0, 0, 254);
    ASSERT_EQ(gvm_vg_plan_announcements(&g_.ctx, 1, 1), 0);
    EXPECT_EQ(entries(1), (std::vector<queued>{{1, 4, 3, 25, 0, 0, 1, 0}}));
    // With room for stages the reminder still takes the first announcement's place.
    put(2, 0, 0, 800);
    ASSERT_EQ(gvm_vg_plan_announcements(&g_.ctx, 2, 1), 0);
    for (const queued& q : entries(2)) EXPECT_NE(q.kind, static_cast<int>(GVM_VG_KIND_FIRST));
}

TEST_F(AnnounceQueue, AnOpenWindowStartsJustAhead) {
    put(0, 0, 0, 100);
    const struct {
        int32_t announce, trigger;
        int32_t want_announce, want_trigger;
    } rows[] = {
        {150, 65, 90, 70},   // 35 m to its end: 10 m to 30 m ahead
        {150, 80, 99, 79},   // 20 m: 1 m to 21 m ahead
        {150, 40, 75, 55},   // 60 m: 25 m to 45 m ahead
        {150, 100, -1, -1},  // closed: not queued
    };
    for (const auto& r : rows) {
        gvm_vg_clear_queue(&g_.ctx);
        gvm_rg_queue_entry e{};
        e.slot = 0;
        e.road_class = 1;
        e.stage = 1;
        e.announce = r.announce;
        e.trigger = r.trigger;
        const int32_t n = gvm_vg_insert_entry(&g_.ctx, &e);
        if (r.want_announce < 0) {
            EXPECT_EQ(n, 0) << r.trigger;
            continue;
        }
        ASSERT_EQ(n, 1) << r.trigger;
        EXPECT_EQ(g_.st().queue[0].announce, r.want_announce) << r.trigger;
        EXPECT_EQ(g_.st().queue[0].trigger, r.want_trigger) << r.trigger;
    }
}

TEST_F(AnnounceQueue, PlansASlotOnceAndOnlyWithRoomForEveryStage) {
    put(0, 0, 0, 900);
    ASSERT_EQ(gvm_vg_plan_announcements(&g_.ctx, 0, 2), 0);
    const std::vector<queued> before = entries();
    EXPECT_EQ(gvm_vg_plan_announcements(&g_.ctx, 0, 2), -1);
    EXPECT_EQ(entries(), before);
    EXPECT_EQ(gvm_vg_plan_announcements(&g_.ctx, 7, 2), -1);
    EXPECT_EQ(gvm_vg_plan_announcements(&g_.ctx, -1, 2), -1);
    // An inactive slot is nothing to plan.
    EXPECT_EQ(gvm_vg_plan_announcements(&g_.ctx, 2, 2), 0);
    // 30 entries leave no room for five stages, nor for a camera's two; 29 do.
    for (const int queued_before : {30, 29}) {
        gvm_vg_set_queue_count(&g_.ctx, queued_before);
        for (int i = 0; i < queued_before; ++i) g_.st().queue[i] = gvm_rg_queue_entry{3, 0, 0, 0, -1, 0, 0, 0, 1, 0};
        put(1, 0, 0, 3000);
        put(GVM_RG_SLOT_CAMERA, 8, 3, 800);
        EXPECT_EQ(gvm_vg_plan_announcements(&g_.ctx, 1, 1), -1);
        EXPECT_EQ(gvm_vg_plan_announcements(&g_.ctx, GVM_RG_SLOT_CAMERA, 1), queued_before == 30 ? -1 : 0);
    }
    // The road must be readable.
    gvm_vg_clear_queue(&g_.ctx);
    g_.st().slots[1].tail.junction_index = 5;
    EXPECT_EQ(gvm_vg_plan_announcements(&g_.ctx, 1, 1), -1);
    // A schedule failure is passed on.
    put(2, 8, 6, 3000);
    EXPECT_EQ(gvm_vg_plan_announcements(&g_.ctx, 2, 1), -1);
}

TEST_F(AnnounceQueue, CameraStagesLateOnesAndTheFinalAreSuppressed) {
    // 200 m ahead on class 2: the early stage's window (510 / 150) is open.
    put(GVM_RG_SLOT_CAMERA, 8, 3, 200);
    ASSERT_EQ(gvm_vg_plan_announcements(&g_.ctx, GVM_RG_SLOT_CAMERA, 2), 0);
    std::vector<queued> want = {{4, 2, 6, 175, 155, 4, 0, 0}, {4, 2, 3, 30, 0, 0, 0, 1}};
    EXPECT_EQ(entries(), want);
    // 100 m ahead: the early window has closed; it becomes a late warning due now.
    gvm_vg_clear_queue(&g_.ctx);
    put(GVM_RG_SLOT_CAMERA, 8, 3, 100);
    ASSERT_EQ(gvm_vg_plan_announcements(&g_.ctx, GVM_RG_SLOT_CAMERA, 2), 0);
    want = {{4, 2, 6, 99, 59, 4, 0, 1}, {4, 2, 3, 30, 0, 0, 0, 1}};
    EXPECT_EQ(entries(), want);
    // Kinds 3 and 5 for the follow-road reminder and the name change.
    gvm_vg_clear_queue(&g_.ctx);
    put(GVM_RG_SLOT_FOLLOW, 8, 4, 2400);
    put(GVM_RG_SLOT_NAME_CHANGE, 8, 2, 40);
    ASSERT_EQ(gvm_vg_plan_announcements(&g_.ctx, GVM_RG_SLOT_FOLLOW, 2), 0);
    ASSERT_EQ(gvm_vg_plan_announcements(&g_.ctx, GVM_RG_SLOT_NAME_CHANGE, 2), 0);
    want = {{6, 5, 6, 39, 19, 0, 0, 0}, {5, 3, 4, 2350, 2300, 22, 0, 0}};  // 40 m: the window is open
    EXPECT_EQ(entries(), want);
    EXPECT_EQ(g_.st().restart, 0);  // special entries leave the restart flag
}

TEST_F(AnnounceQueue, DroppingSlotZeroKeepsEarlierCamerasAndRenumbers) {
    put(0, 0, 0, 300);
    put(1, 0, 0, 1500);
    put(2, 4, 1, 3000);
    put(GVM_RG_SLOT_CAMERA, 8, 3, 100);
    for (int16_t s : {0, 1, 2}) ASSERT_EQ(gvm_vg_plan_announcements(&g_.ctx, s, 1), 0);
    ASSERT_EQ(gvm_vg_plan_announcements(&g_.ctx, GVM_RG_SLOT_CAMERA, 1), 0);
    const std::vector<queued> cameras = entries(GVM_RG_SLOT_CAMERA);
    std::vector<queued> slot1 = entries(1), slot2 = entries(2);
    ASSERT_FALSE(slot1.empty());
    ASSERT_FALSE(slot2.empty());
    ASSERT_EQ(gvm_vg_drop_slot(&g_.ctx, 0), 0);
    for (queued& q : slot1) q.slot = 0;
    for (queued& q : slot2) q.slot = 1;
    EXPECT_EQ(entries(0), slot1);
    EXPECT_EQ(entries(1), slot2);
    EXPECT_EQ(entries(GVM_RG_SLOT_CAMERA), cameras);
    EXPECT_TRUE(entries(2).empty());
    // A slot-4 drop takes only its own entries.
    ASSERT_EQ(gvm_vg_drop_slot(&g_.ctx, GVM_RG_SLOT_CAMERA), 0);
    EXPECT_TRUE(entries(GVM_RG_SLOT_CAMERA).empty());
    EXPECT_EQ(entries(0), slot1);
    // Forgetting slot 0 moves slot 1 down and turns restart 2 into 1.
    g_.st().restart = 2;
    ASSERT_EQ(gvm_vg_forget_slot(&g_.ctx, 0), 0);
    for (queued& q : slot2) q.slot = 0;
    EXPECT_EQ(entries(), slot2);
    EXPECT_EQ(g_.st().restart, 1);
}

TEST_F(AnnounceQueue, StageOptionsSuppressTheirStages) {
    const struct {
        int option;
        int stage;
    } rows[] = {{201, 0}, {202, 1}, {203, 2}, {200, 3}};
    for (const auto& r : rows) {
        gvm_vg_clear_queue(&g_.ctx);
        for (int id = 200; id <= 203; ++id) gvm_rg_set_option(&g_.ctx, id, id == r.option);
        put(0, 0, 0, 3000);
        put(GVM_RG_SLOT_CAMERA, 8, 3, 2000);
        put(1, 7, 0, 6000);
        ASSERT_EQ(gvm_vg_plan_announcements(&g_.ctx, 0, 2), 0);
        ASSERT_EQ(gvm_vg_plan_announcements(&g_.ctx, GVM_RG_SLOT_CAMERA, 2), 0);
        ASSERT_EQ(gvm_vg_plan_announcements(&g_.ctx, 1, 2), 0);
        for (int i = 0; i < g_.st().queue_count; ++i) {
            const gvm_rg_queue_entry& e = g_.st().queue[i];
            const bool exempt = e.kind == 2 || e.slot == 1;  // cameras and the destination keep their finals
            if (e.stage == r.stage && e.slot == 0) {
                EXPECT_EQ(e.suppressed, 1) << r.option;
            }
            if (e.stage == 3 && exempt && e.kind != 2) {
                EXPECT_EQ(e.suppressed, 0) << r.option;
            }
        }
    }
    EXPECT_EQ(gvm_vg_stage_done(&g_.ctx, 1, 3), 0);
    g_.st().queue[g_.st().queue_count - 1].played = 1;
    EXPECT_EQ(gvm_vg_stage_done(&g_.ctx, 1, 3), 1);
    EXPECT_EQ(gvm_vg_stage_done(&g_.ctx, 2, 3), 1);
}

TEST_F(AnnounceQueue, SmallQuestions) {
    gvm_rg_maneuver m{};
    m.head.type = 5;
    m.head.sub_type = 4 | 3 << 9;
    EXPECT_EQ(gvm_vg_wants_first_announcement(&m), 0);
    EXPECT_EQ(gvm_vg_is_chainable(&m), 0);
    m.head.type = 8;
    m.head.sub_type = 3;
    EXPECT_EQ(gvm_rg_is_camera(&m), 1);
    EXPECT_EQ(gvm_vg_is_chainable(&m), 0);
    EXPECT_EQ(gvm_vg_wants_first_announcement(&m), 1);
    m.head.sub_type = 1;
    EXPECT_EQ(gvm_vg_is_chainable(&m), 1);
    EXPECT_EQ(gvm_vg_is_chainable(nullptr), 1);
    EXPECT_EQ(gvm_vg_wants_first_announcement(nullptr), 1);
    EXPECT_EQ(gvm_rg_is_camera(nullptr), 0);
    const struct {
        int c, min, camera_final, camera, chain;
    } rows[] = {{1, 80, 20, 80, 200}, {2, 150, 20, 100, 250}, {3, 150, 30, 100, 300}};
    for (const auto& r : rows) {
        EXPECT_EQ(gvm_vg_min_spacing(r.c), r.min);
        EXPECT_EQ(gvm_vg_camera_spacing(r.c, 3), r.camera_final);
        EXPECT_EQ(gvm_vg_camera_spacing(r.c, 0), r.camera);
        EXPECT_EQ(gvm_vg_chain_distance(r.c), r.chain);
    }
    // Two buckets apart, and the gap's own bucket from 100 on.
    EXPECT_EQ(gvm_vg_distance_differs(&g_.ctx, 775, 550), 1);
    EXPECT_EQ(gvm_vg_distance_differs(&g_.ctx, 775, 1050), 0);
    EXPECT_EQ(gvm_vg_distance_differs(&g_.ctx, 650, 550), 0);
    EXPECT_EQ(gvm_vg_distance_differs(&g_.ctx, 90, -5), 0);
    EXPECT_EQ(gvm_vg_distance_differs(&g_.ctx, 150, -5), 1);
    EXPECT_EQ(gvm_vg_distance_differs(&g_.ctx, 150, 45), 1);
    // The first active maneuver after a restart.
    g_.st().restart = 1;
    EXPECT_EQ(gvm_vg_is_first_active(&g_.ctx, 0), 1);
    put(0, 0, 0, 100);
    EXPECT_EQ(gvm_vg_is_first_active(&g_.ctx, 1), 0);
    EXPECT_EQ(gvm_vg_is_first_active(&g_.ctx, 0), 1);
    g_.st().restart = 2;
    EXPECT_EQ(gvm_vg_is_first_active(&g_.ctx, 0), 0);
    gvm_rg_queue_entry* q = nullptr;
    int32_t n = -1;
    EXPECT_EQ(gvm_vg_get_queue(&g_.ctx, &q, &n), 0);
    EXPECT_EQ(q, g_.st().queue);
    EXPECT_EQ(n, 0);
    gvm_app_context bare{};
    EXPECT_EQ(gvm_vg_get_queue(&bare, &q, &n), -1);
    EXPECT_EQ(gvm_vg_insert_entry(&bare, q), -1);
    EXPECT_EQ(gvm_vg_drop_slot(&bare, 0), -1);
}

TEST(AnnounceQueueSequences, HoldOverRandomManeuverSequences) {
    std::mt19937 rng(62);
    for (int run = 0; run < 300; ++run) {
        std::vector<uint8_t> bytes(400);
        for (uint8_t& b : bytes) b = static_cast<uint8_t>(rng());
        const std::string fail = announce_test::run_queue_sequence(bytes.data(), bytes.size());
        ASSERT_TRUE(fail.empty()) << "run " << run << ": " << fail;
    }
}

}  // namespace
