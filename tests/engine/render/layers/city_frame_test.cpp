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

// The city is written once for the suite and opened for each test.
class CityFrame : public CityTest {
  protected:
    // Writes the city into a temporary directory named after the process id, so that two runs at
    // once do not share files. The ASSERT leaves only this function. By then set_ is already
    // assigned, so the teardown still finds the directory to remove.
    static void SetUpTestSuite() {
        set_ = new std::filesystem::path(std::filesystem::temp_directory_path() /
                                         ("city_frame_" + std::to_string(::getpid())));
        std::filesystem::create_directories(*set_);
        mapbuild_report report;
        std::string error;
        ASSERT_EQ(mapbuild_write_city_set(set_->string(), &report, &error), 0) << error;
    }
    static void TearDownTestSuite() {
        std::filesystem::remove_all(*set_);
        delete set_;
        set_ = nullptr;
    }
    // Opens the shared files anew for each test. The tests may change the engine's state freely
    // but must not write to the directory, which the whole suite uses.
    void SetUp() override {
        CityTest::SetUp();
        open_written(*set_, k_pool);
    }
    static constexpr size_t k_pool = 8u << 20;
    // A pointer, so that the path lives exactly from the suite's set-up to its teardown. The tests
    // dereference it without a check.
    static inline std::filesystem::path* set_ = nullptr;
};

TEST_F(CityFrame, DowntownAt20000HoldsAreasLinesAndNames) {
    gvm_view_record v{};
    const gvm_screen_rect_record r = screen();
    // The view record must be filled first: the parcel list, the point projection and the box test
    // below all read it.
    ASSERT_EQ(gvm_md_prepare_frame_view(ctx.get(), 2, k_x, k_y, &r, 20000, 0, 0, 1, &v), 0);
    std::vector<uint32_t> parcels(GVM_MD_PARCEL_CAPACITY);
    // Goes in as the capacity of the array and comes back as the number of parcels listed.
    int32_t count = GVM_MD_PARCEL_CAPACITY;
    ASSERT_EQ(gvm_md_list_view_parcels(GVM_MD_DATA_BACKGROUND, &v, parcels.data(), &count), 0);
    int areas = 0, lines = 0, names = 0;
    for (int32_t p = 0; p < count; ++p)
        for (uint32_t type : {GVM_BLOCK_BACKGROUND1, GVM_BLOCK_BACKGROUND2}) {
            gvm_mdb_block b{};
            // A parcel without a block of this type is skipped, not failed. The close at the end
            // of the loop body is therefore reached only for blocks that were opened.
            if (gvm_mdb_open_block(parcels[static_cast<size_t>(p)], type, &b) != GVM_MDB_OK) continue;
            int32_t layers = 0;
            gvm_mdb_layer_count(&b, &layers);
            for (int32_t i = 0; i < layers; ++i) {
                ASSERT_EQ(gvm_mdb_select_layer(i, &b), GVM_MDB_OK);
                while (gvm_mdb_next_element(&b)) {
                    // Named points carry no shape, and gvm_mdb_element_shape would answer -1 for
                    // them, so they are counted here and skip the rest of the loop.
                    if (b.layer_kind == GVM_ELEM_NAMED_POINT) {
                        gvm_mdb_named_point np{};
                        ASSERT_EQ(gvm_mdb_element_named_point(&b, &np), 0);
                        gvm_point m{}, s{};
                        gvm_mdb_decode_point(&b, np.x, np.y, &m.x, &m.y);
                        // Adds 0 or 1: the name counts if its point, decoded to map coordinates,
                        // projects into the view and the layer's scale band admits 20000.
                        names += gvm_md_project_visible_point(&v, &m, &s) &&
                                 gvm_md_scale_band_visible(static_cast<uint16_t>(b.layer_value), 20000);
                        continue;
                    }
                    gvm_mdb_shape shape{};
                    ASSERT_EQ(gvm_mdb_element_shape(&b, &shape), 0);
                    EXPECT_LE(shape.count, GVM_MD_MAX_ELEMENT_POINTS);
                    gvm_rect box{};
                    gvm_md_element_box(&b, &box);
                    // A closed interval test on both axes, so a box that only touches the view's
                    // edge counts as inside. It compares boxes, not outlines: a diagonal line may
                    // count although its pixels miss the view.
                    const bool in = box.right >= v.visible.left && box.left <= v.visible.right &&
                                    box.bottom >= v.visible.top && box.top <= v.visible.bottom;
                    (b.layer_kind == GVM_ELEM_AREA ? areas : lines) += in;
                }
            }
            gvm_mdb_close_block(&b);
        }
    // Lower bounds rather than exact counts, so the generated city may change in detail as long as
    // its centre stays dense.
    EXPECT_GE(areas, 200);
    EXPECT_GE(lines, 30);
    EXPECT_GE(names, 100);
}

TEST_F(CityFrame, RandomViewsAlwaysGiveTheirBuffersBack) {
    // The fixed seed repeats the same views in each run of one build, so the index i in a failure
    // message is enough to find the view again.
    std::mt19937 rng(25);
    std::uniform_int_distribution<int32_t> offset(-400000, 400000);
    const int32_t scales[] = {1000, 2500, 5000, 20000, 80000, 200000, 1000000, 20000000};
    // Taken before the first frame, with the data set already open. Each frame, cancelled or not,
    // must come back to this number.
    const int held = held_engine_blocks();
    // The settings cycle with different periods. Remainder 0 of i by 3 is flat, 1 turned, 2
    // perspective; with eight scales, 24 rounds give each scale once in each of the three ways.
    // Cancel falls on i = 6, 13 and 20, which are one flat, one turned and one perspective view.
    for (int i = 0; i < 24; ++i) {
        state()->perspective = i % 3 == 2 ? 1 : 0;
        state()->camera_tilt = static_cast<int16_t>(20 + i * 2);
        state()->line_order = static_cast<uint8_t>(i % 2);
        state()->cancel = i % 7 == 6 ? 1 : 0;
        const int32_t scale = scales[static_cast<size_t>(i) % std::size(scales)];
        // Turned views get scattered angles: i = 4 gives 188, and i = 22 gives 1034 % 360 = 314.
        const auto angle = static_cast<int16_t>(i % 3 == 1 ? (i * 47) % 360 : 0);
        const gvm_screen_rect_record r{0, 0, 1599, 959, 800, 480};
        const uint32_t result =
            gvm_md_render_map(ctx.get(), k_x + offset(rng), k_y + offset(rng), &r, scale, angle, 0, 1, 1);
        // The flag is read after the call, so this also relies on the frame leaving
        // state()->cancel as it was set.
        EXPECT_EQ(result, state()->cancel ? GVM_MD_FRAME_CANCELLED : 0u) << i;
        EXPECT_EQ(held_engine_blocks(), held) << i;
        EXPECT_EQ(state()->frame.area_scratch, nullptr) << i;
    }
}

// The database lists cached parcels first, and neighbouring parcels'
// elements overlap at their seam (the rail line over a block's edge): a
// view drawn on a cold cache and again on a warm one must give the same
// picture, flat at every road level and turned, and in perspective.
TEST_F(CityFrame, TheSameViewGivesTheSamePictureWhateverTheCacheHolds) {
    struct view_case {
        int32_t scale;
        int16_t angle;
        uint8_t perspective;
    };
    for (const view_case c : {view_case{5000, 0, 0}, view_case{20000, 30, 0}, view_case{80000, 0, 0},
                              view_case{200000, 0, 0}, view_case{1000000, 0, 0}, view_case{20000, 0, 1}}) {
        // The braces turn the uint8_t into an int; streamed as it is, it would print as a
        // character.
        SCOPED_TRACE(::testing::Message()
                     << "scale " << c.scale << " angle " << c.angle << " perspective " << int{c.perspective});
        // A cold cache: the data set opened again.
        gvm_mdb_close();
        open_written(*set_, k_pool);
        state()->perspective = c.perspective;
        state()->camera_tilt = 50;
        ASSERT_EQ(frame({k_x, k_y}, c.scale, c.angle), 0u);
        // A copy is needed because the second frame draws over the same surface.
        const std::vector<uint16_t> cold(pixels(2), pixels(2) + 800 * 480);
        ASSERT_EQ(frame({k_x, k_y}, c.scale, c.angle), 0u);
        const std::vector<uint16_t> warm(pixels(2), pixels(2) + 800 * 480);
        // Counting the differing pixels keeps a failure short; comparing the vectors directly
        // would print their contents.
        size_t differ = 0;
        for (size_t i = 0; i < cold.size(); ++i) differ += cold[i] != warm[i];
        EXPECT_EQ(differ, 0u) << "pixels differ between the cold and the warm cache";
        // Surface 2 still holds the second picture, so it is the warm one that gets saved.
        if (differ) save(2, "cache_warm_" + std::to_string(c.scale));
    }
    state()->perspective = 0;
}

}  // namespace
}  // namespace layer_test
