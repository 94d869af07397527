// navi-route --follow on the demo route of the demo city: the car put on the
// route every 10 m runs the guidance update at each fix; the run passes the
// via point and ends at the destination, and the list it prints holds at
// most three maneuvers.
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
    static std::vector<std::string> lines_of(const std::string& text) {
        std::vector<std::string> lines;
        std::istringstream in(text);
        for (std::string l; std::getline(in, l);) lines.push_back(l);
        return lines;
    }
    static inline std::filesystem::path* dir_ = nullptr;
};

// One listed maneuver of a fix line: slot, type/sub-type, distance.
struct follow_item {
    int slot = 0;
    std::string type;
    int distance = 0;
};

std::vector<follow_item> follow_items(const std::string& line) {
    static const std::regex item(R"(\[(\d) type (\d+/\d+) turn \d+ (-?\d+) m)");
    std::vector<follow_item> items;
    for (std::sregex_iterator i(line.begin(), line.end(), item), end; i != end; ++i)
        items.push_back({std::stoi((*i)[1]), (*i)[2], std::stoi((*i)[3])});
    return items;
}

}  // namespace

TEST_F(RouteFollow, TheDemoRouteFollowedEvery10MetresPassesTheViaPointAndEndsAtTheDestination) {
    routeplan_guide_options o = demo_route();
    o.follow = 10;
    std::ostringstream out, err;
    ASSERT_EQ(routeplan_guide(o, out, err), 0) << err.str();
    const std::vector<std::string> lines = lines_of(out.str());
    ASSERT_GT(lines.size(), 10000u) << "a fix every 10 m of a route of about 149 km";
    EXPECT_FALSE(has(out.str(), "stopped:")) << "the car was put back";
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
