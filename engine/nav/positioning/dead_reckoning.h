#pragma once
// Sensor-aided dead reckoning, within positioning: a fix source that also
// reports a gyro value and odometer pulses (fix kind 3) has the car carried
// forward from the sensors, with the GPS positions only correcting it.  The
// gyro's zero offset and scale and the odometer's metres per pulse are learnt
// while driving and published in the car state, which the shell saves and
// hands back at the next start.
#include <cstdint>

#include "engine/base/records/app_records.h"
#include "engine/nav/positioning/positioning_state.h"

// The u32 odometer calibration is metres per 1000 pulses, as an integer.
constexpr double GVM_LOC_ODOMETER_SCALE = 0.001;  // calibration -> metres per pulse

// 1 when a dead-reckoned point was added to its history, else 0.  Runs the
// three calibrations first.
int32_t gvm_loc_sensor_step(gvm_app_context* ctx, gvm_gps_fix* fix);
void gvm_loc_calibrate_gyro_scale(gvm_app_context* ctx, const gvm_gps_fix* fix);
void gvm_loc_sample_odometer(gvm_app_context* ctx, const gvm_gps_fix* fix);
void gvm_loc_calibrate_gyro_zero(gvm_app_context* ctx, const gvm_gps_fix* fix);
// The calibration the sample ring gives, or the old one.
uint32_t gvm_loc_odometer_from_samples(gvm_app_context* ctx);
// Degrees turned since the last sample (gyro x 0.01 - zero offset); 0 before
// the first sample.
double gvm_loc_gyro_turn(gvm_app_context* ctx, int32_t gyro);
// Metres driven since the last sample: the mean of its pulses and these over
// the time elapsed.
double gvm_loc_odometer_distance(gvm_app_context* ctx, uint32_t time, int32_t pulses);
// turn / turn integral; the scale as it was when nothing has been integrated.
double gvm_loc_gyro_scale_of(gvm_app_context* ctx, double turn);
// Milliseconds from one time of day to a later one: a time below the earlier
// one lies after midnight.
uint32_t gvm_loc_elapsed_ms(uint32_t from, uint32_t to);

// The fix dispatch of a sensor-aided fix: 0 drop, 1 or 2 go on to matching.
int32_t gvm_loc_dispatch_sensor_fix(gvm_app_context* ctx, gvm_gps_fix* fix);
