// Sensor-aided dead reckoning: the three calibrations as tables of fixes,
// the sensor step's limits, the fix dispatch calibrated and not, a drive
// across midnight.  (The state block is packed: its doubles are copied
// before a check takes them by reference.)
#include <cmath>

#include "engine/base/geometry/trigonometry.h"
#include "engine/nav/positioning/dead_reckoning.h"
#include "engine/nav/positioning/geometry.h"
#include "positioning_fixture.h"

namespace {
using V = gvm_loc_verdict;

constexpr uint32_t k_flags = GVM_FIX_SOURCE_ACTIVE | GVM_FIX_SENSOR_SPEED | GVM_FIX_SENSOR_AIDED;

gvm_gps_fix sensor_fix(int32_t x, int32_t y, int32_t hhmmss, uint32_t speed, int32_t gyro, int32_t pulses,
                       uint16_t course = 90) {
    gvm_gps_fix f{};
    f.x = x;
    f.y = y;
    f.utc_hhmmss = hhmmss;
    f.speed = speed;
    f.course = course;
    f.satellites = 8;
    f.gyro = gyro;
    f.pulses = pulses;
    f.flags = k_flags;
    return f;
}

// hhmmss of a second of the day.
int32_t clock(int32_t s) {
    s %= 86400;
    return s / 3600 * 10000 + s / 60 % 60 * 100 + s % 60;
}

}  // namespace

class DeadReckoning : public Positioning {
  protected:
    void SetUp() override {
        Positioning::SetUp();
        gvm_geo_units_per_meter(k_x0, k_y0, &ux_, &uy_);
    }
    // Restarts positioning with an odometer calibration (metres per 1000 pulses).
    void restart_calibrated(uint32_t calibration) {
        ctx_.start_calibration = calibration;
        ASSERT_EQ(gvm_loc_init(&ctx_), 0);
    }
    // A fix treated through the per-fix entry; the verdict.
    V treat_sensor(gvm_gps_fix f) {
        gvm_loc_treat_signal(&f);
        return gvm_loc_last_verdict(&ctx_);
    }
    // East at 16 m a second (40 pulses of 0.4 m), the sensors agreeing with
    // the positions; `seconds` fixes from second `from` of the day.
    void drive_east(int32_t from, int32_t seconds) {
        for (int32_t s = 0; s < seconds; ++s) {
            treat_sensor(sensor_fix(x_, k_y0, clock(from + s), 57600, 0, 40));
            x_ += 16 * ux_;
        }
    }
    int32_t ux_ = 1, uy_ = 1;
    int32_t x_ = k_x0;
};

// The zero offset: the mean of ten or more samples at standstill, taken when
// the car moves off; the first measurement replaces, later ones average in.
TEST_F(DeadReckoning, GyroZeroFromStandstill) {
    struct row {
        const char* what;
        int32_t samples, gyro;
        double zero;
        uint8_t first_zero;
    };
    const row rows[] = {
        {"nine samples change nothing", 9, 50, 0.0, 1}, {"ten set the first offset", 10, 50, 0.5, 0},
        {"later ones average in", 12, 30, 0.4, 0},      {"nine again change nothing", 9, -200, 0.4, 0},
        {"a negative mean", 10, -20, 0.1, 0},
    };
    for (const row& r : rows) {
        for (int32_t i = 0; i < r.samples; ++i) {
            const gvm_gps_fix standing = sensor_fix(k_x0, k_y0, at(i), 0, r.gyro, 0);
            gvm_loc_calibrate_gyro_zero(&ctx_, &standing);
        }
        EXPECT_EQ(st().gyro.stationary, 1) << r.what;
        const gvm_gps_fix moving = sensor_fix(k_x0, k_y0, at(100), 36000, 0, 10);
        gvm_loc_calibrate_gyro_zero(&ctx_, &moving);
        EXPECT_NEAR(double(st().limits.gyro_zero), r.zero, 1e-12) << r.what;
        EXPECT_EQ(st().gyro.first_zero, r.first_zero) << r.what;
        EXPECT_EQ(st().gyro.standstill_count, 0) << r.what;
        EXPECT_EQ(st().gyro.stationary, 0) << r.what;
    }
}

// The scale: the fitted segment direction turns right by the row's turn in
// three steps while the gyro, 2% high, integrates it.  Only a turn measured
// at 81 to 99 degrees sets it.
TEST_F(DeadReckoning, GyroScaleOverFittedTurns) {
    struct row {
        int32_t turn;
        bool sets;
    };
    const row rows[] = {{75, false}, {90, true}, {120, false}};
    for (const row& r : rows) {
        ASSERT_EQ(gvm_loc_init(&ctx_), 0);
        st().has_position = 1;
        st().fix_fit.first = 0;
        st().limits.gyro_zero = 0.1;
        const double scale_before = st().limits.gyro_scale;
        const int32_t per_step = r.turn / 3;
        // The first fix starts the turn integral on the straight.
        for (int32_t k = 0; k <= 3; ++k) {
            st().fix_fit.direction = 180 - per_step * k;
            const double turned = k == 0 ? 0.0 : per_step * 1.02;
            const auto gyro = static_cast<int32_t>(std::lround((turned + 0.1) * 100));
            const gvm_gps_fix f = sensor_fix(k_x0, k_y0, at(k), 36000, gyro, 20);
            gvm_loc_calibrate_gyro_scale(&ctx_, &f);
        }
        EXPECT_EQ(st().gyro.scale_active, r.sets ? 0 : 1) << r.turn << ": a turn not measured goes on";
        // Straight on: the integral stops growing.
        for (int32_t k = 4; k < 8; ++k) {
            const gvm_gps_fix f = sensor_fix(k_x0, k_y0, at(k), 36000, 10, 20);
            gvm_loc_calibrate_gyro_scale(&ctx_, &f);
        }
        if (r.sets) {
            EXPECT_NEAR(double(st().limits.gyro_scale), 1 / 1.02, 0.002) << r.turn;
        } else {
            EXPECT_EQ(double(st().limits.gyro_scale), scale_before) << r.turn;
        }
    }
}

TEST_F(DeadReckoning, GyroScaleStopsWithoutPositionPulsesOrSegment) {
    st().has_position = 1;
    st().fix_fit.first = 0;
    st().fix_fit.direction = 180;
    gvm_gps_fix f = sensor_fix(k_x0, k_y0, at(0), 36000, 3000, 20);
    gvm_loc_calibrate_gyro_scale(&ctx_, &f);
    EXPECT_EQ(st().gyro.scale_active, 1);
    EXPECT_DOUBLE_EQ(double(st().gyro.turn_integral), -30.0);
    f.pulses = 0;
    gvm_loc_calibrate_gyro_scale(&ctx_, &f);
    EXPECT_EQ(st().gyro.scale_active, 0) << "standing";
    EXPECT_EQ(double(st().gyro.turn_integral), 0.0);

    // A gyro that reads exactly its zero offset integrates nothing: the
    // segments' turn from 10 to 280 degrees (90 across east) sets no scale
    // (no division by nothing).
    st().limits.gyro_zero = 0.3;
    st().limits.gyro_scale = 1.25;
    f.pulses = 20;
    for (int32_t k = 0; k <= 3; ++k) {
        st().fix_fit.direction = (370 - 30 * k) % 360;
        f.gyro = 30;
        gvm_loc_calibrate_gyro_scale(&ctx_, &f);
    }
    EXPECT_EQ(double(st().limits.gyro_scale), 1.25);
    EXPECT_EQ(st().gyro.scale_active, 1);
    ctx_.car->gyro_scale = 0;
    gvm_loc_publish(&ctx_);
    EXPECT_EQ(ctx_.car->gyro_scale, 125);
}

// Odometer samples along one segment direction at 30001 to 149999 metres an
// hour; a run of 100 calibrates once, a run that ends with ten or more too.
TEST_F(DeadReckoning, OdometerSamplingBySpeed) {
    st().units_per_meter_x = ux_;
    st().units_per_meter_y = uy_;
    st().has_position = 1;
    struct row {
        uint32_t speed;
        uint32_t sampled;
    };
    const row rows[] = {{29000, 0}, {30000, 0}, {30001, 1}, {149999, 1}, {150000, 0}};
    for (const row& r : rows) {
        st().odometer_count = 0;
        const gvm_gps_fix f = sensor_fix(k_x0, k_y0, at(0), r.speed, 0, 40);
        gvm_loc_sample_odometer(&ctx_, &f);
        EXPECT_EQ(st().odometer_count, r.sampled) << r.speed;
    }

    // 100 samples at 60 km/h, 16 m and 40 pulses a second: 0.4 m a pulse.
    st().odometer_count = 0;
    int32_t x = k_x0;
    for (int32_t s = 0; s < 100; ++s) {
        EXPECT_EQ(st().odometer_calibration, 0u) << "not before the hundredth sample";
        const gvm_gps_fix f = sensor_fix(x, k_y0, at(s), 60000, 0, 40);
        st().time_stamp = (43200 + s) * 1000;
        gvm_loc_sample_odometer(&ctx_, &f);
        x += 16 * ux_;
    }
    EXPECT_EQ(st().odometer_calibration, 400u);
    EXPECT_EQ(st().odometer_count, 0u) << "the run starts again";

    // A run of 12 samples at 0.5 m a pulse ends with a slow fix: averaged in.
    for (int32_t s = 0; s < 12; ++s) {
        const gvm_gps_fix f = sensor_fix(x, k_y0, at(200 + s), 60000, 0, 32);
        st().time_stamp = (43400 + s) * 1000;
        gvm_loc_sample_odometer(&ctx_, &f);
        x += 16 * ux_;
    }
    EXPECT_EQ(st().odometer_calibration, 400u);
    const gvm_gps_fix slow = sensor_fix(x, k_y0, at(212), 20000, 0, 10);
    gvm_loc_sample_odometer(&ctx_, &slow);
    EXPECT_EQ(st().odometer_calibration, 450u) << "(500 + 400) / 2";
    EXPECT_EQ(st().odometer_count, 0u);

    // A run goes on while the fitted direction stays within 10 degrees of
    // where it began; past that a new run starts there.
    const gvm_gps_fix f = sensor_fix(x, k_y0, at(213), 60000, 0, 40);
    gvm_loc_sample_odometer(&ctx_, &f);
    EXPECT_EQ(st().odometer_count, 1u);
    st().fix_fit.direction = 350;
    gvm_loc_sample_odometer(&ctx_, &f);
    EXPECT_EQ(st().odometer_count, 2u) << "10 degrees across east";
    st().fix_fit.direction = 11;
    gvm_loc_sample_odometer(&ctx_, &f);
    EXPECT_EQ(st().odometer_count, 0u) << "11 degrees";
    EXPECT_EQ(st().odometer_direction, 11);
    gvm_loc_sample_odometer(&ctx_, &f);
    EXPECT_EQ(st().odometer_count, 1u);
    st().fix_fit.direction = 101;
    gvm_loc_sample_odometer(&ctx_, &f);
    EXPECT_EQ(st().odometer_count, 0u);
    EXPECT_EQ(st().odometer_direction, 101);
}

// The calibration from a sample ring: too few samples, too short a run, no
// pulses or no time between samples keep the old value.
TEST_F(DeadReckoning, OdometerFromSamplesKeepsTheOldValueWhenItCannotMeasure) {
    st().units_per_meter_x = ux_;
    st().units_per_meter_y = uy_;
    st().odometer_calibration = 777;
    struct row {
        const char* what;
        uint32_t count;
        int32_t metres, pulses, ms;
        uint32_t expected;
    };
    const row rows[] = {
        {"seven samples", 7, 30, 60, 1000, 777},
        {"eight samples", 8, 30, 60, 1000, (500 + 777) / 2},
        {"under 150 m", 10, 16, 40, 1000, 777},
        {"no pulses", 20, 16, 0, 1000, 777},
        {"time that does not advance", 20, 16, 40, 0, 777},
        {"negative pulses", 20, 16, -40, 1000, 777},
    };
    for (const row& r : rows) {
        st().odometer_count = r.count;
        for (uint32_t i = 0; i < r.count; ++i)
            st().odometer[i] = {
                k_x0 + static_cast<int32_t>(i) * r.metres * ux_, k_y0, 40000000 + i * r.ms, r.pulses, 0, 60000};
        EXPECT_EQ(gvm_loc_odometer_from_samples(&ctx_), r.expected) << r.what;
    }
    // A calibration past the u32 range keeps the old value.
    st().odometer_calibration = 0;
    st().odometer_count = 10;
    for (uint32_t i = 0; i < 10; ++i) st().odometer[i] = {k_x0 + static_cast<int32_t>(i) * 100000, k_y0, i, 0, 0, 0};
    st().odometer[1].pulses = 1;
    EXPECT_EQ(gvm_loc_odometer_from_samples(&ctx_), 0u);
}

TEST_F(DeadReckoning, WithoutCalibrationTheSensorsNeverMoveTheCar) {
    int32_t x = k_x0;
    for (int32_t s = 0; s < 30; ++s) {
        gvm_gps_fix f = sensor_fix(x, k_y0, at(s), 57600, 0, 40);
        gvm_loc_treat_signal(&f);
        EXPECT_EQ(st().dr_seq, -1) << s;
        x += 16 * ux_;
    }
    EXPECT_EQ(st().fix_kind, GVM_LOC_KIND_SENSOR);
    EXPECT_EQ(st().source, GVM_LOC_KIND_GPS);
    EXPECT_EQ(st().calibrated, 0u);
    EXPECT_EQ(st().limits.heading_tolerance, 60);
    EXPECT_EQ(st().limits.heading_change_limit, 45);
    EXPECT_EQ(nav_.car.x, st().good_x) << "the car follows the trusted fixes";
    EXPECT_EQ(st().good_x, gvm_loc_fix_point(st(), st().fix_seq).x);
    EXPECT_NEAR(static_cast<double>(st().good_x), x - 16 * ux_, 1);
    // A fix the history does not trust yet still goes on to matching.
    gvm_gps_fix sharp = sensor_fix(x, k_y0 + 300 * uy_, at(30), 57600, 0, 40);
    const int32_t good_before = st().good_x;
    EXPECT_EQ(gvm_loc_dispatch_fix(&ctx_, &sharp), 2);
    EXPECT_EQ(st().good_x, good_before);
}

// The pulse limits of the sensor step at 0.4 m a pulse: 2500 pulses a
// second, 3000 m a second.
TEST_F(DeadReckoning, SensorStepRefusesImpossiblePulseCounts) {
    restart_calibrated(400);
    st().units_per_meter_x = ux_;
    st().units_per_meter_y = uy_;
    st().time_stamp = 43200000;
    st().has_position = 1;
    gvm_gps_fix f = sensor_fix(k_x0, k_y0, at(0), 57600, 0, 2501);
    st().odometer_count = 5;
    EXPECT_EQ(gvm_loc_sensor_step(&ctx_, &f), 0);
    EXPECT_EQ(f.pulses, -1) << "the first count past the rate limit";
    EXPECT_EQ(st().odometer_count, 0u);
    EXPECT_EQ(st().dr_seq, -1);
    f.pulses = 2500;
    EXPECT_EQ(gvm_loc_sensor_step(&ctx_, &f), 1);
    EXPECT_EQ(st().dr_seq, 0);
    EXPECT_EQ(gvm_loc_dr_point(st(), 0).x, k_x0) << "the first point is the fix's";

    struct row {
        const char* what;
        int32_t previous, pulses;
        int32_t stepped;
        double metres;
    };
    const row rows[] = {
        {"a rise of 2500 pulses", 100, 2600, 1, (100 + 2600) * 0.5 * 0.4},
        {"a rise of 2501", 100, 2601, 0, 0},
        {"7500 on average: 3000 m", 6500, 8500, 1, 3000},
        {"7501 on average", 6500, 8502, 0, 0},
    };
    for (const row& r : rows) {
        gvm_loc_record_sample(&ctx_, k_x0, k_y0, 43200000, r.previous, 0);
        st().time_stamp = 43201000;
        f.pulses = r.pulses;
        EXPECT_EQ(gvm_loc_sensor_step(&ctx_, &f), r.stepped) << r.what;
        if (r.stepped) {
            EXPECT_EQ(f.pulses, r.pulses) << r.what;
            EXPECT_NEAR(double(st().dr_step), r.metres, 1e-9) << r.what;
            EXPECT_NEAR(gvm_loc_dr_point(st(), st().dr_seq).x, k_x0 + r.metres * ux_, 1) << r.what;
        } else {
            EXPECT_EQ(f.pulses, r.previous) << r.what << ": the previous count written back";
        }
    }
}

// Calibrated: the car is carried by dead reckoning; trusted fixes correct its
// position only past 1000 map units on an axis and its heading only past 30
// degrees.
TEST_F(DeadReckoning, CalibratedDispatchCorrectsOnlyLargeErrors) {
    restart_calibrated(400);
    drive_east(43200, 10);
    EXPECT_EQ(st().source, GVM_LOC_KIND_SENSOR);
    EXPECT_EQ(st().limits.heading_tolerance, 45);
    EXPECT_EQ(st().limits.heading_change_limit, 15);
    EXPECT_EQ(gvm_loc_last_verdict(&ctx_), V::accepted);
    const gvm_point newest = gvm_loc_dr_point(st(), st().dr_seq);
    EXPECT_EQ(st().good_x, newest.x);
    EXPECT_EQ(nav_.car.x, newest.x);
    EXPECT_NEAR(newest.x, x_ - 16 * ux_, 2) << "the sensors agree with the fixes";

    struct row {
        const char* what;
        int32_t fix_ahead;     // map units the fix lies ahead of the dead-reckoned point
        double heading_error;  // degrees added to the dead-reckoning heading before the fix
        bool moved, turned;
    };
    const row rows[] = {
        {"999 units off", 999, 0, false, false},
        {"1001 units off", 1001, 0, true, false},
        {"heading 29 off", 0, 29, false, false},
        {"heading 31 off", 0, 31, false, true},
        {"heading 31 off the other way", 0, -31, false, true},
    };
    int32_t s = 43210;
    for (const row& r : rows) {
        drive_east(s, 5);
        s += 5;
        st().dr_heading = gvm_loc_normalize_angle_double(st().dr_heading + r.heading_error);
        const double heading = st().dr_heading;
        const int16_t dr_seq = st().dr_seq;
        // Where dead reckoning will put the car for this fix.
        const double rad = heading / GVM_LOC_DEGREES_PER_RADIAN;
        const int32_t dr_x = gvm_loc_round(st().sample.x + ux_ * std::cos(rad) * 16);
        const int32_t fix_x = dr_x + r.fix_ahead;
        EXPECT_EQ(treat_sensor(sensor_fix(fix_x, k_y0, clock(s++), 57600, 0, 40)), V::accepted) << r.what;
        x_ = fix_x + 16 * ux_;
        EXPECT_EQ(st().good_x, dr_x) << r.what << ": the car goes where dead reckoning puts it";
        EXPECT_EQ(st().sample.x, r.moved ? fix_x : dr_x) << r.what;
        EXPECT_EQ(st().dr_seq, r.moved ? -1 : dr_seq + 1) << r.what;
        EXPECT_NEAR(double(st().dr_heading), r.turned ? st().fix_fit.direction : heading, 1e-9) << r.what;
        st().dr_heading = 0;
    }

    // Untrusted fixes correct nothing: a jump of 4000 units a second.
    drive_east(s, 5);
    s += 5;
    const gvm_point before = gvm_loc_dr_point(st(), st().dr_seq);
    EXPECT_EQ(treat_sensor(sensor_fix(before.x + 4000, k_y0, clock(s++), 57600, 0, 40)), V::dead_reckoned);
    EXPECT_EQ(st().source, GVM_LOC_KIND_SENSOR);
    EXPECT_NEAR(st().good_x, before.x + ux_ * double(st().dr_step), 1);
    EXPECT_EQ(st().sample.x, st().good_x);

    // Without GPS the sensors carry the car on.
    gvm_gps_fix outage = sensor_fix(0, 0, clock(s++), 57600, 0, 40);
    outage.flags |= GVM_FIX_NO_POSITION;
    const int32_t good = st().good_x;
    EXPECT_EQ(treat_sensor(outage), V::dead_reckoned);
    EXPECT_NEAR(st().good_x, good + ux_ * double(st().dr_step), 1) << "the odometer learnt from the fixes so far";
    EXPECT_GT(double(st().dr_step), 15.0);
    EXPECT_EQ(nav_.car.x, st().good_x);

    // Standing: the sample stays where the car is, with no pulses.
    EXPECT_EQ(treat_sensor(sensor_fix(x_, k_y0, clock(s++), 0, 0, 0)), V::standing);
    EXPECT_EQ(st().sample.x, st().good_x);
    EXPECT_EQ(st().sample.pulses, 0);
}

// A drive across midnight steps as any other second; a repeated time stamp
// makes no step.
TEST_F(DeadReckoning, MidnightIsOneSecondLikeAnyOther) {
    restart_calibrated(400);
    drive_east(86340, 120);  // 23:59:00 to 00:00:59
    EXPECT_EQ(st().time_stamp, 59000u);
    const gvm_point newest = gvm_loc_dr_point(st(), st().dr_seq);
    EXPECT_NEAR(newest.x, x_ - 16 * ux_, 2) << "no step of a day's driving";
    EXPECT_NEAR(double(st().dr_step), 16.0, 1e-9);
    EXPECT_EQ(st().odometer_calibration, 400u) << "the samples across midnight calibrate as they should";
    // The same second again.
    const int16_t seq = st().dr_seq;
    EXPECT_EQ(treat_sensor(sensor_fix(x_, k_y0, clock(86400 + 59), 57600, 0, 40)), V::no_step);
    EXPECT_EQ(st().dr_seq, seq);
    EXPECT_EQ(gvm_loc_elapsed_ms(86399000, 0), 1000u);
    EXPECT_EQ(gvm_loc_elapsed_ms(5000, 5000), 0u);
}

// What the car state publishes is what the next start restores.
TEST_F(DeadReckoning, PublishedCalibrationsRestoreAtStart) {
    restart_calibrated(412);
    st().limits.gyro_zero = 0.4987;
    st().limits.gyro_scale = 0.981;
    gvm_loc_publish(&ctx_);
    EXPECT_EQ(nav_.car.odometer_calibration, 412u);
    EXPECT_EQ(nav_.car.gyro_zero, 49);
    EXPECT_EQ(nav_.car.gyro_scale, 98);
    ASSERT_EQ(gvm_loc_init(&ctx_), 0);
    EXPECT_DOUBLE_EQ(double(st().limits.gyro_zero), 0.49);
    EXPECT_DOUBLE_EQ(double(st().limits.gyro_scale), 0.98);
    EXPECT_EQ(st().calibrated, 1u);
    EXPECT_EQ(st().gyro.first_zero, 0) << "a calibrated start averages its next offset in";
    // Values past the field's range are held at its ends.
    st().limits.gyro_zero = 1e30;
    st().limits.gyro_scale = -1e30;
    gvm_loc_publish(&ctx_);
    EXPECT_EQ(nav_.car.gyro_zero, INT32_MAX);
    EXPECT_EQ(nav_.car.gyro_scale, INT32_MIN);
}
