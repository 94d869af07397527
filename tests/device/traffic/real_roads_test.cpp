// The location file of real road networks (the shared OpenStreetMap road
// lists, imported by the map builder): every parcel block reads back as the
// builder laid it out, and jams around the map's default position are drawn
// at 1:5000 and 1:20000 with the memory of every frame given back.
#include <sstream>

#include "tools/mapbuild/lib/roads/road_list.h"
#include "traffic_fixture.h"

namespace traffic_test {
namespace {

int32_t g_real_result = -99;

// The same kind of hook as in the overlay draw tests, but it takes the context from the running
// system and so needs no global for it.
int real_roads_after(int16_t slot, const gvm_view_record* view, int32_t layer) {
    if (view && layer == GVM_MD_LAYER_ROADS) g_real_result = gvm_tmc_draw_overlay(gvm_sys_app_context(), view, slot);
    return 0;
}

class RealRoads : public layer_test::CityTest, public ::testing::WithParamInterface<const char*> {
  protected:
    // Kept as 64-bit words so that the overlay state starts on an 8-byte boundary. The vector must
    // outlive every use of ctx->traffic_overlay, which points into it.
    std::vector<uint64_t> overlay = std::vector<uint64_t>(GVM_TMC_OVERLAY_STATE_SIZE / 8);

    void SetUp() override {
        layer_test::CityTest::SetUp();
        const char* env = std::getenv("GVM_SHARED_DIR");
        // The environment variable wins over the path compiled in, so the lists can be taken from
        // elsewhere without a rebuild.
        const std::filesystem::path list = std::filesystem::path(env ? env : GVM_SHARED_DIR) / "testdata" / "osm" /
                                           (std::string(GetParam()) + ".roads");
        // Missing lists skip the test and do not fail it, so a run without the shared data stays
        // green but has checked nothing here.
        if (!std::filesystem::exists(list)) GTEST_SKIP() << "no road list at " << list << " (shared test data absent)";
        std::ostringstream out, err;
        ASSERT_EQ(mapbuild_import_road_list(list.string(), dir.string(), out, err), 0) << err.str();
        // Room for the map's fixed part plus 8 MiB, again counted in 64-bit words. The byte size
        // handed to the open is the word count times 8.
        buffer.assign((gvm_mdb_fixed_size() + (8u << 20)) / 8, 0);
        // A named string, because the map context only holds its c_str() pointer and a temporary
        // would be gone before the open reads it.
        const std::string folder = dir.string();
        const gvm_mdb_context mc{reinterpret_cast<uint8_t*>(buffer.data()), buffer.size() * 8, folder.c_str()};
        ASSERT_EQ(gvm_mdb_open(&mc), 0);
        // The state memory has to be attached before gvm_tmc_init_overlay is called, and the
        // levels come after that.
        ctx->traffic_overlay = overlay.data();
        ASSERT_EQ(gvm_tmc_init_overlay(ctx.get()), 0);
        gvm_tmc_init_overlay_levels();
    }
    // Undoes SetUp backwards: the overlay is released while the context still points to its state,
    // then detached, and the base class goes last. This also runs when SetUp skipped or stopped
    // early.
    void TearDown() override {
        gvm_tmc_release_overlay(ctx.get());
        ctx->traffic_overlay = nullptr;
        layer_test::CityTest::TearDown();
    }
};

TEST_P(RealRoads, BlocksReadBackAndJamsAreDrawn) {
    trafficbuild_data d;
    std::string error;
    const std::string path = (dir / "TRAFFIC").string();
    // Writes the file and fills d with what went into it, so d is the reference for everything
    // checked below.
    ASSERT_EQ(trafficbuild_write_location_file(path, &d, &error), 0) << error;
    ASSERT_EQ(gvm_tmc_open_location_file(ctx.get(), path.c_str()), 0);
    // Every location's records are found in its own parcel's block, points
    // as the builder collected them.
    uint32_t parcel = 0;
    std::vector<uint8_t> block;
    size_t checked = 0;
    for (const trafficbuild_location& l : d.locations) {
        // The block is read again only when the parcel changes, so neighbouring locations of one
        // parcel share a single read. The start value 0 makes the first location load its block.
        if (l.parcel_id != parcel) {
            parcel = l.parcel_id;
            block.assign(static_cast<size_t>(gvm_tmc_location_block_size(ctx.get(), parcel)), 0);
            int32_t got = 0;
            ASSERT_EQ(
                gvm_tmc_read_location_block(ctx.get(), parcel, block.data(), static_cast<int32_t>(block.size()), &got),
                0)
                << parcel;
        }
        // The head is put together by hand from the block's first four words: two offsets turned
        // into pointers, then the record and point counts.
        const gvm_tmc_location_block head{
            block.data() + gvm_get_u32(block.data()), block.data() + gvm_get_u32(block.data() + 4),
            static_cast<int32_t>(gvm_get_u32(block.data() + 8)), static_cast<int32_t>(gvm_get_u32(block.data() + 12))};
        const int32_t at = gvm_tmc_find_location_entry(&head, 0, head.record_count, l.parcel_id, l.location_id);
        ASSERT_GE(at, 0) << l.parcel_id << " " << l.location_id;
        ++checked;
    }
    EXPECT_EQ(checked, d.locations.size());
    int32_t cx = 0, cy = 0;
    ASSERT_EQ(gvm_mdb_default_position(&cx, &cy), 0);
    std::vector<uint8_t> events = trafficbuild_event_bytes(trafficbuild_jams(d, 60, 1, cx, cy));
    // Each event takes 28 bytes, so the count passed is the byte size divided by 28.
    ASSERT_EQ(gvm_tmc_set_overlay_events(ctx.get(), events.data(), static_cast<int32_t>(events.size() / 28)), 0);
    state()->after_layer = real_roads_after;
    const int held = held_engine_blocks();
    for (const int32_t scale : {5000, 20000}) {
        SCOPED_TRACE(scale);
        // Set back for every scale. Otherwise the 0 from the first frame would hide a second frame
        // in which the hook never drew.
        g_real_result = -99;
        const gvm_screen_rect_record r = screen();
        ASSERT_EQ(gvm_md_render_map(ctx.get(), cx, cy, &r, scale, 0, 0, 2, 1), 0u);
        EXPECT_EQ(g_real_result, 0);
        EXPECT_GT(gvm_tmc_last_draw_counts().lines, 0);
        EXPECT_EQ(held_engine_blocks(), held);
    }
}

// The test runs once for each name, and each name selects its own .roads file in SetUp.
INSTANTIATE_TEST_SUITE_P(Lists, RealRoads, ::testing::Values("krems", "monaco"));

}  // namespace
}  // namespace traffic_test
