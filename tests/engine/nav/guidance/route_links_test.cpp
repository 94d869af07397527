// Following the planned route from link to link over the junction kit's
// routes: forwards and backwards, the same link again after a via point in
// mid-link, the two-link rule, items of the upper levels, and twins across
// parcel borders.
#include <gtest/gtest.h>

#include "engine/mapdb/dataset/parcel_grid.h"
#include "engine/mapdb/roads/road_network.h"
#include "engine/nav/guidance/road_access.h"
#include "tests/engine/nav/guidance/guidance_fixture.h"
#include "tools/mapbuild/lib/roads/junction_kit.h"

namespace {

// Walks planned routes of the junction kit from item to item through the map lookups and checks
// each link found against the route's own record. A test builds a route over the set's network,
// loads it into a route_context, reads the attributes of an item's link and takes the node at its
// far or near end. Both go to the lookup with a leg and an item index, which the lookup moves in
// place, so a test compares them afterwards or resets them before the next call. The later tests
// call the level match, the twin lookup and the item's node lookup directly.
class RouteLinks : public guidance_test::kit_suite {
  protected:
    tb_route route_of(const std::string& name) {
        const mapbuild_kit_junction* j = kit->find(name);
        EXPECT_NE(j, nullptr) << name;
        // ASSERT macros need a void function, so an unknown name is reported above and gives a
        // route without legs, which must not be indexed.
        return j ? mapbuild_kit_route(*kit, *j, set->net()) : tb_route{};
    }
    static gvm_mdb_link_attr attrs(const gvm_rp_item& it) {
        gvm_mdb_link_attr a{};
        EXPECT_EQ(gvm_mdb_read_link_attributes(it.parcel, it.link, &a), 0);
        return a;
    }
    // The node at which the item's link is left (far) or entered.
    static gvm_mdb_node_pos node_of(const gvm_rp_item& it, bool far) {
        const gvm_mdb_link_attr a = attrs(it);
        const bool against = (it.time_word & GVM_RP_ITEM_DIRECTION) != 0;
        gvm_mdb_node_pos n{};
        // An item travelled against its link swaps the two ends. With the direction bit set, far =
        // true compares equal and picks the start node, while far = false picks the end node; with
        // the bit clear it is the other way round.
        EXPECT_EQ(gvm_rg_get_node(a.parcel, far != against ? a.end_node : a.start_node, &n), 0);
        return n;
    }
};

TEST_F(RouteLinks, EveryKitRouteWalksForwardAndBackward) {
    for (const mapbuild_kit_junction& j : kit->junctions) {
        SCOPED_TRACE(j.name);
        guidance_test::route_context rc;
        const tb_route r = mapbuild_kit_route(*kit, j, set->net());
        ASSERT_FALSE(r.legs.empty());
        ASSERT_TRUE(rc.load(r));
        // The route's positions in order.
        std::vector<std::pair<int32_t, int32_t>> order;
        // All legs go into one list, so the step from a leg's last item to the next leg's first is
        // simply k to k + 1, like a step within a leg.
        for (int32_t leg = 0; leg < static_cast<int32_t>(rc.header().leg_count); ++leg)
            for (int32_t i = 0; i < rc.item_count(leg); ++i) order.push_back({leg, i});
        for (size_t k = 0; k < order.size(); ++k) {
            const gvm_rp_item& it = *rc.item(order[k].first, order[k].second);
            const gvm_mdb_link_attr cur = attrs(it);
            const gvm_mdb_node_pos far = node_of(it, true);
            int32_t leg = order[k].first, item = order[k].second;
            gvm_mdb_link_attr out{};
            const int32_t got = gvm_rg_next_route_link(&rc.header(), 1, &far, &cur, &leg, &item, &out);
            // From the last item the lookup must return 0. The continue also keeps order[k + 1]
            // below from reading past the end.
            if (k + 1 == order.size()) {
                EXPECT_EQ(got, 0) << "the route ends";
                continue;
            }
            // 2 means a link was found. This has to be an ASSERT, since leg and item are used as
            // indices right after it.
            ASSERT_EQ(got, 2) << "item " << k;
            EXPECT_EQ(std::make_pair(leg, item), order[k + 1]);
            const gvm_rp_item& next = *rc.item(leg, item);
            EXPECT_EQ(out.link, next.link);
            // Backwards from the next item's entry node to this one.
            const gvm_mdb_link_attr ncur = attrs(next);
            const gvm_mdb_node_pos entry = node_of(next, false);
            int32_t bleg = leg, bitem = item;
            gvm_mdb_link_attr back{};
            // The second argument 0 asks for the link before. If forwards led from (0, 0) to (0,
            // 1), this must lead from (0, 1) back to (0, 0).
            EXPECT_EQ(gvm_rg_next_route_link(&rc.header(), 0, &entry, &ncur, &bleg, &bitem, &back), 2);
            EXPECT_EQ(std::make_pair(bleg, bitem), order[k]);
            EXPECT_EQ(back.link, it.link);
        }
    }
}

TEST_F(RouteLinks, TheSameLinkAgainAfterAViaPointInMidLink) {
    guidance_test::route_context rc;
    ASSERT_TRUE(rc.load(route_of("via-mid-link")));
    ASSERT_EQ(rc.header().leg_count, 2u);
    const gvm_rp_item& last0 = *rc.item(0, rc.item_count(0) - 1);
    const gvm_rp_item& first1 = *rc.item(1, 0);
    ASSERT_EQ(last0.link, first1.link);
    const gvm_mdb_link_attr cur = attrs(last0);
    const gvm_mdb_node_pos far = node_of(last0, true);
    int32_t leg = 0, item = rc.item_count(0) - 1;
    gvm_mdb_link_attr out{};
    // The link does not change here, only the position does: from the last item of leg 0 to item 0
    // of leg 1.
    EXPECT_EQ(gvm_rg_next_route_link(&rc.header(), 1, &far, &cur, &leg, &item, &out), 2);
    EXPECT_EQ(leg, 1);
    EXPECT_EQ(item, 0);
    EXPECT_EQ(out.link, cur.link);
    // The junction view's exit link steps over items of the same link: the route runs out.
    leg = 0;
    // The call above moved the position to (1, 0), so it is put back before the exit search.
    item = rc.item_count(0) - 1;
    EXPECT_EQ(gvm_rg_find_route_exit_link(1, &far, &cur, &leg, &item, &out), 0);
    // From the arrival it finds the exit.
    const gvm_rp_item& a = *rc.item(0, 0);
    const gvm_mdb_link_attr acur = attrs(a);
    const gvm_mdb_node_pos j = node_of(a, true);
    leg = 0;
    item = 0;
    EXPECT_EQ(gvm_rg_find_route_exit_link(1, &j, &acur, &leg, &item, &out), 2);
    EXPECT_EQ(out.link, last0.link);
}

TEST_F(RouteLinks, ANodeOfTwoLinksLeavesNoChoice) {
    tb_route r = route_of("two-links");
    ASSERT_FALSE(r.legs.empty());
    ASSERT_GE(r.legs[0].items.size(), 2u);
    // The true link number is kept before the item is overwritten, as the answer expected below.
    const uint16_t real = r.legs[0].items[1].link;
    r.legs[0].items[1].link = 4000;  // an item no link at the node realises
    guidance_test::route_context rc;
    ASSERT_TRUE(rc.load(r));
    const gvm_rp_item& it = *rc.item(0, 0);
    const gvm_mdb_link_attr cur = attrs(it);
    const gvm_mdb_node_pos far = node_of(it, true);
    int32_t leg = 0, item = 0;
    gvm_mdb_link_attr out{};
    // The item matches nothing at the node, but besides the link just travelled only one other
    // leaves it, so that one is taken and the position still advances to item 1.
    EXPECT_EQ(gvm_rg_next_route_link(&rc.header(), 1, &far, &cur, &leg, &item, &out), 2);
    EXPECT_EQ(out.link, real);
    EXPECT_EQ(item, 1);
    // At a junction of three links the same fault finds nothing.
    tb_route t = route_of("t-junction");
    t.legs[0].items[1].link = 4000;
    ASSERT_TRUE(rc.load(t));
    const gvm_rp_item& ti = *rc.item(0, 0);
    const gvm_mdb_link_attr tcur = attrs(ti);
    const gvm_mdb_node_pos tj = node_of(ti, true);
    leg = 0;
    item = 0;
    // Two links remain besides the one arrived on, so without a matching item there is no single
    // answer and the result is 0.
    EXPECT_EQ(gvm_rg_next_route_link(&rc.header(), 1, &tj, &tcur, &leg, &item, &out), 0);
}

TEST_F(RouteLinks, ItemsOfEveryLevelMatchTheirLinks) {
    // The expressway of the interchange climbs to levels 2, 4 and 5.
    const tb_route r = route_of("interchange-exit");
    ASSERT_FALSE(r.legs.empty());
    const tb_route_item& ti = r.legs[0].items[0];
    gvm_mdb_link_attr a{};
    ASSERT_EQ(gvm_mdb_read_link_attributes(ti.parcel, ti.link, &a), 0);
    const gvm_mdb_link_ref ref{ti.link, 0, 0, a.parcel};
    int32_t levels = 0;
    for (uint32_t level : {1u, 2u, 4u, 5u}) {
        SCOPED_TRACE(level);
        gvm_rp_item item{};
        item.time_word = level << GVM_RP_ITEM_LEVEL_SHIFT;
        if (level == 1) {
            item.parcel = a.parcel;
            item.link = a.link;
        } else {
            // Above level 1 an item names the parcel of its own level and the link's number there,
            // so both are derived from the level-1 link.
            gvm_mdb_parcel_at_level(static_cast<int32_t>(level), a.parcel, &item.parcel);
            item.link = level == 2 ? a.level2 : level == 4 ? a.level4 : a.level5;
            // A link number of 0 means the road is not carried at this level, so there is nothing
            // to match and the level is not counted.
            if (item.link == 0) continue;
        }
        ++levels;
        gvm_mdb_link_attr out{};
        EXPECT_EQ(gvm_rg_match_route_item_link(1, &ref, &item, &out), 0);
        // Whatever level the item is of, the match hands back the level-1 link.
        EXPECT_EQ(out.link, a.link);
        item.link = static_cast<uint16_t>(item.link + 1);
        EXPECT_EQ(gvm_rg_match_route_item_link(1, &ref, &item, &out), -1);
        item.time_word = 3u << GVM_RP_ITEM_LEVEL_SHIFT;  // no such level
        // The right number is restored, so that only the level can be the cause of this failure.
        item.link = static_cast<uint16_t>(item.link - 1);
        EXPECT_EQ(gvm_rg_match_route_item_link(1, &ref, &item, &out), -1);
    }
    // Guards against passing by skipping: of the four levels tried, one at most may lack the link.
    EXPECT_GE(levels, 3) << "levels 1, 2 and at least one above";
}

TEST_F(RouteLinks, TwinsAcrossBordersAndSplitSides) {
    for (const char* name : {"parcel-border", "split-side"}) {
        SCOPED_TRACE(name);
        const mapbuild_kit_junction* j = kit->find(name);
        ASSERT_NE(j, nullptr);
        const guidance_test::stored_link in = set->find(j->arms[0].road, j->arms[0].toward, j->at);
        ASSERT_GT(in.link, 0);
        gvm_mdb_link_attr a{};
        ASSERT_EQ(gvm_mdb_read_link_attributes(in.parcel, in.link, &a), 0);
        gvm_mdb_node_pos node{};
        // The stored link may run away from the junction; its start node is then the one lying
        // there.
        ASSERT_EQ(gvm_rg_get_node(a.parcel, in.direction ? a.start_node : a.end_node, &node), 0);
        ASSERT_TRUE(gvm_node_is_border(node.attr));
        gvm_mdb_node_pos twin{};
        ASSERT_EQ(gvm_rg_get_twin_node(&node, &twin), 0);
        EXPECT_NE(twin.parcel, node.parcel);
        EXPECT_EQ(twin.x, node.x);
        EXPECT_EQ(twin.y, node.y);
        // The twin's twin is the node again (read into the same record).
        gvm_mdb_node_pos back = twin;
        if (gvm_node_is_border(twin.attr)) {
            // The same record serves as input and output, so the lookup must be done with the node
            // before it overwrites it.
            ASSERT_EQ(gvm_rg_get_twin_node(&back, &back), 0);
            EXPECT_EQ(back.parcel, node.parcel);
            EXPECT_EQ(gvm_node_number(back.attr), gvm_node_number(node.attr));
        }
    }
    // A node inside its parcel has no twin: the out stays as it was.
    const mapbuild_kit_junction* t = kit->find("t-junction");
    const guidance_test::stored_link in = set->find(t->arms[0].road, t->arms[0].toward, t->at);
    gvm_mdb_link_attr a{};
    ASSERT_EQ(gvm_mdb_read_link_attributes(in.parcel, in.link, &a), 0);
    gvm_mdb_node_pos node{};
    ASSERT_EQ(gvm_rg_get_node(a.parcel, in.direction ? a.start_node : a.end_node, &node), 0);
    // Success is also 0 when a twin is found, so the sevens are what shows that nothing was
    // written.
    gvm_mdb_node_pos out{7, 7, 7, 7};
    EXPECT_EQ(gvm_rg_get_twin_node(&node, &out), 0);
    EXPECT_EQ(out.parcel, 7u);
    gvm_mdb_node_pos bad = node;
    bad.attr |= 1u << 16;  // claims a border it lacks
    // The mask keeps bits 0 to 16, the border bit just set among them, and 30000 fills the 15 bits
    // above as the node's number.
    bad.attr = (bad.attr & 0x1FFFF) | (30000u << 17);
    EXPECT_EQ(gvm_rg_get_twin_node(&bad, &out), -1);
}

TEST_F(RouteLinks, NodesOfItemsAndLevelNetworks) {
    guidance_test::route_context rc;
    ASSERT_TRUE(rc.load(route_of("cross")));
    for (int32_t i = 0; i < rc.item_count(0); ++i) {
        const gvm_rp_item& it = *rc.item(0, i);
        gvm_mdb_node_pos n{};
        ASSERT_EQ(gvm_rg_node_of_route_item(&it, &n), 0);
        EXPECT_EQ(n.x, it.x);
        EXPECT_EQ(n.y, it.y);
        EXPECT_EQ(gvm_rg_item_lacks_level_network(&it), 0);
    }
    gvm_rp_item nowhere = *rc.item(0, 0);
    // Works on a copy, so the loaded route stays intact; 7 units off, the position no longer meets
    // the node and the lookup fails.
    nowhere.x += 7;
    gvm_mdb_node_pos n{};
    EXPECT_EQ(gvm_rg_node_of_route_item(&nowhere, &n), -1);
    // The split-side junction's east arm lies in an unsplit cell: no level-1 network there.
    const mapbuild_kit_junction* s = kit->find("split-side");
    gvm_rp_item east{};
    // The id is worked out from a position 1000 units east of the junction, so it can name a cell
    // that holds no level-1 data.
    east.parcel = static_cast<uint32_t>(gvm_mdb_grid_parcel_id(1, s->at.x + 1000, s->at.y));
    const gvm_rp_item& inside = *rc.item(0, 0);
    EXPECT_EQ(gvm_rg_item_lacks_level_network(&inside), 0);
    EXPECT_EQ(gvm_rg_item_lacks_level_network(&east), 1);
}

}  // namespace
