#pragma once
// The replay of a sensor-aided source: per fix the position source, the
// verdict, the newest dead-reckoned point and, with the true positions, the
// errors of the car and of that point; at the end the calibrations learnt
// beside the sensors' true values and the errors at the end of each outage.
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "engine/base/records/app_records.h"
#include "engine/base/records/types.h"
#include "tools/trackbuild/lib/track_builder.h"

struct gvm_loc_state;

// What the track builder knew: the true positions (also during outages),
// the sensors' true values and the outages.
struct gvm_sensor_truth {
    bool sensors = false;  // the sensor values below are known
    double gyro_bias = 0, gyro_scale_error = 0, gyro_noise = 0, metres_per_pulse = 0;
    std::vector<tb_span> outages;
    std::map<int32_t, gvm_point> positions;  // by hhmmss
    std::map<int32_t, int32_t> hhmmss_of;    // by second of the drive
};

gvm_sensor_truth gvm_sensor_truth_of(const tb_track& track, const std::vector<tb_fix>& fixes);
// Reads a truth file of the track builder; false when it cannot be read.
bool gvm_read_sensor_truth(const std::string& path, gvm_sensor_truth* truth);

// The outcome at the end of an outage.
struct gvm_outage_result {
    int32_t at = 0, seconds = 0;
    double dr_error = -1, car_error = -1;  // metres; -1 not known
};

// What a sensor-aided replay came to.
struct gvm_sensor_outcome {
    uint32_t fixes = 0, sensor_kind = 0, no_kind = 0, dead_reckoned = 0;
    double gyro_zero = 0, gyro_scale = 0;
    uint32_t odometer = 0;
    std::vector<gvm_outage_result> outages;
};

class gvm_sensor_report {
  public:
    explicit gvm_sensor_report(const gvm_sensor_truth* truth) : truth_(truth) {}
    // The columns this report adds to a CSV line.
    static const char* columns() { return "source,verdict,dr_x,dr_y,err_m,dr_err_m"; }
    // Prints ",source,verdict,dr_x,dr_y,err_m,dr_err_m" for the fix just treated.
    void on_fix(const gvm_loc_state* st, const gvm_car_state& car, int32_t hhmmss, std::FILE* out);
    // The counts, the calibrations learnt (beside the truth) and the outages.
    void print_summary(const gvm_loc_state* st, std::FILE* out) const;
    gvm_sensor_outcome outcome(const gvm_loc_state* st) const;

  private:
    const gvm_sensor_truth* truth_;
    uint32_t fixes_ = 0, sensor_kind_ = 0, no_kind_ = 0;
    uint32_t by_source_[3] = {};  // none, GPS, dead reckoning
    std::vector<double> car_errors_, dr_errors_;
    std::vector<gvm_outage_result> outage_results_;
};
