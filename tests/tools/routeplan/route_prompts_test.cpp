// navi-route --follow --prompts on the demo route of the demo city: the
// cameras along the route are warned of in route order (the red-light
// cameras of the other carriageway left out), each one's alert is heard,
// and the destination's arrival is the last prompt.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tools/mapbuild/lib/city_set.h"
#include "tools/mapbuild/lib/demo/demo_city.h"
#include "tools/routeplan/lib/route_guide.h"

namespace {

TEST(RoutePrompts, TheDemoRouteWarnsOfItsCamerasInOrderAndEndsWithTheArrival) {
    const char* env = std::getenv("GVM_TEST_OUT");
    const std::filesystem::path dir = (env ? std::filesystem::path(env) : std::filesystem::temp_directory_path()) /
                                      ("route_prompts_" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::string error;
    mapbuild_report report;
    ASSERT_EQ(mapbuild_write_city_set(dir.string(), &report, &error), 0) << error;
    routeplan_guide_options o;
    o.map = dir.string();
    const mapbuild_demo_route_points d = mapbuild_demo_route();
    o.plan = true;
    o.start_x = d.start.x;
    o.start_y = d.start.y;
    o.vias = {{d.via.x, d.via.y}};
    o.dest_x = d.destination.x;
    o.dest_y = d.destination.y;
    o.follow = 10;
    o.prompts = true;
    std::ostringstream out, err;
    ASSERT_EQ(routeplan_guide(o, out, err), 0) << err.str();
    std::filesystem::remove_all(dir);

    static const std::regex camera(R"(^  camera kind (\d+) limit (\d+) direction (-?\d+) at (\d+) m)");
    static const std::regex alert(R"re("camera kind (\d+) limit (\d+) (ahead|final|late)")re");
        static const std::regex prompt(R"(^  prompt slot (-?\d+) type (\d+/\d+) at (-?\d+) m: (.*)$)");
    // Kinds in order, one per camera: a new one when the distance ahead
    // jumps up.
    std::vector<int> warned;
    int32_t alerts = 0, last_distance = -1;
    std::string last_prompt;
    std::istringstream in(out.str());
    for (std::string l; std::getline(in, l);) {
        std::smatch m;
        if (std::regex_search(l, m, camera)) {
            const int32_t at = std::stoi(m[4]);
            if (last_distance < 0 || at > last_distance + 50) warned.push_back(std::stoi(m[1]));
            last_distance = at;
            EXPECT_EQ(m[3].str(), "0") << "the ring's cameras watch its eastbound side: " << l;
        }
        if (std::regex_search(l, m, prompt)) {
            last_prompt = l;
            const std::string items = m[4];
            std::smatch a;
            if (std::regex_search(items, a, alert)) ++alerts;
        }
    }
    // South on the avenue past the northbound red-light cameras, then east
    // on the ring past three of its speed cameras (the third where the exit
    // to the G4 leaves it).
    EXPECT_EQ(warned, (std::vector<int>{1, 1, 1})) << out.str().substr(0, 3000);
    EXPECT_GE(alerts, 3);
    EXPECT_NE(last_prompt.find("type 7/0"), std::string::npos) << "the arrival last: " << last_prompt;
}

}  // namespace
