#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "device/device_services.h"
#include "engine/base/seam_trace.h"
#include "param_fixture.h"
#include "tools/trafficbuild/lib/traffic_feed.h"

TEST_F(ParamFiles, DeferredSavesCombineTheirMasks) {
    gvm_hmi_config().deferred_saving = 1;
    gvm_hmi_shell().save_busy = 1;
    EXPECT_EQ(gvm_hmi_save_params(GVM_SAVE_SETTINGS), GVM_PARAM_OK);
    EXPECT_EQ(gvm_hmi_save_params(GVM_SAVE_USER_POINTS), GVM_PARAM_OK);
    EXPECT_EQ(gvm_hmi_shell().pending_save_mask, GVM_SAVE_SETTINGS | GVM_SAVE_USER_POINTS);
    EXPECT_FALSE(exists(k_main));
    EXPECT_FALSE(exists(k_addr));
    gvm_hmi_shell().save_busy = 0;
    EXPECT_EQ(gvm_hmi_save_params(gvm_hmi_shell().pending_save_mask), GVM_PARAM_OK);
    EXPECT_TRUE(exists(k_main));
    EXPECT_TRUE(exists(k_addr));
    EXPECT_FALSE(exists(k_tracks));
}

TEST_F(ParamFiles, FailedSavesAreReported) {
    write("NaviParamsDH", {1});  // a file where the folder should be
    EXPECT_EQ(gvm_hmi_save_params(GVM_SAVE_SETTINGS), GVM_PARAM_WRITE_FAILED);
    EXPECT_EQ(gvm_hmi_save_params(GVM_SAVE_SAVED_ROUTES), GVM_PARAM_WRITE_FAILED);
    EXPECT_EQ(gvm_hmi_save_all_params(), GVM_PARAM_WRITE_FAILED);
    EXPECT_EQ(gvm_hmi_test_param_folder(), GVM_PARAM_WRITE_FAILED);
}

TEST_F(ParamFiles, WriteTestCreatesTheMissingFolder) {
    ASSERT_FALSE(exists("NaviParamsDH"));
    EXPECT_EQ(gvm_hmi_test_param_folder(), GVM_PARAM_OK);
    EXPECT_TRUE(exists("NaviParamsDH/Temp.brv"));
}

TEST_F(ParamFiles, StartUpLoadReadsEveryFile) {
    gvm_hmi_get_settings()->scale_level = 6;
    for (int i = 0; i < 2; ++i) std::memset(gvm_hmi_user_points() + i * GVM_USER_POINT_SIZE, 0, GVM_USER_POINT_SIZE);
    gvm_hmi_user_data().user_point_count = 2;
    gvm_hmi_user_data().route_count = 1;
    ASSERT_EQ(gvm_hmi_save_params(GVM_SAVE_ALL), GVM_PARAM_OK);
    gvm_hmi_user_data() = gvm_user_data{};
    gvm_hmi_default_place_names();
    gvm_hmi_default_map_centre();
    EXPECT_EQ(gvm_hmi_load_all_params(), GVM_PARAM_OK);
    EXPECT_EQ(gvm_hmi_get_settings()->scale_level, 6);
    EXPECT_EQ(gvm_hmi_user_data().user_point_count, 2);
    EXPECT_EQ(gvm_hmi_user_data().route_count, 1);
}

TEST_F(ParamFiles, TrafficStateFileFollowsTheRecord) {
    EXPECT_EQ(gvm_hmi_save_params(GVM_SAVE_TRAFFIC), GVM_PARAM_OK) << "no record: nothing to save";
    EXPECT_FALSE(exists("NaviParamsDH/TMC.brv"));
    std::vector<uint8_t> record(GVM_TRAFFIC_SERVICE_SIZE, 0xAB);
    gvm_hmi_get_app_context()->traffic_service = record.data();
    std::memcpy(gvm_hmi_get_app_context()->data_folder, "\\Storage Card", 14);
    gvm_hmi_open_tmc_file();
    std::vector<uint8_t> f = file("NaviParamsDH/TMC.brv");
    ASSERT_EQ(f.size(), 48 + GVM_TRAFFIC_SERVICE_SIZE);
    EXPECT_EQ(gvm_hmi_image_get_u32(f, 44), 20100916u);
    EXPECT_EQ(gvm_hmi_image_get_u32(f, 48), 1u);
    EXPECT_EQ(gvm_hmi_image_get_u32(f, 52), 5u);
    EXPECT_EQ(gvm_hmi_image_get_u32(f, 68), 0xFFFFFFFFu);
    EXPECT_EQ(f[48 + 100], 0);
    record[100] = 7;
    EXPECT_EQ(gvm_hmi_save_params(GVM_SAVE_TRAFFIC), GVM_PARAM_OK);
    record[100] = 0;
    EXPECT_EQ(gvm_hmi_load_tmc_file(), GVM_PARAM_OK);
    EXPECT_EQ(record[100], 7);
    gvm_hmi_get_app_context()->traffic_service = nullptr;
}

// A traffic state file that cannot be the zone table (cut, grown, a foreign
// header, counts and indexes outside the table, a negative zone id the
// server would be asked for) is set aside with its reason; the defaults
// (traffic off until reset) take its place and are saved whole at once.  A
// short file turned traffic off for good before, unsaid and never
// rewritten; 0xff words asked the server for zone -1.
TEST_F(ParamFiles, DamagedTrafficStateFilesAreSetAside) {
    std::vector<uint8_t> record(GVM_TRAFFIC_SERVICE_SIZE, 0);
    gvm_hmi_get_app_context()->traffic_service = record.data();
    std::memcpy(gvm_hmi_get_app_context()->data_folder, "\\Storage Card", 14);
    const std::vector<uint8_t> good = gvm_hmi_tmc_file_image(trafficbuild_zone_table(110100, 5).data());
    const char* tmc = "NaviParamsDH/TMC.brv";
    write(tmc, good);
    ASSERT_EQ(gvm_hmi_load_tmc_file(), GVM_PARAM_OK);
    EXPECT_EQ(gvm_hmi_image_get_u32(record, GVM_TMC_ZT_AT_ZONE), 110100u);
    const auto word = [&](size_t at, uint32_t v) {
        std::vector<uint8_t> f = good;
        gvm_hmi_image_put_u32(f, 48 + at, v);
        return f;
    };
    struct row {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* reason;
    };
    std::vector<uint8_t> title = good, version = good, cut = good, grown = good, ff = good;
    title[0] = 'X';
    gvm_hmi_image_put_u32(version, 44, 20100917);
    cut.resize(18000);
    grown.push_back(0);
    std::fill(ff.begin(), ff.begin() + 256, 0xFF);
    const row rows[] = {
        {"cut to 18000 bytes", cut, "not of its size"},
        {"one byte grown", grown, "longer than its size"},
        {"empty", {}, "not of its size"},
        {"another title", title, "header"},
        {"another version", version, "header"},
        {"0xff in its first 256 bytes", ff, "header"},
        {"zone count 0xffffffff", word(GVM_TMC_ZT_AT_ZONE_COUNT, 0xFFFFFFFF), "zone count"},
        {"zone count 101", word(GVM_TMC_ZT_AT_ZONE_COUNT, 101), "zone count"},
        {"current index past the zones", word(GVM_TMC_ZT_AT_ZONE_INDEX, 1), "current zone index"},
        {"current index -2", word(GVM_TMC_ZT_AT_ZONE_INDEX, 0xFFFFFFFE), "current zone index"},
        {"zone id 0xffffffff", word(GVM_TMC_ZT_AT_ZONE, 0xFFFFFFFF), "zone id"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        write(tmc, r.bytes);
        std::filesystem::remove(host(std::string(tmc) + ".bad"));
        std::fill(record.begin(), record.end(), 0x5A);
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(gvm_hmi_load_tmc_file(), GVM_PARAM_DAMAGED);
        const std::string said = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(said.find("TMC.brv is damaged"), std::string::npos) << said;
        EXPECT_NE(said.find(r.reason), std::string::npos) << said;
        EXPECT_EQ(file(std::string(tmc) + ".bad"), r.bytes) << "set aside as it was";
        const std::vector<uint8_t> now = file(tmc);
        ASSERT_EQ(now.size(), good.size()) << "a whole file in its place";
        EXPECT_TRUE(std::equal(good.begin(), good.begin() + 48, now.begin())) << "with its header";
        EXPECT_EQ(gvm_hmi_image_get_u32(record, GVM_TMC_ZT_AT_OFF), 1u) << "the defaults: traffic off";
        EXPECT_EQ(gvm_hmi_image_get_u32(record, GVM_TMC_ZT_AT_ZONE_INDEX), 0xFFFFFFFFu);
        EXPECT_EQ(gvm_hmi_image_get_u32(record, GVM_TMC_ZT_AT_ZONE_COUNT), 0u);
        EXPECT_EQ(gvm_hmi_load_tmc_file(), GVM_PARAM_OK) << "the new file loads";
    }
    gvm_hmi_get_app_context()->traffic_service = nullptr;
}

// Losing power at any byte of a save, or between its steps, leaves a file
// that loads with the old or the new content.
TEST_F(ParamFiles, PowerCutAtAnyMomentKeepsALoadableFile) {
    gvm_hmi_user_data().user_point_count = 1;
    std::memset(gvm_hmi_user_points(), 0x11, GVM_USER_POINT_SIZE);
    gvm_hmi_user_points()[46] = gvm_hmi_user_points()[47] = 0;  // its name ends inside the record
    ASSERT_EQ(gvm_hmi_write_addrbook_export(), GVM_PARAM_OK);
    const std::vector<uint8_t> old_file = file(k_addr_export);
    std::memset(gvm_hmi_user_points(), 0x22, GVM_USER_POINT_SIZE);
    gvm_hmi_user_points()[46] = gvm_hmi_user_points()[47] = 0;
    gvm_hmi_user_data().user_point_count = 1;
    const size_t total = old_file.size();
    for (size_t n = 0; n <= total + 1; ++n) {
        gvm_hmi_param_power_cut() = {};
        if (n < total)
            gvm_hmi_param_power_cut().budget = static_cast<long long>(n);
        else
            gvm_hmi_param_power_cut().stop_step = static_cast<int>(n - total + 1);
        EXPECT_EQ(gvm_hmi_write_addrbook_export(), GVM_PARAM_WRITE_FAILED) << n;
        gvm_hmi_param_power_cut() = {};
        EXPECT_EQ(file(k_addr_export), old_file) << "cut at " << n;
        ASSERT_EQ(gvm_hmi_open_addrbook_import(), GVM_PARAM_OK) << n;
        EXPECT_EQ(gvm_hmi_import_record(0)[0], 0x11) << n;
    }
    ASSERT_EQ(gvm_hmi_write_addrbook_export(), GVM_PARAM_OK)
        << "a left-over temporary file does not stop the next save";
    ASSERT_EQ(gvm_hmi_open_addrbook_import(), GVM_PARAM_OK);
    EXPECT_EQ(gvm_hmi_import_record(0)[0], 0x22);
}

TEST_F(ParamFiles, PowerCutDuringAMainFileSaveKeepsTheSavedSettings) {
    gvm_hmi_get_settings()->scale_level = 4;
    ASSERT_EQ(gvm_hmi_save_params(GVM_SAVE_ALL), GVM_PARAM_OK);
    gvm_hmi_get_settings()->scale_level = 9;
    for (long long n : {0LL, 1LL, 127LL, 128LL, 22148LL, 24103LL}) {
        gvm_hmi_param_power_cut() = {};
        gvm_hmi_param_power_cut().budget = n;
        EXPECT_EQ(gvm_hmi_save_params(GVM_SAVE_SETTINGS), GVM_PARAM_WRITE_FAILED) << n;
        gvm_hmi_param_power_cut() = {};
        ASSERT_EQ(gvm_hmi_load_main_params(), GVM_PARAM_OK) << n;
        ASSERT_EQ(gvm_hmi_validate_main_params(), GVM_PARAM_OK) << n;
    }
    for (int step : {1, 2}) {
        gvm_hmi_param_power_cut() = {};
        gvm_hmi_param_power_cut().stop_step = step;
        EXPECT_EQ(gvm_hmi_save_params(GVM_SAVE_SETTINGS), GVM_PARAM_WRITE_FAILED) << step;
    }
    gvm_hmi_param_power_cut() = {};
    gvm_hmi_get_settings()->scale_level = 1;
    EXPECT_EQ(gvm_hmi_check_main_params(gvm_hmi_load_main_params()), GVM_PARAM_OK);
    EXPECT_EQ(gvm_hmi_get_settings()->scale_level, 4) << "the old content, whole";
}

// The start-up load ends with the map plug-in points, and every save that
// writes the main file first hands the traffic display option to the engine.
TEST_F(ParamFiles, LoadAndSaveCallTheirNeighbours) {
    gvm_seam().tracing = true;
    gvm_seam().trace.clear();
    gvm_hmi_load_all_params();
    EXPECT_EQ(std::count(gvm_seam().trace.begin(), gvm_seam().trace.end(), "load_plugin_points"), 1);
    struct row {
        uint32_t mask;
        bool hands_over;
    };
    for (const row& r : {row{GVM_SAVE_SETTINGS, true}, row{GVM_SAVE_NAV_STATE, true}, row{GVM_SAVE_ROUTE, true},
                         row{GVM_SAVE_GPS, true}, row{GVM_SAVE_ALL, true}, row{GVM_SAVE_USER_POINTS, false},
                         row{GVM_SAVE_SAVED_ROUTES | GVM_SAVE_STORED_TRACKS, false}}) {
        gvm_seam().trace.clear();
        EXPECT_EQ(gvm_hmi_save_params(r.mask), 0) << r.mask;
        EXPECT_EQ(gvm_seam().trace,
                  r.hands_over ? std::vector<std::string>{"tmc_restore_route_event_count"} : std::vector<std::string>{})
            << r.mask;
    }
    gvm_seam().tracing = false;
}

// A damaged file never replaces the evidence of an earlier one: the newest
// is "<name>.bad", older ones follow, the oldest beyond three is dropped.
TEST_F(ParamFiles, DamagedFilesKeepNumberedCopies) {
    for (uint8_t i = 1; i <= 4; ++i) {
        write(k_routes, std::vector<uint8_t>(100, i));
        gvm_hmi_check_route_params(gvm_hmi_load_route_params());
        EXPECT_FALSE(exists(k_routes)) << int{i};
    }
    const std::string bad = std::string(k_routes) + ".bad";
    EXPECT_EQ(file(bad), std::vector<uint8_t>(100, 4));
    EXPECT_EQ(file(bad + ".1"), std::vector<uint8_t>(100, 3));
    EXPECT_EQ(file(bad + ".2"), std::vector<uint8_t>(100, 2));
    EXPECT_FALSE(exists(bad + ".3"));
    gvm_hmi_check_route_params(gvm_hmi_load_route_params());
    EXPECT_EQ(file(bad), std::vector<uint8_t>(100, 4)) << "no file: nothing moves";
}

// A deferred save that fails stays pending and is tried again on later
// ticks, each wait twice the last (1, 2, 4... ticks, at most 16), until it
// succeeds.
TEST_F(ParamFiles, AFailedDeferredSaveIsRetriedUntilItSucceeds) {
    gvm_hmi_config().deferred_saving = 1;
    gvm_hmi_shell().save_busy = 1;
    const uint32_t mask = GVM_SAVE_SETTINGS | GVM_SAVE_USER_POINTS;
    ASSERT_EQ(gvm_hmi_save_params(mask), GVM_PARAM_OK);
    gvm_hmi_shell().save_busy = 0;
    write("NaviParamsDH", {1});  // a file where the folder should be: every write fails
    gvm_seam().tracing = true;
    gvm_seam().trace.clear();
    std::vector<int> tried;  // each try hands the traffic display option over first
    for (int tick = 1; tick <= 60; ++tick) {
        const size_t before = gvm_seam().trace.size();
        gvm_hmi_run_pending_save();
        if (gvm_seam().trace.size() > before) tried.push_back(tick);
        ASSERT_EQ(gvm_hmi_shell().pending_save_mask, mask) << "tick " << tick;
    }
    EXPECT_EQ(tried, (std::vector<int>{1, 3, 6, 11, 20, 37, 54}));
    std::filesystem::remove(host("NaviParamsDH"));
    int ticks = 0;
    while (gvm_hmi_shell().pending_save_mask && ticks < 20) {
        gvm_hmi_run_pending_save();
        ++ticks;
    }
    EXPECT_EQ(gvm_hmi_shell().pending_save_mask, 0u);
    EXPECT_TRUE(exists(k_main));
    EXPECT_TRUE(exists(k_addr));
    // A later failure starts again from the shortest wait.
    std::filesystem::remove_all(host("NaviParamsDH"));
    write("NaviParamsDH", {1});
    gvm_hmi_shell().pending_save_mask = GVM_SAVE_SETTINGS;
    gvm_seam().trace.clear();
    for (int tick = 1; tick <= 3; ++tick) gvm_hmi_run_pending_save();
    EXPECT_EQ(std::count(gvm_seam().trace.begin(), gvm_seam().trace.end(), "tmc_restore_route_event_count"), 2);
    gvm_hmi_shell().save_busy = 1;
    gvm_seam().trace.clear();
    for (int tick = 1; tick <= 40; ++tick) gvm_hmi_run_pending_save();
    EXPECT_TRUE(gvm_seam().trace.empty()) << "nothing is tried while the program is busy";
    gvm_seam().tracing = false;
}

// The write test's two messages: the test file cannot be made, or the byte
// cannot be written.
TEST_F(ParamFiles, WriteTestFailuresAreShown) {
    write("NaviParamsDH", {1});
    testing::internal::CaptureStderr();
    EXPECT_EQ(gvm_hmi_test_param_folder(), GVM_PARAM_WRITE_FAILED);
    EXPECT_NE(testing::internal::GetCapturedStderr().find(
                  "\u5361\u5199\u4fdd\u62a4,\u6587\u4ef6\u4e0d\u80fd\u6b63\u5e38\u4fdd\u5b581!"),
              std::string::npos);
    std::filesystem::remove(host("NaviParamsDH"));
    std::filesystem::create_directories(host("NaviParamsDH"));
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full to refuse the byte";
    std::filesystem::create_symlink("/dev/full", host("NaviParamsDH/Temp.brv"));
    testing::internal::CaptureStderr();
    EXPECT_EQ(gvm_hmi_test_param_folder(), GVM_PARAM_WRITE_FAILED);
    EXPECT_NE(testing::internal::GetCapturedStderr().find(
                  "\u5361\u5199\u4fdd\u62a4,\u6587\u4ef6\u4e0d\u80fd\u6b63\u5e38\u4fdd\u5b582!"),
              std::string::npos);
}

// A folder with the name of a user file: neither read nor set aside (what
// it holds stays), start-up's folder test says the parameter folder is not
// usable, and each save to it fails saying why.
TEST_F(ParamFiles, AFolderNamedLikeAUserFileIsReportedNotTakenForTheFile) {
    struct row {
        const char* file;
        uint32_t mask;
    };
    const row rows[] = {{k_main, GVM_SAVE_SETTINGS},
                        {k_addr, GVM_SAVE_USER_POINTS},
                        {k_tracks, GVM_SAVE_STORED_TRACKS},
                        {k_routes, GVM_SAVE_SAVED_ROUTES}};
    for (const row& r : rows) {
        const std::string name = std::string(r.file).substr(std::string("NaviParamsDH/").size());
        write(std::string(r.file) + "/keep.txt", {7});
        testing::internal::CaptureStderr();
        gvm_hmi_load_all_params();
        std::string said = testing::internal::GetCapturedStderr();
        EXPECT_NE(said.find(name + " is a folder, not a file: it is not read"), std::string::npos) << said;
        EXPECT_EQ(file(std::string(r.file) + "/keep.txt"), std::vector<uint8_t>{7}) << name << ": left as it was";
        EXPECT_FALSE(exists(std::string(r.file) + ".bad")) << name;

        testing::internal::CaptureStderr();
        EXPECT_EQ(gvm_hmi_test_param_folder(), GVM_PARAM_FOLDER_IN_WAY) << name;
        said = testing::internal::GetCapturedStderr();
        EXPECT_NE(said.find("the parameter folder is not usable: "), std::string::npos) << said;
        EXPECT_NE(said.find(name + " is a folder, not a file"), std::string::npos) << said;

        testing::internal::CaptureStderr();
        EXPECT_EQ(gvm_hmi_save_params(r.mask), GVM_PARAM_FOLDER_IN_WAY) << name;
        said = testing::internal::GetCapturedStderr();
        EXPECT_NE(said.find("cannot save "), std::string::npos) << said;
        EXPECT_NE(said.find(name + ": a folder of that name is in the way"), std::string::npos) << said;
        std::filesystem::remove_all(host(r.file));
        EXPECT_EQ(gvm_hmi_save_params(r.mask), GVM_PARAM_OK) << name;
    }
}
