#pragma once
// What guidance reads of a built road network, compared with the model it
// was built from: every link's kind, class-3 flag, class nibble and both
// headings (the topology record's against the link entry's), read through
// the engine's readers.  Only level-1 and combined level-2 parcels carry the
// topology set guidance reads.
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

inline void expect_links_read_back(const std::vector<mapbuild_road>& roads, const mapbuild_net_parcel& P) {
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
        const gvm_link_entry e = v.link(static_cast<int32_t>(k));
        EXPECT_LE(apart(a.start_value, gvm_link_heading_start(e)), 2) << a.start_value;
        EXPECT_LE(apart(a.end_value, gvm_link_heading_end(e)), 2) << a.end_value;
        EXPECT_EQ(a.start_value, (l.heading64_start * 10 / 64 + 5) / 10);
        EXPECT_EQ(a.end_value, (l.heading64_end * 10 / 64 + 5) / 10);
    }
}

inline void expect_network_reads_back(const std::vector<mapbuild_road>& roads, const mapbuild_road_network& net) {
    int32_t parcels = 0;
    for (const mapbuild_net_parcel& P : net.stored) {
        if (P.level != 1 && P.role != MAPBUILD_NET_COMBINED) continue;
        expect_links_read_back(roads, P);
        ++parcels;
    }
    EXPECT_GT(parcels, 0);
}

}  // namespace guidance_data
