#pragma once
// Positioning over an application context of its own (no map: the matcher
// shows the accepted position), with fixes made to measure.
#include <gtest/gtest.h>

#include <vector>

#include "engine/base/app_context.h"
#include "engine/base/records/app_records.h"
#include "engine/nav/positioning/fix_track.h"
#include "engine/nav/positioning/positioning.h"
#include "engine/nav/positioning/positioning_state.h"

class Positioning : public ::testing::Test {
  protected:
    void SetUp() override {
        block_.assign(GVM_LOC_STATE_SIZE / 8 + 1, 0);
        view_.assign(64, 0);
        ctx_.positioning_state = block_.data();
        ctx_.view_state = view_.data();
        ctx_.nav = &nav_;
        ctx_.car = &nav_.car;
        ctx_.start_x = k_x0;
        ctx_.start_y = k_y0;
        gvm_sys_set_app_context(&ctx_);
        ASSERT_EQ(gvm_loc_init(&ctx_), 0);
    }
    void TearDown() override {
        gvm_sys_set_app_context(nullptr);
        gvm_loc_set_date_source(nullptr);
    }
    gvm_loc_state& st() { return *gvm_loc_state_of(&ctx_); }

    // A GPS fix with its speed in metres per hour, course clockwise from north.
    static gvm_gps_fix fix(int32_t x, int32_t y, int32_t hhmmss, uint32_t speed = 36000, uint16_t course = 90,
                           int16_t satellites = 8) {
        gvm_gps_fix f{};
        f.x = x;
        f.y = y;
        f.utc_hhmmss = hhmmss;
        f.speed = speed;
        f.course = course;
        f.satellites = satellites;
        f.flags = GVM_FIX_SOURCE_ACTIVE | GVM_FIX_SENSOR_SPEED;
        return f;
    }
    // Treats a copy; the verdict.
    gvm_loc_verdict treat(gvm_gps_fix f) {
        gvm_loc_treat_signal(&f);
        return gvm_loc_last_verdict(&ctx_);
    }
    // Seconds after 12:00:00 as hhmmss.
    static int32_t at(int32_t seconds) {
        const int32_t s = 12 * 3600 + seconds;
        return s / 3600 * 10000 + s / 60 % 60 * 100 + s % 60;
    }

    static constexpr int32_t k_x0 = 419000000, k_y0 = 143000000;
    std::vector<uint64_t> block_;
    std::vector<uint8_t> view_;
    gvm_nav_state nav_{};
    gvm_app_context ctx_{};
};
