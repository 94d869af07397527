#include <cstring>

#include "device/device_services.h"
#include "param_fixture.h"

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

// Losing power at any byte of a save, or between its steps, leaves a file
// that loads with the old or the new content.
TEST_F(ParamFiles, PowerCutAtAnyMomentKeepsALoadableFile) {
    gvm_hmi_user_data().user_point_count = 1;
    std::memset(gvm_hmi_user_points(), 0x11, GVM_USER_POINT_SIZE);
    ASSERT_EQ(gvm_hmi_write_addrbook_export(), GVM_PARAM_OK);
    const std::vector<uint8_t> old_file = file(k_addr_export);
    std::memset(gvm_hmi_user_points(), 0x22, GVM_USER_POINT_SIZE);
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
