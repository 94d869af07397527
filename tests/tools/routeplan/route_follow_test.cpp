// navi-route --follow on the demo route of the demo city: the car put on the
// route every 10 m runs the guidance update at each fix; the run passes the
// via point and ends at the destination, the list it prints holds at most
// three maneuvers, and the maneuvers entering it are those the junction walk
// (--junctions) makes, in route order, each leaving once passed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/tools/command_run.h"
#include "tools/mapbuild/lib/city_set.h"
#include "tools/mapbuild/lib/demo/demo_city.h"
#include "tools/mapbuild/lib/roads/road_list.h"
#include "tools/routeplan/lib/route_guide.h"

namespace {

class RouteFollow : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        const char* out = std::getenv("GVM_TEST_OUT");
        dir_ = new std::filesystem::path((out ? std::filesystem::path(out) : std::filesystem::temp_directory_path()) /
                                         ("route_follow_" + std::to_string(::getpid())));
        std::filesystem::remove_all(*dir_);
        std::string error;
        mapbuild_report report;
        ASSERT_EQ(mapbuild_write_city_set(dir_->string(), &report, &error), 0) << error;
    }
    static void TearDownTestSuite() {
        std::filesystem::remove_all(*dir_);
        delete dir_;
        delete follow_;
        follow_ = nullptr;
    }
    // navi-route --demo-route with the given command's options.
    static routeplan_guide_options demo_route() {
        routeplan_guide_options o;
        o.map = dir_->string();
        const mapbuild_demo_route_points d = mapbuild_demo_route();
        o.plan = true;
        o.start_x = d.start.x;
        o.start_y = d.start.y;
        o.vias = {{d.via.x, d.via.y}};
        o.dest_x = d.destination.x;
        o.dest_y = d.destination.y;
        return o;
    }
    // navi-route --demo-route --follow 10, run once for the suite.
    static const std::string& demo_follow() {
        if (follow_ == nullptr) {
            routeplan_guide_options o = demo_route();
            o.follow = 10;
            std::ostringstream out, err;
            EXPECT_EQ(routeplan_guide(o, out, err), 0) << err.str();
            follow_ = new std::string(out.str());
        }
        return *follow_;
    }
    static inline std::filesystem::path* dir_ = nullptr;
    static inline std::string* follow_ = nullptr;
};

// One listed maneuver of a fix line: slot, type/sub-type, turn class,
// distance, far item.
struct follow_item {
    int slot = 0;
    std::string type;
    int turn = 0;
    int distance = 0;
    bool far = false;
};

std::vector<follow_item> follow_items(const std::string& line) {
    static const std::regex item(R"(\[(\d) type (\d+/\d+) turn (\d+) (-?\d+) m [^\]]*?( far)?\])");
    std::vector<follow_item> items;
    for (std::sregex_iterator i(line.begin(), line.end(), item), end; i != end; ++i)
        items.push_back({std::stoi((*i)[1]), (*i)[2], std::stoi((*i)[3]), std::stoi((*i)[4]), (*i)[5].matched});
    return items;
}

std::vector<std::string> follow_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
}

// The maneuvers the junction walk makes, in route order: "T/S C" (type,
// sub-type, turn class).
std::vector<std::string> walk_maneuvers(const std::string& walk) {
    static const std::regex made(R"(maneuver \([^)]*\): type (\d+) sub-type (\d+) turn class (\d+))");
    std::vector<std::string> out;
    for (const std::string& l : follow_lines(walk)) {
        std::smatch m;
        if (std::regex_search(l, m, made)) out.push_back(m[1].str() + "/" + m[2].str() + " " + m[3].str());
    }
    return out;
}

// The found maneuvers of each fix of a follow run (far items aside)
// continue those of the fix before, less the passed ones at the front:
// what follows them entered at that fix.  The maneuvers that entered, in
// order, as walk_maneuvers gives them; a maneuver that left more than a
// step before it was reached goes to *early.
std::vector<std::string> follow_entered(const std::string& follow, std::vector<std::string>* early) {
    std::vector<follow_item> before;
    std::vector<std::string> entered;
    for (const std::string& l : follow_lines(follow)) {
        if (l.rfind("fix ", 0) != 0) continue;
        std::vector<follow_item> now;
        for (const follow_item& i : follow_items(l))
            if (i.slot < 3 && !i.far) now.push_back(i);
        const auto continues = [&](size_t k) {
            if (before.size() - k > now.size()) return false;
            for (size_t i = k; i < before.size(); ++i) {
                const follow_item &a = before[i], &b = now[i - k];
                if (a.type != b.type || a.turn != b.turn || b.distance > a.distance || b.distance < a.distance - 100)
                    return false;
            }
            return true;
        };
        size_t passed = 0;
        while (passed < before.size() && !continues(passed)) ++passed;
        for (size_t i = 0; i < passed; ++i)
            if (before[i].distance >= 20)
                early->push_back(before[i].type + " at " + std::to_string(before[i].distance) + ": " + l);
        for (size_t i = before.size() - passed; i < now.size(); ++i)
            entered.push_back(now[i].type + " " + std::to_string(now[i].turn));
        before = now;
    }
    return entered;
}

}  // namespace

TEST_F(RouteFollow, TheDemoRouteFollowedEvery10MetresPassesTheViaPointAndEndsAtTheDestination) {
    const std::string& out = demo_follow();
    const std::vector<std::string> lines = follow_lines(out);
    ASSERT_GT(lines.size(), 10000u) << "a fix every 10 m of a route of about 149 km";
    EXPECT_FALSE(has(out, "stopped:")) << "the car was put back";
    EXPECT_TRUE(std::regex_search(lines.back(), std::regex(R"(^updates \d+ searches \d+ mean [0-9.]+ us p99 )")))
        << lines.back();
    // The last fix: only the destination, less than a step ahead.
    const std::vector<follow_item> last = follow_items(lines[lines.size() - 2]);
    ASSERT_EQ(last.size(), 1u) << lines[lines.size() - 2];
    EXPECT_EQ(last[0].type, "7/0");
    EXPECT_LT(last[0].distance, 10);
    // The via arrival comes closer fix by fix, is passed once and never
    // comes back; the list never holds more than three.
    int via_seen = 0, via_gone = 0, previous = -1;
    for (const std::string& l : lines) {
        if (l.rfind("fix ", 0) != 0) continue;
        const std::vector<follow_item> items = follow_items(l);
        int valid = 0;
        for (const follow_item& i : items) valid += i.slot < 3 ? 1 : 0;
        ASSERT_LE(valid, 3) << l;
        int via = -1;
        for (const follow_item& i : items)
            if (i.slot < 3 && i.type == "7/1") via = i.distance;
        if (via >= 0) {
            ASSERT_EQ(via_gone, 0) << "the via point came back: " << l;
            if (previous >= 0) {
                EXPECT_LE(via, previous) << l;
            }
            ++via_seen;
        } else if (via_seen > 0) {
            ++via_gone;
        }
        previous = via;
    }
    EXPECT_GT(via_seen, 100);
    EXPECT_GT(via_gone, 100) << "the second leg was followed";
}

TEST_F(RouteFollow, TheManeuversOfTheJunctionWalkEnterTheListInRouteOrderAndLeaveOncePassed) {
    routeplan_guide_options o = demo_route();
    o.junctions = true;
    std::ostringstream walk, err;
    ASSERT_EQ(routeplan_guide(o, walk, err), 0) << err.str();
    const std::vector<std::string> expected = walk_maneuvers(walk.str());
    ASSERT_GT(expected.size(), 10u);
    std::vector<std::string> early;
    EXPECT_EQ(follow_entered(demo_follow(), &early), expected);
    EXPECT_TRUE(early.empty()) << early.front();
}

// Real road graphs (OpenStreetMap road lists of the shared test data):
// routes across Krems, north of Bayreuth and Monaco followed to the
// destination, no update failing, the maneuvers entering in the walk's order.
TEST_F(RouteFollow, RoutesOnRealRoadGraphsAreFollowedToTheDestination) {
    const char* env = std::getenv("GVM_SHARED_DIR");
    const std::filesystem::path osm = std::filesystem::path(env ? env : GVM_SHARED_DIR) / "testdata" / "osm";
    struct route {
        const char* list;
        int32_t sx, sy, dx, dy;
    };
    const route routes[] = {{"krems", 56233317, 174136287, 56078509, 174289465},
                            {"krems", 56171803, 174362608, 56494506, 174119356},
                            {"north-bayreuth", 41574639, 180193163, 41673387, 179959780},
                            {"monaco", 26720627, 157500647, 26650469, 157408355}};
    for (const route& r : routes) {
        SCOPED_TRACE(r.list);
        const std::filesystem::path list = osm / (std::string(r.list) + ".roads");
        if (!std::filesystem::exists(list)) GTEST_SKIP() << "no road list at " << list << " (shared test data absent)";
        const std::filesystem::path map = *dir_ / ("real_" + std::string(r.list));
        if (!std::filesystem::exists(map)) {
            std::ostringstream log, err;
            ASSERT_EQ(mapbuild_import_road_list(list.string(), map.string(), log, err), 0) << err.str();
        }
        routeplan_guide_options o;
        o.map = map.string();
        o.plan = true;
        o.start_x = r.sx;
        o.start_y = r.sy;
        o.dest_x = r.dx;
        o.dest_y = r.dy;
        o.junctions = true;
        std::ostringstream walk, err;
        ASSERT_EQ(routeplan_guide(o, walk, err), 0) << err.str();
        o.junctions = false;
        o.follow = 10;
        std::ostringstream out;
        ASSERT_EQ(routeplan_guide(o, out, err), 0) << err.str();
        const std::vector<std::string> lines = follow_lines(out.str());
        ASSERT_GT(lines.size(), 100u);
        EXPECT_FALSE(has(out.str(), "stopped:"));
        for (const std::string& l : lines) ASSERT_EQ(l.find(" m: -1 "), std::string::npos) << l;
        const std::vector<follow_item> last = follow_items(lines[lines.size() - 2]);
        ASSERT_EQ(last.size(), 1u) << lines[lines.size() - 2];
        EXPECT_EQ(last[0].type, "7/0");
        EXPECT_LT(last[0].distance, 10);
        // Every maneuver that entered is one the walk made, in the walk's
        // order; the walk's others were merged into the one before (closer
        // than 11 m) or dropped before the destination.
        std::vector<std::string> early;
        const std::vector<std::string> entered = follow_entered(out.str(), &early);
        const std::vector<std::string> made = walk_maneuvers(walk.str());
        size_t k = 0;
        for (const std::string& e : entered) {
            while (k < made.size() && made[k] != e) ++k;
            ASSERT_LT(k, made.size()) << e << " entered out of the walk's order";
            ++k;
        }
        EXPECT_GE(entered.size() * 4, made.size() * 3) << entered.size() << " of " << made.size();
        EXPECT_TRUE(early.empty()) << early.front();
    }
}
