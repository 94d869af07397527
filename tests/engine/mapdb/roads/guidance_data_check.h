#pragma once
// What guidance reads of a built road network, compared with the model it
// was built from: every link's kind, class-3 flag, class nibble, both
// headings (the topology record's against the link entry's), sign values,
// branch number and sign text parts, and every node's type and text, read
// through the engine's readers.  Only level-1 and combined level-2 parcels
// carry the topology set guidance reads.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/mapdb/roads/road_net_view.h"
#include "engine/mapdb/roads/road_network.h"
#include "tools/mapbuild/lib/roads/road_network_builder.h"

namespace guidance_data {

// Degrees between two headings, 0 .. 180.
inline int32_t apart(int32_t a, int32_t b) {
    int32_t d = std::abs(((a - b) % 360 + 360) % 360);
    return d > 180 ? 360 - d : d;
}

inline std::u16string text(const uint8_t* t, int32_t units) {
    std::u16string out;
    for (int32_t i = 0; t && i < units; ++i) out += static_cast<char16_t>(gvm_get_u16(t + 2 * i));
    return out;
}

// A sign text split into its parts; none for no text.
inline std::vector<std::u16string> parts(const uint8_t* t, int32_t units) {
    std::vector<std::u16string> out;
    if (!t) return out;
    out.emplace_back();
    for (const char16_t c : text(t, units)) {
        if (c == GVM_SIGN_PART_SEPARATOR)
            out.emplace_back();
        else
            out.back() += c;
    }
    return out;
}

// Every link and node through the engine's calls when thorough; otherwise
// (large networks) through the view's records, with the calls only for the
// links and nodes that carry signs, branch numbers, types or texts.
inline void expect_links_read_back(const std::vector<mapbuild_road>& roads, const mapbuild_net_parcel& P,
                                   bool thorough) {
    SCOPED_TRACE("parcel " + std::to_string(P.parcel));
    gvm_road_net_view v;
    ASSERT_EQ(v.open(P.parcel), 0);
    for (size_t k = 1; k < P.links.size(); ++k) {
        SCOPED_TRACE("link " + std::to_string(k));
        const mapbuild_net_link& l = P.links[k];
        const mapbuild_road& r = roads[static_cast<size_t>(l.road)];
        gvm_mdb_link_attr a{};
        ASSERT_EQ(gvm_mdb_read_link_attributes(P.parcel, static_cast<int32_t>(k), &a), 0);
        EXPECT_EQ(a.word_b & 0xF, r.link_flags & 0xFu) << "link kind";
        EXPECT_EQ((a.word_a >> 16) & 1, (r.link_flags >> 4) & 1u) << "class-3 flag";
        EXPECT_EQ(a.word_a & 0xF, r.link_type & 0xFu) << "class nibble";
        EXPECT_EQ((a.word_a >> 12) & 0xF, mapbuild_road_grade(r)) << "road grade";
        const gvm_link_entry e = v.link(static_cast<int32_t>(k));
        EXPECT_LE(apart(a.start_value, gvm_link_heading_start(e)), 2) << a.start_value;
        EXPECT_LE(apart(a.end_value, gvm_link_heading_end(e)), 2) << a.end_value;
        EXPECT_EQ(a.start_value, (l.heading64_start * 10 / 64 + 5) / 10);
        EXPECT_EQ(a.end_value, (l.heading64_end * 10 / 64 + 5) / 10);
        EXPECT_EQ(a.detail4, r.sign_value_start);
        EXPECT_EQ(a.detail6, r.sign_value_end);
        gvm_link_detail d{};
        EXPECT_EQ(v.sign(static_cast<int32_t>(k), &d), r.has_sign_entry());
        if (thorough || r.has_sign_entry()) {
            EXPECT_EQ(gvm_mdb_link_branch_no(P.parcel, static_cast<int32_t>(k)), r.branch_no ? r.branch_no : -1);
        }
        int32_t units = 0;
        const uint8_t* t = v.sign_text_at(static_cast<int32_t>(k), &units);
        EXPECT_EQ(parts(t, units), r.sign);
    }
    for (size_t n = 1; n < P.nodes.size(); ++n) {
        SCOPED_TRACE("node " + std::to_string(n));
        gvm_mdb_node_pos pos{};
        if (thorough || P.nodes[n].kind || !P.nodes[n].text.empty()) {
            ASSERT_EQ(gvm_rg_get_node(P.parcel, static_cast<int32_t>(n), &pos), 0);
        } else {
            pos.attr = v.node(static_cast<int32_t>(n)).attr;
        }
        EXPECT_EQ(gvm_node_kind(pos.attr), P.nodes[n].kind);
        int32_t units = 0;
        const uint8_t* t = v.node_text_at(static_cast<int32_t>(n), &units);
        EXPECT_EQ(text(t, units), P.nodes[n].text);
    }
}

inline void expect_network_reads_back(const std::vector<mapbuild_road>& roads, const mapbuild_road_network& net,
                                      bool thorough = true) {
    int32_t parcels = 0;
    for (const mapbuild_net_parcel& P : net.stored) {
        if (P.level != 1 && P.role != MAPBUILD_NET_COMBINED) continue;
        expect_links_read_back(roads, P, thorough);
        ++parcels;
    }
    EXPECT_GT(parcels, 0);
}

}  // namespace guidance_data
