/*
 * Checks how the program's saved parameters reach the disk and come back, largely by comparing raw
 * bytes of the main file with the live records. A typical test saves a default state, reads the
 * file as bytes, changes a few, writes it back and loads it again. Loading takes two calls in
 * order: the load returns a status, and the check takes that status, judges the content and leaves
 * either the file's values or the defaults in force. The settings, navigation state, configuration
 * and work buffers are shared records reached through accessors, so tests overwrite or reset them
 * before a reload to show where a value came from.
 */
#include <cstring>

#include "engine/mapdb/dataset/map_dataset.h"
#include "engine/mapdb/dataset/parcel_grid.h"
#include "engine/nav/positioning/fix_track.h"
#include "engine/nav/positioning/positioning.h"
#include "engine/nav/route/route_state.h"
#include "hmi/toolkit/text/ui_text.h"
#include "param_fixture.h"
#include "tests/engine/mapdb/mapdb_fixture.h"
#include "tools/configbuild/lib/config_builder.h"
#include "tools/mapbuild/lib/map_builder.h"
#include "tools/trackbuild/lib/route_writer.h"

namespace {

// Works on the raw bytes of a record, so the record types must be trivially copyable. A uniform
// pattern shows afterwards which bytes were replaced and which were left alone.
void fill(void* record, size_t size, uint8_t value) { std::memset(record, value, size); }

// Bytes [from, to) of a against b.
bool same(const std::vector<uint8_t>& a, const void* b, size_t from, size_t to) {
    // Here b points at the byte that matches a[from], which for a live record is the record's own
    // first byte. The size is tested first, so a file that is too short compares as different
    // instead of being read past its end.
    return a.size() >= to && std::memcmp(a.data() + from, b, to - from) == 0;
}
bool same(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, size_t from, size_t to) {
    // Two file images share their offsets, so b is advanced by from to meet the other overload's
    // convention. Its length has to be tested here because the pointer passed on no longer carries
    // one.
    return b.size() >= to && same(a, b.data() + from, from, to);
}

}  // namespace

TEST_F(ParamFiles, HeaderCarriesTheCheckValueOfTheModuleSizes) {
    // The same number is expected from the function and from the stored header word, which ties
    // the file format to the record sizes: a change of a size that enters the sum shows up here.
    EXPECT_EQ(gvm_hmi_main_params_check_value(), 392892u);
    ASSERT_EQ(gvm_hmi_save_params(GVM_SAVE_ALL), GVM_PARAM_OK);
    std::vector<uint8_t> f = file(k_main);
    ASSERT_EQ(f.size(), GVM_MAIN_ROUTE_OFFSET) << "no route present: nothing after the navigation state";
    EXPECT_EQ(gvm_hmi_image_get_u32(f, GVM_MAIN_CHECK_OFFSET), 392892u);
    // Both header texts are read up to their terminator, so this also needs a zero byte after the
    // eighth character.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(f.data())), "20080830");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(f.data() + 76)), "20081103");
    EXPECT_EQ(f[40], '5');
    // The word is put together from single bytes, low byte first, so the expected 0x7248 means
    // 0x48 at 48 and 0x72 at 49 whatever the host's byte order.
    EXPECT_EQ(f[48] | (f[49] << 8), 0x7248);
}

TEST_F(ParamFiles, SaveByMaskWritesExactlyItsGroups) {
    // One save mask and the blocks of the file expected to change under it. A block marked false
    // must keep the bytes of the full save made before.
    struct row {
        uint32_t mask;
        bool settings, gps, nav;
    };
    // The navigation and route masks also write the settings, so those rows have settings set as
    // well. The GPS mask is the one that leaves the settings alone.
    const row rows[] = {
        {GVM_SAVE_SETTINGS, true, false, false},
        {GVM_SAVE_NAV_STATE, true, false, true},
        {GVM_SAVE_ROUTE, true, false, false},
        {GVM_SAVE_GPS, false, true, false},
        {GVM_SAVE_SETTINGS | GVM_SAVE_GPS, true, true, false},
    };
    for (const row& r : rows) {
        // The row before left the settings full of pattern bytes. Going back to defaults gives the
        // new baseline different bytes, without which an unwritten block would look the same as a
        // written one.
        gvm_hmi_default_map_centre();
        ASSERT_EQ(gvm_hmi_save_params(GVM_SAVE_ALL), GVM_PARAM_OK);
        const std::vector<uint8_t> before = file(k_main);
        // The three patterns differ, so a block written from the wrong record is caught too.
        // Saving does not judge plausibility, which is why such values can go to the file.
        fill(gvm_hmi_get_settings(), sizeof(gvm_settings), 0x5A);
        fill(gvm_hmi_get_gps_connection(), sizeof(gvm_gps_connection), 0x6B);
        fill(gvm_hmi_get_nav_state(), sizeof(gvm_nav_state), 0x7C);
        ASSERT_EQ(gvm_hmi_save_params(r.mask), GVM_PARAM_OK);
        const std::vector<uint8_t> after = file(k_main);
        ASSERT_EQ(after.size(), before.size()) << r.mask;
        EXPECT_TRUE(same(after, before, 0, GVM_MAIN_SETTINGS_OFFSET)) << r.mask;
        // The blocks lie back to back: settings from 128, GPS connection from 22148, navigation
        // state from 22408 to 24104. Each is compared with the live record if the mask covers it,
        // otherwise with the earlier file.
        EXPECT_TRUE(r.settings ? same(after, gvm_hmi_get_settings(), 128, 22148) : same(after, before, 128, 22148))
            << r.mask;
        EXPECT_TRUE(r.gps ? same(after, gvm_hmi_get_gps_connection(), 22148, 22408) : same(after, before, 22148, 22408))
            << r.mask;
        EXPECT_TRUE(r.nav ? same(after, gvm_hmi_get_nav_state(), 22408, 24104) : same(after, before, 22408, 24104))
            << r.mask;
    }
}

TEST_F(ParamFiles, FirstSaveOfAnyPartWritesTheWholeFile) {
    // With no file on disk a partial save has nothing to update, so the blocks outside its mask
    // must be written as well; otherwise the following load would find an incomplete file.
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
    // The navigation mask is enough for the scale level and map centre set above, because it
    // writes the settings block too.
    ASSERT_EQ(gvm_hmi_save_params(GVM_SAVE_NAV_STATE), GVM_PARAM_OK);
    // Resetting the live records proves that the 7 read back below comes from the file and was not
    // simply still in memory.
    gvm_hmi_default_map_centre();
    ASSERT_EQ(s->scale_level, 2);
    EXPECT_EQ(gvm_hmi_check_main_params(gvm_hmi_load_main_params()), GVM_PARAM_OK);
    EXPECT_EQ(s->scale_level, 7);
    EXPECT_EQ(s->map_centre_x, 420000000);
    EXPECT_EQ(gvm_hmi_get_app_context()->start_x, 430000000) << "the map centre follows the car";
    EXPECT_EQ(gvm_hmi_get_app_context()->start_heading, 123);
}

TEST_F(ParamFiles, NoFileGivesTheDefaults) {
    // A value other than the default of 2, so that the later check shows the defaults were really
    // applied.
    gvm_hmi_get_settings()->scale_level = 9;
    EXPECT_EQ(gvm_hmi_load_main_params(), GVM_PARAM_NO_FILE);
    EXPECT_EQ(gvm_hmi_check_main_params(GVM_PARAM_NO_FILE), GVM_PARAM_NO_FILE);
    EXPECT_EQ(gvm_hmi_load_addr_params(), GVM_PARAM_NO_FILE);
    EXPECT_EQ(gvm_hmi_load_track_params(), GVM_PARAM_NO_FILE);
    EXPECT_EQ(gvm_hmi_load_route_params(), GVM_PARAM_NO_FILE) << "told from a loaded file";
    EXPECT_EQ(gvm_hmi_get_settings()->scale_level, 2);
    EXPECT_EQ(gvm_hmi_get_nav_state()->car.x, 410848720);
    // Falling back to defaults happens in memory; a file appears only when something is saved.
    EXPECT_FALSE(exists(k_main));
}

// A file an earlier program wrote, with a value at each stored offset the
// screens name (values a loaded file may hold), loads with each value under
// the field's name.
TEST_F(ParamFiles, FieldsStoredByOffsetLoadUnderTheirNames) {
    using settings_field = int64_t (*)(const gvm_settings&);
    // One stored field: its offset within the settings block, its width in bytes, the value
    // planted there and a reader for the named member. Rows whose offset and member disagree fail,
    // so the table pins the record layout.
    struct setting_row {
        size_t offset;
        int size;
        uint32_t value;
        settings_field read;
    };
    // The offsets of array elements are spelled out as base plus index times element size. For
    // example history[99] starts at 1396 + 99 * 52 = 6544 and its last byte, kind, is at 6595;
    // with the 128 header bytes that is file offset 6723. The values have to pass the plausibility
    // check, or the whole file would be rejected.
    const setting_row settings_rows[] = {
        {0, 1, 0, [](const gvm_settings& s) -> int64_t { return s.show_next_maneuvers; }},
        {12, 1, 5, [](const gvm_settings& s) -> int64_t { return s.nearby_search_range; }},
        {16, 1, 1, [](const gvm_settings& s) -> int64_t { return s.night_mode; }},
        {22, 2, 37, [](const gvm_settings& s) -> int64_t { return s.history_count; }},
        {36, 2, 1, [](const gvm_settings& s) -> int64_t { return s.overspeed_off_low; }},
        {40, 2, 1, [](const gvm_settings& s) -> int64_t { return s.overspeed_off_mid; }},
        {42, 2, 45, [](const gvm_settings& s) -> int64_t { return s.overspeed_limit_low; }},
        {44, 2, 135, [](const gvm_settings& s) -> int64_t { return s.overspeed_limit_high; }},
        {46, 2, 85, [](const gvm_settings& s) -> int64_t { return s.overspeed_limit_mid; }},
        {56, 2, 1, [](const gvm_settings& s) -> int64_t { return s.map_changed; }},
        {58, 2, 300, [](const gvm_settings& s) -> int64_t { return s.user_point_alert_distance; }},
        {60, 2, 0, [](const gvm_settings& s) -> int64_t { return s.road_name_district; }},
        {62, 2, 0, [](const gvm_settings& s) -> int64_t { return s.search_city_follows_car; }},
        {64, 2, 3, [](const gvm_settings& s) -> int64_t { return s.skin; }},
        {66, 2, 2, [](const gvm_settings& s) -> int64_t { return s.map_style; }},
        {68, 2, 0, [](const gvm_settings& s) -> int64_t { return s.ask_route_mode; }},
        {70, 2, 3, [](const gvm_settings& s) -> int64_t { return s.tts_dialect; }},
        {76, 2, 0, [](const gvm_settings& s) -> int64_t { return s.junction_photo_option; }},
        {78, 2, 1, [](const gvm_settings& s) -> int64_t { return s.junction_partner_option; }},
        {80, 2, 0, [](const gvm_settings& s) -> int64_t { return s.auto_zoom_at_maneuvers; }},
        {82, 2, 0, [](const gvm_settings& s) -> int64_t { return s.show_route_overview; }},
        {84, 4, 0, [](const gvm_settings& s) -> int64_t { return s.ask_resume_navigation; }},
        {88, 4, 0x10007, [](const gvm_settings& s) -> int64_t { return s.keyboard_start_option; }},
        {104, 4, 0, [](const gvm_settings& s) -> int64_t { return s.name_search_hint; }},
        {136, 2, 21, [](const gvm_settings& s) -> int64_t { return s.night_start_hour; }},
        {138, 2, 30, [](const gvm_settings& s) -> int64_t { return s.night_start_minute; }},
        {788 + 10 * 52 + 48, 2, 2, [](const gvm_settings& s) -> int64_t { return s.avoid[10].set; }},
        {1360 + 8, 1, 9, [](const gvm_settings& s) -> int64_t { return s.search_query[8]; }},
        {1396 + 99 * 52 + 4, 4, 410700000, [](const gvm_settings& s) -> int64_t { return s.history[99].x; }},
        {1396 + 99 * 52 + 51, 1, 'G', [](const gvm_settings& s) -> int64_t { return s.history[99].kind; }},
        {21070, 2, 1, [](const gvm_settings& s) -> int64_t { return s.demo_drive_repeat; }},
        {21072, 4, 3, [](const gvm_settings& s) -> int64_t { return s.poi_copy_count; }},
        {21080 + 8, 4, 1300, [](const gvm_settings& s) -> int64_t { return s.poi_copy_codes[2]; }},
        {21884 + 3, 1, '1', [](const gvm_settings& s) -> int64_t { return s.option_string[3]; }},
        {21924, 4, 10, [](const gvm_settings& s) -> int64_t { return s.prompt_distance_km; }},
        {21928, 4, 12, [](const gvm_settings& s) -> int64_t { return s.last_map_patch; }},
        {21932, 4, 0x07EA0101, [](const gvm_settings& s) -> int64_t { return s.last_gps_date; }},
        {21936, 4, 0xFFFFFFFF, [](const gvm_settings& s) -> int64_t { return s.reminder_date; }},
        {21940, 1, 0, [](const gvm_settings& s) -> int64_t { return s.transition_effects; }},
    };
    using nav_field = int64_t (*)(const gvm_nav_state&);
    // The same as a settings row, with offsets counted from the start of the navigation block.
    struct nav_row {
        size_t offset;
        int size;
        uint32_t value;
        nav_field read;
    };
    // The display word at 384 holds several bit fields, so the value planted there is not the
    // value its reader returns.
    const nav_row nav_rows[] = {
        {128, 2, 0, [](const gvm_nav_state& n) -> int64_t { return n.tts_voice; }},
        {248, 4, 1, [](const gvm_nav_state& n) -> int64_t { return n.route_request.fewest_tolls; }},
        {380, 2, 16, [](const gvm_nav_state& n) -> int64_t { return n.route_option; }},
        {384, 4, 0x200,
         [](const gvm_nav_state& n) -> int64_t { return gvm_display_field(n.display, GVM_DISPLAY_FULL_MAP_REDRAW); }},
        {392, 1, 2, [](const gvm_nav_state& n) -> int64_t { return n.display.poi_mode; }},
    };
    // Stores a value low byte first in one, two or four bytes. For example 300 in two bytes
    // becomes 0x2C, 0x01, and 0x07EA0101 in four becomes 01 01 EA 07.
    const auto put = [](std::vector<uint8_t>& f, size_t at, int size, uint32_t value) {
        for (int i = 0; i < size; ++i) f[at + i] = static_cast<uint8_t>(value >> (8 * i));
    };
    gvm_hmi_default_map_centre();
    ASSERT_EQ(gvm_hmi_save_params(GVM_SAVE_ALL), GVM_PARAM_OK);
    std::vector<uint8_t> f = file(k_main);
    for (const setting_row& r : settings_rows) put(f, GVM_MAIN_SETTINGS_OFFSET + r.offset, r.size, r.value);
    for (const nav_row& r : nav_rows) put(f, GVM_MAIN_NAV_OFFSET + r.offset, r.size, r.value);
    write(k_main, f);
    // Clears the live settings again, so the values read below can only have come from the edited
    // file.
    gvm_hmi_default_map_centre();
    ASSERT_EQ(gvm_hmi_check_main_params(gvm_hmi_load_main_params()), GVM_PARAM_OK);
    // Widening to 64 bits without a sign keeps 0xFFFFFFFF as 4294967295, so a member that is read
    // as a signed -1 would fail its row.
    for (const setting_row& r : settings_rows)
        EXPECT_EQ(r.read(*gvm_hmi_get_settings()), int64_t{r.value}) << "settings offset " << r.offset;
    // The planted 0x200 has its set bit in bits 8 to 11, and the field reader shifts these down,
    // giving 0x200 >> 8 = 2. The other rows return the stored value as it is.
    for (const nav_row& r : nav_rows)
        EXPECT_EQ(r.read(*gvm_hmi_get_nav_state()), r.offset == 384 ? 2 : int64_t{r.value})
            << "nav offset " << r.offset;
    // Saving again puts each value back where it was.
    ASSERT_EQ(gvm_hmi_save_params(GVM_SAVE_NAV_STATE), GVM_PARAM_OK);
    // The navigation save covers both blocks edited above, so one call is enough to write all the
    // rows back.
    const std::vector<uint8_t> again = file(k_main);
    for (const setting_row& r : settings_rows)
        EXPECT_TRUE(same(again, f, GVM_MAIN_SETTINGS_OFFSET + r.offset, GVM_MAIN_SETTINGS_OFFSET + r.offset + r.size))
            << "settings offset " << r.offset;
    for (const nav_row& r : nav_rows)
        EXPECT_TRUE(same(again, f, GVM_MAIN_NAV_OFFSET + r.offset, GVM_MAIN_NAV_OFFSET + r.offset + r.size))
            << "nav offset " << r.offset;
}

// A file whose state fails the plausibility check is set aside as ".bad",
// the defaults apply, and nothing of the file reaches the live records.
TEST_F(ParamFiles, ImplausibleFieldsAreRejectedAndTheFileKept) {
    // One bad value at an absolute file offset, written as block start plus offset in the record.
    // The text names the row when an expectation fails.
    struct row {
        size_t file_offset;
        int size;
        int64_t value;
        const char* what;
    };
    // Several values lie one step outside a limit. Coordinates count 3600000 to a degree, so 60
    // degrees is 216000000 and the first row is one below it; 156 degrees is 561600000 and the
    // second is one above it. The port row puts a character at index 5, where a five-character
    // name such as COM2: has its terminator.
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
    // Each row starts from a fresh valid file with a single bad field, so a rejection can be put
    // down to that field alone.
    for (const row& r : rows) {
        gvm_hmi_default_map_centre();
        ASSERT_EQ(gvm_hmi_save_params(GVM_SAVE_ALL), GVM_PARAM_OK);
        std::vector<uint8_t> f = file(k_main);
        const char marker[] = "KEEP-OUT";
        // The marker goes into the option string, a field that is not at fault in any row. If it
        // turned up in the live settings after the rejection, part of the refused file would have
        // been taken over.
        std::memcpy(f.data() + 128 + 21884, marker, sizeof marker);
        // The cast to unsigned before the shift makes a negative value come out as its two's
        // complement bytes: the baud rate of -1 is stored as four bytes 0xFF.
        for (int i = 0; i < r.size; ++i)
            f[r.file_offset + i] = static_cast<uint8_t>(static_cast<uint64_t>(r.value) >> (8 * i));
        write(k_main, f);
        // The load accepts these files because header and length are right. Only the later
        // judgement of the contents turns the status into damaged.
        ASSERT_EQ(gvm_hmi_load_main_params(), GVM_PARAM_OK) << r.what;
        EXPECT_EQ(gvm_hmi_validate_main_params(), GVM_PARAM_DAMAGED) << r.what;
        EXPECT_EQ(gvm_hmi_check_main_params(GVM_PARAM_OK), GVM_PARAM_DAMAGED) << r.what;
        EXPECT_FALSE(exists(k_main)) << r.what;
        // The file set aside must be byte for byte the one refused, including the bad value.
        EXPECT_EQ(file(std::string(k_main) + ".bad"), f) << r.what;
        EXPECT_NE(std::strcmp(gvm_hmi_get_settings()->option_string, marker), 0) << r.what;
        EXPECT_EQ(gvm_hmi_get_settings()->map_centre_x, 410848720) << r.what;
        EXPECT_EQ(gvm_hmi_get_gps_connection()->port[5], 0) << r.what;
    }
}

TEST_F(ParamFiles, DamagedHeadersAreSetAside) {
    ASSERT_EQ(gvm_hmi_save_params(GVM_SAVE_ALL), GVM_PARAM_OK);
    std::vector<uint8_t> good = file(k_main);
    std::vector<uint8_t> wrong_check = good;
    wrong_check[GVM_MAIN_CHECK_OFFSET] ^= 1;
    // The three cases are one flipped bit in the check value, a file one byte short of the
    // 128-byte header, and a file cut at 24000, inside the navigation block that should run to
    // 24104.
    const std::vector<std::vector<uint8_t>> damaged = {wrong_check,
                                                       std::vector<uint8_t>(good.begin(), good.begin() + 127),
                                                       std::vector<uint8_t>(good.begin(), good.begin() + 24000)};
    for (const auto& d : damaged) {
        write(k_main, d);
        EXPECT_EQ(gvm_hmi_load_main_params(), GVM_PARAM_DAMAGED) << d.size();
        // Setting the file aside is the work of this call, not of the load. The save below depends
        // on it: once no main file is left, a save of the settings alone writes all blocks.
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
    // The live record gets other values than the file, so that the COM7: expected at the end has
    // to be read from disk.
    std::strcpy(gvm_hmi_get_gps_connection()->port, "COM2:");
    gvm_hmi_get_gps_connection()->baud = 9600;
    std::strcpy(gvm_hmi_config().gps_port, "COM2:");
    gvm_hmi_config().gps_baud = 9600;
    EXPECT_EQ(gvm_hmi_check_main_params(gvm_hmi_load_main_params()), GVM_PARAM_OK);
    EXPECT_STREQ(gvm_hmi_get_gps_connection()->port, "COM2:");
    // An empty port name means that the configuration names none. The configured baud rate stays
    // at 9600, yet 4800 is expected below, so the port name decides for both values.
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
    // Copies the characters without a terminator, so the rest of the array has to be zero already
    // for the name to end here.
    std::copy(name.begin(), name.end(), cfg.point_name);
    cfg.volume_percent = 50;
    gvm_settings* s = gvm_hmi_get_settings();
    // Every setting starts out wrong, so a field the reset forgot to write would show 0xEE bytes
    // instead of its default.
    fill(s, sizeof *s, 0xEE);
    gvm_hmi_user_data().user_point_count = 3;
    gvm_hmi_reset_settings();
    EXPECT_EQ(s->map_centre_x, 400000000);
    EXPECT_EQ(s->start.y, 100000000);
    EXPECT_EQ(std::u16string(s->start.name), name);
    EXPECT_EQ(s->sim_interval, 200);
    EXPECT_EQ(s->scale_level, 2);
    EXPECT_EQ(s->search_city, 10000u);
    EXPECT_EQ(s->night_start_hour, 19);
    EXPECT_EQ(s->prompt_distance_km, 2u);
    // The percentage is scaled to 65535 with integer division: 50 * 65535 / 100 = 32767, the half
    // dropped.
    EXPECT_EQ(s->volume, 32767);
    EXPECT_EQ(s->display_preset, 1u);
    EXPECT_EQ(gvm_hmi_user_data().user_point_count, 3) << "the address book is not a setting";
    EXPECT_EQ(gvm_hmi_get_nav_state()->route_option, 1u);
    EXPECT_EQ(gvm_hmi_get_nav_state()->display.poi_mode, 3);
}

namespace {

// Reads four bytes, low byte first, at any alignment. Each byte is widened before the shift, so a
// top byte of 0x80 or more does not run into the sign bit of an int.
uint32_t u32_at(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Route items near the demo city's default point, one parcel of level 1.
tb_route saved_route(std::initializer_list<int> counts) {
    tb_route route;
    // The tag runs on across the legs and makes each item distinct. For counts {3, 2} the links
    // are 1 to 5 and the nodes 2 to 6, so an item copied to the wrong place in the buffer cannot
    // compare equal.
    int tag = 1;
    for (const int n : counts) {
        tb_route_leg leg;
        leg.request_start_x = 410600000 + tag;
        for (int i = 0; i < n; ++i, ++tag) {
            tb_route_item it;
            it.link = static_cast<uint16_t>(tag);
            it.node = static_cast<uint16_t>(tag + 1);
            it.connections = 3;
            it.length = 40;
            it.x = 410600000 + tag * 300;
            it.y = 81160000;
            // The parcel is computed from the item's own position, so that the two agree.
            it.parcel = static_cast<uint32_t>(gvm_mdb_grid_parcel_id(1, it.x, it.y));
            leg.items.push_back(it);
        }
        route.legs.push_back(leg);
    }
    return route;
}

}  // namespace

// A route saved with the settings comes back at the next start and goes
// into the re-planning buffer: the header at its start, the items from byte
// 756; a damaged file brings no route and copies nothing.
TEST_F(ParamFiles, ASavedRouteReachesTheReplanningBuffer) {
    mapdb_test::map_set set("params_route");
    // The map data is opened before the route state is initialised and before the items are made.
    ASSERT_EQ(set.open(), 0);
    gvm_app_context* ctx = gvm_hmi_get_app_context();
    ASSERT_EQ(gvm_rp_init(ctx), GVM_RP_OK);
    ASSERT_EQ(gvm_hmi_save_params(GVM_SAVE_ALL), 0);
    std::vector<uint8_t> f = file(k_main);
    // The file must end exactly where the route block begins, because the route is appended below
    // with no padding.
    ASSERT_EQ(f.size(), GVM_MAIN_ROUTE_OFFSET);
    const std::vector<uint8_t> route = tb_write_route(saved_route({3, 2}));
    // The flag is set in the file image, not in the live settings, so that flag and appended route
    // arrive together at the load.
    f[GVM_MAIN_SETTINGS_OFFSET + offsetof(gvm_settings, route_present)] = 1;
    f.insert(f.end(), route.begin(), route.end());
    write(k_main, f);

    uint8_t* buffer = gvm_hmi_work_buffers().route_work;
    ASSERT_NE(buffer, nullptr);
    // Clears the header and six item slots, one more than the five items of the route, so that a
    // copy running too far shows up in the sixth.
    std::memset(buffer, 0, GVM_RP_HEADER_SIZE + 6 * GVM_RP_ITEM_SIZE);
    EXPECT_EQ(gvm_hmi_check_main_params(gvm_hmi_load_main_params()), GVM_PARAM_OK);
    EXPECT_EQ(gvm_hmi_shell().route_present, 1);
    EXPECT_EQ(std::memcmp(buffer, route.data(), GVM_RP_HEADER_SIZE), 0) << "the header as saved";
    const uint8_t* items = buffer + GVM_RP_HEADER_SIZE;
    // In the saved form 4 bytes precede the items of each leg, while the buffer holds the items of
    // all legs without gaps. With a header of 756 bytes the first leg's items start at 760, and
    // the second leg's follow three items and another 4 bytes later.
    const size_t first_leg = GVM_RP_HEADER_SIZE + 4, second_leg = first_leg + 3 * GVM_RP_ITEM_SIZE + 4;
    EXPECT_EQ(std::memcmp(items, route.data() + first_leg, 3 * GVM_RP_ITEM_SIZE), 0);
    EXPECT_EQ(std::memcmp(items + 3 * GVM_RP_ITEM_SIZE, route.data() + second_leg, 2 * GVM_RP_ITEM_SIZE), 0);
    // The offset is built from 8 bytes at the front, one leg entry of 68 bytes, and 64 bytes into
    // the next entry.
    EXPECT_EQ(u32_at(buffer + 8 + 68 + 64), 3u) << "leg 1 starts at item 3 of the buffer";
    EXPECT_EQ(u32_at(items + 5 * GVM_RP_ITEM_SIZE), 0u) << "nothing past the last item";

    // A fresh start on a damaged file: no route, the buffer keeps what it had.
    ASSERT_EQ(gvm_rp_init(ctx), GVM_RP_OK);
    // Flipping one bit of the check value is enough to make the load refuse the file, although the
    // route in it is unchanged.
    f[GVM_MAIN_CHECK_OFFSET] ^= 1;
    write(k_main, f);
    // A pattern the route header does not start with, so an unwanted copy would change the first
    // byte.
    std::memset(buffer, 0x77, GVM_RP_HEADER_SIZE);
    EXPECT_EQ(gvm_hmi_check_main_params(gvm_hmi_load_main_params()), GVM_PARAM_DAMAGED);
    EXPECT_EQ(gvm_hmi_shell().route_present, 0);
    EXPECT_EQ(buffer[0], 0x77);
    gvm_rp_release(ctx);
}

// A damaged or implausible file: the configuration is read and applied
// again, and a system name the configuration leaves empty goes back to the
// table's own.
TEST_F(ParamFiles, ADamagedFileReReadsTheConfiguration) {
    std::string error;
    configbuild_description d = configbuild_default(5);
    // Field 84 is the volume in percent. The file says 40 and the live configuration gets 90
    // below, so the value in force afterwards tells whether the file was read again.
    ASSERT_TRUE(configbuild_set(&d, 84, "40")) << "volume percent";
    ASSERT_TRUE(configbuild_write(d, host("naviCFG.dll"), &error)) << error;
    gvm_config& cfg = gvm_hmi_config();
    const std::u16string other = u"别的名字";
    std::copy(other.begin(), other.end(), cfg.system_name);
    cfg.volume_percent = 90;
    // The system name has to be in the configuration before the table is built, since it is put
    // into the table's entry at this point.
    gvm_hmi_init_text_table();
    ASSERT_EQ(std::u16string(gvm_hmi_ui_text(GVM_UI_TEXT_SYSTEM_NAME)), other);
    ASSERT_EQ(gvm_hmi_save_params(GVM_SAVE_ALL), 0);
    std::vector<uint8_t> f = file(k_main);
    f[GVM_MAIN_CHECK_OFFSET] ^= 1;
    write(k_main, f);
    EXPECT_EQ(gvm_hmi_check_main_params(gvm_hmi_load_main_params()), GVM_PARAM_DAMAGED);
    EXPECT_EQ(cfg.volume_percent, 40) << "the file's value again";
    EXPECT_EQ(cfg.system_name[0], 0);
    EXPECT_EQ(std::u16string(gvm_hmi_ui_text(GVM_UI_TEXT_SYSTEM_NAME)), u"沐岚航移动导航系统");
    // 40 * 65535 / 100 = 26214. Had the settings been reset before the configuration was read
    // again, the 90 percent would have given 58981.
    EXPECT_EQ(gvm_hmi_get_settings()->volume, 40 * 65535 / 100) << "the reset used the configuration read again";
    // No file at all is not damage: the configuration stays as it is.
    cfg.volume_percent = 90;
    // Removing a file that does not exist is no error, so this holds whether or not the damaged
    // case left a main file.
    std::filesystem::remove(host(k_main));
    EXPECT_EQ(gvm_hmi_check_main_params(gvm_hmi_load_main_params()), GVM_PARAM_NO_FILE);
    EXPECT_EQ(cfg.volume_percent, 90);
}

// The map data's default point centres the map when the configuration
// names none; the settings word at 74 says whether the map data is listed
// (any open map data is).
TEST_F(ParamFiles, TheMapDataGivesTheDefaultCentreAndTheEditionWord) {
    gvm_settings* s = gvm_hmi_get_settings();
    gvm_config& cfg = gvm_hmi_config();
    cfg.point_x = cfg.point_y = 0;
    gvm_hmi_default_map_centre();
    EXPECT_EQ(s->map_centre_x, 410848720) << "no map data: the fixed point";
    uint16_t listed = 9;
    // The word has no named member here, so it is copied out by its byte offset, which also avoids
    // a cast to another pointer type.
    std::memcpy(&listed, reinterpret_cast<uint8_t*>(s) + 74, 2);
    EXPECT_EQ(listed, 0);

    mapbuild_model m = mapbuild_demo_model();
    m.default_x = 410600000;
    m.default_y = 81160000;
    mapdb_test::map_set set("params_centre", m);
    ASSERT_EQ(set.open(), 0);
    // Both zero again means that the configuration names no point. The call below takes the map
    // data's point and stores it in these same two fields.
    cfg.point_x = cfg.point_y = 0;
    gvm_hmi_default_map_centre();
    EXPECT_EQ(cfg.point_x, 410600000) << "taken into fields 26 and 27";
    EXPECT_EQ(s->map_centre_x, 410600000);
    EXPECT_EQ(s->map_centre_y, 81160000);
    EXPECT_EQ(gvm_hmi_get_nav_state()->car.x, 410600000);
    std::memcpy(&listed, reinterpret_cast<uint8_t*>(s) + 74, 2);
    EXPECT_EQ(listed, 1);
}

// The reset's map view options: POI display mode 3 with the one category
// 1210, the view option's low bits 1 (0 when field 49 is -1).
TEST_F(ParamFiles, TheResetListsOneMapCategory) {
    gvm_nav_state* nav = gvm_hmi_get_nav_state();
    // The pattern makes the masked display bits 0xC0C before the reset, so the 1 expected below
    // cannot be left over.
    fill(nav, sizeof *nav, 0x3C);
    gvm_hmi_reset_settings();
    EXPECT_EQ(nav->display.poi_mode, 3);
    EXPECT_EQ(nav->poi_category_count, 1);
    EXPECT_EQ(nav->poi_categories[0], 1210u);
    EXPECT_EQ(nav->simulation, 0);
    // The mask picks bits 0 to 3 and 8 to 11. A result of 1 therefore also says that bits 8 to 11
    // are zero; bits 4 to 7 are not looked at.
    EXPECT_EQ(nav->display.fields & 0xF0Fu, 1u);
    const auto* raw = reinterpret_cast<const uint8_t*>(gvm_hmi_get_settings());
    // The raw offsets 21072 and 21080 are the settings' own copy of the category count and the
    // first code, which has to match the list in the navigation state.
    EXPECT_EQ(u32_at(raw + 21072), 1u);
    EXPECT_EQ(u32_at(raw + 21080), 1210u);
    gvm_hmi_config().map_view_option = -1;
    gvm_hmi_reset_settings();
    EXPECT_EQ(nav->display.fields & 0xFu, 0u);
}

// While a simulated drive runs the saved navigation state holds the real
// car position (from the settings record), not the simulated one, which
// stays in memory.
TEST_F(ParamFiles, ASimulatedDriveSavesTheRealPosition) {
    gvm_nav_state* nav = gvm_hmi_get_nav_state();
    gvm_settings* s = gvm_hmi_get_settings();
    nav->simulation = 2;
    nav->car.x = 420000000;
    nav->car.y = 90000000;
    nav->car.heading = 45;
    // The real position is set apart from the simulated one in all three values, so a mix of the
    // two sources would be noticed.
    s->saved_x = 410000000;
    s->saved_y = 80000000;
    s->saved_heading = 270;
    ASSERT_EQ(gvm_hmi_save_params(GVM_SAVE_NAV_STATE), 0);
    const std::vector<uint8_t> f = file(k_main);
    EXPECT_EQ(u32_at(f.data() + GVM_MAIN_NAV_OFFSET + 304), 410000000u);
    EXPECT_EQ(u32_at(f.data() + GVM_MAIN_NAV_OFFSET + 308), 80000000u);
    // The heading is a 16-bit value stored low byte first: 270 is 0x010E, so 0x0E at 322 and 0x01
    // at 323.
    EXPECT_EQ(f[GVM_MAIN_NAV_OFFSET + 322] | (f[GVM_MAIN_NAV_OFFSET + 323] << 8), 270);
    // The replacement must be made on the way to the file only; writing it into the live record
    // would make the simulated car jump.
    EXPECT_EQ(nav->car.x, 420000000) << "the simulated car goes on";
    EXPECT_EQ(nav->car.heading, 45);
    EXPECT_EQ(gvm_hmi_get_app_context()->start_x, 410000000) << "the map centre is the real position";
    EXPECT_EQ(gvm_hmi_get_app_context()->start_heading, 270);
    // Without a simulated drive the block is saved as it is.
    nav->simulation = 0;
    ASSERT_EQ(gvm_hmi_save_params(GVM_SAVE_NAV_STATE), 0);
    // The temporary file image lives until the end of the expression and the helper returns a copy
    // of the number, so no pointer into it is kept.
    EXPECT_EQ(u32_at(file(k_main).data() + GVM_MAIN_NAV_OFFSET + 304), 420000000u);
}

// The calibrations positioning learnt and published in the car state are
// saved with the navigation state and restored by the next start.
TEST_F(ParamFiles, SensorCalibrationsSurviveASaveAndARestart) {
    gvm_app_context* ctx = gvm_hmi_get_app_context();
    gvm_nav_state* nav = gvm_hmi_get_nav_state();
    // Positioning publishes through this pointer. Aimed at the car inside the navigation state,
    // the calibrations become part of the block that is saved.
    ctx->car = &nav->car;
    ASSERT_EQ(gvm_loc_init(ctx), 0);
    // The pointer is taken once and used again after the second initialisation, so the state has
    // to stay at the same address.
    gvm_loc_state* st = gvm_loc_state_of(ctx);
    EXPECT_EQ(st->calibrated, 0u);
    st->odometer_calibration = 412;
    st->limits.gyro_zero = 0.4987;
    st->limits.gyro_scale = 0.981;
    // The learnt values reach the car state only with this call, so it has to come before the
    // save.
    gvm_loc_publish(ctx);
    ASSERT_EQ(gvm_hmi_save_params(GVM_SAVE_NAV_STATE), GVM_PARAM_OK);

    // Clears both places where the calibration could survive in memory, so that the 412 found
    // below must have come through the file.
    std::memset(&nav->car, 0, sizeof nav->car);
    ctx->start_calibration = 0;
    EXPECT_EQ(gvm_hmi_check_main_params(gvm_hmi_load_main_params()), GVM_PARAM_OK);
    EXPECT_EQ(ctx->start_calibration, 412u);
    ASSERT_EQ(gvm_loc_init(ctx), 0);
    EXPECT_EQ(st->odometer_calibration, 412u);
    EXPECT_EQ(st->calibrated, 1u);
    EXPECT_EQ(st->gyro.first_zero, 0);
    const double zero = st->limits.gyro_zero, scale = st->limits.gyro_scale;
    // Digits below a hundredth are cut off, not rounded: 0.4987 is 49.87 hundredths and comes back
    // as 0.49, and 0.981 comes back as 0.98.
    EXPECT_DOUBLE_EQ(zero, 0.49) << "kept in hundredths";
    EXPECT_DOUBLE_EQ(scale, 0.98);
    EXPECT_EQ(nav->car.odometer_calibration, 412u) << "published again at the start";
}
