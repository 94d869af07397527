#pragma once
// The position-fix handler over the demo city with its demo route planned,
// positioning and guidance running, on the headless platform's virtual
// clock.  The screens are a recorder of the hooks; fixes are written into
// the GPS fix record as the feed takes them, one second apart.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "device/customer/customer.h"
#include "device/fix/fix_handling.h"
#include "device/gps/gps_receiver.h"
#include "device/voice/voice_output.h"
#include "engine/base/app_context.h"
#include "engine/base/geometry/trigonometry.h"
#include "engine/base/records/app_records.h"
#include "engine/base/records/host_transform.h"
#include "engine/mapdb/dataset/map_dataset.h"
#include "engine/nav/guidance.h"
#include "engine/nav/guidance/drive/sim_drive.h"
#include "engine/nav/guidance/guidance_options.h"
#include "engine/nav/guidance/guidance_state.h"
#include "engine/nav/guidance/route_ring.h"
#include "engine/nav/positioning/positioning.h"
#include "engine/nav/route/route_calculation.h"
#include "engine/nav/route/route_state.h"
#include "engine/render/view/view_state.h"
#include "platform/platform.h"
#include "tests/demo_city_folder.h"
#include "tools/mapbuild/lib/demo/demo_city.h"

namespace fix_test {

// What the handler asked of the screens.
struct screens {
    int32_t current = 650100;
    int position_screen = 1;
    int redraws_on_fix = 1;
    int track_map = 0;
    int road_choice = 0;
    int32_t limit = 0, limit_on = 0;
    int redraws = 0;
    int status_refreshes = 0;
    int reroute_prompts = 0;
    int off_track_warnings = 0;
    std::vector<std::u16string> notices;
    std::vector<uint32_t> saves;
    std::vector<std::u16string> stored;  // names of the tracks stored
    gvm_gps_track recording{};
    gvm_gps_track newest{};
    bool has_newest = false;
    std::vector<uint8_t> replan = std::vector<uint8_t>(GVM_RP_HEADER_SIZE + 0x40000);
    bool replan_present = true;
};
inline screens g_screens;

inline void on_redraw() {
    ++g_screens.redraws;
    // The main map draws the notice after its frame.
    gvm_gps_draw_reroute_notice();
}

inline gvm_gps_ui_hooks recording_hooks() {
    gvm_gps_ui_hooks h{nullptr, gvm_gps_on_fix, nullptr};
    h.current_screen = [] { return g_screens.current; };
    h.redraw_screen = on_redraw;
    h.is_position_screen = [] { return g_screens.position_screen; };
    h.redraws_on_fix = [] { return g_screens.redraws_on_fix; };
    h.track_map_in_use = [] { return g_screens.track_map; };
    h.refresh_gps_status = [] { ++g_screens.status_refreshes; };
    h.draw_reroute_notice = [](const char16_t* text) { g_screens.notices.emplace_back(text); };
    h.point_to_name = [](int32_t, int32_t, char16_t* name) {
        std::memcpy(name, u"车站路", sizeof(u"车站路"));
        return int32_t{1};
    };
    h.save_params = [](uint32_t mask) { g_screens.saves.push_back(mask); };
    h.replan_buffer = []() -> uint8_t* { return g_screens.replan_present ? g_screens.replan.data() : nullptr; };
    h.recording_track = [] { return &g_screens.recording; };
    h.newest_stored_track = []() -> const gvm_gps_track* { return g_screens.has_newest ? &g_screens.newest : nullptr; };
    h.track_save_current = [] {
        g_screens.stored.emplace_back(g_screens.recording.name);
        g_screens.newest = g_screens.recording;
        g_screens.has_newest = true;
    };
    h.track_save_current_as = [](const char16_t* name) {
        g_screens.stored.emplace_back(name);
        g_screens.newest = g_screens.recording;
        g_screens.has_newest = true;
    };
    h.check_road_choice = [] { return g_screens.road_choice; };
    h.play_reroute_prompt = [] { ++g_screens.reroute_prompts; };
    h.track_off_warning = [] { ++g_screens.off_track_warnings; };
    h.overspeed_limit = [](int32_t* limit, int32_t* on) {
        *limit = g_screens.limit;
        *on = g_screens.limit_on;
    };
    return h;
}

// The demo city written once per test program.
inline const gvm_test::demo_city_folder& the_city() {
    static const gvm_test::demo_city_folder f("fix_city_");
    return f;
}

// The fix record's speed word of a speed in km/h (read back at least as
// fast, so that whole km/h come out as given).
inline uint32_t speed_word(double kmh) { return static_cast<uint32_t>(std::ceil(kmh * 3600.0 / 1.852)); }

// A point of a drive: where the car is and how it moves.
struct drive_point {
    int32_t x, y;
    uint16_t course;  // clockwise from north
};

class FixHandling : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(the_city().written) << the_city().error;
        plat_config c;
        c.backend = "headless";
        run_dir_ = std::filesystem::temp_directory_path() / ("fix_run_" + std::to_string(::getpid()));
        std::filesystem::create_directories(run_dir_);
        std::filesystem::permissions(run_dir_, std::filesystem::perms::owner_all);
        c.data_dir = run_dir_.string();
        c.runtime_dir = run_dir_.string();
        ASSERT_EQ(plat_init(&c), 0);

        map_.assign((gvm_mdb_fixed_size() + (16u << 20)) / 8, 0);
        const std::string f = the_city().path.string();
        const gvm_mdb_context mc{reinterpret_cast<uint8_t*>(map_.data()), map_.size() * 8, f.c_str()};
        ASSERT_EQ(gvm_mdb_open(&mc), 0);
        route_.assign(GVM_RP_STATE_SIZE / 8 + 1, 0);
        guidance_.assign(GVM_RG_STATE_SIZE / 8 + 1, 0);
        positioning_.assign(gvm_loc_state_size() / 8 + 1, 0);
        view_.assign(gvm_md_state_size(), 0);
        ctx_.route_state = route_.data();
        ctx_.guidance_state = guidance_.data();
        ctx_.positioning_state = positioning_.data();
        ctx_.view_state = view_.data();
        ctx_.route_request = &request_;
        ctx_.map_data = reinterpret_cast<uint8_t*>(map_.data());
        ctx_.map_data_size = 12u << 20;
        ctx_.nav = &nav_;
        ctx_.car = &nav_.car;
        ctx_.settings = &settings_;
        ctx_.transform = &gvm_host_identity_transform;
        gvm_sys_set_app_context(&ctx_);
        ASSERT_EQ(gvm_rp_init(&ctx_), 0);
        ASSERT_EQ(gvm_rg_init(&ctx_), 0);
        const mapbuild_demo_route_points d = mapbuild_demo_route();
        ctx_.start_x = d.start.x;
        ctx_.start_y = d.start.y;
        gvm_loc_set_date_source(gvm_gps_get_date);
        ASSERT_EQ(gvm_loc_init(&ctx_), 0);
        // A kind-1 stretch of the demo route (found once per program).
        static const std::pair<gvm_point, gvm_point> stretch = kind_1_stretch(d);
        ASSERT_NE(stretch.first.x, 0);
        plan(stretch.first, stretch.second);

        g_screens = screens{};
        gvm_gps_reset_module();
        gvm_gps_reset_handler();
        gvm_gps_set_ui_hooks({});
        gvm_gps_attach_simulated(&nav_.gps_fix, &settings_.fix_status);
        // Eight satellites with signal, as the status screens count them
        // (taken with the RMC after the group), before the handler is hooked.
        feed("$GPGSV,2,1,08,01,40,083,46,02,17,308,41,03,07,344,39,04,22,228,45*");
        feed("$GPGSV,2,2,08,05,40,083,46,06,17,308,41,07,07,344,39,08,22,228,45*");
        feed("$GPGGA,120000,2232.1234,N,11402.5000,E,1,08,0.9,10,M,,M,,*");
        feed("$GPRMC,120000,A,2232.1234,N,11402.5000,E,5.2,084.4,150308,,*");
        ASSERT_EQ(gvm_gps_satellites_with_signal(), 8);
        gvm_gps_set_ui_hooks(recording_hooks());
        settings_.fix_status = GVM_GPS_STATUS_VALID;
        nav_.gps_fix = {};
        ASSERT_EQ(nav_.simulation, GVM_SIM_LIVE);
    }
    void plan(gvm_point from, gvm_point to) {
        request_ = {};
        request_.start_x = from.x;
        request_.start_y = from.y;
        request_.point_count = 1;
        request_.points[0] = {to.x, to.y};
        request_.route_option = 1;
        ASSERT_EQ(gvm_rp_calculate_route(&request_), 0);
        ASSERT_EQ(gvm_rg_restart(&ctx_), 0);
    }
    // A stretch of about 3 km of kind-1 roads on the demo route (start and
    // end nodes), so that the continuation may drive it to the end.
    std::pair<gvm_point, gvm_point> kind_1_stretch(const mapbuild_demo_route_points& d) {
        request_ = {};
        request_.start_x = d.start.x;
        request_.start_y = d.start.y;
        request_.point_count = 2;
        request_.points[0] = {d.via.x, d.via.y};
        request_.points[1] = {d.destination.x, d.destination.y};
        request_.route_option = 1;
        if (gvm_rp_calculate_route(&request_) != 0) return {};
        if (gvm_rg_restart(&ctx_) != 0) return {};
        // The simulated drive along it until 3 km of kind-1 road lie behind.
        nav_.simulation = GVM_SIM_DRIVE;
        std::pair<gvm_point, gvm_point> out{};
        if (gvm_rg_demo_start() == 0) {
            constexpr int32_t step = 20;
            int32_t metres = -1;
            for (int i = 0; i < 2000 && metres < static_cast<int32_t>(k_stretch_m); ++i) {
                int32_t band = 0;
                if (gvm_rg_demo_step(50, step, &band) != 0) break;
                const gvm_rg_ring_entry* f = gvm_rg_ring_front(&guidance().ring);
                if (!f || gvm_rg_ring_kind(*f) != 1) {
                    metres = -1;
                    continue;
                }
                if (metres < 0) out.first = {nav_.car.x, nav_.car.y};
                metres += step;
                out.second = {nav_.car.x, nav_.car.y};
            }
            if (metres < static_cast<int32_t>(k_stretch_m)) out = {};
        }
        gvm_rg_demo_stop();
        gvm_rg_demo_reset();
        nav_.simulation = GVM_SIM_LIVE;
        nav_.car = {};
        return out;
    }
    static constexpr uint32_t k_stretch_m = 3000;

    void TearDown() override {
        gvm_gps_reset_module();
        gvm_gps_reset_handler();
        gvm_loc_set_date_source(nullptr);
        gvm_rp_release(&ctx_);
        gvm_sys_set_app_context(nullptr);
        gvm_mdb_release_buffer();
        plat_shutdown();
        std::error_code ec;
        std::filesystem::remove_all(run_dir_, ec);
    }

    // One NMEA sentence (checksum appended) through the feed.
    static void feed(const std::string& body) {
        const size_t star = body.find('*');
        uint8_t sum = 0;
        for (size_t i = 1; i < star; ++i) sum ^= static_cast<uint8_t>(body[i]);
        char tail[8];
        std::snprintf(tail, sizeof tail, "%02X\r\n", sum);
        const std::string s = body + tail;
        gvm_gps_feed_nmea(s.data(), static_cast<int32_t>(s.size()));
    }

    // The next fix, one second after the last: a position (raw map units),
    // or none; then the handler.
    void fix_at(int32_t x, int32_t y, double kmh = 50, uint16_t course = 90, int16_t satellites = 8) {
        advance_second();
        gvm_gps_fix& f = nav_.gps_fix;
        f.x = x;
        f.y = y;
        f.speed = speed_word(kmh);
        f.course = course;
        f.satellites = satellites;
        f.flags = GVM_FIX_SOURCE_ACTIVE;
        settings_.fix_status = GVM_GPS_STATUS_VALID;
        gvm_gps_on_fix();
    }
    // A fix without a position (status V, the status word gone to 1).
    void lost_fix() {
        advance_second();
        gvm_gps_fix& f = nav_.gps_fix;
        f.x = f.y = 0;
        f.speed = 0;
        f.satellites = 0;
        f.flags = GVM_FIX_SOURCE_ACTIVE | GVM_FIX_NO_POSITION;
        settings_.fix_status = GVM_GPS_STATUS_NO_FIX;
        gvm_gps_on_fix();
    }
    void advance_second() {
        plat_sleep(1000);
        seconds_ += 1;
        const int32_t s = 12 * 3600 + seconds_;
        nav_.gps_fix.utc_hhmmss = s / 3600 * 10000 + s / 60 % 60 * 100 + s % 60;
    }
    // The handler's first hand-over only redraws: done here.
    void first_hand_over() {
        fix_at(request_.start_x, request_.start_y);
        ASSERT_EQ(gvm_gps_handler().fate, gvm_gps_fix_fate::first);
    }

    // The demo route driven by the simulated drive at `kmh`: one point a
    // second, guidance restarted afterwards.
    std::vector<drive_point> demo_drive(int32_t kmh = 50) {
        std::vector<drive_point> out;
        nav_.simulation = GVM_SIM_DRIVE;
        EXPECT_EQ(gvm_rg_demo_start(), 0);
        const int32_t step = static_cast<int32_t>(kmh / 3.6);
        for (int i = 0; i < 5000; ++i) {
            int32_t band = 0;
            const int r = gvm_rg_demo_step(kmh, step, &band);
            out.push_back({nav_.car.x, nav_.car.y, static_cast<uint16_t>((450 - nav_.car.heading) % 360)});
            if (r != 0) break;
        }
        gvm_rg_demo_stop();
        gvm_rg_demo_reset();
        nav_.simulation = GVM_SIM_LIVE;
        nav_.car = {};
        EXPECT_EQ(gvm_loc_init(&ctx_), 0);
        EXPECT_EQ(gvm_rg_restart(&ctx_), 0);
        return out;
    }

    gvm_rg_state& guidance() { return *gvm_rg_state_of(&ctx_); }
    const gvm_rg_ring_entry* front() { return gvm_rg_ring_front(&guidance().ring); }
    const gvm_rp_route_header& route() { return gvm_rp_state_of(&ctx_)->view.header; }

    std::filesystem::path run_dir_;
    std::vector<uint64_t> map_, route_, guidance_, positioning_;
    std::vector<uint8_t> view_;
    gvm_route_request request_{};
    gvm_nav_state nav_{};
    gvm_settings settings_{};
    gvm_app_context ctx_{};
    int32_t seconds_ = 0;
};

}  // namespace fix_test
