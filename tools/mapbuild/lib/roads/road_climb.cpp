// Which roads climb: roads on long best routes go up to level 2, so do the
// roads the best routes from level-2 nodes leave by, and the pieces of
// every level are joined where the level below joins them.
#include "tools/mapbuild/lib/roads/road_climb.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <numeric>
#include <queue>
#include <unordered_map>

#include "engine/nav/route/link_cost.h"
#include "tools/mapbuild/lib/roads/road_network_parts.h"

namespace {

constexpr uint32_t k_far = std::numeric_limits<uint32_t>::max();
// The kind limits of levels 2, 4 and 5, and of the level below each.
constexpr int32_t k_level_limit[3] = {MAPBUILD_LEVEL2_KINDS, MAPBUILD_LEVEL4_KINDS, MAPBUILD_LEVEL5_KINDS};
constexpr int32_t k_below_limit[3] = {8, MAPBUILD_LEVEL2_KINDS, MAPBUILD_LEVEL4_KINDS};

// A stretch of a road between two junctions (or a road's ends).
struct edge {
    int32_t a = 0, b = 0;  // nodes, a first along the road's points
    uint32_t cost = 1;     // weighted metres, the planner's default option
    int32_t road = 0;
    bool along = false, against = false;  // open from a to b, from b to a
};

struct arc {
    int32_t to = 0;
    int32_t edge = 0;
};

struct graph {
    std::vector<mapbuild_road>& roads;
    std::vector<edge> edges;
    int32_t nodes = 0;
    // Arcs leaving each node forward (fwd) and arriving at it (bwd), CSR.
    std::vector<int32_t> fwd_first, bwd_first;
    std::vector<arc> fwd, bwd;

    explicit graph(std::vector<mapbuild_road>& r) : roads(r) {
        build_edges();
        index(true);
        index(false);
    }

    static uint64_t key(mapbuild_xy p) { return (uint64_t{static_cast<uint32_t>(p.x)} << 32) | uint32_t(p.y); }

    void build_edges() {
        std::unordered_map<uint64_t, int32_t> seen;  // point -> roads through it (counted once a road)
        for (const mapbuild_road& r : roads) {
            if (r.oneway == 3 || r.points.size() < 2) continue;
            for (size_t i = 0; i < r.points.size(); ++i) {
                // A point a road passes twice (a ring's end) is still a junction.
                const bool end = i == 0 || i + 1 == r.points.size();
                seen[key(r.points[i])] += end ? 2 : 1;
            }
        }
        std::unordered_map<uint64_t, int32_t> node_of;
        const auto node = [&](mapbuild_xy p) {
            const auto [it, fresh] = node_of.emplace(key(p), nodes);
            if (fresh) ++nodes;
            return it->second;
        };
        for (size_t ri = 0; ri < roads.size(); ++ri) {
            const mapbuild_road& r = roads[ri];
            if (r.oneway == 3 || r.points.size() < 2) continue;
            int32_t from = node(r.points[0]);
            double metres = 0;
            for (size_t i = 1; i < r.points.size(); ++i) {
                metres += r.lengths_m.size() + 1 == r.points.size()
                              ? r.lengths_m[i - 1]
                              : mapbuild_roads::segment_metres(r.points[i - 1], r.points[i]);
                if (i + 1 < r.points.size() && seen[key(r.points[i])] < 2) continue;
                const int32_t to = node(r.points[i]);
                edge e;
                e.a = from;
                e.b = to;
                const auto m = static_cast<int32_t>(std::min(std::lround(metres), 1L << 24));
                const int32_t w = gvm_rp_weigh_by_class(m, static_cast<int16_t>(r.road_class & 7), r.kind, 0);
                e.cost = static_cast<uint32_t>(std::max(w, 1));
                e.road = static_cast<int32_t>(ri);
                e.along = r.oneway != 2;
                e.against = r.oneway != 1;
                if (from != to) edges.push_back(e);
                from = to;
                metres = 0;
            }
        }
    }

    void index(bool forward) {
        std::vector<int32_t>& first = forward ? fwd_first : bwd_first;
        std::vector<arc>& arcs = forward ? fwd : bwd;
        first.assign(static_cast<size_t>(nodes) + 1, 0);
        std::vector<std::pair<int32_t, arc>> list;
        for (size_t i = 0; i < edges.size(); ++i) {
            const edge& e = edges[i];
            const auto ei = static_cast<int32_t>(i);
            // Forward arcs leave their tail; backward arcs are stored at their head.
            if (e.along) list.push_back(forward ? std::pair{e.a, arc{e.b, ei}} : std::pair{e.b, arc{e.a, ei}});
            if (e.against) list.push_back(forward ? std::pair{e.b, arc{e.a, ei}} : std::pair{e.a, arc{e.b, ei}});
        }
        for (const auto& [n, a] : list) ++first[static_cast<size_t>(n) + 1];
        for (size_t i = 1; i < first.size(); ++i) first[i] += first[i - 1];
        arcs.resize(list.size());
        std::vector<int32_t> fill(first.begin(), first.end() - 1);
        for (const auto& [n, a] : list) arcs[static_cast<size_t>(fill[static_cast<size_t>(n)]++)] = a;
    }

    int32_t kind_of(int32_t e) const { return roads[static_cast<size_t>(edges[static_cast<size_t>(e)].road)].kind; }
};

// Best routes from the seeds over the edges whose kind is below `limit`,
// forward (from the seeds) or backward (to them), settled up to `bound`.
struct search {
    std::vector<uint32_t> dist;
    std::vector<int32_t> via;    // the edge a node was reached by, -1 none
    std::vector<int32_t> from;   // the node it was reached from
    std::vector<int32_t> order;  // nodes as settled

    void run(const graph& g, const std::vector<int32_t>& seeds, bool forward, int32_t limit, uint32_t bound) {
        dist.assign(static_cast<size_t>(g.nodes), k_far);
        via.assign(static_cast<size_t>(g.nodes), -1);
        from.assign(static_cast<size_t>(g.nodes), -1);
        order.clear();
        using item = std::pair<uint32_t, int32_t>;
        std::priority_queue<item, std::vector<item>, std::greater<item>> heap;
        for (const int32_t s : seeds) {
            dist[static_cast<size_t>(s)] = 0;
            heap.emplace(0, s);
        }
        const std::vector<int32_t>& first = forward ? g.fwd_first : g.bwd_first;
        const std::vector<arc>& arcs = forward ? g.fwd : g.bwd;
        while (!heap.empty()) {
            const auto [d, n] = heap.top();
            heap.pop();
            if (d != dist[static_cast<size_t>(n)]) continue;
            if (d > bound) break;
            order.push_back(n);
            for (int32_t i = first[static_cast<size_t>(n)]; i < first[static_cast<size_t>(n) + 1]; ++i) {
                const arc& a = arcs[static_cast<size_t>(i)];
                if (g.kind_of(a.edge) >= limit) continue;
                const uint64_t nd = uint64_t{d} + g.edges[static_cast<size_t>(a.edge)].cost;
                if (nd >= dist[static_cast<size_t>(a.to)]) continue;
                dist[static_cast<size_t>(a.to)] = static_cast<uint32_t>(nd);
                via[static_cast<size_t>(a.to)] = a.edge;
                from[static_cast<size_t>(a.to)] = n;
                heap.emplace(static_cast<uint32_t>(nd), a.to);
            }
        }
    }
};

struct pieces {
    std::vector<int32_t> parent;
    explicit pieces(int32_t n) : parent(static_cast<size_t>(n)) { std::iota(parent.begin(), parent.end(), 0); }
    int32_t find(int32_t x) {
        while (parent[static_cast<size_t>(x)] != x) {
            parent[static_cast<size_t>(x)] = parent[static_cast<size_t>(parent[static_cast<size_t>(x)])];
            x = parent[static_cast<size_t>(x)];
        }
        return x;
    }
    void join(int32_t a, int32_t b) { parent[static_cast<size_t>(find(a))] = find(b); }
};

bool raise(mapbuild_road& r, int32_t level_limit) {
    if (r.kind < level_limit) return false;
    r.kind = static_cast<uint8_t>(level_limit - 1);
    return true;
}

// Step 1: roads on best routes that run `reach` beyond them at both ends.
int32_t climb_by_reach(graph& g, const mapbuild_climb_options& o) {
    if (o.reach == 0 || o.sources <= 0 || g.nodes == 0) return 0;
    std::vector<bool> climbs(g.roads.size(), false);
    std::vector<uint32_t> height(static_cast<size_t>(g.nodes), 0);
    search s;
    const int32_t step = std::max(1, g.nodes / o.sources);
    const uint32_t bound = o.reach * 4;
    for (int32_t src = 0; src < g.nodes; src += step) {
        s.run(g, {src}, true, 8, bound);
        for (const int32_t n : s.order) height[static_cast<size_t>(n)] = 0;
        // Deepest best route below each node, leaves first.
        for (auto it = s.order.rbegin(); it != s.order.rend(); ++it) {
            const auto v = static_cast<size_t>(*it);
            if (s.via[v] < 0) continue;
            const uint32_t c = g.edges[static_cast<size_t>(s.via[v])].cost;
            const auto u = static_cast<size_t>(s.from[v]);
            height[u] = std::max(height[u], height[v] + c);
        }
        for (const int32_t n : s.order) {
            const auto v = static_cast<size_t>(n);
            if (s.via[v] < 0) continue;
            const edge& e = g.edges[static_cast<size_t>(s.via[v])];
            if (s.dist[v] >= o.reach && e.cost + height[v] >= o.reach) climbs[static_cast<size_t>(e.road)] = true;
        }
    }
    int32_t raised = 0;
    for (size_t i = 0; i < climbs.size(); ++i)
        if (climbs[i] && raise(g.roads[i], k_level_limit[0])) ++raised;
    return raised;
}

// Step 2: between the nodes of the level-2 network, the best routes of up
// to `around`: the roads they take off level 2 climb.  The planner
// lifts a route's end that lies on a level-2 road onto level 2 and searches
// level 2 alone from there, so level 2 must know the best way from each of
// its nodes to the level-2 nodes around it.
int32_t climb_between_level2(graph& g, const mapbuild_climb_options& o) {
    if (o.reach == 0 || o.around == 0 || g.nodes == 0) return 0;
    std::vector<bool> on(static_cast<size_t>(g.nodes), false);
    for (size_t i = 0; i < g.edges.size(); ++i)
        if (g.kind_of(static_cast<int32_t>(i)) < k_level_limit[0])
            on[static_cast<size_t>(g.edges[i].a)] = on[static_cast<size_t>(g.edges[i].b)] = true;
    std::vector<bool> climbs(g.roads.size(), false);
    std::vector<int32_t> walked(static_cast<size_t>(g.nodes), -1);  // the source whose walk passed the node
    search s;
    const uint32_t bound = o.around;
    for (int32_t src = 0; src < g.nodes; ++src) {
        if (!on[static_cast<size_t>(src)]) continue;
        s.run(g, {src}, true, 8, bound);
        walked[static_cast<size_t>(src)] = src;
        for (const int32_t n : s.order) {
            if (!on[static_cast<size_t>(n)]) continue;
            for (int32_t v = n; walked[static_cast<size_t>(v)] != src; v = s.from[static_cast<size_t>(v)]) {
                walked[static_cast<size_t>(v)] = src;
                const edge& e = g.edges[static_cast<size_t>(s.via[static_cast<size_t>(v)])];
                if (g.roads[static_cast<size_t>(e.road)].kind >= k_level_limit[0])
                    climbs[static_cast<size_t>(e.road)] = true;
            }
        }
    }
    int32_t raised = 0;
    for (size_t i = 0; i < climbs.size(); ++i)
        if (climbs[i] && raise(g.roads[i], k_level_limit[0])) ++raised;
    return raised;
}

// The nodes joined by the edges of a kind below `limit` (either way); -1 for
// a node off them.
std::vector<int32_t> joined_nodes(const graph& g, int32_t limit) {
    pieces p(g.nodes);
    std::vector<bool> on(static_cast<size_t>(g.nodes), false);
    for (size_t i = 0; i < g.edges.size(); ++i) {
        if (g.kind_of(static_cast<int32_t>(i)) >= limit) continue;
        p.join(g.edges[i].a, g.edges[i].b);
        on[static_cast<size_t>(g.edges[i].a)] = on[static_cast<size_t>(g.edges[i].b)] = true;
    }
    std::vector<int32_t> out(static_cast<size_t>(g.nodes), -1);
    for (int32_t n = 0; n < g.nodes; ++n)
        if (on[static_cast<size_t>(n)]) out[static_cast<size_t>(n)] = p.find(n);
    return out;
}

// The pieces of a level: the strongly connected parts of its network (a
// route leads from every node of a piece to every other); -1 for a node off
// the level.  Kosaraju's two passes, without recursion.
std::vector<int32_t> level_pieces(const graph& g, int32_t limit, int32_t* count) {
    const auto n_nodes = static_cast<size_t>(g.nodes);
    std::vector<bool> on(n_nodes, false);
    for (size_t i = 0; i < g.edges.size(); ++i)
        if (g.kind_of(static_cast<int32_t>(i)) < limit)
            on[static_cast<size_t>(g.edges[i].a)] = on[static_cast<size_t>(g.edges[i].b)] = true;
    std::vector<int32_t> finish;
    finish.reserve(n_nodes);
    std::vector<bool> seen(n_nodes, false);
    std::vector<std::pair<int32_t, int32_t>> stack;  // node, next arc
    for (int32_t root = 0; root < g.nodes; ++root) {
        if (!on[static_cast<size_t>(root)] || seen[static_cast<size_t>(root)]) continue;
        seen[static_cast<size_t>(root)] = true;
        stack.emplace_back(root, g.fwd_first[static_cast<size_t>(root)]);
        while (!stack.empty()) {
            auto& [n, i] = stack.back();
            if (i == g.fwd_first[static_cast<size_t>(n) + 1]) {
                finish.push_back(n);
                stack.pop_back();
                continue;
            }
            const arc& a = g.fwd[static_cast<size_t>(i++)];
            if (g.kind_of(a.edge) >= limit || seen[static_cast<size_t>(a.to)]) continue;
            seen[static_cast<size_t>(a.to)] = true;
            stack.emplace_back(a.to, g.fwd_first[static_cast<size_t>(a.to)]);
        }
    }
    std::vector<int32_t> out(n_nodes, -1);
    *count = 0;
    std::vector<int32_t> todo;
    for (auto it = finish.rbegin(); it != finish.rend(); ++it) {
        if (out[static_cast<size_t>(*it)] >= 0) continue;
        const int32_t id = *it;
        ++*count;
        out[static_cast<size_t>(id)] = id;
        todo.push_back(id);
        while (!todo.empty()) {
            const int32_t n = todo.back();
            todo.pop_back();
            for (int32_t i = g.bwd_first[static_cast<size_t>(n)]; i < g.bwd_first[static_cast<size_t>(n) + 1]; ++i) {
                const arc& a = g.bwd[static_cast<size_t>(i)];
                if (g.kind_of(a.edge) >= limit || out[static_cast<size_t>(a.to)] >= 0) continue;
                out[static_cast<size_t>(a.to)] = id;
                todo.push_back(a.to);
            }
        }
    }
    return out;
}

// Step 2 on one level (0, 1, 2 for levels 2, 4, 5).
int32_t join_pieces(graph& g, int32_t li, mapbuild_climb_result* res) {
    const int32_t limit = k_level_limit[li], below = k_below_limit[li];
    int32_t count = 0;
    const std::vector<int32_t> piece = level_pieces(g, limit, &count);
    res->pieces_before[li] = count;
    // The largest piece (by nodes) within each piece of the level below.
    const std::vector<int32_t> below_piece = joined_nodes(g, below);
    std::vector<int32_t> size(static_cast<size_t>(g.nodes), 0);
    for (int32_t n = 0; n < g.nodes; ++n)
        if (piece[static_cast<size_t>(n)] >= 0) ++size[static_cast<size_t>(piece[static_cast<size_t>(n)])];
    std::unordered_map<int32_t, int32_t> main_of;  // piece below -> main piece of the level
    for (int32_t n = 0; n < g.nodes; ++n) {
        const int32_t p = piece[static_cast<size_t>(n)];
        if (p < 0 || below_piece[static_cast<size_t>(n)] < 0) continue;
        auto [it, fresh] = main_of.emplace(below_piece[static_cast<size_t>(n)], p);
        if (!fresh && size[static_cast<size_t>(p)] > size[static_cast<size_t>(it->second)]) it->second = p;
    }
    std::vector<int32_t> seeds;
    for (int32_t n = 0; n < g.nodes; ++n) {
        const int32_t b = below_piece[static_cast<size_t>(n)];
        if (piece[static_cast<size_t>(n)] >= 0 && b >= 0 && main_of[b] == piece[static_cast<size_t>(n)])
            seeds.push_back(n);
    }
    int32_t raised = 0;
    search s;
    for (const bool forward : {true, false}) {
        s.run(g, seeds, forward, below, k_far);
        // The nearest node of every other piece, and the route to it.
        std::unordered_map<int32_t, int32_t> nearest;
        for (const int32_t n : s.order) {
            const int32_t p = piece[static_cast<size_t>(n)];
            const int32_t b = below_piece[static_cast<size_t>(n)];
            if (p < 0 || b < 0 || main_of[b] == p) continue;
            nearest.emplace(p, n);
        }
        for (const auto& [p, n] : nearest)
            for (int32_t v = n; s.via[static_cast<size_t>(v)] >= 0; v = s.from[static_cast<size_t>(v)]) {
                const edge& e = g.edges[static_cast<size_t>(s.via[static_cast<size_t>(v)])];
                if (raise(g.roads[static_cast<size_t>(e.road)], limit)) ++raised;
            }
    }
    level_pieces(g, limit, &count);
    res->pieces_after[li] = count;
    return raised;
}

}  // namespace

mapbuild_climb_result mapbuild_climb_roads(std::vector<mapbuild_road>& roads, const mapbuild_climb_options& options) {
    mapbuild_climb_result res;
    graph g(roads);
    res.by_reach = climb_by_reach(g, options);
    res.around_level2 = climb_between_level2(g, options);
    for (int32_t li = 0; li < 3; ++li) res.joining[li] = join_pieces(g, li, &res);
    return res;
}
