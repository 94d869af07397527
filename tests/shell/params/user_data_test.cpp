#include <cstring>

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

void make_tracks(int n) {
    for (int i = 0; i < n; ++i) {
        uint8_t* t = gvm_hmi_stored_tracks() + i * GVM_TRACK_SIZE;
        std::memset(t, 0x20 + i, GVM_TRACK_SIZE);
    }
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
    gvm_hmi_user_data().recording_track.fill(0x33);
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
    EXPECT_EQ(gvm_hmi_import_record(1)[0], 0x22) << "the second selected is stored track 3";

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
