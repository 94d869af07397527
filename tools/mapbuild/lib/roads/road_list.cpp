#include "tools/mapbuild/lib/roads/road_list.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <unordered_map>
#include <unordered_set>

#include "engine/mapdb/dataset/parcel_grid.h"
#include "tools/cli_file.h"
#include "tools/mapbuild/lib/demo/demo_city.h"
#include "tools/mapbuild/lib/reports/road_report.h"
#include "tools/mapbuild/lib/roads/road_climb.h"
#include "tools/mapbuild/lib/roads/road_network_parts.h"
#include "tools/mapbuild/lib/roads/road_set.h"
#include "tools/trackbuild/lib/line_reader.h"

namespace {

constexpr double k_units_per_degree = 3600000.0;
constexpr double k_max_length_m = mapbuild_roads::k_max_length;  // 524287 m, the 19 bits of a link entry
constexpr size_t k_max_links_at_node = mapbuild_roads::k_max_links_at_node;

// ---- UTF-8 -----------------------------------------------------------------

// Strict UTF-8 to UTF-16 (surrogate pairs above U+FFFF); false for any
// malformed, overlong or surrogate sequence.
bool utf8_to_utf16(std::string_view s, std::u16string* out) {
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

void utf16_to_utf8(const std::u16string& s, std::string* out) {
    for (size_t i = 0; i < s.size(); ++i) {
        uint32_t c = s[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF)
            c = 0x10000 + ((c - 0xD800) << 10) + (s[++i] - 0xDC00u);
        else if (c >= 0xD800 && c <= 0xDFFF)
            c = 0xFFFD;  // a lone surrogate has no UTF-8 form
        if (c < 0x80) {
            out->push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out->push_back(static_cast<char>(0xC0 | (c >> 6)));
            out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out->push_back(static_cast<char>(0xE0 | (c >> 12)));
            out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out->push_back(static_cast<char>(0xF0 | (c >> 18)));
            out->push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
}

// The words of a line, the name being all words from the tenth on.
std::string joined(const std::vector<std::string_view>& words, size_t from) {
    std::string s;
    for (size_t i = from; i < words.size(); ++i) {
        if (i > from) s += ' ';
        s += words[i];
    }
    return s;
}

// ---- Records -----------------------------------------------------------

struct node_rec {
    int64_t id = 0;
    int64_t line = 0;
    mapbuild_xy at{};
    int32_t links = 0;
};

struct link_rec {
    int64_t id = 0;
    int64_t line = 0;
    int64_t from_id = 0, to_id = 0;
    int32_t from = -1, to = -1;  // node indexes once resolved
    double length_m = 0;
    uint8_t road_class = 0, oneway = 0, kind = 0, speed = 0;
    int32_t name = 0;  // index into the list's names
};

struct reader {
    mapbuild_road_list* out = nullptr;
    std::vector<node_rec> nodes;
    std::vector<link_rec> links;
    std::unordered_map<int64_t, int32_t> node_index;
    std::unordered_set<int64_t> link_ids;
    std::vector<std::u16string> names{u""};
    std::unordered_map<std::u16string, int32_t> name_index{{u"", 0}};
    int64_t line = 0;
    tb_error e;

    bool fail(std::string text) {
        out->error = {line, std::move(text)};
        return false;
    }
    // A failure the shared line reader described.
    bool failed() { return fail(e.reason); }

    bool small(const tb_line& l, size_t i, const char* what, int64_t hi, uint8_t* v) {
        int64_t x = 0;
        if (!tb_integer(l, i, 0, hi, what, &x, &e)) return failed();
        *v = static_cast<uint8_t>(x);
        return true;
    }

    bool read_node(const tb_line& l) {
        node_rec n;
        n.line = line;
        double x = 0, y = 0;
        if (!tb_word_count(l, 4, &e) || !tb_integer(l, 1, INT64_MIN, INT64_MAX, "ID", &n.id, &e) ||
            !tb_number(l, 2, -1e9, 1e9, "LON", &x, &e) || !tb_number(l, 3, -1e9, 1e9, "LAT", &y, &e))
            return failed();
        x = std::round(x * k_units_per_degree);
        y = std::round(y * k_units_per_degree);
        // Strictly inside: a node on the grid's edge could not be moved off it.
        if (x <= GVM_GRID_MIN_X || x >= GVM_GRID_MAX_X || y <= GVM_GRID_MIN_Y || y >= GVM_GRID_MAX_Y)
            return fail("node " + std::to_string(n.id) +
                        " lies off the map grid (longitude -180 to 180, latitude -80 to 80)");
        n.at = {static_cast<int32_t>(x), static_cast<int32_t>(y)};
        const auto [it, added] = node_index.emplace(n.id, static_cast<int32_t>(nodes.size()));
        if (!added)
            return fail("duplicate node ID " + std::to_string(n.id) + " (line " +
                        std::to_string(nodes[static_cast<size_t>(it->second)].line) + ")");
        nodes.push_back(n);
        return true;
    }

    bool read_link(const tb_line& w) {
        if (w.words.size() < 7) return fail("a link is: link ID FROM TO CLASS ONEWAY LENGTH_M [KIND] [SPEED] [NAME]");
        link_rec l;
        l.line = line;
        if (!tb_integer(w, 1, INT64_MIN, INT64_MAX, "ID", &l.id, &e) ||
            !tb_integer(w, 2, INT64_MIN, INT64_MAX, "FROM", &l.from_id, &e) ||
            !tb_integer(w, 3, INT64_MIN, INT64_MAX, "TO", &l.to_id, &e) ||
            !tb_number(w, 6, 0, 1e12, "LENGTH_M", &l.length_m, &e))
            return failed();
        if (!small(w, 4, "CLASS", 7, &l.road_class) || !small(w, 5, "ONEWAY", 3, &l.oneway)) return false;
        if (l.length_m > k_max_length_m)
            return fail("link " + std::to_string(l.id) + " is over 524 km long (at most 524287 m)");
        if (l.length_m < 1) {
            char text[96];
            std::snprintf(text, sizeof text, "link %lld is %.2f m long; stored as 1 m", static_cast<long long>(l.id),
                          l.length_m);
            out->notes.push_back({line, text});
            l.length_m = 1;
        }
        // Kind by default from the class: 0-3 alike, 4-7 give 4.
        l.kind = l.road_class < 4 ? l.road_class : 4;
        if (w.words.size() > 7 && w.words[7] != "-" && !small(w, 7, "KIND", 7, &l.kind)) return false;
        if (w.words.size() > 8 && w.words[8] != "-" && !small(w, 8, "SPEED", 255, &l.speed)) return false;
        if (w.words.size() > 9) {
            std::u16string u;
            if (!utf8_to_utf16(joined(w.words, 9), &u)) return fail("the name is not UTF-8");
            if (u.size() > MAPBUILD_LIST_NAME_UNITS)
                return fail("the name is longer than " + std::to_string(MAPBUILD_LIST_NAME_UNITS) + " characters");
            const auto [it, added] = name_index.emplace(u, static_cast<int32_t>(names.size()));
            if (added) names.push_back(std::move(u));
            l.name = it->second;
        }
        if (!link_ids.insert(l.id).second) return fail("duplicate link ID " + std::to_string(l.id));
        links.push_back(l);
        return true;
    }

    bool read_line(std::string_view s) {
        std::vector<tb_line> one;
        if (!tb_read_lines(s, &one, &e)) return failed();
        if (one.empty()) return true;
        const tb_line& l = one[0];
        if (l.words[0] == "node") return read_node(l);
        if (l.words[0] == "link") return read_link(l);
        return fail("unknown record " + tb_quote(l.words[0]) + " (node or link)");
    }

    // A stated length far from the distance between the link's nodes (a
    // typo in a position or a length) would route through a road of the
    // wrong length: below half of it, or over ten times it plus 100 m,
    // refuses the list.
    bool plausible_length(const link_rec& l) {
        const double apart =
            mapbuild_roads::segment_metres(nodes[static_cast<size_t>(l.from)].at, nodes[static_cast<size_t>(l.to)].at);
        if (l.length_m >= apart / 2 && l.length_m <= 10 * apart + 100) return true;
        char text[200];
        std::snprintf(text, sizeof text,
                      "link %lld states %.1f m, but its nodes %lld and %lld lie %.1f m apart (a length from half "
                      "that to ten times that plus 100 m is taken)",
                      static_cast<long long>(l.id), l.length_m, static_cast<long long>(l.from_id),
                      static_cast<long long>(l.to_id), apart);
        return fail(text);
    }

    // Every link's nodes, looked up once all nodes are read.
    bool resolve() {
        for (link_rec& l : links) {
            line = l.line;
            const auto f = node_index.find(l.from_id), t = node_index.find(l.to_id);
            if (f == node_index.end()) return fail("unknown node ID " + std::to_string(l.from_id));
            if (t == node_index.end()) return fail("unknown node ID " + std::to_string(l.to_id));
            if (f->second == t->second) return fail("link " + std::to_string(l.id) + " leads from a node to itself");
            l.from = f->second;
            l.to = t->second;
            if (!plausible_length(l)) return false;
            for (const int32_t n : {l.from, l.to})
                if (static_cast<size_t>(++nodes[static_cast<size_t>(n)].links) > k_max_links_at_node)
                    return fail("more than " + std::to_string(k_max_links_at_node) + " links at node " +
                                std::to_string(nodes[static_cast<size_t>(n)].id));
        }
        return true;
    }

    // Nodes that links use get positions of their own off every level-1
    // cell edge: a node on an edge is moved one unit off it, one on another
    // node's position one unit east (a unit is a few centimetres).
    void place_nodes() {
        std::unordered_map<uint64_t, int32_t> taken;
        const auto key = [](mapbuild_xy p) { return (uint64_t{static_cast<uint32_t>(p.x)} << 32) | uint32_t(p.y); };
        int32_t w = 0, h = 0;
        gvm_mdb_grid_cell_size(1, &w, &h);
        const auto on_x_edge = [&](int32_t x) { return (int64_t{x} - GVM_GRID_MIN_X) % w == 0; };
        const auto on_y_edge = [&](int32_t y) { return (int64_t{y} - GVM_GRID_MIN_Y) % h == 0; };
        for (node_rec& n : nodes) {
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
                const node_rec& other = nodes[static_cast<size_t>(at->second)];
                out->notes.push_back({n.line, which + " lies on node " + std::to_string(other.id) + " (line " +
                                                  std::to_string(other.line) + "); moved one unit " +
                                                  (step > 0 ? "east" : "west")});
                do {
                    n.at.x += on_x_edge(n.at.x + step) ? 2 * step : step;
                } while (taken.count(key(n.at)));
            }
            taken.emplace(key(n.at), static_cast<int32_t>(&n - nodes.data()));
        }
    }
};

// ---- Joining links into roads ----------------------------------------------

uint8_t turned(uint8_t oneway) { return oneway == 1 ? 2 : oneway == 2 ? 1 : oneway; }

struct joiner {
    const std::vector<node_rec>& nodes;
    const std::vector<link_rec>& links;
    std::vector<int32_t> first, at;  // the links at each node: at[first[n] .. first[n + 1])

    joiner(const std::vector<node_rec>& n, const std::vector<link_rec>& l) : nodes(n), links(l) {
        first.assign(nodes.size() + 1, 0);
        for (const link_rec& k : links) {
            ++first[static_cast<size_t>(k.from) + 1];
            ++first[static_cast<size_t>(k.to) + 1];
        }
        for (size_t i = 1; i < first.size(); ++i) first[i] += first[i - 1];
        at.resize(links.size() * 2);
        std::vector<int32_t> fill(first.begin(), first.end() - 1);
        for (size_t i = 0; i < links.size(); ++i)
            for (const int32_t n : {links[i].from, links[i].to})
                at[static_cast<size_t>(fill[static_cast<size_t>(n)]++)] = static_cast<int32_t>(i);
    }

    // The one-way code of link k taken from node n to its other end.
    uint8_t oneway_from(int32_t k, int32_t n) const {
        const link_rec& l = links[static_cast<size_t>(k)];
        return l.from == n ? l.oneway : turned(l.oneway);
    }
    int32_t other_end(int32_t k, int32_t n) const {
        const link_rec& l = links[static_cast<size_t>(k)];
        return l.from == n ? l.to : l.from;
    }
    // The link that goes on from k through node n when exactly two alike
    // links meet there; -1 where a road ends.
    int32_t through(int32_t k, int32_t n) const {
        const auto b = static_cast<size_t>(first[static_cast<size_t>(n)]);
        if (first[static_cast<size_t>(n) + 1] - first[static_cast<size_t>(n)] != 2) return -1;
        const int32_t j = at[b] == k ? at[b + 1] : at[b];
        if (j == k) return -1;
        const link_rec &p = links[static_cast<size_t>(k)], &q = links[static_cast<size_t>(j)];
        if (p.road_class != q.road_class || p.kind != q.kind || p.speed != q.speed || p.name != q.name) return -1;
        // Arriving along k and leaving along j, both one-way codes read the same way.
        if (turned(oneway_from(k, n)) != oneway_from(j, n)) return -1;
        return j;
    }

    void join(const std::vector<std::u16string>& names, mapbuild_road_list* out) {
        std::vector<bool> used(links.size(), false);
        for (size_t s = 0; s < links.size(); ++s) {
            if (used[s]) continue;
            // Back to where the road starts (or around a ring to s itself).
            auto k = static_cast<int32_t>(s);
            int32_t start = links[s].from;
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
                add_road({run[0]}, names, out);
                add_road({run[1]}, names, out);
            } else {
                add_road(run, names, out);
            }
        }
    }

    void add_road(const std::vector<std::pair<int32_t, int32_t>>& run, const std::vector<std::u16string>& names,
                  mapbuild_road_list* out) const {
        const link_rec& l = links[static_cast<size_t>(run[0].first)];
        mapbuild_road r;
        r.road_class = l.road_class;
        r.kind = l.kind;
        r.speed = l.speed;
        r.oneway = oneway_from(run[0].first, run[0].second);
        r.name = names[static_cast<size_t>(l.name)];
        r.points.push_back(nodes[static_cast<size_t>(run[0].second)].at);
        for (const auto& [k, n] : run) {
            r.points.push_back(nodes[static_cast<size_t>(other_end(k, n))].at);
            r.lengths_m.push_back(links[static_cast<size_t>(k)].length_m);
        }
        out->roads.push_back(std::move(r));
        out->road_line.push_back(l.line);
    }
};

}  // namespace

bool mapbuild_read_road_list(std::string_view text, mapbuild_road_list* out) {
    *out = {};
    reader rd;
    rd.out = out;
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    for (;;) {
        ++rd.line;
        const size_t end = text.find('\n');
        if (!rd.read_line(text.substr(0, end))) return false;
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    if (rd.links.empty()) {
        rd.line = 0;
        return rd.fail("the list holds no links");
    }
    if (!rd.resolve()) return false;
    rd.place_nodes();
    std::stable_sort(out->notes.begin(), out->notes.end(),
                     [](const mapbuild_list_note& a, const mapbuild_list_note& b) { return a.line < b.line; });
    out->nodes = static_cast<int64_t>(rd.nodes.size());
    out->links = static_cast<int64_t>(rd.links.size());
    mapbuild_xy lo{INT32_MAX, INT32_MAX}, hi{INT32_MIN, INT32_MIN};
    for (const node_rec& n : rd.nodes)
        if (n.links) {
            lo = {std::min(lo.x, n.at.x), std::min(lo.y, n.at.y)};
            hi = {std::max(hi.x, n.at.x), std::max(hi.y, n.at.y)};
        }
    out->centre = {static_cast<int32_t>((int64_t{lo.x} + hi.x) / 2), static_cast<int32_t>((int64_t{lo.y} + hi.y) / 2)};
    joiner(rd.nodes, rd.links).join(rd.names, out);
    return true;
}

int32_t mapbuild_import_road_list(const std::string& list_file, const std::string& folder, std::ostream& out,
                                  std::ostream& err) {
    const auto started = std::chrono::steady_clock::now();
    std::string text;
    if (const std::string problem = gvm_cli_file_problem(list_file, &text); !problem.empty()) {
        err << list_file << ": " << problem << "\n";
        return 2;
    }
    mapbuild_road_list list;
    const bool read = mapbuild_read_road_list(text, &list);
    std::string().swap(text);  // the networks need the room
    if (!read) {
        err << "navi-mapbuild: " << list_file;
        if (list.error.line > 0) err << " line " << list.error.line;
        err << ": " << list.error.text << "\n";
        return 2;
    }
    mapbuild_road_options options;
    options.split_links = MAPBUILD_CITY_SPLIT_LINKS;
    mapbuild_road_network net;
    std::string error;
    out << "import: " << list.nodes << " nodes, " << list.links << " links joined into " << list.roads.size()
        << " roads" << std::endl;
    const mapbuild_climb_result climb = mapbuild_climb_roads(list.roads, {});
    out << "climb: " << climb.by_reach << " roads to level 2 on long best routes; joining pieces: level 2 "
        << climb.pieces_before[0] << " -> " << climb.pieces_after[0] << " (" << climb.joining[0] << " roads), level 4 "
        << climb.pieces_before[1] << " -> " << climb.pieces_after[1] << " (" << climb.joining[1] << " roads), level 5 "
        << climb.pieces_before[2] << " -> " << climb.pieces_after[2] << " (" << climb.joining[2] << " roads)"
        << std::endl;
    const mapbuild_road_set_result r =
        mapbuild_write_road_set(folder, list.roads, options, list.centre, &net, &error, &out);
    if (r != MAPBUILD_ROAD_SET_WRITTEN) {
        err << "navi-mapbuild: " << list_file;
        if (r == MAPBUILD_ROAD_SET_NOT_BUILT && net.error_road >= 0)
            err << " line " << list.road_line[static_cast<size_t>(net.error_road)];
        err << ": " << error << "\n";
        return r == MAPBUILD_ROAD_SET_NOT_BUILT ? 2 : 1;
    }
    constexpr size_t k_shown_notes = 50;
    for (size_t i = 0; i < list.notes.size() && i < k_shown_notes; ++i)
        out << list_file << " line " << list.notes[i].line << ": " << list.notes[i].text << "\n";
    if (list.notes.size() > k_shown_notes) out << "... and " << list.notes.size() - k_shown_notes << " more changes\n";
    size_t level1 = 0;
    for (const mapbuild_net_parcel& P : net.parcels) level1 += P.links.size() - 1;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    out << "import: " << list.nodes << " nodes (" << list.unused_nodes << " without links), " << list.links
        << " links joined into " << list.roads.size() << " roads, " << level1 << " level-1 links, " << list.notes.size()
        << " changes\n";
    mapbuild_road_summary(net, out);
    out << "built and written in " << seconds << " s to " << folder << "\n";
    return 0;
}

void mapbuild_write_road_list(const std::vector<mapbuild_road>& roads, std::ostream& out) {
    std::unordered_map<uint64_t, int64_t> ids;
    const auto key = [](mapbuild_xy p) { return (uint64_t{static_cast<uint32_t>(p.x)} << 32) | uint32_t(p.y); };
    char line[160];
    for (const mapbuild_road& r : roads)
        for (const mapbuild_xy& p : r.points)
            if (ids.emplace(key(p), static_cast<int64_t>(ids.size()) + 1).second) {
                std::snprintf(line, sizeof line, "node %zu %.8f %.8f\n", ids.size(), p.x / k_units_per_degree,
                              p.y / k_units_per_degree);
                out << line;
            }
    int64_t link = 0;
    std::string name;
    for (const mapbuild_road& r : roads) {
        name.clear();
        utf16_to_utf8(r.name, &name);
        for (size_t i = 0; i + 1 < r.points.size(); ++i) {
            const mapbuild_xy a = r.points[i], b = r.points[i + 1];
            if (a == b) continue;
            const double metres = r.lengths_m.empty() ? mapbuild_roads::segment_metres(a, b) : r.lengths_m[i];
            std::snprintf(line, sizeof line, "link %lld %lld %lld %d %d %.1f %d %d", static_cast<long long>(++link),
                          static_cast<long long>(ids[key(a)]), static_cast<long long>(ids[key(b)]), r.road_class,
                          r.oneway, metres, r.kind, r.speed);
            out << line;
            if (!name.empty()) out << ' ' << name;
            out << '\n';
        }
    }
}
