/*
 * Finds cheapest routes on the level-1 road network by a plain Dijkstra search and measures
 * planned routes against the same costs. Parcels are read when a search, a re-drive or a part walk
 * first reaches them, and stay in one growing list that the public calls share. A re-drive turns a
 * route's items into their level-1 links and chains these by position, adding up cost, turns and
 * length. A separate walk groups links into connected parts and finds each part's strongly
 * connected core. Indexes into the parcel list stay valid as it grows; references into it do not.
 */
#include "tools/routeplan/lib/route_oracle.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <queue>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "engine/base/app_context.h"
#include "engine/base/geometry/trigonometry.h"
#include "engine/base/records/app_records.h"
#include "engine/mapdb/dataset/parcel_grid.h"
#include "engine/mapdb/roads/road_net_view.h"
#include "engine/mapdb/roads/road_network.h"
#include "engine/nav/route/leg_endpoints.h"
#include "engine/nav/route/link_cost.h"
#include "engine/nav/route/route_state.h"
#include "engine/nav/route/search_storage.h"

namespace {

// A level-1 parcel copied out of its map block, so that no view has to stay open. Links, nodes and
// connections count from 1 as in the map data; slot 0 is a blank entry, which lets 0 mean "none"
// for an index.
struct oracle_parcel {
    uint32_t id = 0;
    uint32_t upper[3] = {};  // the parcels of levels 2, 4 and 5 above it
    std::vector<gvm_link_entry> links;
    std::vector<int16_t> topo[3];  // the link's numbers on levels 2, 4 and 5
    std::vector<gvm_node_record> nodes;
    std::vector<gvm_connection> conns;
    // A factor of 7 bars the connection to driving, see may_take.
    std::vector<uint8_t> factor;  // link penalty factor by connection
    std::vector<gvm_turn_ban> bans;
    std::vector<uint32_t> twin_parcel;  // by node: the parcel id across, 0 none
    std::vector<uint16_t> twin_node;
};

// Slot of a level in oracle_parcel::upper and ::topo, -1 for levels that have none. Level 4 gives
// slot 1, so topo[1] holds the level-4 link numbers. Check for -1 before using the result as an
// index.
constexpr int32_t k_level_slot[6] = {-1, -1, 0, -1, 1, 2};

// Where a trip begins or ends on the network: at a node, or on a link given by the positions of
// its two ends. The connections to leave by are filled in for a start only; a destination is
// recognised by the end positions.
struct endpoint_choice {
    int32_t parcel = -1;
    bool at_node = false;
    int32_t node = 0;               // at a node
    int32_t first = 0, second = 0;  // connections otherwise
    int32_t ax = 0, ay = 0, bx = 0, by = 0;
};

}  // namespace

struct route_oracle::impl {
    gvm_app_context* ctx = nullptr;
    uint16_t driving_side = 0;
    // Grows whenever a parcel is first read, which can move its elements. Code that calls index_of
    // must take its references afterwards or work on copies.
    std::vector<oracle_parcel> parcels;
    std::unordered_map<uint32_t, int32_t> by_id;     // block ids and the ids they were asked by
    std::map<uint64_t, std::vector<int32_t>> under;  // (level, upper parcel) -> level-1 parcels
    int64_t total = 0;

    // The parcel's index, read on first use; -1 when it has no network.
    int32_t index_of(uint32_t asked) {
        // 0 is also what twin_parcel holds for a node without a twin, so such a lookup ends here
        // without a read.
        if (asked == 0 || asked == UINT32_MAX) return -1;
        const auto it = by_id.find(asked);
        if (it != by_id.end()) return it->second;
        gvm_road_net_view v;
        if (gvm_rp_open_core_block(asked, v) != 0) {
            // The failure is remembered too, so a parcel without a network is not opened again at
            // each border that leads to it.
            by_id[asked] = -1;
            return -1;
        }
        // The block that answers can carry another id than the one asked for. Both ids then lead
        // to the same index, so the parcel is held once and its search state is not split in two.
        const uint32_t id = v.b.parcel_id;
        const auto jt = by_id.find(id);
        if (jt != by_id.end()) {
            by_id[asked] = jt->second;
            return jt->second;
        }
        return add_parcel(asked, v);
    }

    int32_t add_parcel(uint32_t asked, const gvm_road_net_view& v) {
        const uint32_t id = v.b.parcel_id;
        oracle_parcel p;
        p.id = id;
        const int32_t nl = v.link_count(), nn = v.node_count(), nc = gvm_rp_connection_count(v);
        // The extra slot makes the 1-based numbers usable as indexes; a negative count from the
        // view leaves just the blank slot.
        p.links.resize(static_cast<size_t>(std::max(nl, 0)) + 1);
        for (int32_t i = 1; i <= nl; ++i) p.links[static_cast<size_t>(i)] = v.link(i);
        p.nodes.resize(static_cast<size_t>(std::max(nn, 0)) + 1);
        p.twin_parcel.assign(p.nodes.size(), 0);
        p.twin_node.assign(p.nodes.size(), 0);
        for (int32_t i = 1; i <= nn; ++i) p.nodes[static_cast<size_t>(i)] = v.node(i);
        p.conns.resize(static_cast<size_t>(std::max(nc, 0)) + 1);
        for (int32_t i = 1; i <= nc; ++i) gvm_rp_connection(v, i, &p.conns[static_cast<size_t>(i)]);
        // Bans re-indexed: the node's first ban becomes its place in `bans`.
        for (int32_t i = 1; i <= nn; ++i) {
            // Bits 11 to 15 of attr hold the number of bans. They are rewritten with the number
            // actually copied, so count and first_ban describe the same run in `bans`. With 10
            // bans stored already and 3 at this node, first_ban becomes 10 and banned() reads
            // entries 10 to 12.
            gvm_node_record& r = p.nodes[static_cast<size_t>(i)];
            gvm_turn_ban b[32];
            const int32_t n = v.node_bans(i, b, 32);
            r.first_ban = static_cast<uint32_t>(p.bans.size());
            r.attr = (r.attr & ~(0x1Fu << 11)) | (static_cast<uint32_t>(n) << 11);
            p.bans.insert(p.bans.end(), b, b + n);
        }
        // The penalties are written into search labels, so a blank label per connection is passed
        // in and just the factor is kept. link_cost puts it back into a label when a cost is
        // needed.
        std::vector<gvm_rp_label> labels(p.conns.size());
        gvm_rp_apply_link_penalties(ctx, v, labels.data(), static_cast<int32_t>(labels.size()), id, 1);
        p.factor.resize(p.conns.size());
        for (size_t i = 0; i < labels.size(); ++i) p.factor[i] = static_cast<uint8_t>(gvm_rp_label_factor(labels[i]));
        // The order must agree with k_level_slot: 2, 4, 5 in slots 0, 1, 2.
        const int32_t levels[3] = {2, 4, 5};
        for (int32_t k = 0; k < 3; ++k) p.upper[k] = gvm_mdb_grid_parcel_at_level(id, levels[k]);
        gvm_road_net_view t;
        // Sized and zeroed before the block is opened: if that fails, the numbers stay 0, which
        // item_links takes as "no link on that level", and the parcel still serves level 1.
        for (auto& topo : p.topo) topo.assign(p.links.size(), 0);
        if (t.open(id, GVM_BLOCK_ROAD_NETWORK) == 0) {
            for (int32_t i = 1; i <= nl; ++i) {
                const gvm_topology_record r = t.topology(i);
                p.topo[0][static_cast<size_t>(i)] = r.level2;
                p.topo[1][static_cast<size_t>(i)] = r.level4;
                p.topo[2][static_cast<size_t>(i)] = r.level5;
            }
        }
        for (int32_t i = 1; i <= nn; ++i) {
            // Just the twin's id and node are noted here. The neighbour itself is read when a
            // search or walk crosses the border; reading it now would pull in parcel after parcel.
            if (!gvm_node_is_border(p.nodes[static_cast<size_t>(i)].attr)) continue;
            uint32_t q = 0;
            uint16_t peer = 0;
            if (v.twin(i, true, &q, &peer)) {
                p.twin_parcel[static_cast<size_t>(i)] = q;
                p.twin_node[static_cast<size_t>(i)] = peer;
            }
        }
        // The index is taken before the push, when the size is still the new element's place.
        const auto at = static_cast<int32_t>(parcels.size());
        by_id[id] = at;
        by_id[asked] = at;
        total += static_cast<int64_t>(p.conns.size());
        parcels.push_back(std::move(p));
        return at;
    }

    // A level-1 parcel, or a level-2 parcel whose cell is not split (its
    // level-1 cells answer with it).
    bool level1_network(uint32_t id) {
        const int32_t level = gvm_mdb_grid_level_of_id(id);
        if (level == 1) return true;
        if (level != 2) return false;
        int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        if (gvm_mdb_grid_parcel_rect(id, &x1, &y1, &x2, &y2) < 1) return false;
        // The cell at the parcel's first corner stands for the whole parcel: if opening that cell
        // yields the level-2 parcel itself, the parcel is not split. The -99 merely makes the test
        // below fail when there is no such cell.
        const int32_t cell = gvm_mdb_grid_parcel_id(1, x1, y1);
        gvm_road_net_view v;
        const int32_t r = cell > 0 ? gvm_rp_open_core_block(static_cast<uint32_t>(cell), v) : -99;
        return r == 0 && v.b.parcel_id == id;
    }

    // Every level-1 parcel under an upper-level parcel.
    const std::vector<int32_t>& parcels_under(int32_t level, uint32_t upper) {
        // Level in the high half, parcel id in the low half, so equal ids asked for on two levels
        // stay apart.
        const uint64_t key = uint64_t{static_cast<uint32_t>(level)} << 32 | upper;
        const auto it = under.find(key);
        if (it != under.end()) return it->second;
        // The entry exists before the checks, so a parcel without a rectangle or without cells is
        // remembered as an empty list. The reference stays good while index_of reads parcels,
        // since that does not touch `under` and a std::map does not move its elements.
        std::vector<int32_t>& list = under[key];
        int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        if (gvm_mdb_grid_parcel_rect(upper, &x1, &y1, &x2, &y2) < 1) return list;
        // Called twice: first without buffers for the count, then to fill the ids.
        int32_t count = gvm_mdb_parcels_in_rect(1, 1, x1, y1, x2 - 1, y2 - 1, nullptr, nullptr);
        if (count <= 0) return list;
        std::vector<uint32_t> ids(static_cast<size_t>(count));
        gvm_mdb_parcels_in_rect(1, 1, x1, y1, x2 - 1, y2 - 1, &count, ids.data());
        for (int32_t i = 0; i < count; ++i) {
            const int32_t pi = index_of(ids[static_cast<size_t>(i)]);
            // Several cells may lead to one parcel, hence the search for duplicates. The
            // comparison with `upper` drops parcels that lie under a neighbouring upper parcel.
            // The level must have a slot here; item_links checks that before calling.
            if (pi >= 0 && std::find(list.begin(), list.end(), pi) == list.end() &&
                parcels[static_cast<size_t>(pi)].upper[k_level_slot[level]] == upper)
                list.push_back(pi);
        }
        return list;
    }

    // Whether the turn prev - current - far node of c is banned at the current node. A prev of 0,
    // used at the start of a trip and after crossing a border, has no turn to ban.
    bool banned(const oracle_parcel& p, const gvm_connection& c, int32_t current, int32_t prev) const {
        if (prev <= 0 || prev >= static_cast<int32_t>(p.nodes.size())) return false;
        const gvm_node_record& cur = p.nodes[static_cast<size_t>(current)];
        const uint32_t from = gvm_node_number(p.nodes[static_cast<size_t>(prev)].attr);
        for (uint32_t i = 0; i < gvm_node_ban_count(cur.attr); ++i) {
            const gvm_turn_ban& b = p.bans[cur.first_ban + i];
            if (b.from_node == from && b.to_node == c.far_node) return true;
        }
        return false;
    }

    // Whether a connection may be taken from the current node, having come from prev. `current`
    // has to be the connection's near node for the bans to fit; a number outside the node list
    // skips both the node's avoid test and its bans.
    bool may_take(const oracle_parcel& p, int32_t ci, int32_t current, int32_t prev, uint32_t option,
                  uint32_t avoid) const {
        const gvm_connection& c = p.conns[static_cast<size_t>(ci)];
        if (c.link < 1 || c.link >= p.links.size()) return false;
        const gvm_link_entry& l = p.links[c.link];
        // Walking is decided here alone: one-way rules, avoided roads, turn bans and the penalty
        // factor below do not count for it.
        if (option & GVM_ROUTE_OPTION_WALKING) return !gvm_link_walk_barred(l) && gvm_link_type(l) != 3;
        const gvm_node_record* cur = current > 0 && current < static_cast<int32_t>(p.nodes.size())
                                         ? &p.nodes[static_cast<size_t>(current)]
                                         : nullptr;
        if (gvm_rp_is_avoided(avoid, &l, cur)) return false;
        if (!gvm_rp_one_way_allows(1, c, l)) return false;
        if (cur && banned(p, c, current, prev)) return false;
        return p.factor[static_cast<size_t>(ci)] != 7;
    }

    // Cost of the link alone, without the turn into it. The cost function reads the penalty factor
    // from a label, so one is built with the factor shifted to its place and the rest 0.
    uint32_t link_cost(const oracle_parcel& p, int32_t ci, uint32_t option) const {
        const gvm_connection& c = p.conns[static_cast<size_t>(ci)];
        const gvm_rp_label label{0, static_cast<uint32_t>(p.factor[static_cast<size_t>(ci)]) << GVM_LABEL_FACTOR_SHIFT};
        return gvm_rp_link_cost(ctx, &p.links[c.link], &label, option);
    }

    // Ties a point to the network: nearest road within the radius, the point projected on it, then
    // a node if one is near enough, else the link. False when no road is found, its parcel has no
    // network or no connection belongs to the link. It may read a parcel, so callers must not hold
    // references into `parcels` across it.
    bool choose(int32_t x, int32_t y, bool start, endpoint_choice* out) {
        int16_t link = 0;
        uint32_t parcel = 0;
        if (gvm_mdb_nearest_road_stepped(1, x, y, GVM_RP_NEAREST_ROAD_RADIUS, &link, &parcel) != 0) return false;
        out->parcel = index_of(parcel);
        if (out->parcel < 0) return false;
        int32_t fx = x, fy = y;
        gvm_rp_project_on_link_shape(link, parcel, x, y, &fx, &fy, nullptr, nullptr, nullptr);
        const oracle_parcel& p = parcels[static_cast<size_t>(out->parcel)];
        // One connection is enough to learn the link's two nodes. Which end becomes a and which b
        // depends on the order in the parcel and carries no meaning.
        int32_t first = 0;
        for (size_t i = 1; i < p.conns.size() && !first; ++i)
            if (p.conns[i].link == static_cast<uint16_t>(link)) first = static_cast<int32_t>(i);
        if (!first) return false;
        const gvm_connection& c = p.conns[static_cast<size_t>(first)];
        const gvm_link_entry& l = p.links[c.link];
        const auto conn_at = [&](int32_t node, int32_t far) {
            const gvm_node_record& r = p.nodes[static_cast<size_t>(node)];
            for (uint32_t k = 0; k < gvm_node_link_count(r.attr); ++k) {
                const auto ci = static_cast<int32_t>(r.first_connection + k);
                if (ci < static_cast<int32_t>(p.conns.size()) && p.conns[static_cast<size_t>(ci)].link == c.link &&
                    p.conns[static_cast<size_t>(ci)].far_node == far)
                    return ci;
            }
            return 0;
        };
        const int32_t a = c.near_node, b = c.far_node;
        const gvm_node_record &na = p.nodes[static_cast<size_t>(a)], &nb = p.nodes[static_cast<size_t>(b)];
        out->ax = na.x;
        out->ay = na.y;
        out->bx = nb.x;
        out->by = nb.y;
        // Measured from the projected point, not the one asked for: a point far off the road can
        // still snap to a node if its foot on the link lies close to that node.
        const int32_t da = gvm_geo_planar_distance(na.x, na.y, fx, fy),
                      db = gvm_geo_planar_distance(nb.x, nb.y, fx, fy);
        // The nearer end wins if it is within the snap distance, and a wins a tie. If both are
        // within it with da 5 and db 3, the first test fails on db >= da and the second takes b.
        if (da < GVM_RP_NODE_SNAP && db >= da) {
            out->at_node = true;
            out->node = a;
        } else if ((da < GVM_RP_NODE_SNAP || db < da) && db < GVM_RP_NODE_SNAP) {
            out->at_node = true;
            out->node = b;
        }
        // A link open both ways can be left in either direction, so both connections are offered.
        // On a one-way link just the permitted one is set and `second` stays 0, which the search
        // skips.
        if (start && !out->at_node) {
            const int32_t ab = conn_at(a, b), ba = conn_at(b, a);
            if (gvm_link_direction(l) == 0) {
                out->first = ab;
                out->second = ba;
            } else {
                out->first = ab && gvm_rp_one_way_allows(1, p.conns[static_cast<size_t>(ab)], l) ? ab : ba;
            }
        }
        return true;
    }

    // Heap entry: a connection's key with the cost it had when pushed. Comparing with greater puts
    // the lowest cost on top; entries of equal cost come in no set order.
    struct entry {
        uint64_t g;
        int64_t id;
        bool operator>(const entry& o) const { return g > o.g; }
    };

    // Per-parcel search state, made on first touch.
    struct state {
        std::vector<std::vector<uint64_t>> g;
        std::vector<std::vector<int64_t>> pred;
        std::vector<std::vector<uint8_t>> closed;
        void touch(const std::vector<oracle_parcel>& ps, int32_t pi) {
            // More parcels may have been read since the last touch, so the outer lists catch up
            // with them. Labels of parcels touched earlier are kept.
            if (g.size() < ps.size()) {
                g.resize(ps.size());
                pred.resize(ps.size());
                closed.resize(ps.size());
            }
            const size_t n = ps[static_cast<size_t>(pi)].conns.size();
            if (g[static_cast<size_t>(pi)].size() != n) {
                g[static_cast<size_t>(pi)].assign(n, UINT64_MAX);
                pred[static_cast<size_t>(pi)].assign(n, -1);
                closed[static_cast<size_t>(pi)].assign(n, 0);
            }
        }
    };
    // Packs a parcel index with a connection, node or link number: parcel 3 and number 5 give 3 *
    // 65536 + 5 = 196613. Unpacked by >> 16 and & 0xFFFF, so the number must fit in 16 bits. Real
    // keys are not negative, which leaves -1 free for "no predecessor".
    static int64_t key(int32_t pi, int32_t ci) { return int64_t{pi} << 16 | ci; }

    // Dijkstra with connections, not nodes, as the things labelled, because the turn cost and the
    // bans at a node depend on the link it was reached by. A label holds the cost up to the
    // connection's far end: links of 100 and 50 with a turn of 20 between them give 100, then 170.
    // Without a route the result stays unconnected, though `explored` still counts the connections
    // closed.
    route_oracle_result search(int32_t sx, int32_t sy, int32_t dx, int32_t dy, uint32_t option, uint32_t avoid) {
        const std::vector<std::vector<uint8_t>>* allowed = nullptr;
        route_oracle_result out;
        endpoint_choice s, t;
        if (!choose(sx, sy, true, &s) || !choose(dx, dy, false, &t)) return out;
        state z;
        std::priority_queue<entry, std::vector<entry>, std::greater<>> heap;
        const auto usable = [&](int32_t pi, int32_t ci) {
            if (!allowed) return true;
            if (pi >= static_cast<int32_t>(allowed->size())) return false;
            const auto& a = (*allowed)[static_cast<size_t>(pi)];
            const uint16_t link = parcels[static_cast<size_t>(pi)].conns[static_cast<size_t>(ci)].link;
            return link < a.size() && a[link];
        };
        const auto push = [&](int32_t pi, int32_t ci, uint64_t cost, int64_t from) {
            z.touch(parcels, pi);
            const auto p = static_cast<size_t>(pi), c = static_cast<size_t>(ci);
            // A better cost is pushed as a new entry and the old one stays in the heap; the loop
            // below discards it when it comes up.
            if (z.closed[p][c] || cost >= z.g[p][c]) return;
            z.g[p][c] = cost;
            z.pred[p][c] = from;
            heap.push({cost, key(pi, ci)});
        };
        // Every connection of a node, or only those of its twin across a border.
        const auto expand = [&](int32_t pi, int32_t node, int32_t prev, int32_t incoming, uint64_t cost, int64_t from,
                                bool own) {
            // A copy, since index_of below may read the neighbour and move the parcels.
            const gvm_node_record r = parcels[static_cast<size_t>(pi)].nodes[static_cast<size_t>(node)];
            if (gvm_node_is_border(r.attr)) {
                const uint32_t qid = parcels[static_cast<size_t>(pi)].twin_parcel[static_cast<size_t>(node)];
                const uint16_t peer = parcels[static_cast<size_t>(pi)].twin_node[static_cast<size_t>(node)];
                // The neighbour is read here if this is the first crossing into it. References
                // into `parcels` are taken after this call.
                const int32_t q = index_of(qid);
                if (q >= 0 && peer >= 1 && peer < parcels[static_cast<size_t>(q)].nodes.size()) {
                    const oracle_parcel& pq = parcels[static_cast<size_t>(q)];
                    const gvm_node_record& rq = pq.nodes[peer];
                    for (uint32_t k = 0; k < gvm_node_link_count(rq.attr); ++k) {
                        const auto ci = static_cast<int32_t>(rq.first_connection + k);
                        if (ci >= static_cast<int32_t>(pq.conns.size()) || !usable(q, ci) ||
                            !may_take(pq, ci, peer, 0, option, avoid))
                            continue;
                        // Crossing is free: the twin is the same place, so there is no turn
                        // penalty, and prev 0 leaves out the bans. The predecessor is the
                        // connection that reached the border.
                        push(q, ci, cost + link_cost(pq, ci, option), from);
                    }
                }
            }
            // On arrival at a border node the trip goes on across it and not back into the same
            // parcel. A start at a border node asks for both sides.
            if (!own) return;
            const oracle_parcel& p = parcels[static_cast<size_t>(pi)];
            for (uint32_t k = 0; k < gvm_node_link_count(r.attr); ++k) {
                const auto ci = static_cast<int32_t>(r.first_connection + k);
                if (ci >= static_cast<int32_t>(p.conns.size()) || !usable(pi, ci) ||
                    !may_take(p, ci, node, prev, option, avoid))
                    continue;
                // Stays 0 when the trip starts at this node. Otherwise the incoming connection is
                // in the same parcel as the outgoing one, so both indexes refer to p.
                uint64_t turn = 0;
                if (incoming > 0) {
                    const gvm_connection& cin = p.conns[static_cast<size_t>(incoming)];
                    const gvm_connection& cout = p.conns[static_cast<size_t>(ci)];
                    turn = gvm_rp_turn_penalty(cin, p.links[cin.link], cout, p.links[cout.link], option, driving_side);
                }
                push(pi, ci, cost + turn + link_cost(p, ci, option), from);
            }
        };
        if (s.at_node) {
            expand(s.parcel, s.node, 0, 0, 0, -1, true);
        } else {
            // A start on a link pays for the whole link, wherever on it the point lies.
            // Predecessor -1 ends the walk back later.
            const oracle_parcel& p = parcels[static_cast<size_t>(s.parcel)];
            for (const int32_t ci : {s.first, s.second})
                if (ci > 0 && usable(s.parcel, ci) &&
                    may_take(p, ci, p.conns[static_cast<size_t>(ci)].near_node, 0, option, avoid))
                    push(s.parcel, ci, link_cost(p, ci, option), -1);
        }
        // Meaningful for a destination at a node. For one on a link t.node is 0, which reads the
        // blank slot, and tn is not looked at.
        const gvm_node_record tn = parcels[static_cast<size_t>(t.parcel)].nodes[static_cast<size_t>(t.node)];
        int64_t found = -1;
        while (!heap.empty()) {
            const entry e = heap.top();
            heap.pop();
            const auto pi = static_cast<int32_t>(e.id >> 16), ci = static_cast<int32_t>(e.id & 0xFFFF);
            const auto pu = static_cast<size_t>(pi), cu = static_cast<size_t>(ci);
            // Drops entries already closed or overtaken by a cheaper push.
            if (z.closed[pu][cu] || e.g != z.g[pu][cu]) continue;
            z.closed[pu][cu] = 1;
            ++out.explored;
            // Copies again, because expand may make `parcels` grow.
            const gvm_connection c = parcels[pu].conns[cu];
            const gvm_node_record far = parcels[pu].nodes[c.far_node], near = parcels[pu].nodes[c.near_node];
            // Tested when a connection is closed, so its cost is final. Positions are compared
            // rather than numbers, because a border node exists in two parcels under different
            // numbers. A destination on a link is reached by driving that link in full, in either
            // direction.
            if (t.at_node ? (far.x == tn.x && far.y == tn.y)
                          : ((near.x == t.ax && near.y == t.ay && far.x == t.bx && far.y == t.by) ||
                             (near.x == t.bx && near.y == t.by && far.x == t.ax && far.y == t.ay))) {
                found = e.id;
                break;
            }
            const bool border = gvm_node_is_border(far.attr);
            expand(pi, c.far_node, c.near_node, ci, e.g, e.id, !border);
        }
        if (found < 0) return out;
        out.connected = true;
        out.cost = z.g[static_cast<size_t>(found >> 16)][static_cast<size_t>(found & 0xFFFF)];
        // Back along the predecessors to the start. Length and links are summed here, since the
        // labels carry just the cost.
        for (int64_t id = found; id >= 0;) {
            const auto pu = static_cast<size_t>(id >> 16), cu = static_cast<size_t>(id & 0xFFFF);
            const oracle_parcel& p = parcels[pu];
            out.length += gvm_link_length(p.links[p.conns[cu].link]);
            ++out.links;
            id = z.pred[pu][cu];
        }
        return out;
    }

    // The connected parts found so far: the part of each link (parcel index
    // << 16 | link), each part's nodes (parcel index << 16 | node) and its
    // core: the nodes of its largest strongly connected piece.
    std::unordered_map<int64_t, int32_t> link_part;
    std::vector<std::vector<int64_t>> part_nodes;
    // Both lists grow together in part_of_link. Part ids count from 1, so part n is found at n - 1
    // and 0 can mean "no part".
    std::vector<std::unordered_set<int64_t>> part_core;

    // The part of a link, walked from it over every node it reaches when the
    // link has none yet (one-way links either way).
    int32_t part_of_link(int32_t pi0, uint16_t link0) {
        const auto known = link_part.find(key(pi0, link0));
        if (known != link_part.end()) return known->second;
        // Not taken by another part meanwhile: the walk may read parcels but adds no part before
        // the pushes at its end.
        const auto id = static_cast<int32_t>(part_nodes.size() + 1);
        std::vector<int64_t> nodes;
        std::unordered_set<int64_t> seen;
        std::vector<std::pair<int32_t, int32_t>> todo;
        // Takes a node once. A missing twin arrives as parcel -1 or node 0 and is dropped here.
        const auto visit = [&](int32_t pi, int32_t node) {
            if (pi >= 0 && node >= 1 && node < static_cast<int32_t>(parcels[static_cast<size_t>(pi)].nodes.size()) &&
                seen.insert(key(pi, node)).second) {
                todo.emplace_back(pi, node);
                nodes.push_back(key(pi, node));
            }
        };
        const oracle_parcel& first = parcels[static_cast<size_t>(pi0)];
        // Starts from the near nodes of the link's connections, whichever way they lead.
        for (size_t c = 1; c < first.conns.size(); ++c)
            if (first.conns[c].link == link0) visit(pi0, first.conns[c].near_node);
        while (!todo.empty()) {
            const auto [pi, node] = todo.back();
            todo.pop_back();
            // index_of may read more parcels: no reference into `parcels` is
            // held across it.
            const gvm_node_record r = parcels[static_cast<size_t>(pi)].nodes[static_cast<size_t>(node)];
            for (uint32_t k = 0; k < gvm_node_link_count(r.attr); ++k) {
                const size_t ci = r.first_connection + k;
                const oracle_parcel& p = parcels[static_cast<size_t>(pi)];
                if (ci >= p.conns.size()) continue;
                const gvm_connection c = p.conns[ci];
                // Links are marked without asking for one-way rules, so a part is what hangs
                // together on paper; which of its nodes can be driven to and from is settled by
                // core_of.
                link_part.emplace(key(pi, c.link), id);
                visit(pi, c.far_node);
            }
            if (gvm_node_is_border(r.attr)) {
                const uint32_t qid = parcels[static_cast<size_t>(pi)].twin_parcel[static_cast<size_t>(node)];
                const uint16_t peer = parcels[static_cast<size_t>(pi)].twin_node[static_cast<size_t>(node)];
                visit(index_of(qid), peer);
            }
        }
        part_nodes.push_back(std::move(nodes));
        part_core.push_back(core_of(part_nodes.back()));
        return id;
    }

    // The largest strongly connected piece of a part: the nodes both reached
    // from and reaching a seed node, the seed tried at nodes spread over the
    // part until a piece holds at least half of it.
    std::unordered_set<int64_t> core_of(const std::vector<int64_t>& nodes) {
        // Arcs as driven and the same arcs reversed. One-way rules count here, turn bans and
        // penalty factors do not; a border node and its twin are joined by an arc.
        std::unordered_map<int64_t, std::vector<int64_t>> ahead, behind;
        for (const int64_t n : nodes) {
            const oracle_parcel& p = parcels[static_cast<size_t>(n >> 16)];
            const gvm_node_record& r = p.nodes[static_cast<size_t>(n & 0xFFFF)];
            for (uint32_t k = 0; k < gvm_node_link_count(r.attr); ++k) {
                const size_t ci = r.first_connection + k;
                if (ci >= p.conns.size() || p.conns[ci].link >= p.links.size() ||
                    !gvm_rp_one_way_allows(1, p.conns[ci], p.links[p.conns[ci].link]))
                    continue;
                // Keeps the parcel and swaps the node: from 196613 (parcel 3, node 5) to far node
                // 9 gives 196617.
                const int64_t to = (n & ~int64_t{0xFFFF}) | p.conns[ci].far_node;
                ahead[n].push_back(to);
                behind[to].push_back(n);
            }
            if (gvm_node_is_border(r.attr)) {
                // Looked up without reading: part_of_link has already asked for the twins of these
                // nodes, and with no parcel added here p and r stay valid.
                const auto q = by_id.find(p.twin_parcel[static_cast<size_t>(n & 0xFFFF)]);
                if (q == by_id.end() || q->second < 0) continue;
                const int64_t twin = key(q->second, p.twin_node[static_cast<size_t>(n & 0xFFFF)]);
                ahead[n].push_back(twin);
                behind[twin].push_back(n);
            }
        }
        const auto reach = [](int64_t seed, const std::unordered_map<int64_t, std::vector<int64_t>>& arcs) {
            std::unordered_set<int64_t> got{seed};
            std::vector<int64_t> todo{seed};
            while (!todo.empty()) {
                const int64_t n = todo.back();
                todo.pop_back();
                const auto it = arcs.find(n);
                if (it == arcs.end()) continue;
                for (const int64_t m : it->second)
                    if (got.insert(m).second) todo.push_back(m);
            }
            return got;
        };
        std::unordered_set<int64_t> best;
        constexpr size_t k_seeds = 8;
        // Seeds lie an eighth of the list apart: with 800 nodes they are numbers 0, 100, 200 and
        // so on. Once a piece holds half the nodes the loop ends, since pieces do not overlap and
        // no other can be larger.
        for (size_t t = 0; t < k_seeds && t < nodes.size() && best.size() * 2 < nodes.size(); ++t) {
            const int64_t seed = nodes[t * nodes.size() / k_seeds];
            // A seed inside the best piece would give that same piece again.
            if (best.count(seed)) continue;
            // What the seed reaches and what reaches the seed: nodes in both sets can be driven
            // between in either direction by way of the seed.
            const std::unordered_set<int64_t> from = reach(seed, ahead), to = reach(seed, behind);
            std::unordered_set<int64_t> both;
            for (const int64_t n : from)
                if (to.count(n)) both.insert(n);
            if (both.size() > best.size()) best = std::move(both);
        }
        return best;
    }

    // The level-1 links each item stands for: the item's own link on level
    // 1, the links whose topology numbers name it on levels 2, 4 and 5.
    std::vector<std::vector<std::pair<int32_t, uint16_t>>> item_links(const gvm_rp_item* items, int32_t count) {
        std::vector<std::vector<std::pair<int32_t, uint16_t>>> out(static_cast<size_t>(std::max(count, 0)));
        for (int32_t i = 0; i < count; ++i) {
            const gvm_rp_item& it = items[i];
            const uint32_t level = gvm_rp_item_level(it);
            auto& links = out[static_cast<size_t>(i)];
            if (level == 1 || level == 2) {
                const int32_t direct = level1_network(it.parcel) ? index_of(it.parcel) : -1;
                // index_of may answer with a parcel of another id, in which the item's link number
                // would mean a different link. Such an item is looked up by its topology numbers
                // instead.
                if (direct >= 0 && parcels[static_cast<size_t>(direct)].id == it.parcel) {
                    links.emplace_back(direct, it.link);
                    continue;
                }
            }
            // An item on a level without a slot keeps an empty set; drive then accepts it only if
            // the position already equals the item's end.
            if (level > 5 || k_level_slot[level] < 0) continue;
            const std::vector<int32_t> list = parcels_under(static_cast<int32_t>(level), it.parcel);
            for (const int32_t pi : list) {
                const auto& topo = parcels[static_cast<size_t>(pi)].topo[static_cast<size_t>(k_level_slot[level])];
                // Several level-1 links can carry the same upper number, in more than one parcel.
                // They are gathered in parcel order, not driving order; drive puts them in
                // sequence.
                for (size_t l = 1; l < topo.size(); ++l)
                    if (topo[l] > 0 && static_cast<uint16_t>(topo[l]) == it.link)
                        links.emplace_back(pi, static_cast<uint16_t>(l));
            }
        }
        return out;
    }

    // The connection of a link leaving the node at a position, 0 none.
    int32_t leaving(int32_t pi, uint16_t link, int32_t x, int32_t y) const {
        // Matched by position, so a chain can go on from a border node into the parcel across it,
        // where the node has another number.
        const oracle_parcel& p = parcels[static_cast<size_t>(pi)];
        for (size_t c = 1; c < p.conns.size(); ++c) {
            if (p.conns[c].link != link) continue;
            const gvm_node_record& n = p.nodes[p.conns[c].near_node];
            if (n.x == x && n.y == y) return static_cast<int32_t>(c);
        }
        return 0;
    }

    // Drives the items link by link on level 1: each item's links chained
    // from where the previous one ended.
    // One level-1 link driven: its parcel and link, the item it stands for,
    // its cost with the turn into it, that turn, its length.
    struct driven {
        int32_t pi = 0;
        uint16_t link = 0;
        int32_t item = 0;
        uint64_t cost = 0, turn = 0, length = 0;
        int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // where it is entered and left
    };

    // Connected is set only if the chain passes the end position of each item in turn. On a break,
    // a wrong-way link or a banned turn it returns early with the sums so far and connected false.
    // With a trail given, each driven link is also recorded there.
    route_oracle_result drive(const gvm_rp_item* items, int32_t count, uint32_t option,
                              std::vector<driven>* trail = nullptr) {
        route_oracle_result out;
        if (count <= 0) return out;
        const auto sets = item_links(items, count);
        // Where the first item begins: the end of its links that is not its node.
        int32_t x = 0, y = 0;
        bool found = false;
        for (const auto& [pi, link] : sets[0]) {
            const oracle_parcel& p = parcels[static_cast<size_t>(pi)];
            for (size_t c = 1; c < p.conns.size() && !found; ++c) {
                if (p.conns[c].link != link) continue;
                const gvm_node_record& n = p.nodes[p.conns[c].near_node];
                // Counts the connections of the first item that leave this position. For links A-B
                // and B-C ending at C the counts are A 1, B 2, C 1: B is inside, C is the item's
                // end, so the drive starts at A.
                int32_t touching = 0;
                for (const auto& [qi, ql] : sets[0])
                    for (size_t d = 1; d < parcels[static_cast<size_t>(qi)].conns.size(); ++d) {
                        const oracle_parcel& q = parcels[static_cast<size_t>(qi)];
                        if (q.conns[d].link == ql && q.nodes[q.conns[d].near_node].x == n.x &&
                            q.nodes[q.conns[d].near_node].y == n.y)
                            ++touching;
                    }
                if (touching == 1 && !(n.x == items[0].x && n.y == items[0].y)) {
                    x = n.x;
                    y = n.y;
                    found = true;
                }
            }
            if (found) break;
        }
        // A first item that closes on itself has no such loose end and is reported as not
        // connected.
        if (!found) return out;
        int32_t prev_pi = -1, prev_c = 0;
        for (int32_t i = 0; i < count; ++i) {
            // A working copy: a link is struck out once driven, so the chain cannot turn back over
            // it.
            std::vector<std::pair<int32_t, uint16_t>> left = sets[static_cast<size_t>(i)];
            while (!left.empty()) {
                size_t k = 0;
                int32_t c = 0;
                for (; k < left.size(); ++k)
                    if ((c = leaving(left[k].first, left[k].second, x, y)) != 0) break;
                // Nothing leads on from here. Whether the item is complete is decided by the
                // position check after the loop, not by links left over.
                if (c == 0) break;
                const int32_t pi = left[k].first;
                left.erase(left.begin() + static_cast<std::ptrdiff_t>(k));
                const oracle_parcel& p = parcels[static_cast<size_t>(pi)];
                const gvm_connection& cc = p.conns[static_cast<size_t>(c)];
                if (!gvm_rp_one_way_allows(1, cc, p.links[cc.link])) return out;
                uint64_t turn = 0;
                // Turns are priced as in the search: within one parcel and not at a border node.
                // Otherwise the same route would cost more here than there.
                if (prev_pi == pi && prev_c > 0) {
                    const gvm_connection& cin = p.conns[static_cast<size_t>(prev_c)];
                    if (!gvm_node_is_border(p.nodes[cc.near_node].attr)) {
                        if (banned(p, cc, cc.near_node, cin.near_node)) return out;
                        turn = gvm_rp_turn_penalty(cin, p.links[cin.link], cc, p.links[cc.link], option, driving_side);
                    }
                }
                out.cost += turn + link_cost(p, c, option);
                out.length += gvm_link_length(p.links[cc.link]);
                if (trail)
                    trail->push_back({pi, cc.link, i, turn + link_cost(p, c, option), turn,
                                      gvm_link_length(p.links[cc.link]), x, y, p.nodes[cc.far_node].x,
                                      p.nodes[cc.far_node].y});
                ++out.links;
                const gvm_node_record& far = p.nodes[cc.far_node];
                x = far.x;
                y = far.y;
                prev_pi = pi;
                prev_c = c;
            }
            // The chain has to stop exactly at the item's node, because the next item is picked up
            // from this position.
            if (x != items[i].x || y != items[i].y) return out;
        }
        out.connected = true;
        return out;
    }
};

route_oracle::route_oracle(gvm_app_context* ctx) : d_(std::make_unique<impl>()) {
    d_->ctx = ctx;
    // Without route state the driving side stays 0.
    if (gvm_rp_state* st = gvm_rp_state_of(ctx)) d_->driving_side = st->driving_side;
}

// Defined here, where impl is complete; the unique_ptr needs that to delete it.
route_oracle::~route_oracle() = default;

bool route_oracle::ok() const { return d_->ctx != nullptr; }
int64_t route_oracle::connection_count() const { return d_->total; }
int32_t route_oracle::parcel_count() const { return static_cast<int32_t>(d_->parcels.size()); }

route_oracle_result route_oracle::shortest(int32_t sx, int32_t sy, int32_t dx, int32_t dy, uint32_t option,
                                           uint32_t avoid) const {
    // The method is const, but the search adds parcels to the shared list behind d_. Calls on one
    // oracle must therefore not run at the same time.
    return d_->search(sx, sy, dx, dy, option, avoid);
}

route_oracle_result route_oracle::recost(const gvm_rp_item* items, int32_t count, uint32_t option) const {
    return d_->drive(items, count, option);
}

namespace {

// The part of a driven leg between the level-1 link the start point is tied
// to (or the node it lies at) and the destination's: [from, to) of the trail.
std::pair<size_t, size_t> driven_part(route_oracle::impl& d, const std::vector<route_oracle::impl::driven>& trail,
                                      int32_t sx, int32_t sy, int32_t dx, int32_t dy) {
    // The trail must not be empty. choose may read parcels, which does no harm as the trail holds
    // indexes. A point that cannot be tied, or is not met on the trail, leaves its end of the
    // range uncut.
    endpoint_choice s, t;
    const int32_t last_item = trail.back().item;
    size_t from = 0, to = trail.size();
    if (d.choose(sx, sy, true, &s)) {
        uint16_t link = 0;
        if (!s.at_node) link = d.parcels[static_cast<size_t>(s.parcel)].conns[static_cast<size_t>(s.first)].link;
        const gvm_node_record n =
            s.at_node ? d.parcels[static_cast<size_t>(s.parcel)].nodes[static_cast<size_t>(s.node)] : gvm_node_record{};
        // Looks through the first item's links only, so a later pass over the same place does not
        // cut off the route's beginning.
        for (size_t k = 0; k < trail.size() && trail[k].item == 0; ++k) {
            const bool here =
                s.at_node ? trail[k].x0 == n.x && trail[k].y0 == n.y : trail[k].pi == s.parcel && trail[k].link == link;
            if (here) {
                from = k;
                break;
            }
        }
    }
    if (d.choose(dx, dy, false, &t)) {
        const gvm_node_record n =
            t.at_node ? d.parcels[static_cast<size_t>(t.parcel)].nodes[static_cast<size_t>(t.node)] : gvm_node_record{};
        // Runs backwards from the end, through the last item's links and not below `from`, so a
        // match yields at least one link. With six links, the start met at 1 and the destination
        // at 4, the range is [1, 5).
        for (size_t k = trail.size(); k-- > from && trail[k].item == last_item;) {
            const route_oracle::impl::driven& e = trail[k];
            const bool here = t.at_node ? e.x1 == n.x && e.y1 == n.y
                                        : (e.x0 == t.ax && e.y0 == t.ay && e.x1 == t.bx && e.y1 == t.by) ||
                                              (e.x0 == t.bx && e.y0 == t.by && e.x1 == t.ax && e.y1 == t.ay);
            if (here) {
                to = k + 1;
                break;
            }
        }
    }
    return {from, to};
}

}  // namespace

route_oracle_result route_oracle::recost_from(const gvm_rp_item* items, int32_t count, uint32_t option, int32_t sx,
                                              int32_t sy, int32_t dx, int32_t dy) const {
    std::vector<impl::driven> trail;
    route_oracle_result out = d_->drive(items, count, option, &trail);
    // An unconnected drive is handed back with its partial sums, uncut.
    if (!out.connected || trail.empty()) return out;
    const auto [from, to] = driven_part(*d_, trail, sx, sy, dx, dy);
    if (from == 0 && to == trail.size()) return out;
    out.cost = 0;
    out.length = 0;
    out.links = 0;
    for (size_t k = from; k < to; ++k) {
        // A trail entry's cost includes the turn into the link. The first link kept is where the
        // trip now begins, so its turn is taken off: entries of 120 (turn 20) and 80 add up to
        // 180.
        out.cost += trail[k].cost - (k == from ? trail[k].turn : 0);
        out.length += trail[k].length;
        ++out.links;
    }
    return out;
}

std::vector<route_oracle_link> route_oracle::driven_links(const gvm_rp_item* items, int32_t count, int32_t sx,
                                                          int32_t sy, int32_t dx, int32_t dy) const {
    std::vector<route_oracle_link> out;
    std::vector<impl::driven> trail;
    // Driven with route option 1; an unconnected route gives an empty list. Parcels are returned
    // by id, since the indexes mean nothing outside this oracle.
    if (!d_->drive(items, count, 1, &trail).connected || trail.empty()) return out;
    const auto [from, to] = driven_part(*d_, trail, sx, sy, dx, dy);
    for (size_t k = from; k < to; ++k)
        out.push_back({d_->parcels[static_cast<size_t>(trail[k].pi)].id,
                       trail[k].link,
                       {trail[k].x0, trail[k].y0},
                       {trail[k].x1, trail[k].y1}});
    return out;
}

// The part and core size of the road nearest a point, or {0, 0} when there is no road, no network
// or the road is off the core. Two points with the same non-zero part can reach each other as far
// as one-way rules go. Ids are given in the order parts are first asked for, so they compare
// within one oracle only.
std::pair<int32_t, int64_t> route_oracle::part_of(int32_t x, int32_t y) const {
    int16_t link = 0;
    uint32_t parcel = 0;
    if (gvm_mdb_nearest_road_stepped(1, x, y, GVM_RP_NEAREST_ROAD_RADIUS, &link, &parcel) != 0 || link < 1)
        return {0, 0};
    const int32_t pi = d_->index_of(parcel);
    if (pi < 0) return {0, 0};
    const int32_t id = d_->part_of_link(pi, static_cast<uint16_t>(link));
    // On the core when both ends of the road's link are.
    const std::unordered_set<int64_t>& core = d_->part_core[static_cast<size_t>(id - 1)];
    // Taken after part_of_link, whose walk may move the parcels.
    const oracle_parcel& p = d_->parcels[static_cast<size_t>(pi)];
    for (size_t c = 1; c < p.conns.size(); ++c)
        if (p.conns[c].link == static_cast<uint16_t>(link) && !core.count(impl::key(pi, p.conns[c].near_node)))
            return {0, 0};
    return {id, static_cast<int64_t>(core.size())};
}
