// Track recording (the 50 m step, every hundredth point saved, the
// thousandth storing the track and starting anew, recording off), the
// default track name from the fix time as local time, the speed window,
// the overspeed warning and the average speed.
#include "tests/device/fix/fix_fixture.h"
#include "tools/voicebuild/lib/voicebuild.h"

namespace {
using namespace fix_test;

class Track : public FixHandling {
  protected:
    void SetUp() override {
        FixHandling::SetUp();
        if (HasFatalFailure()) return;
        origin_ = {request_.start_x, request_.start_y};
        // Map units east per metre here.
        units_per_metre_ = 10000.0 / gvm_geo_distance_double(origin_.x, origin_.y, origin_.x + 10000, origin_.y);
        g_screens.recording.flag = 1;
    }
    // The car `metres` east of the origin.
    void car_at(double metres) {
        nav_.car.x = origin_.x + static_cast<int32_t>(std::lround(metres * units_per_metre_));
        nav_.car.y = origin_.y;
    }
    // A track of n points 60 m apart ending at the origin.
    void recording_of(int16_t n) {
        for (int16_t i = 0; i < n; ++i)
            g_screens.recording.points[i] = {origin_.x - (n - 1 - i) * static_cast<int32_t>(60 * units_per_metre_),
                                             origin_.y};
        g_screens.recording.count = n;
    }
    gvm_point origin_{};
    double units_per_metre_ = 1;
};

TEST_F(Track, PointsAtLeastFiftyMetresApart) {
    struct row {
        double metres;
        int16_t count;
    };
    for (const row& r : {row{49.4, 1}, row{50.4, 2}, row{0, 1}}) {
        recording_of(1);
        car_at(r.metres);
        gvm_gps_record_track_point();
        EXPECT_EQ(g_screens.recording.count, r.count) << r.metres << " m";
    }
    // Without a valid fix, or on the start point, nothing is added.
    recording_of(1);
    car_at(80);
    settings_.fix_status = GVM_GPS_STATUS_NO_FIX;
    gvm_gps_record_track_point();
    EXPECT_EQ(g_screens.recording.count, 1);
    settings_.fix_status = GVM_GPS_STATUS_VALID;
    settings_.start.x = nav_.car.x;
    settings_.start.y = nav_.car.y;
    gvm_gps_record_track_point();
    EXPECT_EQ(g_screens.recording.count, 1);
    // The first point of an empty track is the car.
    settings_.start = {};
    recording_of(0);
    gvm_gps_record_track_point();
    EXPECT_EQ(g_screens.recording.count, 1);
    EXPECT_EQ(g_screens.recording.points[0].x, nav_.car.x);
}

TEST_F(Track, EveryHundredthPointSavesAndTheThousandthStartsAnew) {
    recording_of(99);
    car_at(60);
    gvm_gps_record_track_point();
    EXPECT_EQ(g_screens.recording.count, 100);
    EXPECT_EQ(g_screens.saves, std::vector<uint32_t>{GVM_GPS_SAVE_RECORDING_TRACK});
    g_screens.saves.clear();
    car_at(120);
    gvm_gps_record_track_point();
    EXPECT_EQ(g_screens.recording.count, 101);
    EXPECT_TRUE(g_screens.saves.empty());

    recording_of(999);
    car_at(60);
    gvm_gps_record_track_point();
    ASSERT_EQ(g_screens.recording.count, 1000);
    EXPECT_TRUE(g_screens.stored.empty());
    car_at(120);
    gvm_gps_record_track_point();
    ASSERT_EQ(g_screens.stored.size(), 1u) << "the full track is stored";
    EXPECT_EQ(g_screens.newest.count, 1000);
    EXPECT_EQ(g_screens.stored[0], gvm_gps_format_local_time_name());
    EXPECT_EQ(g_screens.recording.count, 1);
    EXPECT_EQ(g_screens.recording.points[0].x, nav_.car.x);
    // The new track is not the stored one: it goes on.
    car_at(180);
    gvm_gps_record_track_point();
    EXPECT_EQ(g_screens.recording.count, 2);
}

TEST_F(Track, RecordingOff) {
    recording_of(5);
    g_screens.recording.flag = 0;
    car_at(60);
    gvm_gps_record_track_point_named(u"回家");
    EXPECT_EQ(g_screens.stored, std::vector<std::u16string>{u"回家"});
    EXPECT_EQ(g_screens.recording.count, 5) << "the named store keeps the track";
    EXPECT_EQ(gvm_gps_track_is_saved(), 1);
    gvm_gps_record_track_point();
    EXPECT_EQ(g_screens.stored.size(), 1u) << "already stored: it begins like the newest stored track";
    EXPECT_EQ(g_screens.recording.count, 0);
    g_screens.has_newest = false;
    recording_of(5);
    gvm_gps_record_track_point();
    EXPECT_EQ(g_screens.stored.size(), 2u);
    EXPECT_EQ(g_screens.recording.count, 0);
    // A saved track being recorded again starts anew at the next step.
    recording_of(5);
    g_screens.recording.flag = 1;
    g_screens.newest = g_screens.recording;
    g_screens.has_newest = true;
    car_at(60);
    gvm_gps_record_track_point();
    EXPECT_EQ(g_screens.recording.count, 1);
}

// The date and time of one RMC as the feed takes them, on a new run.
class TimeName : public FixHandling {
  protected:
    void rmc(const char* hhmmss, const char* ddmmyy, char status = 'A') {
        gvm_gps_reset_module();
        gvm_gps_set_ui_hooks({});
        gvm_gps_attach_simulated(&nav_.gps_fix, &settings_.fix_status);
        feed(std::string("$GPRMC,") + hhmmss + "," + status + ",2232.1234,N,11402.5000,E,5.2,084.4," + ddmmyy + ",,*");
    }
};

TEST_F(TimeName, FixTimeAsLocalTime) {
    struct row {
        const char *time, *date;
        const char16_t* name;
    };
    const row rows[] = {
        {"173000", "311211", u"2012_1_1_1_30_0"},  {"200000", "280212", u"2012_2_29_4_0_0"},
        {"200000", "280211", u"2011_3_1_4_0_0"},   {"200000", "290212", u"2012_3_1_4_0_0"},
        {"160000", "300411", u"2011_5_1_0_0_0"},   {"155959", "300411", u"2011_4_30_23_59_59"},
        {"120507", "150308", u"2008_3_15_20_5_7"},
    };
    for (const row& r : rows) {
        rmc(r.time, r.date);
        EXPECT_EQ(std::u16string(gvm_gps_format_local_time_name()), r.name) << r.time << " " << r.date;
    }
    // Without a valid fix: the start of the GPS calendar at midnight UTC.
    rmc("173000", "311211", 'V');
    settings_.fix_status = GVM_GPS_STATUS_NO_FIX;
    EXPECT_EQ(std::u16string(gvm_gps_format_local_time_name()), u"1900_1_1_8_0_0");
}

class Speed : public FixHandling {
  protected:
    void SetUp() override {
        FixHandling::SetUp();
        if (HasFatalFailure()) return;
        buffers_[0].assign(GVM_SND_VOICE_BUFFER_SIZE, 0);
        buffers_[1].assign(GVM_SND_VOICE_BUFFER_SIZE, 0);
        gvm_snd_set_voice_buffers(buffers_[0].data(), buffers_[1].data());
        // A voice pack of short clips for phrases 0 to 181.
        gvm_snd_hooks h;
        h.install_folder = "\\Storage Card";
        h.data_folder = "\\Storage Card";
        gvm_snd_set_hooks(h);
        voicebuild::pack p;
        p.dialects.resize(1);
        for (int i = 0; i <= GVM_GPS_PHRASE_REROUTE; ++i)
            p.dialects[0].phrases.push_back({1, u"", voicebuild::test_clip(320)});
        std::string error;
        ASSERT_TRUE(voicebuild::write_file((run_dir_ / GVM_VOICE_PACK_NAME).string(), voicebuild::pack_bytes(p), &error))
            << error;
        ASSERT_EQ(gvm_snd_load_phrase_index(nullptr, 1), 1);
        gvm_snd_set_prompt_level(GVM_SND_LEVEL_IDLE);
        gvm_hmi_customer() = {};
        g_played = 0;
        gvm_hmi_customer().play_sound = [](const gvm_cus_sound_request*) {
            ++g_played;
            return int32_t{1};
        };
        g_screens.limit = 60;
        g_screens.limit_on = 1;
    }
    void TearDown() override {
        gvm_snd_close_voice_pack();
        gvm_snd_read_phrase_index(nullptr, 1);
        gvm_snd_set_hooks({});
        gvm_hmi_customer() = {};
        gvm_snd_set_voice_buffers(nullptr, nullptr);
        FixHandling::TearDown();
    }
    // One second on, the fix at `kmh`, the overspeed check.
    void drive_at(double kmh) {
        advance_second();
        nav_.gps_fix.speed = speed_word(kmh);
        nav_.gps_fix.satellites = 8;
        nav_.gps_fix.flags = GVM_FIX_SOURCE_ACTIVE;
        gvm_gps_overspeed_prompt();
    }
    static inline int g_played = 0;
    std::vector<uint8_t> buffers_[2];
};

TEST_F(Speed, WindowOfPlausibleSpeeds) {
    struct row {
        double kmh;
        uint32_t wait_ms;
        int plausible;
    };
    // The first entry after a long while is a gap, as is an entry after
    // more than 3000 ms.
    const row rows[] = {
        {70, 5000, 0}, {70, 1000, 0}, {70, 1000, 0}, {70, 1000, 0}, {70, 1000, 0}, {70, 1000, 1},
        {25, 1000, 1}, {30, 1000, 1}, {-1, 1000, 0}, {40, 1000, 0}, {50, 1000, 0}, {60, 1000, 0},
        {70, 1000, 0}, {80, 1000, 1}, {20, 1000, 0}, {90, 1000, 0}, {90, 1000, 0}, {90, 1000, 0},
        {90, 1000, 0}, {90, 1000, 1}, {301, 1000, 0}, {90, 3000, 0}, {90, 3001, 0}, {90, 1000, 0},
        {90, 1000, 0}, {90, 1000, 0}, {90, 1000, 0}, {90, 1000, 1},
    };
    int i = 0;
    for (const row& r : rows) {
        plat_sleep(r.wait_ms);
        EXPECT_EQ(gvm_gps_speed_window(r.kmh), r.plausible) << "entry " << i << ": " << r.kmh;
        ++i;
    }
}

TEST_F(Speed, OverspeedWarnings) {
    // A fast drive: the two speeds before the newest above 90 with a ratio
    // of 1.6 warn at once, then not again within 60 s.
    for (double kmh : {90.0, 90.0, 95.0, 93.0}) drive_at(kmh);
    EXPECT_EQ(gvm_gps_handler().last_overspeed_phrase, 0);
    drive_at(96);
    EXPECT_EQ(gvm_gps_handler().last_overspeed_phrase, GVM_GPS_PHRASE_FAR_OVERSPEED);
    EXPECT_EQ(g_played, 1);
    const uint32_t first = gvm_gps_handler().last_overspeed_ms;
    for (int s = 1; s < 60; ++s) drive_at(96);
    EXPECT_EQ(g_played, 1);
    drive_at(96);
    EXPECT_EQ(g_played, 2) << "60 s after the first";
    EXPECT_EQ(gvm_gps_handler().last_overspeed_ms - first, 60000u);
    // Slightly too fast (1.2): 162 only 180 s after the last warning.
    const uint32_t second = gvm_gps_handler().last_overspeed_ms;
    while (plat_tick_ms() - second < 179000) drive_at(72);
    EXPECT_EQ(g_played, 2);
    EXPECT_EQ(gvm_gps_handler().last_overspeed_phrase, GVM_GPS_PHRASE_FAR_OVERSPEED);
    drive_at(72);
    EXPECT_EQ(g_played, 3);
    EXPECT_EQ(gvm_gps_handler().last_overspeed_phrase, GVM_GPS_PHRASE_OVERSPEED);
    // Muted: nothing is played, but the time is remembered.
    settings_.mute = 1;
    const uint32_t third = gvm_gps_handler().last_overspeed_ms;
    for (int s = 0; s < 60; ++s) drive_at(96);
    EXPECT_EQ(g_played, 3);
    EXPECT_EQ(gvm_gps_handler().last_overspeed_ms - third, 60000u);
}

TEST_F(Speed, FirstWarningNeedsTheTwoSpeedsBefore) {
    // 1.6 times the limit, but one of the two speeds before is not above 90.
    for (double kmh : {90.0, 90.0, 95.0, 90.0, 96.0}) drive_at(kmh);
    EXPECT_EQ(g_played, 0);
    // Slightly too fast with both before above the limit: 162 at once the
    // first time.
    drive_at(65);
    EXPECT_EQ(gvm_gps_handler().last_overspeed_phrase, GVM_GPS_PHRASE_OVERSPEED);
    EXPECT_EQ(g_played, 1);
}

TEST_F(Speed, LimitOfZeroOrSwitchOffChecksNothing) {
    struct row {
        int32_t limit, on;
    };
    for (const row& r : {row{0, 1}, row{-5, 1}, row{60, 0}}) {
        gvm_gps_reset_handler();
        g_screens.limit = r.limit;
        g_screens.limit_on = r.on;
        for (int s = 0; s < 8; ++s) drive_at(150);
        EXPECT_EQ(g_played, 0) << r.limit << " " << r.on;
        EXPECT_EQ(gvm_gps_handler().last_overspeed_phrase, 0);
    }
}

TEST_F(Speed, AverageOfTenSpeeds) {
    struct row {
        double kmh;
        double average;  // after ten of them
    };
    for (const row& r : {row{50, 50}, row{55, 50}, row{70, 70}, row{250, 70}}) {
        for (int s = 0; s < 10; ++s) {
            advance_second();
            nav_.gps_fix.speed = speed_word(r.kmh);
            nav_.gps_fix.satellites = 8;
            nav_.gps_fix.flags = GVM_FIX_SOURCE_ACTIVE;
            gvm_gps_average_speed();
        }
        EXPECT_NEAR(gvm_gps_kept_average_speed(), r.average, 0.01) << r.kmh;
    }
}

}  // namespace
