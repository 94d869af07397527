// navi-route --drive on the demo route of the demo city, as the command
// runs: the check passes at 30 km/h by 10 m and at 90 km/h by 25 m, with
// the recorded voice and with text-to-speech; every prompt leaves one WAV
// of the system's sound format; the folder holds the route, the prompt
// lines and the route frame; at 100 km/h and more the drive jumps from
// itinerary step to step to the destination; the NMEA of the drive runs
// from the route's start to its destination.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "../command_run.h"
#include "engine/base/geometry/trigonometry.h"
#include "tools/mapbuild/lib/city_set.h"
#include "tools/mapbuild/lib/demo/demo_city.h"
#include "tools/say/lib/recorder.h"
#include "tools/voicebuild/lib/voicebuild.h"

namespace {

namespace fs = std::filesystem;

std::vector<uint8_t> read_bytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

// The demo city's map with the demo voice pack and speech resource beside
// it: what the command needs of a kit.
class DriveCommand : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        const char* env = std::getenv("GVM_TEST_OUT");
        kit_ = new fs::path((env ? fs::path(env) : fs::temp_directory_path()) /
                            ("drive_command_" + std::to_string(::getpid())));
        fs::remove_all(*kit_);
        std::string error;
        mapbuild_report report;
        ASSERT_EQ(mapbuild_write_city_set(kit_->string(), &report, &error), 0) << error;
        std::vector<voicebuild::list_entry> entries;
        ASSERT_TRUE(voicebuild::read_phrase_list(voicebuild::demo_phrase_list(), &entries, &error)) << error;
        ASSERT_TRUE(voicebuild::write_voice_files(kit_->string(), entries, false, &error)) << error;
    }
    static void TearDownTestSuite() {
        if (kit_) fs::remove_all(*kit_);
        delete kit_;
        kit_ = nullptr;
    }

    static command_result drive(const std::string& args) {
        return run_command(std::string(GVM_BIN_DIR) + "/navi-route --map " + kit_->string() +
                           " --demo-route --drive " + args);
    }

    static fs::path* kit_;
};
fs::path* DriveCommand::kit_ = nullptr;

TEST_F(DriveCommand, ChecksAndRecordsTheDemoRouteAtTwoSpeedsWithBothVoices) {
    ASSERT_NE(kit_, nullptr);
    struct row {
        int speed, step;
        bool tts;
    };
    const row rows[] = {{30, 10, false}, {90, 25, false}, {30, 10, true}, {90, 25, true}};
    static const std::regex prompt(R"(^step (\d+) car (\d+),(\d+) odometer (\d+) slot (-?\d+) maneuver .* engine (-?\d+) m odometer (-?\d+) m: (.+)$)");
    for (const row& r : rows) {
        const std::string what = std::to_string(r.speed) + " km/h by " + std::to_string(r.step) + " m" +
                                 (r.tts ? " spoken" : " recorded");
        const fs::path out = *kit_ / ("drive-" + std::to_string(r.speed) + (r.tts ? "-tts" : ""));
        const command_result c = drive("--speed " + std::to_string(r.speed) + " --step " + std::to_string(r.step) +
                                       " --out " + out.string() + " --check" + (r.tts ? " --tts" : ""));
        EXPECT_EQ(c.code, 0) << what << "\n" << c.output.substr(c.output.size() > 4000 ? c.output.size() - 4000 : 0);
        // A line per prompt, the same in prompts.log, one WAV each.
        std::vector<std::string> printed;
        for (const std::string& l : lines_of(c.output))
            if (std::regex_match(l, prompt)) printed.push_back(l);
        std::ifstream log(out / "prompts.log");
        std::stringstream logged;
        logged << log.rdbuf();
        EXPECT_EQ(lines_of(logged.str()), printed) << what;
        ASSERT_GT(printed.size(), 20u) << what;
        if (r.tts) {
            EXPECT_NE(printed.front().find('"'), std::string::npos) << what << ": texts, not phrase ids";
        } else {
            EXPECT_EQ(printed.front().find('"'), std::string::npos) << what << ": phrase ids";
        }
        size_t wavs = 0;
        for (const auto& e : fs::directory_iterator(out)) wavs += e.path().extension() == ".wav" ? 1 : 0;
        EXPECT_EQ(wavs, printed.size()) << what;
        for (size_t i = 1; i <= printed.size(); ++i) {
            const std::vector<uint8_t> wav = read_bytes(out / say::wav_name(i));
            std::string why;
            EXPECT_TRUE(say::voice_image_ok(wav, &why)) << what << ": " << say::wav_name(i) << ": " << why;
        }
        EXPECT_GT(fs::file_size(out / "route.brv"), 756u) << what;
        const std::vector<uint8_t> png = read_bytes(out / "route.png");
        ASSERT_GT(png.size(), 24u) << what;
        EXPECT_EQ(std::string(png.begin() + 1, png.begin() + 4), "PNG") << what;
        EXPECT_TRUE(has(c.output, "wavs " + std::to_string(printed.size()) + " in " + out.string())) << what;
    }
}

TEST_F(DriveCommand, AtOneHundredKilometresAnHourJumpsFromStepToStepToTheDestination) {
    ASSERT_NE(kit_, nullptr);
    const command_result c = drive("--speed 120 --step 10");
    EXPECT_EQ(c.code, 0) << c.output;
    // The itinerary's lines: index 0 the start, the last the destination.
    static const std::regex step(R"(^  (\d+) kind (\d+) code (\d+) turn)");
    int32_t last = -1;
    for (const std::string& l : lines_of(c.output)) {
        std::smatch m;
        if (std::regex_search(l, m, step)) last = std::stoi(m[1]);
    }
    ASSERT_GT(last, 3) << c.output;
    // The first step puts the car on the route's start, each one after on
    // the next step, the last on the destination (result 13).
    EXPECT_TRUE(has(c.output, "steps " + std::to_string(last) + " result 13 ")) << c.output;
}

TEST_F(DriveCommand, WritesTheDriveAsNmeaFromTheStartToTheDestination) {
    ASSERT_NE(kit_, nullptr);
    const fs::path nmea = *kit_ / "drive.nmea";
    const command_result c = drive("--speed 90 --step 25 --nmea-out " + nmea.string());
    EXPECT_EQ(c.code, 0) << c.output;
    std::ifstream in(nmea);
    std::vector<std::pair<double, double>> fixes;  // map units
    for (std::string l; std::getline(in, l);) {
        if (l.rfind("$GPRMC,", 0) != 0) continue;
        std::vector<std::string> f;
        std::istringstream fields(l);
        for (std::string v; std::getline(fields, v, ',');) f.push_back(v);
        ASSERT_GE(f.size(), 7u) << l;
        ASSERT_EQ(f[2], "A") << l;
        const double lat = std::stod(f[3].substr(0, 2)) + std::stod(f[3].substr(2)) / 60;
        const double lon = std::stod(f[5].substr(0, 3)) + std::stod(f[5].substr(3)) / 60;
        fixes.emplace_back(lon * 3600000.0, lat * 3600000.0);
    }
    ASSERT_GT(fixes.size(), 1000u);
    const mapbuild_demo_route_points d = mapbuild_demo_route();
    // The fixes are where the receiver put them: the car plus its error
    // (3 m per axis) in the datum the fixes are given in; the ends lie
    // within 100 m of the route's ends in map units.
    const auto metres = [](std::pair<double, double> a, mapbuild_xy b) {
        return gvm_geo_distance_double(static_cast<int32_t>(a.first), static_cast<int32_t>(a.second), b.x, b.y);
    };
    EXPECT_LT(metres(fixes.front(), d.start), 100.0);
    EXPECT_LT(metres(fixes.back(), d.destination), 100.0);
    EXPECT_TRUE(has(c.output, "nmea " + nmea.string() + ": " + std::to_string(fixes.size()) + " fixes")) << c.output;
}

}  // namespace
