/*
 * Gives each test an empty link cache and compares its entries with expansions made without it.
 * The full check walks the entries in use, expands each entry's link afresh and compares the
 * references, then adds up what the entries hold and expects the cache's own totals. Level-5
 * entries are kept as one sub-list per part and may be partly filled; entries of other levels hold
 * a single list. Fresh expansions are remembered for the length of a test, so the check can follow
 * every insertion.
 */
#pragma once
// A cache over a stored network, and the check that every entry still
// answers what a fresh expansion of its link gives (its offsets stay right).
#include <map>
#include <memory>
#include <tuple>
#include <vector>

#include "engine/mapdb/roads/road_network.h"
#include "engine/nav/route/link_cache.h"
#include "engine/nav/route/link_expansion.h"
#include "expansion_fixture.h"

namespace expansion_test {

constexpr int32_t k_fresh_room = 1024;

template <class Net>
class cache_on : public network_on<Net> {
  protected:
    using base = network_on<Net>;
    using link_ref = typename base::link_ref;
    void SetUp() override { gvm_rp_clear_link_cache(cache_.get()); }

    // A fresh expansion of a link, down to level 1 or (one) a level down;
    // each asked once per test, as the expansions do not change.
    struct fresh_list {
        int32_t result = 0;
        std::vector<link_ref> refs;
    };
    const fresh_list& fresh(uint32_t parcel, int32_t link, bool one) {
        // The flag is part of the key because a link has two answers, one level down and fully
        // expanded. References handed out stay valid while more are added, as std::map does not
        // move its elements; expect_fresh relies on this when it holds parts and asks for each
        // sub-list.
        auto [it, added] = fresh_.try_emplace(std::tuple{parcel, link, one});
        if (!added) return it->second;
        std::vector<gvm_mdb_link_ref> out(k_fresh_room);
        int32_t n = 0;
        it->second.result = one ? gvm_rp_expand_link_one_level(parcel, link, out.data(), k_fresh_room, &n)
                                : gvm_rp_expand_link_down(parcel, link, out.data(), k_fresh_room, &n);
        it->second.refs = base::refs(out.data(), n);
        return it->second;
    }
    // What a fresh expansion gives for the entry's link, as the cache holds it.
    void expect_fresh(const gvm_rp_link_cache_entry& e) {
        SCOPED_TRACE(::testing::Message() << "entry " << e.parcel << ":" << e.link);
        gvm_rp_link_cache* c = cache_.get();
        const uint32_t level = gvm_rp_cache_level(e);
        if (level != 5) {
            const fresh_list& want = fresh(e.parcel, e.link, false);
            ASSERT_EQ(want.result, 0);
            const auto n = static_cast<int32_t>(want.refs.size());
            ASSERT_EQ(static_cast<int32_t>(gvm_rp_cache_count(e)), n);
            const gvm_mdb_link_ref* refs = gvm_rp_cache_refs(c, e.refs);
            ASSERT_NE(refs, nullptr);
            EXPECT_EQ(base::refs(refs, n), want.refs);
            return;
        }
        const fresh_list& parts = fresh(e.parcel, e.link, true);
        ASSERT_EQ(parts.result, 0);
        const auto n = static_cast<int32_t>(parts.refs.size());
        // Stops here on a mismatch, since the loop below indexes both lists up to n.
        ASSERT_EQ(gvm_rp_cache_sublist_count(c, &e), n);
        const gvm_rp_link_cache_sublist* s = gvm_rp_cache_sublists(c, e.sublists);
        ASSERT_NE(s, nullptr);
        int32_t filled = 0;
        for (int32_t k = 0; k < n; ++k) {
            EXPECT_EQ(s[k].parcel, parts.refs[static_cast<size_t>(k)].parcel);
            EXPECT_EQ(s[k].link, parts.refs[static_cast<size_t>(k)].link);
            // A count of 0 marks a part not expanded yet; its parcel and link must be right all
            // the same.
            if (s[k].count == 0) continue;
            ++filled;
            const fresh_list& sub = fresh(s[k].parcel, s[k].link, false);
            ASSERT_EQ(sub.result, 0);
            auto want = sub.refs;
            // A part driven against its own direction is cached already turned, while the fresh
            // expansion runs along the part.
            if (s[k].against) want = base::turned(want);
            const gvm_mdb_link_ref* refs = gvm_rp_cache_refs(c, s[k].refs);
            ASSERT_NE(refs, nullptr);
            EXPECT_EQ(base::refs(refs, s[k].count), want);
        }
        // At level 5 the entry's count is the number of filled sub-lists, not of references: with
        // two of three parts filled it is 2 and the entry is not complete.
        EXPECT_EQ(static_cast<int32_t>(gvm_rp_cache_count(e)), filled);
        EXPECT_EQ((e.word & GVM_RP_CACHE_COMPLETE) != 0, filled == n);
    }
    void expect_all_fresh() {
        gvm_rp_link_cache* c = cache_.get();
        int32_t refs = 0, subs = 0;
        for (int32_t i = 0; i < gvm_rp_cache_entries_in_use(c); ++i) {
            const gvm_rp_link_cache_entry& e = c->entries[i];
            expect_fresh(e);
            subs += gvm_rp_cache_sublist_count(c, &e);
            // Level-5 entries are left out here because their references are counted through the
            // sub-lists below.
            if (gvm_rp_cache_level(e) != 5) refs += static_cast<int32_t>(gvm_rp_cache_count(e));
            for (int32_t k = 0; k < gvm_rp_cache_sublist_count(c, &e); ++k)
                refs += gvm_rp_cache_sublists(c, e.sublists)[k].count;
        }
        EXPECT_EQ(gvm_rp_cache_refs_in_use(c), refs);
        EXPECT_EQ(gvm_rp_cache_sublists_in_use(c), subs);
    }
    // Every stored link with a level-1 link under it.
    struct target {
        uint32_t parcel;
        int32_t link;
        link_ref level1;
    };
    static std::vector<target> targets() {
        std::vector<target> t;
        for (const mapbuild_net_parcel& p : base::net_->stored)
            for (size_t k = 1; k < p.links.size(); ++k) {
                const auto chain = base::model_expansion(p.parcel, static_cast<int32_t>(k));
                // Takes at most three level-1 links from a chain, spread along it: a chain of 10
                // gives places 0, 4 and 8, a chain of one gives place 0.
                for (size_t i = 0; i < chain.size(); i += 1 + chain.size() / 3)
                    t.push_back({p.parcel, static_cast<int32_t>(k), chain[i]});
            }
        return t;
    }

    std::unique_ptr<gvm_rp_link_cache> cache_ = std::make_unique<gvm_rp_link_cache>();
    std::map<std::tuple<uint32_t, int32_t, bool>, fresh_list> fresh_;
};

}  // namespace expansion_test
