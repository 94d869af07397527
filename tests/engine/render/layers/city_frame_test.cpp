// The demo city's background as the renderer sees it: a downtown dense
// enough at 20000, and random views that always give their memory back.
#include <gtest/gtest.h>

#include <random>

#include "engine/base/mem_pool.h"
#include "engine/mapdb/blocks/block_layer.h"
#include "engine/mapdb/dataset/map_dataset.h"
#include "engine/mapdb/mdb_state.h"
#include "engine/render/layers/primitives.h"
#include "engine/render/layers/render_frame.h"
#include "engine/render/layers/visible_parcels.h"
#include "engine/render/view/view_state.h"
#include "layer_fixture.h"
#include "tools/mapbuild/lib/city_set.h"

namespace layer_test {
namespace {

class CityFrame : public CityTest {
  protected:
    void SetUp() override {
        CityTest::SetUp();
        open_city(8u << 20);
    }
};

TEST_F(CityFrame, DowntownAt20000HoldsAreasLinesAndNames) {
    gvm_view_record v{};
    const gvm_screen_rect_record r = screen();
    ASSERT_EQ(gvm_md_prepare_frame_view(ctx.get(), 2, k_x, k_y, &r, 20000, 0, 0, 1, &v), 0);
    std::vector<uint32_t> parcels(GVM_MD_PARCEL_CAPACITY);
    int32_t count = GVM_MD_PARCEL_CAPACITY;
    ASSERT_EQ(gvm_md_list_view_parcels(GVM_MD_DATA_BACKGROUND, &v, parcels.data(), &count), 0);
    int areas = 0, lines = 0, names = 0;
    for (int32_t p = 0; p < count; ++p)
        for (uint32_t type : {GVM_BLOCK_BACKGROUND1, GVM_BLOCK_BACKGROUND2}) {
            gvm_mdb_block b{};
            if (gvm_mdb_open_block(parcels[static_cast<size_t>(p)], type, &b) != GVM_MDB_OK) continue;
            int32_t layers = 0;
            gvm_mdb_layer_count(&b, &layers);
            for (int32_t i = 0; i < layers; ++i) {
                ASSERT_EQ(gvm_mdb_select_layer(i, &b), GVM_MDB_OK);
                while (gvm_mdb_next_element(&b)) {
                    if (b.layer_kind == GVM_ELEM_NAMED_POINT) {
                        gvm_mdb_named_point np{};
                        ASSERT_EQ(gvm_mdb_element_named_point(&b, &np), 0);
                        gvm_point m{}, s{};
                        gvm_mdb_decode_point(&b, np.x, np.y, &m.x, &m.y);
                        names += gvm_md_project_visible_point(&v, &m, &s) &&
                                 gvm_md_scale_band_visible(static_cast<uint16_t>(b.layer_value), 20000);
                        continue;
                    }
                    gvm_mdb_shape shape{};
                    ASSERT_EQ(gvm_mdb_element_shape(&b, &shape), 0);
                    EXPECT_LE(shape.count, GVM_MD_MAX_ELEMENT_POINTS);
                    gvm_rect box{};
                    gvm_md_element_box(&b, &box);
                    const bool in = box.right >= v.visible.left && box.left <= v.visible.right &&
                                    box.bottom >= v.visible.top && box.top <= v.visible.bottom;
                    (b.layer_kind == GVM_ELEM_AREA ? areas : lines) += in;
                }
            }
            gvm_mdb_close_block(&b);
        }
    EXPECT_GE(areas, 200);
    EXPECT_GE(lines, 30);
    EXPECT_GE(names, 100);
}

TEST_F(CityFrame, RandomViewsAlwaysGiveTheirBuffersBack) {
    std::mt19937 rng(25);
    std::uniform_int_distribution<int32_t> offset(-400000, 400000);
    const int32_t scales[] = {1000, 2500, 5000, 20000, 80000, 200000, 1000000, 20000000};
    const int held = held_engine_blocks();
    for (int i = 0; i < 24; ++i) {
        state()->perspective = i % 3 == 2 ? 1 : 0;
        state()->camera_tilt = static_cast<int16_t>(20 + i * 2);
        state()->line_order = static_cast<uint8_t>(i % 2);
        state()->cancel = i % 7 == 6 ? 1 : 0;
        const int32_t scale = scales[static_cast<size_t>(i) % std::size(scales)];
        const auto angle = static_cast<int16_t>(i % 3 == 1 ? (i * 47) % 360 : 0);
        const gvm_screen_rect_record r{0, 0, 1599, 959, 800, 480};
        const uint32_t result =
            gvm_md_render_map(ctx.get(), k_x + offset(rng), k_y + offset(rng), &r, scale, angle, 0, 1, 1);
        EXPECT_EQ(result, state()->cancel ? GVM_MD_FRAME_CANCELLED : 0u) << i;
        EXPECT_EQ(held_engine_blocks(), held) << i;
        EXPECT_EQ(state()->frame.area_scratch, nullptr) << i;
    }
}

}  // namespace
}  // namespace layer_test
