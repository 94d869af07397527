// Search storage: the node heap against a reference queue, its ties, growth
// and end; the node cache's slots, reuse and limits; the parcel load with
// its link penalties.
#include <map>
#include <random>
#include <set>

#include "planner_fixture.h"

using planner_test::Planner;

namespace {

// A planner with an arena of its own size, one parcel of n labels cached.
struct heap_bench {
    // The planner lives on the heap behind a pointer, and its arena pointer refers into the vector
    // below, so that vector must keep its size once the constructor has run. The 64-bit elements
    // give the arena eight-byte alignment.
    std::unique_ptr<gvm_rp_planner> p = std::make_unique<gvm_rp_planner>();
    std::vector<uint64_t> arena;
    int32_t slot = -1;
    explicit heap_bench(int32_t labels, size_t arena_bytes = 4u << 20) : arena(arena_bytes / 8) {
        p->arena = reinterpret_cast<uint8_t*>(arena.data());
        p->arena_size = static_cast<uint32_t>(arena_bytes);
        gvm_rp_heap_init(p->heap, p->heap_entries, GVM_RP_HEAP_START);
        // One entry more than the labels asked for, because entry 0 of a parcel is not a label;
        // the usable indices run from 1 to labels.
        slot = gvm_rp_cache_parcel(*p, 77, labels + 1);
    }
    gvm_rp_label& label(int32_t i) { return gvm_rp_labels(*p, slot)[i]; }
    uint32_t ref(int32_t i) const { return gvm_rp_label_ref(slot, i); }
    int32_t open(int32_t i, uint32_t cost, uint32_t estimate) {
        // Cost and state go into the label before the push, which is given only the reference and
        // the estimate and has to take the cost from the label to form the key.
        label(i).cost = cost;
        label(i).bits = GVM_LABEL_OPEN;
        return gvm_rp_heap_push(*p, ref(i), estimate);
    }
};

}  // namespace

// Random pushes, decreases and pops against an ordered reference: every pop
// gives the smallest key, closed labels never come back, stale entries are
// dropped.
TEST(NodeHeap, MatchesAReferenceQueue) {
    constexpr int32_t n = 6000;
    heap_bench h(n);
    std::mt19937 rng(12345);
    // The set orders by key, then by label. The heap breaks ties its own way, so a pop is compared
    // by key and the label it gives is then looked up by its own key.
    std::set<std::pair<uint32_t, int32_t>> ref;  // key, label
    std::vector<uint32_t> estimate(n + 1), key(n + 1, 0);
    std::vector<int32_t> open_labels;
    int32_t next = 1;
    for (int32_t step = 0; step < 40000; ++step) {
        // Draws 0-3 push, 4-6 decrease, 7-9 pop. Once all 6000 labels have been used, draws 0-3
        // decrease as well; with no label open, a draw that cannot push falls through to the pop.
        const uint32_t op = rng() % 10;
        if (op < 4 && next <= n) {
            estimate[next] = rng() % 5000;
            const uint32_t cost = rng() % 100000;
            ASSERT_EQ(h.open(next, cost, estimate[next]), GVM_RP_OK);
            key[next] = cost + estimate[next];
            ref.insert({key[next], next});
            open_labels.push_back(next++);
        } else if (op < 7 && !open_labels.empty()) {
            const int32_t i = open_labels[rng() % open_labels.size()];
            // A cost of 0 cannot fall further, and the remainder below would divide by zero.
            if (h.label(i).cost == 0) continue;
            // The reference entry is found by its old key, so it goes before the cost changes.
            ref.erase({key[i], i});
            // Takes off between 1 and the whole cost, so the key falls strictly: a cost of 10
            // becomes something from 9 down to 0.
            h.label(i).cost -= 1 + rng() % h.label(i).cost;
            ASSERT_EQ(gvm_rp_heap_decrease(*h.p, h.ref(i), estimate[i]), GVM_RP_OK);
            key[i] = h.label(i).cost + estimate[i];
            ref.insert({key[i], i});
        } else {
            gvm_rp_heap_entry e{};
            // The heap may still hold outdated entries of closed labels when no label is open. The
            // pop has to drop them all and then report failure.
            if (ref.empty()) {
                ASSERT_EQ(gvm_rp_heap_pop(*h.p, &e), GVM_RP_FAILED);
                continue;
            }
            ASSERT_EQ(gvm_rp_heap_pop(*h.p, &e), GVM_RP_OK);
            ASSERT_EQ(e.key, ref.begin()->first) << step;
            const int32_t i = gvm_rp_ref_index(e.label);
            ASSERT_EQ(key[i], e.key);
            ref.erase({key[i], i});
            // Closing is left to the caller of the pop. Entries that earlier decreases left behind
            // for this label can then be told apart and dropped.
            h.label(i).bits = GVM_LABEL_CLOSED;
            std::erase(open_labels, i);
        }
    }
    EXPECT_GT(h.p->stats.stale, 0u);
    // An entry that was pushed has been popped, dropped as stale, or is still in the heap, so the
    // counters must balance with the heap's count.
    EXPECT_EQ(h.p->stats.pushed - h.p->stats.popped - h.p->stats.stale, h.p->heap.count);
}

TEST(NodeHeap, EqualKeysKeepTheirPlaceAndTheLeftChildRises) {
    heap_bench h(8);
    ASSERT_EQ(h.open(1, 5, 0), GVM_RP_OK);
    ASSERT_EQ(h.open(2, 5, 0), GVM_RP_OK);
    EXPECT_EQ(h.p->heap.entries[0].label, h.ref(1)) << "an equal key does not pass its parent";
    // Root 1; children 5 (left) and 5 (right); then 7.
    gvm_rp_heap& heap = h.p->heap;
    // The entries are written straight into the array with keys that do not match the labels, and
    // labels 3 and 4 were never opened. That is why the bare take is used below and not the pop
    // that looks at labels.
    heap.count = 4;
    heap.entries[0] = {h.ref(1), 1, 0};
    heap.entries[1] = {h.ref(2), 5, 0};
    heap.entries[2] = {h.ref(3), 5, 0};
    heap.entries[3] = {h.ref(4), 7, 0};
    gvm_rp_heap_entry e{};
    // The last entry, 7, replaces the root and sinks. Its children tie at 5, the left one rises,
    // and 7 settles at index 1, where no child remains among the three entries left.
    ASSERT_EQ(gvm_rp_heap_take(heap, &e), GVM_RP_OK);
    EXPECT_EQ(heap.entries[0].label, h.ref(2)) << "the left child wins the tie";
    EXPECT_EQ(heap.entries[1].label, h.ref(4));
    EXPECT_EQ(heap.entries[2].label, h.ref(3));
    // One entry: popped, then nothing.
    heap.count = 1;
    EXPECT_EQ(gvm_rp_heap_take(heap, &e), GVM_RP_OK);
    EXPECT_EQ(heap.count, 0u);
    EXPECT_EQ(gvm_rp_heap_take(heap, &e), GVM_RP_FAILED);
}

TEST(NodeHeap, GrowsIntoTheArenaUntilItIsGone) {
    constexpr int32_t n = 20000;
    heap_bench h(n);
    // 7919 shares no factor with 20000, so the costs are the numbers 0 to 19999, each once, in
    // scrambled order.
    for (int32_t i = 1; i <= n; ++i) ASSERT_EQ(h.open(i, static_cast<uint32_t>((i * 7919) % n), 0), GVM_RP_OK) << i;
    EXPECT_GE(h.p->heap.capacity, 20000u);
    EXPECT_NE(h.p->heap.entries, h.p->heap_entries) << "moved into the arena";
    gvm_rp_heap_entry e{};
    uint32_t last = 0;
    for (int32_t i = 1; i <= n; ++i) {
        ASSERT_EQ(gvm_rp_heap_pop(*h.p, &e), GVM_RP_OK);
        ASSERT_GE(e.key, last);
        last = e.key;
        h.label(gvm_rp_ref_index(e.label)).bits = GVM_LABEL_CLOSED;
    }
    EXPECT_EQ(gvm_rp_heap_pop(*h.p, &e), GVM_RP_FAILED);

    // An arena with room for the labels only: the 4001st push finds no room.
    heap_bench tight(4100, 4101 * sizeof(gvm_rp_label) + 1000);
    for (int32_t i = 1; i <= 4000; ++i) ASSERT_EQ(tight.open(i, 1, 0), GVM_RP_OK);
    // The labels leave about 1000 bytes, too few for a larger block of entries. The refused push
    // must leave count and capacity as they were.
    EXPECT_EQ(tight.open(4001, 1, 0), GVM_RP_HEAP_FULL);
    EXPECT_EQ(tight.p->heap.count, 4000u);
    EXPECT_EQ(tight.p->heap.capacity, 4000u);
}

TEST(NodeHeap, CostsPastThirtyTwoBitsHoldTheirOrder) {
    heap_bench h(3);
    // The sum is 0x100000F00, past 32 bits. Wrapped, it would be 3840 and come out before label
    // 2's key of 9000010; held at the maximum it comes last.
    ASSERT_EQ(h.open(1, 0xFFFFFF00u, 0x1000), GVM_RP_OK);
    ASSERT_EQ(h.open(2, 9000000, 10), GVM_RP_OK);
    gvm_rp_heap_entry e{};
    ASSERT_EQ(gvm_rp_heap_pop(*h.p, &e), GVM_RP_OK);
    EXPECT_EQ(gvm_rp_ref_index(e.label), 2) << "a cost above 23 bits is kept whole";
    h.label(2).bits = GVM_LABEL_CLOSED;
    ASSERT_EQ(gvm_rp_heap_pop(*h.p, &e), GVM_RP_OK);
    EXPECT_EQ(e.key, UINT32_MAX);
}

TEST(NodeCache, SlotsReuseAndLimits) {
    heap_bench h(0);
    gvm_rp_planner& p = *h.p;
    // The bench has already cached parcel 77, which would count towards the three parcels expected
    // below.
    gvm_rp_clear_node_cache(p);
    EXPECT_EQ(gvm_rp_cache_parcel(p, 0, 5), -1);
    EXPECT_EQ(gvm_rp_cache_parcel(p, UINT32_MAX, 5), -1);
    // 70, 134, 198 and 262 all leave 6 modulo 64, so they compete for home slot 6. The overflow
    // slots start at 64.
    EXPECT_EQ(gvm_rp_cache_parcel(p, 70, 5), 70 & 63);
    EXPECT_EQ(gvm_rp_cache_parcel(p, 70 + 64, 5), 64) << "same home slot: first overflow slot";
    EXPECT_EQ(gvm_rp_cache_parcel(p, 70 + 128, 5), 65);
    EXPECT_EQ(gvm_rp_find_cached_slot(p, 70 + 128), 65);
    // 262 was never cached: its home slot is taken by another parcel, and the overflow slots hold
    // none with this id.
    EXPECT_EQ(gvm_rp_find_cached_slot(p, 70 + 192), -1);
    EXPECT_EQ(gvm_rp_find_cached_parcel(p, 0), nullptr);
    gvm_rp_labels(p, 64)[3].cost = 42;
    EXPECT_EQ(gvm_rp_cache_parcel(p, 70 + 64, 5), 64);
    EXPECT_EQ(p.cache.entries[64].reused, 1);
    EXPECT_EQ(gvm_rp_labels(p, 64)[3].cost, 42u) << "the same labels";
    EXPECT_EQ(gvm_rp_cached_parcel_count(p), 3);
    // A count of 5 covers entries 0 to 4, so index 5 is the first one outside.
    EXPECT_EQ(gvm_rp_label_at(p, gvm_rp_label_ref(64, 5)), nullptr) << "past the label count";
    EXPECT_EQ(gvm_rp_label_at(p, gvm_rp_label_ref(64, 0)), nullptr) << "entry 0 is not a label";

    // More parcels than the largest stage limit fit.
    for (uint32_t id = 1000; gvm_rp_cached_parcel_count(p) < GVM_RP_CACHE_PARCELS; ++id)
        ASSERT_GE(gvm_rp_cache_parcel(p, id, 2), 0) << id;
    EXPECT_GE(GVM_RP_CACHE_PARCELS, 160);
    // The loop's ids start at 1000, so 999 is a new parcel and cannot be answered by reuse.
    EXPECT_EQ(gvm_rp_cache_parcel(p, 999, 2), -1) << "full";

    // The arena: labels fit to the last byte, then not.
    heap_bench small(0, 64);
    gvm_rp_clear_node_cache(*small.p);
    // The bench's own parcel has used part of the 64 bytes. Starting again from 0 lets exactly
    // eight labels fit.
    small.p->arena_used = 0;
    uint32_t offset = 9;
    EXPECT_EQ(gvm_rp_alloc_labels(*small.p, 0, &offset), GVM_RP_FAILED);
    EXPECT_EQ(gvm_rp_alloc_labels(*small.p, 8, &offset), GVM_RP_OK);
    EXPECT_EQ(offset, 0u);
    EXPECT_EQ(gvm_rp_alloc_labels(*small.p, 1, &offset), GVM_RP_BUFFER_TOO_SMALL);
    EXPECT_EQ(offset, 0u);
    EXPECT_EQ(gvm_rp_cache_parcel(*small.p, 5, 1), -1) << "no room for its labels";
}

TEST_F(Planner, ParcelLoadAppliesPenaltiesOnceAndKeepsTheStageLimit) {
    gvm_road_net_view v;
    // The block is opened once beforehand only to learn the link number and the end flag that the
    // penalty needs.
    ASSERT_EQ(gvm_rp_open_core_block(parcel(), v), 0);
    const gvm_connection me = conn(v, connection(v, k_.M(), k_.E())), em = conn(v, connection(v, k_.E(), k_.M()));
    v.close();
    // Factor 3 on P's link M-E along its direction only, named by its level-1
    // parcel, which the combined parcel answers for.
    penalties_[0].parcel[0] = parcel();
    penalties_[0].link[0] = me.link;
    penalties_[0].factor = 3;
    penalties_[0].direction = static_cast<uint16_t>(me.end_flag);
    request_.penalty_count = 1;

    const auto level1 = static_cast<uint32_t>(gvm_mdb_grid_parcel_id(1, k_.M().x, k_.M().y));
    int32_t slot = -1;
    // The load asks by the level-1 id but has to store the parcel under the combined id; otherwise
    // the second load, by the combined id, would not find it.
    ASSERT_EQ(gvm_rp_load_parcel(&ctx_, 1, level1, GVM_STAGE_START_APPROACH, v, &slot), 0);
    ASSERT_GE(slot, 0);
    EXPECT_EQ(pl().cache.entries[slot].parcel, parcel()) << "cached under the id the block answers with";
    EXPECT_EQ(pl().cache.entries[slot].label_count, gvm_rp_connection_count(v) + 1);
    gvm_rp_label* labels = gvm_rp_labels(pl(), slot);
    EXPECT_EQ(gvm_rp_label_factor(labels[me.own]), 3u);
    EXPECT_EQ(gvm_rp_label_factor(labels[em.own]), 0u) << "the other direction";
    EXPECT_EQ(pl().stats.parcels_loaded, 1u);

    // The factor is kept in these bits. With them cleared, a second application of the penalties
    // would show as a factor of 3 again.
    labels[me.own].bits = 0;
    int32_t again = -1;
    ASSERT_EQ(gvm_rp_load_parcel(&ctx_, 1, parcel(), GVM_STAGE_START_APPROACH, v, &again), 0);
    EXPECT_EQ(again, slot);
    EXPECT_EQ(pl().cache.entries[slot].reused, 1);
    EXPECT_EQ(gvm_rp_label_factor(labels[me.own]), 0u) << "penalties are applied once";
    EXPECT_EQ(pl().stats.parcels_loaded, 1u);

    // At the stage's limit (22 parcels) only cached parcels open.
    while (gvm_rp_cached_parcel_count(pl()) < gvm_rp_stage_parcel_limit(&ctx_, GVM_STAGE_START_APPROACH))
        ASSERT_GE(gvm_rp_cache_parcel(pl(), 5000 + static_cast<uint32_t>(gvm_rp_cached_parcel_count(pl())), 2), 0);
    EXPECT_EQ(gvm_rp_load_parcel(&ctx_, 1, parcel(), GVM_STAGE_START_APPROACH, v, &again), 0);
    EXPECT_TRUE(v.is_open);
    // Set back so that the slot checked below comes from this load and not from the one before.
    again = -1;
    EXPECT_EQ(gvm_rp_load_parcel(&ctx_, 1, level1, GVM_STAGE_START_APPROACH, v, &again), 0)
        << "the level-1 id of a held combined parcel";
    EXPECT_EQ(again, slot);
    const auto other = static_cast<uint32_t>(gvm_mdb_grid_neighbour(parcel(), 2));
    EXPECT_EQ(gvm_rp_load_parcel(&ctx_, 2, other, GVM_STAGE_START_APPROACH, v, &again), GVM_RP_BUFFER_TOO_SMALL);
    // A refusal also clears the outputs: the slot is -1 and the view is closed, so nothing of the
    // previously opened parcel can be taken for the new one.
    EXPECT_EQ(again, -1);
    EXPECT_FALSE(v.is_open);
    EXPECT_EQ(pl().stats.refused_limit, 1u);
    // A larger limit lets the next parcel in, whatever the block says of it.
    const int32_t r = gvm_rp_load_parcel(&ctx_, 2, other, GVM_STAGE_LEVEL2, v, &again);
    // Either the block opens or it is refused for an error of its own; a refusal by the parcel
    // limit would satisfy neither side.
    EXPECT_TRUE(r == 0 || pl().stats.refused_error == 1u) << r;

    // The reset empties cache, heap, arena and statistics.
    gvm_rp_reset_search_storage(&ctx_, 1);
    EXPECT_EQ(gvm_rp_cached_parcel_count(pl()), 0);
    EXPECT_EQ(pl().arena_used, 0u);
    EXPECT_EQ(pl().stats.block_opens, 0u);
    EXPECT_EQ(labels[em.own].bits, 0u);
}
