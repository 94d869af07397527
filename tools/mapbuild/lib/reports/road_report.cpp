/*
 * Reports on roads from two sides: the network held in memory by the builder, as totals per level,
 * and a finished data set read back around one point. The second way finds the nearest link, then
 * uses its parcel, link number and nearer end node as keys for everything that follows: the links
 * at the node, the node itself and the links sharing the road id. Those reads go through the
 * engine's open data set, which mapbuild_road_report keeps alive around report.
 */
#include "tools/mapbuild/lib/reports/road_report.h"

#include <cstdint>
#include <string>
#include <vector>

#include "engine/mapdb/dataset/map_dataset.h"
#include "engine/mapdb/map_keys.h"
#include "engine/mapdb/roads/road_net_view.h"
#include "engine/mapdb/roads/road_network.h"
#include "tools/mapbuild/lib/reports/report_set.h"

namespace {

// Has no length limit, so the text must end in a zero unit.
std::string utf8(const char16_t* s) { return mapbuild_utf8(s, SIZE_MAX); }

// Reads the units from bytes into a string of its own, so the source needs neither alignment nor a
// terminator. Null gives an empty string, and a zero unit inside count ends the text.
std::string utf8(const uint8_t* units, int32_t count) {
    std::u16string t;
    for (int32_t i = 0; units && i < count; ++i) t += static_cast<char16_t>(gvm_get_u16(units + 2 * i));
    return utf8(t.c_str());
}

void print_refs(std::ostream& out, const gvm_mdb_link_ref* list, int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
        char16_t name[32];
        // The size is in bytes, 64 for these 32 units. The buffer is not initialised, so it is
        // printed only when the call returned 0.
        const bool named = gvm_mdb_road_name(list[i].parcel, list[i].link, name, sizeof name) == 0;
        out << "  parcel " << list[i].parcel << " link " << list[i].link << " end " << int{list[i].end_flag}
            << " direction " << int{list[i].direction} << (named ? " " + utf8(name) : std::string()) << "\n";
    }
}

// What guidance reads of a link: kind, class-3 flag, class nibble, both
// headings, sign values, branch number and the sign text's parts.
void print_guidance_link(std::ostream& out, const gvm_mdb_link_ref& ref) {
    gvm_mdb_link_attr a{};
    if (gvm_mdb_read_link_attributes(ref.parcel, ref.link, &a) != 0) {
        out << "    (no attributes)\n";
        return;
    }
    // The attribute words are packed: the low four bits of word_b are the kind, bit 16 of word_a
    // the flag and its low four bits the nibble. With word_a 0x10003 this prints class-3 1, nibble
    // 3.
    out << "    kind " << (a.word_b & 0xF) << ", class-3 " << ((a.word_a >> 16) & 1) << ", nibble " << (a.word_a & 0xF)
        << ", headings " << a.start_value << " " << a.end_value << ", sign values " << a.detail4 << " " << a.detail6
        << ", branch " << gvm_mdb_link_branch_no(ref.parcel, ref.link);
    gvm_road_net_view v;
    int32_t units = 0;
    // The text is used while v is still in scope. A parcel that cannot be opened is treated like a
    // link without sign text.
    const uint8_t* text = v.open(ref.parcel) == 0 ? v.sign_text_at(ref.link, &units) : nullptr;
    if (text) {
        // A part per travel direction, separated by the sign's separator.
        std::string part;
        int32_t k = 0;
        const auto flush = [&]() { out << ", sign part " << k++ << " \"" << part << "\""; };
        // Cuts the text at each separator: units A, separator, B print part 0 "A" and part 1 "B".
        // Empty parts are printed too, which keeps the numbers in step with the positions.
        for (int32_t i = 0; i < units; ++i) {
            const uint16_t c = gvm_get_u16(text + 2 * i);
            if (c == GVM_SIGN_PART_SEPARATOR) {
                flush();
                part.clear();
            } else {
                const char16_t one[2] = {static_cast<char16_t>(c), 0};
                part += utf8(one);
            }
        }
        // The last part has no separator after it and would be lost without this call.
        flush();
    }
    out << "\n";
}

void print_guidance_node(std::ostream& out, uint32_t parcel, int32_t node) {
    gvm_mdb_node_pos pos{};
    // A node that cannot be read prints nothing, and the report goes on.
    if (gvm_rg_get_node(parcel, node, &pos) != 0) return;
    gvm_road_net_view v;
    int32_t units = 0;
    const uint8_t* text = v.open(parcel) == 0 ? v.node_text_at(node, &units) : nullptr;
    out << "node " << node << ": type " << gvm_node_kind(pos.attr) << ", " << gvm_node_link_count(pos.attr) << " links"
        << (gvm_node_is_border(pos.attr) ? ", on the border" : "")
        << (text ? ", text \"" + utf8(text, units) + "\"" : std::string()) << "\n";
}

int32_t report(int32_t x, int32_t y, std::ostream& out) {
    mapbuild_near_node near;
    // Only this search, the attribute read inside it and the link read below can make the report
    // fail; later errors just shorten the output.
    int32_t r = mapbuild_find_near_node(x, y, out, &near);
    if (r != 0) return r;
    const uint32_t parcel = near.parcel;
    const int16_t link = near.link;
    char16_t name[32];
    const int32_t named = gvm_mdb_road_name(parcel, link, name, sizeof name);
    gvm_mdb_road_link rec{};
    r = gvm_loc_read_link(link, parcel, &rec, 1, nullptr, nullptr);
    if (r != 0) return r;
    out << "nearest road: parcel " << parcel << " link " << link << " "
        << (named == 0 ? utf8(name) : std::string("(no name)")) << ", nodes " << rec.start_node << " - " << rec.end_node
        << ", road id " << gvm_mdb_link_road_id(parcel, link) << "\n";
    // The end of the link closer to the point, measured as the sum of the x and y distances; the
    // start node wins a tie.
    const int32_t node = near.node;
    std::vector<gvm_mdb_link_ref> list(64);
    int32_t count = 0;
    // The capacity is passed separately here and count only receives the result. The limit must
    // match the size of list.
    r = gvm_mdb_links_at_node(parcel, node, 64, &count, list.data());
    out << "links at node " << node << ":\n";
    if (r == 0) {
        for (int32_t i = 0; i < count; ++i) {
            print_refs(out, &list[static_cast<size_t>(i)], 1);
            print_guidance_link(out, list[static_cast<size_t>(i)]);
        }
    }
    print_guidance_node(out, parcel, node);
    // For the road walk count is also the input capacity, so it is set back to the size of list.
    // The walk overwrites the links of the node, which have been printed by now.
    count = 64;
    const int32_t id = gvm_mdb_link_road_id(parcel, link);
    r = gvm_mdb_links_of_road_id(parcel, static_cast<uint32_t>(id), &count, list.data());
    out << "road walk (" << r << "):\n";
    // After a failure count and list are not relied on, and 0 entries are printed.
    print_refs(out, list.data(), r == 0 ? count : 0);
    return 0;
}

}  // namespace

void mapbuild_road_summary(const mapbuild_road_network& net, std::ostream& out) {
    struct row {
        const char* what;
        int32_t level;
        mapbuild_net_role role;
        size_t parcels = 0, links = 0, nodes = 0, bans = 0, border = 0;
    };
    // Level and role together select a row, since level 2 occurs twice: a combined parcel counts
    // in the second row, an upper one in the third. A parcel matching no row is left out of the
    // totals.
    row rows[] = {{"level 1 (split cells)", 1, MAPBUILD_NET_DETAIL},
                  {"level 2 (unsplit cells, every road)", 2, MAPBUILD_NET_COMBINED},
                  {"level 2 (main roads of split cells)", 2, MAPBUILD_NET_UPPER},
                  {"level 4", 4, MAPBUILD_NET_UPPER},
                  {"level 5", 5, MAPBUILD_NET_UPPER}};
    for (const mapbuild_net_parcel& P : net.stored)
        for (row& r : rows) {
            if (r.level != P.level || r.role != P.role) continue;
            r.parcels += 1;
            // Entry 0 of links and nodes is a placeholder, so numbering starts at 1 and a parcel
            // with three links holds four entries. The vectors must never be empty here, as the
            // unsigned subtraction would wrap around.
            r.links += P.links.size() - 1;
            r.nodes += P.nodes.size() - 1;
            for (size_t n = 1; n < P.nodes.size(); ++n) {
                // Bans are added up over the nodes that hold them, while a border node counts once
                // in its own parcel.
                r.bans += P.nodes[n].bans.size();
                r.border += P.nodes[n].border ? 1 : 0;
            }
        }
    for (const row& r : rows)
        out << r.what << ": " << r.parcels << " parcels, " << r.links << " links, " << r.nodes << " nodes (" << r.border
            << " on borders), " << r.bans << " banned turns\n";
}

int32_t mapbuild_road_report(const std::string& folder, int32_t x, int32_t y, std::ostream& out) {
    const mapbuild_open_set set(folder);
    if (set.result() != 0) {
        out << "cannot open the map data set in " << folder << " (" << set.result() << ")\n";
        return set.result();
    }
    // The set stays in scope until report has returned; its destructor releases the buffer the
    // engine reads from.
    return report(x, y, out);
}
