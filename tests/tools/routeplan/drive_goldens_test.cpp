// The simulated drive's prompts on two routes of the demo city against
// their prompt logs worked out by hand (goldens/*.txt): each prompt's
// odometer and phrase ids, in order.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tools/mapbuild/lib/city_set.h"
#include "tools/routeplan/lib/route_guide.h"

namespace {

namespace fs = std::filesystem;

// "odometer: phrase ids" per prompt of a golden file ('#' starts a comment).
std::vector<std::string> golden(const std::string& name) {
    std::ifstream in(fs::path(GVM_SOURCE_DIR) / "tests/tools/routeplan/goldens" / name);
    std::vector<std::string> out;
    for (std::string l; std::getline(in, l);) {
        // A line without '#' passes whole: find returns npos, and substr(0, npos) keeps
        // everything.
        l = l.substr(0, l.find('#'));
        std::istringstream words(l);
        std::string odometer, id, ids;
        // Blank and comment-only lines have no first word and are skipped, so a golden file can be
        // spaced and annotated freely.
        if (!(words >> odometer)) continue;
        while (words >> id) ids += (ids.empty() ? "" : " ") + id;
        // The format has to equal heard()'s character by character: a line "1200 5 7 # note"
        // becomes "1200: 5 7".
        out.push_back(odometer + ": " + ids);
    }
    return out;
}

// The same of the drive's prompt lines.
std::vector<std::string> heard(const std::string& printed) {
    // regex_match takes whole lines only, so the rest of the printed output falls through. The
    // greedy ".*" runs to the last " m: " of the line; what follows it is the prompt's content,
    // and the first group is the odometer.
    static const std::regex prompt(R"(^step \d+ car \d+,\d+ odometer (\d+) slot .* m: (.+)$)");
    std::vector<std::string> out;
    std::istringstream in(printed);
    for (std::string l; std::getline(in, l);) {
        std::smatch m;
        if (std::regex_match(l, m, prompt)) out.push_back(m[1].str() + ": " + m[2].str());
    }
    return out;
}

TEST(DriveGoldens, TwoRoutesOfTheDemoCitySayWhatWasWorkedOutByHand) {
    const char* env = std::getenv("GVM_TEST_OUT");
    const fs::path dir =
        (env ? fs::path(env) : fs::temp_directory_path()) / ("drive_goldens_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    std::string error;
    mapbuild_report report;
    ASSERT_EQ(mapbuild_write_city_set(dir.string(), &report, &error), 0) << error;
    struct row {
        const char* golden;
        int32_t sx, sy, dx, dy;
    };
    const row rows[] = {
        {"drive-city-turns.txt", 410621009, 81169702, 410680000, 81100000},
        {"drive-g4-exit-roundabout.txt", 410757568, 76700000, 410841858, 76641717},
    };
    for (const row& r : rows) {
        const std::vector<std::string> want = golden(r.golden);
        // golden() returns an empty list for a file it can't open, so a missing or nearly empty
        // golden stops here and is not compared.
        ASSERT_GT(want.size(), 5u) << r.golden;
        routeplan_guide_options o;
        o.map = dir.string();
        o.plan = true;
        o.start_x = r.sx;
        o.start_y = r.sy;
        o.dest_x = r.dx;
        o.dest_y = r.dy;
        o.drive = true;
        o.drive_options.speed = 50;
        o.drive_options.step = 10;
        o.drive_options.check = true;
        std::ostringstream out, err;
        EXPECT_EQ(routeplan_guide(o, out, err), 0) << r.golden << "\n" << err.str() << out.str();
        // Whole lists are compared: a prompt too many, one missing, one out of order or one at
        // another odometer fails the row.
        EXPECT_EQ(heard(out.str()), want) << r.golden << "\n" << out.str();
    }
    fs::remove_all(dir);
}

}  // namespace
