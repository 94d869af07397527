// The data sets of the stored road networks: road geometry, network (links,
// nodes, connections, banned turns, border peers, split border table), link
// topology and link expansion, placed in the slots of data class 1.
#include <cstdlib>
#include <iterator>
#include <map>
#include <optional>

#include "engine/mapdb/dataset/parcel_grid.h"
#include "engine/mapdb/map_keys.h"
#include "tools/mapbuild/lib/data_set_builder.h"
#include "tools/mapbuild/lib/roads/road_network_parts.h"
#include "tools/mapbuild/lib/roads/road_render_layers.h"

using namespace mapbuild_roads;

// The tests run in order, so a road that passes as expressway or side road never reaches the speed
// test. The rest are split by speed alone: 90 is fast, 61 is middle, 60 is slow.
uint8_t mapbuild_road_grade(const mapbuild_road& r) {
    // Only the low four bits name the kind; MAPBUILD_LINK_CLASS3 is tested against the full flags.
    // The second way to the top grade needs link_flags to be entirely zero, so a class-0 road with
    // any flag bit set has to qualify as a main line instead.
    const uint8_t link_kind = r.link_flags & 0xF;
    const bool main_line = link_kind == MAPBUILD_LINK_MAIN || link_kind == MAPBUILD_LINK_MAIN_OTHER;
    if ((main_line && (r.link_flags & MAPBUILD_LINK_CLASS3)) || (r.link_flags == 0 && r.road_class == 0))
        return MAPBUILD_GRADE_EXPRESSWAY;
    if (link_kind == MAPBUILD_LINK_SIDE_ROAD) return MAPBUILD_GRADE_SIDE_ROAD;
    if (r.speed >= 90) return MAPBUILD_GRADE_FAST;
    return r.speed > 60 ? MAPBUILD_GRADE_MIDDLE : MAPBUILD_GRADE_SLOW;
}

namespace {

// One entry more than count, because records are numbered from 1 and entry 0 stays blank.
// zeroed(3, 12) gives 48 bytes, with record 3 at byte 36.
std::vector<uint8_t> zeroed(size_t count, size_t size) { return std::vector<uint8_t>((count + 1) * size, 0); }

// A text area of UTF-16 texts, each placed once; offset 0 stays free (it
// means none).
struct text_area {
    // These four bytes push the first text to offset 4.
    std::vector<uint8_t> bytes = std::vector<uint8_t>(4, 0);
    std::map<std::u16string, uint32_t> placed;
    // The current end of bytes is the offset offered to the map. If the text is already there,
    // emplace keeps the old offset and nothing is appended. A new text goes in low byte first with
    // a two-byte zero end, so two characters placed at 4 take 6 bytes and the next text starts at
    // 10.
    uint32_t place(const std::u16string& t) {
        const auto [it, fresh] = placed.emplace(t, static_cast<uint32_t>(bytes.size()));
        if (fresh) {
            for (const char16_t c : t) {
                bytes.push_back(static_cast<uint8_t>(c & 0xFF));
                bytes.push_back(static_cast<uint8_t>(c >> 8));
            }
            bytes.push_back(0);
            bytes.push_back(0);
        }
        return it->second;
    }
};

// The separator goes between parts only, so a single part comes back unchanged and an empty list
// gives an empty text.
std::u16string sign_text(const std::vector<std::u16string>& parts) {
    std::u16string t;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i) t += GVM_SIGN_PART_SEPARATOR;
        t += parts[i];
    }
    return t;
}

// Topology flags: bits 0-3 the road grade; the link's sign-table entry
// holds a text, a branch number.
constexpr uint32_t k_has_sign_text = 1u << 12;
constexpr uint32_t k_has_branch = 1u << 15;
// Limits of the sign table: i16 sign indexes, 24-bit text offsets.
constexpr size_t k_max_signs = 32767;
constexpr size_t k_max_sign_text = 0xFFFFFF;

mapbuild_data_set framed(const mapbuild_net_parcel& P) {
    mapbuild_data_set d;
    gvm_mdb_grid_parcel_rect(P.parcel, &d.min_x, &d.min_y, &d.max_x, &d.max_y);
    return d;
}

// The frame is set before the layers are made, because the layer builder is handed d.
mapbuild_data_set geometry_set(const std::vector<mapbuild_road>& roads, const mapbuild_net_parcel& P) {
    mapbuild_data_set d = framed(P);
    d.layers = mapbuild_road_layers(roads, P.links, P.level, d);
    return d;
}

// The geometry of a level-4 or level-5 parcel with its lesser roads under
// its own links; the plain geometry when there are none, or when they would
// not fit the data set's format.
std::vector<uint8_t> geometry_bytes(const std::vector<mapbuild_road>& roads, const mapbuild_net_parcel& P,
                                    const mapbuild_lesser_links& lesser, mapbuild_road_set_fit& fit) {
    mapbuild_data_set d = geometry_set(roads, P);
    // Level-1 links keep their names (guidance reads them); the main roads
    // above them show theirs as far as the set's format holds them.
    const auto plain = [&](mapbuild_data_set& set) {
        return P.role == MAPBUILD_NET_UPPER ? mapbuild_fitted_road_set(set, false, fit) : mapbuild_data_set_bytes(set);
    };
    const auto found = lesser.find(P.parcel);
    // P.links counts the unused entry 0, so its size is the first number past the parcel's own
    // links: links 1 to 10 give 11. The size limit keeps that number within int16_t for the cast
    // below.
    if (found == lesser.end() || P.links.size() >= 0x7FFF) return plain(d);
    const auto own = static_cast<int16_t>(P.links.size());
    std::vector<mapbuild_layer> layers = mapbuild_lesser_road_layers(roads, found->second, P.level, d, own);
    // The own and lesser links together must also stay within the signed 16-bit range, otherwise
    // the lesser roads are left out.
    if (layers.empty() || own + found->second.size() > 0x7FFF) return plain(d);
    const size_t plain_layers = d.layers.size();
    // The lesser layers go in front, which leaves the parcel's own layers as the last plain_layers
    // entries. The erase below relies on that order to take off just the lesser ones.
    d.layers.insert(d.layers.begin(), std::make_move_iterator(layers.begin()), std::make_move_iterator(layers.end()));
    std::vector<uint8_t> bytes = mapbuild_data_set_bytes(d);
    // Empty bytes mean the combined set does not fit; the own layers are then built again by
    // themselves.
    if (!bytes.empty()) return bytes;
    d.layers.erase(d.layers.begin(), d.layers.end() - static_cast<std::ptrdiff_t>(plain_layers));
    return plain(d);
}

// Links and nodes are numbered from 1 in every table here. Both vectors must hold at least their
// unused entry 0, since the counts are their sizes less one.
mapbuild_data_set network_set(const std::vector<mapbuild_road>& roads, const mapbuild_net_parcel& P) {
    mapbuild_data_set d = framed(P);
    d.extension = true;
    const size_t links = P.links.size() - 1, nodes = P.nodes.size() - 1;
    d.ext_count = static_cast<int16_t>(links);
    d.node_count = static_cast<uint16_t>(nodes);
    auto& lt = d.ext_tables[0] = zeroed(links, 12);
    for (size_t k = 1; k <= links; ++k) {
        const mapbuild_net_link& l = P.links[k];
        const mapbuild_road& r = roads[static_cast<size_t>(l.road)];
        // Class takes bits 0-2, kind 3-5, link type 6-9, toll bit 14, and the upper link starts at
        // bit 17. Class 2, kind 1, type 0, no toll and upper link 5 give 2 + 8 + 655360 = 655370.
        le32(lt, 12 * k,
             (r.road_class & 7u) | ((r.kind & 7u) << 3) | ((r.link_type & 15u) << 6) | (r.toll ? 1u << 14 : 0u) |
                 (static_cast<uint32_t>(l.upper) << 17));
        // The length has the 19 bits between the flags and the speed, so one above k_max_length
        // would spill into the speed.
        le32(lt, 12 * k + 4, (r.link_flags & 31u) | (l.length_m << 5) | (uint32_t{r.speed} << 24));
        le32(lt, 12 * k + 8,
             (r.oneway & 3u) | (static_cast<uint32_t>(l.heading_start) << 16) |
                 (static_cast<uint32_t>(l.heading_end) << 24));
    }
    auto& nt = d.ext_tables[1] = zeroed(nodes, 16);
    std::vector<uint8_t> ct(8, 0);                    // entry 0 unused
    std::vector<uint8_t> bans(GVM_TURN_BAN_SIZE, 0);  // entry 0 unused
    auto& bt = d.ext_tables[5] = zeroed(nodes, 2);
    for (size_t n = 1; n <= nodes; ++n) {
        const mapbuild_net_node& nd = P.nodes[n];
        // Both first indexes are read before this node's entries are appended, so its connections
        // and bans form unbroken runs that start there. The first node's connections start at 1;
        // if it has three links, the second node's start at 4.
        const uint32_t first = static_cast<uint32_t>(ct.size() / 8);
        const uint32_t first_ban = nd.bans.empty() ? 0 : static_cast<uint32_t>(bans.size() / GVM_TURN_BAN_SIZE);
        le32(nt, 16 * n, static_cast<uint32_t>(nd.at.x));
        le32(nt, 16 * n + 4, static_cast<uint32_t>(nd.at.y));
        // Side is in bits 0-1, kind 2-5, link count 6-10, ban count 11-15, border flag bit 16,
        // node number from 17. The counts are not masked, so more than 31 would run into the next
        // field. Inner node 3 of kind 1 with two links and no bans gives 4 + 128 + 393216 =
        // 393348.
        le32(nt, 16 * n + 8,
             (nd.border ? static_cast<uint32_t>(nd.side) | (1u << 16) : 0u) | ((nd.kind & 15u) << 2) |
                 (static_cast<uint32_t>(nd.links.size()) << 6) | (static_cast<uint32_t>(nd.bans.size()) << 11) |
                 (static_cast<uint32_t>(n) << 17));
        le32(nt, 16 * n + 12, first | (first_ban << 16));
        le16(bt, 2 * n, nd.twin);
        // The sign tells which end of the link stands at this node: positive for its start,
        // negative for its end. For link 7 from node 2 to node 5, node 2 lists 7 and gets far node
        // 5, while node 5 lists -7 and gets far node 2.
        for (const int32_t s : nd.links) {
            const mapbuild_net_link& l = P.links[static_cast<size_t>(std::abs(s))];
            const size_t at = ct.size();
            ct.resize(at + 8, 0);
            le16(ct, at, static_cast<uint32_t>(at / 8));
            le16(ct, at + 2, static_cast<uint32_t>(s > 0 ? l.end_node : l.start_node));
            // Bit 0 marks a link met at its end, and the node number sits above it: for -7 at node
            // 5 the word is 1 + 10 = 11.
            le16(ct, at + 4, (s < 0 ? 1u : 0u) | (static_cast<uint32_t>(n) << 1));
            le16(ct, at + 6, static_cast<uint32_t>(std::abs(s)));
        }
        for (const mapbuild_net_ban& b : nd.bans) {
            const size_t at = bans.size();
            bans.resize(at + GVM_TURN_BAN_SIZE, 0);
            le16(bans, at + GVM_TURN_BAN_FROM_NODE, static_cast<uint32_t>(b.from_node));
            le16(bans, at + GVM_TURN_BAN_TO_NODE, static_cast<uint32_t>(b.to_node));
            le16(bans, at + GVM_TURN_BAN_FROM_LINK, static_cast<uint32_t>(b.from_link));
            le16(bans, at + GVM_TURN_BAN_TO_LINK, static_cast<uint32_t>(b.to_link));
        }
    }
    d.ext_tables[2] = std::move(ct);
    // With only the unused entry present there are no bans, and the table is left out.
    if (bans.size() > GVM_TURN_BAN_SIZE) d.ext_tables[3] = std::move(bans);
    // Split border table: entry 0 unused, then one entry per node for each
    // split side, side s starting at split_start[s] + 1.
    std::vector<uint8_t> st(8, 0);
    for (int32_t side = 0; side < 4; ++side) {
        d.neighbour[static_cast<size_t>(side)] = P.neighbour[side];
        if (!P.side_split[side]) continue;
        d.side_split[static_cast<size_t>(side)] = 1;
        // Subtracting one makes node n's entry split_start + n. With 10 nodes, the first split
        // side gets 0 and uses entries 1 to 10, and the second gets 10 and uses 11 to 20.
        d.split_start[static_cast<size_t>(side)] = static_cast<uint16_t>(st.size() / 8 - 1);
        for (size_t n = 1; n <= nodes; ++n) {
            const mapbuild_net_node& nd = P.nodes[n];
            const size_t at = st.size();
            st.resize(at + 8, 0);
            // A node off this side or without a split twin keeps a zero entry, because skipping it
            // would shift the entries of the nodes after it.
            if (nd.side != side || !nd.split_twin) continue;
            le16(st, at, nd.split_twin);
            le32(st, at + 4, nd.split_parcel);
        }
    }
    if (st.size() > 8) d.ext_tables[6] = std::move(st);
    // Node texts: the node-text table (map_keys.h) and the set's text area.
    text_area texts;
    std::vector<uint8_t> names = zeroed(nodes, GVM_NODE_TEXT_ENTRY_SIZE);
    // Nodes with the same text share one offset, and a node without text keeps 0.
    for (size_t n = 1; n <= nodes; ++n)
        if (!P.nodes[n].text.empty()) le32(names, GVM_NODE_TEXT_ENTRY_SIZE * n, texts.place(P.nodes[n].text));
    if (!texts.placed.empty()) {
        d.ext_tables[GVM_NODE_TEXT_TABLE] = std::move(names);
        d.text_bytes = std::move(texts.bytes);
    }
    return d;
}

// Topology records, the sign texts right after them (the topology text
// area), and the sign table (link details: text offset, the two sign
// values, the branch number).  Empty when the sign table exceeds its format.
std::optional<mapbuild_data_set> topology_set(const std::vector<mapbuild_road>& roads, const mapbuild_net_parcel& P) {
    mapbuild_data_set d = framed(P);
    d.extension = true;
    const size_t links = P.links.size() - 1;
    d.ext_count = static_cast<int16_t>(links);
    auto& t = d.ext_tables[0] = zeroed(links, 24);
    text_area texts;
    std::vector<uint8_t> signs(16, 0);  // entry 0 unused
    for (size_t k = 1; k <= links; ++k) {
        const mapbuild_net_link& l = P.links[k];
        const mapbuild_road& r = roads[static_cast<size_t>(l.road)];
        // Written for each link, so one without a sign entry still has its grade; with an entry,
        // the word is written again below with the flags added.
        le32(t, 24 * k + 16, mapbuild_road_grade(r));
        if (!r.has_sign_entry()) continue;
        const size_t index = signs.size() / 16;
        if (index > k_max_signs) return std::nullopt;
        signs.resize(signs.size() + 16, 0);
        const size_t at = index * 16;
        uint32_t flags = mapbuild_road_grade(r);
        if (!r.sign.empty()) {
            const uint32_t text = texts.place(sign_text(r.sign));
            if (text > k_max_sign_text) return std::nullopt;
            // The offset fills the upper 24 bits of the word, hence its limit: a text at 4 is
            // stored as 1024.
            le32(signs, at, text << 8);
            flags |= k_has_sign_text;
        }
        le16(signs, at + 4, static_cast<uint16_t>(r.sign_value_start));
        le16(signs, at + 6, static_cast<uint16_t>(r.sign_value_end));
        le16(signs, at + 8, r.branch_no);
        // Branch number 0 counts as none and leaves the flag clear.
        if (r.branch_no) flags |= k_has_branch;
        le16(t, 24 * k + 10, static_cast<uint32_t>(index));
        le32(t, 24 * k + 16, flags);
    }
    // Without sign entries, neither the text area nor the sign table is added.
    if (signs.size() > 16) {
        t.insert(t.end(), texts.bytes.begin(), texts.bytes.end());
        d.ext_tables[4] = std::move(signs);
    }
    // Bytes 10 and 16 are passed over here, as the first pass has already filled them.
    for (size_t k = 1; k <= links; ++k) {
        const mapbuild_net_link& l = P.links[k];
        le16(t, 24 * k, static_cast<uint32_t>(l.start_node));
        le16(t, 24 * k + 2, static_cast<uint32_t>(l.end_node));
        le16(t, 24 * k + 4, static_cast<uint32_t>(l.heading64_start));
        le16(t, 24 * k + 6, static_cast<uint32_t>(l.heading64_end));
        le16(t, 24 * k + 8, static_cast<uint32_t>(l.level2));
        le16(t, 24 * k + 12, static_cast<uint32_t>(l.level4));
        le16(t, 24 * k + 14, static_cast<uint32_t>(l.level5));
        // Shifted by one so that road 0 differs from the blank record's zero.
        le32(t, 24 * k + 20, static_cast<uint32_t>(l.road + 1));
    }
    return d;
}

// List heads of (link count + 1) entries, then the entries; entry 0 is not
// used, so a link's first index is 1 or more.
mapbuild_data_set expansion_set(const mapbuild_net_parcel& P) {
    mapbuild_data_set d = framed(P);
    const size_t links = P.links.size() - 1;
    std::vector<uint8_t> heads = zeroed(links, 8);
    std::vector<uint8_t> entries(8, 0);
    for (size_t k = 1; k <= links; ++k) {
        const auto& parts = P.links[k].parts;
        if (parts.empty()) continue;
        le32(heads, 8 * k, static_cast<uint32_t>(parts.size()));
        le32(heads, 8 * k + 4, static_cast<uint32_t>(entries.size() / 8));
        for (const mapbuild_net_part& p : parts) {
            const size_t at = entries.size();
            entries.resize(at + 8, 0);
            le16(entries, at, static_cast<uint32_t>(p.link));
            entries[at + 3] = p.end_flag;
            le32(entries, at + 4, p.parcel);
        }
    }
    // The first indexes count from the start of the entries, not of the whole block: with 10 links
    // the entries begin at byte 88. The record count below covers the links only.
    heads.insert(heads.end(), entries.begin(), entries.end());
    d.records = std::move(heads);
    d.record_count = static_cast<int16_t>(links);
    return d;
}

}  // namespace

// Each stored parcel gets geometry in slot 0, the network in slot 1, and topology or expansion in
// slot 2 where its level has one. A failure returns -1 and leaves the parcels placed before it in
// the model.
int32_t mapbuild_add_road_network(const std::vector<mapbuild_road>& roads, const mapbuild_road_network& net,
                                  mapbuild_model* model, std::string* error, mapbuild_road_set_fit* fit) {
    const auto fail = [error](const std::string& why) {
        if (error) *error = why;
        return -1;
    };
    if (!net.error.empty()) return fail(net.error);
    mapbuild_class& c = model->classes[1];
    c.slots = 3;
    const mapbuild_lesser_links lesser4 = mapbuild_lesser_road_links(roads, net, 4);
    const mapbuild_lesser_links lesser5 = mapbuild_lesser_road_links(roads, net, 5);
    const mapbuild_lesser_links none;
    // Takes the fit figures when the caller passes no fit, since geometry_bytes needs a reference.
    mapbuild_road_set_fit ignored;
    for (const auto& P : net.stored) {
        // Levels other than 4 and 5 get the empty map, which makes geometry_bytes fall back to the
        // plain geometry.
        const mapbuild_lesser_links& lesser = P.level == 4 ? lesser4 : P.level == 5 ? lesser5 : none;
        std::vector<std::vector<uint8_t>> sets = {geometry_bytes(roads, P, lesser, fit ? *fit : ignored),
                                                  mapbuild_data_set_bytes(network_set(roads, P))};
        // A combined parcel takes topology whatever its level. A level-2 parcel that is not
        // combined gets neither set, and its third slot stays empty.
        if (P.level == 1 || P.role == MAPBUILD_NET_COMBINED) {
            const std::optional<mapbuild_data_set> topology = topology_set(roads, P);
            if (!topology) return fail("parcel " + std::to_string(P.parcel) + ": more signs than the sign table holds");
            sets.push_back(mapbuild_data_set_bytes(*topology));
        } else if (P.level >= 4)
            sets.push_back(mapbuild_data_set_bytes(expansion_set(P)));
        // This check must come before the padding to three slots, because a slot left empty on
        // purpose would look like a set that did not fit.
        for (const auto& s : sets)
            if (s.empty()) return fail("parcel " + std::to_string(P.parcel) + ": a data set exceeds its format");
        // A split level-2 cell keeps its last slot for the sub-page.
        sets.resize(3);
        c.parcels[P.parcel] = std::move(sets);
    }
    // A split level-2 cell with no main road still holds the sub-page.
    for (const auto& P : net.stored) {
        if (P.level != 1) continue;
        const uint32_t upper = gvm_mdb_grid_parcel_at_level(P.parcel, 2);
        // Only a missing cell is added, after all stored parcels are in, so no sets already placed
        // are overwritten.
        if (!c.parcels.count(upper)) c.parcels[upper] = {{}, {}, {}};
    }
    // The display roads go in last, and their result becomes this function's own.
    return mapbuild_add_display_roads(roads, net, model, error, fit);
}
