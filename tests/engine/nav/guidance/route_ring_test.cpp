// The route-link ring's primitives: pushes into a full ring give way to
// history only while more than 32 history entries remain, positions wrap,
// the walks stop at the history start and the last live entry, and the
// totals kept on push and pop equal a recount (against a reference deque
// over random pushes and pops).
#include <gtest/gtest.h>

#include <deque>
#include <random>
#include <vector>

#include "engine/base/records/app_records.h"
#include "engine/nav/guidance/route_ring.h"

namespace {

gvm_rg_ring_entry entry(uint32_t n, uint32_t length = 100, uint32_t speed = 50, uint32_t kind = 2) {
    gvm_rg_ring_fields f{};
    f.parcel = 1000 + n % 7;
    f.link = n;
    f.direction = n & 1;
    f.item = n % 300;
    f.leg = n % 11;
    f.length = length;
    f.speed = speed;
    f.kind = kind;
    return gvm_rg_ring_pack(f);
}

class RouteRing : public ::testing::Test {
  protected:
    void SetUp() override {
        block_.assign(GVM_RG_STATE_SIZE / 8 + 1, 0xA5A5A5A5A5A5A5A5ull);
        ctx_.guidance_state = block_.data();
        ASSERT_EQ(gvm_rg_ring_reset(&ctx_), 0);
    }
    gvm_rg_ring* ring() { return &gvm_rg_state_of(&ctx_)->ring; }
    void push(uint32_t from, uint32_t count) {
        for (uint32_t n = from; n < from + count; ++n) {
            const gvm_rg_ring_entry e = entry(n);
            ASSERT_EQ(gvm_rg_ring_push(ring(), &e), 0) << n;
        }
    }
    void pop(int count) {
        for (int i = 0; i < count; ++i) ASSERT_EQ(gvm_rg_ring_pop_front(ring()), 0);
    }
    // The links from the history start to the last live entry, walking back from the last.
    std::vector<uint32_t> walk_back() {
        std::vector<uint32_t> links;
        for (const gvm_rg_ring_entry* e = gvm_rg_ring_last(ring()); e; e = gvm_rg_ring_prev(ring(), e))
            links.insert(links.begin(), gvm_rg_ring_link(*e));
        return links;
    }
    std::vector<uint64_t> block_;
    gvm_app_context ctx_{};
};

TEST(RouteRingEntry, PacksTheFourWordsAndStartsWord3FromWord2) {
    gvm_rg_ring_fields f{};
    f = {0x12345678u, 0xBEEF, 1, 0x7FFF, 10, 0x7FFFF, 255, 6, 5, 0xA, 1};
    gvm_rg_ring_entry e = gvm_rg_ring_pack(f);
    EXPECT_EQ(e.parcel, 0x12345678u);
    EXPECT_EQ(gvm_rg_ring_link(e), 0xBEEFu);
    EXPECT_EQ(gvm_rg_ring_direction(e), 1u);
    EXPECT_EQ(gvm_rg_ring_item(e), 0x7FFFu);
    EXPECT_EQ(gvm_rg_ring_leg(e), 10u);
    EXPECT_EQ(gvm_rg_ring_length(e), 0x7FFFFu);
    EXPECT_EQ(gvm_rg_ring_speed(e), 255u);
    EXPECT_EQ(gvm_rg_ring_kind(e), 6u);
    EXPECT_FALSE(gvm_rg_ring_leg_end(e));
    EXPECT_EQ((e.kind_word >> 5) & 7, 5u);
    EXPECT_EQ(gvm_rg_ring_nibble(e), 0xAu);
    EXPECT_TRUE(gvm_rg_ring_class3(e));
    EXPECT_EQ(e.kind_word >> 13, (e.length_word << 8) >> 13);
    EXPECT_EQ(gvm_rg_ring_full_length(e), 0x7FFFFu);
    // A leg-end cut: both lengths take the new one, the other fields stay.
    gvm_rg_ring_set_leg_end(e, true);
    gvm_rg_ring_set_length(e, 1234);
    gvm_rg_ring_set_full_length(e, 1234);
    EXPECT_TRUE(gvm_rg_ring_leg_end(e));
    EXPECT_EQ(gvm_rg_ring_length(e), 1234u);
    EXPECT_EQ(gvm_rg_ring_full_length(e), 1234u);
    EXPECT_EQ(gvm_rg_ring_speed(e), 255u);
    EXPECT_EQ(gvm_rg_ring_leg(e), 10u);
    EXPECT_EQ(gvm_rg_ring_nibble(e), 0xAu);
    EXPECT_TRUE(gvm_rg_ring_class3(e));
    // Travel time in tenths of a second, integer division; speed 0 no time.
    EXPECT_EQ(gvm_rg_ring_time(entry(0, 1000, 50)), 720u);
    EXPECT_EQ(gvm_rg_ring_time(entry(0, 7, 60)), 4u);
    EXPECT_EQ(gvm_rg_ring_time(entry(0, 500, 0)), 0u);
}

TEST_F(RouteRing, ResetEmptiesTheRingAndItsLegRecords) {
    push(0, 5);
    ring()->legs[3].span = 0x40000001u;
    ring()->leg_count = 4;
    ASSERT_EQ(gvm_rg_ring_reset(&ctx_), 0);
    EXPECT_EQ(ring()->live_count, 0);
    EXPECT_EQ(ring()->total_length, 0);
    EXPECT_EQ(ring()->total_time, 0u);
    EXPECT_EQ(ring()->legs[3].span, 0u);
    EXPECT_EQ(ring()->leg_count, 0);
    EXPECT_EQ(ring()->front, 0);
    EXPECT_EQ(ring()->write, 0);
    EXPECT_EQ(ring()->history_start, 0);
    EXPECT_EQ(gvm_rg_ring_front(ring()), nullptr);
    EXPECT_EQ(gvm_rg_ring_last(ring()), nullptr);
    EXPECT_EQ(gvm_rg_ring_pop_front(ring()), -1);
    EXPECT_EQ(gvm_rg_ring_reset(nullptr), 1);
    gvm_app_context bare{};
    EXPECT_EQ(gvm_rg_ring_reset(&bare), 1);
}

TEST_F(RouteRing, FiveHundredLiveEntriesRefuseAPush) {
    push(0, 500);
    const gvm_rg_ring_entry e = entry(500);
    EXPECT_EQ(gvm_rg_ring_push(ring(), &e), -1);
    EXPECT_EQ(ring()->live_count, 500);
    EXPECT_EQ(ring()->total_length, 500 * 100);
    EXPECT_EQ(gvm_rg_ring_link(*gvm_rg_ring_last(ring())), 499u);
}

// A full ring: history gives way only while more than 32 entries remain.
TEST_F(RouteRing, AFullRingKeepsThirtyTwoHistoryEntries) {
    push(0, 500);
    pop(33);  // every slot taken: 467 live, 33 history
    push(500, 1);
    EXPECT_EQ(ring()->history_count, 32);
    EXPECT_EQ(ring()->history_start, 1);
    const gvm_rg_ring_entry e = entry(501);
    EXPECT_EQ(gvm_rg_ring_push(ring(), &e), -1);
    EXPECT_EQ(ring()->history_count, 32);
    EXPECT_EQ(ring()->live_count, 468);
    EXPECT_EQ(ring()->total_length, 468 * 100);
    // Walking back from the last live entry reaches the 32 history entries.
    const std::vector<uint32_t> links = walk_back();
    ASSERT_EQ(links.size(), 500u);
    EXPECT_EQ(links.front(), 1u);
    EXPECT_EQ(links.back(), 500u);
}

TEST_F(RouteRing, AHistoryStartAtTheLastSlotMovesToSlotZero) {
    push(0, 500);
    pop(100);
    // 400 live; free the history start's way round to slot 499.
    for (uint32_t n = 500; ring()->history_start != 499; ++n) {
        ASSERT_EQ(gvm_rg_ring_pop_front(ring()), 0);
        const gvm_rg_ring_entry e = entry(n);
        ASSERT_EQ(gvm_rg_ring_push(ring(), &e), 0);
    }
    const gvm_rg_ring_entry e = entry(5000);
    ASSERT_EQ(gvm_rg_ring_pop_front(ring()), 0);
    ASSERT_EQ(gvm_rg_ring_push(ring(), &e), 0);
    EXPECT_EQ(ring()->history_start, 0);
}

TEST_F(RouteRing, WalksStopAtTheHistoryStartAndTheLastLiveEntry) {
    push(0, 10);
    pop(4);
    gvm_rg_ring_entry* front = gvm_rg_ring_front(ring());
    ASSERT_NE(front, nullptr);
    EXPECT_EQ(gvm_rg_ring_link(*front), 4u);
    // Back from the front through history to the history start.
    std::vector<uint32_t> back;
    for (gvm_rg_ring_entry* e = gvm_rg_ring_prev(ring(), front); e; e = gvm_rg_ring_prev(ring(), e))
        back.push_back(gvm_rg_ring_link(*e));
    EXPECT_EQ(back, (std::vector<uint32_t>{3, 2, 1, 0}));
    EXPECT_EQ(gvm_rg_ring_index_of(ring(), gvm_rg_ring_prev(ring(), front)), -1);
    EXPECT_EQ(gvm_rg_ring_index_of(ring(), front), 0);
    // Forward to the last live entry.
    int steps = 0;
    for (gvm_rg_ring_entry* e = front; e; e = gvm_rg_ring_next(ring(), e)) ++steps;
    EXPECT_EQ(steps, 6);
    EXPECT_EQ(gvm_rg_ring_next(ring(), gvm_rg_ring_last(ring())), nullptr);
    EXPECT_EQ(gvm_rg_ring_index_of(ring(), gvm_rg_ring_last(ring())), 5);
    // Indexes outside the live entries, free slots and foreign pointers.
    EXPECT_EQ(gvm_rg_ring_at(ring(), -1), nullptr);
    EXPECT_EQ(gvm_rg_ring_at(ring(), 6), nullptr);
    EXPECT_EQ(gvm_rg_ring_link(*gvm_rg_ring_at(ring(), 5)), 9u);
    gvm_rg_ring_entry* free_slot = &ring()->entries[20];
    EXPECT_EQ(gvm_rg_ring_index_of(ring(), free_slot), -1);
    EXPECT_EQ(gvm_rg_ring_next(ring(), free_slot), nullptr);
    EXPECT_EQ(gvm_rg_ring_prev(ring(), free_slot), nullptr);
    gvm_rg_ring_entry outside = *front;
    EXPECT_EQ(gvm_rg_ring_index_of(ring(), &outside), -1);
    EXPECT_EQ(gvm_rg_ring_next(ring(), &outside), nullptr);
    const auto* odd = reinterpret_cast<const gvm_rg_ring_entry*>(reinterpret_cast<const char*>(front) + 4);
    EXPECT_EQ(gvm_rg_ring_index_of(ring(), odd), -1);
    // The accessors other modules use.
    EXPECT_EQ(gvm_rg_get_ring_entry(ctx_.guidance_state, 2), gvm_rg_ring_at(ring(), 2));
    EXPECT_EQ(gvm_rg_get_ring_entry(nullptr, 2), nullptr);
    EXPECT_EQ(gvm_rg_get_ring_entry(ctx_.guidance_state, 70000), nullptr);
    EXPECT_EQ(gvm_rg_next_ring_entry(ctx_.guidance_state, front), gvm_rg_ring_at(ring(), 1));
    EXPECT_EQ(gvm_rg_next_ring_entry(nullptr, front), nullptr);
    void* state = nullptr;
    EXPECT_EQ(gvm_rg_get_guidance_state(&ctx_, &state), 0);
    EXPECT_EQ(state, ctx_.guidance_state);
    EXPECT_EQ(gvm_rg_get_guidance_state(nullptr, &state), 1);
    // Emptied: the walks give none even though history remains.
    pop(6);
    EXPECT_EQ(gvm_rg_ring_front(ring()), nullptr);
    EXPECT_EQ(gvm_rg_ring_prev(ring(), &ring()->entries[5]), nullptr);
    EXPECT_EQ(gvm_rg_ring_index_of(ring(), &ring()->entries[5]), -1);
}

TEST_F(RouteRing, FindLinkAndTheNamedRoadAhead) {
    // Links 0..7; link 3 again further on against its first direction.
    push(0, 8);
    gvm_rg_ring_fields f{};
    f.parcel = 1003;
    f.link = 3;
    f.direction = 0;
    f.kind = 5;
    const gvm_rg_ring_entry again = gvm_rg_ring_pack(f);
    ASSERT_EQ(gvm_rg_ring_push(ring(), &again), 0);
    pop(1);  // link 3 at index 2, again at index 7
    const struct {
        int16_t start;
        int32_t direction;
        int16_t expect;
    } cases[] = {{-5, -1, 2}, {0, 1, 2}, {0, 0, 7}, {3, -1, 7}, {8, -1, -1}, {3, 1, -1}};
    for (const auto& c : cases)
        EXPECT_EQ(gvm_rg_ring_find_link(ring(), c.start, 1003, 3, c.direction), c.expect)
            << c.start << " " << c.direction;
    EXPECT_EQ(gvm_rg_ring_find_link(ring(), 0, 1004, 3, -1), -1);

    // Kinds 5, 3, 4, 6: the named road ahead of index 0 is the kind-6 link.
    ASSERT_EQ(gvm_rg_ring_reset(&ctx_), 0);
    for (uint32_t kind : {5u, 3u, 4u, 6u, 1u}) {
        const gvm_rg_ring_entry e = entry(kind, 100, 50, kind);
        ASSERT_EQ(gvm_rg_ring_push(ring(), &e), 0);
    }
    uint32_t parcel = 0;
    uint16_t link = 0;
    ASSERT_EQ(gvm_rg_get_named_road_ahead(&ctx_, 0, &parcel, &link), 0);
    EXPECT_EQ(link, 6);
    EXPECT_EQ(parcel, 1006u);
    ASSERT_EQ(gvm_rg_get_named_road_ahead(&ctx_, 4, nullptr, &link), 0);
    EXPECT_EQ(link, 1);
    EXPECT_EQ(gvm_rg_get_named_road_ahead(&ctx_, 5, &parcel, &link), -1);
    EXPECT_EQ(gvm_rg_get_named_road_ahead(&ctx_, -1, &parcel, &link), -1);
    EXPECT_EQ(gvm_rg_get_named_road_ahead(nullptr, 0, &parcel, &link), -1);
    ASSERT_EQ(gvm_rg_ring_pop_back(ring()), 0);
    ASSERT_EQ(gvm_rg_ring_pop_back(ring()), 0);
    EXPECT_EQ(gvm_rg_get_named_road_ahead(&ctx_, 0, &parcel, &link), -1);
}

// Random pushes, pops from both ends, against a reference: the live
// entries, the history a walk back reaches, and totals equal to a recount.
TEST_F(RouteRing, TotalsKeptOnPushAndPopEqualTheRecount) {
    std::mt19937 rng(7);
    std::deque<gvm_rg_ring_entry> live, history;
    uint32_t n = 0;
    for (int step = 0; step < 20000; ++step) {
        const uint32_t r = rng() % 100;
        if (r < 55) {
            const gvm_rg_ring_entry e = entry(n++, rng() % 3000, rng() % 130);
            const bool full = live.size() + history.size() >= 500;
            const bool refused = live.size() >= 500 || (full && history.size() <= 32);
            ASSERT_EQ(gvm_rg_ring_push(ring(), &e), refused ? -1 : 0) << step;
            if (!refused) {
                if (full) history.pop_front();
                live.push_back(e);
            }
        } else if (r < 90) {
            ASSERT_EQ(gvm_rg_ring_pop_front(ring()), live.empty() ? -1 : 0) << step;
            if (!live.empty()) {
                history.push_back(live.front());
                live.pop_front();
            }
        } else {
            ASSERT_EQ(gvm_rg_ring_pop_back(ring()), live.empty() ? -1 : 0) << step;
            if (!live.empty()) live.pop_back();
        }
        int32_t length = 0;
        uint32_t time = 0;
        gvm_rg_ring_recount(ring(), &length, &time);
        ASSERT_EQ(ring()->total_length, length) << step;
        ASSERT_EQ(ring()->total_time, time) << step;
        ASSERT_EQ(ring()->live_count, static_cast<int16_t>(live.size())) << step;
        if (step % 97 == 0 && !live.empty()) {
            for (size_t i = 0; i < live.size(); ++i)
                ASSERT_EQ(gvm_rg_ring_at(ring(), static_cast<int16_t>(i))->link_word, live[i].link_word) << step;
            const std::vector<uint32_t> back = walk_back();
            ASSERT_EQ(back.size(), live.size() + history.size()) << step;
            for (size_t i = 0; i < history.size(); ++i) ASSERT_EQ(back[i], gvm_rg_ring_link(history[i])) << step;
        }
    }
}

}  // namespace
