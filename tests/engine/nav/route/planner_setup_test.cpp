// Planner set-up: arena and memory class, stage table, windows, top level,
// stage rectangles, rejoin item and backup storage.
#include "planner_fixture.h"

using planner_test::Planner;

// The expected arena is a fifth of the map-data buffer, capped at 2097152: 4194304 / 5 gives
// 838860, while a fifth of 16 << 20 would be over 3355000 and meets the cap. The memory class
// follows from the arena: 2 up to 450560, 1 up to 614400, 0 above. The rows sit on both sides of
// each limit.
TEST_F(Planner, ArenaSizeAndMemoryClassFromTheMapDataBuffer) {
    struct row {
        uint32_t buffer, arena;
        uint8_t cls;
    };
    for (const row r : {row{4194304, 838860, 0}, row{2252800, 450560, 2}, row{2252820, 450564, 1},
                        row{3072000, 614400, 1}, row{3072020, 614404, 0}, row{16u << 20, 2097152, 0}}) {
        // A fresh state for each buffer size, so no arena or class carries over from the row
        // before.
        start(r.buffer);
        EXPECT_EQ(pl().arena_size, r.arena) << r.buffer;
        EXPECT_EQ(st().memory_class, r.cls) << r.buffer;
        EXPECT_EQ(pl().arena[r.arena - 1], 0) << "zeroed";
        EXPECT_EQ(gvm_rp_alloc_work_buffer(&ctx_), r.cls == 0 ? GVM_RP_WORK_LARGE : GVM_RP_WORK_SMALL);
    }
    // No arena: size 0 and nothing recorded.
    ctx_.map_data_size = 19;
    // The last start() left an arena recorded, so a refused setup has to clear the pointer and the
    // size as well as return 0.
    EXPECT_EQ(gvm_rp_planner_setup(&ctx_), 0u);
    EXPECT_EQ(pl().arena, nullptr);
    EXPECT_EQ(pl().arena_size, 0u);
}

// The level, direction and estimate of a stage are looked up from its number alone, while the
// parcel limit also depends on the memory class.
TEST_F(Planner, StageTable) {
    struct row {
        uint32_t stage;
        int32_t level, direction, estimate;
        // Indexed by memory class, so the tightest limits come last.
        int16_t limit[3];
    };
    const row rows[] = {
        {0, 2, 1, 1, {120, 60, 40}}, {1, 4, 1, 1, {120, 60, 40}}, {2, 5, 1, 1, {160, 160, 160}},
        {3, 2, 1, 0, {90, 60, 40}},  {4, 2, 1, 1, {90, 60, 40}},  {5, 4, 1, 0, {40, 30, 30}},
        {6, 4, 1, 1, {40, 30, 30}},  {7, 1, 1, 0, {22, 22, 22}},  {8, 1, 0, 0, {22, 22, 22}},
        {9, 1, 1, 1, {40, 40, 40}},
    };
    for (const row& r : rows) {
        EXPECT_EQ(gvm_rp_stage_level(r.stage), r.level) << r.stage;
        EXPECT_EQ(gvm_rp_stage_direction(r.stage), r.direction) << r.stage;
        EXPECT_EQ(gvm_rp_stage_uses_estimate(r.stage), r.estimate) << r.stage;
        for (uint8_t cls = 0; cls < 3; ++cls) {
            st().memory_class = cls;
            EXPECT_EQ(gvm_rp_stage_parcel_limit(&ctx_, r.stage), r.limit[cls]) << r.stage << " class " << int{cls};
        }
    }
    st().memory_class = 0;
    // Stage 10 is one past the table and gets a limit of 0.
    EXPECT_EQ(gvm_rp_stage_parcel_limit(&ctx_, 10), 0);
}

// Windows are half extents around a point. Class 2 halves the windows of stages 1 and 5 (9000000
// becomes 4500000 for stage 5) but leaves stage 2 at full size, and class 1 keeps stage 6 at full
// size.
TEST_F(Planner, SearchWindowsByClassAndScale) {
    struct row {
        uint8_t cls;
        uint32_t stage;
        int32_t w, h;
    };
    const row rows[] = {{0, 2, 72000000, 48000000}, {0, 9, 140625, 140625},     {0, 1, 18000000, 12000000},
                        {0, 7, 140625, 93750},      {0, 5, 9000000, 6000000},   {2, 5, 4500000, 3000000},
                        {2, 1, 9000000, 6000000},   {2, 2, 72000000, 48000000}, {1, 6, 9000000, 6000000}};
    for (const row& r : rows) {
        st().memory_class = r.cls;
        // The windows are kept in a table in the planner, so a change of memory class shows up
        // once they are computed again.
        gvm_rp_compute_search_windows(&ctx_);
        int32_t w = 0, h = 0;
        ASSERT_EQ(gvm_rp_get_search_window(&ctx_, r.stage, &w, &h), 1);
        EXPECT_EQ(w, r.w) << r.stage << " class " << int{r.cls};
        EXPECT_EQ(h, r.h) << r.stage << " class " << int{r.cls};
    }
    st().memory_class = 0;
    gvm_rp_compute_search_windows(&ctx_);
    EXPECT_EQ(gvm_rp_set_search_window(&ctx_, 7, 5, 6), 1);
    EXPECT_EQ(pl().windows[0].half_width, 5) << "entry 0 holds stage 7";
    EXPECT_EQ(pl().windows[1].half_width, 140625) << "stage 8 untouched";
    int32_t w = -1, h = -1;
    EXPECT_EQ(gvm_rp_get_search_window(&ctx_, 10, &w, &h), 0);
    // A failed lookup leaves the caller's value as it was.
    EXPECT_EQ(w, -1);
    EXPECT_EQ(gvm_rp_set_search_window(&ctx_, 12, 1, 1), 0);
    // The route type setter rebuilds the table for its class.
    gvm_rp_set_route_type(2);
    // The rebuild also discards the 5 stored for stage 7 above. Stage 5 now has its class 2
    // window, although memory_class was set to 0 before the call.
    ASSERT_EQ(gvm_rp_get_search_window(&ctx_, 7, &w, &h), 1);
    EXPECT_EQ(w, 140625);
    ASSERT_EQ(gvm_rp_get_search_window(&ctx_, 5, &w, &h), 1);
    EXPECT_EQ(w, 4500000);
}

// The distance limits are inclusive: in class 0, 3750000 still plans on level 2 and 3750001 moves
// to level 4. Level 3 does not occur as a result. Class 2 switches at half the class 0 distances,
// and zero or negative distances give level 2.
TEST_F(Planner, TopLevelByDistance) {
    struct row {
        uint8_t cls;
        int32_t distance, level;
    };
    const row rows[] = {{0, 3750000, 2}, {0, 3750001, 4},  {0, 37500000, 4}, {0, 37500001, 5},
                        {1, 3000000, 2}, {1, 3000001, 4},  {1, 32500001, 5}, {2, 1875000, 2},
                        {2, 1875001, 4}, {2, 18750001, 5}, {0, 0, 2},        {0, -5, 2}};
    for (const row& r : rows) {
        st().memory_class = r.cls;
        EXPECT_EQ(gvm_rp_plan_level_for_distance(&ctx_, r.distance), r.level) << r.distance << " class " << int{r.cls};
    }
}

// Rectangles of the stages around a start and destination far from any
// road, so that the network-size growth sees no data.
TEST_F(Planner, StageRectangles) {
    gvm_rp_leg_request& leg = pl().leg;
    leg.start_x = 100000000;
    leg.start_y = 50000000;
    // The destination lies east and north of the start, so in a rectangle spanning both, the
    // minimum edges come from the start and the maximum edges from the destination.
    const int32_t tx = 101000000, ty = 50500000;
    struct row {
        uint32_t stage;
        uint16_t purpose;
        int32_t x1, y1, x2, y2;
    };
    // These are class 0 windows, the class that SetUp's buffer of 4194304 gives.
    const int32_t w7 = 140625, h7 = 93750, w9 = 140625;
    const int32_t w3 = 2 * 562500, h3 = 2 * 375000;  // doubled with no network near
    const int32_t w5 = 9000000, h5 = 6000000;
    // Stages 3, 5 and 7 are centred on the start, 4, 6 and 8 on the destination, and 0, 1 and 9
    // span both. Purpose 1 widens stage 3 by a quarter (1125000 + 281250 = 1406250) and stage 5 by
    // an eighth. The rows with + 1 and - 1 stop one unit inside the window.
    const row rows[] = {
        {7, 1, 100000000 - w7, 50000000 - h7, 100000000 + w7, 50000000 + h7},
        {8, 0, tx - w7, ty - h7, tx + w7, ty + h7},
        {1, 1, 100000000 - 18000000, 50000000 - 12000000, tx + 18000000, ty + 12000000},
        {9, 1, 100000000 - w9 + 1, 50000000 - w9 + 1, tx + w9 - 1, ty + w9 - 1},
        {3, 1, 100000000 - (w3 + w3 / 4), 50000000 - (h3 + h3 / 4), 100000000 + w3 + w3 / 4, 50000000 + h3 + h3 / 4},
        {3, 0, 100000000 - w3 + 1, 50000000 - h3 + 1, 100000000 + w3 - 1, 50000000 + h3 - 1},
        {4, 0, tx - w3 + 1, ty - h3 + 1, tx + w3 - 1, ty + h3 - 1},
        {5, 1, 100000000 - (w5 + w5 / 8), 50000000 - (h5 + h5 / 8), 100000000 + w5 + w5 / 8, 50000000 + h5 + h5 / 8},
        {6, 0, tx - w5 + 1, ty - h5 + 1, tx + w5 - 1, ty + h5 - 1},
        {0, 1, 100000000 - 4 * 562500 + 1, 50000000 - 4 * 375000 + 1, tx + 4 * 562500 - 1, ty + 4 * 375000 - 1},
    };
    for (const row& r : rows) {
        // The filler 7 makes an edge that the call leaves unwritten fail its check.
        leg.window_min_x = leg.window_min_y = leg.window_max_x = leg.window_max_y = 7;
        ASSERT_EQ(gvm_rp_stage_rect(&ctx_, r.purpose, r.stage, &leg, tx, ty), 1) << r.stage;
        EXPECT_EQ(leg.window_min_x, r.x1) << r.stage << "/" << r.purpose;
        EXPECT_EQ(leg.window_min_y, r.y1) << r.stage << "/" << r.purpose;
        EXPECT_EQ(leg.window_max_x, r.x2) << r.stage << "/" << r.purpose;
        EXPECT_EQ(leg.window_max_y, r.y2) << r.stage << "/" << r.purpose;
    }
    leg.window_min_x = 7;
    EXPECT_EQ(gvm_rp_stage_rect(&ctx_, 1, 10, &leg, tx, ty), 0);
    EXPECT_EQ(leg.window_min_x, 7) << "unchanged";
    // Class 2 grows by half instead.
    st().memory_class = 2;
    gvm_rp_compute_search_windows(&ctx_);
    ASSERT_EQ(gvm_rp_stage_rect(&ctx_, 0, 3, &leg, tx, ty), 1);
    // 562500 + 281250 - 1 = 843749, against 1124999 for the same stage and purpose in class 0.
    EXPECT_EQ(leg.window_max_x - leg.start_x, 562500 + 562500 / 2 - 1);
}

// The search goes by order along the leg, not by nearness: with the car exactly on item 0 and a
// reach of 500, item 4 at 400 units wins over items 0 and 2.
TEST_F(Planner, RejoinItemIsTheLastWithinTheDistance) {
    std::vector<gvm_rp_item> items(5);
    // Offsets jump back and forth so that the last item in reach differs from the nearest and the
    // farthest. All items share one y, so distances are plain x differences.
    const int32_t xs[] = {0, 1000, 50, 2000, 400};
    for (size_t i = 0; i < items.size(); ++i) items[i] = {1, 1, 32, 0, 1000000 + xs[i], 2000000, 1};
    gvm_rp_route_header h{};
    h.leg_count = 1;
    gvm_rp_set_leg_item_count(h.legs[0], 5);
    ASSERT_EQ(gvm_rp_set_route(&ctx_, &h, items.data()), GVM_RP_OK);
    const gvm_rp_leg& leg = st().view.header.legs[0];
    struct row {
        int32_t x, distance;
        int32_t result;
        uint16_t index;
    };
    // The reach is inclusive: at distance 0 the car on item 2 matches it, and one unit further
    // east nothing does. A miss writes 65535 to the index.
    for (const row r : {row{1000000, 500, 0, 4}, row{1000000, 100, 0, 2}, row{1000050, 0, 0, 2},
                        row{1000051, 0, GVM_RP_NO_REJOIN, 65535}, row{1002000, 0, 0, 3},
                        row{900000, 1000, GVM_RP_NO_REJOIN, 65535}}) {
        uint16_t index = 7;
        EXPECT_EQ(gvm_rp_find_rejoin_item(st(), leg, r.x, 2000000, r.distance, &index), r.result) << r.x;
        EXPECT_EQ(index, r.index) << r.x << " " << r.distance;
    }
    // A leg without items finds nothing even with a huge reach, although the state still holds the
    // five items of the route.
    const gvm_rp_leg empty{};
    uint16_t index = 7;
    EXPECT_EQ(gvm_rp_find_rejoin_item(st(), empty, 1000000, 2000000, 1 << 30, &index), GVM_RP_NO_REJOIN);
    EXPECT_EQ(index, 65535);
    for (auto [cls, distance] : {std::pair{0, 1500000}, {1, 1200000}, {2, 750000}}) {
        st().memory_class = static_cast<uint8_t>(cls);
        EXPECT_EQ(gvm_rp_get_rejoin_distance(&ctx_), distance);
    }
    // Clearing leaves no route and no item behind.
    EXPECT_EQ(gvm_rp_clear_route(&ctx_), GVM_RP_OK);
    EXPECT_FALSE(gvm_rp_route_present(st()));
    EXPECT_EQ(st().items_in_use, 0);
    // Item 4 was set with x 1000400, so a zero here shows that the item itself was wiped, not just
    // the count.
    EXPECT_EQ(st().items[4].x, 0);
}

TEST_F(Planner, BackupStorage) {
    uint16_t is_file = 9;
    uint32_t size = 0;
    // In class 0 the storage is memory, reported by a flag of 0. The same flag goes back to the
    // close call together with the pointer.
    void* b = gvm_rp_open_backup(&ctx_, &is_file, &size);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(is_file, 0);
    EXPECT_EQ(size, gvm_rp_saved_size(&ctx_));
    EXPECT_EQ(gvm_rp_close_backup(&ctx_, b, is_file), 0);
    // Class 2 keeps the backup in a file; a data folder that leaves no room
    // for the name gives no storage and leaves the flag alone.
    st().memory_class = 2;
    // Fills the whole array, leaving no terminator and no space to append a file name.
    std::memset(ctx_.data_folder, 'a', sizeof ctx_.data_folder);
    // Set again because the successful open above wrote 0 to it.
    is_file = 9;
    EXPECT_EQ(gvm_rp_open_backup(&ctx_, &is_file, &size), nullptr);
    EXPECT_EQ(is_file, 9);
}
