// The landmark table of the level-2 network: made from the network blocks,
// kept in the engine memory pool, and the bounds it gives a stage.
#include "engine/nav/route/landmarks.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <limits>
#include <queue>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/base/app_context.h"
#include "engine/base/records/app_records.h"
#include "engine/mapdb/dataset/map_dataset.h"
#include "engine/mapdb/dataset/parcel_grid.h"
#include "engine/mapdb/roads/road_net_view.h"
#include "engine/mapdb/roads/road_network.h"
#include "engine/nav/route/leg_endpoints.h"
#include "engine/nav/route/level_search.h"
#include "engine/nav/route/link_cost.h"
#include "engine/nav/route/route_state.h"
#include "engine/nav/route/search_storage.h"

namespace {

constexpr uint16_t k_unreached = 0xFFFF;
constexpr uint32_t k_infinite = std::numeric_limits<uint32_t>::max();
constexpr int32_t k_seeds = 4;

// The table in one pool block: this header, the parcels (sorted by id), the
// node numbers of each parcel's nodes, the costs (node by node, a u16 per
// landmark).
struct table_header {
    uint32_t weighting;
    int32_t count;  // landmarks
    int32_t parcel_count;
    uint32_t parcel_nodes;  // node numbers held, twins each once per parcel
    uint32_t node_count;
    uint32_t quantum;
    uint32_t bytes;
    int32_t seed_count;
    uint32_t seeds[k_seeds];  // level-2 parcels the network was reached from
};

struct parcel_entry {
    uint32_t id;
    uint32_t first;  // of its nodes' numbers
    uint32_t count;
};

const parcel_entry* parcels_of(const uint8_t* t) { return reinterpret_cast<const parcel_entry*>(t + sizeof(table_header)); }
const uint32_t* numbers_of(const uint8_t* t) {
    const auto* h = reinterpret_cast<const table_header*>(t);
    return reinterpret_cast<const uint32_t*>(t + sizeof(table_header) +
                                             sizeof(parcel_entry) * static_cast<size_t>(h->parcel_count));
}
const uint16_t* costs_of(const uint8_t* t) {
    return reinterpret_cast<const uint16_t*>(numbers_of(t) + reinterpret_cast<const table_header*>(t)->parcel_nodes);
}

uint32_t weighting_of(uint32_t option) {
    return static_cast<uint32_t>(gvm_rp_cost_row(option)) | ((option & GVM_ROUTE_OPTION_TIME) ? 8u : 0u);
}

uint32_t budget_of(const gvm_app_context* ctx) {
    return std::min(GVM_RP_LANDMARK_BUDGET_MAX, ctx->map_data_size / GVM_RP_LANDMARK_BUDGET_SHARE);
}

// The table of the context, or null (none, or made under an earlier map
// buffer: that memory is gone and is forgotten, not freed).
uint8_t* table_of(gvm_rp_state& st) {
    if (st.landmarks && st.landmark_serial != gvm_mdb_open_serial()) st.landmarks = nullptr;
    return static_cast<uint8_t*>(st.landmarks);
}

const parcel_entry* find_parcel(const uint8_t* t, uint32_t id) {
    const auto* h = reinterpret_cast<const table_header*>(t);
    const parcel_entry* first = parcels_of(t);
    const parcel_entry* last = first + h->parcel_count;
    const parcel_entry* it = std::lower_bound(first, last, id, [](const parcel_entry& e, uint32_t v) { return e.id < v; });
    return it != last && it->id == id ? it : nullptr;
}

struct edge {
    uint32_t from, to, cost;
};

// The level-2 network as read from its blocks: every parcel the seeds
// reach through border twins, a number per node of each parcel (twins share
// one), the links as undirected edges.
struct network {
    std::vector<parcel_entry> parcels;  // in the order read
    std::unordered_map<uint32_t, int32_t> index;  // parcel ids asked and answered -> parcel, -1 none
    std::vector<uint32_t> parent;                 // union-find over parcel nodes
    std::vector<edge> edges;
    struct twin {
        uint32_t node;    // parcel node
        uint32_t parcel;  // asked id across
        uint16_t peer;
    };
    std::vector<twin> twins;

    uint32_t root(uint32_t v) {
        while (parent[v] != v) v = parent[v] = parent[parent[v]];
        return v;
    }

    // False when the parcel nodes pass the limit.
    bool read(const std::vector<uint32_t>& seeds, uint32_t option, uint32_t node_limit) {
        std::vector<uint32_t> queue(seeds.begin(), seeds.end());
        for (size_t q = 0; q < queue.size(); ++q) {
            const uint32_t asked = queue[q];
            if (asked == 0 || asked == UINT32_MAX || index.count(asked)) continue;
            gvm_road_net_view v;
            if (gvm_rp_open_core_block(asked, v) != 0 || gvm_mdb_grid_level_of_id(v.b.parcel_id) != 2) {
                index[asked] = -1;
                continue;
            }
            const uint32_t id = v.b.parcel_id;
            if (const auto it = index.find(id); it != index.end()) {
                index[asked] = it->second;
                continue;
            }
            const auto pi = static_cast<int32_t>(parcels.size());
            index[asked] = index[id] = pi;
            const auto first = static_cast<uint32_t>(parent.size());
            const int32_t n = std::max(v.node_count(), 0);
            if (first + static_cast<uint64_t>(n) > node_limit) return false;
            parcels.push_back({id, first, static_cast<uint32_t>(n)});
            for (int32_t k = 0; k < n; ++k) parent.push_back(first + static_cast<uint32_t>(k));
            for (int32_t k = 1; k <= n && v.node_at(k); ++k) {
                if (!gvm_node_is_border(v.node(k).attr)) continue;
                uint32_t across = 0;
                uint16_t peer = 0;
                if (!v.twin(k, false, &across, &peer) || peer < 1 || across == 0 || across == UINT32_MAX) continue;
                twins.push_back({first + static_cast<uint32_t>(k - 1), across, peer});
                queue.push_back(across);
            }
            const int32_t connections = gvm_rp_connection_count(v);
            for (int32_t i = 1; i <= connections; ++i) {
                gvm_connection c{};
                if (!gvm_rp_connection(v, i, &c) || !v.link_ok(c.link) || !v.link_at(c.link)) continue;
                if (c.near_node < 1 || c.far_node < 1 || c.near_node > n || c.far_node > n) continue;
                const gvm_link_entry l = v.link(c.link);
                const int32_t w = gvm_rp_weigh_by_class(static_cast<int32_t>(gvm_link_length(l)),
                                                        static_cast<int16_t>(gvm_link_road_class(l)),
                                                        static_cast<uint16_t>(gvm_link_kind(l)), option);
                edges.push_back({first + c.near_node - 1u, first + c.far_node - 1u, static_cast<uint32_t>(std::max(w, 0))});
            }
        }
        for (const twin& t : twins) {
            const auto it = index.find(t.parcel);
            if (it == index.end() || it->second < 0) continue;
            const parcel_entry& p = parcels[static_cast<size_t>(it->second)];
            if (t.peer > p.count) continue;
            const uint32_t a = root(t.node), b = root(p.first + t.peer - 1u);
            if (a != b) parent[std::max(a, b)] = std::min(a, b);
        }
        return true;
    }
};

// Undirected graph in adjacency arrays over the merged nodes.
struct graph {
    std::vector<uint32_t> start;  // node -> first arc, node count + 1 entries
    std::vector<std::pair<uint32_t, uint32_t>> arcs;  // (to, cost)

    std::vector<uint32_t> costs_from(uint32_t source) const {
        const auto n = static_cast<uint32_t>(start.size() - 1);
        std::vector<uint32_t> d(n, k_infinite);
        using item = std::pair<uint64_t, uint32_t>;
        std::priority_queue<item, std::vector<item>, std::greater<>> open;
        d[source] = 0;
        open.push({0, source});
        while (!open.empty()) {
            const auto [du, u] = open.top();
            open.pop();
            if (du != d[u]) continue;
            for (uint32_t a = start[u]; a < start[u + 1]; ++a) {
                const uint64_t dv = du + arcs[a].second;
                const uint32_t v = arcs[a].first;
                if (dv < d[v]) {
                    d[v] = static_cast<uint32_t>(std::min<uint64_t>(dv, k_infinite - 1));
                    open.push({d[v], v});
                }
            }
        }
        return d;
    }
};

// The node of the largest connected part from which the landmarks are
// chosen (the others keep only the straight-line estimate).
uint32_t largest_part_node(const graph& g) {
    const auto n = static_cast<uint32_t>(g.start.size() - 1);
    std::vector<uint32_t> part(n, k_infinite);
    uint32_t best = 0, best_size = 0;
    std::vector<uint32_t> stack;
    for (uint32_t s = 0; s < n; ++s) {
        if (part[s] != k_infinite) continue;
        uint32_t size = 0;
        part[s] = s;
        stack.push_back(s);
        while (!stack.empty()) {
            const uint32_t u = stack.back();
            stack.pop_back();
            ++size;
            for (uint32_t a = g.start[u]; a < g.start[u + 1]; ++a)
                if (part[g.arcs[a].first] == k_infinite) {
                    part[g.arcs[a].first] = s;
                    stack.push_back(g.arcs[a].first);
                }
        }
        if (size > best_size) best = s, best_size = size;
    }
    return best;
}

// Makes a table over the network the seeds reach; null when it cannot.
uint8_t* make_table(const gvm_app_context* ctx, const std::vector<uint32_t>& seeds, uint32_t option) {
    const uint32_t budget = budget_of(ctx);
    // Each node takes at least its number and the fewest landmarks' costs.
    const uint32_t node_limit = budget / (4 + 2 * GVM_RP_LANDMARKS_MIN);
    network net;
    if (!net.read(seeds, option, node_limit) || net.parcels.empty()) return nullptr;
    const auto parcel_nodes = static_cast<uint32_t>(net.parent.size());
    std::vector<uint32_t> number(parcel_nodes);
    uint32_t n = 0;
    for (uint32_t v = 0; v < parcel_nodes; ++v)
        if (net.root(v) == v) number[v] = n++;
    for (uint32_t v = 0; v < parcel_nodes; ++v) number[v] = number[net.root(v)];
    if (n == 0) return nullptr;
    const size_t fixed = sizeof(table_header) + sizeof(parcel_entry) * net.parcels.size() + 4u * size_t{parcel_nodes};
    if (fixed >= budget) return nullptr;
    const auto count = static_cast<int32_t>(std::min<size_t>(GVM_RP_LANDMARKS_MAX, (budget - fixed) / (2u * n)));
    if (count < GVM_RP_LANDMARKS_MIN) return nullptr;

    graph g;
    g.start.assign(n + 1, 0);
    for (const edge& e : net.edges) {
        const uint32_t a = number[e.from], b = number[e.to];
        if (a == b) continue;
        ++g.start[a + 1];
        ++g.start[b + 1];
    }
    for (uint32_t v = 0; v < n; ++v) g.start[v + 1] += g.start[v];
    g.arcs.resize(g.start[n]);
    {
        std::vector<uint32_t> at(g.start.begin(), g.start.end() - 1);
        for (const edge& e : net.edges) {
            const uint32_t a = number[e.from], b = number[e.to];
            if (a == b) continue;
            g.arcs[at[a]++] = {b, e.cost};
            g.arcs[at[b]++] = {a, e.cost};
        }
    }
    net.edges = {};

    // Landmarks far apart: the node farthest from the part's first node,
    // then each time the node farthest from all chosen so far.
    const std::vector<uint32_t> around = g.costs_from(largest_part_node(g));
    uint32_t reach = 0, next = 0;
    for (uint32_t v = 0; v < n; ++v)
        if (around[v] != k_infinite && around[v] >= reach) reach = around[v], next = v;
    // No cost between two nodes of the part exceeds twice the reach.
    const auto quantum = static_cast<uint32_t>(std::max<uint64_t>(1, (2 * uint64_t{reach}) / (k_unreached - 1) + 1));

    const size_t bytes = fixed + 2u * size_t{n} * static_cast<size_t>(count);
    auto* t = static_cast<uint8_t*>(gvm_mdb_alloc(static_cast<int32_t>(bytes)));
    if (!t) return nullptr;
    auto* h = reinterpret_cast<table_header*>(t);
    *h = {};
    h->weighting = weighting_of(option);
    h->count = count;
    h->parcel_count = static_cast<int32_t>(net.parcels.size());
    h->parcel_nodes = parcel_nodes;
    h->node_count = n;
    h->quantum = quantum;
    h->bytes = static_cast<uint32_t>(bytes);
    h->seed_count = static_cast<int32_t>(std::min<size_t>(seeds.size(), k_seeds));
    std::copy_n(seeds.begin(), h->seed_count, h->seeds);
    auto* parcels = reinterpret_cast<parcel_entry*>(t + sizeof(table_header));
    std::copy(net.parcels.begin(), net.parcels.end(), parcels);
    std::sort(parcels, parcels + h->parcel_count, [](const parcel_entry& a, const parcel_entry& b) { return a.id < b.id; });
    std::memcpy(const_cast<uint32_t*>(numbers_of(t)), number.data(), 4u * size_t{parcel_nodes});
    auto* costs = const_cast<uint16_t*>(costs_of(t));

    std::vector<uint32_t> nearest(n, k_infinite);
    int32_t made = 0;
    for (; made < count; ++made) {
        const std::vector<uint32_t> d = g.costs_from(next);
        for (uint32_t v = 0; v < n; ++v) {
            costs[size_t{v} * static_cast<size_t>(count) + static_cast<size_t>(made)] =
                d[v] == k_infinite ? k_unreached : static_cast<uint16_t>(std::min<uint32_t>(d[v] / quantum, k_unreached - 1));
            nearest[v] = std::min(nearest[v], d[v]);
        }
        uint32_t far = 0;
        for (uint32_t v = 0; v < n; ++v)
            if (nearest[v] != k_infinite && nearest[v] > far) far = nearest[v], next = v;
        if (far == 0) {
            ++made;
            break;
        }
    }
    // Landmarks not chosen (a part smaller than the count) bound nothing.
    for (int32_t k = made; k < count; ++k)
        for (uint32_t v = 0; v < n; ++v) costs[size_t{v} * static_cast<size_t>(count) + static_cast<size_t>(k)] = k_unreached;
    return t;
}

bool holds(const uint8_t* t, uint32_t parcel) { return t && find_parcel(t, parcel); }

// The level-2 parcel whose network holds the point, as its block answers;
// else that of the nearest level-2 road; 0 for none.
uint32_t seed_parcel(int32_t x, int32_t y) {
    const auto level2 = [](uint32_t id) -> uint32_t {
        gvm_road_net_view v;
        if (id == 0 || id == UINT32_MAX || gvm_rp_open_core_block(id, v) != 0) return 0;
        return gvm_mdb_grid_level_of_id(v.b.parcel_id) == 2 && v.node_count() > 0 ? v.b.parcel_id : 0;
    };
    const int32_t id = gvm_mdb_grid_parcel_id(2, x, y);
    if (const uint32_t p = id > 0 ? level2(static_cast<uint32_t>(id)) : 0) return p;
    int16_t link = -1;
    uint32_t parcel = 0;
    if (gvm_mdb_nearest_road_stepped(2, x, y, GVM_RP_NEAREST_ROAD_RADIUS, &link, &parcel) != 0) return 0;
    return level2(parcel);
}

}  // namespace

int32_t gvm_rp_prepare_landmarks(gvm_app_context* ctx, uint32_t option, int32_t x, int32_t y) {
    gvm_rp_state* st = gvm_rp_state_of(ctx);
    if (!st) return GVM_RP_FAILED;
    uint8_t* old = table_of(*st);
    const uint32_t weighting = weighting_of(option);
    const uint32_t serial = gvm_mdb_open_serial();
    const uint32_t seed = seed_parcel(x, y);
    if (old && reinterpret_cast<const table_header*>(old)->weighting == weighting && (seed == 0 || holds(old, seed)))
        return GVM_RP_OK;
    // A network that did not fit is not read again under this map and weighting.
    if (st->landmark_refused_serial == serial && st->landmark_refused == weighting + 1) return GVM_RP_FAILED;
    std::vector<uint32_t> earlier;
    if (old) {
        const auto* h = reinterpret_cast<const table_header*>(old);
        for (int32_t i = 0; i < h->seed_count; ++i)
            if (h->seeds[i] != seed) earlier.push_back(h->seeds[i]);
    }
    std::vector<uint32_t> seeds;
    if (seed != 0) seeds.push_back(seed);
    for (const uint32_t e : earlier)
        if (seeds.size() < k_seeds) seeds.push_back(e);
    if (seeds.empty()) return GVM_RP_FAILED;
    // The old table goes first: the new one may need its room.
    if (old) gvm_mdb_free(old);
    st->landmarks = nullptr;
    st->landmark_serial = serial;
    uint8_t* t = make_table(ctx, seeds, option);
    if (!t) {
        st->landmark_refused_serial = serial;
        st->landmark_refused = weighting + 1;
        // The parts the table reached before, without the new one.
        if (seed != 0 && !earlier.empty()) t = make_table(ctx, earlier, option);
    }
    st->landmarks = t;
    return t && (seed == 0 || holds(t, seed)) ? GVM_RP_OK : GVM_RP_FAILED;
}

gvm_rp_landmark_info gvm_rp_landmark_state(gvm_app_context* ctx) {
    gvm_rp_landmark_info info{};
    gvm_rp_state* st = gvm_rp_state_of(ctx);
    const uint8_t* t = st ? table_of(*st) : nullptr;
    if (!t) return info;
    const auto* h = reinterpret_cast<const table_header*>(t);
    info.landmarks = h->count;
    info.parcels = h->parcel_count;
    info.nodes = h->node_count;
    info.bytes = h->bytes;
    info.quantum = h->quantum;
    info.weighting = h->weighting;
    return info;
}

void gvm_rp_free_landmarks(gvm_app_context* ctx) {
    gvm_rp_state* st = gvm_rp_state_of(ctx);
    if (!st) return;
    if (uint8_t* t = table_of(*st)) gvm_mdb_free(t);
    st->landmarks = nullptr;
}

namespace {

// The numbers of the nodes of the search's open block; false when the
// table does not hold its parcel.
bool open_parcel(gvm_rp_landmark_goal& g, const gvm_road_net_view& view) {
    const uint32_t id = view.b.parcel_id;
    if (g.numbers && g.parcel == id) return true;
    const parcel_entry* e = find_parcel(g.table, id);
    if (!e) {
        g.numbers = nullptr;
        return false;
    }
    g.parcel = id;
    g.numbers = numbers_of(g.table) + e->first;
    g.node_count = static_cast<int32_t>(e->count);
    return true;
}

}  // namespace

void gvm_rp_landmark_goal_for_stage(gvm_rp_search& s) {
    s.goal = gvm_rp_landmark_goal{};
    const bool bounded_stage = s.stage == GVM_STAGE_LEVEL2 || s.stage == GVM_STAGE_DOWN_FROM_4;
    if (!bounded_stage || s.level != 2 || s.params.estimate != 1 || !s.target || !s.view.is_open) return;
    const int32_t targets = std::clamp<int32_t>(s.target->count, 0, GVM_RP_ENDPOINTS);
    if (targets == 0) return;
    gvm_rp_state& st = *s.st;
    const uint8_t* t = table_of(st);
    const bool other = !t || reinterpret_cast<const table_header*>(t)->weighting != weighting_of(s.params.option) ||
                       !find_parcel(t, s.view.b.parcel_id);
    if (other) {
        // Made for this weighting and this part of the network; the first
        // parcel's centre seeds it.
        int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        if (gvm_mdb_grid_parcel_rect(s.view.b.parcel_id, &x1, &y1, &x2, &y2) < 1) return;
        gvm_rp_prepare_landmarks(s.ctx, s.params.option, static_cast<int32_t>((int64_t{x1} + x2) / 2),
                                 static_cast<int32_t>((int64_t{y1} + y2) / 2));
        t = table_of(st);
        if (!t || !find_parcel(t, s.view.b.parcel_id)) return;
    }
    const auto* h = reinterpret_cast<const table_header*>(t);
    gvm_rp_landmark_goal g;
    g.table = t;
    g.count = h->count;
    const int64_t q = h->quantum;
    for (int32_t k = 0; k < g.count; ++k) {
        g.low[k] = std::numeric_limits<int64_t>::max();
        g.high[k] = std::numeric_limits<int64_t>::min();
    }
    // The destination endpoints are reached with nothing left; the
    // transfer nodes of the destination approach carry their cost to it.
    const bool endpoints = !s.leg->target_on_level1;
    const int32_t used = endpoints ? std::min<int32_t>(targets, s.target->entries[0].at_node ? 1 : 2) : targets;
    const uint16_t* costs = costs_of(t);
    for (int32_t i = 0; i < used; ++i) {
        const gvm_rp_endpoint& e = s.target->entries[i];
        gvm_road_net_view v;
        int32_t node = 0;
        if (gvm_rp_open_core_block(e.search_parcel, v) != 0 || gvm_rp_find_node_at(v, e.x, e.y, &node) != 0 ||
            !open_parcel(g, v) || node > g.node_count)
            return;  // a target the table cannot bound: no bound at all
        const uint32_t number = g.numbers[node - 1];
        const int64_t rest = endpoints ? 0 : int64_t{gvm_rp_endpoint_cost(e)};
        for (int32_t k = 0; k < g.count; ++k) {
            const uint16_t c = costs[size_t{number} * static_cast<size_t>(g.count) + static_cast<size_t>(k)];
            if (c == k_unreached) continue;
            g.used[k] = true;
            g.low[k] = std::min(g.low[k], q * c + rest);
            g.high[k] = std::max(g.high[k], q * c - rest);
        }
    }
    // A cost read as c lies in [q c, q c + q - 1].
    for (int32_t k = 0; k < g.count; ++k)
        if (g.used[k]) g.low[k] -= q - 1, g.high[k] += q - 1;
    g.numbers = nullptr;
    s.goal = g;
}

uint32_t gvm_rp_landmark_estimate(gvm_rp_search& s, int32_t node) {
    gvm_rp_landmark_goal& g = s.goal;
    if (!g.table || !open_parcel(g, s.view) || node < 1 || node > g.node_count) return 0;
    const auto* h = reinterpret_cast<const table_header*>(g.table);
    const int64_t q = h->quantum;
    const uint16_t* row = costs_of(g.table) + size_t{g.numbers[node - 1]} * static_cast<size_t>(g.count);
    int64_t best = 0;
    for (int32_t k = 0; k < g.count; ++k) {
        if (!g.used[k] || row[k] == k_unreached) continue;
        const int64_t d = q * row[k];
        best = std::max({best, g.low[k] - d, d - g.high[k]});
    }
    return static_cast<uint32_t>(std::min<int64_t>(best, std::numeric_limits<uint32_t>::max()));
}
