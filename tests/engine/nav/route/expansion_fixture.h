#pragma once
// A known-answer network for the link expansions: one two-way expressway
// (kind 0, so it climbs to levels 2, 4 and 5) drawn in four pieces of both
// directions across the level-4 cell edge E, every level-2 cell split:
//
//   x:  E-700k ----> E-450k <---- E-200k ----> E-100k <------------ E+700k
//        piece 0        piece 1          piece 2         piece 3
//
// Level-2 cells A = [E-900k, E-450k], B = [E-450k, E], C, D east of E.  The
// builder chains B westwards from E (piece 2 taken against it), so the
// level-4 link west of E takes B against its digitisation after A, and the
// level-5 link takes the western level-4 link along and the eastern one
// (drawn westwards from E+700k) against it.  A local street crosses the
// expressway at E-300k: a junction inside a level-2 link.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/mapdb/dataset/parcel_grid.h"
#include "engine/nav/route/link_expansion.h"
#include "tests/engine/mapdb/blocks/blocks_fixture.h"
#include "tools/mapbuild/lib/demo/demo_city.h"
#include "tools/mapbuild/lib/roads/road_network_builder.h"

namespace expansion_test {

struct expressway {
    static constexpr const char* k_name = "expansion";
    int32_t e = 0, y = 0;
    expressway() {
        const auto at = [](int32_t level) {
            return static_cast<uint32_t>(gvm_mdb_grid_parcel_id(level, MAPBUILD_CITY_X, MAPBUILD_CITY_Y));
        };
        int32_t x4 = 0, x4e = 0, x5 = 0, x5e = 0, y1 = 0;
        gvm_mdb_grid_parcel_rect(at(4), &x4, nullptr, &x4e, nullptr);
        gvm_mdb_grid_parcel_rect(at(5), &x5, nullptr, &x5e, nullptr);
        gvm_mdb_grid_parcel_rect(at(1), nullptr, &y1, nullptr, nullptr);
        e = x4e == x5e ? x4 : x4e;  // a level-4 edge inside a level-5 cell
        y = y1 + 37000;             // the middle of a level-1 row
    }
    mapbuild_xy at(int32_t dx, int32_t dy = 0) const { return {e + dx, y + dy}; }
    static mapbuild_road road(std::vector<mapbuild_xy> pts, uint8_t kind, int32_t same_as) {
        mapbuild_road r;
        r.points = std::move(pts);
        r.kind = kind;
        r.road_class = kind < 4 ? kind : 3;
        r.speed = kind == 0 ? 120 : 40;
        r.same_as = same_as;
        r.name = kind == 0 ? u"京港澳高速" : u"光明街";
        return r;
    }
    std::vector<mapbuild_road> roads() const {
        return {road({at(-700000), at(-450000)}, 0, -1), road({at(-200000), at(-300000), at(-450000)}, 0, 0),
                road({at(-200000), at(-100000)}, 0, 0), road({at(700000), at(450000), at(0), at(-100000)}, 0, 0),
                road({at(-300000, -30000), at(-300000), at(-300000, 30000)}, 4, -1)};
    }
    mapbuild_road_options options() const {
        mapbuild_road_options o;
        o.split_links = 1;
        return o;
    }
};

// A stored network and the data set written from it.
template <class Net>
class network_on : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        const Net k;
        roads_ = new std::vector<mapbuild_road>(k.roads());
        net_ = new mapbuild_road_network(mapbuild_build_road_network(*roads_, k.options()));
        ASSERT_TRUE(net_->error.empty()) << net_->error;
        mapbuild_model m = mapbuild_demo_model();
        m.classes[1].parcels.clear();
        std::string error;
        ASSERT_EQ(mapbuild_add_road_network(*roads_, *net_, &m, &error), 0) << error;
        set_ = new blocks_test::blocks_set(Net::k_name, m, 8u << 20);
    }
    static void TearDownTestSuite() {
        delete set_;
        delete net_;
        delete roads_;
        set_ = nullptr;
        net_ = nullptr;
        roads_ = nullptr;
    }

    struct link_ref {
        uint32_t parcel;
        int32_t link;
        int32_t against;
        bool operator==(const link_ref&) const = default;
    };
    friend std::ostream& operator<<(std::ostream& os, const link_ref& r) {
        return os << r.parcel << ":" << r.link << (r.against ? "<" : ">");
    }
    static std::vector<link_ref> refs(const gvm_mdb_link_ref* list, int32_t n) {
        std::vector<link_ref> v;
        for (int32_t i = 0; i < n; ++i) v.push_back({list[i].parcel, list[i].link, list[i].end_flag});
        return v;
    }
    static std::vector<link_ref> turned(std::vector<link_ref> v) {
        std::reverse(v.begin(), v.end());
        for (link_ref& r : v) r.against ^= 1;
        return v;
    }
    // The model's level-1 links behind a stored link, in travel order.
    static std::vector<link_ref> model_expansion(uint32_t parcel, int32_t link) {
        const mapbuild_net_parcel* p = net_->find(parcel);
        if (!p) return {};
        const mapbuild_net_link& l = p->links[static_cast<size_t>(link)];
        if (p->role != MAPBUILD_NET_UPPER) return {{parcel, link, 0}};
        std::vector<link_ref> out;
        for (const mapbuild_net_part& part : l.parts) {
            std::vector<link_ref> sub = model_expansion(part.parcel, part.link);
            if (part.end_flag) sub = turned(sub);
            out.insert(out.end(), sub.begin(), sub.end());
        }
        return out;
    }
    // The stored parcels of a level.
    static std::vector<const mapbuild_net_parcel*> parcels(int32_t level) {
        std::vector<const mapbuild_net_parcel*> v;
        for (const mapbuild_net_parcel& p : net_->stored)
            if (p.level == level) v.push_back(&p);
        return v;
    }

    static inline std::vector<mapbuild_road>* roads_ = nullptr;
    static inline mapbuild_road_network* net_ = nullptr;
    static inline blocks_test::blocks_set* set_ = nullptr;
};

}  // namespace expansion_test
