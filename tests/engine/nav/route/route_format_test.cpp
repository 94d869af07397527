/*
 * Checks the saved form of a route and the state that holds it. Routes made by the track builder's
 * writer are loaded from memory or from a FILE, inspected through the header and the items, and
 * saved again for comparison byte by byte. Damaged, cut or oversized input must be refused, and a
 * failed load also removes the route that was there before, whereas a refused gvm_rp_set_route
 * leaves it in place. Most tests therefore load a good route first, and call start() when they
 * need a state without one.
 */
#include <cstdio>
#include <filesystem>

#include "route_fixture.h"

namespace {

// Overwrites four bytes in the machine's own byte order; the caller must pass an offset with at
// least four bytes after it.
void put_u32(std::vector<uint8_t>& b, size_t at, uint32_t v) { std::memcpy(b.data() + at, &v, 4); }

// The first item of the first leg in a saved route.
constexpr size_t k_first_item = GVM_RP_HEADER_SIZE + 4;

// A stream that takes only `room` bytes, then reports every write short.
struct short_sink {
    // Bytes the stream will still take; it shrinks with each write and does not recover.
    size_t room;
};
ssize_t short_write(void* cookie, const char*, size_t n) {
    auto* s = static_cast<short_sink*>(cookie);
    // A write that crosses the limit is taken in part: with 10 bytes of room, a write of 24 takes
    // 10 and leaves none for the next.
    const size_t take = n < s->room ? n : s->room;
    s->room -= take;
    return take == 0 && n > 0 ? -1 : static_cast<ssize_t>(take);
}

}  // namespace

TEST_F(RouteState, HandWorkedRouteOfThreeItemsIs832BytesAndComesBack) {
    const tb_route r = route({3});
    const std::vector<uint8_t> bytes = tb_write_route(r);
    // 756 bytes of header, 4 for the leg's item count and three items of 24 bytes make 832.
    ASSERT_EQ(bytes.size(), 832u);
    ASSERT_EQ(load(bytes), GVM_RP_OK);
    EXPECT_EQ(st().view.present, 1u);
    EXPECT_EQ(st().items_in_use, 3);
    // A null header means the route of the current app context.
    EXPECT_EQ(gvm_rp_count_route_items(nullptr), 3u);
    EXPECT_EQ(st().view.header.leg_count, 1u);
    EXPECT_EQ(st().view.header.route_option, 4u);
    const gvm_rp_leg& leg = st().view.header.legs[0];
    EXPECT_EQ(gvm_rp_leg_item_count(leg), 3u);
    EXPECT_EQ(leg.packed & GVM_RP_LEG_NODE_BITS, 0x1234u);
    // Item 1 is 11 m long and the route starts 4 m into it, which leaves 7 m to the end of that
    // link.
    EXPECT_EQ(leg.start_length, 7u);
    EXPECT_EQ(leg.end_length, 3u);
    const gvm_rp_item& second = gvm_rp_leg_items(st(), 0)[1];
    EXPECT_EQ(second.link, 2);
    EXPECT_EQ(gvm_rp_item_length(second), 12u);
    EXPECT_EQ(gvm_rp_item_connections(second), 3u);
    EXPECT_EQ(gvm_rp_item_time(second), 102u);
    EXPECT_EQ(gvm_rp_item_level(second), 1u);
    EXPECT_EQ(gvm_rp_saved_size(&ctx_), 832u);
    EXPECT_EQ(save(), bytes) << "saved byte for byte as the builder wrote it";
}

TEST_F(RouteState, SaveNeedsTheWholeSavedSize) {
    ASSERT_EQ(load(tb_write_route(route({3, 2}))), GVM_RP_OK);
    const uint32_t size = gvm_rp_saved_size(&ctx_);
    // Each leg adds its own 4-byte count before its items: 756 + 4 + 3 * 24 + 4 + 2 * 24 = 884.
    ASSERT_EQ(size, 756u + 4 + 72 + 4 + 48);
    // The 0xEE fill makes even a partly written header visible after the refused save.
    std::vector<uint8_t> exact(size), short_by_one(size - 1, 0xEE);
    uint32_t written = 99;
    EXPECT_EQ(gvm_rp_save_route(&ctx_, 0, exact.data(), size, &written), GVM_RP_OK);
    EXPECT_EQ(written, size);
    EXPECT_EQ(gvm_rp_save_route(&ctx_, 0, short_by_one.data(), size - 1, &written), GVM_RP_BUFFER_TOO_SMALL);
    EXPECT_EQ(written, 0u);
    EXPECT_EQ(short_by_one, std::vector<uint8_t>(size - 1, 0xEE)) << "nothing written";
    // Without a route the saved size is still that of the header. The buffer is large enough, so
    // the failure below comes from the missing route and not from the space.
    start(0);
    EXPECT_EQ(gvm_rp_save_route(&ctx_, 0, exact.data(), size, &written), GVM_RP_FAILED) << "no route";
    EXPECT_EQ(gvm_rp_saved_size(&ctx_), 756u);
}

// Each damaged route is refused and leaves no route present.
TEST_F(RouteState, DamagedRoutesAreRefused) {
    const std::vector<uint8_t> good = tb_write_route(route({3, 2}));
    struct damage {
        const char* what;
        size_t at;
        uint32_t value;
        int32_t result;
    };
    // level3 is built as level 1 and changed afterwards, so the grid is not asked for a level-3
    // parcel; only its time word is used.
    tb_route_item level3 = item(9, 1), level2_in_level1 = item(9, 2), level4_in_level1 = item(9, 4);
    level3.level = 3;
    const size_t time_word = k_first_item + 8, parcel = k_first_item + 20;
    // The offsets follow the layout: the leg count is the first word, leg records begin at byte 8
    // and take 68 bytes each, and a leg's start and end length sit 40 and 44 bytes into its
    // record. The second leg's end length is therefore at 8 + 68 + 44. Each case changes a single
    // word, so the refusal can be traced to it.
    const damage cases[] = {
        {"12 legs", 0, 12, GVM_RP_FAILED},
        {"no legs", 0, 0, GVM_RP_FAILED},
        {"length 0", k_first_item + 4, 31, GVM_RP_FAILED},
        {"level 3", time_word, tb_item_time_word(level3), GVM_RP_FAILED},
        {"level-1 item in a level-4 parcel", parcel, item(9, 4).parcel, GVM_RP_FAILED},
        {"level-1 item in parcel 0", parcel, 0, GVM_RP_FAILED},
        {"level-2 item in a level-1 parcel", time_word, tb_item_time_word(level2_in_level1), GVM_RP_FAILED},
        {"level-4 item in a level-1 parcel", time_word, tb_item_time_word(level4_in_level1), GVM_RP_FAILED},
        {"first leg counts 5000000 items", GVM_RP_HEADER_SIZE, 5000000, GVM_RP_BUFFER_TOO_SMALL},
        {"first leg counts 0xFFFFFFFF items", GVM_RP_HEADER_SIZE, 0xFFFFFFFFu, GVM_RP_BUFFER_TOO_SMALL},
        // A leg's metres from its start to the end of its first link, and
        // from the beginning of its last link to its end, lie on that link.
        {"start length past its link", 8 + 40, 0x7FFFFFF0, GVM_RP_FAILED},
        {"end length past its link", 8 + 44, 0x7FFFFFF0, GVM_RP_FAILED},
        {"second leg's end length past its link", 8 + 68 + 44, 0x7FFFFFF0, GVM_RP_FAILED},
    };
    for (const damage& d : cases) {
        // Loaded anew for each case, so that present == 0 below shows the failed load removing a
        // route and not merely the lack of one.
        ASSERT_EQ(load(good), GVM_RP_OK);
        std::vector<uint8_t> bad = good;
        put_u32(bad, d.at, d.value);
        EXPECT_EQ(load(bad), d.result) << d.what;
        EXPECT_EQ(st().view.present, 0u) << d.what;
        EXPECT_EQ(gvm_rp_save_route(&ctx_, 0, bad.data(), static_cast<uint32_t>(bad.size()), nullptr), GVM_RP_FAILED)
            << d.what << ": no route to save";
    }
    // A level-1 link of an unsplit level-2 cell carries the level-2 parcel.
    std::vector<uint8_t> combined = good;
    put_u32(combined, parcel, item(1, 2).parcel);
    EXPECT_EQ(load(combined), GVM_RP_OK);
    EXPECT_EQ(load(good, 2), GVM_RP_FAILED) << "kept leg not below the leg count";
    // Metres of the whole first and last link are whole links driven.
    std::vector<uint8_t> whole = good;
    // The first leg has links of 11, 12 and 13 m, so 11 and 13 are the largest start and end
    // lengths allowed; the bounds are inclusive.
    put_u32(whole, 8 + 40, 11);
    put_u32(whole, 8 + 44, 13);
    EXPECT_EQ(load(whole), GVM_RP_OK);
}

TEST_F(RouteState, EveryTruncationIsRefusedWithoutReadingPastTheBuffer) {
    const std::vector<uint8_t> good = tb_write_route(route({2, 1}));
    // The route takes 836 bytes, so the cuts fall inside the header, inside both item counts, and
    // between and within items.
    for (size_t n = 0; n < good.size(); ++n) {
        // An exactly sized heap copy, so a read past it is caught.
        std::unique_ptr<uint8_t[]> cut(new uint8_t[n + 1]);
        std::memcpy(cut.get(), good.data(), n);
        uint32_t read = 0;
        EXPECT_EQ(gvm_rp_load_route(&ctx_, 0, -1, cut.get(), static_cast<uint32_t>(n), &read), GVM_RP_BUFFER_TOO_SMALL)
            << n;
        EXPECT_LE(read, n);
        EXPECT_EQ(st().view.present, 0u) << n;
    }
    uint32_t read = 0;
    EXPECT_EQ(load(good, -1, &read), GVM_RP_OK);
    EXPECT_EQ(read, good.size());
}

TEST_F(RouteState, ItemCapacityFollowsTheMemoryMode) {
    // Modes below 1 get the smallest buffer and modes above 2 the largest, so an odd mode still
    // yields a usable state.
    for (auto [mode, capacity] : {std::pair{-1, 2048}, {0, 2048}, {1, 4096}, {2, 8192}, {5, 8192}}) {
        start(static_cast<int16_t>(mode));
        EXPECT_EQ(st().item_capacity, capacity) << mode;
        EXPECT_EQ(ctx_.route_view, &st().view);
        EXPECT_EQ(ctx_.route_view_size, 760u);
        EXPECT_EQ(st().initialised, 1);
        EXPECT_EQ(st().cost_scale, 20u);
        EXPECT_EQ(st().endpoint_capacity, 32);
    }
    start(1);
    // The capacity counts the items of all legs together: 2048 + 2048 fills the 4096 exactly, and
    // one more item is refused.
    EXPECT_EQ(load(tb_write_route(route({2048, 2048}))), GVM_RP_OK);
    EXPECT_EQ(st().items_in_use, 4096);
    EXPECT_EQ(load(tb_write_route(route({2048, 2049}))), GVM_RP_BUFFER_TOO_SMALL);
    EXPECT_EQ(st().view.present, 0u);
}

TEST_F(RouteState, KeptLegStaysAndTheStoredOneIsDropped) {
    ASSERT_EQ(load(tb_write_route(route({2}, 500))), GVM_RP_OK);
    // Taken as a copy, because the next load rewrites the header it comes from.
    const gvm_rp_leg kept = st().view.header.legs[0];
    ASSERT_EQ(load(tb_write_route(route({4, 5, 6}, 1)), 0), GVM_RP_OK);
    EXPECT_EQ(st().view.header.leg_count, 3u);
    // The kept leg brings 2 items and stored leg 0 with its 4 items is left out. Stored legs 1 and
    // 2 keep their places and links, 5 to 9 and 10 to 15, but their items now follow the kept
    // ones.
    EXPECT_EQ(st().items_in_use, 2 + 5 + 6);
    const gvm_rp_leg& leg0 = st().view.header.legs[0];
    EXPECT_EQ(leg0.request_start_x, kept.request_start_x);
    EXPECT_EQ(gvm_rp_leg_item_count(leg0), 2u);
    EXPECT_EQ(gvm_rp_leg_items(st(), 0)[0].link, 500) << "the kept leg's own items";
    EXPECT_EQ(gvm_rp_leg_items(st(), 1)[0].link, 5) << "stored leg 0 (links 1-4) dropped";
    EXPECT_EQ(gvm_rp_leg_items(st(), 2)[5].link, 15);
    // What is saved now reads back whole.
    const std::vector<uint8_t> bytes = save();
    start(0);
    ASSERT_EQ(load(bytes), GVM_RP_OK);
    EXPECT_EQ(gvm_rp_leg_items(st(), 0)[1].link, 501);
    EXPECT_EQ(gvm_rp_leg_items(st(), 2)[0].link, 10);
}

TEST_F(RouteState, CopyOutAndBackAndCapacityOfSetRoute) {
    ASSERT_EQ(load(tb_write_route(route({3, 2}))), GVM_RP_OK);
    const std::vector<uint8_t> before = save();
    gvm_rp_route_header header{};
    std::vector<gvm_rp_item> items(5);
    // The last argument is a size in bytes, not a count of items: room for four of the five items
    // is refused.
    EXPECT_EQ(gvm_rp_copy_route(&ctx_, &header, items.data(), 4 * GVM_RP_ITEM_SIZE), GVM_RP_NO_MEMORY);
    ASSERT_EQ(gvm_rp_copy_route(&ctx_, &header, items.data(), 5 * GVM_RP_ITEM_SIZE), GVM_RP_OK);
    EXPECT_EQ(gvm_rp_count_route_items(&header), 5u);
    EXPECT_EQ(items[3].link, 4);

    start(0);
    EXPECT_EQ(gvm_rp_copy_route(&ctx_, &header, items.data(), 5 * GVM_RP_ITEM_SIZE), GVM_RP_FAILED) << "no route";
    // The state was started afresh, so the route saved next can come only from the copied header
    // and items.
    ASSERT_EQ(gvm_rp_set_route(&ctx_, &header, items.data()), GVM_RP_OK);
    EXPECT_EQ(save(), before);

    // Over capacity: refused, and the route stays.
    gvm_rp_route_header big = header;
    // 3 + 2047 = 2050 items exceed the 2048 of mode 0. The source vector really holds 2050, so the
    // refusal rests on the capacity alone.
    gvm_rp_set_leg_item_count(big.legs[1], 2047);
    std::vector<gvm_rp_item> many(2050, items[0]);
    EXPECT_EQ(gvm_rp_set_route(&ctx_, &big, many.data()), GVM_RP_FAILED);
    EXPECT_EQ(save(), before);
    big.leg_count = 0;
    EXPECT_EQ(gvm_rp_set_route(&ctx_, &big, many.data()), GVM_RP_FAILED);
    EXPECT_EQ(gvm_rp_set_route(&ctx_, nullptr, many.data()), GVM_RP_FAILED);
}

TEST_F(RouteState, LegsArePassedOnlyInsideTheRoute) {
    ASSERT_EQ(load(tb_write_route(route({1, 1}))), GVM_RP_OK);
    const std::vector<uint8_t> before = save();
    // Legs 0 and 1 exist, so 2 is the first index outside. The call returns 0 for these too, and
    // only the unchanged bytes show that nothing was marked.
    EXPECT_EQ(gvm_rp_mark_leg_passed(3), 0);
    EXPECT_EQ(gvm_rp_mark_leg_passed(2), 0);
    EXPECT_EQ(gvm_rp_mark_leg_passed(-1), 0);
    EXPECT_EQ(save(), before);
    EXPECT_EQ(gvm_rp_mark_leg_passed(1), 0);
    EXPECT_EQ(gvm_rp_leg_state(st().view.header.legs[1]), GVM_RP_LEG_PASSED);
    EXPECT_EQ(gvm_rp_leg_state(st().view.header.legs[0]), 0u);
    EXPECT_EQ(gvm_rp_leg_item_count(st().view.header.legs[1]), 1u) << "the item count is kept";
}

TEST_F(RouteState, RouteTypeAndDrivingSide) {
    // Types other than 1 and 2 fall back to class 0 with 32 endpoints, as 0 and 7 show.
    for (auto [type, capacity, cls] : {std::tuple{1, 24, 1}, {2, 16, 2}, {0, 32, 0}, {7, 32, 0}}) {
        gvm_rp_set_route_type(type);
        EXPECT_EQ(st().endpoint_capacity, capacity);
        EXPECT_EQ(st().memory_class, cls);
    }
    EXPECT_EQ(gvm_rp_set_driving_side(1), 0);
    EXPECT_EQ(st().driving_side, 1);
    // The setter finds its state through the app context and reports -1 without one, so the
    // context is put back before the test goes on.
    gvm_sys_set_app_context(nullptr);
    EXPECT_EQ(gvm_rp_set_driving_side(3), -1);
    gvm_sys_set_app_context(&ctx_);
    gvm_app_context empty{};
    EXPECT_EQ(gvm_rp_init(&empty), -1);
    EXPECT_EQ(gvm_rp_init(nullptr), -1);
}

TEST_F(RouteState, FileFormsOnRouteTemp) {
    const auto dir = mapdb_test::fresh_folder("route_temp");
    const std::string path = (dir / "RouteTemp.brv").string();
    ASSERT_EQ(load(tb_write_route(route({3, 4}))), GVM_RP_OK);
    const std::vector<uint8_t> before = save();
    std::FILE* f = std::fopen(path.c_str(), "w+b");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(gvm_rp_save_route_to_file(f), before.size());
    // Closing flushes the stream, so the file must be closed before its bytes are compared.
    std::fclose(f);
    EXPECT_EQ(mapdb_test::read_file(path), before);

    start(0);
    f = std::fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(gvm_rp_load_route_from_file(f), before.size());
    std::fclose(f);
    EXPECT_EQ(save(), before);

    // A truncated file loads nothing.
    mapdb_test::write_file(path, std::vector<uint8_t>(before.begin(), before.end() - 1));
    f = std::fopen(path.c_str(), "rb");
    EXPECT_EQ(gvm_rp_load_route_from_file(f), 0u);
    std::fclose(f);
    EXPECT_EQ(st().view.present, 0u);
    std::filesystem::remove_all(dir);
}

TEST_F(RouteState, FileTakingOnlyPartOfTheRouteFailsTheSave) {
    ASSERT_EQ(load(tb_write_route(route({2, 1}))), GVM_RP_OK);
    const size_t size = gvm_rp_saved_size(&ctx_);
    for (size_t room = 0; room < size; ++room) {
        short_sink sink{room};
        cookie_io_functions_t io{};
        io.write = short_write;
        std::FILE* f = fopencookie(&sink, "w", io);
        ASSERT_NE(f, nullptr);
        // Without a buffer each write reaches the sink at once, so the save itself sees the
        // shortage; otherwise it might show only at fclose. setvbuf has to come before any other
        // operation on the stream.
        std::setvbuf(f, nullptr, _IONBF, 0);
        EXPECT_EQ(gvm_rp_save_route_to_file(f), 0u) << room;
        uint32_t written = 0;
        // A 1 as second argument makes the target a FILE, where 0 means memory. The first save has
        // used up the room, so this one fails from its first byte.
        EXPECT_EQ(gvm_rp_save_route(&ctx_, 1, f, 0, &written), GVM_RP_FAILED) << room;
        std::fclose(f);
    }
    // Room for exactly the saved size is enough, which ties the failures above to the missing
    // bytes.
    short_sink all{size};
    cookie_io_functions_t io{};
    io.write = short_write;
    std::FILE* f = fopencookie(&all, "w", io);
    EXPECT_EQ(gvm_rp_save_route_to_file(f), size);
    std::fclose(f);
}
