// A kit around an imported map (navi-datakit --osm EXTRACT --shift-east DEG):
// the Krems extract moved 100 degrees east, into the fix handler's
// acceptance box, beside the demo kit's configuration, voice and packs.  A
// route planned on it is driven with its check, and the drive's log goes
// through the fix handler with guidance's prompts heard.  Unshifted, the
// same drive lies outside the box: nmea-replay warns and exits with 1.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

#include "tests/tools/command_run.h"
#include "tools/datakit/lib/datakit.h"
#include "tools/mapbuild/lib/osm/osm_import.h"
#include "tools/nmea-replay/lib/box_check.h"
#include "tools/nmea-replay/lib/route_replay.h"
#include "tools/routeplan/lib/route_batch.h"
#include "tools/routeplan/lib/route_guide.h"

namespace {

namespace fs = std::filesystem;

fs::path imported_kit_extract() {
    const char* env = std::getenv("GVM_SHARED_DIR");
    return fs::path(env ? env : GVM_SHARED_DIR) / "testdata" / "osm" / "extracts" / "krems.osm.gz";
}

// Plans a route of a few km between random points of the map in `folder`
// (the last of five pairs routed), writes it and the drive along it as NMEA.
void plan_and_drive(const fs::path& folder, std::string* said) {
    routeplan_batch_options b;
    b.map = folder.string();
    b.random = 5;
    b.min_km = 3;
    b.max_km = 6;
    b.seed = 3;
    b.save_file = (folder / "route.brv").string();
    std::ostringstream routes, progress;
    ASSERT_EQ(routeplan_batch(b, routes, progress), 0) << progress.str();
    ASSERT_TRUE(fs::exists(folder / "route.brv")) << routes.str();
    routeplan_guide_options g;
    g.map = folder.string();
    g.route_file = (folder / "route.brv").string();
    g.drive = true;
    g.drive_options.check = true;
    g.drive_options.nmea_out = (folder / "drive.nmea").string();
    std::ostringstream out, err;
    EXPECT_EQ(routeplan_guide(g, out, err), 0) << err.str() << out.str();
    if (said) *said = out.str();
}

class ImportedKit : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        if (!fs::exists(imported_kit_extract())) return;
        const char* out = std::getenv("GVM_TEST_OUT");
        dir_ = new fs::path((out && *out ? fs::path(out) : fs::temp_directory_path()) /
                            ("imported_kit_" + std::to_string(::getpid())));
        fs::remove_all(*dir_);
        datakit_map map;
        map.osm = imported_kit_extract().string();
        map.shift_east = 100;
        std::string error, log;
        built_ = datakit_build(kit().string(), &error, &log, map);
        ASSERT_TRUE(built_) << error << "\n" << log;
        plan_and_drive(kit(), &said_);
    }
    static void TearDownTestSuite() {
        if (!dir_) return;
        std::error_code ec;
        fs::remove_all(*dir_, ec);
        delete dir_;
        dir_ = nullptr;
    }
    void SetUp() override {
        if (!fs::exists(imported_kit_extract())) GTEST_SKIP() << "no extract at " << imported_kit_extract();
        ASSERT_TRUE(built_);
    }
    static fs::path kit() { return *dir_ / "kit"; }

    static gvm_route_replay_result replay(const fs::path& folder, int* rc) {
        gvm_route_replay_options o;
        o.kit = folder.string();
        o.route = (folder / "route.brv").string();
        o.log = (folder / "drive.nmea").string();
        char* buf = nullptr;
        size_t len = 0;
        std::FILE* f = open_memstream(&buf, &len);
        gvm_route_replay_result r;
        *rc = gvm_route_replay(o, f, &r);
        std::fclose(f);
        std::free(buf);
        return r;
    }

    static inline fs::path* dir_ = nullptr;
    static inline bool built_ = false;
    static inline std::string said_;
};

TEST_F(ImportedKit, HoldsTheImportedMapWithTheDemoKitsOtherFiles) {
    for (const char* f : {"NAVIMAP.BRV", "NAVIROAD.BRV", "VOICEWAVH.VPK", "Resourch4_8.irf", "render.dll",
                          "RES_800x480_H/NaviConfig.dll", "GVMFONT.BIN"})
        EXPECT_TRUE(fs::exists(kit() / f)) << f;
    // The demo city's route, drive and stations belong to its own map.
    for (const char* f : {DATAKIT_DEMO_ROUTE, DATAKIT_DEMO_DRIVE, "PT_DATA"}) EXPECT_FALSE(fs::exists(kit() / f)) << f;
    // The drive checked what guidance said along the route.
    EXPECT_NE(said_.find("maneuvers "), std::string::npos) << said_;
}

TEST_F(ImportedKit, MovedIntoTheBoxItsDriveIsGuidedThroughTheFixHandler) {
    int rc = -1;
    const gvm_route_replay_result r = replay(kit(), &rc);
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(r.summary.outside_box, 0u);
    EXPECT_GT(r.summary.positioned, r.summary.fixes / 2);
    EXPECT_GT(r.summary.prompts, 0u) << "guidance's prompts are heard";
}

TEST_F(ImportedKit, WhereItLiesOutsideTheBoxTheReplayWarnsAndEndsWithOne) {
    // The kit's files beside the unshifted map.
    const fs::path plain = *dir_ / "plain";
    fs::create_directories(plain);
    for (const auto& e : fs::directory_iterator(kit())) {
        const std::string name = e.path().filename().string();
        if (name.rfind("NAVI", 0) == 0 || name == "POI_DATA" || name == "route.brv" || name == "drive.nmea") continue;
        fs::copy(e.path(), plain / name, fs::copy_options::recursive | fs::copy_options::create_hard_links);
    }
    std::ostringstream out, err;
    ASSERT_EQ(mapbuild_import_osm(imported_kit_extract().string(), plain.string(), out, err), 0) << err.str();
    plan_and_drive(plain, nullptr);
    int rc = -1;
    const gvm_route_replay_result r = replay(plain, &rc);
    EXPECT_EQ(rc, GVM_REPLAY_OUTSIDE_BOX);
    EXPECT_GT(2 * r.summary.outside_box, r.summary.fixes);
    EXPECT_EQ(r.summary.prompts, 0u);
    const command_result c =
        ::run_command(std::string(GVM_BIN_DIR) + "/nmea-replay --map " + plain.string() + " --route " +
                      (plain / "route.brv").string() + " " + (plain / "drive.nmea").string());
    EXPECT_EQ(c.code, 1) << c.output;
    EXPECT_NE(c.output.find("nmea-replay: warning: "), std::string::npos) << c.output;
    EXPECT_NE(c.output.find("outside the fix acceptance box"), std::string::npos) << c.output;
    // Matched on the map alone, the same: the fix handler would drop them.
    const command_result m = ::run_command(std::string(GVM_BIN_DIR) + "/nmea-replay --map " + plain.string() + " " +
                                           (plain / "drive.nmea").string());
    EXPECT_EQ(m.code, 1) << m.output;
    EXPECT_NE(m.output.find("outside the fix acceptance box"), std::string::npos) << m.output;
    EXPECT_NE(m.output.find("fixes "), std::string::npos) << "the summary comes first\n" << m.output;
}

}  // namespace
