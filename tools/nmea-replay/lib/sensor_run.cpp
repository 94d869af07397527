/*
 * Measures a sensor-aided replay against the positions and sensor values that are known to be
 * true. The truth comes either straight from a built track and its fixes or from a text file read
 * line by line. The report then takes one call per fix, which writes that fix's CSV columns and
 * adds to the counters, error lists and outage results. The summary and the outcome only read what
 * those calls gathered, so they belong after the last fix. The report borrows the truth through a
 * pointer, which may be null but must otherwise outlive it.
 */
#include "tools/nmea-replay/lib/sensor_run.h"

#include <algorithm>

#include "engine/base/geometry/trigonometry.h"
#include "engine/nav/positioning/fix_track.h"
#include "engine/nav/positioning/positioning_state.h"

namespace {

const char* verdict_name(gvm_loc_verdict v) {
    switch (v) {
        case gvm_loc_verdict::accepted:
            return "accepted";
        case gvm_loc_verdict::no_position:
            return "no-position";
        case gvm_loc_verdict::satellites:
            return "satellites";
        case gvm_loc_verdict::standstill:
            return "standstill";
        case gvm_loc_verdict::slow:
            return "slow";
        case gvm_loc_verdict::step:
            return "step";
        case gvm_loc_verdict::untrusted:
            return "untrusted";
        case gvm_loc_verdict::no_kind:
            return "no-kind";
        case gvm_loc_verdict::standing:
            return "standing";
        case gvm_loc_verdict::no_step:
            return "no-step";
        case gvm_loc_verdict::dead_reckoned:
            return "dead-reckoned";
        default:
            return "-";
    }
}

// Needs a non-empty list, which the callers check. Takes a copy, so the partial sort leaves the
// caller's order alone. For an even count it gives the upper of the two middle values: 1, 2, 3, 4
// gives 3.
double median(std::vector<double> v) {
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
    return v[v.size() / 2];
}

const char* source_name(uint32_t source) {
    if (source == GVM_LOC_KIND_GPS) return "gps";
    if (source == GVM_LOC_KIND_SENSOR) return "dr";
    return "-";
}

}  // namespace

gvm_sensor_truth gvm_sensor_truth_of(const tb_track& track, const std::vector<tb_fix>& fixes) {
    gvm_sensor_truth t;
    t.sensors = true;
    t.gyro_bias = track.gyro_bias;
    t.gyro_scale_error = track.gyro_scale_error;
    t.gyro_noise = track.gyro_noise;
    t.metres_per_pulse = track.metres_per_pulse;
    t.outages = track.outages;
    for (const tb_fix& f : fixes) {
        t.positions[f.utc_hhmmss] = {f.true_x, f.true_y};
        t.hhmmss_of[f.second] = f.utc_hhmmss;
    }
    return t;
}

// Adds to what the truth already holds instead of clearing it, so pass a fresh one. Lines that
// match none of the three patterns are skipped, and false means only that the file did not open.
bool gvm_read_sensor_truth(const std::string& path, gvm_sensor_truth* truth) {
    std::FILE* in = std::fopen(path.c_str(), "rb");
    if (!in) return false;
    char line[256];
    while (std::fgets(line, sizeof line, in)) {
        double b = 0, e = 0, n = 0, m = 0;
        int at = 0, seconds = 0;
        long second = 0, hhmmss = 0, x = 0, y = 0;
        // The sensor values count as known only when all four parse; a partial line changes
        // nothing.
        if (std::sscanf(line, "# sensors gyro-bias %lf gyro-scale-error %lf gyro-noise %lf metres-per-pulse %lf", &b,
                        &e, &n, &m) == 4) {
            truth->sensors = true;
            truth->gyro_bias = b;
            truth->gyro_scale_error = e;
            truth->gyro_noise = n;
            truth->metres_per_pulse = m;
        } else if (std::sscanf(line, "# outage %d %d", &at, &seconds) == 2) {
            truth->outages.push_back({at, seconds, 0});
        } else if (std::sscanf(line, "%ld %ld %ld %ld", &second, &hhmmss, &x, &y) == 4) {
            truth->positions[static_cast<int32_t>(hhmmss)] = {static_cast<int32_t>(x), static_cast<int32_t>(y)};
            truth->hhmmss_of[static_cast<int32_t>(second)] = static_cast<int32_t>(hhmmss);
        }
    }
    std::fclose(in);
    return true;
}

void gvm_sensor_report::on_fix(const gvm_loc_state* st, const gvm_car_state& car, int32_t hhmmss, std::FILE* out) {
    ++fixes_;
    // Every path through this method must write six commas, one per column, or the CSV line
    // shifts.
    if (!st) {
        std::fprintf(out, ",-,-,,,,");
        return;
    }
    if (st->fix_kind == GVM_LOC_KIND_SENSOR) ++sensor_kind_;
    const auto verdict = static_cast<gvm_loc_verdict>(st->verdict);
    if (verdict == gvm_loc_verdict::no_kind) ++no_kind_;
    // Slot 2 is the sensor source, 1 is GPS, and 0 takes everything else.
    by_source_[st->source == GVM_LOC_KIND_SENSOR ? 2 : st->source == GVM_LOC_KIND_GPS ? 1 : 0] += 1;
    std::fprintf(out, ",%s,%s", source_name(st->source), verdict_name(verdict));
    const bool has_dr = st->dr_seq >= 0;
    const gvm_point dr = has_dr ? gvm_loc_dr_point(*st, st->dr_seq) : gvm_point{};
    if (has_dr)
        std::fprintf(out, ",%d,%d", dr.x, dr.y);
    else
        std::fprintf(out, ",,");
    const auto t = truth_ ? truth_->positions.find(hhmmss) : std::map<int32_t, gvm_point>::const_iterator{};
    // The null test comes first because the iterator made without a truth must not be compared
    // with the map's end.
    if (!truth_ || t == truth_->positions.end()) {
        std::fprintf(out, ",,");
        return;
    }
    const double car_error = gvm_geo_distance_double(car.x, car.y, t->second.x, t->second.y);
    // A distance cannot be negative, so -1 marks a fix without a dead-reckoned point; it reaches
    // the outage results but not the median list.
    const double dr_error = has_dr ? gvm_geo_distance_double(dr.x, dr.y, t->second.x, t->second.y) : -1;
    car_errors_.push_back(car_error);
    std::fprintf(out, ",%.1f,", car_error);
    if (has_dr) {
        dr_errors_.push_back(dr_error);
        std::fprintf(out, "%.1f", dr_error);
    }
    for (const tb_span& o : truth_->outages) {
        // The last second of an outage is at + seconds - 1: one from second 100 lasting 30 s is
        // judged at the fix of second 129.
        const auto end = truth_->hhmmss_of.find(o.at + o.seconds - 1);
        if (end != truth_->hhmmss_of.end() && end->second == hhmmss)
            outage_results_.push_back({o.at, o.seconds, dr_error, car_error});
    }
}

void gvm_sensor_report::print_summary(const gvm_loc_state* st, std::FILE* out) const {
    std::fprintf(out, "fixes %u sensor-aided %u source gps %u dead-reckoning %u none %u; no-kind %u", fixes_,
                 sensor_kind_, by_source_[1], by_source_[2], by_source_[0], no_kind_);
    if (!car_errors_.empty()) std::fprintf(out, "; median error car %.1f m", median(car_errors_));
    // Dead-reckoning errors are only stored together with a car error, so this text follows the
    // car's median.
    if (!dr_errors_.empty()) std::fprintf(out, " dead-reckoning %.1f m", median(dr_errors_));
    std::fprintf(out, "\n");
    if (!st) return;
    const double zero = st->limits.gyro_zero, scale = st->limits.gyro_scale;
    const double odometer = st->odometer_calibration;
    std::fprintf(out, "gyro zero %.3f deg/s", zero);
    if (truth_ && truth_->sensors) std::fprintf(out, " (true %.3f)", truth_->gyro_bias);
    std::fprintf(out, " scale %.3f", scale);
    // The learnt scale corrects the gyro's error, so the true one is the reciprocal: an error of 2
    // percent gives 1 / 1.02, printed as 0.980.
    if (truth_ && truth_->sensors) std::fprintf(out, " (true %.3f)", 1.0 / (1.0 + truth_->gyro_scale_error / 100.0));
    std::fprintf(out, " odometer %.0f", odometer);
    if (truth_ && truth_->sensors) std::fprintf(out, " (true %.0f)", truth_->metres_per_pulse * 1000.0);
    std::fprintf(out, " m per 1000 pulses\n");
    for (const gvm_outage_result& r : outage_results_) {
        std::fprintf(out, "outage %d s at %d s: dead-reckoning error ", r.seconds, r.at);
        if (r.dr_error >= 0)
            std::fprintf(out, "%.1f m", r.dr_error);
        else
            std::fprintf(out, "- (no dead-reckoned point)");
        std::fprintf(out, ", car error %.1f m\n", r.car_error);
    }
}

// Without a state the calibrations stay at zero while the counts and outages are still filled in.
gvm_sensor_outcome gvm_sensor_report::outcome(const gvm_loc_state* st) const {
    gvm_sensor_outcome o;
    o.fixes = fixes_;
    o.sensor_kind = sensor_kind_;
    o.no_kind = no_kind_;
    o.dead_reckoned = by_source_[2];
    o.outages = outage_results_;
    if (st) {
        o.gyro_zero = st->limits.gyro_zero;
        o.gyro_scale = st->limits.gyro_scale;
        o.odometer = st->odometer_calibration;
    }
    return o;
}
