// navi-route --follow --prompts on the demo route of the demo city: the
// cameras along the route are warned of in route order with their kinds,
// limits and directions (the red-light cameras of the other carriageway
// left out), each one's alert is heard once before it is passed, and the
// destination's arrival is the last prompt.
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
    // The cameras in order, one per camera ("kind/limit/direction"): a new
    // one when the distance ahead jumps up.  The alerts said before each
    // camera is passed (ahead or late), in order.
    std::vector<std::string> warned, heard;
    int32_t last_distance = -1;
    std::string last_prompt;
    std::istringstream in(out.str());
    for (std::string l; std::getline(in, l);) {
        std::smatch m;
        if (std::regex_search(l, m, camera)) {
            const int32_t at = std::stoi(m[4]);
            if (last_distance < 0 || at > last_distance + 50)
                warned.push_back(m[1].str() + "/" + m[2].str() + "/" + m[3].str());
            last_distance = at;
        }
        if (std::regex_search(l, m, prompt)) {
            last_prompt = l;
            const std::string items = m[4];
            std::smatch a;
            if (std::regex_search(items, a, alert) && a[3] != "final") heard.push_back(a[1].str() + "/" + a[2].str());
        }
    }
    // South on the avenue (a red-light camera of the southbound carriageway
    // before the crossing at 3 km south, a speed camera at 60 km/h), east
    // on the ring's south side (its speed cameras, and a radar camera for
    // either way between them), south on the G4 (kind 10 at 100 and 90 km/h,
    // a fixed camera at 120), east on the town's divided avenue (kind 3 at
    // 40 km/h).
    const std::vector<std::string> expected = {"2/60/270", "1/60/270",   "1/100/0",    "13/80/-1",  "1/100/0",
                                               "1/100/0",  "10/100/270", "11/120/270", "10/90/270", "3/40/0"};
    EXPECT_EQ(warned, expected) << out.str().substr(0, 3000);
    std::vector<std::string> expected_heard;
    for (const std::string& w : expected) expected_heard.push_back(w.substr(0, w.rfind('/')));
    EXPECT_EQ(heard, expected_heard);
    EXPECT_NE(last_prompt.find("type 7/0"), std::string::npos) << "the arrival last: " << last_prompt;
}

}  // namespace
