/*
 * Simulates a drive along a polyline, one fix a second, and prints it as NMEA sentences and as
 * truth lines. tb_parse_track fills a tb_track from the text records and tb_track_text writes one
 * back. tb_build_track needs a track with at least two points and a speed, which parsing ensures;
 * it steps the distance driven through the speed profile and records the true and the disturbed
 * values of each second in a tb_fix. The printing functions take those fixes, and the NMEA writer
 * also needs the track they were built from, for its start date, seed and heading noise. The
 * random streams are seeded from the track alone, so a drive can be repeated.
 */
#include "tools/trackbuild/lib/track_builder.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <string_view>

#include "engine/base/geometry/trigonometry.h"

namespace {

// Map coordinates count 3600000 to the degree, so a minute of arc is 60000 units and the whole
// range of -180..180 degrees fits an int32_t.
constexpr double k_units_per_degree = 3600000.0;
constexpr double k_units_per_minute = 60000.0;
constexpr double k_pi = 3.14159265358979323846;
constexpr double k_knots_per_kmh = 1.0 / 1.852;

bool fail(tb_error* error, int32_t line, std::string reason) {
    *error = {line, std::move(reason)};
    return false;
}

bool parse_start(const tb_line& l, tb_track& t, tb_error* error) {
    if (!tb_word_count(l, 3, error)) return false;
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    char tail = 0;
    const std::string date(l.words[1]), time(l.words[2]);
    // The closing %c matches only when text is left over after the last number. It would raise the
    // count from 3 to 4, so "2008-03-15x" is refused. The digit widths also keep each number small
    // enough for an int.
    if (std::sscanf(date.c_str(), "%4d-%2d-%2d%c", &y, &mo, &d, &tail) != 3 ||
        std::sscanf(time.c_str(), "%2d:%2d:%2d%c", &h, &mi, &s, &tail) != 3)
        return fail(error, l.number, "start is YYYY-MM-DD HH:MM:SS");
    if (y < 1980 || y > 2099 || mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || s > 59 || h < 0 ||
        mi < 0 || s < 0)
        return fail(error, l.number, "start date or time out of range");
    t.year = y, t.month = mo, t.day = d, t.hour = h, t.minute = mi, t.second = s;
    return true;
}

bool parse_span(const tb_line& l, std::vector<tb_span>& spans, bool with_value, double lo, double hi,
                const char* value_name, tb_error* error) {
    // A jump is "jump AT METRES" and has no length, so it takes 3 words although it carries a
    // value. The other spans take AT and SECONDS, plus a fourth word when they have a value.
    const size_t words = std::string_view(l.words[0]) == "jump" ? 3 : (with_value ? 4 : 3);
    if (!tb_word_count(l, words, error)) return false;
    // The length of 1 stays in place for a jump, which therefore moves exactly one fix.
    int64_t at = 0, seconds = 1;
    double value = 0;
    if (!tb_integer(l, 1, 0, TB_MAX_FIXES, "second", &at, error)) return false;
    if (std::string_view(l.words[0]) == "jump") {
        if (!tb_number(l, 2, lo, hi, value_name, &value, error)) return false;
    } else {
        if (!tb_integer(l, 2, 1, TB_MAX_FIXES, "seconds", &seconds, error)) return false;
        if (with_value && !tb_number(l, 3, lo, hi, value_name, &value, error)) return false;
    }
    spans.push_back({static_cast<int32_t>(at), static_cast<int32_t>(seconds), value});
    return true;
}

// Single settings overwrite, so the last of several "noise" records counts, while points, speeds
// and spans are appended and keep the order of the text. That order matters later: points form the
// polyline and speeds follow one another in time.
bool parse_line(const tb_line& l, tb_track& t, tb_error* error) {
    const std::string_view k = l.words[0];
    int64_t a = 0, b = 0;
    double v = 0, w = 0;
    if (k == "seed") {
        if (!tb_word_count(l, 2, error) || !tb_integer(l, 1, 0, UINT32_MAX, "seed", &a, error)) return false;
        t.seed = static_cast<uint32_t>(a);
    } else if (k == "start") {
        return parse_start(l, t, error);
    } else if (k == "noise" || k == "heading-noise") {
        if (!tb_word_count(l, 2, error) || !tb_number(l, 1, 0, k == "noise" ? 1000.0 : 180.0, "deviation", &v, error))
            return false;
        (k == "noise" ? t.noise : t.heading_noise) = v;
    } else if (k == "noise-time") {
        if (!tb_word_count(l, 2, error) || !tb_number(l, 1, 0, 3600.0, "seconds", &v, error)) return false;
        t.noise_time = v;
    } else if (k == "satellites") {
        if (!tb_word_count(l, 2, error) || !tb_integer(l, 1, 0, 99, "satellites", &a, error)) return false;
        t.satellites = static_cast<int32_t>(a);
    } else if (k == "point") {
        // The limits are 180 and 90 degrees in map units: 180 * 3600000 = 648000000.
        if (!tb_word_count(l, 3, error) || !tb_integer(l, 1, -648000000, 648000000, "x", &a, error) ||
            !tb_integer(l, 2, -324000000, 324000000, "y", &b, error))
            return false;
        if (t.points.size() >= 100000) return fail(error, l.number, "more than 100000 points");
        t.points.push_back({static_cast<int32_t>(a), static_cast<int32_t>(b)});
    } else if (k == "speed") {
        if (!tb_word_count(l, 3, error) || !tb_number(l, 1, 0, 400.0, "km/h", &w, error) ||
            !tb_integer(l, 2, 1, TB_MAX_FIXES, "seconds", &a, error))
            return false;
        t.speeds.push_back({w, static_cast<int32_t>(a)});
    } else if (k == "standstill") {
        return parse_span(l, t.standstills, false, 0, 0, "", error);
    } else if (k == "dropout") {
        return parse_span(l, t.dropouts, false, 0, 0, "", error);
    } else if (k == "jump") {
        return parse_span(l, t.jumps, true, -100000.0, 100000.0, "metres", error);
    } else if (k == "sats") {
        return parse_span(l, t.sats, true, 0, 99, "satellites", error);
    } else if (k == "outage") {
        return parse_span(l, t.outages, false, 0, 0, "", error);
    } else if (k == "gyro-bias") {
        if (!tb_word_count(l, 2, error) || !tb_number(l, 1, -90.0, 90.0, "degrees a second", &v, error)) return false;
        t.gyro_bias = v;
    } else if (k == "gyro-scale-error") {
        if (!tb_word_count(l, 2, error) || !tb_number(l, 1, -50.0, 50.0, "percent", &v, error)) return false;
        t.gyro_scale_error = v;
    } else if (k == "gyro-noise") {
        if (!tb_word_count(l, 2, error) || !tb_number(l, 1, 0, 90.0, "degrees", &v, error)) return false;
        t.gyro_noise = v;
    } else if (k == "metres-per-pulse") {
        // The lower limit stays above 0 because tb_build_track divides the distance by this
        // length.
        if (!tb_word_count(l, 2, error) || !tb_number(l, 1, 0.01, 10.0, "metres", &v, error)) return false;
        t.metres_per_pulse = v;
    } else {
        return fail(error, l.number, "unknown record: " + std::string(k));
    }
    return true;
}

// Finds the span covering a second, end excluded: at 10 with 5 seconds covers 10 to 14. Where
// spans overlap, the first in the list wins. The result points into the vector, so it holds only
// while that vector is unchanged; nullptr means no span covers the second.
const tb_span* span_at(const std::vector<tb_span>& spans, int32_t second) {
    for (const tb_span& s : spans)
        if (second >= s.at && second - s.at < s.seconds) return &s;
    return nullptr;
}

// The profile runs on the clock, not on the distance, so a standstill hides the speeds that fall
// within it and does not postpone them. With "speed 50 10" then "speed 80 20", second 9 gives 50,
// second 10 gives 80, and from second 30 on the last entry still gives 80.
double speed_at(const tb_track& t, int32_t second) {
    if (span_at(t.standstills, second)) return 0;
    int32_t start = 0;
    for (const tb_speed_step& s : t.speeds) {
        if (second < start + s.seconds) return s.kmh;
        start += s.seconds;
    }
    return t.speeds.empty() ? 0 : t.speeds.back().kmh;
}

// The two factors turn map units into metres, fx along x and fy along y. The preset 0.0309 is
// about 111.2 km for a degree divided by 3600000.
void metres_per_unit(int32_t x, int32_t y, double* fx, double* fy) {
    *fx = 0.0309;
    *fy = 0.0309;
    gvm_geo_latitude_factors(x, y, fx, fy);
}

// The point at `metres` along the polyline and the course of its segment.
struct along {
    int32_t x, y, course;
    bool ended;
};

// Walks the segments, taking each full length off the distance until the rest falls within one.
// With lengths 100 and 50, a distance of 120 leaves 20 on the second segment, so f is 0.4. Ended
// becomes true only once the last segment is used up, here from 150 on.
along position_at(const tb_track& t, const std::vector<double>& lengths, double metres) {
    for (size_t i = 0; i + 1 < t.points.size(); ++i) {
        const gvm_point a = t.points[i], b = t.points[i + 1];
        const bool last = i + 2 == t.points.size();
        // The last segment is not skipped, so a distance beyond the polyline is handled there and
        // the position is held at the final point.
        if (metres > lengths[i] && !last) {
            metres -= lengths[i];
            continue;
        }
        // A segment between two equal points has length 0; taking f as 1 avoids dividing by it.
        const double f = lengths[i] > 0 ? std::min(metres / lengths[i], 1.0) : 1.0;
        const auto x = static_cast<int32_t>(std::llround(a.x + (double(b.x) - a.x) * f));
        const auto y = static_cast<int32_t>(std::llround(a.y + (double(b.y) - a.y) * f));
        double fx = 0, fy = 0;
        metres_per_unit(x, y, &fx, &fy);
        // East goes first and north second, so the angle runs clockwise from north: due east gives
        // 90. Both are scaled to metres first, because a unit of longitude is shorter than one of
        // latitude away from the equator and the course would be skewed.
        double course = std::atan2((double(b.x) - a.x) * fx, (double(b.y) - a.y) * fy) * 180.0 / k_pi;
        if (course < 0) course += 360.0;
        // The fraction of the course is cut off. The remainder turns 360 into 0, which can arise
        // when a tiny negative angle has 360 added and rounds up.
        return {x, y, static_cast<int32_t>(course) % 360, last && metres >= lengths[i]};
    }
    return {t.points.back().x, t.points.back().y, 0, true};
}

// The turn from one course to the next, clockwise, in -180..180 degrees.
double turn_between(int32_t from, int32_t to) {
    // Adding 540 keeps the dividend positive for courses of 0..359. From 350 to 10 gives 200 - 180
    // = 20, and from 10 to 350 gives 880, remainder 160, so -20. An exact half turn comes out as
    // -180.
    double d = std::fmod(double(to) - from + 540.0, 360.0) - 180.0;
    return d;
}

// Counts days from 1970-01-01. The year is taken to begin in March, so that a leap day falls at
// its end and does not shift the months. For 2008-03-15, era is 5, yoe 8 and doy 14: 730485 + 2920
// + 2 + 14 - 719468 = 13953.
int64_t days_from_civil(int64_t y, int64_t m, int64_t d) {
    y -= m <= 2 ? 1 : 0;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    return era * 146097 + yoe * 365 + yoe / 4 - yoe / 100 + doy - 719468;
}

// The inverse of days_from_civil: 13953 gives era 5, doe 2936, yoe 8 and doy 14, and so 2008-03-15
// again.
void civil_from_days(int64_t z, int32_t* y, int32_t* m, int32_t* d) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    // Leap days are taken out before dividing by 365; otherwise the last days of a cycle would
    // count as the next year.
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // The month index starts at 0 for March, so 10 and 11 are January and February, which belong
    // to the following calendar year.
    const int64_t mp = (5 * doy + 2) / 153;
    *d = static_cast<int32_t>(doy - (153 * mp + 2) / 5 + 1);
    *m = static_cast<int32_t>(mp < 10 ? mp + 3 : mp - 9);
    *y = static_cast<int32_t>(yoe + era * 400 + (*m <= 2 ? 1 : 0));
}

// Writes degrees and minutes run together, as NMEA wants them: 45000000 units are 12.5 degrees,
// "1230.000000" with two degree digits and "01230.000000" with three. The sign is dropped, so the
// caller must add the hemisphere letter. The largest remainder, 3599999 units, prints as
// 59.999983, so the minutes cannot round up to 60.
std::string angle_text(int32_t units, int degree_digits) {
    const int64_t a = std::llabs(int64_t{units});
    const int64_t degrees = a / static_cast<int64_t>(k_units_per_degree);
    const double minutes =
        static_cast<double>(a - degrees * static_cast<int64_t>(k_units_per_degree)) / k_units_per_minute;
    char buf[40];
    std::snprintf(buf, sizeof buf, "%0*lld%09.6f", degree_digits, static_cast<long long>(degrees), minutes);
    return buf;
}

void add_sentence(std::string& out, const std::string& body) {
    uint8_t sum = 0;
    // The checksum is the XOR of the characters between "$" and "*", so the body must be passed
    // without either.
    for (char c : body) sum ^= static_cast<uint8_t>(c);
    char tail[8];
    std::snprintf(tail, sizeof tail, "*%02X\r\n", sum);
    out += "$" + body + tail;
}

}  // namespace

bool tb_parse_track(std::string_view text, tb_track* track, tb_error* error) {
    std::vector<tb_line> lines;
    if (!tb_read_lines(text, &lines, error)) return false;
    // Parsing fills a local track, and the caller's is replaced only after every check has passed;
    // on failure it keeps its old contents.
    tb_track t;
    for (const tb_line& l : lines)
        if (!parse_line(l, t, error)) return false;
    if (t.points.size() < 2) return fail(error, 0, "a track needs at least two points");
    if (t.speeds.empty()) return fail(error, 0, "a track needs a speed");
    *track = std::move(t);
    return true;
}

namespace {

// A number as the description holds it: no trailing zeros.
std::string number_text(double v) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "%.6f", v);
    std::string s = buf;
    while (!s.empty() && s.back() == '0') s.pop_back();
    // The zeros are stripped down to the point at most, so 100 keeps its own zeros: "100.000000"
    // becomes "100." and then "100". A tiny negative value ends as "-0" and is written as "0".
    if (!s.empty() && s.back() == '.') s.pop_back();
    return s == "-0" ? "0" : s;
}

}  // namespace

std::string tb_track_text(const tb_track& t) {
    std::string o;
    char line[96];
    std::snprintf(line, sizeof line, "seed %u\nstart %04d-%02d-%02d %02d:%02d:%02d\n", t.seed, t.year, t.month, t.day,
                  t.hour, t.minute, t.second);
    o += line;
    o += "noise " + number_text(t.noise) + "\nnoise-time " + number_text(t.noise_time) + "\nheading-noise " +
         number_text(t.heading_noise) + "\nsatellites " + std::to_string(t.satellites) + "\n";
    for (const tb_speed_step& s : t.speeds) o += "speed " + number_text(s.kmh) + " " + std::to_string(s.seconds) + "\n";
    // Mirrors the word order of parse_span: a jump writes its value straight after the second, the
    // others write their length first.
    const auto spans = [&](const char* name, const std::vector<tb_span>& list, bool value) {
        for (const tb_span& s : list) {
            o += std::string(name) + " " + std::to_string(s.at);
            if (std::string_view(name) == "jump")
                o += " " + number_text(s.value);
            else
                o += " " + std::to_string(s.seconds) + (value ? " " + number_text(s.value) : std::string());
            o += "\n";
        }
    };
    spans("standstill", t.standstills, false);
    spans("dropout", t.dropouts, false);
    spans("jump", t.jumps, true);
    spans("sats", t.sats, true);
    spans("outage", t.outages, false);
    // These four are written only when they differ from the values a fresh tb_track holds, so
    // leaving them out reads back the same.
    if (t.gyro_bias != 0) o += "gyro-bias " + number_text(t.gyro_bias) + "\n";
    if (t.gyro_scale_error != 0) o += "gyro-scale-error " + number_text(t.gyro_scale_error) + "\n";
    if (t.gyro_noise != 0) o += "gyro-noise " + number_text(t.gyro_noise) + "\n";
    if (t.metres_per_pulse != TB_METRES_PER_PULSE) o += "metres-per-pulse " + number_text(t.metres_per_pulse) + "\n";
    for (const gvm_point& p : t.points) o += "point " + std::to_string(p.x) + " " + std::to_string(p.y) + "\n";
    return o;
}

bool tb_build_track(const tb_track& t, std::vector<tb_fix>* fixes, tb_error* error) {
    fixes->clear();
    std::vector<double> lengths;
    for (size_t i = 0; i + 1 < t.points.size(); ++i)
        lengths.push_back(gvm_geo_distance_double(t.points[i].x, t.points[i].y, t.points[i + 1].x, t.points[i + 1].y));
    // The last speed holds until the polyline ends, so at 0 the car might not arrive. Earlier
    // entries may be 0.
    if (t.speeds.back().kmh <= 0) return fail(error, 0, "the last speed must be above 0 so that the drive ends");
    std::mt19937 random(t.seed);
    std::normal_distribution<double> normal(0.0, 1.0);
    const int32_t start_second = t.hour * 3600 + t.minute * 60 + t.second;
    double metres = 0;
    // The position error as a first-order Gauss-Markov process: each fix
    // keeps a share of the last error (none when the noise is white).
    const double keep = t.noise_time > 0 ? std::exp(-1.0 / t.noise_time) : 0.0;
    // Scales the new draw so that the deviation stays at the noise setting however strong the
    // correlation is. With a noise-time of 60, keep is about 0.983 and fresh about 0.181, and
    // their squares add up to 1. With white noise they are 0 and 1.
    const double fresh = std::sqrt(1.0 - keep * keep);
    double east = 0, north = 0;
    // The gyro's noise comes from a stream of its own, so that the positions
    // do not depend on it.
    std::mt19937 gyro_random(t.seed ^ 0x9e3779b9u);
    std::normal_distribution<double> gyro_normal(0.0, 1.0);
    int64_t pulses_so_far = 0;
    int32_t last_course = 0;
    for (int32_t s = 0;; ++s) {
        if (s >= TB_MAX_FIXES) return fail(error, 0, "the drive takes longer than 86400 fixes");
        const along at = position_at(t, lengths, metres);
        tb_fix f;
        f.second = s;
        const int32_t of_day = (start_second + s) % 86400;
        // Packs the time as decimal digits: second 45296 of the day becomes 120000 + 3400 + 56 =
        // 123456. The time wraps at midnight; the date is worked out in tb_track_nmea.
        f.utc_hhmmss = of_day / 3600 * 10000 + of_day / 60 % 60 * 100 + of_day % 60;
        f.true_x = at.x;
        f.true_y = at.y;
        f.true_course = at.course;
        f.kmh = at.ended ? 0 : speed_at(t, s);
        f.outage = span_at(t.outages, s) != nullptr;
        // An outage takes the position away just as a dropout does, but only an outage sets the
        // flag of its own.
        f.has_position = span_at(t.dropouts, s) == nullptr && !f.outage;
        // The first fix has no course before it, so it counts as no turn.
        const double turn = s == 0 ? 0.0 : turn_between(last_course, at.course);
        last_course = at.course;
        // Each fix spans one second, so the bias in degrees a second adds directly. A turn of 20
        // with a scale error of 5 percent and a bias of 0.5 reads 21.5, stored as 2150.
        const double reading =
            turn * (1.0 + t.gyro_scale_error / 100.0) + t.gyro_bias + gyro_normal(gyro_random) * t.gyro_noise;
        f.gyro = static_cast<int32_t>(std::lround(reading * 100.0));
        // Whole pulses are counted from the start and the last total subtracted, so the part of a
        // pulse left over carries into the next second. At 50 km/h and 0.4 metres, the totals 34
        // and 69 give 34 and then 35 pulses.
        const auto counted = static_cast<int64_t>(std::floor(metres / t.metres_per_pulse));
        f.pulses = static_cast<int32_t>(counted - pulses_so_far);
        pulses_so_far = counted;
        const tb_span* count = span_at(t.sats, s);
        f.satellites = count ? static_cast<int32_t>(count->value) : t.satellites;
        double fx = 0, fy = 0;
        metres_per_unit(at.x, at.y, &fx, &fy);
        // Both draws are made for every fix, with or without a position, so adding a dropout or a
        // jump leaves the noise of the other fixes as it was. East is drawn before north; swapping
        // them changes the track a seed gives.
        const double draw_east = normal(random) * t.noise, draw_north = normal(random) * t.noise;
        // The first fix takes its draw in full, so the error has its normal spread from the start
        // and does not build up from 0.
        east = s == 0 ? draw_east : keep * east + fresh * draw_east;
        north = s == 0 ? draw_north : keep * north + fresh * draw_north;
        const tb_span* jump = span_at(t.jumps, s);
        const double jump_east = jump ? jump->value : 0;
        // The jump is added here and not to east, which is carried over, so it does not leak into
        // later fixes. Dividing by fx turns metres back into map units.
        f.reported_x = static_cast<int32_t>(std::llround(at.x + (east + jump_east) / fx));
        f.reported_y = static_cast<int32_t>(std::llround(at.y + north / fy));
        fixes->push_back(f);
        // The arrival is stored before the loop ends, so the last fix lies on the final point with
        // speed 0.
        if (at.ended) break;
        // One second at this speed, in metres: 36 km/h moves the car 10. It comes after the fix is
        // stored, so the speed of a fix applies to the second that follows it.
        metres += f.kmh / 3.6;
    }
    return true;
}

// The course the receiver reports carries the heading error, drawn from a
// stream of its own so that the positions do not depend on it.
std::vector<double> tb_reported_courses(const tb_track& t, const std::vector<tb_fix>& fixes) {
    std::mt19937 random(t.seed ^ 0x5bd1e995u);
    std::normal_distribution<double> normal(0.0, 1.0);
    std::vector<double> courses;
    courses.reserve(fixes.size());
    // One draw is made per fix, with or without a position, so the result matches the fixes index
    // by index. Adding 720 before the remainder brings a course below 0 round: 5 with an error of
    // -10 gives 355.
    for (const tb_fix& f : fixes)
        courses.push_back(std::fmod(f.true_course + normal(random) * t.heading_noise + 720.0, 360.0));
    return courses;
}

namespace {

// The satellites in view: as many as are in use, each with a signal while
// the fix has a position and without one while it has none (a receiver
// that lost the sky still lists what it expects there).  Fixed places in
// the sky, four to a GSV sentence.
void add_satellites(std::string& out, const tb_fix& f) {
    const int32_t n = std::clamp(f.satellites, 0, 32);
    if (n == 0) return;
    // Rounds up to whole sentences: 8 satellites need 2, and 9 need 3.
    const int32_t sentences = (n + 3) / 4;
    char body[256];
    for (int32_t s = 0; s < sentences; ++s) {
        int at = std::snprintf(body, sizeof body, "GPGSV,%d,%d,%02d", sentences, s + 1, n);
        for (int32_t k = s * 4; k < n && k < s * 4 + 4; ++k) {
            // The step of 5 shares no factor with 32, so up to 32 satellites get different ids
            // from 1 to 32. Elevations stay within 15..84 and azimuths within 0..359.
            const int32_t id = 1 + (k * 5) % 32, elevation = 15 + (k * 17) % 70, azimuth = (k * 47) % 360;
            if (f.has_position)
                at += std::snprintf(body + at, sizeof body - static_cast<size_t>(at), ",%02d,%02d,%03d,%02d", id,
                                    elevation, azimuth, 38 + k % 8);
            else
                at += std::snprintf(body + at, sizeof body - static_cast<size_t>(at), ",%02d,%02d,%03d,", id, elevation,
                                    azimuth);
        }
        add_sentence(out, body);
    }
}

}  // namespace

std::string tb_track_nmea(const tb_track& t, const std::vector<tb_fix>& fixes) {
    const std::vector<double> courses = tb_reported_courses(t, fixes);
    const int64_t start_day = days_from_civil(t.year, t.month, t.day);
    const int32_t start_second = t.hour * 3600 + t.minute * 60 + t.second;
    std::string out;
    char body[256];
    for (size_t i = 0; i < fixes.size(); ++i) {
        const tb_fix& f = fixes[i];
        int32_t y = 0, m = 0, d = 0;
        // The day moves on when the drive passes midnight: a start at 23:59:50 and second 15 give
        // 86405 / 86400 = 1, the next day.
        civil_from_days(start_day + (start_second + f.second) / 86400, &y, &m, &d);
        // Without a position the fields are left empty but their commas stay, so the fields after
        // them keep their places.
        const std::string lat = f.has_position ? angle_text(f.reported_y, 2) : "";
        const std::string lon = f.has_position ? angle_text(f.reported_x, 3) : "";
        const char* ns = f.has_position ? (f.reported_y < 0 ? "S" : "N") : "";
        const char* ew = f.has_position ? (f.reported_x < 0 ? "W" : "E") : "";
        std::snprintf(body, sizeof body, "GPGGA,%06d,%s,%s,%s,%s,%d,%02d,1.0,50.0,M,0.0,M,,", f.utc_hhmmss, lat.c_str(),
                      ns, lon.c_str(), ew, f.has_position ? 1 : 0, f.satellites);
        add_sentence(out, body);
        add_satellites(out, f);
        const double course = courses[i];
        // RMC carries the speed in knots, so 50 km/h is written as 27.00, and the date as day,
        // month and two-digit year.
        std::snprintf(body, sizeof body, "GPRMC,%06d,%s,%s,%s,%s,%s,%.2f,%.1f,%02d%02d%02d,,,A", f.utc_hhmmss,
                      f.has_position ? "A" : "V", lat.c_str(), ns, lon.c_str(), ew, f.kmh * k_knots_per_kmh, course, d,
                      m, y % 100);
        add_sentence(out, body);
    }
    return out;
}

// The lines with sensor values and outages start with "#", which sets them apart from the fix
// lines that follow.
std::string tb_sensor_truth(const tb_track& t, const std::vector<tb_fix>& fixes) {
    char line[200];
    std::snprintf(line, sizeof line, "# sensors gyro-bias %g gyro-scale-error %g gyro-noise %g metres-per-pulse %g\n",
                  t.gyro_bias, t.gyro_scale_error, t.gyro_noise, t.metres_per_pulse);
    std::string out = line;
    for (const tb_span& o : t.outages) {
        std::snprintf(line, sizeof line, "# outage %d %d\n", o.at, o.seconds);
        out += line;
    }
    return out + tb_track_truth(fixes);
}

// Prints the true place, course and speed even where the fix has no position, so the lines can be
// compared with what a receiver of the NMEA text makes of the gap.
std::string tb_track_truth(const std::vector<tb_fix>& fixes) {
    std::string out;
    char line[160];
    for (const tb_fix& f : fixes) {
        std::snprintf(line, sizeof line, "%d %06d %d %d %d %.2f %s %d\n", f.second, f.utc_hhmmss, f.true_x, f.true_y,
                      f.true_course, f.kmh, f.has_position ? "position" : "none", f.satellites);
        out += line;
    }
    return out;
}
