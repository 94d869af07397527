// The traffic location file: opening it (each failure answered and the file
// closed), parcel blocks read back as the builder wrote them, and blocks
// through the block cache at every scale class.
#include "device/traffic/overlay_state.h"
#include "traffic_fixture.h"

namespace traffic_test {
namespace {

using LocationFile = TrafficTest;

// Writes one 32-bit word at byte offset `at` of the file image. There is no bounds check, so `at`
// + 4 must lie inside the image.
void put(std::vector<uint8_t>& f, int32_t at, uint32_t v) { gvm_put_u32(f.data() + at, v); }

// Each row damages a fresh copy of the good image in one place, so the code answered belongs to
// that one change. Because a good file is open just before, the checks for a missing index and
// file show that a refused open drops the earlier state and does not keep it.
TEST_F(LocationFile, EveryRefusalAnswersItsCodeAndLeavesNoIndex) {
    struct refusal {
        const char* what;
        // A plain function pointer is enough because the lambdas in the table capture nothing. A
        // change edits the image in place and may also resize it.
        void (*change)(std::vector<uint8_t>&);
        int32_t code;
    };
    // The entry-count row sits just over its limit: at 16 bytes an entry, 6144 entries take
    // exactly 98304 bytes and 6145 take 98320. The rows with offsets past the end keep the counts
    // as they were and move only the start, so it is the extent that is refused. The last row sets
    // the far x of the bounds to 0, below the near x.
    const refusal cases[] = {
        {"wrong magic", [](std::vector<uint8_t>& f) { put(f, GVM_TMC_AT_MAGIC, 0x993326); }, 2},
        {"short header", [](std::vector<uint8_t>& f) { f.resize(200); }, 2},
        {"zero word at 152", [](std::vector<uint8_t>& f) { put(f, GVM_TMC_AT_VERSION, 0); }, 1},
        {"no parcel entries", [](std::vector<uint8_t>& f) { put(f, GVM_TMC_AT_PARCEL_COUNT, 0); }, 1},
        {"parcel entries over 98304 bytes", [](std::vector<uint8_t>& f) { put(f, GVM_TMC_AT_PARCEL_COUNT, 6145); }, 3},
        {"style records past the end",
         [](std::vector<uint8_t>& f) { put(f, GVM_TMC_AT_STYLE_OFFSET, static_cast<uint32_t>(f.size())); }, 1},
        {"parcel entries past the end",
         [](std::vector<uint8_t>& f) { put(f, GVM_TMC_AT_PARCEL_OFFSET, static_cast<uint32_t>(f.size() - 8)); }, 1},
        {"inverted bounds", [](std::vector<uint8_t>& f) { put(f, GVM_TMC_AT_BOUNDS + 8, 0); }, 2},
    };
    // Taken from the builder's data, so the parcel does exist in the undamaged file. A block size
    // of 0 below therefore comes from the refused open and not from an unknown parcel.
    const uint32_t parcel = city().data.locations.front().parcel_id;
    for (const refusal& c : cases) {
        SCOPED_TRACE(c.what);
        open_city_file();  // an open file is released by the next open
        std::vector<uint8_t> f = city().bytes;
        c.change(f);
        EXPECT_EQ(open(f), c.code);
        EXPECT_EQ(gvm_tmc_location_block_size(ctx.get(), parcel), 0);
        // With no file open, an event list that is otherwise well formed is answered with 2, and
        // no event index is built for it.
        EXPECT_EQ(set_events({{1, parcel, 10}}), 2);
        EXPECT_EQ(gvm_tmc_module_record().file, nullptr);
        EXPECT_EQ(gvm_tmc_event_index(ctx.get()), nullptr);
    }
    EXPECT_EQ(gvm_tmc_open_location_file(ctx.get(), (dir / "absent").c_str()), 1);
    // Without overlay state the open answers -1 even for a good path, which keeps this case apart
    // from the file codes 1 to 3. The check that follows is an EXPECT, so the pointer is put back
    // even when it fails.
    ctx->traffic_overlay = nullptr;
    EXPECT_EQ(gvm_tmc_open_location_file(ctx.get(), file.c_str()), -1);
    ctx->traffic_overlay = overlay.data();
}

TEST_F(LocationFile, StyleRecordsInlineWhenBothFitElseFromThePool) {
    open_city_file();
    // A view onto the overlay memory itself, not a copy: the same pointer shows the new state
    // after the second open below.
    const auto* b = reinterpret_cast<const gvm_tmc_overlay_block*>(overlay.data());
    EXPECT_EQ(b->style_pooled, 0u);
    // The inline area holds the parcel entries first and the style records directly behind them,
    // so their address follows from the parcel count alone.
    EXPECT_EQ(gvm_tmc_module_record().style_records, b->inline_area + b->parcel_count * GVM_TMC_PARCEL_ENTRY_SIZE);
    // Style records that do not fit behind the parcel index: the pool.
    std::vector<uint8_t> f = city().bytes;
    // The smallest count that no longer fits. With 100 bytes left behind the index, 100 / 12 gives
    // 8 records, and one more makes 9 records or 108 bytes.
    const uint32_t styles = (GVM_TMC_INLINE_AREA - b->parcel_count * GVM_TMC_PARCEL_ENTRY_SIZE) / 12 + 1;
    put(f, GVM_TMC_AT_STYLE_COUNT, styles);
    // The offset has to be taken before the resize: the old end of the file is where the added
    // records begin. Taken afterwards it would point past them, and the open would be refused.
    put(f, GVM_TMC_AT_STYLE_OFFSET, static_cast<uint32_t>(f.size()));
    f.resize(f.size() + styles * 12u, 0);
    // Counted while the first file is still open, so its index is already part of the number. The
    // next open gives that index back and takes one for the new file, which leaves the style
    // records as the only difference.
    const int held = held_engine_blocks();
    ASSERT_EQ(open(f), 0);
    EXPECT_EQ(b->style_pooled, 1u);
    EXPECT_EQ(held_engine_blocks(), held + 1);  // the style records (the index was there before)
    gvm_tmc_release_overlay(ctx.get());
    // The release gives back two blocks, the style records and the index: held + 1 - 2 is held -
    // 1.
    EXPECT_EQ(held_engine_blocks(), held - 1);
}

// Compares a parcel's block with the builder's own list, record by record and point by point. The
// records are expected in the order in which the builder lists the parcel's locations.
TEST_F(LocationFile, ABlockReadsBackAsTheBuilderWroteIt) {
    open_city_file();
    const trafficbuild_data& d = city().data;
    const uint32_t parcel = d.locations.front().parcel_id;
    // Pointers into the builder's data, which stays unchanged for the whole test. Their order is
    // the order the block's records are checked against.
    std::vector<const trafficbuild_location*> own;
    for (const auto& l : d.locations)
        if (l.parcel_id == parcel) own.push_back(&l);
    const int32_t size = gvm_tmc_location_block_size(ctx.get(), parcel);
    size_t points = 0;
    // The builder keeps points as one flat list of x, y, x, y, so a location with 6 numbers has 3
    // points.
    for (const auto* l : own) points += l->points.size() / 2;
    ASSERT_EQ(size, gvm_tmc_block_bytes(static_cast<int64_t>(own.size()), static_cast<int64_t>(points)));
    std::vector<uint8_t> block(static_cast<size_t>(size));
    int32_t got = 0;
    // A buffer one byte too small is refused with 3. The exact size then succeeds, so the size
    // answered beforehand is precisely what the read needs.
    EXPECT_EQ(gvm_tmc_read_location_block(ctx.get(), parcel, block.data(), size - 1, &got), 3);
    ASSERT_EQ(gvm_tmc_read_location_block(ctx.get(), parcel, block.data(), size, &got), 0);
    EXPECT_EQ(got, size);
    // The block's head is four words: the offset of the records, the offset of the points, the
    // record count and the point count. Both offsets count from the start of the block.
    ASSERT_EQ(gvm_get_u32(block.data() + 8), own.size());
    ASSERT_EQ(gvm_get_u32(block.data() + 12), points);
    const uint8_t* records = block.data() + gvm_get_u32(block.data());
    const uint8_t* pts = block.data() + gvm_get_u32(block.data() + 4);
    for (size_t i = 0; i < own.size(); ++i) {
        const gvm_tmc_location_record r = gvm_tmc_read_location_record(records + i * GVM_TMC_LOCATION_RECORD_SIZE);
        EXPECT_EQ(r.location_id, own[i]->location_id) << i;
        EXPECT_EQ(r.parcel_id, parcel);
        ASSERT_EQ(static_cast<size_t>(r.point_count), own[i]->points.size() / 2) << i;
        // Asserted before the points are read, because the loop below would otherwise run past the
        // block's points if a record's range were wrong.
        ASSERT_LE(r.first_point + static_cast<uint32_t>(r.point_count), points);
        for (int32_t k = 0; k < r.point_count; ++k) {
            // A point takes 8 bytes, x first and then y. With first_point 10 and k 2, x is read at
            // byte 96 of the points and y at byte 100.
            EXPECT_EQ(gvm_get_i32(pts + (r.first_point + k) * 8), own[i]->points[2 * k]) << i << " " << k;
            EXPECT_EQ(gvm_get_i32(pts + (r.first_point + k) * 8 + 4), own[i]->points[2 * k + 1]) << i << " " << k;
        }
    }
    // For a parcel that the index does not hold, the read answers -1 while the size query answers
    // 0, so callers have to test the two results differently.
    EXPECT_EQ(gvm_tmc_read_location_block(ctx.get(), 12345, block.data(), size, &got), -1);
    EXPECT_EQ(gvm_tmc_location_block_size(ctx.get(), 12345), 0);
}

// Puts a level-5 parcel into the index in place of a real one. The entry is found and has a size,
// yet reading its block is refused.
TEST_F(LocationFile, AParcelOfALevelAbove4HasNoBlock) {
    std::vector<uint8_t> f = city().bytes;
    const uint32_t parcel_at = gvm_get_u32(f.data() + GVM_TMC_AT_PARCEL_OFFSET);
    const uint32_t n = gvm_get_u32(f.data() + GVM_TMC_AT_PARCEL_COUNT);
    const auto level5 = static_cast<uint32_t>(gvm_mdb_grid_parcel_id(5, k_x, k_y));
    // In place of the first or the last entry, so that the index stays sorted.
    const uint32_t first = gvm_get_u32(f.data() + parcel_at), last = gvm_get_u32(f.data() + parcel_at + (n - 1) * 16);
    // The new id must lie outside the range of the existing ones. Only then can it replace the
    // entry at one end without breaking the ascending order of the index.
    ASSERT_TRUE(level5 < first || level5 > last);
    gvm_put_u32(f.data() + parcel_at + (level5 < first ? 0 : (n - 1) * 16), level5);
    ASSERT_EQ(open(f), 0);
    const int32_t size = gvm_tmc_location_block_size(ctx.get(), level5);
    // The size query answers from the index entry whatever the level is. It is the read that turns
    // the level down, so a size above 0 does not promise a readable block.
    ASSERT_GT(size, 0);
    std::vector<uint8_t> block(static_cast<size_t>(size));
    int32_t got = 0;
    EXPECT_EQ(gvm_tmc_read_location_block(ctx.get(), level5, block.data(), size, &got), -1);
}

// Damages the first two records of the first parcel and leaves the third alone. The block as a
// whole must still be read, with only the damaged records emptied.
TEST_F(LocationFile, ARecordOutsideItsBlockIsLeftWithoutPoints) {
    std::vector<uint8_t> f = city().bytes;
    const uint32_t record_at = gvm_get_u32(f.data() + GVM_TMC_AT_RECORD_OFFSET);
    const uint32_t parcel_at = gvm_get_u32(f.data() + GVM_TMC_AT_PARCEL_OFFSET);
    const gvm_tmc_parcel_entry e = gvm_tmc_read_parcel_entry(f.data() + parcel_at);
    // The entry's first_record counts records, not bytes, so it is multiplied by the record size
    // and added to the start of the record table.
    uint8_t* first = f.data() + record_at + e.first_record * GVM_TMC_LOCATION_RECORD_SIZE;
    gvm_put_u16(first + 28, 60000);     // point count past the entry's points
    // A record is 36 bytes long, so 36 + 30 reaches the style index of the second record. Each of
    // the two records thus has a different fault.
    gvm_put_u16(first + 36 + 30, 999);  // style index past the style records
    ASSERT_EQ(open(f), 0);
    std::vector<uint8_t> block(static_cast<size_t>(gvm_tmc_location_block_size(ctx.get(), e.parcel_id)));
    int32_t got = 0;
    ASSERT_EQ(
        gvm_tmc_read_location_block(ctx.get(), e.parcel_id, block.data(), static_cast<int32_t>(block.size()), &got), 0);
    const uint8_t* records = block.data() + GVM_TMC_BLOCK_HEAD_SIZE;
    // A damaged record keeps its place in the block with a point count of 0, so the records behind
    // it do not move. The third one, at byte 72, must still have a line to draw.
    EXPECT_EQ(gvm_tmc_read_location_record(records).point_count, 0);
    EXPECT_EQ(gvm_tmc_read_location_record(records + 36).point_count, 0);
    EXPECT_GT(gvm_tmc_read_location_record(records + 72).point_count, 1);
}

TEST_F(LocationFile, TheCacheHandsOutBlocksAtEveryScaleClass) {
    open_city_file();
    // An expressway location: drawn from 1:1000000 on, so every class's
    // block holds it.
    const trafficbuild_location* road = nullptr;
    // The loop does not stop at the first match, so the last location with min_scale_class 1 is
    // the one used.
    for (const auto& l : city().data.locations)
        if (l.min_scale_class == 1) road = &l;
    ASSERT_NE(road, nullptr);
    // Every class from 4 down to 1 is opened for the same parcel and must hold the same location.
    for (int32_t c = 4; c >= 1; --c) {
        SCOPED_TRACE(c);
        gvm_tmc_location_block head{};
        gvm_mdb_block block{};
        ASSERT_EQ(gvm_tmc_open_location_block(ctx.get(), road->parcel_id, c, &head, &block), 0);
        EXPECT_GE(gvm_tmc_find_location_entry(&head, 0, head.record_count, road->parcel_id, road->location_id), 0);
        // Every level-1 parcel of the block is one run of its records.
        int32_t total = 0;
        // The runs must follow each other without gap or overlap. Runs of 3 and 5 records, for
        // example, start at 0 and 3 and add up to 8, which must be the block's record count.
        for (int32_t i = 0; i < gvm_tmc_subparcel_count(&head); ++i) {
            int32_t first = 0, n = 0;
            uint32_t p = 0;
            ASSERT_EQ(gvm_tmc_subparcel(&head, i, &p, &first, &n), 0);
            EXPECT_EQ(first, total);
            total += n;
        }
        EXPECT_EQ(total, head.record_count);
        // Each block opened is closed again before the next class is opened, so none is in use
        // when the file is released below.
        gvm_mdb_close_block(&block);
    }
    gvm_tmc_location_block head{};
    gvm_mdb_block block{};
    // Classes run from 1 to 4, and the values just outside on both sides are refused.
    EXPECT_EQ(gvm_tmc_open_location_block(ctx.get(), road->parcel_id, 0, &head, &block), -1);
    EXPECT_EQ(gvm_tmc_open_location_block(ctx.get(), road->parcel_id, 5, &head, &block), -1);
    // Closing the file takes its blocks out of the cache.
    gvm_tmc_release_overlay(ctx.get());
    // The same parcel with class 4 opened in the loop above, so the refusal here is due to the
    // release alone.
    EXPECT_EQ(gvm_tmc_open_location_block(ctx.get(), road->parcel_id, 4, &head, &block), -1);
}

}  // namespace
}  // namespace traffic_test
