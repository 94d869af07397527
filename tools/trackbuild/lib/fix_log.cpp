/*
 * Turns built fixes into the text log and reads such a log back into checked records. Reading goes
 * through the shared line reader, which drops comments and blank lines, then read_fix checks the
 * word count and the range of each value. The last step copies a record into the fix structure for
 * the replay. Writer and reader must agree on the word order and on the rule that "none" and the
 * no-position flag go together.
 */
#include "tools/trackbuild/lib/fix_log.h"

#include <cmath>
#include <cstdio>

namespace {

constexpr int64_t k_max_speed = 1000000;  // metres per hour
constexpr int64_t k_max_gyro = 1000000;   // hundredths of a degree
constexpr int64_t k_max_pulses = 10000000;

// Writes through error without a null test, so the callers of the log reader must pass one.
bool fail(tb_error* error, int32_t line, std::string reason) {
    *error = {line, std::move(reason)};
    return false;
}

bool read_time(const tb_line& l, int32_t* hhmmss, tb_error* error) {
    int64_t t = 0;
    if (!tb_integer(l, 0, 0, 235959, "time hhmmss", &t, error)) return false;
    // The range check alone would let 127560 through: 127560 / 100 % 100 is 75, so it is refused
    // here. Hours need no test, since 235959 is the upper limit.
    if (t / 100 % 100 > 59 || t % 100 > 59) return fail(error, l.number, "time hhmmss: minutes or seconds past 59");
    *hhmmss = static_cast<int32_t>(t);
    return true;
}

// "none" stands in for both x and y, so such a line has 8 words instead of 9. Index i is moved to
// the speed, word 2 or word 3, and the six values from there on are read alike for both forms.
bool read_fix(const tb_line& l, tb_log_fix* f, tb_error* error) {
    const bool none = l.words.size() >= 2 && l.words[1] == "none";
    if (!tb_word_count(l, none ? 8 : 9, error) || !read_time(l, &f->hhmmss, error)) return false;
    int64_t v[8] = {};
    size_t i = 1;
    f->has_position = !none;
    if (none) {
        ++i;
    } else {
        if (!tb_integer(l, 1, -648000000, 648000000, "x", &v[0], error) ||
            !tb_integer(l, 2, -324000000, 324000000, "y", &v[1], error))
            return false;
        f->x = static_cast<int32_t>(v[0]);
        f->y = static_cast<int32_t>(v[1]);
        i += 2;
    }
    if (!tb_integer(l, i, 0, k_max_speed, "speed", &v[2], error) ||
        !tb_integer(l, i + 1, 0, 360, "course", &v[3], error) ||
        !tb_integer(l, i + 2, 0, 99, "satellites", &v[4], error) ||
        !tb_integer(l, i + 3, -k_max_gyro, k_max_gyro, "gyro", &v[5], error) ||
        !tb_integer(l, i + 4, -1, k_max_pulses, "pulses", &v[6], error) ||
        !tb_integer(l, i + 5, 0, 15, "flags", &v[7], error))
        return false;
    f->speed = static_cast<uint32_t>(v[2]);
    f->course = static_cast<uint16_t>(v[3]);
    f->satellites = static_cast<int16_t>(v[4]);
    f->gyro = static_cast<int32_t>(v[5]);
    f->pulses = static_cast<int32_t>(v[6]);
    f->flags = static_cast<uint32_t>(v[7]);
    // With "none", flags 15 pass and flags 7 are refused; with a position it is the other way
    // round. Bits 0 to 2 are not checked.
    if (((f->flags & GVM_FIX_NO_POSITION) != 0) != none)
        return fail(error, l.number, "flag bit 3 must be set exactly when the position is none");
    return true;
}

}  // namespace

std::string tb_fix_log(const tb_track& track, const std::vector<tb_fix>& fixes) {
    // The courses are read by the index of the fix, one for each.
    const std::vector<double> courses = tb_reported_courses(track, fixes);
    std::string out = "# hhmmss x y speed(m/h) course satellites gyro(0.01 deg) pulses flags\n";
    // Room for the longest line: eight 32-bit numbers of up to 11 characters, a speed of up to 20,
    // and the separators come to under 120.
    char line[160];
    for (size_t i = 0; i < fixes.size(); ++i) {
        const tb_fix& f = fixes[i];
        const auto speed = static_cast<long>(std::lround(f.kmh * 1000.0));
        // Rounding can reach 360, which the remainder turns back to 0: 359.6 is written as 0.
        const int course = static_cast<int>(std::lround(courses[i])) % 360;
        const uint32_t flags = TB_SENSOR_FLAGS | (f.has_position ? 0 : GVM_FIX_NO_POSITION);
        if (f.has_position)
            std::snprintf(line, sizeof line, "%06d %d %d %ld %d %d %d %d %u\n", f.utc_hhmmss, f.reported_x,
                          f.reported_y, speed, course, f.satellites, f.gyro, f.pulses, flags);
        else
            std::snprintf(line, sizeof line, "%06d none %ld %d %d %d %d %u\n", f.utc_hhmmss, speed, course,
                          f.satellites, f.gyro, f.pulses, flags);
        out += line;
    }
    return out;
}

// The caller's vector is replaced only after the last line has passed, so a bad log leaves it as
// it was.
bool tb_read_fix_log(std::string_view text, std::vector<tb_log_fix>* fixes, tb_error* error) {
    std::vector<tb_line> lines;
    if (!tb_read_lines(text, &lines, error)) return false;
    std::vector<tb_log_fix> out;
    out.reserve(lines.size());
    for (const tb_line& l : lines) {
        tb_log_fix f;
        if (!read_fix(l, &f, error)) return false;
        out.push_back(f);
    }
    *fixes = std::move(out);
    return true;
}

// Without a position x and y become 0, which is also a valid position; the flags tell the two
// apart.
gvm_gps_fix tb_gps_fix_of(const tb_log_fix& f) {
    gvm_gps_fix g{};
    g.x = f.has_position ? f.x : 0;
    g.y = f.has_position ? f.y : 0;
    g.utc_hhmmss = f.hhmmss;
    g.speed = f.speed;
    g.course = f.course;
    g.satellites = f.satellites;
    g.gyro = f.gyro;
    g.pulses = f.pulses;
    g.flags = f.flags;
    return g;
}
