/*
 * Turns an OpenStreetMap extract into a road table by reading the file twice. The first pass
 * collects car ways and turn restrictions, which name their nodes by id only; the second fetches
 * positions for just those nodes. make_table then cuts each way into links between neighbouring
 * nodes and ties the restrictions to links, after which the shared road code checks, places and
 * joins the result. Node indexes are handed out between the passes, and t.nodes, wanted and found
 * must agree on them. Whatever is dropped on the way is tallied in the counts.
 */
#include "tools/mapbuild/lib/osm/osm_import.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <exception>
#include <filesystem>
#include <map>
#include <osmium/handler.hpp>
#include <osmium/io/any_input.hpp>
#include <osmium/osm.hpp>
#include <osmium/visitor.hpp>
#include <unordered_map>

#include "tools/mapbuild/lib/osm/osm_tags.h"
#include "tools/mapbuild/lib/roads/road_import.h"

namespace {

struct osm_way {
    int64_t id = 0;
    // OSM ids in the way's own order, repeats included; make_table turns them into table indexes.
    std::vector<int64_t> nodes;
    mapbuild_osm_way_tags tags;
    int32_t first_link = 0, link_count = 0;  // its links in the table, once made
};

struct osm_restriction {
    int64_t id = 0;
    bool only = false;
    int64_t from = 0, via = 0, to = 0;  // way, node, way
};

// Pass 1: the car ways and the turn restrictions.
struct way_reader : osmium::handler::Handler {
    std::vector<osm_way> ways;
    std::vector<osm_restriction> restrictions;
    mapbuild_osm_counts* counts = nullptr;

    void way(const osmium::Way& w) {
        mapbuild_osm_way_tags t;
        switch (mapbuild_osm_read_way_tags(w.tags(), &t)) {
            case MAPBUILD_OSM_NOT_A_ROAD:
                return;
            case MAPBUILD_OSM_CLOSED:
                ++counts->closed;
                return;
            case MAPBUILD_OSM_AREA:
                ++counts->areas;
                return;
            case MAPBUILD_OSM_CAR_ROAD:
                break;
        }
        osm_way o;
        o.id = w.id();
        o.tags = std::move(t);
        o.nodes.reserve(w.nodes().size());
        for (const osmium::NodeRef& n : w.nodes()) o.nodes.push_back(n.ref());
        ways.push_back(std::move(o));
    }

    void relation(const osmium::Relation& r) {
        const char* type = r.tags()["type"];
        // Relations of other types, such as routes, are passed over without being counted.
        if (!type || std::strcmp(type, "restriction") != 0) return;
        bool only = false;
        if (!mapbuild_osm_restriction_kind(r.tags(), &only)) {
            ++counts->restrictions_other;
            return;
        }
        osm_restriction o;
        o.id = r.id();
        o.only = only;
        // A restriction is taken only with exactly one from way, one via node and one to way. The
        // members are counted because a second one overwrites the id kept from the first, and the
        // tally is what reveals it.
        int from = 0, to = 0, via = 0, via_ways = 0;
        for (const osmium::RelationMember& m : r.members()) {
            const char* role = m.role();
            if (m.type() == osmium::item_type::way && !std::strcmp(role, "from")) ++from, o.from = m.ref();
            if (m.type() == osmium::item_type::way && !std::strcmp(role, "to")) ++to, o.to = m.ref();
            if (m.type() == osmium::item_type::node && !std::strcmp(role, "via")) ++via, o.via = m.ref();
            if (m.type() == osmium::item_type::way && !std::strcmp(role, "via")) ++via_ways;
        }
        // Tested first, so a relation with via ways is counted here whatever its other members
        // are, and lands in one count only.
        if (via_ways) {
            ++counts->restrictions_via_way;
        } else if (from != 1 || to != 1 || via != 1) {
            ++counts->restrictions_other;
        } else {
            restrictions.push_back(o);
        }
    }
};

// Pass 2: the positions of the nodes the car ways name, and the exit
// numbers of motorway junctions among them.
struct node_reader : osmium::handler::Handler {
    const std::unordered_map<int64_t, int32_t>* wanted = nullptr;
    mapbuild_road_table* t = nullptr;
    std::vector<bool>* found = nullptr;
    double shift_east = 0;
    int64_t off_grid = 0;  // the first node off the map grid, 0 none

    void node(const osmium::Node& n) {
        const auto it = wanted->find(n.id());
        // A wanted node without a valid location keeps its found flag false, and make_table then
        // treats it like a node the extract lacks.
        if (it == wanted->end() || !n.location().valid()) return;
        mapbuild_table_node& tn = t->nodes[static_cast<size_t>(it->second)];
        if (!mapbuild_grid_position(n.location().lon(), n.location().lat(), shift_east, &tn.at)) {
            // The pass goes on after a node off the grid; mapbuild_read_osm looks at off_grid
            // afterwards and refuses the whole extract.
            if (!off_grid) off_grid = n.id();
            return;
        }
        tn.exit_no = mapbuild_osm_exit_number(n.tags());
        (*found)[static_cast<size_t>(it->second)] = true;
    }
};

// The link of a way that has an end at the table node, -1 when the node is
// none of the way's ends (or the way has no link there).
int32_t link_ending_at(const mapbuild_road_table& t, const osm_way& w, int32_t node) {
    // Without this, a way that made no links would index the table with somebody else's link, or
    // with none.
    if (w.link_count == 0) return -1;
    const mapbuild_table_link& first = t.links[static_cast<size_t>(w.first_link)];
    const mapbuild_table_link& last = t.links[static_cast<size_t>(w.first_link + w.link_count - 1)];
    const bool at_first = first.from == node, at_last = last.to == node;
    // For a ring A, B, C, A the node A is both the start of the first link and the end of the
    // last, so the arm meant would be ambiguous.
    if (at_first == at_last) return -1;  // neither end, or a closed way through the node
    // Only an end of the whole way: a way that passes the node mid-way is
    // no arm of a single turn.
    for (int32_t k = w.first_link; k < w.first_link + w.link_count; ++k) {
        const mapbuild_table_link& l = t.links[static_cast<size_t>(k)];
        if ((l.from == node && &l != &first) || (l.to == node && &l != &last)) return -1;
    }
    return at_first ? w.first_link : w.first_link + w.link_count - 1;
}

// The table from what both passes read.
bool make_table(std::vector<osm_way>& ways, const std::vector<osm_restriction>& restrictions,
                const std::vector<bool>& found, mapbuild_road_table& t, mapbuild_road_import* out,
                mapbuild_osm_counts* counts) {
    std::unordered_map<int64_t, int32_t> node_index;
    for (size_t i = 0; i < t.nodes.size(); ++i) node_index.emplace(t.nodes[i].id, static_cast<int32_t>(i));
    // Index 0 stands for the empty text and is preset here, so a way without a name gets 0 and
    // nothing is appended.
    std::unordered_map<std::u16string, int32_t> text_index{{u"", 0}};
    const auto text = [&](const std::u16string& s) {
        // The size before the push is the index the new text will have; a text seen before returns
        // its earlier index, so equal names share one entry.
        const auto [it, added] = text_index.emplace(s, static_cast<int32_t>(t.texts.size()));
        if (added) t.texts.push_back(s);
        return it->second;
    };
    // Works like the texts: a way without signposts gets sign 0, and equal signposts share one
    // entry.
    std::map<std::vector<std::u16string>, int32_t> sign_index{{{}, 0}};
    for (osm_way& w : ways) {
        const mapbuild_osm_way_tags& g = w.tags;
        mapbuild_table_link l;
        l.id = w.id;
        l.road_class = g.road_class;
        // Classes 0 to 3 are kept as the kind and everything lower is merged into 4: class 2 gives
        // kind 2, class 6 gives kind 4.
        l.kind = g.road_class < 4 ? g.road_class : 4;
        l.oneway = g.oneway;
        l.speed = g.speed;
        l.form = g.form;
        l.minor = g.minor;
        l.name = text(g.name);
        l.ref = text(g.ref);
        const auto [sign, fresh] = sign_index.emplace(g.sign, static_cast<int32_t>(t.signs.size()));
        if (fresh) t.signs.push_back(g.sign);
        l.sign = sign->second;
        // The links of a way are pushed in one unbroken run, so first_link and link_count are
        // enough for link_ending_at to find them again.
        w.first_link = static_cast<int32_t>(t.links.size());
        int64_t missing = 0;
        int32_t before = -1;  // the node before, present
        for (const int64_t id : w.nodes) {
            // at() throws for an unknown id. mapbuild_read_osm has entered every node of these
            // ways in t.nodes, so the lookup succeeds.
            const int32_t n = node_index.at(id);
            if (!found[static_cast<size_t>(n)]) {
                ++missing;
                // Breaks the chain, so no link jumps the gap: nodes 1, 2, missing, 4, 5 give the
                // links 1-2 and 4-5, but not 2-4.
                before = -1;
                continue;
            }
            // A node repeated directly after itself would make a link from the node to itself.
            if (before >= 0 && before != n) {
                l.from = before;
                l.to = n;
                t.links.push_back(l);
            }
            before = n;
        }
        w.link_count = static_cast<int32_t>(t.links.size()) - w.first_link;
        if (missing) {
            ++counts->cut_ways;
            counts->missing_nodes += missing;
            out->notes.push_back({0, "way " + std::to_string(w.id) + " names " + std::to_string(missing) + " of its " +
                                         std::to_string(w.nodes.size()) +
                                         " nodes that the extract lacks; kept where its nodes are"});
        }
    }
    // Tests the links and not the ways, because ways whose nodes are missing may leave no link at
    // all.
    if (t.links.empty()) {
        out->error = {0, "the extract holds no car roads"};
        return false;
    }
    // Needs all links in place, since a restriction may name ways in any order. Only car ways are
    // indexed, so one that names a footway counts as outside.
    std::unordered_map<int64_t, size_t> way_index;
    for (size_t i = 0; i < ways.size(); ++i) way_index.emplace(ways[i].id, i);
    for (const osm_restriction& r : restrictions) {
        const auto f = way_index.find(r.from), to = way_index.find(r.to);
        const auto v = node_index.find(r.via);
        // The via node must lie on a car way and also have been found with a position.
        if (f == way_index.end() || to == way_index.end() || v == node_index.end() ||
            !found[static_cast<size_t>(v->second)]) {
            ++counts->restrictions_outside;
            continue;
        }
        const int32_t from_link = link_ending_at(t, ways[f->second], v->second);
        const int32_t to_link = link_ending_at(t, ways[to->second], v->second);
        if (from_link < 0 || to_link < 0) {
            ++counts->restrictions_not_ending;
            continue;
        }
        t.restrictions.push_back({from_link, v->second, to_link, r.only, r.id});
    }
    return true;
}

void print_counts(const std::string& file, const mapbuild_osm_counts& c, std::ostream& out) {
    out << file << ": " << c.ways << " car ways (left out: " << c.closed << " closed to cars, " << c.areas
        << " areas); " << c.cut_ways << " ways name " << c.missing_nodes << " nodes the extract lacks; " << c.names_cut
        << " names cut to " << MAPBUILD_IMPORT_NAME_UNITS << " characters\n";
    out << "not held by the map: " << c.bridges << " ways on bridges and " << c.tunnels
        << " in tunnels (no such attribute); turn restrictions: " << c.restrictions_via_way << " via a way, "
        << c.restrictions_outside << " naming ways or nodes outside the extract's car roads, "
        << c.restrictions_not_ending << " whose ways do not end at their node, " << c.restrictions_other
        << " for other vehicles or of another kind\n";
}

}  // namespace

bool mapbuild_read_osm(const std::string& file, double shift_east, mapbuild_road_import* out,
                       mapbuild_osm_counts* counts) {
    *out = {};
    *counts = {};
    // The overload with an error code does not throw, so an unreadable path ends in the message
    // below. A folder is refused here too.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) {
        out->error = {0, "no such file"};
        return false;
    }
    way_reader wr;
    wr.counts = counts;
    mapbuild_road_table t;
    std::vector<bool> found;
    node_reader nr;
    try {
        // Ways and relations come first because extracts usually list nodes ahead of the ways:
        // only after this pass is it known which nodes matter, and the others need not be kept in
        // memory.
        osmium::io::Reader r1{file, osmium::osm_entity_bits::way | osmium::osm_entity_bits::relation,
                              osmium::io::read_meta::no};
        osmium::apply(r1, wr);
        // Closed by hand so that a late read error is thrown inside this try block; the destructor
        // would swallow it.
        r1.close();
        counts->ways = static_cast<int64_t>(wr.ways.size());
        for (const osm_way& w : wr.ways) {
            counts->bridges += w.tags.bridge;
            counts->tunnels += w.tags.tunnel;
            counts->names_cut += w.tags.names_cut;
        }
        std::unordered_map<int64_t, int32_t> wanted;
        for (const osm_way& w : wr.ways)
            for (const int64_t id : w.nodes) {
                // A node shared by several ways gets one index, at its first mention. This is what
                // joins the ways at a crossing.
                const auto [it, added] = wanted.emplace(id, static_cast<int32_t>(t.nodes.size()));
                if (added) t.nodes.push_back({id, 0, {}, 0, 0});
            }
        // Sized once t.nodes is complete, since node_reader writes to both by index without
        // growing them.
        found.assign(t.nodes.size(), false);
        nr.wanted = &wanted;
        nr.t = &t;
        nr.found = &found;
        nr.shift_east = shift_east;
        osmium::io::Reader r2{file, osmium::osm_entity_bits::node, osmium::io::read_meta::no};
        osmium::apply(r2, nr);
        r2.close();
    } catch (const std::exception& e) {
        out->error = {0, e.what()};
        return false;
    }
    if (nr.off_grid) {
        out->error = {0, "node " + std::to_string(nr.off_grid) + " lies off the map grid " + MAPBUILD_GRID_EXTENT};
        return false;
    }
    if (!make_table(wr.ways, wr.restrictions, found, t, out, counts)) return false;
    int32_t crowded = -1, over = -1;
    // Has to pass before the nodes are placed. crowded is a table index, turned back into the OSM
    // id for the message.
    if (!mapbuild_table_count_links(t, &crowded, &over)) {
        out->error = {0, "more than 31 links at node " + std::to_string(t.nodes[static_cast<size_t>(crowded)].id)};
        return false;
    }
    mapbuild_table_place_nodes(t, out);
    mapbuild_table_roads(t, out);
    return true;
}

// The clock starts before the extract is read, so the time handed to mapbuild_write_import covers
// the reading as well.
int32_t mapbuild_import_osm(const std::string& file, const std::string& folder, std::ostream& out, std::ostream& err,
                            double shift_east) {
    const auto started = std::chrono::steady_clock::now();
    mapbuild_road_import roads;
    mapbuild_osm_counts counts;
    if (!mapbuild_read_osm(file, shift_east, &roads, &counts)) {
        err << "navi-mapbuild: " << file << ": " << roads.error.text << "\n";
        return 2;
    }
    print_counts(file, counts, out);
    return mapbuild_write_import(file, roads, folder, started, out, err);
}
