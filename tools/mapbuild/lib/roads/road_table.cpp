#include "tools/mapbuild/lib/roads/road_table.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <tuple>
#include <unordered_map>

#include "engine/mapdb/dataset/parcel_grid.h"
#include "tools/mapbuild/lib/roads/road_network_parts.h"

namespace {

constexpr size_t k_max_links_at_node = mapbuild_roads::k_max_links_at_node;
constexpr size_t k_max_bans_at_node = mapbuild_roads::k_max_bans_at_node;

uint8_t turned(uint8_t oneway) { return oneway == 1 ? 2 : oneway == 2 ? 1 : oneway; }

// The links at each node: at[first[n] .. first[n + 1]).
struct node_links {
    std::vector<int32_t> first, at;

    explicit node_links(const mapbuild_road_table& t) {
        first.assign(t.nodes.size() + 1, 0);
        for (const mapbuild_table_link& k : t.links) {
            ++first[static_cast<size_t>(k.from) + 1];
            ++first[static_cast<size_t>(k.to) + 1];
        }
        for (size_t i = 1; i < first.size(); ++i) first[i] += first[i - 1];
        at.resize(t.links.size() * 2);
        std::vector<int32_t> fill(first.begin(), first.end() - 1);
        for (size_t i = 0; i < t.links.size(); ++i)
            for (const int32_t n : {t.links[i].from, t.links[i].to})
                at[static_cast<size_t>(fill[static_cast<size_t>(n)]++)] = static_cast<int32_t>(i);
    }
    int32_t count(int32_t n) const { return first[static_cast<size_t>(n) + 1] - first[static_cast<size_t>(n)]; }
};

// ---- Joining links into roads ----------------------------------------------

struct joiner {
    const mapbuild_road_table& t;
    const node_links& nl;
    std::vector<int32_t> link_road;           // the road each link went into
    std::vector<int32_t> road_from, road_to;  // each road's end nodes along it

    joiner(const mapbuild_road_table& table, const node_links& l)
        : t(table), nl(l), link_road(table.links.size(), -1) {}

    const mapbuild_table_link& link(int32_t k) const { return t.links[static_cast<size_t>(k)]; }
    // The one-way code of link k taken from node n to its other end.
    uint8_t oneway_from(int32_t k, int32_t n) const {
        return link(k).from == n ? link(k).oneway : turned(link(k).oneway);
    }
    int32_t other_end(int32_t k, int32_t n) const { return link(k).from == n ? link(k).to : link(k).from; }
    // The link that goes on from k through node n when exactly two alike
    // links meet there; -1 where a road ends.
    int32_t through(int32_t k, int32_t n) const {
        if (nl.count(n) != 2) return -1;
        const auto b = static_cast<size_t>(nl.first[static_cast<size_t>(n)]);
        const int32_t j = nl.at[b] == k ? nl.at[b + 1] : nl.at[b];
        if (j == k) return -1;
        const mapbuild_table_link &p = link(k), &q = link(j);
        if (std::tie(p.road_class, p.kind, p.speed, p.name, p.ref, p.form, p.minor, p.sign) !=
            std::tie(q.road_class, q.kind, q.speed, q.name, q.ref, q.form, q.minor, q.sign))
            return -1;
        // Arriving along k and leaving along j, both one-way codes read the same way.
        if (turned(oneway_from(k, n)) != oneway_from(j, n)) return -1;
        // A sign of a part per travel direction reads the same way only along both.
        if (p.sign && t.signs[static_cast<size_t>(p.sign)].size() > 1 && (p.to == n) != (q.from == n)) return -1;
        return j;
    }

    void join(mapbuild_road_import* out) {
        std::vector<bool> used(t.links.size(), false);
        for (size_t s = 0; s < t.links.size(); ++s) {
            if (used[s]) continue;
            // Back to where the road starts (or around a ring to s itself).
            auto k = static_cast<int32_t>(s);
            int32_t start = t.links[s].from;
            for (;;) {
                const int32_t j = through(k, start);
                if (j < 0 || j == static_cast<int32_t>(s)) break;
                start = other_end(j, start);
                k = j;
            }
            // k leaves start: walk along it to the road's end.
            std::vector<std::pair<int32_t, int32_t>> run;  // link, node it leaves
            for (int32_t j = k, n = start; j >= 0 && !used[static_cast<size_t>(j)];) {
                used[static_cast<size_t>(j)] = true;
                run.emplace_back(j, n);
                n = other_end(j, n);
                j = through(j, n);
            }
            // A ring of two links would close on itself in one stretch: two roads.
            const bool short_ring = run.size() == 2 && other_end(run[1].first, run[1].second) == run[0].second;
            if (short_ring) {
                add_road({run[0]}, out);
                add_road({run[1]}, out);
            } else {
                add_road(run, out);
            }
        }
    }

    void add_road(const std::vector<std::pair<int32_t, int32_t>>& run, mapbuild_road_import* out) {
        const mapbuild_table_link& l = link(run[0].first);
        const bool turned_round = l.from != run[0].second;
        mapbuild_road r;
        r.road_class = l.road_class;
        r.kind = l.kind;
        r.speed = l.speed;
        r.oneway = oneway_from(run[0].first, run[0].second);
        r.name = t.texts[static_cast<size_t>(l.name)];
        r.route_no = t.texts[static_cast<size_t>(l.ref)];
        r.minor = l.minor;
        r.sign = t.signs[static_cast<size_t>(l.sign)];
        // A sign read against the link's digitisation swaps its parts.
        if (turned_round && r.sign.size() == 2) std::swap(r.sign[0], r.sign[1]);
        r.points.push_back(t.nodes[static_cast<size_t>(run[0].second)].at);
        const auto road = static_cast<int32_t>(out->roads.size());
        for (const auto& [k, n] : run) {
            r.points.push_back(t.nodes[static_cast<size_t>(other_end(k, n))].at);
            if (t.stated_lengths) r.lengths_m.push_back(link(k).length_m);
            link_road[static_cast<size_t>(k)] = road;
        }
        road_from.push_back(run.front().second);
        road_to.push_back(other_end(run.back().first, run.back().second));
        out->roads.push_back(std::move(r));
        out->road_line.push_back(l.line);
    }
};

// ---- Guidance data ---------------------------------------------------------------

// The roads with an end at each node (a road with both ends there twice).
std::unordered_map<int32_t, std::vector<int32_t>> road_ends(const joiner& j) {
    std::unordered_map<int32_t, std::vector<int32_t>> ends;
    for (size_t r = 0; r < j.road_from.size(); ++r) {
        ends[j.road_from[r]].push_back(static_cast<int32_t>(r));
        ends[j.road_to[r]].push_back(static_cast<int32_t>(r));
    }
    return ends;
}

// The entry node of a road: where travel along it begins.
int32_t entry_node(const joiner& j, const mapbuild_road& r, size_t road) {
    return r.oneway == 2 ? j.road_to[road] : j.road_from[road];
}
int32_t exit_node(const joiner& j, const mapbuild_road& r, size_t road) {
    return r.oneway == 2 ? j.road_from[road] : j.road_to[road];
}

// Link kinds: a roundabout's links kind 10, slip roads kind 8, ramps kind 5
// when they leave a motorway or trunk road (or go on from such a ramp where
// only ramps meet) and then take the exit number of the junction they
// leave, else kind 3; the other roads by their class.
void give_link_kinds(const mapbuild_road_table& t, const joiner& j, const std::vector<uint8_t>& form,
                     mapbuild_road_import* out) {
    const auto ends = road_ends(j);
    std::vector<mapbuild_road>& roads = out->roads;
    const auto main_road = [&](int32_t r) {
        return form[static_cast<size_t>(r)] == MAPBUILD_FORM_ROAD && roads[static_cast<size_t>(r)].road_class <= 1;
    };
    std::vector<bool> exit_ramp(roads.size(), false);
    for (size_t r = 0; r < roads.size(); ++r) {
        if (form[r] != MAPBUILD_FORM_RAMP) continue;
        const auto at = ends.find(entry_node(j, roads[r], r));
        if (at != ends.end())
            for (const int32_t o : at->second)
                if (main_road(o)) exit_ramp[r] = true;
    }
    // Ramps that go on from an exit ramp where only ramps meet (a ramp that
    // forks), until none is left to take.
    for (bool more = true; more;) {
        more = false;
        for (size_t r = 0; r < roads.size(); ++r) {
            if (form[r] != MAPBUILD_FORM_RAMP || exit_ramp[r]) continue;
            const int32_t n = entry_node(j, roads[r], r);
            const auto at = ends.find(n);
            if (at == ends.end() || std::any_of(at->second.begin(), at->second.end(), [&](int32_t o) {
                    return form[static_cast<size_t>(o)] != MAPBUILD_FORM_RAMP;
                }))
                continue;
            for (const int32_t o : at->second) {
                const auto oi = static_cast<size_t>(o);
                if (o != static_cast<int32_t>(r) && form[oi] == MAPBUILD_FORM_RAMP && exit_ramp[oi] &&
                    exit_node(j, roads[oi], oi) == n) {
                    exit_ramp[r] = more = true;
                    break;
                }
            }
        }
    }
    mapbuild_import_counts& c = out->counts;
    for (size_t r = 0; r < roads.size(); ++r) {
        mapbuild_road& road = roads[r];
        switch (form[r]) {
            case MAPBUILD_FORM_ROUNDABOUT:
                road.link_flags = MAPBUILD_LINK_ROUNDABOUT;
                ++c.roundabout_roads;
                break;
            case MAPBUILD_FORM_SLIP:
                road.link_flags = MAPBUILD_LINK_SLIP;
                ++c.slip_roads;
                break;
            case MAPBUILD_FORM_RAMP: {
                road.link_flags = exit_ramp[r] ? MAPBUILD_LINK_EXIT_RAMP : MAPBUILD_LINK_RAMP;
                ++c.ramp_roads;
                const uint16_t exit_no = t.nodes[static_cast<size_t>(entry_node(j, road, r))].exit_no;
                if (exit_ramp[r] && exit_no) {
                    road.branch_no = exit_no;
                    ++c.exit_numbers;
                }
                break;
            }
            default:
                road.link_flags = mapbuild_link_flags_of_class(road.road_class);
                break;
        }
    }
}

// Banned turns from the restrictions: from the road of the restriction's
// first link into the road of its second (an only-restriction: into every
// other road at the node).  The map bans turns between two roads at a
// junction node, up to 31 at a node.
void give_bans(const mapbuild_road_table& t, const node_links& nl, const joiner& j, mapbuild_road_import* out) {
    const auto ends = road_ends(j);
    mapbuild_import_counts& c = out->counts;
    std::set<std::tuple<int32_t, int32_t, int32_t>> placed;  // node, from road, to road
    std::unordered_map<int32_t, size_t> at_node;             // link-level bans placed at each node
    for (const mapbuild_table_restriction& rs : t.restrictions) {
        ++c.restrictions;
        const int32_t from = j.link_road[static_cast<size_t>(rs.from)];
        const int32_t to = j.link_road[static_cast<size_t>(rs.to)];
        const auto e = ends.find(rs.node);
        if (nl.count(rs.node) < 3 || e == ends.end()) {
            ++c.not_at_junction;
            continue;
        }
        if (from == to) {
            ++c.u_turns;
            continue;
        }
        const auto arms = [&](int32_t road) {
            return static_cast<size_t>(std::count(e->second.begin(), e->second.end(), road));
        };
        std::vector<int32_t> into;
        if (!rs.only) {
            into.push_back(to);
        } else {
            for (const int32_t o : e->second)
                if (o != from && o != to && std::find(into.begin(), into.end(), o) == into.end()) into.push_back(o);
        }
        std::vector<int32_t> fresh;
        size_t added = 0;
        for (const int32_t o : into)
            if (!placed.count({rs.node, from, o})) {
                fresh.push_back(o);
                added += arms(from) * arms(o);
            }
        if (at_node[rs.node] + added > k_max_bans_at_node) {
            ++c.over_node_bans;
            continue;
        }
        at_node[rs.node] += added;
        ++c.restrictions_held;
        for (const int32_t o : fresh) {
            placed.insert({rs.node, from, o});
            out->bans.push_back({t.nodes[static_cast<size_t>(rs.node)].at, from, o});
            ++c.bans;
        }
    }
}

}  // namespace

bool mapbuild_utf8_to_utf16(std::string_view s, std::u16string* out) {
    out->clear();
    for (size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        uint32_t c = 0;
        size_t n = 0;
        if (b < 0x80) {
            c = b;
        } else if (b >= 0xC2 && b <= 0xDF) {
            c = b & 0x1Fu, n = 1;
        } else if (b >= 0xE0 && b <= 0xEF) {
            c = b & 0x0Fu, n = 2;
        } else if (b >= 0xF0 && b <= 0xF4) {
            c = b & 0x07u, n = 3;
        } else {
            return false;
        }
        for (size_t k = 1; k <= n; ++k) {
            if (i + k >= s.size()) return false;
            const auto t = static_cast<unsigned char>(s[i + k]);
            if ((t & 0xC0) != 0x80) return false;
            c = (c << 6) | (t & 0x3Fu);
        }
        if ((n == 2 && c < 0x800) || (n == 3 && (c < 0x10000 || c > 0x10FFFF)) || (c >= 0xD800 && c <= 0xDFFF))
            return false;
        if (c >= 0x10000) {
            out->push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
            out->push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
        } else {
            out->push_back(static_cast<char16_t>(c));
        }
        i += n + 1;
    }
    return true;
}

uint8_t mapbuild_link_flags_of_class(uint8_t road_class) {
    if (road_class == 0) return MAPBUILD_LINK_MAIN | MAPBUILD_LINK_CLASS3;
    return road_class <= 3 ? MAPBUILD_LINK_MAIN : MAPBUILD_LINK_MAIN_OTHER;
}

bool mapbuild_table_count_links(mapbuild_road_table& t, int32_t* node, int32_t* link) {
    for (mapbuild_table_node& n : t.nodes) n.links = 0;
    for (size_t k = 0; k < t.links.size(); ++k)
        for (const int32_t n : {t.links[k].from, t.links[k].to})
            if (static_cast<size_t>(++t.nodes[static_cast<size_t>(n)].links) > k_max_links_at_node) {
                *node = n;
                *link = static_cast<int32_t>(k);
                return false;
            }
    return true;
}

bool mapbuild_grid_position(double lon, double lat, double shift_east, mapbuild_xy* at) {
    const double x = std::round(lon * MAPBUILD_UNITS_PER_DEGREE) + std::round(shift_east * MAPBUILD_UNITS_PER_DEGREE);
    const double y = std::round(lat * MAPBUILD_UNITS_PER_DEGREE);
    if (!(x > GVM_GRID_MIN_X && x < GVM_GRID_MAX_X && y > GVM_GRID_MIN_Y && y < GVM_GRID_MAX_Y)) return false;
    *at = {static_cast<int32_t>(x), static_cast<int32_t>(y)};
    return true;
}

void mapbuild_table_place_nodes(mapbuild_road_table& t, mapbuild_road_import* out) {
    std::unordered_map<uint64_t, int32_t> taken;
    const auto key = [](mapbuild_xy p) { return (uint64_t{static_cast<uint32_t>(p.x)} << 32) | uint32_t(p.y); };
    int32_t w = 0, h = 0;
    gvm_mdb_grid_cell_size(1, &w, &h);
    const auto on_x_edge = [&](int32_t x) { return (int64_t{x} - GVM_GRID_MIN_X) % w == 0; };
    const auto on_y_edge = [&](int32_t y) { return (int64_t{y} - GVM_GRID_MIN_Y) % h == 0; };
    for (mapbuild_table_node& n : t.nodes) {
        if (n.links == 0) {
            ++out->unused_nodes;
            continue;
        }
        const std::string which = "node " + std::to_string(n.id);
        if (on_x_edge(n.at.x) || on_y_edge(n.at.y)) {
            if (on_x_edge(n.at.x)) n.at.x += 1;
            if (on_y_edge(n.at.y)) n.at.y += 1;
            out->notes.push_back({n.line, which + " lies on a parcel border; moved one unit off it"});
        }
        auto at = taken.find(key(n.at));
        if (at != taken.end()) {
            // East, unless that would leave the grid.
            const int32_t step = n.at.x < GVM_GRID_MAX_X - 1000 ? 1 : -1;
            const mapbuild_table_node& other = t.nodes[static_cast<size_t>(at->second)];
            std::string where = "node " + std::to_string(other.id);
            if (other.line > 0) where += " (line " + std::to_string(other.line) + ")";
            out->notes.push_back(
                {n.line, which + " lies on " + where + "; moved one unit " + (step > 0 ? "east" : "west")});
            do {
                n.at.x += on_x_edge(n.at.x + step) ? 2 * step : step;
            } while (taken.count(key(n.at)));
        }
        taken.emplace(key(n.at), static_cast<int32_t>(&n - t.nodes.data()));
    }
    // A link straight through a cell's corner: its far node moves a unit
    // north (further while the link still meets a corner or the place is
    // taken), so that the link is cut on one side of each parcel.
    for (const mapbuild_table_link& l : t.links) {
        mapbuild_table_node& n = t.nodes[static_cast<size_t>(l.to)];
        const mapbuild_xy from = t.nodes[static_cast<size_t>(l.from)].at;
        if (!mapbuild_roads::crosses_cell_corner(from, n.at)) continue;
        taken.erase(key(n.at));
        int32_t moved = 0;
        do {
            n.at.y += on_y_edge(n.at.y + 1) ? 2 : 1;
            ++moved;
        } while (taken.count(key(n.at)) || mapbuild_roads::crosses_cell_corner(from, n.at));
        taken.emplace(key(n.at), l.to);
        out->notes.push_back({n.line, "node " + std::to_string(n.id) + ": the link from node " +
                                          std::to_string(t.nodes[static_cast<size_t>(l.from)].id) +
                                          " passes through a parcel corner; moved " + std::to_string(moved) +
                                          (moved == 1 ? " unit" : " units") + " north"});
    }
}

void mapbuild_table_roads(const mapbuild_road_table& t, mapbuild_road_import* out) {
    out->nodes = static_cast<int64_t>(t.nodes.size());
    out->links = static_cast<int64_t>(t.links.size());
    mapbuild_xy lo{INT32_MAX, INT32_MAX}, hi{INT32_MIN, INT32_MIN};
    for (const mapbuild_table_node& n : t.nodes)
        if (n.links) {
            lo = {std::min(lo.x, n.at.x), std::min(lo.y, n.at.y)};
            hi = {std::max(hi.x, n.at.x), std::max(hi.y, n.at.y)};
        }
    out->centre = {static_cast<int32_t>((int64_t{lo.x} + hi.x) / 2), static_cast<int32_t>((int64_t{lo.y} + hi.y) / 2)};
    const node_links nl(t);
    joiner j(t, nl);
    j.join(out);
    std::vector<uint8_t> form(out->roads.size(), MAPBUILD_FORM_ROAD);
    for (size_t k = 0; k < t.links.size(); ++k) form[static_cast<size_t>(j.link_road[k])] = t.links[k].form;
    give_link_kinds(t, j, form, out);
    give_bans(t, nl, j, out);
}
