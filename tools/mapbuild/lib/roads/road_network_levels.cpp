// Levels 2, 4 and 5 of the road-network builder: chains of the links of the
// level below, the stored parcels of every level with their twins, the
// numbers that tie the levels together, and the banned turns of each level.
#include <algorithm>
#include <map>
#include <set>

#include "engine/mapdb/dataset/parcel_grid.h"
#include "tools/mapbuild/lib/roads/road_network_parts.h"

namespace mapbuild_roads {

namespace {

uint32_t cell_at(int32_t level, uint32_t parcel) { return gvm_mdb_grid_parcel_at_level(parcel, level); }

// Numbers the links of one level into their parcels.
struct stored_index {
    std::map<uint32_t, size_t> at;                             // parcel -> index into net.stored
    std::map<uint32_t, std::map<mapbuild_xy, int32_t>> nodes;  // parcel -> position -> node
    std::map<uint32_t, std::vector<int32_t>> globals;          // parcel -> link -> index in its level

    // The reference holds only until another parcel is added, since stored may move. Level and
    // role count only for the call that creates the parcel.
    mapbuild_net_parcel& parcel(mapbuild_road_network& net, uint32_t id, int32_t level, mapbuild_net_role role) {
        auto [it, added] = at.emplace(id, net.stored.size());
        if (added) {
            mapbuild_net_parcel P;
            P.parcel = id;
            P.level = level;
            P.role = role;
            P.links.resize(1);
            P.nodes.resize(1);
            net.stored.push_back(std::move(P));
            // A filler for the unused link 0, so that the list has the same index as the parcel's
            // links.
            globals[id].push_back(-1);
        }
        return net.stored[it->second];
    }
    int32_t node(mapbuild_net_parcel& P, const mapbuild_xy& p) {
        auto [n, fresh] = nodes[P.parcel].emplace(p, static_cast<int32_t>(P.nodes.size()));
        if (fresh) {
            mapbuild_net_node nd;
            nd.at = p;
            P.nodes.push_back(nd);
        }
        return n->second;
    }
    // Gives 0, the unused node number, both for a parcel that is not stored and for a position
    // without a node. It looks up without creating entries, so asking about an empty neighbour
    // leaves the index unchanged.
    int32_t find_node(uint32_t parcel, const mapbuild_xy& p) const {
        const auto ps = nodes.find(parcel);
        if (ps == nodes.end()) return 0;
        const auto n = ps->second.find(p);
        return n == ps->second.end() ? 0 : n->second;
    }
    // Copies the link into its parcel and writes parcel and number back into g. Chains refer to
    // links by their index in a level, and this pair is what later turns such an index into a
    // place in the stored networks.
    void add(mapbuild_road_network& net, glink& g, int32_t global, uint32_t id, int32_t level, mapbuild_net_role role) {
        mapbuild_net_parcel& P = parcel(net, id, level, role);
        mapbuild_net_link l;
        l.road = g.road;
        l.points = g.points;
        l.length_m = g.length_m;
        l.heading_start = g.heading_start;
        l.heading_end = g.heading_end;
        l.heading64_start = g.heading64_start;
        l.heading64_end = g.heading64_end;
        l.start_node = node(P, g.first());
        l.end_node = node(P, g.last());
        const int32_t number = static_cast<int32_t>(P.links.size());
        P.nodes[static_cast<size_t>(l.start_node)].links.push_back(number);
        P.nodes[static_cast<size_t>(l.end_node)].links.push_back(-number);
        P.links.push_back(std::move(l));
        // Keeps globals[id][number] equal to the link's index in its level; place_bans goes from a
        // node's links back to the chains this way.
        globals[id].push_back(global);
        g.parcel = id;
        g.number = number;
    }
};

// Border nodes of every stored parcel and their twins: detail parcels next to
// an unsplit cell meet its level-2 parcel; a combined parcel's side along a
// split cell is split (level-1 twins in the split border table, the level-2
// twin of the upper network in the border peer table).
std::string find_twins(mapbuild_road_network& net, const stored_index& ix, const std::set<uint32_t>& split) {
    for (mapbuild_net_parcel& P : net.stored) {
        for (int32_t side = 0; side < 4; ++side) {
            const auto nb = static_cast<uint32_t>(gvm_mdb_grid_neighbour(P.parcel, 2 * side));
            P.neighbour[side] = nb;
            // The cell across is stored at level 2 only, so the twin has to be looked up there.
            // Between two detail parcels of split cells the level-1 neighbour stays.
            if (P.role == MAPBUILD_NET_DETAIL && !split.count(cell_at(2, nb))) P.neighbour[side] = cell_at(2, nb);
            // A combined parcel is itself of level 2, so its neighbour's id can be looked up in
            // split directly.
            if (P.role == MAPBUILD_NET_COMBINED && split.count(nb)) P.side_split[side] = true;
        }
        for (size_t n = 1; n < P.nodes.size(); ++n) {
            mapbuild_net_node& nd = P.nodes[n];
            const int32_t side = border_side(P.parcel, nd.at);
            if (side == -1) continue;
            if (side == -2) return "a road crosses a parcel corner";
            nd.side = side;
            // Becomes 0 when nothing is stored across the border or no road continues at this
            // position.
            nd.twin = static_cast<uint16_t>(ix.find_node(P.neighbour[nd.side], nd.at));
            if (P.side_split[nd.side]) {
                // One unit across the border leads into the level-1 cell on the far side: a node
                // on the east side at x = 1000 asks for the cell at x = 1001. Level-1 corners were
                // already refused by level1_parcels, so the other coordinate names one cell.
                const int32_t dx = nd.side == 1 ? 1 : nd.side == 3 ? -1 : 0;
                const int32_t dy = nd.side == 0 ? 1 : nd.side == 2 ? -1 : 0;
                nd.split_parcel = static_cast<uint32_t>(gvm_mdb_grid_parcel_id(1, nd.at.x + dx, nd.at.y + dy));
                nd.split_twin = static_cast<uint16_t>(ix.find_node(nd.split_parcel, nd.at));
            }
            // A split side may have a level-1 twin without a level-2 one, where the road does not
            // climb; either makes the node a border node.
            nd.border = nd.twin != 0 || nd.split_twin != 0;
        }
    }
    return {};
}

struct level_ref {
    std::vector<glink>* links;
    int32_t level;
};

// Adds a ban at the node of links f and t (both numbers in P) unless the
// node is not an end of both or the ban is there already.
bool add_ban(mapbuild_net_parcel& P, int32_t node, int32_t f, int32_t t) {
    // Link numbers start at 1, so 0 or less means no link. Equal numbers arise when both arms have
    // become part of one link on an upper level, which leaves no turn to ban.
    if (f == t || f <= 0 || t <= 0) return false;
    const auto far = [&](int32_t link) {
        const mapbuild_net_link& l = P.links[static_cast<size_t>(link)];
        // Gives -1 when the link does not end at this node. For a loop the far node is the node
        // itself.
        return l.start_node == node ? l.end_node : l.end_node == node ? l.start_node : -1;
    };
    const int32_t fn = far(f), tn = far(t);
    if (fn < 0 || tn < 0) return false;
    auto& bans = P.nodes[static_cast<size_t>(node)].bans;
    const mapbuild_net_ban b{f, t, fn, tn};
    // Several pairs of arms may lead to the same two links, and a loop is listed twice at its
    // node; the ban is kept once.
    if (std::find(bans.begin(), bans.end(), b) == bans.end()) bans.push_back(b);
    return true;
}

// A node kind goes to the node at its position on every level that has one.
void place_node_kinds(const mapbuild_road_options& options, mapbuild_road_network& net) {
    if (options.node_kinds.empty()) return;
    for (auto* list : {&net.parcels, &net.stored})
        for (mapbuild_net_parcel& P : *list)
            for (mapbuild_net_node& nd : P.nodes)
                for (const mapbuild_node_kind& k : options.node_kinds)
                    if (nd.at == k.at) nd.kind = k.kind;
}

// Finds the arms of both roads in the parcel that holds the junction's lowest stored level, bans
// every pair of them, then follows the links' `up` indexes and repeats this on each level above.
// It needs the parcels, numbers and `up` indexes of all levels to be complete.
std::string place_bans(const std::vector<mapbuild_road>& roads, const mapbuild_road_options& options, levels& lv,
                       mapbuild_road_network& net, stored_index& ix, const std::set<uint32_t>& split) {
    for (size_t bi = 0; bi < options.bans.size(); ++bi) {
        const mapbuild_turn_ban& ban = options.bans[bi];
        const std::string which = "banned turn " + std::to_string(bi);
        if (ban.from_road < 0 || ban.to_road < 0 || static_cast<size_t>(ban.from_road) >= roads.size() ||
            static_cast<size_t>(ban.to_road) >= roads.size() || ban.from_road == ban.to_road)
            return which + " names no two roads of the model";
        const auto c1 = static_cast<uint32_t>(gvm_mdb_grid_parcel_id(1, ban.at.x, ban.at.y));
        const uint32_t c2 = cell_at(2, c1);
        // The parcel where the roads of this place are stored in full: the level-1 cell if its
        // level-2 cell is split, otherwise the level-2 cell.
        const uint32_t home = split.count(c2) ? c1 : c2;
        const int32_t node = ix.find_node(home, ban.at);
        // On a border the junction's arms are spread over several parcels, while a ban is held at
        // one node and names links of its own parcel.
        if (on_cell_edge(1, ban.at)) return which + " lies on a parcel border";
        const auto pit = ix.at.find(home);
        if (!node || pit == ix.at.end()) return which + " is not at a junction";
        mapbuild_net_parcel& P = net.stored[pit->second];
        const mapbuild_net_node& nd = P.nodes[static_cast<size_t>(node)];
        std::vector<int32_t> from, to;
        // A road that runs through the junction has two arms here and both are taken: with one arm
        // of the other road that makes two pairs.
        for (const int32_t s : nd.links) {
            const int32_t k = std::abs(s);
            if (P.links[static_cast<size_t>(k)].road == ban.from_road) from.push_back(k);
            if (P.links[static_cast<size_t>(k)].road == ban.to_road) to.push_back(k);
        }
        // With fewer than three link ends there is no choice of ways, so the position does not
        // count as a junction.
        if (nd.links.size() < 3 || from.empty() || to.empty()) return which + " is not at a junction of both roads";
        // The level-1 links of both arms, then lifted level by level.
        const std::vector<int32_t>& g = ix.globals[home];
        std::vector<std::pair<int32_t, int32_t>> pairs;  // level-1 indices
        // g turns parcel numbers into indexes of the level that cur points to: level-1 links in a
        // split cell, level-2 links in a combined parcel.
        for (const int32_t f : from)
            for (const int32_t t : to) pairs.emplace_back(g[static_cast<size_t>(f)], g[static_cast<size_t>(t)]);
        // A combined parcel stores its level-1 links as level-2 links.
        std::vector<glink>* cur = split.count(c2) ? &lv.l1 : &lv.l2;
        std::vector<glink>* const chain[4] = {&lv.l1, &lv.l2, &lv.l4, &lv.l5};
        // A split cell goes through four rounds, for levels 1, 2, 4 and 5; a combined parcel
        // starts at level 2 and goes through three.
        size_t step = cur == &lv.l1 ? 0 : 1;
        for (;;) {
            for (const auto& [f, t] : pairs) {
                // An arm whose road does not climb this far has become -1, and its pair is left
                // out from here on.
                if (f < 0 || t < 0) continue;
                const glink& gf = (*cur)[static_cast<size_t>(f)];
                const glink& gt = (*cur)[static_cast<size_t>(t)];
                // A ban names two links of one parcel, so a pair stored in different parcels gets
                // none on this level.
                if (gf.parcel != gt.parcel) continue;
                const auto at = ix.at.find(gf.parcel);
                const int32_t n = ix.find_node(gf.parcel, ban.at);
                if (at == ix.at.end() || !n) continue;
                add_ban(net.stored[at->second], n, gf.number, gt.number);
            }
            if (++step >= 4) break;
            // Must run before cur moves on, since `up` is read from the current level and is an
            // index into the next one.
            for (auto& [f, t] : pairs) {
                f = f >= 0 ? (*cur)[static_cast<size_t>(f)].up : -1;
                t = t >= 0 ? (*cur)[static_cast<size_t>(t)].up : -1;
            }
            cur = chain[step];
        }
    }
    return {};
}

std::string check_capacities(const mapbuild_road_network& net) {
    for (const mapbuild_net_parcel& P : net.stored) {
        const std::string where = "parcel " + std::to_string(P.parcel) + ": ";
        // Entry 0 of links and nodes is unused and does not count towards the limit.
        if (static_cast<int32_t>(P.links.size()) - 1 > k_max_links) return where + "more links than 32767";
        if (static_cast<int32_t>(P.nodes.size()) - 1 > k_max_nodes) return where + "more nodes than 32767";
        int64_t connections = 0, bans = 0, split_entries = 1;
        for (size_t n = 1; n < P.nodes.size(); ++n) {
            const mapbuild_net_node& nd = P.nodes[n];
            if (nd.links.size() > k_max_links_at_node) return where + "more than 31 links meet at a node";
            if (nd.bans.size() > k_max_bans_at_node) return where + "more than 31 banned turns at a node";
            // Every link counts twice in a parcel, once at each end, also when both ends are the
            // same node.
            connections += static_cast<int64_t>(nd.links.size());
            bans += static_cast<int64_t>(nd.bans.size());
        }
        if (connections > k_max_connections - 1) return where + "more connections than 65534";
        if (bans > k_max_bans - 1) return where + "more banned turns than 16382";
        for (int32_t side = 0; side < 4; ++side)
            if (P.side_split[side]) {
                // Only the position where a side's entries start has to fit, so it is tested
                // before they are added. Each split side takes an entry for every node of the
                // parcel: with 30000 nodes the sides start at 0, 30000 and 60000, and a fourth at
                // 90000 is refused.
                if (split_entries - 1 > k_max_split_start) return where + "more split border entries than 65535";
                split_entries += static_cast<int64_t>(P.nodes.size()) - 1;
            }
        for (const mapbuild_net_link& l : P.links) {
            if (l.length_m > k_max_length) return where + "a link longer than 524287 m (19 bits)";
            if (static_cast<int32_t>(l.points.size()) > k_max_points) return where + "a link of more than 32767 points";
            if (l.upper > k_max_links || l.level2 > k_max_links || l.level4 > k_max_links || l.level5 > k_max_links)
                return where + "an upper link number beyond 15 bits";
        }
    }
    return {};
}

}  // namespace

// Works in a fixed order: all chains are made first, then every link is stored and numbered, then
// the levels are tied together by those numbers, and last come twins, bans, node kinds and limits.
// Links refer to each other by index until storing gives them a parcel and number, so nothing may
// be tied earlier.
std::string build_levels(const std::vector<mapbuild_road>& roads, const mapbuild_road_options& options, levels& lv,
                         mapbuild_road_network& net) {
    std::map<uint32_t, int32_t> per_cell;
    // Counts links after cutting, not roads. With split_links at 3, a level-2 cell holding 2 links
    // stays whole; with the default of 1 every cell with a link is split.
    for (const glink& l : lv.l1) ++per_cell[cell_at(2, l.cell)];
    std::set<uint32_t> split;
    for (const auto& [cell, count] : per_cell)
        if (count >= options.split_links) split.insert(cell);
    const auto kind = [&](const glink& l) { return static_cast<int32_t>(roads[static_cast<size_t>(l.road)].kind); };

    // Level 2: the main roads of split cells chained; every road of an
    // unsplit cell is its own level-2 link.
    std::vector<bool> climbs(lv.l1.size());
    // A road of kind 3 reaches level 2 only, kind 1 goes up to level 4 and kind 0 to level 5.
    // Links of unsplit cells are left out here because the loop after the chaining copies them up
    // one by one.
    for (size_t i = 0; i < lv.l1.size(); ++i)
        climbs[i] = kind(lv.l1[i]) < MAPBUILD_LEVEL2_KINDS && split.count(cell_at(2, lv.l1[i].cell));
    chain_links(roads, lv.l1, climbs, 2, lv.l2);
    for (size_t i = 0; i < lv.l1.size(); ++i) {
        glink& l = lv.l1[i];
        if (split.count(cell_at(2, l.cell))) continue;
        glink u = l;
        u.cell = cell_at(2, l.cell);
        // The copy is made of exactly one link, its level-1 original. Its flips stay empty, which
        // parts_of reads as end flag 0.
        u.parts = {static_cast<int32_t>(i)};
        u.up = -1;
        // Taken before the copy is added, so the size is the index it is about to get.
        l.up = static_cast<int32_t>(lv.l2.size());
        lv.l2.push_back(std::move(u));
    }
    climbs.assign(lv.l2.size(), false);
    // Links of unsplit cells are in lv.l2 as well by now, so their main roads climb and can join
    // chains from split cells.
    for (size_t i = 0; i < lv.l2.size(); ++i) climbs[i] = kind(lv.l2[i]) < MAPBUILD_LEVEL4_KINDS;
    chain_links(roads, lv.l2, climbs, 4, lv.l4);
    climbs.assign(lv.l4.size(), false);
    for (size_t i = 0; i < lv.l4.size(); ++i) climbs[i] = kind(lv.l4[i]) < MAPBUILD_LEVEL5_KINDS;
    chain_links(roads, lv.l4, climbs, 5, lv.l5);

    stored_index ix;
    for (size_t i = 0; i < lv.l1.size(); ++i)
        if (split.count(cell_at(2, lv.l1[i].cell)))
            ix.add(net, lv.l1[i], static_cast<int32_t>(i), lv.l1[i].cell, 1, MAPBUILD_NET_DETAIL);
    for (size_t i = 0; i < lv.l2.size(); ++i) {
        glink& u = lv.l2[i];
        const bool combined = !split.count(u.cell);
        ix.add(net, u, static_cast<int32_t>(i), u.cell, 2, combined ? MAPBUILD_NET_COMBINED : MAPBUILD_NET_UPPER);
        // The level-1 link of an unsplit cell has no entry of its own. It takes the place of its
        // level-2 copy, so that looking up either one gives the same stored link.
        if (combined) {
            glink& l = lv.l1[static_cast<size_t>(u.parts[0])];
            l.parcel = u.parcel;
            l.number = u.number;
        }
    }
    for (size_t i = 0; i < lv.l4.size(); ++i)
        ix.add(net, lv.l4[i], static_cast<int32_t>(i), lv.l4[i].cell, 4, MAPBUILD_NET_UPPER);
    for (size_t i = 0; i < lv.l5.size(); ++i)
        ix.add(net, lv.l5[i], static_cast<int32_t>(i), lv.l5[i].cell, 5, MAPBUILD_NET_UPPER);

    // The numbers that tie the levels: the link entry names the link one
    // level up, the level-1 topology record the links of levels 2, 4 and 5,
    // and the links of levels 4 and 5 list the links they are made of.
    const auto number_of = [](const std::vector<glink>& v, int32_t i) {
        // Stored numbers start at 1, so 0 can stand for no link on that level.
        return i >= 0 ? v[static_cast<size_t>(i)].number : 0;
    };
    // The references stay good because no parcel or link is added to the stored networks after
    // this point.
    const auto link_of = [&](const glink& g) -> mapbuild_net_link& {
        return net.stored[ix.at[g.parcel]].links[static_cast<size_t>(g.number)];
    };
    for (const glink& l : lv.l1) {
        // Follows the `up` indexes from level to level; once one is -1, all levels above it are
        // none too.
        const int32_t i2 = l.up, i4 = i2 >= 0 ? lv.l2[static_cast<size_t>(i2)].up : -1;
        const int32_t i5 = i4 >= 0 ? lv.l4[static_cast<size_t>(i4)].up : -1;
        mapbuild_net_link& s = link_of(l);
        s.level2 = number_of(lv.l2, i2);
        s.level4 = number_of(lv.l4, i4);
        s.level5 = number_of(lv.l5, i5);
        // In a combined parcel this entry is also the level-2 link, whose upper link is one of
        // level 4; the loop over lv.l2 sets it.
        if (split.count(cell_at(2, l.cell))) s.upper = s.level2;
    }
    const auto parts_of = [](const std::vector<glink>& lower, const glink& u) {
        std::vector<mapbuild_net_part> parts;
        for (size_t i = 0; i < u.parts.size(); ++i) {
            const glink& l = lower[static_cast<size_t>(u.parts[i])];
            // The parts keep the order of travel along the chain, and the end flag is 1 for a link
            // taken from its last point to its first.
            parts.push_back({l.parcel, l.number, static_cast<uint8_t>(i < u.flips.size() ? u.flips[i] : 0)});
        }
        return parts;
    };
    for (const glink& u : lv.l2) {
        mapbuild_net_link& s = link_of(u);
        s.upper = number_of(lv.l4, u.up);
        s.parts = parts_of(lv.l1, u);
    }
    for (const glink& u : lv.l4) {
        mapbuild_net_link& s = link_of(u);
        s.upper = number_of(lv.l5, u.up);
        s.parts = parts_of(lv.l2, u);
    }
    for (const glink& u : lv.l5) link_of(u).parts = parts_of(lv.l4, u);

    std::string error = find_twins(net, ix, split);
    if (error.empty()) error = place_bans(roads, options, lv, net, ix, split);
    if (error.empty()) place_node_kinds(options, net);
    // Runs last because it also counts the bans. It refuses node numbers above 32767 as well, so a
    // twin number cut to 16 bits in find_twins cannot end up in a network without an error.
    if (error.empty()) error = check_capacities(net);
    return error;
}

}  // namespace mapbuild_roads
