#pragma once
// The map point queries over a known-answer road network: the road-network
// builder writes parallel roads at known distances from a query point into a
// fresh map data set, the view state's main view is centred there, and the
// route state (with its readers installed for the map view) holds routes
// written by the saved-route writer.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "engine/mapdb/dataset/map_dataset.h"
#include "engine/mapdb/roads/road_network.h"
#include "engine/nav/route/route_state.h"
#include "engine/render/view/map_queries.h"
#include "shell/start/route_readers.h"
#include "tests/engine/nav/matching/match_fixture.h"
#include "tests/engine/render/view/view_fixture.h"

namespace query_test {

using match_test::at;
using match_test::network_map;
using match_test::origin;

// The query point, from the origin.
constexpr int32_t k_px = 30000, k_py = 30000;

class QueryTest : public view_test::ViewTest {
  protected:
    void SetUp() override {
        ViewTest::SetUp();
        route_.assign(GVM_RP_STATE_SIZE / 8 + 1, 0);
        ctx->route_state = route_.data();
        ASSERT_EQ(gvm_rp_init(ctx.get()), GVM_RP_OK);
        gvm_hmi_install_route_hooks();
        show(5000, k_px, k_py);
    }
    void TearDown() override {
        gvm_hmi_remove_route_hooks();
        gvm_rp_release(ctx.get());
        ViewTest::TearDown();
    }
    // The main view at a scale, centred on a point from the origin.
    void show(int32_t scale, int32_t x, int32_t y) {
        state()->main_view = record(scale, 0, 0, 0, 400, 240, origin().x + x, origin().y + y);
    }
    const gvm_view_record& view() { return state()->main_view; }

    // The decoded points of a model road's first stored link.
    static std::vector<gvm_point> shape(const network_map& map, int32_t road) {
        const auto links = map.links_of(road);
        std::vector<gvm_point> pts(2000);
        int32_t n = 2000;
        if (links.empty() || gvm_mdb_road_shape(links.front().first, links.front().second, &n,
                                                reinterpret_cast<int32_t*>(pts.data())) <= 0)
            return {};
        pts.resize(static_cast<size_t>(n));
        return pts;
    }

    void load_route(const tb_route& r) {
        const std::vector<uint8_t> bytes = tb_write_route(r);
        uint32_t read = 0;
        ASSERT_EQ(gvm_rp_load_route(ctx.get(), 0, -1, bytes.data(), static_cast<uint32_t>(bytes.size()), &read), 0);
    }

    std::vector<uint64_t> route_;
};

}  // namespace query_test
