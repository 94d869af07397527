// The expanded-link cache: random gets compared with fresh expansions after
// every insertion and removal (the offsets stay right), the 129th entry, and
// a level-5 link asked in mode 0 under another level-4 link.
#include "engine/nav/route/link_cache.h"

#include <random>

#include "link_cache_fixture.h"

namespace {

using expansion_test::expressway;

using expansion_test::cache_on;

// The tests on the expressway network read the cache's entries array directly as well as calling
// its functions, so they fix which slot an expansion lands in, not only that it can be found.
class LinkCache : public cache_on<expressway> {};

// Mode 0 expands just the level-4 part that holds the level-1 link passed in, so one level-5 link
// can own several entries. The order of the gets decides the slots: the part under under[0] goes
// into entries[0] and the part under under[1] into entries[1], with the whole expansion added
// after both.
TEST_F(LinkCache, ALevelFiveLinkAskedUnderAnotherLevelFourLinkIsExpandedAgain) {
    gvm_rp_link_cache* c = cache_.get();
    const mapbuild_net_parcel* p5 = parcels(5).front();
    const auto& parts = p5->links[1].parts;
    ASSERT_EQ(parts.size(), 2u) << "the level-5 link is made of the level-4 links either side of E";
    std::vector<link_ref> under;
    // The first level-1 link of each level-4 part's expansion stands for that part in the mode 0
    // gets below.
    for (const mapbuild_net_part& part : parts) under.push_back(model_expansion(part.parcel, part.link).front());
    const gvm_rp_link_cache_entry* first = nullptr;
    ASSERT_EQ(gvm_rp_get_expanded_link(c, p5->parcel, 1, 0, under[0].parcel, under[0].link, &first), 0);
    ASSERT_NE(first, nullptr);
    // One of the two level-4 parts has been expanded, so the entry counts 1 and must not carry the
    // complete flag, or later gets for the other part would accept it.
    EXPECT_EQ(first->word & GVM_RP_CACHE_COMPLETE, 0u);
    EXPECT_EQ(gvm_rp_cache_count(*first), 1u);
    const gvm_rp_link_cache_entry* again = nullptr;
    ASSERT_EQ(gvm_rp_get_expanded_link(c, p5->parcel, 1, 0, under[1].parcel, under[1].link, &again), 0);
    // The first entry is not widened to take in the second part. A second entry with the same
    // parcel and link is added.
    EXPECT_EQ(gvm_rp_cache_entries_in_use(c), 2);
    EXPECT_NE(again, first);
    EXPECT_EQ(gvm_rp_find_cached_link(c, p5->parcel, 1), &c->entries[0]) << "the older entry is found first";
    ASSERT_EQ(gvm_rp_get_expanded_link(c, p5->parcel, 1, 0, under[0].parcel, under[0].link, &again), 0);
    EXPECT_EQ(again, &c->entries[0]) << "it still covers its own level-4 link";
    // Any other mode expands it whole, once.
    ASSERT_EQ(gvm_rp_get_expanded_link(c, p5->parcel, 1, 1, 0, 0, &again), 0);
    EXPECT_NE(again->word & GVM_RP_CACHE_COMPLETE, 0u);
    EXPECT_EQ(gvm_rp_cache_entries_in_use(c), 3);
    // The partial entry is still found ahead of the complete one that was added after it.
    ASSERT_EQ(gvm_rp_get_expanded_link(c, p5->parcel, 1, 0, under[1].parcel, under[1].link, &again), 0);
    EXPECT_EQ(again, &c->entries[1]);
    expect_all_fresh();
    // Before this call the pointer still holds &entries[1], so the null check proves that a failed
    // get clears it.
    EXPECT_EQ(gvm_rp_get_expanded_link(c, p5->parcel, 1, 0, under[1].parcel, 32000, &again), -1)
        << "a level-1 link the map does not hold";
    EXPECT_EQ(again, nullptr);
}

// Adding one entry too many drops link 1, and link 2 moves down into entries[0].
TEST_F(LinkCache, TheEntryAfterTheLastRemovesTheOldest) {
    gvm_rp_link_cache* c = cache_.get();
    const mapbuild_net_parcel* p1 = parcels(1).front();
    // Level-1 entries hold one reference each; 129 distinct ones, links the map need not hold.
    for (int32_t k = 1; k <= GVM_RP_CACHE_ENTRIES + 1; ++k) {
        const gvm_rp_link_cache_entry* e = nullptr;
        ASSERT_EQ(gvm_rp_get_expanded_link(c, p1->parcel, k, 1, 0, 0, &e), 0);
        EXPECT_EQ(e->link, k);
    }
    EXPECT_EQ(gvm_rp_cache_entries_in_use(c), GVM_RP_CACHE_ENTRIES);
    EXPECT_EQ(gvm_rp_find_cached_link(c, p1->parcel, 1), nullptr);
    EXPECT_EQ(gvm_rp_find_cached_link(c, p1->parcel, 2), &c->entries[0]);
    // The dropped entry's single reference goes with it, so the references in use match the
    // entries in use.
    EXPECT_EQ(gvm_rp_cache_refs_in_use(c), GVM_RP_CACHE_ENTRIES);
    // The offsets must move down along with the references. If entries[0], now link 2, kept its
    // old offset of 1, it would read the reference of link 3.
    for (int32_t i = 0; i < GVM_RP_CACHE_ENTRIES; ++i)
        EXPECT_EQ(gvm_rp_cache_refs(c, c->entries[i].refs)->link, c->entries[i].link);
    const gvm_rp_link_cache_entry* e = nullptr;
    EXPECT_EQ(gvm_rp_get_expanded_link(c, gvm_mdb_grid_parcel_at_level(p1->parcel, 3), 1, 1, 0, 0, &e), -1)
        << "no level-3 links";
}

struct demo_city {
    static constexpr const char* k_name = "cache_city";
    std::vector<mapbuild_road> roads() const { return mapbuild_demo_city(6.5); }
    mapbuild_road_options options() const { return mapbuild_demo_city_options(roads()); }
};

class CityLinkCache : public cache_on<demo_city> {};

TEST_F(CityLinkCache, RandomGetsMatchFreshExpansionsThroughEveryRemoval) {
    gvm_rp_link_cache* c = cache_.get();
    const auto all = targets();
    ASSERT_GT(all.size(), 300u);
    // The seed is fixed and the draws are plain remainders of a generator whose output the
    // standard defines, so a failing step can be repeated.
    std::mt19937 rng(30);
    int32_t full_entries = 0;
    std::vector<target> upper;
    for (const target& t : all)
        if (gvm_mdb_grid_level_of_id(t.parcel) >= 4) upper.push_back(t);
    ASSERT_FALSE(upper.empty());
    for (int32_t step = 0; step < 400; ++step) {
        // Later steps ask mostly for long expansions, so references run short too.
        const bool long_ones = step >= 200 && rng() % 4 != 0;
        const target& t = long_ones ? upper[rng() % upper.size()] : all[rng() % all.size()];
        const int32_t mode = static_cast<int32_t>(rng() % 2);
        SCOPED_TRACE(::testing::Message() << "step " << step << " " << t.parcel << ":" << t.link << " mode " << mode);
        const gvm_rp_link_cache_entry* e = nullptr;
        ASSERT_EQ(gvm_rp_get_expanded_link(c, t.parcel, t.link, mode, t.level1.parcel, t.level1.link, &e), 0);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->parcel, t.parcel);
        EXPECT_EQ(e->link, t.link);
        // A mode 0 entry may be partial, so it is checked against the level-1 link it was asked
        // for. The cover check takes the link's record rather than its number, hence the read
        // first.
        if (mode == 0) {
            gvm_mdb_road_link rec{};
            ASSERT_EQ(
                gvm_loc_read_link(static_cast<int16_t>(t.level1.link), t.level1.parcel, &rec, 0, nullptr, nullptr), 0);
            EXPECT_EQ(gvm_rp_cached_entry_covers(c, e, t.level1.parcel, rec), 1);
        }
        full_entries = std::max(full_entries, gvm_rp_cache_entries_in_use(c));
        // The full comparison runs on every fourth step and on each of the last 39, 361 to 399.
        if (step % 4 == 0 || step > 360) expect_all_fresh();
        // A fatal assertion inside expect_all_fresh returns only from that helper, so the walk has
        // to stop itself here.
        if (HasFatalFailure()) return;
    }
    // Had the count stayed below the limit, no entry would have been pushed out for want of a
    // slot, and the walk would say little about removal.
    EXPECT_EQ(full_entries, GVM_RP_CACHE_ENTRIES) << "the walk filled the entries";
}

}  // namespace
