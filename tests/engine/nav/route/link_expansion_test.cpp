// Link expansions against the road-network builder's model: every upper link
// of a network whose chains take links against their digitisation on
// levels 2, 4 and 5 expands to the model's level-1 links in travel order.
#include "engine/nav/route/link_expansion.h"

#include <random>

#include "engine/mapdb/roads/road_network.h"
#include "expansion_fixture.h"

namespace {

using expansion_test::expressway;

// These tests set the engine's answers for the expressway network against model_expansion and the
// parcels kept in net_.
class Expansion : public expansion_test::network_on<expressway> {};

// This is both the size of the output arrays and the limit passed to the calls. A chain longer
// than this would be cut short and no longer equal the model's.
constexpr int32_t k_room = 256;

// A guard for the tests below: if no part on a level had end_flag set, code that ignored the
// direction of travel would still pass them.
TEST_F(Expansion, ModelChainsTakeLinksAgainstTheirDigitisationOnEveryUpperLevel) {
    for (const int32_t level : {2, 4, 5}) {
        bool flipped = false;
        for (const mapbuild_net_parcel* p : parcels(level))
            for (const mapbuild_net_link& l : p->links)
                for (const mapbuild_net_part& part : l.parts) flipped = flipped || part.end_flag;
        EXPECT_TRUE(flipped) << "level " << level;
    }
}

TEST_F(Expansion, EndNodesOfEveryLinkAreTheModelsNodes) {
    // Link numbers start at 1, so slot 0 of each parcel's links is passed over here and in the
    // loops below.
    for (const mapbuild_net_parcel& p : net_->stored)
        for (size_t k = 1; k < p.links.size(); ++k) {
            SCOPED_TRACE(::testing::Message() << "parcel " << p.parcel << " link " << k);
            gvm_node_record s{}, e{};
            ASSERT_EQ(gvm_rp_link_end_nodes(p.parcel, static_cast<int32_t>(k), &s, &e), 0);
            const mapbuild_xy a = p.nodes[static_cast<size_t>(p.links[k].start_node)].at;
            const mapbuild_xy b = p.nodes[static_cast<size_t>(p.links[k].end_node)].at;
            EXPECT_EQ((mapbuild_xy{s.x, s.y}), a);
            EXPECT_EQ((mapbuild_xy{e.x, e.y}), b);
        }
    const mapbuild_net_parcel* p = parcels(1).front();
    // The records are filled with ones first, so the zeros afterwards show that the failed call
    // cleared them.
    gvm_node_record s{1, 1, 1, 1, 1}, e{1, 1, 1, 1, 1};
    EXPECT_EQ(gvm_rp_link_end_nodes(p->parcel, static_cast<int32_t>(p->links.size()) + 5, &s, &e), -1);
    EXPECT_EQ(s.x, 0);
    EXPECT_EQ(e.y, 0);
    EXPECT_NE(gvm_rp_link_end_nodes(p->parcel + 7777, 1, &s, &e), 0) << "a parcel the map does not hold";
}

TEST_F(Expansion, UpperLinksExpandToTheModelsLevelOneLinksInTravelOrder) {
    int32_t checked = 0;
    for (const int32_t level : {2, 4, 5})
        for (const mapbuild_net_parcel* p : parcels(level)) {
            // Only parcels in the upper role are made of lower links. A combined parcel keeps
            // level-1 data at its own level and is tested separately below.
            if (p->role != MAPBUILD_NET_UPPER) continue;
            for (size_t k = 1; k < p->links.size(); ++k) {
                SCOPED_TRACE(::testing::Message() << "level " << level << " parcel " << p->parcel << " link " << k);
                gvm_mdb_link_ref out[k_room];
                int32_t n = 0;
                const int32_t link = static_cast<int32_t>(k);
                // From level 2 a single call reaches the level-1 links, while levels 4 and 5 have
                // to pass through the levels between.
                if (level == 2) {
                    ASSERT_EQ(gvm_rp_expand_link(p->parcel, link, out, k_room, &n), 0);
                } else {
                    ASSERT_EQ(gvm_rp_expand_link_down(p->parcel, link, out, k_room, &n), 0);
                }
                EXPECT_EQ(refs(out, n), model_expansion(p->parcel, link));
                // The direction field holds a level tag here, 1 for an expansion from level 2 and
                // 2 for one from above. Which way a link is travelled is told by end_flag.
                for (int32_t i = 0; i < n; ++i) EXPECT_EQ(out[i].direction, level == 2 ? 1 : 2) << "tag " << i;
                ++checked;
            }
        }
    // Without a minimum the loops could find no upper links at all and still pass.
    EXPECT_GE(checked, 6);
}

TEST_F(Expansion, LevelOneChainsRunFromTheGivenLink) {
    for (const mapbuild_net_parcel* p : parcels(1))
        for (size_t k = 1; k < p->links.size(); ++k) {
            const mapbuild_net_link& l = p->links[k];
            // A level2 of 0 means the link belongs to no level-2 link, so there is no chain to
            // compare.
            if (l.level2 == 0) continue;
            SCOPED_TRACE(::testing::Message() << "parcel " << p->parcel << " link " << k);
            const uint32_t p2 = gvm_mdb_grid_parcel_at_level(p->parcel, 2);
            const auto whole = model_expansion(p2, l.level2);
            const link_ref self{p->parcel, static_cast<int32_t>(k), 0};
            // The reference looked for has end_flag 0. If the model's chain contains it, the given
            // link runs the same way as its level-2 link. If not, the link is in there with the
            // flag set, and the whole chain is expected turned round so that the given link itself
            // is travelled forwards.
            const bool along = std::find(whole.begin(), whole.end(), self) != whole.end();
            const auto want = along ? whole : turned(whole);
            gvm_mdb_link_ref out[k_room];
            int32_t n = 0;
            ASSERT_EQ(gvm_rp_chain_of_link(p->parcel, static_cast<int32_t>(k), out, k_room, &n), 0);
            EXPECT_EQ(refs(out, n), want);
            const auto at = std::find(want.begin(), want.end(), self) - want.begin();
            ASSERT_LT(at, n);
            EXPECT_EQ(out[at].direction, 1) << "the link itself is tagged level 1";
            // The chain starts where its level-2 link does exactly when it runs along it.
            EXPECT_EQ(gvm_rp_chain_agrees_with_level2(p->parcel, static_cast<int32_t>(k), p2, l.level2), along ? 1 : 0);
            // A chain cut short after the links before the given one.
            if (at >= 1) {
                // Too little room is not an error: the call still returns 0 and fills what fits.
                // With the given link at position 3, the output is the first three links and stops
                // just before it.
                ASSERT_EQ(gvm_rp_chain_of_link(p->parcel, static_cast<int32_t>(k), out, static_cast<int32_t>(at), &n),
                          0);
                EXPECT_EQ(refs(out, n), std::vector<link_ref>(want.begin(), want.begin() + at));
            }
        }
}

TEST_F(Expansion, ExpansionToALevelKeepsThePartInsideTheTarget) {
    for (const int32_t level : {4, 5})
        for (const mapbuild_net_parcel* p : parcels(level))
            for (size_t k = 1; k < p->links.size(); ++k) {
                const int32_t link = static_cast<int32_t>(k);
                SCOPED_TRACE(::testing::Message() << "level " << level << " link " << k);
                gvm_mdb_link_ref out[k_room];
                // The links come from the target's cells on the way down; those
                // in each level-2 parcel the link crosses give its own stretch.
                std::vector<link_ref> joined;
                for (const link_ref& r : model_expansion(p->parcel, link)) {
                    // The level-2 cell around each level-1 link serves as the target in turn, so
                    // the targets follow the link from its start to its end.
                    const uint32_t t = gvm_mdb_grid_parcel_at_level(r.parcel, 2);
                    const int32_t n = gvm_rp_expand_link_to_level(t, p->parcel, link, out, k_room);
                    for (int32_t i = 0; i < n; ++i)
                        EXPECT_EQ(gvm_mdb_grid_parcel_at_level(out[i].parcel, 4), gvm_mdb_grid_parcel_at_level(t, 4));
                    // The first level-1 link found in a target adds that target's whole stretch.
                    // If a chain has five links in one cell, the next four must skip the joining,
                    // or the stretch would appear five times. The cell check above still runs for
                    // them.
                    if (!joined.empty() && gvm_mdb_grid_parcel_at_level(joined.back().parcel, 2) == t) continue;
                    // Level-2 links of the target, expanded again, give that stretch of level-1 links.
                    for (int32_t i = 0; i < n; ++i) {
                        // The result may include links from other level-2 parcels of the same
                        // level-4 cell. They are left out here, since they are added when their
                        // own parcel is the target.
                        if (out[i].parcel != t) continue;
                        gvm_mdb_link_ref l1[k_room];
                        int32_t m = 0;
                        ASSERT_EQ(gvm_rp_expand_link(out[i].parcel, out[i].link, l1, k_room, &m), 0);
                        auto part = refs(l1, m);
                        // A level-2 link taken against its digitisation expands in its own order,
                        // so its level-1 links are turned before they join the chain.
                        if (out[i].end_flag) part = turned(part);
                        joined.insert(joined.end(), part.begin(), part.end());
                    }
                }
                EXPECT_EQ(joined, model_expansion(p->parcel, link));
                // Equal levels give the link itself, a higher target nothing.
                ASSERT_EQ(gvm_rp_expand_link_to_level(p->parcel, p->parcel, link, out, k_room), 1);
                EXPECT_EQ(refs(out, 1), (std::vector<link_ref>{{p->parcel, link, 0}}));
                EXPECT_EQ(out[0].direction, level);
                if (level == 4) {
                    EXPECT_EQ(gvm_rp_expand_link_to_level(gvm_mdb_grid_parcel_at_level(p->parcel, 5), p->parcel, link,
                                                          out, k_room),
                              0);
                }
            }
}

TEST_F(Expansion, LinkInformationAndTrafficLinks) {
    const mapbuild_net_parcel* p4 = parcels(4).front();
    gvm_rp_link_info info{};
    EXPECT_EQ(gvm_rp_get_link_info(p4->parcel, 1, &info), -1) << "refused above level 2";
    for (const mapbuild_net_parcel* p : parcels(2))
        for (size_t k = 1; k < p->links.size(); ++k) {
            // The level-1 fields describe the first link of the expansion in travel order, so the
            // front of the model's chain is the expected value.
            const auto want = model_expansion(p->parcel, static_cast<int32_t>(k));
            ASSERT_EQ(gvm_rp_get_link_info(p->parcel, static_cast<int32_t>(k), &info), 0);
            EXPECT_EQ(info.level1_parcel, want.front().parcel);
            EXPECT_EQ(info.level1_link, want.front().link);
            EXPECT_EQ(info.level2_parcel, p->parcel);
            EXPECT_EQ(info.level2_link, k);
            const mapbuild_net_link& l1 =
                net_->find(want.front().parcel)->links[static_cast<size_t>(want.front().link)];
            // The numbers for levels 4 and 5 are compared with those the model keeps on that first
            // level-1 link.
            EXPECT_EQ(info.level4_link, l1.level4);
            EXPECT_EQ(info.level5_link, l1.level5);
            EXPECT_EQ(info.level5_parcel, gvm_mdb_grid_parcel_at_level(p->parcel, 5));
        }
    // The whole expressway is one road per piece: a pair per parcel and piece, never twice in a row.
    for (const mapbuild_net_parcel* p : parcels(5))
        for (size_t k = 1; k < p->links.size(); ++k) {
            gvm_rp_traffic_link pairs[k_room];
            const int32_t n = gvm_rp_list_traffic_links(p->parcel, static_cast<int32_t>(k), pairs, k_room);
            std::vector<std::pair<uint32_t, uint32_t>> want;
            for (const link_ref& r : model_expansion(p->parcel, static_cast<int32_t>(k))) {
                const mapbuild_net_link& l = net_->find(r.parcel)->links[static_cast<size_t>(r.link)];
                // Road ids are the model's road index plus one, so the road at index 0 has id 1.
                const std::pair<uint32_t, uint32_t> pr{r.parcel, static_cast<uint32_t>(l.road + 1)};
                // Only neighbouring pairs are merged. The sequence A, A, B, A becomes A, B, A, so
                // a road that is met again later is listed again.
                if (want.empty() || want.back() != pr) want.push_back(pr);
            }
            std::vector<std::pair<uint32_t, uint32_t>> got;
            for (int32_t i = 0; i < n; ++i) got.emplace_back(pairs[i].parcel, pairs[i].road_id);
            EXPECT_EQ(got, want);
            // With room for two pairs the call returns the number it wrote, not the number it
            // would have needed.
            EXPECT_EQ(gvm_rp_list_traffic_links(p->parcel, static_cast<int32_t>(k), pairs, 2), std::min<int32_t>(2, n));
        }
}

TEST_F(Expansion, LentScratchServesTheUpperExpansions) {
    // One block serves as three areas: 4096 bytes first, then two of 1024 bytes starting at 4096
    // and 5120, 6144 in all. The vector starts zeroed, which the count below relies on.
    std::vector<uint8_t> area(6144);
    const gvm_rp_expansion_scratch s{area.data(), area.data() + 4096, area.data() + 5120};
    gvm_rp_lend_expansion_scratch(&s);
    const mapbuild_net_parcel* p5 = parcels(5).front();
    gvm_mdb_link_ref out[k_room];
    int32_t n = 0;
    // This is an EXPECT on purpose of order: a failure here must not leave the test before the
    // loan is ended on the next line, or the engine would keep pointers into a vector that is
    // gone.
    EXPECT_EQ(gvm_rp_expand_level5_link(p5->parcel, 1, out, k_room, &n), 0);
    gvm_rp_lend_expansion_scratch(nullptr);
    EXPECT_EQ(refs(out, n), model_expansion(p5->parcel, 1));
    // The last two areas are 2048 bytes together. Fewer zeros than that means the expansion wrote
    // its lists there and not somewhere else.
    EXPECT_NE(std::count(area.begin() + 4096, area.end(), 0), 2048) << "the level-4 and level-5 lists were used";
    EXPECT_EQ(gvm_rp_expand_level4_link(p5->parcel, 1, out, k_room, &n), -1) << "not a level-4 parcel";
}

}  // namespace

namespace {

// The demo city: its expressway south and an avenue drawn in pieces of both directions.
struct expansion_city {
    static constexpr const char* k_name = "expansion_city";
    std::vector<mapbuild_road> roads() const { return mapbuild_demo_city(6.5); }
    mapbuild_road_options options() const { return mapbuild_demo_city_options(roads()); }
};

// Runs the model comparison and the random link numbers on the demo city, a second road layout
// beside the expressway.
class CityExpansion : public expansion_test::network_on<expansion_city> {};

TEST_F(CityExpansion, EveryUpperLinkExpandsToTheModelsChain) {
    int32_t against = 0;
    for (const int32_t level : {2, 4, 5})
        for (const mapbuild_net_parcel* p : parcels(level)) {
            if (p->role != MAPBUILD_NET_UPPER) continue;
            for (size_t k = 1; k < p->links.size(); ++k) {
                SCOPED_TRACE(::testing::Message() << "level " << level << " parcel " << p->parcel << " link " << k);
                // The flag adds 1 for each part taken against its digitisation, and the total is
                // checked at the end so that the comparison is known to have covered such parts.
                for (const mapbuild_net_part& part : p->links[k].parts) against += part.end_flag;
                gvm_mdb_link_ref out[k_room];
                int32_t n = 0;
                const int32_t link = static_cast<int32_t>(k);
                ASSERT_EQ(level == 2 ? gvm_rp_expand_link(p->parcel, link, out, k_room, &n)
                                     : gvm_rp_expand_link_down(p->parcel, link, out, k_room, &n),
                          0);
                EXPECT_EQ(refs(out, n), model_expansion(p->parcel, link));
            }
        }
    EXPECT_GT(against, 0) << "the pieces drawn the other way are taken against their digitisation";
}

}  // namespace

namespace {

// One unsplit level-2 cell: the parcel holds level-1 data at its own level.
struct combined {
    static constexpr const char* k_name = "expansion_combined";
    expressway e;
    // A single road between two points gives the parcel just one link to expand, link 1.
    std::vector<mapbuild_road> roads() const { return {expressway::road({e.at(20000), e.at(90000)}, 0, -1)}; }
    mapbuild_road_options options() const {
        mapbuild_road_options o;
        // A limit of 1000 links is far above what this one road needs, so the cell stays whole and
        // keeps its level-1 data.
        o.split_links = 1000;
        return o;
    }
};

class CombinedExpansion : public expansion_test::network_on<combined> {};

TEST_F(CombinedExpansion, ALevelTwoParcelWithLevelOneDataGivesTheLinkItself) {
    const mapbuild_net_parcel* p = parcels(2).front();
    ASSERT_EQ(p->role, MAPBUILD_NET_COMBINED);
    gvm_mdb_link_ref out[4];
    int32_t n = 0;
    ASSERT_EQ(gvm_rp_expand_link(p->parcel, 1, out, 4, &n), 0);
    ASSERT_EQ(n, 1);
    EXPECT_EQ(refs(out, 1), (std::vector<link_ref>{{p->parcel, 1, 0}}));
    // The tag is the parcel's own level, 2, where a link expanded from an upper parcel would carry
    // 1.
    EXPECT_EQ(out[0].direction, 2);
    EXPECT_NE(gvm_rp_expand_link(p->parcel, 9, out, 4, &n), 0) << "a link the parcel does not hold";
    // The count was 1 from the call before, so 0 here shows that a failed expansion resets it.
    EXPECT_EQ(n, 0);
}

// Links and parcels the map does not hold, under the sanitizers: the
// readers' errors come back and nothing is read outside the blocks.
TEST_F(CityExpansion, LinksTheMapDoesNotHoldFailCleanly) {
    std::vector<uint32_t> ids;
    for (const mapbuild_net_parcel& p : net_->stored) ids.push_back(p.parcel);
    // The lowest and highest 32-bit values join the stored ids, so the extremes are drawn along
    // with the real parcels.
    ids.push_back(0);
    ids.push_back(0xFFFFFFFFu);
    std::mt19937 rng(30);
    for (int32_t i = 0; i < 600; ++i) {
        // Every seventh round takes a raw 32-bit number as the parcel. The others use the list, so
        // that bad link numbers also meet parcels that can be opened.
        const uint32_t parcel = i % 7 == 0 ? static_cast<uint32_t>(rng()) : ids[rng() % ids.size()];
        // The link runs from -20 to 379, which takes in negative numbers, 0 and numbers past a
        // parcel's last link.
        const int32_t link = static_cast<int32_t>(rng() % 400) - 20;
        gvm_mdb_link_ref out[k_room];
        // The count starts at an impossible value, so the first check fails if the call returns
        // without setting it.
        int32_t n = -5;
        // The result is ignored because a random pair can happen to be a real link. What must hold
        // either way is that the count stays within the room given.
        gvm_rp_expand_link_down(parcel, link, out, k_room, &n);
        EXPECT_TRUE(n >= 0 && n <= k_room);
        gvm_rp_expand_link(parcel, link, out, k_room, &n);
        EXPECT_TRUE(n >= 0 && n <= k_room);
        gvm_rp_chain_of_link(parcel, link, out, k_room, &n);
        EXPECT_TRUE(n >= 0 && n <= k_room);
        EXPECT_LE(gvm_rp_expand_link_to_level(ids[rng() % ids.size()], parcel, link, out, k_room), k_room);
        gvm_rp_link_info info{};
        gvm_rp_get_link_info(parcel, link, &info);
        gvm_rp_traffic_link pairs[16];
        EXPECT_LE(gvm_rp_list_traffic_links(parcel, link, pairs, 16), 16);
        gvm_node_record s{}, e{};
        if (gvm_rp_link_end_nodes(parcel, link, &s, &e) != 0) {
            EXPECT_EQ(s.x, 0);
        }
        // This call answers yes or no and has no error value, so links that cannot be read must
        // also come out as 0 or 1.
        const int32_t agree = gvm_rp_chain_agrees_with_level2(parcel, link, ids[rng() % ids.size()], link);
        EXPECT_TRUE(agree == 0 || agree == 1);
    }
}

}  // namespace
