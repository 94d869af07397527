/*
 * Reads a text list of node and link records into a road import, and writes roads back out in the
 * same form. Reading goes line by line into a table where links keep their node IDs as written;
 * once the last line is in, the IDs are turned into node indexes, lengths and link counts are
 * checked, and the shared table code makes the roads. The first error stops the reading and is
 * kept with its line, while changes that can be accepted become notes. The import function then
 * hands the result to the shared last steps.
 */
#include "tools/mapbuild/lib/roads/road_list.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <unordered_map>
#include <unordered_set>

#include "engine/mapdb/dataset/parcel_grid.h"
#include "tools/cli_file.h"
#include "tools/mapbuild/lib/roads/road_import.h"
#include "tools/mapbuild/lib/roads/road_network_parts.h"
#include "tools/trackbuild/lib/line_reader.h"

namespace {

constexpr double k_units_per_degree = MAPBUILD_UNITS_PER_DEGREE;
constexpr double k_max_length_m = mapbuild_roads::k_max_length;  // 524287 m, the 19 bits of a link entry
constexpr size_t k_max_links_at_node = mapbuild_roads::k_max_links_at_node;

// ---- UTF-8 -----------------------------------------------------------------

void utf16_to_utf8(const std::u16string& s, std::string* out) {
    for (size_t i = 0; i < s.size(); ++i) {
        uint32_t c = s[i];
        // A high surrogate followed by a low one makes one code point, and `++i` skips the second
        // half. For D83D DE00: 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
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
            // Three bytes carry 4 + 6 + 6 bits: U+4E1C becomes E4 B8 9C.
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
    // The words are put together with one space each, so wider gaps in the list are not kept.
    std::string s;
    for (size_t i = from; i < words.size(); ++i) {
        if (i > from) s += ' ';
        s += words[i];
    }
    return s;
}

// ---- Records -----------------------------------------------------------

struct reader {
    mapbuild_road_import* out = nullptr;
    mapbuild_road_table t;
    // Both run parallel to `t.links`: entry k belongs to link k, so they may only grow together
    // with it.
    std::vector<int64_t> from_id, to_id;  // each link's node IDs until resolved
    // From a node's ID to its index in `t.nodes`.
    std::unordered_map<int64_t, int32_t> node_index;
    std::unordered_set<int64_t> link_ids;
    // Each distinct name is stored once in `t.texts` and links share its index. The entry put in
    // here takes index 0, so `texts` must start out with one entry as well, or the first new name
    // would share that index.
    std::unordered_map<std::u16string, int32_t> name_index{{u"", 0}};
    // The line an error is reported at: the one being read, later that of the link being resolved.
    // 0 means the error belongs to no line, and the import then prints none.
    int64_t line = 0;
    double shift_east = 0;
    tb_error e;

    // Returns false so that a check can report and leave in one statement.
    bool fail(std::string text) {
        out->error = {line, std::move(text)};
        return false;
    }
    // A failure the shared line reader described.
    bool failed() { return fail(e.reason); }

    // `hi` must not be over 255, since the value is narrowed to a byte. `v` is left as it was on
    // failure, so a default set before stays.
    bool small(const tb_line& l, size_t i, const char* what, int64_t hi, uint8_t* v) {
        int64_t x = 0;
        if (!tb_integer(l, i, 0, hi, what, &x, &e)) return failed();
        *v = static_cast<uint8_t>(x);
        return true;
    }

    bool read_node(const tb_line& l) {
        mapbuild_table_node n;
        n.line = line;
        double x = 0, y = 0;
        if (!tb_word_count(l, 4, &e) || !tb_integer(l, 1, INT64_MIN, INT64_MAX, "ID", &n.id, &e) ||
            !tb_number(l, 2, -1e9, 1e9, "LON", &x, &e) || !tb_number(l, 3, -1e9, 1e9, "LAT", &y, &e))
            return failed();
        // The wide limits above only bound the numbers; whether the position fits the map is
        // decided here, with the shift taken into account.
        if (!mapbuild_grid_position(x, y, shift_east, &n.at))
            return fail("node " + std::to_string(n.id) + " lies off the map grid " + MAPBUILD_GRID_EXTENT);
        // The index is the place the node takes in the push below, so it must be taken before that
        // push. If the ID is known already, `it` leads to the first node with it, whose line the
        // message names.
        const auto [it, added] = node_index.emplace(n.id, static_cast<int32_t>(t.nodes.size()));
        if (!added)
            return fail("duplicate node ID " + std::to_string(n.id) + " (line " +
                        std::to_string(t.nodes[static_cast<size_t>(it->second)].line) + ")");
        t.nodes.push_back(n);
        return true;
    }

    bool read_link(const tb_line& w) {
        if (w.words.size() < 7) return fail("a link is: link ID FROM TO CLASS ONEWAY LENGTH_M [KIND] [SPEED] [NAME]");
        mapbuild_table_link l;
        l.line = line;
        int64_t from = 0, to = 0;
        if (!tb_integer(w, 1, INT64_MIN, INT64_MAX, "ID", &l.id, &e) ||
            !tb_integer(w, 2, INT64_MIN, INT64_MAX, "FROM", &from, &e) ||
            !tb_integer(w, 3, INT64_MIN, INT64_MAX, "TO", &to, &e) ||
            !tb_number(w, 6, 0, 1e12, "LENGTH_M", &l.length_m, &e))
            return failed();
        // CLASS runs from 0 to 7 and ONEWAY from 0 to 3; both must be given, unlike the fields
        // after the length.
        if (!small(w, 4, "CLASS", 7, &l.road_class) || !small(w, 5, "ONEWAY", 3, &l.oneway)) return false;
        if (l.length_m > k_max_length_m)
            return fail("link " + std::to_string(l.id) + " is over 524 km long (at most 524287 m)");
        // A length of 0.4 is raised to 1 and noted, not refused.
        if (l.length_m < 1) {
            char text[96];
            std::snprintf(text, sizeof text, "link %lld is %.2f m long; stored as 1 m", static_cast<long long>(l.id),
                          l.length_m);
            out->notes.push_back({line, text});
            l.length_m = 1;
        }
        // Kind by default from the class: 0-3 alike, 4-7 give 4.
        l.kind = l.road_class < 4 ? l.road_class : 4;
        // A "-" keeps the default, so a later field can be given without the earlier one: "link 7
        // 1 2 5 0 120 - 50" has class 5, hence kind 4, and speed 50.
        if (w.words.size() > 7 && w.words[7] != "-" && !small(w, 7, "KIND", 7, &l.kind)) return false;
        if (w.words.size() > 8 && w.words[8] != "-" && !small(w, 8, "SPEED", 255, &l.speed)) return false;
        if (w.words.size() > 9) {
            std::u16string u;
            if (!mapbuild_utf8_to_utf16(joined(w.words, 9), &u)) return fail("the name is not UTF-8");
            // The limit counts UTF-16 units, so a character outside the basic plane counts as two.
            if (u.size() > MAPBUILD_IMPORT_NAME_UNITS)
                return fail("the name is longer than " + std::to_string(MAPBUILD_IMPORT_NAME_UNITS) + " characters");
            // The map takes a copy of the name as its key, because `u` itself is moved into the
            // table when the name is new.
            const auto [it, added] = name_index.emplace(u, static_cast<int32_t>(t.texts.size()));
            if (added) t.texts.push_back(std::move(u));
            l.name = it->second;
        }
        // Checked before anything is pushed, so a refused link leaves the table and the two ID
        // lists in step.
        if (!link_ids.insert(l.id).second) return fail("duplicate link ID " + std::to_string(l.id));
        t.links.push_back(l);
        from_id.push_back(from);
        to_id.push_back(to);
        return true;
    }

    bool read_line(std::string_view s) {
        std::vector<tb_line> one;
        if (!tb_read_lines(s, &one, &e)) return failed();
        // A line without a record is passed over, but the caller has counted it, so later errors
        // still name the right line.
        if (one.empty()) return true;
        const tb_line& l = one[0];
        if (l.words[0] == "node") return read_node(l);
        if (l.words[0] == "link") return read_link(l);
        return fail("unknown record " + tb_quote(l.words[0]) + " (node or link)");
    }

    // A stated length far below the distance between the link's nodes (a
    // typo in a position or a length) would route through a road of the
    // wrong length: below half of it refuses the list.  A length longer
    // than the distance is a winding road, whose shape a list leaves out;
    // one over ten times it plus 100 m is taken with a note.
    bool plausible_length(const mapbuild_table_link& l, size_t k) {
        // For nodes 1000 m apart, 400 m is refused, 500 to 10100 m passes silently and 12000 m
        // passes with a note. Two nodes at the same place make this 0, so no length is refused
        // there and one over 100 m gets a note.
        const double apart = mapbuild_roads::segment_metres(t.nodes[static_cast<size_t>(l.from)].at,
                                                            t.nodes[static_cast<size_t>(l.to)].at);
        if (l.length_m >= apart / 2 && l.length_m <= 10 * apart + 100) return true;
        char text[240];
        if (l.length_m >= apart / 2) {
            std::snprintf(text, sizeof text,
                          "link %lld states %.1f m, its nodes %lld and %lld lie %.1f m apart: a winding road, taken "
                          "as stated",
                          static_cast<long long>(l.id), l.length_m, static_cast<long long>(from_id[k]),
                          static_cast<long long>(to_id[k]), apart);
            out->notes.push_back({l.line, text});
            return true;
        }
        std::snprintf(text, sizeof text,
                      "link %lld states %.1f m, but its nodes %lld and %lld lie %.1f m apart (a length of at least "
                      "half that is taken)",
                      static_cast<long long>(l.id), l.length_m, static_cast<long long>(from_id[k]),
                      static_cast<long long>(to_id[k]), apart);
        return fail(text);
    }

    // Every link's nodes, looked up once all nodes are read.
    bool resolve() {
        // Runs after the whole text is read, so a link may stand before its nodes in the list.
        for (size_t k = 0; k < t.links.size(); ++k) {
            mapbuild_table_link& l = t.links[k];
            // `fail` reports at `line`, which still holds the last line read; it has to follow the
            // link being checked.
            line = l.line;
            const auto f = node_index.find(from_id[k]), to = node_index.find(to_id[k]);
            if (f == node_index.end()) return fail("unknown node ID " + std::to_string(from_id[k]));
            if (to == node_index.end()) return fail("unknown node ID " + std::to_string(to_id[k]));
            // Indexes are compared, so two nodes with different IDs at one position pass here.
            if (f->second == to->second) return fail("link " + std::to_string(l.id) + " leads from a node to itself");
            l.from = f->second;
            l.to = to->second;
            if (!plausible_length(l, k)) return false;
        }
        int32_t crowded = -1, over = -1;
        // Counting needs the node indexes set above. On failure it gives the crowded node and the
        // link that went over, so the message names the node at that link's line.
        if (!mapbuild_table_count_links(t, &crowded, &over)) {
            line = t.links[static_cast<size_t>(over)].line;
            return fail("more than " + std::to_string(k_max_links_at_node) + " links at node " +
                        std::to_string(t.nodes[static_cast<size_t>(crowded)].id));
        }
        return true;
    }
};

}  // namespace

bool mapbuild_read_road_list(std::string_view text, mapbuild_road_import* out, double shift_east) {
    *out = {};
    reader rd;
    rd.out = out;
    rd.shift_east = shift_east;
    // The byte order mark would otherwise stick to the first word, and the first record would be
    // unknown.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    // Without a further newline `end` is npos, the rest of the text is taken as the last line and
    // the loop ends. A text ending in a newline gives one more, empty line, which is passed over.
    for (;;) {
        ++rd.line;
        const size_t end = text.find('\n');
        if (!rd.read_line(text.substr(0, end))) return false;
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    if (rd.t.links.empty()) {
        // The error concerns the list as a whole, so it carries no line.
        rd.line = 0;
        return rd.fail("the list holds no links");
    }
    rd.t.stated_lengths = true;
    // Placing the nodes and making the roads work on node indexes, so both wait until every link
    // is resolved.
    if (!rd.resolve()) return false;
    mapbuild_table_place_nodes(rd.t, out);
    std::stable_sort(out->notes.begin(), out->notes.end(),
                     [](const mapbuild_import_note& a, const mapbuild_import_note& b) { return a.line < b.line; });
    mapbuild_table_roads(rd.t, out);
    return true;
}

int32_t mapbuild_import_road_list(const std::string& list_file, const std::string& folder, std::ostream& out,
                                  std::ostream& err, double shift_east) {
    // Taken before the file is read, so the time printed at the end includes reading.
    const auto started = std::chrono::steady_clock::now();
    std::string text;
    if (const std::string problem = gvm_cli_file_problem(list_file, &text); !problem.empty()) {
        err << list_file << ": " << problem << "\n";
        return 2;
    }
    mapbuild_road_import list;
    const bool read = mapbuild_read_road_list(text, &list, shift_east);
    // Swapping with an empty string gives the memory back, which `clear()` need not do.
    std::string().swap(text);  // the networks need the room
    if (!read) {
        err << "navi-mapbuild: " << list_file;
        if (list.error.line > 0) err << " line " << list.error.line;
        err << ": " << list.error.text << "\n";
        return 2;
    }
    return mapbuild_write_import(list_file, list, folder, started, out, err);
}

// Writes all nodes first, then one link for each segment, so a road of four points becomes three
// links. Route numbers, link flags and the hidden mark are not written, so reading the list back
// does not restore them.
void mapbuild_write_road_list(const std::vector<mapbuild_road>& roads, std::ostream& out) {
    // Node IDs go by position: roads with a point at the same coordinates share a node there and
    // so stay joined.
    std::unordered_map<uint64_t, int64_t> ids;
    // Going through 32 unsigned bits keeps a negative y from spreading its sign into the x half:
    // (1, -1) gives 0x00000001FFFFFFFF.
    const auto key = [](mapbuild_xy p) { return (uint64_t{static_cast<uint32_t>(p.x)} << 32) | uint32_t(p.y); };
    char line[160];
    for (const mapbuild_road& r : roads)
        for (const mapbuild_xy& p : r.points)
            if (ids.emplace(key(p), static_cast<int64_t>(ids.size()) + 1).second) {
                // After the insertion the map's size equals the ID just given, so the first node
                // is 1.
                std::snprintf(line, sizeof line, "node %zu %.8f %.8f\n", ids.size(), p.x / k_units_per_degree,
                              p.y / k_units_per_degree);
                out << line;
            }
    int64_t link = 0;
    std::string name;
    for (const mapbuild_road& r : roads) {
        name.clear();
        utf16_to_utf8(r.name, &name);
        // Written as i + 1 < size so that a road without points ends at once; size() - 1 would
        // wrap around.
        for (size_t i = 0; i + 1 < r.points.size(); ++i) {
            const mapbuild_xy a = r.points[i], b = r.points[i + 1];
            // Both ends would have the same node ID, and the reader refuses a link from a node to
            // itself.
            if (a == b) continue;
            // Stated lengths hold one entry per segment, at the index of its first point; without
            // them the length is measured between the points.
            const double metres = r.lengths_m.empty() ? mapbuild_roads::segment_metres(a, b) : r.lengths_m[i];
            // KIND and SPEED are written even for unnamed roads, so that a name lands at the tenth
            // word, where the reader looks for it.
            std::snprintf(line, sizeof line, "link %lld %lld %lld %d %d %.1f %d %d", static_cast<long long>(++link),
                          static_cast<long long>(ids[key(a)]), static_cast<long long>(ids[key(b)]), r.road_class,
                          r.oneway, metres, r.kind, r.speed);
            out << line;
            if (!name.empty()) out << ' ' << name;
            out << '\n';
        }
    }
}
