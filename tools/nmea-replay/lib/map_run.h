#pragma once
// The replay on a map: the map data set opened over a buffer of its own,
// positioning with the map matcher over it, one CSV line per fix and a
// summary with the share of fixes on their true link (when the true
// positions are known), the time per fix and the matcher's limits.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/base/records/types.h"
#include "engine/nav/positioning/map_matcher.h"
#include "tools/nmea-replay/lib/position_run.h"
#include "tools/nmea-replay/lib/sensor_run.h"

// What one fix came to.
struct gvm_map_fix {
    int32_t hhmmss = 0;
    int32_t raw_x = 0, raw_y = 0;  // the fix as handed to positioning
    int32_t x = 0, y = 0;          // the car after it
    uint32_t parcel = 0;
    int16_t link = -1;
    uint32_t state = 0, quality = 0;
    double us = 0;                   // microseconds in the per-fix entry
    int8_t right = -1;               // on a true link: 1 yes, 0 no, -1 not known
    int32_t true_x = 0, true_y = 0;  // the true position, when right is known
    int8_t on_road = -1;             // on the true road (see gvm_map_run::summary): 1, 0, -1 not known
    bool outside_box = false;        // a position outside the fix handler's acceptance box
};

struct gvm_map_summary {
    uint32_t fixes = 0;
    uint32_t judged = 0;
    uint32_t right = 0;
    uint32_t on_road = 0;      // fixes whose car lies on the true road
    uint32_t longest_off = 0;  // the longest run of judged fixes off it
    uint32_t outside_box = 0;  // fixes whose position the fix handler would drop (outside its box)
    double mean_us = 0, p99_us = 0;
    gvm_loc_match_stats stats{};
};

// Whether a link is a true link of a position: the link under it, or any
// link of a junction within 10 m.
bool gvm_map_on_true_link(int32_t x, int32_t y, uint32_t parcel, int16_t link);

class gvm_map_run {
  public:
    // Opens the map data set in dir (result() tells how it went).
    gvm_map_run(const std::string& dir, int32_t convert_mode);
    ~gvm_map_run();
    gvm_map_run(const gvm_map_run&) = delete;
    gvm_map_run& operator=(const gvm_map_run&) = delete;
    int32_t result() const { return result_; }

    void print_header(std::FILE* out) const;
    // Treats one fix; truth is its true position or null.  Prints its CSV line.
    void on_fix(const gvm_gps_fix& fix, const gvm_point* truth, std::FILE* out);
    // The summary; it also marks each judged fix on the true road or not:
    // the car within 5 m of the true track from 5 s before the fix to 5 s
    // after it (a car shown a little behind on the road driven counts, one
    // on another road or held back longer does not).
    gvm_map_summary summary();
    // Prints the summary line; the summary.
    gvm_map_summary print_summary(std::FILE* out);
    const std::vector<gvm_map_fix>& fixes() const { return fixes_; }
    // After each fix's line, the road-choice list when there is one:
    //   road-choice N: NAME parcel P link L dist D; ... (the current road
    //   first, distances in map units)
    void set_road_choice(bool on) { road_choice_ = on; }
    // A sensor-aided run: its columns follow the map's on every line.
    void set_sensor_report(gvm_sensor_report* report) { sensors_ = report; }
    const gvm_loc_state* state() const { return run_ ? run_->state() : nullptr; }
    void start_at(int32_t x, int32_t y) { run_->start_at(x, y); }
    // The roads around the fixes, the raw track and the matched path as a
    // picture; 0, or -1 with the reason in *error.
    int32_t write_png(const std::string& path, std::string* error) const;

  private:
    void print_road_choice(std::FILE* out) const;
    std::vector<uint64_t> buffer_;
    std::string folder_;
    int32_t result_ = -1;
    gvm_position_run* run_ = nullptr;
    std::vector<gvm_map_fix> fixes_;
    bool road_choice_ = false;
    gvm_sensor_report* sensors_ = nullptr;
};
