// Making room in the expanded-link cache when its references or sub-list
// records run short, over one long expressway whose upper links expand to
// hundreds of level-1 links: the first entry that alone frees enough goes,
// else the oldest go together; an expansion bigger than the whole cache is
// refused and leaves the cache as it was.  After every insertion the cache
// holds the entries a plain model of that policy holds, and every entry
// still answers its fresh expansion.
#include <cstring>
#include <deque>
#include <numeric>
#include <random>

#include "link_cache_fixture.h"
#include "long_road_fixture.h"

namespace {

using expansion_test::long_road;

class CacheRoom : public expansion_test::cache_on<long_road> {
  protected:
    using target = cache_on<long_road>::target;

    // A link of the network and the level-1 link a mode-0 ask names with it.
    struct ask {
        uint32_t parcel;
        int32_t link;
        int32_t mode;
        link_ref level1;
    };
    static ask whole(uint32_t parcel, int32_t link) { return {parcel, link, 1, model_expansion(parcel, link).front()}; }

    // The model of the cache: what each entry holds, oldest first.
    struct part {
        uint32_t parcel;
        int32_t link;
        int32_t refs;  // 0 when not expanded
    };
    struct held {
        uint32_t parcel;
        int32_t link;
        int32_t level;
        int32_t refs;
        std::vector<part> parts;  // level 5
        bool complete;
        int32_t subs() const { return static_cast<int32_t>(parts.size()); }
    };
    static int32_t size_of(uint32_t parcel, int32_t link) {
        return static_cast<int32_t>(model_expansion(parcel, link).size());
    }
    // The level-4 link above a level-1 link, as its link record names it.
    static std::pair<uint32_t, int32_t> level4_of(const link_ref& l1) {
        const mapbuild_net_parcel* p = net_->find(l1.parcel);
        return {gvm_mdb_grid_parcel_at_level(l1.parcel, 4), p->links[static_cast<size_t>(l1.link)].level4};
    }
    static bool covers(const held& h, const ask& a) {
        if (h.complete) return true;
        if (a.mode != 0) return false;
        const auto [p4, l4] = level4_of(a.level1);
        for (const part& pt : h.parts)
            if (pt.parcel == p4 && pt.link == l4 && pt.refs > 0) return true;
        return false;
    }
    held expected_entry(const ask& a) const {
        const int32_t level = gvm_mdb_grid_level_of_id(a.parcel);
        held h{a.parcel, a.link, level, 0, {}, true};
        if (level != 5) {
            h.refs = level == 4 ? size_of(a.parcel, a.link) : 1;
            return h;
        }
        const mapbuild_net_link& l = net_->find(a.parcel)->links[static_cast<size_t>(a.link)];
        const auto want = level4_of(a.level1);
        for (const mapbuild_net_part& p : l.parts) {
            const bool fill = a.mode != 0 || (p.parcel == want.first && p.link == want.second);
            h.parts.push_back({p.parcel, p.link, fill ? size_of(p.parcel, p.link) : 0});
            h.refs += h.parts.back().refs;
            h.complete = h.complete && fill;
        }
        return h;
    }
    int32_t refs_held() const {
        return std::accumulate(model_.begin(), model_.end(), 0, [](int32_t s, const held& h) { return s + h.refs; });
    }
    int32_t subs_held() const {
        return std::accumulate(model_.begin(), model_.end(), 0, [](int32_t s, const held& h) { return s + h.subs(); });
    }
    // Room for h: the oldest goes when every entry is used; then the first
    // entry that alone frees what is missing, else the oldest together.
    bool model_room(const held& h) {
        if (h.refs > GVM_RP_CACHE_REFS || h.subs() > GVM_RP_CACHE_SUBLISTS) return false;
        if (static_cast<int32_t>(model_.size()) == GVM_RP_CACHE_ENTRIES) model_.pop_front();
        const int32_t mr = h.refs - (GVM_RP_CACHE_REFS - refs_held());
        const int32_t ms = h.subs() - (GVM_RP_CACHE_SUBLISTS - subs_held());
        if (mr <= 0 && ms <= 0) return true;
        for (auto it = model_.begin(); it != model_.end(); ++it)
            if (it->refs >= mr && it->subs() >= ms && (it->refs > 0 || it->subs() > 0)) {
                model_.erase(it);
                return true;
            }
        int32_t fr = 0, fs = 0;
        while (fr < mr || fs < ms) {
            fr += model_.front().refs;
            fs += model_.front().subs();
            model_.pop_front();
        }
        return true;
    }

    // Asks the cache and the model; the two must agree on the answer and on
    // every entry afterwards, and every entry must match a fresh expansion.
    int32_t get(const ask& a) {
        SCOPED_TRACE(::testing::Message() << "ask " << a.parcel << ":" << a.link << " mode " << a.mode);
        gvm_rp_link_cache* c = cache_.get();
        const gvm_rp_link_cache_entry* e = nullptr;
        const int32_t r = gvm_rp_get_expanded_link(c, a.parcel, a.link, a.mode, a.level1.parcel, a.level1.link, &e);
        int32_t want = 0;
        const auto hit = std::find_if(model_.begin(), model_.end(), [&](const held& h) {
            return h.parcel == a.parcel && h.link == a.link && covers(h, a);
        });
        if (hit == model_.end()) {
            const held h = expected_entry(a);
            if (model_room(h))
                model_.push_back(h);
            else
                want = -1;
        }
        EXPECT_EQ(r, want);
        EXPECT_EQ(e == nullptr, want != 0);
        if (e) {
            EXPECT_EQ(e->parcel, a.parcel);
            EXPECT_EQ(e->link, a.link);
        }
        expect_as_model();
        return r;
    }
    void expect_as_model() {
        gvm_rp_link_cache* c = cache_.get();
        ASSERT_EQ(gvm_rp_cache_entries_in_use(c), static_cast<int32_t>(model_.size()));
        EXPECT_EQ(gvm_rp_cache_refs_in_use(c), refs_held());
        EXPECT_EQ(gvm_rp_cache_sublists_in_use(c), subs_held());
        for (size_t i = 0; i < model_.size(); ++i) {
            const gvm_rp_link_cache_entry& e = c->entries[i];
            const held& h = model_[i];
            SCOPED_TRACE(::testing::Message() << "entry " << i << " " << h.parcel << ":" << h.link);
            EXPECT_EQ(e.parcel, h.parcel);
            EXPECT_EQ(e.link, h.link);
            EXPECT_EQ(static_cast<int32_t>(gvm_rp_cache_level(e)), h.level);
            EXPECT_EQ((e.word & GVM_RP_CACHE_COMPLETE) != 0, h.complete);
            EXPECT_EQ(gvm_rp_cache_sublist_count(c, &e), h.subs());
        }
        expect_all_fresh();
    }
    bool cached(uint32_t parcel, int32_t link) const {
        return gvm_rp_find_cached_link(cache_.get(), parcel, link) != nullptr;
    }

    // The expressways' links of a level, in the order the model stores them.
    static std::vector<std::pair<uint32_t, int32_t>> road_links(int32_t level) {
        std::vector<std::pair<uint32_t, int32_t>> v;
        for (const mapbuild_net_parcel* p : parcels(level))
            for (size_t k = 1; k < p->links.size(); ++k)
                if (p->links[k].road <= 1) v.push_back({p->parcel, static_cast<int32_t>(k)});
        return v;
    }
    // Level-4 links of the expressway with between lo and hi level-1 links.
    static std::vector<std::pair<uint32_t, int32_t>> level4_sized(int32_t lo, int32_t hi) {
        std::vector<std::pair<uint32_t, int32_t>> v;
        for (const auto& l : road_links(4))
            if (size_of(l.first, l.second) >= lo && size_of(l.first, l.second) <= hi) v.push_back(l);
        return v;
    }
    // The level-5 link with three level-4 parts, and one over the cache's size.
    static const std::pair<uint32_t, int32_t> level5_with_parts(size_t n) {
        for (const auto& l : road_links(5))
            if (net_->find(l.first)->links[static_cast<size_t>(l.second)].parts.size() == n) return l;
        return {0, 0};
    }
    static std::pair<uint32_t, int32_t> level5_over_cache() {
        for (const auto& l : road_links(5))
            if (size_of(l.first, l.second) > GVM_RP_CACHE_REFS) return l;
        return {0, 0};
    }
    // A level-1 link of a crossing road: under none of the expressways' links.
    static link_ref crossing_level1() {
        for (const mapbuild_net_parcel* p : parcels(1))
            for (size_t k = 1; k < p->links.size(); ++k)
                if (p->links[k].road > 1 && p->links[k].level4) return {p->parcel, static_cast<int32_t>(k), 0};
        return {};
    }

    std::deque<held> model_;
};

TEST_F(CacheRoom, TheNetworkHasTheLinksTheseCasesNeed) {
    EXPECT_GE(level4_sized(20, 40).size(), 34u);
    for (const auto& [lo, hi] : {std::pair{170, 180}, {110, 124}, {300, 600}})
        EXPECT_FALSE(level4_sized(lo, hi).empty()) << lo << " to " << hi << " level-1 links";
    const auto big = level5_over_cache();
    ASSERT_NE(big.first, 0u);
    const auto& parts = net_->find(big.first)->links[static_cast<size_t>(big.second)].parts;
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_LT(size_of(parts[0].parcel, parts[0].link), GVM_RP_CACHE_REFS);
    EXPECT_LE(size_of(parts[1].parcel, parts[1].link), GVM_RP_CACHE_REFS)
        << "the last part alone fits: only the whole is too big";
    EXPECT_NE(level5_with_parts(3).first, 0u);
}

TEST_F(CacheRoom, ReferencesRunningShortRemoveTheFirstEntryThatAloneFreesEnoughElseTheOldestTogether) {
    const link_ref l1 = crossing_level1();
    const auto mid = level4_sized(170, 180).front();
    const auto next = level4_sized(110, 124).front();
    const auto big = level4_sized(300, 600).front();
    ASSERT_EQ(get({l1.parcel, l1.link, 1, l1}), 0);
    ASSERT_EQ(get(whole(mid.first, mid.second)), 0);
    // Level-4 links of about 30 references each while they fit.
    const auto small = level4_sized(20, 40);
    std::vector<std::pair<uint32_t, int32_t>> asked;
    for (const auto& l : small)
        if (gvm_rp_cache_refs_in_use(cache_.get()) + size_of(l.first, l.second) <= GVM_RP_CACHE_REFS) {
            ASSERT_EQ(get(whole(l.first, l.second)), 0);
            asked.push_back(l);
        }
    ASSERT_GE(asked.size(), 2u);
    ASSERT_LT(GVM_RP_CACHE_REFS - gvm_rp_cache_refs_in_use(cache_.get()), 40) << "no room for one more";
    // Missing more than the oldest (one reference) and any small entry hold,
    // no more than the second holds.
    ASSERT_EQ(get(whole(next.first, next.second)), 0);
    EXPECT_TRUE(cached(l1.parcel, l1.link)) << "the oldest entry holds too little to be the one removed";
    EXPECT_FALSE(cached(mid.first, mid.second)) << "the first entry that alone frees enough";
    EXPECT_TRUE(cached(asked[0].first, asked[0].second));
    if (HasFailure()) return;

    // More than any one entry holds (the newest, of about 118, the most):
    // the oldest go together, the level-1 link first.
    const int32_t in_use = gvm_rp_cache_entries_in_use(cache_.get());
    ASSERT_EQ(get(whole(big.first, big.second)), 0);
    EXPECT_FALSE(cached(l1.parcel, l1.link));
    EXPECT_FALSE(cached(asked[0].first, asked[0].second));
    EXPECT_FALSE(cached(asked[1].first, asked[1].second));
    EXPECT_LT(gvm_rp_cache_entries_in_use(cache_.get()), in_use - 2);
    EXPECT_TRUE(cached(next.first, next.second)) << "the newest stays";
}

TEST_F(CacheRoom, SubListsRunningShortRemoveTheFirstEntryThatAloneFreesEnoughElseTheOldestTogether) {
    const link_ref l1 = crossing_level1();
    const auto three = level5_with_parts(3);
    const auto small = level4_sized(20, 40);
    ASSERT_EQ(get({l1.parcel, l1.link, 1, l1}), 0);
    ASSERT_EQ(get(whole(small[0].first, small[0].second)), 0);
    // Asked for a level-1 link under none of its parts, the level-5 link is
    // cached with its sub-list records and no references, again each time.
    const ask empty{three.first, three.second, 0, l1};
    while (gvm_rp_cache_sublists_in_use(cache_.get()) + 3 <= GVM_RP_CACHE_SUBLISTS) ASSERT_EQ(get(empty), 0);
    const int32_t in_use = gvm_rp_cache_entries_in_use(cache_.get());
    ASSERT_EQ(get(empty), 0);
    EXPECT_EQ(gvm_rp_cache_entries_in_use(cache_.get()), in_use) << "one entry went, one came";
    EXPECT_TRUE(cached(l1.parcel, l1.link));
    EXPECT_TRUE(cached(small[0].first, small[0].second));
    if (HasFailure()) return;

    // References short too, and no entry holds both: the oldest go together
    // until both suffice, past every level-4 entry to the first level-5 one.
    gvm_rp_clear_link_cache(cache_.get());
    model_.clear();
    ASSERT_EQ(get({l1.parcel, l1.link, 1, l1}), 0);
    for (size_t k = 0; k < small.size() && gvm_rp_cache_refs_in_use(cache_.get()) + 80 <= GVM_RP_CACHE_REFS; ++k)
        ASSERT_EQ(get(whole(small[k].first, small[k].second)), 0);
    const int32_t level4_entries = gvm_rp_cache_entries_in_use(cache_.get()) - 1;
    while (gvm_rp_cache_sublists_in_use(cache_.get()) + 3 <= GVM_RP_CACHE_SUBLISTS) ASSERT_EQ(get(empty), 0);
    const int32_t before = gvm_rp_cache_entries_in_use(cache_.get());
    ASSERT_EQ(get(whole(three.first, three.second)), 0);
    EXPECT_EQ(gvm_rp_cache_entries_in_use(cache_.get()), before - (1 + level4_entries + 1) + 1);
    EXPECT_EQ(cache_->entries[0].parcel, three.first) << "the empty level-5 entries after the first stay";
}

TEST_F(CacheRoom, AnExpansionBiggerThanTheWholeCacheIsRefusedAndLeavesItAsItWas) {
    const auto big = level5_over_cache();
    const auto& parts = net_->find(big.first)->links[static_cast<size_t>(big.second)].parts;
    const auto small = level4_sized(20, 40);
    for (size_t k = 0; k < 5; ++k) ASSERT_EQ(get(whole(small[k].first, small[k].second)), 0);
    const auto before = std::make_unique<gvm_rp_link_cache>(*cache_);
    const gvm_rp_link_cache_entry* e = cache_->entries;
    EXPECT_EQ(gvm_rp_get_expanded_link(cache_.get(), big.first, big.second, 1, 0, 0, &e), -1);
    EXPECT_EQ(e, nullptr);
    EXPECT_EQ(std::memcmp(before.get(), cache_.get(), sizeof(gvm_rp_link_cache)), 0);
    // Each of its parts fits: the one over the edge asked alone, and the
    // level-5 link in mode 0 for a level-1 link under its last part.
    ASSERT_EQ(get(whole(parts[1].parcel, parts[1].link)), 0);
    ASSERT_EQ(get({big.first, big.second, 0, model_expansion(parts[1].parcel, parts[1].link).back()}), 0);
    EXPECT_EQ(gvm_rp_cache_entries_in_use(cache_.get()), 2) << "each took nearly the whole cache";
}

TEST_F(CacheRoom, RandomGetsOfLongLinksAgreeWithTheModelAfterEveryInsertion) {
    const std::vector<target> all = targets();
    std::vector<target> upper;
    for (const target& t : all)
        if (gvm_mdb_grid_level_of_id(t.parcel) >= 4) upper.push_back(t);
    ASSERT_FALSE(upper.empty());
    std::mt19937 rng(108);
    for (int32_t step = 0; step < 300; ++step) {
        const target& t = rng() % 3 ? upper[rng() % upper.size()] : all[rng() % all.size()];
        const int32_t mode = static_cast<int32_t>(rng() % 2);
        SCOPED_TRACE(::testing::Message() << "step " << step);
        get({t.parcel, t.link, mode, t.level1});
        if (HasFatalFailure()) return;
    }
}

}  // namespace
