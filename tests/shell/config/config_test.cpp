/*
 * Checks the way from a builder's description to the records the program runs on. A file is
 * written, loaded and applied, then configuration, settings, GPS connection, key table and screen
 * size are read back. Loading returns the field count or 0, and applying, which works on what the
 * last load left, returns 1 or 0. The records are global, so a test that needs a fresh start
 * between two loads clears the configuration itself. The last two tests use no platform and check
 * the scrambling and the description parser alone.
 */
#include <cstring>
#include <fstream>

#include "config_fixture.h"
#include "engine/base/sys_port.h"
#include "engine/base/text/text_encoding.h"
#include "engine/nav/guidance.h"
#include "shell/params/config_file.h"
#include "shell/start/shell_state.h"

namespace {
// Turns the text into a string object, so that EXPECT_EQ compares the characters and not two
// addresses.
std::u16string wide(const char16_t* s) { return s; }
}  // namespace

TEST_F(ConfigFile, RoundTripOfEveryFieldKind) {
    configbuild_description d = configbuild_default(5);
    std::string error;
    // Covers numbers, a port name, raw bytes written as \x escapes, byte text and text that is
    // read back as UTF-16. Fields 20 and 26 are numbers with stray characters in them.
    ASSERT_TRUE(
        configbuild_parse("0 -123\n4 COM7:\n7 \"AB\\xC1\\x7F\"\n21 深圳市\n37 \\Maps\\Params\n"
                          "62 测试导航\n68 MY_CLASS\n69 我的导航\n79 点二\n20 \"  +4403xyz\"\n26 abc\n",
                          &d, &error))
        << error;
    write(d);
    gvm_hmi_load_config_file();
    ASSERT_EQ(gvm_hmi_apply_config(), 1);
    const gvm_config& c = gvm_hmi_config();
    EXPECT_EQ(c.field_count, 191);
    EXPECT_EQ(c.field0, -123);
    // Takes exactly five characters, so the check does not rest on a terminator behind the port
    // name.
    EXPECT_EQ(std::string(c.gps_port, 5), "COM7:");
    EXPECT_EQ(std::memcmp(c.field7, "AB\xC1\x7F", 4), 0) << "raw bytes taken as they are";
    EXPECT_EQ(wide(c.preferred_city_name), u"深圳市");
    EXPECT_STREQ(c.param_folder, "\\Maps\\Params");
    EXPECT_EQ(wide(c.system_name), u"测试导航");
    EXPECT_EQ(wide(gvm_hmi_shell().window_class), u"MY_CLASS");
    EXPECT_EQ(wide(gvm_hmi_shell().window_title), u"我的导航");
    EXPECT_EQ(wide(c.point2_name), u"点二");
    EXPECT_EQ(c.preferred_city_code, 4403) << "atol: blanks, sign, digits up to the first other character";
    EXPECT_EQ(c.point_x, 0) << "no digits gives 0";
    EXPECT_EQ(c.resolution_id, 5);
}

TEST_F(ConfigFile, FieldCountsOtherThan191StopWithTheirMessage) {
    struct row {
        int count;
        bool written;
        int loaded;
    };
    // The number is the count the file states. With 190 the loader still reports 190 and only
    // applying refuses it; 251 is refused by the loader already, and a missing file counts as 0.
    for (const row& r : {row{0, false, 0}, row{190, true, 190}, row{251, true, 0}, row{191, true, 191}}) {
        std::filesystem::remove(dir_ + "/naviCFG.dll");
        configbuild_description d = configbuild_default(5);
        d.count = r.count;
        if (r.written) write(d);
        EXPECT_EQ(gvm_hmi_load_config_file(), r.loaded) << r.count;
        EXPECT_EQ(gvm_hmi_apply_config(), r.count == 191 ? 1 : 0) << r.count;
    }
}

TEST_F(ConfigFile, SecondNameIsTheResolutionFolderOfThePhysicalScreen) {
    configbuild_description d = configbuild_default(3);
    std::vector<std::string> folders;
    std::string error;
    ASSERT_TRUE(configbuild_write_resolution_set(d, dir_, &folders, &error)) << error;
    EXPECT_NE(std::find(folders.begin(), folders.end(), "RES_800x480_H"), folders.end());
    EXPECT_NE(std::find(folders.begin(), folders.end(), "RES_292x240_H"), folders.end());
    start_platform("\\Storage Card\\navi.exe", 480, 800);  // larger side first all the same
    EXPECT_EQ(gvm_hmi_load_config_file(), 191);
    ASSERT_EQ(gvm_hmi_apply_config(), 1);
    // The description asked for 3 and 5 comes back, so the value was read from the 800 x 480
    // folder, whose file carries that folder's own id.
    EXPECT_EQ(gvm_hmi_config().resolution_id, 5);
    // The first name wins over the folder.
    write(configbuild_default(7));
    gvm_hmi_load_config_file();
    gvm_hmi_apply_config();
    EXPECT_EQ(gvm_hmi_config().resolution_id, 7);
}

TEST_F(ConfigFile, HostNameRule) {
    struct row {
        const char* module;
        const char* expect;
    };
    // The extension is dropped first, then at most the last 8 characters of the stem are kept.
    // navigator-x86 has 13 characters, loses the first 5 and becomes ator-x86; LONGERNAME has 10
    // and becomes NGERNAME.
    for (const row& r : {row{"\\Storage Card\\NAVIGATE.EXE", "\\Storage Card\\NAVIGATECFG.dll"},
                         row{"\\Storage Card\\navi", "\\Storage Card\\naviCFG.dll"},
                         row{"\\Storage Card\\navigator-x86", "\\Storage Card\\ator-x86CFG.dll"},
                         row{"\\Storage Card\\LONGERNAME.bin", "\\Storage Card\\NGERNAMECFG.dll"}}) {
        start_platform(r.module);
        char path[128];
        ASSERT_EQ(gvm_hmi_config_file_path(path, sizeof path), 1);
        EXPECT_STREQ(path, r.expect);
    }
    // A null buffer gives 0 even though a size of 10 is claimed for it.
    EXPECT_EQ(gvm_hmi_config_file_path(nullptr, 10), 0);
}

TEST_F(ConfigFile, LongProgramFolderFailsCleanly) {
    std::string folder = "\\Storage Card\\" + std::string(150, 'f');
    // The folder really exists, so the load below cannot fail merely because the folder is
    // missing.
    std::filesystem::create_directories(dir_ + "/" + std::string(150, 'f'));
    start_platform(folder + "\\navi.exe");
    char path[128];
    // Filled with x, so the zero found at path[0] can only come from the call. The folder alone
    // has 164 characters and cannot fit into 128, and the caller gets an empty string instead of a
    // cut path.
    std::memset(path, 'x', sizeof path);
    EXPECT_EQ(gvm_hmi_config_file_path(path, sizeof path), 0);
    EXPECT_EQ(path[0], 0);
    EXPECT_EQ(gvm_hmi_load_config_file(), 0) << "no cut name is opened";
}

TEST_F(ConfigFile, DamagedFilesAreReadWithinBounds) {
    configbuild_description d = configbuild_default(5);
    write(d);
    // A file cut short is damaged: it must hold the opening pair and two
    // digits for every byte of its 191 fields.
    const auto full_length = 48 + 2 + 2 * 80 * 191;
    std::filesystem::resize_file(dir_ + "/naviCFG.dll", full_length);
    EXPECT_EQ(gvm_hmi_load_config_file(), 191) << "exactly long enough";
    // One byte too few, then 1648 bytes or about ten fields, then 64 bytes, where the digits have
    // barely begun, and last 20, which ends inside the first 48 bytes.
    for (const auto cut : {full_length - 1, 48 + 2 * 80 * 10, 64, 20}) {
        std::filesystem::resize_file(dir_ + "/naviCFG.dll", cut);
        EXPECT_EQ(gvm_hmi_load_config_file(), 0) << cut;
        EXPECT_EQ(gvm_hmi_apply_config(), 0) << cut << ": the damaged file's message";
    }
    write(d);
    // A field without a terminator does not run into the next one.
    std::string full(79, 'A');
    // The first character counts 2 bytes here, so with 77 letters the field holds 79 bytes, the
    // most it accepts. Read back, that is 1 + 77 = 78 characters; a larger length would mean the
    // next field was read too.
    ASSERT_TRUE(configbuild_set(&d, 62, "一" + std::string(77, 'B')));
    ASSERT_FALSE(configbuild_set(&d, 62, full + "C")) << "80 bytes do not fit a field";
    write(d);
    gvm_hmi_load_config_file();
    ASSERT_EQ(gvm_hmi_apply_config(), 1);
    EXPECT_EQ(gvm_sys_wcslen(gvm_hmi_config().system_name), 78u);
}

TEST_F(ConfigFile, SideEffectFields) {
    // The two loads give many of the same fields values on either side of a limit or switch, so
    // each expectation below is best read together with its partner after the second load.
    ASSERT_EQ(load_with({{2, "3"},
                         {15, "0"},
                         {22, "45"},
                         {31, "7"},
                         {44, "6"},
                         {45, "0"},
                         {46, "5"},
                         {59, "1"},
                         {50, "1"},
                         {60, "0"},
                         {61, "1"},
                         {17, "1"},
                         {72, "-1"},
                         {73, "1"}}),
              1);
    const gvm_config& c = gvm_hmi_config();
    EXPECT_EQ(c.volume_mode32, 3);
    EXPECT_EQ(c.customer_36, 1) << "field 2 = 3 sets field 15 after field 15 was read";
    // 45 is cut to 30, while -5 passes unchanged in the second load: only the upper end is
    // limited.
    EXPECT_EQ(c.gps_time_window, 30);
    // 7 is cut to 4, and the 3 of the second load stays.
    EXPECT_EQ(c.map_data_mb, 4);
    // 6 is not cut to a limit like the two values above but replaced by variant 0; the second load
    // keeps its 4.
    EXPECT_EQ(c.text_input_variant, 0);
    EXPECT_EQ(gvm_hmi_get_settings()->keyboard_start_option, 1u) << "variant 0 makes the words at least 1";
    EXPECT_EQ(gvm_hmi_get_settings()->cfg46, 5u);
    EXPECT_EQ(c.strict_press, 0) << "pen-down-is-tap forces strict press off";
    // Field 60 is 0 here and -3 in the second load, and both end as 200.
    EXPECT_EQ(c.pan_interval, 200);
    // Field 61 selects one of the two flags: 1 sets the first and 2, in the second load, the
    // other.
    EXPECT_EQ(c.nmea_flag_a, 1);
    EXPECT_EQ(c.nmea_flag_b, 0);
    EXPECT_EQ(c.orientation, -1);
    EXPECT_EQ(c.auto_rotation, 1);
    EXPECT_EQ(c.traffic, 0);

    gvm_hmi_config() = gvm_config{};  // the rotation flag is only ever set
    ASSERT_EQ(load_with({{2, "2"},
                         {22, "-5"},
                         {31, "3"},
                         {44, "4"},
                         {45, "0"},
                         {59, "0"},
                         {50, "1"},
                         {60, "-3"},
                         {61, "2"},
                         {17, "0"},
                         {18, "0"},
                         {72, "0"}}),
              1);
    EXPECT_EQ(c.customer_36, 0);
    EXPECT_EQ(c.gps_time_window, -5);
    EXPECT_EQ(c.map_data_mb, 3);
    EXPECT_EQ(c.text_input_variant, 4);
    EXPECT_EQ(gvm_hmi_get_settings()->keyboard_start_option, 0u);
    EXPECT_EQ(c.strict_press, 1);
    EXPECT_EQ(c.pan_interval, 200);
    EXPECT_EQ(c.nmea_flag_b, 1);
    EXPECT_EQ(c.nmea_flag_a, 0);
    EXPECT_EQ(c.orientation, 0);
    EXPECT_EQ(c.auto_rotation, 0);
}

TEST_F(ConfigFile, BaudRateAndPortEntry) {
    struct row {
        const char* value;
        int baud;
        int entry_off;
    };
    // The last digit of the value is a switch beside the rate. 4801 gives 4800 with the port entry
    // left on, 4800 and 9607 turn it off and give 4800 and 9600, and a plain 0 leaves both at 0.
    for (const row& r : {row{"4801", 4800, 0}, row{"4800", 4800, 1}, row{"0", 0, 0}, row{"9607", 9600, 1}}) {
        ASSERT_EQ(load_with({{5, r.value}, {4, "COM3:"}}), 1);
        EXPECT_EQ(gvm_hmi_config().gps_baud, r.baud) << r.value;
        EXPECT_EQ(gvm_hmi_config().gps_port_entry_off, r.entry_off) << r.value;
        EXPECT_EQ(gvm_hmi_get_gps_connection()->baud, r.baud);
        EXPECT_EQ(std::string(gvm_hmi_get_gps_connection()->port), "COM3:");
    }
}

TEST_F(ConfigFile, KeyCodesFeedTheKeyTable) {
    // Field 128 is entry 0 of the table, so field 190 is entry 62. Codes are kept in 16 bits: -1
    // becomes 0xFFFF and 65601 becomes 65601 - 65536 = 65. Field 140 repeats the 112 of entry 0 to
    // test which of the two is found.
    ASSERT_EQ(load_with({{128, "112"}, {129, "-1"}, {190, "65601"}, {140, "112"}}), 1);
    EXPECT_EQ(gvm_hmi_config().key_codes[0], 112);
    EXPECT_EQ(gvm_hmi_config().key_codes[1], 0xFFFF);
    EXPECT_EQ(gvm_hmi_config().key_codes[62], 65);
    EXPECT_EQ(gvm_sys_key_index(112), 0) << "the first equal entry";
    EXPECT_EQ(gvm_sys_key_index(65), 32) << "default table keeps the letters";
    EXPECT_EQ(gvm_sys_key_index(13), -1) << "Enter is no longer a device key";
    // A file without key fields of its own brings Enter back to entry 0, so codes of the previous
    // file do not linger.
    ASSERT_EQ(load_with({}), 1);
    EXPECT_EQ(gvm_sys_key_index(13), 0);
}

TEST_F(ConfigFile, ScreenGeometryForEveryResolutionAndOrientation) {
    struct row {
        int id, w, h;
    };
    const row rows[] = {{0, 240, 320},  {1, 320, 240},   {2, 400, 234},   {3, 480, 234}, {4, 640, 480},
                        {5, 800, 480},  {6, 480, 272},   {7, 400, 240},   {8, 240, 292}, {11, 480, 240},
                        {9, 1024, 600}, {10, 1024, 600}, {100, 1024, 600}};
    // Id 100 and a missing file both take the size of the screen, so the platform is started with
    // the 1024 x 600 that the last row expects.
    start_platform("\\Storage Card\\navi.exe", 1024, 600);
    for (const row& r : rows)
        for (int orientation : {1, 0, -1}) {
            write(configbuild_default(r.id));
            // Nothing is loaded or applied here. The record is cleared and only the orientation
            // set, so the geometry call has to find the resolution in the file by itself.
            gvm_hmi_config() = gvm_config{};
            gvm_hmi_config().orientation = static_cast<int16_t>(orientation);
            int16_t w = 0, h = 0;
            ASSERT_EQ(gvm_hmi_init_screen_geometry(&w, &h), 1);
            int ew = r.w, eh = r.h;
            // Orientation 0 wants the upright form, 1 the wide one, and -1 leaves the size alone.
            // Id 5 at 0 gives 480 x 800, and id 0 at 1 gives 320 x 240.
            if ((orientation == 0 && ew > eh) || (orientation == 1 && ew < eh)) std::swap(ew, eh);
            EXPECT_EQ(w, ew) << r.id << " " << orientation;
            EXPECT_EQ(h, eh) << r.id << " " << orientation;
            if (r.id != 100) {
                EXPECT_EQ(gvm_hmi_resolution_class(), r.id);
            }
            gvm_hmi_free_bitmap_buffers();
        }
    std::filesystem::remove(dir_ + "/naviCFG.dll");
    gvm_hmi_config() = gvm_config{};
    int16_t w = 0, h = 0;
    gvm_hmi_init_screen_geometry(&w, &h);
    EXPECT_EQ(w, 1024) << "no file: the screen's own size";
    gvm_hmi_free_bitmap_buffers();
}

TEST_F(ConfigFile, OptionStringsAndPresets) {
    // Characters are counted from 0: in 1110100010 the options 0, 1, 2, 4 and 8 are on.
    ASSERT_EQ(load_with({{64, "1110100010"}, {65, "0000000001"}, {66, "0000000011"}}), 1);
    gvm_nav_state* nav = gvm_hmi_get_nav_state();
    gvm_settings* s = gvm_hmi_get_settings();
    gvm_hmi_apply_display_preset(1);
    EXPECT_EQ(s->display_preset, 1u);
    EXPECT_EQ(std::string(s->option_string, 10), "1110100010");
    EXPECT_EQ(nav->guidance_flags & 0xE000u, 0u) << "options 201..203 are 0 when on";
    EXPECT_EQ(gvm_hmi_option_flags().camera_alert_a, 1);
    EXPECT_EQ(gvm_hmi_option_flags().camera_alert_b, 1) << "character 4 switches character 5 on";
    EXPECT_NE(nav->guidance_flags & 0x8000000u, 0u) << "option 104";
    EXPECT_EQ(s->overspeed_all_off, 0) << "character 8 on outside start-up";
    gvm_hmi_apply_display_preset(7);
    // Preset 7 takes its string from field 65, as preset 1 took it from field 64. Options 0 to 2
    // are off now, which sets all three bits of 0xE000.
    EXPECT_EQ(std::string(s->option_string, 10), "0000000001");
    EXPECT_EQ(nav->guidance_flags & 0xE000u, 0xE000u);
    EXPECT_EQ(s->overspeed_all_off, 1);
    EXPECT_EQ(s->overspeed_off_mid, 1);
    EXPECT_EQ(s->gps_signal_voice, 1);
    // 5 is neither the 0 nor the 1 seen above. Character 8 is on in the next string and would give
    // 0, so a 5 that survives proves the word was not written.
    s->overspeed_all_off = 5;
    gvm_hmi_apply_option_string("0000000010", 1);
    EXPECT_EQ(s->overspeed_all_off, 5) << "start-up leaves the words";
    EXPECT_EQ(s->gps_signal_voice, 0);
}

TEST_F(ConfigFile, ZoomSavesWithImmediateSave) {
    ASSERT_EQ(load_with({{57, "2"}}), 1);
    // The answer is a plain 1 although the field holds 2.
    EXPECT_EQ(gvm_hmi_zoom_saves_settings(), 1);
    ASSERT_EQ(load_with({{57, "0"}}), 1);
    EXPECT_EQ(gvm_hmi_zoom_saves_settings(), 0);
}

TEST(ConfigScrambler, KeyAndPairs) {
    uint8_t key[20];
    gvm_hmi_make_config_key(key);
    EXPECT_NE(key[5], 0);
    EXPECT_EQ(key[6], 0);
    // The second argument is the offset of the first digit. The two calls read 7f and A0, so small
    // and capital digits both count.
    EXPECT_EQ(gvm_hmi_hex_pair_value("x7fA0", 1, 2), 0x7F);
    EXPECT_EQ(gvm_hmi_hex_pair_value("x7fA0", 3, 2), 0xA0);
    configbuild_description d;
    d.fields[0] = "hello";
    std::vector<uint8_t> image = configbuild_image(d);
    // 40003 is the opening pair, 160 digits for each of 250 fields, and one byte more: 2 + 40000 +
    // 1. The room for 250 fields is there even when the count says 191.
    ASSERT_EQ(image.size(), 48u + 40003u);
    EXPECT_EQ(std::memcmp(image.data() + 48, "A7", 2), 0);
    EXPECT_EQ(image[4], 191);
    uint8_t out[8] = {};
    // 14 characters are the opening pair and six more pairs, for the five letters and their
    // terminator. The opening pair gives no byte of output.
    gvm_hmi_descramble_config(key, reinterpret_cast<const char*>(image.data() + 48), 14, out, sizeof out);
    EXPECT_STREQ(reinterpret_cast<const char*>(out), "hello");
    EXPECT_EQ(std::search(image.begin() + 48, image.end(), std::begin("hello"), std::end("hello") - 1), image.end())
        << "the text does not show in the file";
}

TEST(ConfigBuilder, DescriptionErrors) {
    configbuild_description d;
    std::string error;
    ASSERT_TRUE(configbuild_parse("# demo\n\ncount 190\n6 5\n62 \"  spaced \\\"q\\\" \"\n", &d, &error)) << error;
    EXPECT_EQ(d.count, 190);
    EXPECT_EQ(d.fields[6], "5");
    EXPECT_EQ(d.fields[62], "  spaced \"q\" ");
    // Fields run from 0 to 249, so 250 is the first number refused.
    EXPECT_FALSE(configbuild_parse("250 1\n", &d, &error));
    EXPECT_NE(error.find("line 1"), std::string::npos);
    EXPECT_FALSE(configbuild_parse("x 1\n", &d, &error));
    // A zero byte is refused even as an escape, since it would end the field's text early.
    EXPECT_FALSE(configbuild_parse("7 \"\\x00\"\n", &d, &error));
    // 80 characters are one more than a field takes, as its last byte is kept for the terminator.
    EXPECT_FALSE(configbuild_parse("7 " + std::string(80, 'a') + "\n", &d, &error));
}
