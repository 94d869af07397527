#include <sys/fsuid.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "param_fixture.h"

namespace {

// A user point with a terminated name and a group number.
void make_point(uint8_t* p, uint8_t tag) {
    std::memset(p, tag, GVM_USER_POINT_SIZE);
    std::memset(p + 8, 0, 40);
    p[8] = tag;
    p[54] = 1;
    p[55] = 0;
}

void make_points(int n) {
    for (int i = 0; i < n; ++i)
        make_point(gvm_hmi_user_points() + i * GVM_USER_POINT_SIZE, static_cast<uint8_t>(0x10 + i));
    gvm_hmi_user_data().user_point_count = static_cast<int16_t>(n);
}

// Track i: i + 1 points, a terminated name, the tag 0x20 + i in the rest.
void make_track(uint8_t* t, int i) {
    std::memset(t, 0x20 + i, GVM_TRACK_SIZE);
    t[0] = static_cast<uint8_t>(i + 1);
    t[1] = 0;
    std::memset(t + 4, 0, 40);
    t[4] = static_cast<uint8_t>('A' + i);
}

void make_tracks(int n) {
    for (int i = 0; i < n; ++i) make_track(gvm_hmi_stored_tracks() + i * GVM_TRACK_SIZE, i);
    gvm_hmi_user_data().track_count = static_cast<int16_t>(n);
}

void make_routes(int n) {
    gvm_user_data& d = gvm_hmi_user_data();
    for (int i = 0; i < n; ++i) std::memset(d.routes.data() + i * GVM_SAVED_ROUTE_SIZE, 0x40 + i, GVM_SAVED_ROUTE_SIZE);
    d.route_count = static_cast<int16_t>(n);
}

}  // namespace

TEST_F(ParamFiles, AddressBookSurvivesSaveAndLoad) {
    make_points(3);
    ASSERT_EQ(gvm_hmi_save_params(GVM_SAVE_USER_POINTS), GVM_PARAM_OK);
    std::vector<uint8_t> f = file(k_addr);
    ASSERT_EQ(f.size(), GVM_ADDR_FILE_SIZE);
    EXPECT_EQ(gvm_hmi_image_get_u32(f, 40), 432964u);
    EXPECT_EQ(gvm_hmi_image_get_u32(f, 44), 20081009u);
    EXPECT_EQ(gvm_hmi_image_get_u32(f, 52), 3u);
    EXPECT_EQ(gvm_hmi_image_get_u32(f, 68), 8u);
    std::vector<uint8_t> points(gvm_hmi_user_points(), gvm_hmi_user_points() + 3 * GVM_USER_POINT_SIZE);
    gvm_hmi_reset_address_data();
    gvm_hmi_check_addr_params(gvm_hmi_load_addr_params());
    EXPECT_EQ(gvm_hmi_user_data().user_point_count, 3);
    EXPECT_EQ(std::memcmp(gvm_hmi_user_points(), points.data(), points.size()), 0);
}

TEST_F(ParamFiles, SavingFrequentPlacesRewritesOnlyTheirBytes) {
    make_points(2);
    ASSERT_EQ(gvm_hmi_save_addr_params(0), GVM_PARAM_OK);
    std::vector<uint8_t> before = file(k_addr);
    make_points(5);
    gvm_hmi_user_data().places[48] = 'Z';
    ASSERT_EQ(gvm_hmi_save_addr_params(3), GVM_PARAM_OK);
    std::vector<uint8_t> after = file(k_addr);
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < after.size(); ++i) {
        bool directory = i >= 48 && i < 84;
        bool places = i >= GVM_ADDR_PLACES_OFFSET;
        if (!directory && !places && after[i] != before[i]) {
            ADD_FAILURE() << "byte " << i << " changed";
            break;
        }
    }
    EXPECT_EQ(gvm_hmi_image_get_u32(after, 52), 5u);
    EXPECT_EQ(after[GVM_ADDR_PLACES_OFFSET + 48], 'Z');
}

TEST_F(ParamFiles, DamagedAddressFilesFallBackToTheDefaults) {
    make_points(2);
    ASSERT_EQ(gvm_hmi_save_addr_params(0), GVM_PARAM_OK);
    const std::vector<uint8_t> good = file(k_addr);
    struct row {
        size_t offset;
        uint8_t value;
        int load;
        const char* what;
    };
    const row rows[] = {
        {68, 0, GVM_PARAM_DAMAGED, "group count 0"},
        {68, 21, GVM_PARAM_DAMAGED, "group count 21"},
        {53, 0x10, GVM_PARAM_DAMAGED, "point count 4098"},
        {63, 0x80, GVM_PARAM_DAMAGED, "point offset beyond the file"},
        {84 + 46, 'x', GVM_PARAM_OK, "point name without its terminator"},
        {84 + 55, 0x80, GVM_PARAM_OK, "negative group number"},
        {GVM_ADDR_GROUPS_OFFSET + 3, 0x80, GVM_PARAM_OK, "negative group id"},
    };
    for (const row& r : rows) {
        std::vector<uint8_t> f = good;
        f[r.offset] = r.value;
        write(k_addr, f);
        make_points(2);
        int load = gvm_hmi_load_addr_params();
        EXPECT_EQ(load, r.load) << r.what;
        gvm_hmi_check_addr_params(load);
        EXPECT_EQ(gvm_hmi_user_data().user_point_count, 0) << r.what;
        EXPECT_EQ(gvm_hmi_user_data().group_count, 8) << r.what;
        EXPECT_FALSE(exists(k_addr)) << r.what;
        EXPECT_EQ(file(std::string(k_addr) + ".bad"), f) << r.what;
    }
}

TEST_F(ParamFiles, TracksSurviveSaveAndLoad) {
    make_tracks(3);
    uint8_t* second = gvm_hmi_stored_tracks() + GVM_TRACK_SIZE;
    second[0] = 4;  // point count
    second[1] = 0;
    second[2] = 1;  // visible
    gvm_hmi_stored_tracks()[0] = 0;
    gvm_hmi_stored_tracks()[1] = 0;  // the first has no points
    make_track(gvm_hmi_user_data().recording_track.data(), 0x13);
    ASSERT_EQ(gvm_hmi_save_params(GVM_SAVE_STORED_TRACKS | GVM_SAVE_RECORDING_TRACK), GVM_PARAM_OK);
    std::vector<uint8_t> f = file(k_tracks);
    ASSERT_EQ(f.size(), GVM_TRACK_FILE_SIZE);
    gvm_table_descriptor d;
    ASSERT_TRUE(gvm_hmi_get_descriptor(f, 48, &d));
    EXPECT_EQ(d.count, 3u);
    EXPECT_EQ(d.bytes, 40220u);
    std::vector<uint8_t> tracks(gvm_hmi_stored_tracks(), gvm_hmi_stored_tracks() + 3 * GVM_TRACK_SIZE);
    make_tracks(0);
    gvm_hmi_user_data().recording_track.fill(0);
    EXPECT_EQ(gvm_hmi_load_track_params(), GVM_PARAM_OK);
    EXPECT_EQ(gvm_hmi_user_data().track_count, 3);
    EXPECT_EQ(std::memcmp(gvm_hmi_stored_tracks(), tracks.data(), tracks.size()), 0);
    EXPECT_EQ(gvm_hmi_user_data().recording_track[100], 0x33);
    EXPECT_EQ(std::memcmp(gvm_hmi_user_data().displayed_track.data(), second, GVM_TRACK_SIZE), 0);

    f[56] = 6;
    write(k_tracks, f);
    EXPECT_EQ(gvm_hmi_load_track_params(), GVM_PARAM_DAMAGED) << "six stored tracks";
    gvm_hmi_check_track_params(GVM_PARAM_DAMAGED);
    EXPECT_TRUE(exists(std::string(k_tracks) + ".bad"));
}

TEST_F(ParamFiles, AnEmptySavedRouteListIsAValidFile) {
    make_routes(0);
    ASSERT_EQ(gvm_hmi_save_params(GVM_SAVE_SAVED_ROUTES), GVM_PARAM_OK);
    EXPECT_EQ(gvm_hmi_load_route_params(), GVM_PARAM_OK);
    gvm_hmi_check_route_params(GVM_PARAM_OK);
    EXPECT_TRUE(exists(k_routes));
    make_routes(2);
    ASSERT_EQ(gvm_hmi_save_params(GVM_SAVE_SAVED_ROUTES), GVM_PARAM_OK);
    make_routes(0);
    EXPECT_EQ(gvm_hmi_load_route_params(), GVM_PARAM_OK);
    EXPECT_EQ(gvm_hmi_user_data().route_count, 2);
    EXPECT_EQ(gvm_hmi_user_data().routes[GVM_SAVED_ROUTE_SIZE], 0x41);

    std::vector<uint8_t> f = file(k_routes);
    f[44] = 0;  // unknown version
    write(k_routes, f);
    EXPECT_EQ(gvm_hmi_load_route_params(), GVM_PARAM_DAMAGED);
    gvm_hmi_check_route_params(GVM_PARAM_DAMAGED);
    EXPECT_TRUE(exists(std::string(k_routes) + ".bad"));
}

TEST_F(ParamFiles, ExportsRoundTrip) {
    make_points(3);
    ASSERT_EQ(gvm_hmi_write_addrbook_export(), GVM_PARAM_OK);
    ASSERT_EQ(gvm_hmi_open_addrbook_import(), GVM_PARAM_OK);
    const gvm_table_descriptor& d = gvm_hmi_import_descriptor();
    EXPECT_EQ(d.count, 3u);
    EXPECT_EQ(d.capacity, 2000u);
    EXPECT_EQ(d.bytes, 432000u);
    for (uint32_t i = 0; i < 3; ++i)
        EXPECT_EQ(
            std::memcmp(gvm_hmi_import_record(i), gvm_hmi_user_points() + i * GVM_USER_POINT_SIZE, GVM_USER_POINT_SIZE),
            0);
    EXPECT_EQ(gvm_hmi_import_record(3), nullptr);

    make_tracks(5);
    gvm_hmi_user_data().track_selected = {1, 0, 1, 0, 1};
    ASSERT_EQ(gvm_hmi_write_track_export(), GVM_PARAM_OK);
    std::vector<uint8_t> f = file("Track/HisTrack.brv");
    gvm_table_descriptor t;
    ASSERT_TRUE(gvm_hmi_get_descriptor(f, 48, &t));
    EXPECT_EQ(t.capacity, 5u);
    EXPECT_EQ(t.count, 3u);
    EXPECT_EQ(t.offset, 68u);
    EXPECT_EQ(t.bytes, 24132u);
    ASSERT_EQ(gvm_hmi_open_track_import(), GVM_PARAM_OK);
    EXPECT_EQ(gvm_hmi_import_record(1)[100], 0x22) << "the second selected is stored track 3";

    make_routes(4);
    gvm_hmi_user_data().route_selected[1] = 1;
    ASSERT_EQ(gvm_hmi_write_route_export(), GVM_PARAM_OK);
    ASSERT_EQ(gvm_hmi_open_route_import(), GVM_PARAM_OK);
    EXPECT_EQ(gvm_hmi_import_descriptor().count, 1u);
    EXPECT_EQ(gvm_hmi_import_record(0)[0], 0x41);
}

TEST_F(ParamFiles, ImportsRefuseFilesThatDoNotFit) {
    make_points(2);
    ASSERT_EQ(gvm_hmi_write_addrbook_export(), GVM_PARAM_OK);
    const std::vector<uint8_t> good = file(k_addr_export);
    struct row {
        size_t offset;
        uint32_t value;
        const char* what;
    };
    const row rows[] = {
        {0, 'X', "another file's title"},
        {44, 20080901, "wrong version"},
        {48, 2, "two tables"},
        {56, 2001, "more points than the table holds"},
        {56, 3, "more points than the file holds"},
        {60, 67, "records inside the descriptor"},
        {60, 0x7FFFFFF0, "offset beyond the file"},
        {64, 431, "area smaller than its records"},
        {64, 432216, "area larger than the table"},
    };
    for (const row& r : rows) {
        std::vector<uint8_t> f = good;
        for (int i = 0; i < 4; ++i) f[r.offset + i] = static_cast<uint8_t>(r.value >> (8 * i));
        write(k_addr_export, f);
        EXPECT_EQ(gvm_hmi_open_addrbook_import(), GVM_PARAM_DAMAGED) << r.what;
        EXPECT_EQ(gvm_hmi_import_record(0), nullptr) << r.what;
        EXPECT_EQ(gvm_hmi_import_count(), 0u) << r.what;
        EXPECT_EQ(gvm_hmi_user_data().user_point_count, 2) << "the address book is left as it was";
        EXPECT_EQ(gvm_hmi_user_points()[GVM_USER_POINT_SIZE + 8], 0x11);
    }
    write(k_addr_export, std::vector<uint8_t>(good.begin(), good.begin() + 60));
    EXPECT_EQ(gvm_hmi_open_addrbook_import(), GVM_PARAM_DAMAGED) << "cut inside the descriptor";

    make_tracks(1);
    gvm_hmi_user_data().track_selected = {1};
    ASSERT_EQ(gvm_hmi_write_track_export(), GVM_PARAM_OK);
    std::vector<uint8_t> t = file("Track/HisTrack.brv");
    t[56] = 6;
    write("Track/HisTrack.brv", t);
    EXPECT_EQ(gvm_hmi_open_track_import(), GVM_PARAM_DAMAGED) << "six tracks";

    make_routes(1);
    gvm_hmi_user_data().route_selected[0] = 1;
    ASSERT_EQ(gvm_hmi_write_route_export(), GVM_PARAM_OK);
    std::vector<uint8_t> rt = file("Route/RouteList.brv");
    rt[56] = 0xF5;  // 501
    rt[57] = 0x01;
    write("Route/RouteList.brv", rt);
    EXPECT_EQ(gvm_hmi_open_route_import(), GVM_PARAM_DAMAGED) << "501 routes";
}

// A settings reset (the settings screens' factory reset) leaves the address
// book alone: the next address save keeps every point.
TEST_F(ParamFiles, SettingsResetKeepsTheAddressBook) {
    make_points(3);
    ASSERT_EQ(gvm_hmi_save_params(GVM_SAVE_USER_POINTS), 0);
    gvm_hmi_reset_settings();
    EXPECT_EQ(gvm_hmi_user_data().user_point_count, 3);
    ASSERT_EQ(gvm_hmi_save_params(GVM_SAVE_USER_POINTS | GVM_SAVE_SETTINGS), 0);
    gvm_hmi_reset_address_data();
    gvm_hmi_check_addr_params(gvm_hmi_load_addr_params());
    EXPECT_EQ(gvm_hmi_user_data().user_point_count, 3);
    EXPECT_EQ(gvm_hmi_user_points()[2 * GVM_USER_POINT_SIZE + 8], 0x12);
}

namespace {

void put_u32(std::vector<uint8_t>& f, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) f[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

void put_i16(uint8_t* p, int16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(static_cast<uint16_t>(v) >> 8);
}

}  // namespace

// One bad record among good ones: the good ones come in, the bad one is
// counted, and what came in passes the next start-up's load.
TEST_F(ParamFiles, ImportsLeaveOutRecordsTheLoadWouldRefuse) {
    make_points(5);
    uint8_t* points = gvm_hmi_user_points();
    points[1 * GVM_USER_POINT_SIZE + 46] = 'x';   // a name without its terminator
    points[3 * GVM_USER_POINT_SIZE + 55] = 0x80;  // a negative group
    ASSERT_EQ(gvm_hmi_write_addrbook_export(), GVM_PARAM_OK);
    ASSERT_EQ(gvm_hmi_open_addrbook_import(), GVM_PARAM_OK);
    EXPECT_EQ(gvm_hmi_import_descriptor().count, 5u);
    ASSERT_EQ(gvm_hmi_import_count(), 3u);
    EXPECT_EQ(gvm_hmi_import_skipped(), 2u);
    const uint8_t tags[] = {0x10, 0x12, 0x14};
    for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(gvm_hmi_import_record(i)[8], tags[i]) << i;
    EXPECT_EQ(gvm_hmi_import_record(3), nullptr);
    // The importing screen takes them into the address book.
    for (uint32_t i = 0; i < 3; ++i)
        std::memcpy(points + i * GVM_USER_POINT_SIZE, gvm_hmi_import_record(i), GVM_USER_POINT_SIZE);
    gvm_hmi_user_data().user_point_count = 3;
    gvm_hmi_close_import();
    EXPECT_EQ(gvm_hmi_import_skipped(), 0u);
    ASSERT_EQ(gvm_hmi_save_params(GVM_SAVE_USER_POINTS), GVM_PARAM_OK);
    gvm_hmi_reset_address_data();
    gvm_hmi_check_addr_params(gvm_hmi_load_addr_params());
    EXPECT_EQ(gvm_hmi_user_data().user_point_count, 3);
    EXPECT_FALSE(exists(std::string(k_addr) + ".bad"));

    // Tracks: a point count past the record is left out, a name without its
    // terminator is cut to 19 characters.
    make_tracks(4);
    uint8_t* tracks = gvm_hmi_stored_tracks();
    put_i16(tracks, 1001);
    put_i16(tracks + 1 * GVM_TRACK_SIZE, -1);
    std::memset(tracks + 3 * GVM_TRACK_SIZE + 4, 'n', 40);
    gvm_hmi_user_data().track_selected = {1, 1, 1, 1, 0};
    ASSERT_EQ(gvm_hmi_write_track_export(), GVM_PARAM_OK);
    ASSERT_EQ(gvm_hmi_open_track_import(), GVM_PARAM_OK);
    ASSERT_EQ(gvm_hmi_import_count(), 2u);
    EXPECT_EQ(gvm_hmi_import_skipped(), 2u);
    EXPECT_EQ(gvm_hmi_import_record(0)[100], 0x22);
    const uint8_t* cut = gvm_hmi_import_record(1);
    EXPECT_EQ(cut[100], 0x23);
    EXPECT_EQ(cut[4 + 36], 'n');
    EXPECT_EQ(cut[4 + 38], 0);
    EXPECT_EQ(cut[4 + 39], 0);
}

// Names that run past their field are cut where they are only shown; a
// track point count past its record makes the file count as damaged.
TEST_F(ParamFiles, HostileNamesAndCountsAtLoad) {
    make_tracks(3);
    make_track(gvm_hmi_user_data().recording_track.data(), 9);
    ASSERT_EQ(gvm_hmi_save_params(GVM_SAVE_STORED_TRACKS | GVM_SAVE_RECORDING_TRACK), GVM_PARAM_OK);
    const std::vector<uint8_t> good = file(k_tracks);
    constexpr size_t second = GVM_PARAM_RECORDS_OFFSET + GVM_TRACK_SIZE;
    struct row {
        size_t at;      // an i16 count, or the start of a 40-byte name
        int16_t count;  // 0: fill the name instead
        int load;
        const char* what;
    };
    const row rows[] = {
        {GVM_PARAM_RECORDS_OFFSET, 1001, GVM_PARAM_DAMAGED, "1001 points in the first track"},
        {second, -1, GVM_PARAM_DAMAGED, "a negative point count"},
        {GVM_TRACK_RECORDING_OFFSET, 2000, GVM_PARAM_DAMAGED, "the track being recorded"},
        {GVM_PARAM_RECORDS_OFFSET + 3 * GVM_TRACK_SIZE, 30000, GVM_PARAM_OK, "a slot past the count is not read"},
        {second + 4, 0, GVM_PARAM_OK, "a stored track's name"},
        {GVM_TRACK_RECORDING_OFFSET + 4, 0, GVM_PARAM_OK, "the recording track's name"},
    };
    for (const row& r : rows) {
        std::vector<uint8_t> f = good;
        if (r.count)
            put_i16(f.data() + r.at, r.count);
        else
            std::memset(f.data() + r.at, 'n', 40);
        write(k_tracks, f);
        make_tracks(0);
        const int load = gvm_hmi_load_track_params();
        EXPECT_EQ(load, r.load) << r.what;
        gvm_hmi_check_track_params(load);
        EXPECT_EQ(exists(k_tracks), load == GVM_PARAM_OK) << r.what;
        if (load != GVM_PARAM_OK) continue;
        EXPECT_EQ(gvm_hmi_user_data().track_count, 3) << r.what;
        const uint8_t* name = r.at < GVM_TRACK_RECORDING_DESCRIPTOR
                                  ? gvm_hmi_stored_tracks() + (r.at - GVM_PARAM_RECORDS_OFFSET)
                                  : gvm_hmi_user_data().recording_track.data() + 4;
        if (r.count == 0) {
            EXPECT_EQ(name[36], 'n') << r.what;
            EXPECT_EQ(name[38] | name[39], 0) << r.what << ": cut to 19 characters";
        }
    }

    // A frequent place's name is cut the same way.
    ASSERT_EQ(gvm_hmi_save_addr_params(0), GVM_PARAM_OK);
    std::vector<uint8_t> a = file(k_addr);
    std::memset(a.data() + GVM_ADDR_PLACES_OFFSET + GVM_PLACE_SIZE + 48, 'p', 40);
    write(k_addr, a);
    gvm_hmi_check_addr_params(gvm_hmi_load_addr_params());
    const uint8_t* office = gvm_hmi_user_data().places.data() + GVM_PLACE_SIZE + 48;
    EXPECT_EQ(office[36], 'p');
    EXPECT_EQ(office[38] | office[39], 0);
    EXPECT_TRUE(exists(k_addr));
}

// The saves of single parts write at the fixed offsets, so a file whose
// directory puts the parts elsewhere, however well it reads, is refused.
TEST_F(ParamFiles, AddressFilesMustUseTheFixedLayout) {
    make_points(3);
    ASSERT_EQ(gvm_hmi_save_addr_params(0), GVM_PARAM_OK);
    const std::vector<uint8_t> good = file(k_addr);
    struct row {
        std::vector<std::pair<size_t, uint32_t>> words;
        const char* what;
    };
    const row rows[] = {
        {{{52, 2}, {60, 84 + 216}}, "two points from the second record on"},
        {{{68, 7}, {76, GVM_ADDR_GROUPS_OFFSET + 44}}, "seven groups from the second slot on"},
        {{{80, 884}}, "the places four bytes further"},
    };
    for (const row& r : rows) {
        std::vector<uint8_t> f = good;
        for (const auto& [at, value] : r.words) put_u32(f, at, value);
        write(k_addr, f);
        make_points(3);
        const int load = gvm_hmi_load_addr_params();
        EXPECT_EQ(load, GVM_PARAM_DAMAGED) << r.what;
        gvm_hmi_check_addr_params(load);
        EXPECT_EQ(file(std::string(k_addr) + ".bad"), f) << r.what;
    }
}

// A file larger than its kind can ever be is refused before anything is
// read into memory.
TEST_F(ParamFiles, OversizedFilesAreRefusedBeforeReading) {
    write(k_routes, std::vector<uint8_t>(101, 1));
    char path[GVM_PARAM_PATH_SIZE];
    ASSERT_EQ(gvm_hmi_route_params_path(path, sizeof path), GVM_PARAM_OK);
    std::vector<uint8_t> image;
    EXPECT_EQ(gvm_hmi_read_file(path, &image, 100), GVM_PARAM_DAMAGED);
    EXPECT_EQ(image.capacity(), 0u) << "nothing allocated";
    EXPECT_EQ(gvm_hmi_read_file(path, &image, 101), GVM_PARAM_OK);
    EXPECT_EQ(image.size(), 101u);

    make_points(2);
    ASSERT_EQ(gvm_hmi_save_addr_params(0), GVM_PARAM_OK);
    std::vector<uint8_t> a = file(k_addr);
    a.push_back(0);
    write(k_addr, a);
    const int load = gvm_hmi_load_addr_params();
    EXPECT_EQ(load, GVM_PARAM_DAMAGED);
    gvm_hmi_check_addr_params(load);
    EXPECT_TRUE(exists(std::string(k_addr) + ".bad"));
    make_points(2);
    EXPECT_EQ(gvm_hmi_save_addr_params(3), GVM_PARAM_OK) << "the next save writes a whole new file";
    EXPECT_EQ(file(k_addr).size(), GVM_ADDR_FILE_SIZE);

    ASSERT_EQ(gvm_hmi_write_addrbook_export(), GVM_PARAM_OK);
    std::filesystem::resize_file(host(k_addr_export), GVM_PARAM_RECORDS_OFFSET + 2000 * GVM_USER_POINT_SIZE + 1);
    EXPECT_EQ(gvm_hmi_open_addrbook_import(), GVM_PARAM_DAMAGED);
    std::filesystem::resize_file(host(k_addr_export), uint64_t{1} << 31);  // sparse: nothing on the storage
    EXPECT_EQ(gvm_hmi_open_addrbook_import(), GVM_PARAM_DAMAGED);
    make_tracks(1);
    ASSERT_EQ(gvm_hmi_save_stored_tracks(), GVM_PARAM_OK);
    std::filesystem::resize_file(host(k_tracks), GVM_TRACK_FILE_SIZE + 1);
    EXPECT_EQ(gvm_hmi_load_track_params(), GVM_PARAM_DAMAGED);
}

// The error paths of the partial saves and of the track and route loads.
TEST_F(ParamFiles, TrackTitleAndGroupSavesTouchOnlyTheirBytes) {
    EXPECT_EQ(gvm_hmi_save_track_title(-1), GVM_PARAM_BAD_RECORDS);
    EXPECT_EQ(gvm_hmi_save_track_title(5), GVM_PARAM_BAD_RECORDS);
    make_tracks(3);
    ASSERT_EQ(gvm_hmi_save_track_title(1), GVM_PARAM_OK) << "no file yet: written whole";
    ASSERT_EQ(file(k_tracks).size(), GVM_TRACK_FILE_SIZE);
    const std::vector<uint8_t> before = file(k_tracks);
    uint8_t* second = gvm_hmi_stored_tracks() + GVM_TRACK_SIZE;
    second[4] = 'T';
    second[100] = 0x77;  // not a title byte: stays unsaved
    ASSERT_EQ(gvm_hmi_save_track_title(1), GVM_PARAM_OK);
    const std::vector<uint8_t> after = file(k_tracks);
    ASSERT_EQ(after.size(), before.size());
    const size_t title = 72 + GVM_TRACK_SIZE;
    for (size_t i = 0; i < after.size(); ++i)
        if ((i < title || i >= title + 40) && after[i] != before[i]) {
            ADD_FAILURE() << "byte " << i << " changed";
            break;
        }
    EXPECT_EQ(after[title], 'T');

    make_points(2);
    ASSERT_EQ(gvm_hmi_save_addr_params(0), GVM_PARAM_OK);
    const std::vector<uint8_t> old = file(k_addr);
    make_points(4);
    gvm_hmi_user_data().groups[4] = 'G';
    gvm_hmi_user_data().group_count = 9;
    gvm_hmi_user_data().places[48] = 'Q';
    ASSERT_EQ(gvm_hmi_save_params(GVM_SAVE_ADDRESS_GROUPS), GVM_PARAM_OK);
    const std::vector<uint8_t> now = file(k_addr);
    ASSERT_EQ(now.size(), old.size());
    for (size_t i = 0; i < now.size(); ++i) {
        const bool directory = i >= 48 && i < 84;
        const bool groups = i >= GVM_ADDR_GROUPS_OFFSET && i < GVM_ADDR_PLACES_OFFSET;
        if (!directory && !groups && now[i] != old[i]) {
            ADD_FAILURE() << "byte " << i << " changed";
            break;
        }
    }
    EXPECT_EQ(now[GVM_ADDR_GROUPS_OFFSET + 4], 'G');
    EXPECT_EQ(gvm_hmi_image_get_u32(now, 68), 9u);
}

TEST_F(ParamFiles, TrackAndRouteFilesWithWrongHeadersCountsOrOffsets) {
    make_tracks(2);
    ASSERT_EQ(gvm_hmi_save_params(GVM_SAVE_STORED_TRACKS), GVM_PARAM_OK);
    make_routes(2);
    ASSERT_EQ(gvm_hmi_save_params(GVM_SAVE_SAVED_ROUTES), GVM_PARAM_OK);
    const std::vector<uint8_t> tracks = file(k_tracks), routes = file(k_routes);
    struct row {
        bool route;
        size_t at;
        uint32_t value;
        const char* what;
    };
    const row rows[] = {
        {false, 44, 20080901, "track file of another version"},
        {false, 40, 48353, "track file of another size value"},
        {false, 56, 6, "six stored tracks"},
        {true, 40, 622069, "route file of another size value"},
        {true, 44, 20070901, "route file of the old format"},
        {true, 56, 501, "501 saved routes"},
        {true, 60, 60, "routes inside the descriptor"},
        {true, 60, 622068 - 1243, "routes past the file's end"},
    };
    for (const row& r : rows) {
        std::vector<uint8_t> f = r.route ? routes : tracks;
        put_u32(f, r.at, r.value);
        write(r.route ? k_routes : k_tracks, f);
        make_routes(1);
        make_tracks(1);
        const int load = r.route ? gvm_hmi_load_route_params() : gvm_hmi_load_track_params();
        EXPECT_EQ(load, GVM_PARAM_DAMAGED) << r.what;
        EXPECT_EQ(r.route ? gvm_hmi_user_data().route_count : gvm_hmi_user_data().track_count, 1)
            << r.what << ": nothing taken";
    }
    write(k_tracks, std::vector<uint8_t>(tracks.begin(), tracks.end() - 1));
    EXPECT_EQ(gvm_hmi_load_track_params(), GVM_PARAM_DAMAGED) << "one byte short";
}

namespace {

// A file of mode 000 is unreadable to a user; root reads it all the same,
// so as root the thread's file-system user becomes nobody's while the check
// runs (the folders are opened to everyone for it).
class unreadable_to_the_user {
  public:
    unreadable_to_the_user(const std::string& root, const std::string& file) : file_(root + "/" + file) {
        namespace fs = std::filesystem;
        for (const std::string& folder : {root, fs::path(file_).parent_path().string()})
            fs::permissions(folder, fs::perms::all);
        fs::permissions(file_, fs::perms::none);
        if (geteuid() == 0) setfsuid(k_nobody);
    }
    ~unreadable_to_the_user() {
        if (geteuid() == 0) setfsuid(0);
        std::filesystem::permissions(file_, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    }
    // Whether the file is indeed unreadable now.
    bool holds() const { return std::ifstream(file_).fail(); }

  private:
    static constexpr uid_t k_nobody = 65534;
    std::string file_;
};

}  // namespace

// An address book, tracks or saved routes that cannot be read (a wrong mode,
// not damage) stay where they are: not set aside, not saved over with the
// defaults the run goes on with; stderr says so once.
TEST_F(ParamFiles, UnreadableUserFilesAreLeftAsTheyAreAndNeverSavedOver) {
    struct row {
        const char* file;
        uint32_t mask;
        int (*load)();
        void (*check)(int);
    };
    const row rows[] = {
        {k_addr, GVM_SAVE_USER_POINTS | GVM_SAVE_ADDRESS_GROUPS, gvm_hmi_load_addr_params, gvm_hmi_check_addr_params},
        {k_tracks, GVM_SAVE_STORED_TRACKS | GVM_SAVE_RECORDING_TRACK, gvm_hmi_load_track_params,
         gvm_hmi_check_track_params},
        {k_routes, GVM_SAVE_SAVED_ROUTES, gvm_hmi_load_route_params, gvm_hmi_check_route_params},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.file);
        make_points(3);
        make_tracks(2);
        make_routes(2);
        ASSERT_EQ(gvm_hmi_save_params(r.mask), GVM_PARAM_OK);
        const std::vector<uint8_t> kept = file(r.file);
        gvm_hmi_release_held_files();
        std::string said;
        {
            unreadable_to_the_user unreadable(root_, r.file);
            ASSERT_TRUE(unreadable.holds()) << "the file can still be read";
            ::testing::internal::CaptureStderr();
            const int load = r.load();
            EXPECT_EQ(load, GVM_PARAM_UNREADABLE);
            r.check(load);
            EXPECT_EQ(gvm_hmi_save_params(r.mask), GVM_PARAM_UNREADABLE) << "the next save";
            EXPECT_EQ(gvm_hmi_save_params(r.mask), GVM_PARAM_UNREADABLE) << "and the one after";
            said = ::testing::internal::GetCapturedStderr();
        }
        EXPECT_EQ(file(r.file), kept) << "the file is as it was";
        EXPECT_FALSE(exists(std::string(r.file) + ".bad"));
        EXPECT_FALSE(exists(std::string(r.file) + ".tmp"));
        const std::string name = std::filesystem::path(r.file).filename().string();
        const size_t at = said.find("cannot read ");
        ASSERT_NE(at, std::string::npos) << said;
        EXPECT_NE(said.find(name, at), std::string::npos) << said;
        EXPECT_EQ(said.find("cannot read ", at + 1), std::string::npos) << "said once: " << said;
        // Once it can be read again (a later start), it loads as saved.
        gvm_hmi_release_held_files();
        EXPECT_EQ(r.load(), GVM_PARAM_OK);
    }
}
