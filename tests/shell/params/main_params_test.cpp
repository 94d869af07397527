#include <cstring>

#include "param_fixture.h"

namespace {

void fill(void* record, size_t size, uint8_t value) { std::memset(record, value, size); }

// Bytes [from, to) of a against b.
bool same(const std::vector<uint8_t>& a, const void* b, size_t from, size_t to) {
    return a.size() >= to && std::memcmp(a.data() + from, b, to - from) == 0;
}
bool same(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, size_t from, size_t to) {
    return b.size() >= to && same(a, b.data() + from, from, to);
}

}  // namespace

TEST_F(ParamFiles, HeaderCarriesTheCheckValueOfTheModuleSizes) {
    EXPECT_EQ(gvm_hmi_main_params_check_value(), 392892u);
    ASSERT_EQ(gvm_hmi_save_params(GVM_SAVE_ALL), GVM_PARAM_OK);
    std::vector<uint8_t> f = file(k_main);
    ASSERT_EQ(f.size(), GVM_MAIN_ROUTE_OFFSET) << "no route present: nothing after the navigation state";
    EXPECT_EQ(gvm_hmi_image_get_u32(f, GVM_MAIN_CHECK_OFFSET), 392892u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(f.data())), "20080830");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(f.data() + 76)), "20081103");
    EXPECT_EQ(f[40], '5');
    EXPECT_EQ(f[48] | (f[49] << 8), 0x7248);
}

TEST_F(ParamFiles, SaveByMaskWritesExactlyItsGroups) {
    struct row {
        uint32_t mask;
        bool settings, gps, nav;
    };
    const row rows[] = {
        {GVM_SAVE_SETTINGS, true, false, false},
        {GVM_SAVE_NAV_STATE, true, false, true},
        {GVM_SAVE_ROUTE, true, false, false},
        {GVM_SAVE_GPS, false, true, false},
        {GVM_SAVE_SETTINGS | GVM_SAVE_GPS, true, true, false},
    };
    for (const row& r : rows) {
        gvm_hmi_default_map_centre();
        ASSERT_EQ(gvm_hmi_save_params(GVM_SAVE_ALL), GVM_PARAM_OK);
        const std::vector<uint8_t> before = file(k_main);
        fill(gvm_hmi_get_settings(), sizeof(gvm_settings), 0x5A);
        fill(gvm_hmi_get_gps_connection(), sizeof(gvm_gps_connection), 0x6B);
        fill(gvm_hmi_get_nav_state(), sizeof(gvm_nav_state), 0x7C);
        ASSERT_EQ(gvm_hmi_save_params(r.mask), GVM_PARAM_OK);
        const std::vector<uint8_t> after = file(k_main);
        ASSERT_EQ(after.size(), before.size()) << r.mask;
        EXPECT_TRUE(same(after, before, 0, GVM_MAIN_SETTINGS_OFFSET)) << r.mask;
        EXPECT_TRUE(r.settings ? same(after, gvm_hmi_get_settings(), 128, 22148) : same(after, before, 128, 22148))
            << r.mask;
        EXPECT_TRUE(r.gps ? same(after, gvm_hmi_get_gps_connection(), 22148, 22408) : same(after, before, 22148, 22408))
            << r.mask;
        EXPECT_TRUE(r.nav ? same(after, gvm_hmi_get_nav_state(), 22408, 24104) : same(after, before, 22408, 24104))
            << r.mask;
    }
}

TEST_F(ParamFiles, FirstSaveOfAnyPartWritesTheWholeFile) {
    ASSERT_EQ(gvm_hmi_save_params(GVM_SAVE_GPS), GVM_PARAM_OK);
    std::vector<uint8_t> f = file(k_main);
    ASSERT_EQ(f.size(), GVM_MAIN_ROUTE_OFFSET);
    EXPECT_TRUE(same(f, gvm_hmi_get_settings(), 128, 22148));
    EXPECT_TRUE(same(f, gvm_hmi_get_nav_state(), 22408, 24104));
    EXPECT_EQ(gvm_hmi_load_main_params(), GVM_PARAM_OK);
    EXPECT_EQ(gvm_hmi_validate_main_params(), GVM_PARAM_OK) << "the defaults are plausible";
}

TEST_F(ParamFiles, SavedStateComesBackAtTheNextLoad) {
    gvm_settings* s = gvm_hmi_get_settings();
    gvm_nav_state* nav = gvm_hmi_get_nav_state();
    s->scale_level = 7;
    s->map_centre_x = 420000000;
    nav->car.x = 430000000;
    nav->car.y = 90000000;
    nav->car.heading = 123;
    ASSERT_EQ(gvm_hmi_save_params(GVM_SAVE_NAV_STATE), GVM_PARAM_OK);
    gvm_hmi_default_map_centre();
    ASSERT_EQ(s->scale_level, 2);
    EXPECT_EQ(gvm_hmi_check_main_params(gvm_hmi_load_main_params()), GVM_PARAM_OK);
    EXPECT_EQ(s->scale_level, 7);
    EXPECT_EQ(s->map_centre_x, 420000000);
    EXPECT_EQ(gvm_hmi_get_app_context()->start_x, 430000000) << "the map centre follows the car";
    EXPECT_EQ(gvm_hmi_get_app_context()->start_heading, 123);
}

TEST_F(ParamFiles, NoFileGivesTheDefaults) {
    gvm_hmi_get_settings()->scale_level = 9;
    EXPECT_EQ(gvm_hmi_load_main_params(), GVM_PARAM_NO_FILE);
    EXPECT_EQ(gvm_hmi_check_main_params(GVM_PARAM_NO_FILE), GVM_PARAM_NO_FILE);
    EXPECT_EQ(gvm_hmi_load_addr_params(), GVM_PARAM_NO_FILE);
    EXPECT_EQ(gvm_hmi_load_track_params(), GVM_PARAM_NO_FILE);
    EXPECT_EQ(gvm_hmi_load_route_params(), GVM_PARAM_NO_FILE) << "told from a loaded file";
    EXPECT_EQ(gvm_hmi_get_settings()->scale_level, 2);
    EXPECT_EQ(gvm_hmi_get_nav_state()->car.x, 410848720);
    EXPECT_FALSE(exists(k_main));
}

// A file whose state fails the plausibility check is set aside as ".bad",
// the defaults apply, and nothing of the file reaches the live records.
TEST_F(ParamFiles, ImplausibleFieldsAreRejectedAndTheFileKept) {
    struct row {
        size_t file_offset;
        int size;
        int64_t value;
        const char* what;
    };
    const row rows[] = {
        {128 + 140, 4, 215999999, "map centre x below 60 degrees east"},
        {128 + 140, 4, 561600001, "map centre x beyond 156 degrees east"},
        {128 + 144, 4, 4799999, "map centre y"},
        {128 + 148, 2, 13, "scale level"},
        {128 + 64, 2, 0, "skin index"},
        {128 + 0, 1, 2, "flag byte"},
        {128 + 50, 2, 3, "fix status"},
        {128 + 128, 4, 65536, "volume"},
        {22148 + 8, 4, -1, "baud rate"},
        {22148 + 5, 1, 'X', "port text too long"},
        {22408 + 304, 4, 0, "car x"},
        {22408 + 308, 4, 235200001, "car y"},
        {22408 + 380, 2, 0x20, "route option without its low bits"},
        {22408 + 384, 4, 2, "perspective view mode"},
        {22408 + 384, 4, 0x300, "display bits 8-11"},
        {22408 + 392, 1, 0, "byte 392"},
        {22408 + 400, 1, 3, "simulation state"},
    };
    for (const row& r : rows) {
        gvm_hmi_default_map_centre();
        ASSERT_EQ(gvm_hmi_save_params(GVM_SAVE_ALL), GVM_PARAM_OK);
        std::vector<uint8_t> f = file(k_main);
        const char marker[] = "KEEP-OUT";
        std::memcpy(f.data() + 128 + 21884, marker, sizeof marker);
        for (int i = 0; i < r.size; ++i)
            f[r.file_offset + i] = static_cast<uint8_t>(static_cast<uint64_t>(r.value) >> (8 * i));
        write(k_main, f);
        ASSERT_EQ(gvm_hmi_load_main_params(), GVM_PARAM_OK) << r.what;
        EXPECT_EQ(gvm_hmi_validate_main_params(), GVM_PARAM_DAMAGED) << r.what;
        EXPECT_EQ(gvm_hmi_check_main_params(GVM_PARAM_OK), GVM_PARAM_DAMAGED) << r.what;
        EXPECT_FALSE(exists(k_main)) << r.what;
        EXPECT_EQ(file(std::string(k_main) + ".bad"), f) << r.what;
        EXPECT_NE(std::strcmp(gvm_hmi_get_settings()->display_options, marker), 0) << r.what;
        EXPECT_EQ(gvm_hmi_get_settings()->map_centre_x, 410848720) << r.what;
        EXPECT_EQ(gvm_hmi_get_gps_connection()->port[5], 0) << r.what;
    }
}

TEST_F(ParamFiles, DamagedHeadersAreSetAside) {
    ASSERT_EQ(gvm_hmi_save_params(GVM_SAVE_ALL), GVM_PARAM_OK);
    std::vector<uint8_t> good = file(k_main);
    std::vector<uint8_t> wrong_check = good;
    wrong_check[GVM_MAIN_CHECK_OFFSET] ^= 1;
    const std::vector<std::vector<uint8_t>> damaged = {wrong_check,
                                                       std::vector<uint8_t>(good.begin(), good.begin() + 127),
                                                       std::vector<uint8_t>(good.begin(), good.begin() + 24000)};
    for (const auto& d : damaged) {
        write(k_main, d);
        EXPECT_EQ(gvm_hmi_load_main_params(), GVM_PARAM_DAMAGED) << d.size();
        gvm_hmi_check_main_params(GVM_PARAM_DAMAGED);
        EXPECT_EQ(file(std::string(k_main) + ".bad"), d);
        ASSERT_EQ(gvm_hmi_save_params(GVM_SAVE_SETTINGS), GVM_PARAM_OK);
        EXPECT_EQ(gvm_hmi_load_main_params(), GVM_PARAM_OK) << "the next save writes a whole new file";
    }
}

TEST_F(ParamFiles, ConfiguredGpsPortWinsOverTheSavedOne) {
    std::strcpy(gvm_hmi_get_gps_connection()->port, "COM7:");
    gvm_hmi_get_gps_connection()->baud = 4800;
    ASSERT_EQ(gvm_hmi_save_params(GVM_SAVE_GPS), GVM_PARAM_OK);
    std::strcpy(gvm_hmi_get_gps_connection()->port, "COM2:");
    gvm_hmi_get_gps_connection()->baud = 9600;
    std::strcpy(gvm_hmi_config().gps_port, "COM2:");
    gvm_hmi_config().gps_baud = 9600;
    EXPECT_EQ(gvm_hmi_check_main_params(gvm_hmi_load_main_params()), GVM_PARAM_OK);
    EXPECT_STREQ(gvm_hmi_get_gps_connection()->port, "COM2:");
    gvm_hmi_config().gps_port[0] = 0;
    EXPECT_EQ(gvm_hmi_check_main_params(gvm_hmi_load_main_params()), GVM_PARAM_OK);
    EXPECT_STREQ(gvm_hmi_get_gps_connection()->port, "COM7:");
    EXPECT_EQ(gvm_hmi_get_gps_connection()->baud, 4800);
}

TEST_F(ParamFiles, SettingsResetWritesTheDefaults) {
    gvm_config& cfg = gvm_hmi_config();
    cfg.point_x = 400000000;
    cfg.point_y = 100000000;
    std::u16string name = u"Home base";
    std::copy(name.begin(), name.end(), cfg.point_name);
    cfg.volume_percent = 50;
    gvm_settings* s = gvm_hmi_get_settings();
    fill(s, sizeof *s, 0xEE);
    gvm_hmi_user_data().user_point_count = 3;
    gvm_hmi_reset_settings();
    EXPECT_EQ(s->map_centre_x, 400000000);
    EXPECT_EQ(s->start.y, 100000000);
    EXPECT_EQ(std::u16string(s->start.name), name);
    EXPECT_EQ(s->sim_interval, 200);
    EXPECT_EQ(s->scale_level, 2);
    EXPECT_EQ(s->search_city, 10000u);
    EXPECT_EQ(s->day_end_hour, 19);
    EXPECT_EQ(s->guidance_option1, 2u);
    EXPECT_EQ(s->volume, 32767);
    EXPECT_EQ(s->display_preset, 1u);
    EXPECT_EQ(gvm_hmi_user_data().user_point_count, 3) << "the address book is not a setting";
    EXPECT_EQ(gvm_hmi_get_nav_state()->route_option, 1u);
    EXPECT_EQ(gvm_hmi_get_nav_state()->display.poi_mode, 3);
}
