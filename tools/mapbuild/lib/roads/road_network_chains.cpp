// Chains of the links of one level into the links of the level above.  A
// chain may take a link against its digitisation (a two-way road drawn in
// pieces of both directions): that part is stored with end flag 1 and its
// points join the chain reversed.
#include <algorithm>
#include <map>

#include "engine/mapdb/dataset/parcel_grid.h"

#include "tools/mapbuild/lib/roads/road_network_parts.h"

namespace mapbuild_roads {

namespace {

// A link of the level below as a chain uses it.
struct step {
    int32_t link = -1;
    bool flip = false;  // taken from its last point to its first
};

bool same_road(const std::vector<mapbuild_road>& roads, int32_t a, int32_t b) {
    if (a == b) return true;
    const mapbuild_road& ra = roads[static_cast<size_t>(a)];
    const mapbuild_road& rb = roads[static_cast<size_t>(b)];
    return ra.same_as == b || rb.same_as == a || (ra.same_as >= 0 && ra.same_as == rb.same_as);
}

}  // namespace

void chain_links(const std::vector<mapbuild_road>& roads, std::vector<glink>& lower, const std::vector<bool>& climbs,
                 int32_t level, std::vector<glink>& upper) {
    std::map<mapbuild_xy, int32_t> degree;
    std::map<mapbuild_xy, std::vector<int32_t>> touching;  // climbing links with an end there
    for (size_t i = 0; i < lower.size(); ++i) {
        ++degree[lower[i].first()];
        ++degree[lower[i].last()];
        if (!climbs[i]) continue;
        touching[lower[i].first()].push_back(static_cast<int32_t>(i));
        if (!(lower[i].last() == lower[i].first())) touching[lower[i].last()].push_back(static_cast<int32_t>(i));
    }
    const auto link = [&](int32_t k) -> glink& { return lower[static_cast<size_t>(k)]; };
    const auto head = [&](step s) { return s.flip ? link(s.link).last() : link(s.link).first(); };
    const auto tail = [&](step s) { return s.flip ? link(s.link).first() : link(s.link).last(); };
    // The one link that carries the chain on past `at` (an end of a), taken so
    // that it leaves `at`; none where the chain must end.
    const auto across = [&](int32_t a, const mapbuild_xy& at) {
        step none;
        if (on_cell_edge(level, at) || degree[at] != 2) return none;
        const auto t = touching.find(at);
        if (t == touching.end() || t->second.size() != 2) return none;
        const int32_t b = t->second[0] == a ? t->second[1] : t->second[0];
        if (b == a) return none;
        const mapbuild_road& ra = roads[static_cast<size_t>(link(a).road)];
        const mapbuild_road& rb = roads[static_cast<size_t>(link(b).road)];
        if (!same_road(roads, link(a).road, link(b).road) || ra.oneway != rb.oneway) return none;
        const bool flip = !(link(b).first() == at);
        const bool a_leaves = link(a).first() == at;
        // Joining two firsts or two lasts turns one link around: only a
        // two-way road may be travelled against its digitisation.
        if (a_leaves != flip && ra.oneway != 0) return none;
        return step{b, flip};
    };
    const auto next_of = [&](step s) { return across(s.link, tail(s)); };
    const auto prev_of = [&](step s) {
        step p = across(s.link, head(s));
        p.flip = !p.flip;  // reached backwards: it arrives at the head
        return p;
    };
    std::vector<bool> done(lower.size(), false);
    const auto walk = [&](step first) {
        std::vector<step> run{first};
        done[static_cast<size_t>(first.link)] = true;
        for (step b = next_of(first); b.link >= 0 && !done[static_cast<size_t>(b.link)]; b = next_of(b)) {
            if (tail(b) == head(first)) break;
            run.push_back(b);
            done[static_cast<size_t>(b.link)] = true;
        }
        glink u;
        const glink& f = link(first.link);
        u.road = f.road;
        u.heading_start = first.flip ? f.heading_end : f.heading_start;
        u.heading64_start = first.flip ? f.heading64_end : f.heading64_start;
        u.cell = gvm_mdb_grid_parcel_at_level(f.cell, level);
        for (const step& s : run) {
            glink& l = link(s.link);
            l.up = static_cast<int32_t>(upper.size());
            std::vector<mapbuild_xy> pts = l.points;
            if (s.flip) std::reverse(pts.begin(), pts.end());
            u.points.insert(u.points.end(), pts.begin() + (u.points.empty() ? 0 : 1), pts.end());
            u.length_m += l.length_m;
            u.heading_end = s.flip ? l.heading_start : l.heading_end;
            u.heading64_end = s.flip ? l.heading64_start : l.heading64_end;
            u.parts.push_back(s.link);
            u.flips.push_back(s.flip ? 1 : 0);
        }
        upper.push_back(std::move(u));
    };
    // Chains start where nothing comes before them: first at links taken
    // along, then at links taken against; what is left lies on rings, each
    // cut where it was entered.
    for (const bool flip : {false, true})
        for (size_t i = 0; i < lower.size(); ++i) {
            const step s{static_cast<int32_t>(i), flip};
            if (climbs[i] && !done[i] && prev_of(s).link < 0) walk(s);
        }
    for (size_t i = 0; i < lower.size(); ++i)
        if (climbs[i] && !done[i]) walk(step{static_cast<int32_t>(i), false});
}

}  // namespace mapbuild_roads
