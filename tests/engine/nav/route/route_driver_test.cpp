// The calculation driver and the re-route on the ladder: legs through via
// points, progress codes, the results of ends far from any road, the
// re-route after passed legs, the refusals (match class 1, a failed
// re-plan, a backup that cannot be written), the cancel through the node
// hook; the leg limit, the single-link fix and the travel times of items.
#include <sys/resource.h>

#include <csignal>
#include <cstring>
#include <filesystem>

#include "engine/nav/route/route_assembly.h"
#include "grid_fixture.h"

namespace {

using planner_test::grid_place;

// The progress hook is a plain function pointer with no user argument, so it can reach the running
// test only through this global. SetUp points it at the fixture's codes_, and TearDown clears it
// before that vector goes away.
std::vector<int32_t>* g_driver_codes = nullptr;
void record_driver_progress(int32_t code) {
    if (g_driver_codes) g_driver_codes->push_back(code);
}
// Stays null except in the cancel test, so the node hook does nothing until a test names the state
// to cancel.
gvm_rp_state* g_cancel = nullptr;
void cancel_at_once(int32_t, int32_t, int32_t, uint8_t) {
    if (g_cancel) g_cancel->cancel = 1;
}

class Driver : public planner_test::route_on<grid_place> {
  protected:
    void SetUp() override {
        route_on::SetUp();
        g_driver_codes = &codes_;
        st().planner_hooks[GVM_RP_HOOK_PROGRESS] = reinterpret_cast<void*>(&record_driver_progress);
        ctx_.car = &car_;
    }
    void TearDown() override {
        // Both globals are cleared before the base class tears down, so a hook call made during
        // the release finds null and leaves the dying fixture alone.
        g_driver_codes = nullptr;
        g_cancel = nullptr;
        route_on::TearDown();
    }
    // Start on AB, through the middles of CF and DE, to EF.
    int32_t three_legs() {
        // Clearing the request first drops whatever an earlier plan or a test left in it. The
        // third point is the destination and the two before it are via points, so three points
        // make three legs.
        request_ = {};
        request_.route_option = 4;
        const mapbuild_xy s = grid_place::mid(k_.A(), k_.B());
        request_.start_x = s.x;
        request_.start_y = s.y;
        request_.point_count = 3;
        for (int32_t i = 0; i < 3; ++i) request_.points[i] = {via_[i].x, via_[i].y};
        return gvm_rp_calculate_route(&request_);
    }
    // The car in the middle of BC, on that level-1 link.
    void car_on_bc() {
        gvm_road_net_view v;
        const mapbuild_xy at = grid_place::mid(k_.B(), k_.C());
        // The parcel is found from the middle of BC, and the link number is then read from that
        // parcel's own network block, so link and parcel form a matching pair. An ASSERT in this
        // helper returns only from the helper.
        ASSERT_EQ(v.open(static_cast<uint32_t>(gvm_mdb_grid_parcel_id(1, at.x, at.y)), GVM_BLOCK_NETWORK), 0);
        // Resetting the whole record also clears the match class that a test may have put into
        // flags.
        car_ = {};
        car_.x = at.x;
        car_.y = at.y;
        car_.link = conn(v, connection(v, k_.B(), k_.C())).link;
        car_.parcel = v.b.parcel_id;
        car_.heading = 0;
    }
    // The saved bytes serve as a fingerprint of the route: a test takes them before and after a
    // call, and equal vectors mean that header and items came through unchanged.
    std::vector<uint8_t> saved() {
        std::vector<uint8_t> out(gvm_rp_saved_size(&ctx_));
        uint32_t n = 0;
        EXPECT_EQ(gvm_rp_save_route(&ctx_, 0, out.data(), static_cast<uint32_t>(out.size()), &n), 0);
        return out;
    }
    std::vector<int32_t> codes_;
    gvm_car_state car_{};
    // This initialiser runs while the fixture is constructed, before SetUp, so it may use only
    // what k_ already holds by then.
    const std::array<mapbuild_xy, 3> via_ = {grid_place::mid(k_.C(), k_.F()), grid_place::mid(k_.D(), k_.E()),
                                             grid_place::mid(k_.E(), k_.F())};
};

TEST_F(Driver, ThreeLegsThroughViaPointsRunOnFromEachOther) {
    ASSERT_EQ(three_legs(), 0);
    // Code 1 opens a run, 3 is sent once for each leg search and 2 closes a success. The other
    // tests here see 0 as the last code after a failure and 10 after a cancel.
    EXPECT_EQ(codes_.front(), 1);
    EXPECT_EQ(codes_.back(), 2);
    EXPECT_EQ(std::count(codes_.begin(), codes_.end(), 3), 3) << "one search per leg";
    ASSERT_EQ(header().leg_count, 3u);
    // Running sum of item counts: leg 0 must begin at item 0, and each later leg where the one
    // before it stopped. At the end the sum must equal items_in_use, so no stray items follow the
    // last leg.
    uint32_t next = 0;
    for (uint32_t l = 0; l < 3; ++l) {
        const gvm_rp_leg& leg = header().legs[l];
        EXPECT_EQ(leg.first_item, next) << "items of the legs in order, without gaps";
        next += gvm_rp_leg_item_count(leg);
        EXPECT_EQ(leg.request_end_x, via_[l].x);
        if (l > 0) {
            EXPECT_EQ(leg.request_start_x, header().legs[l - 1].request_end_x);
        }
        // Each leg ends on the link of its point and the next begins on it.
        const std::vector<gvm_rp_item> it = items(l);
        ASSERT_FALSE(it.empty());
        if (l > 0) {
            const gvm_rp_item before = items(l - 1).back();
            // The link under a via point is stored twice, as the last item of the leg that arrives
            // and as the first item of the leg that leaves.
            EXPECT_EQ(it.front().link, before.link);
            EXPECT_EQ(it.front().parcel, before.parcel);
        }
    }
    EXPECT_EQ(static_cast<uint32_t>(st().items_in_use), next);
}

TEST_F(Driver, EndsNearNoRoadAndAFailingSecondLeg) {
    const mapbuild_xy s = grid_place::mid(k_.A(), k_.B()), far{k_.A().x - 3000000, k_.A().y - 3000000};
    struct end_case {
        const char* what;
        mapbuild_xy from, to;
        int32_t result;
    };
    for (const end_case& c : {end_case{"destination far from roads", s, far, 4},
                              end_case{"start far from roads", far, grid_place::mid(k_.E(), k_.F()), 5}}) {
        SCOPED_TRACE(c.what);
        codes_.clear();
        EXPECT_EQ(plan(c.from, c.to), c.result);
        EXPECT_EQ(codes_.back(), 0);
    }
    codes_.clear();
    request_.point_count = 3;
    request_.points[1] = {far.x, far.y};
    ASSERT_EQ(three_legs() == 0, true);
    // The point is moved only now because three_legs() refills the whole request. Points 0 and 2
    // stay on roads, so leg 0 succeeds, leg 1 fails with the destination result 4, and leg 2 is
    // never started.
    request_.points[1] = {far.x, far.y};
    codes_.clear();
    EXPECT_EQ(gvm_rp_calculate_route(&request_), 4);
    EXPECT_EQ(header().leg_count, 1u) << "the first leg stays";
    EXPECT_EQ(codes_.front(), 1);
    EXPECT_EQ(codes_.back(), 0);
    EXPECT_EQ(std::count(codes_.begin(), codes_.end(), 3), 2) << "the third leg is not searched";
}

TEST_F(Driver, CancelFromTheNodeHookEndsWith26) {
    // Must be set before plan(), since the hook raises the flag on the first node it is called
    // for.
    g_cancel = &st();
    st().planner_hooks[GVM_RP_HOOK_NODE] = reinterpret_cast<void*>(&cancel_at_once);
    EXPECT_EQ(plan(grid_place::mid(k_.A(), k_.B()), grid_place::mid(k_.E(), k_.F())), GVM_RP_CANCELLED);
    EXPECT_EQ(codes_.back(), 10);
    // A flag left at 1 would still be standing when the next calculation starts.
    EXPECT_EQ(st().cancel, 0) << "the flag is cleared";
}

TEST_F(Driver, RerouteAfterTwoPassedLegsKeepsTheLastFromTheCar) {
    ASSERT_EQ(three_legs(), 0);
    gvm_rp_mark_leg_passed(0);
    gvm_rp_mark_leg_passed(1);
    car_on_bc();
    EXPECT_EQ(gvm_rp_reroute(), 0);
    ASSERT_EQ(header().leg_count, 1u);
    // The re-route takes no arguments yet shortens request_ itself: three points become one, and
    // the old points[2] moves to points[0]. The planner therefore works on the caller's request,
    // which has to outlive the calculation.
    EXPECT_EQ(request_.point_count, 1);
    EXPECT_EQ(request_.points[0].x, via_[2].x);
    EXPECT_EQ(header().legs[0].request_start_x, car_.x);
    EXPECT_EQ(header().legs[0].request_end_x, via_[2].x);
    ASSERT_FALSE(items().empty());
}

TEST_F(Driver, RefusedReroutesLeaveTheOldRoute) {
    ASSERT_EQ(three_legs(), 0);
    const std::vector<uint8_t> before = saved();
    // Match class 1: nothing is done.
    car_on_bc();
    car_.flags = 1u << GVM_CAR_MATCH_CLASS_SHIFT;
    // The refusal also returns 0, so the result cannot tell it from a finished re-route; only the
    // unchanged bytes can.
    EXPECT_EQ(gvm_rp_reroute(), 0);
    EXPECT_EQ(saved(), before);
    // A car far from any road: the re-plan fails, the old route comes back.
    car_ = {};
    car_.x = k_.A().x - 3000000;
    car_.y = k_.A().y;
    car_.link = 65535;
    // Emptied so that the last code checked below belongs to this re-route and not to the first
    // calculation.
    codes_.clear();
    EXPECT_NE(gvm_rp_reroute(), 0);
    EXPECT_TRUE(gvm_rp_route_present(st()));
    EXPECT_EQ(saved(), before);
    EXPECT_EQ(codes_.back(), 0);
}

TEST_F(Driver, BackupThatCannotBeWrittenLeavesTheOldRoute) {
    // Memory class 2 keeps the backup in a file of the data folder.
    start(2000000);
    g_driver_codes = &codes_;
    ctx_.car = &car_;
    const auto dir = std::filesystem::temp_directory_path() / ("route_backup_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::strncpy(ctx_.data_folder, dir.c_str(), sizeof ctx_.data_folder - 1);
    ASSERT_EQ(three_legs(), 0);
    // Guards the premise of the test: with another class the backup would not go to a file and the
    // size limit below would prove nothing.
    ASSERT_EQ(st().memory_class, 2);
    const std::vector<uint8_t> before = saved();
    car_on_bc();
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    // A write beyond RLIMIT_FSIZE raises SIGXFSZ, which by default ends the process. Ignored, it
    // lets the write fail with an error instead, so this has to come before the limit is lowered.
    const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    // Only the soft limit is lowered, because an unprivileged process can raise that again up to
    // the hard limit but cannot raise the hard limit.
    small.rlim_cur = 100;  // the header alone is 756 bytes
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const int32_t r = gvm_rp_reroute();
    // The limit holds for the whole process, so it is lifted before the checks, which may
    // themselves write output, and before the signal handler returns.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, old_handler);
    EXPECT_NE(r, 0);
    EXPECT_TRUE(gvm_rp_route_present(st()));
    EXPECT_EQ(saved(), before) << "the route was not cleared";
    std::filesystem::remove_all(dir);
    // On Linux a backslash is an ordinary character in a file name, so the backup lies beside the
    // folder, under a name that begins with the folder's, and remove_all does not reach it.
    std::filesystem::remove(std::filesystem::path(std::string(dir.c_str()) + "\\BkRoute.brv"));
}

TEST_F(Driver, TheEleventhLegIsRefused) {
    ASSERT_EQ(plan(grid_place::mid(k_.A(), k_.B()), grid_place::mid(k_.E(), k_.F())), 0);
    // The count is raised by hand on a planned one-leg route, which saves planning a route with
    // that many legs; the next leg to be assembled is then one beyond the limit.
    st().view.header.leg_count = GVM_RP_MAX_LEGS;
    EXPECT_EQ(gvm_rp_assemble_leg(&ctx_), GVM_RP_FAILED);
}

TEST(RouteItems, TravelTimesHeldToSixteenBits) {
    struct t {
        uint32_t metres, kmh, tenths;
    };
    // Tenths of a second are metres * 36 / kmh: 1000 * 36 / 50 = 720, and class 5 at 20 km/h gives
    // 1800. 300 km at 100 km/h would be 108000, so it is held at 65535 instead of wrapping round.
    for (const t& c : {t{1000, 50, 720}, t{1000, static_cast<uint32_t>(gvm_rp_default_speed(5)), 1800},
                       t{300000, 100, 65535}, t{524287, 8, 65535}})
        EXPECT_EQ(gvm_rp_travel_time(c.metres, c.kmh), c.tenths) << c.metres << " m at " << c.kmh;
    const int32_t speeds[8] = {100, 80, 60, 50, 40, 20, 10, 8};
    for (uint32_t cls = 0; cls < 8; ++cls) EXPECT_EQ(gvm_rp_default_speed(cls), speeds[cls]);
}

TEST_F(Driver, SingleLinkLegWhoseEndLiesBehindItsStartTurnsRound) {
    // A one-link leg on AB: start 700 m before B, end 800 m before it.
    ASSERT_EQ(plan(grid_place::mid(k_.A(), k_.B()), grid_place::mid(k_.E(), k_.F())), 0);
    gvm_rp_route_header h = header();
    std::vector<gvm_rp_item> one = {items().front()};
    h.leg_count = 1;
    gvm_rp_set_leg_item_count(h.legs[0], 1);
    // The expected values imply a link of 1000 m. The start lies 300 m before its end, at 700, and
    // the end lies at 200, so it is behind the start. Seen from the other side these become 300
    // and 800, which gives a start_length of 700 and an end_length of 800.
    h.legs[0].start_length = 300;
    h.legs[0].end_length = 200;
    // The values 11, 12 and 7 are marks that differ from the item's own node, so the checks below
    // can see the leg's node and the item's node change places.
    h.legs[0].node_x = 11;
    h.legs[0].node_y = 12;
    h.legs[0].packed = (h.legs[0].packed & ~GVM_RP_LEG_NODE_BITS) | 7;
    ASSERT_EQ(gvm_rp_set_route(&ctx_, &h, one.data()), 0);
    const gvm_rp_item was = one[0];
    gvm_rp_fix_single_link_leg(&ctx_);
    const gvm_rp_leg& leg = header().legs[0];
    const gvm_rp_item it = items().front();
    // The XOR leaves only the bits that changed, so this also proves that the time and level in
    // the same word were not touched.
    EXPECT_EQ(it.time_word ^ was.time_word, GVM_RP_ITEM_DIRECTION);
    EXPECT_EQ(leg.start_length, 700u);
    EXPECT_EQ(leg.end_length, 800u);
    EXPECT_EQ(it.node, 7);
    EXPECT_EQ(leg.packed & GVM_RP_LEG_NODE_BITS, was.node);
    EXPECT_EQ(it.x, 11);
    EXPECT_EQ(leg.node_x, was.x);
    // Once turned, start and end lie in order: nothing more changes.
    gvm_rp_fix_single_link_leg(&ctx_);
    EXPECT_EQ(header().legs[0].start_length, 700u);
}

}  // namespace
