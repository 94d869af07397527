// NMEA sentences to the GPS fix record and the satellite table.
//
// Every read stays inside the unit or buffer it was given: sentences are
// string views bounded by their checksum, line end or the next '$', so a field
// lookup never runs into the next sentence of a delivery.
#include "device/gps/nmea.h"

#include "engine/base/records/types.h"

#include <algorithm>
#include <cstring>
#include <optional>

namespace {

// Turns NMEA text into a fix record, a satellite table and a status word, all held in one state
// object the caller owns. A delivery is split into lines or taken whole, and each such unit is
// dispatched by the first sentence type found in it. RMC and GGA update the fix at once, while GSV
// units are collected in a buffer and parsed when a unit without GSV arrives. An RMC unit makes
// the feed call the caller's callback. Lookups go through the tag search, which passes over
// sentences with a bad checksum, so the field parsers work on bounded views.
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Gives -1 for a character that is no hex digit, which lets the checksum test reject it before it
// does arithmetic with it.
int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

bool known_talker(std::string_view t) {
    return std::find(gvm_nmea_talkers.begin(), gvm_nmea_talkers.end(), t) != gvm_nmea_talkers.end();
}

// The search starts behind the tag's own '$'; starting at it would give every sentence a length of
// zero. Text without a terminator runs to its end.
size_t sentence_end(std::string_view text, size_t tag) {
    size_t end = text.find_first_of("*\r\n$", tag + 1);
    return end == std::string_view::npos ? text.size() : end;
}

enum class checksum { absent, good, bad };

// A sentence without '*' carries no checksum (some receivers send none, and
// a sentence cut by the buffer limit lost it): it is taken as it is.
checksum check_sentence(std::string_view text, size_t tag) {
    size_t end = sentence_end(text, tag);
    if (end >= text.size() || text[end] != '*') return checksum::absent;
    // Both hex digits must be present: a '*' with fewer than two characters after it counts as
    // bad, not as absent.
    if (end + 2 >= text.size()) return checksum::bad;
    int hi = hex_value(text[end + 1]);
    int lo = hex_value(text[end + 2]);
    if (hi < 0 || lo < 0) return checksum::bad;
    unsigned sum = 0;
    // The sum is the XOR of the characters between '$' and '*', both excluded. A trailing "*6A"
    // must match 6 * 16 + 10 = 106.
    for (size_t i = tag + 1; i < end; ++i) sum ^= static_cast<unsigned char>(text[i]);
    return sum == static_cast<unsigned>(hi * 16 + lo) ? checksum::good : checksum::bad;
}

// A unit whose every sentence fails its checksum is ignored as a whole, so a
// corrupted line neither ends a satellite group nor joins it.
bool all_sentences_corrupt(std::string_view unit) {
    bool any_bad = false;
    for (size_t pos = unit.find('$'); pos != std::string_view::npos; pos = unit.find('$', pos + 1)) {
        if (check_sentence(unit, pos) == checksum::bad)
            any_bad = true;
        else
            return false;
    }
    // Text without any '$' gives false here, so it still goes on to dispatch, where it can close
    // an open satellite group.
    return any_bad;
}

// "hhmmss" with an optional fraction; empty gives 0 (as the field "0").
std::optional<int32_t> parse_time(std::string_view f) {
    if (f.empty()) return 0;
    if (f.size() < 6) return std::nullopt;
    for (size_t i = 0; i < 6; ++i)
        if (!is_digit(f[i])) return std::nullopt;
    if (f.size() > 6) {
        if (f[6] != '.') return std::nullopt;
        for (size_t i = 7; i < f.size(); ++i)
            if (!is_digit(f[i])) return std::nullopt;
    }
    // "123519.00" gives 123519, split into 12, 35 and 19. The fraction is checked but dropped. A
    // seconds value of 60 is let through for leap seconds.
    int32_t v = gvm_nmea_atoi(f.substr(0, 6));
    int hh = v / 10000, mm = v / 100 % 100, ss = v % 100;
    if (hh > 23 || mm > 59 || ss > 60) return std::nullopt;
    return v;
}

// Digits with at most one point and at least one digit.
bool plain_decimal(std::string_view f) {
    bool point = false, digit = false;
    for (char c : f) {
        if (is_digit(c))
            digit = true;
        else if (c == '.' && !point)
            point = true;
        else
            return false;
    }
    return digit;
}

// The upper bound must not exceed 65535, or the cast would wrap. Negative input becomes 0.
uint16_t clamp_u16(int32_t v, int32_t hi) { return static_cast<uint16_t>(std::clamp(v, 0, hi)); }

// Fills table entries first to last - 1 from one sentence. The caller keeps last within the table
// and at most four above first.
void read_satellites(gvm_nmea_state& st, std::string_view sentence, int first, int last) {
    for (int i = first; i < last; ++i) {
        // Field 0 is the tag and fields 1 to 3 are the group's counts, so satellites start at
        // field 4 with four fields each: the second one reads fields 8 to 11.
        int f = 4 + 4 * (i - first);
        gvm_gps_satellite& s = st.satellites.sat[i];
        s.id = clamp_u16(gvm_nmea_atoi(gvm_gps_nmea_field(sentence, f)), 65535);
        s.elevation = clamp_u16(gvm_nmea_atoi(gvm_gps_nmea_field(sentence, f + 1)), 90);
        int32_t az = gvm_nmea_atoi(gvm_gps_nmea_field(sentence, f + 2));
        // A full circle wraps, so 360 is stored as 0. Negative values become 0 before the modulo,
        // which would otherwise keep their sign.
        s.azimuth = static_cast<uint16_t>(az < 0 ? 0 : az % 360);
        s.signal = clamp_u16(gvm_nmea_atoi(gvm_gps_nmea_field(sentence, f + 3)), 99);
    }
}

// The next GSV sentence of the same talker after `tag`.
size_t next_gsv(std::string_view group, size_t tag) {
    std::string_view talker = group.substr(tag + 1, 2);
    for (size_t p = gvm_nmea_find_tag(group, "GSV", tag + 1); p != std::string_view::npos;
         p = gvm_nmea_find_tag(group, "GSV", p + 1))
        if (group.substr(p + 1, 2) == talker) return p;
    return std::string_view::npos;
}

void append_to_group(gvm_nmea_state& st, std::string_view unit) {
    constexpr size_t cap = GVM_NMEA_GROUP_SIZE - 1;
    // When the unit does not fit behind what is collected, the earlier units are dropped and the
    // group restarts with this one. One byte is reserved for the closing zero.
    if (st.group_length + unit.size() > cap) st.group_length = 0;
    size_t n = std::min(unit.size(), cap);
    std::memcpy(st.group.data() + st.group_length, unit.data(), n);
    st.group_length += n;
    st.group[st.group_length] = 0;
}

// Parses what was collected and empties the buffer for the next group. The parser expects its text
// to begin at a GSV tag, hence the cut at pos.
void end_group(gvm_nmea_state& st) {
    std::string_view g(st.group.data(), st.group_length);
    size_t pos = gvm_nmea_find_tag(g, "GSV");
    if (pos != std::string_view::npos) {
        gvm_gps_parse_gsv_group(st, g.substr(pos));
        gvm_gps_count_satellites(st);
    }
    st.group_open = false;
    st.group_length = 0;
    st.group[0] = 0;
}

void handle_rmc(gvm_nmea_state& st, std::string_view unit, size_t tag) {
    st.clock_sync_due = false;
    // A short unit changes neither position nor status, but the flags below are still cleared and
    // the dispatcher still reports a fix to hand on.
    if (unit.size() > GVM_NMEA_SHORT_UNIT) {
        std::string_view s = gvm_nmea_sentence_at(unit, tag);
        // Done before the fix is parsed so that the very sentence that brings the date can also
        // make the clock sync due. Once a date is known it is not read again.
        if (!st.date_seen) gvm_gps_parse_rmc_date(st, s);
        bool valid = gvm_gps_parse_rmc(st, s);
        if (valid) {
            st.status = GVM_GPS_STATUS_VALID;
            st.invalid_count = 0;
            st.clock_sync_due = st.date_seen && st.config.clock_from_gps != 0;
        } else if (gvm_gps_check_void_rmc(st) != 0) {
            st.status = GVM_GPS_STATUS_NO_FIX;
        } else {
            if (st.invalid_count < INT32_MAX) ++st.invalid_count;
            // The status survives as many invalid sentences in a row as the tolerance allows: with
            // 3, the fourth one drops it. A valid sentence resets the count.
            if (st.invalid_count > gvm_nmea_tolerance(st.config)) st.status = GVM_GPS_STATUS_NO_FIX;
        }
    }
    st.fix.flags &= ~GVM_FIX_CLEARED_BY_RMC;
}

// A second GGA of the same epoch from another talker is that constellation's
// share of the fix already read (its satellite count is not the receiver's).
bool same_epoch_other_talker(gvm_nmea_state& st, std::string_view s) {
    std::string_view talker = s.substr(1, 2);
    std::string_view time = gvm_nmea_raw_field(s, 1);
    // Cut to 15 characters before comparing, since that is what the stored copy can hold along
    // with its closing zero.
    if (time.size() >= sizeof st.gga_time) time = time.substr(0, sizeof st.gga_time - 1);
    std::string_view last_talker(st.gga_talker, 2);
    std::string_view last_time(st.gga_time);
    bool skip = !time.empty() && time == last_time && talker != last_talker;
    if (!skip) {
        std::memcpy(st.gga_talker, talker.data(), 2);
        if (!time.empty()) std::memcpy(st.gga_time, time.data(), time.size());
        st.gga_time[time.size()] = 0;
    }
    return skip;
}

void dispatch_line(gvm_nmea_state& st, std::string_view line, gvm_nmea_fix_fn on_fix, void* ctx) {
    // Blank lines are dropped here because dispatching one would end an open satellite group: it
    // contains no GSV.
    if (line.find_first_not_of(" \t\r") == std::string_view::npos) return;
    if (gvm_gps_dispatch_sentence(st, line) == gvm_nmea_result::fix_handed && on_fix) on_fix(ctx, st);
}

}  // namespace

int32_t gvm_nmea_tolerance(const gvm_nmea_config& c) { return std::min(c.invalid_tolerance, 30); }

size_t gvm_nmea_find_tag(std::string_view text, std::string_view type, size_t from) {
    for (size_t pos = text.find('$', from); pos != std::string_view::npos; pos = text.find('$', pos + 1)) {
        // A tag needs six characters, as in "$GPRMC". If this '$' is too close to the end, any
        // later one is closer still, so the search stops.
        if (pos + 6 > text.size()) return std::string_view::npos;
        if (text.substr(pos + 3, 3) != type || !known_talker(text.substr(pos + 1, 2))) continue;
        if (check_sentence(text, pos) != checksum::bad) return pos;
    }
    return std::string_view::npos;
}

std::string_view gvm_nmea_sentence_at(std::string_view text, size_t tag) {
    if (tag >= text.size()) return {};
    return text.substr(tag, sentence_end(text, tag) - tag);
}

// Skips n commas and returns the text up to the next one. In "$GPRMC,123519,A" field 1 is
// "123519". The view points into the sentence and lives no longer than its text.
std::string_view gvm_nmea_raw_field(std::string_view sentence, int n) {
    size_t pos = 0;
    for (int i = 0; i < n; ++i) {
        pos = sentence.find(',', pos);
        if (pos == std::string_view::npos) return {};
        ++pos;
    }
    size_t end = sentence.find(',', pos);
    return sentence.substr(pos, (end == std::string_view::npos ? sentence.size() : end) - pos);
}

static std::string_view field_copy(std::string_view sentence, int n, size_t size) {
    std::string_view f = gvm_nmea_raw_field(sentence, n);
    // The literal has static storage, so returning a view of it is valid.
    if (f.empty()) return "0";
    return f.substr(0, size - 1);
}

std::string_view gvm_gps_nmea_field(std::string_view sentence, int n) {
    return field_copy(sentence, n, GVM_NMEA_FIELD_SIZE);
}

std::string_view gvm_gps_nmea_field_wide(std::string_view sentence, int n) {
    return field_copy(sentence, n, GVM_NMEA_FIELD_WIDE_SIZE);
}

int32_t gvm_nmea_atoi(std::string_view t) {
    size_t i = 0;
    while (i < t.size() && (t[i] == ' ' || t[i] == '\t')) ++i;
    bool neg = false;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) neg = t[i++] == '-';
    int64_t v = 0;
    for (; i < t.size() && is_digit(t[i]); ++i) {
        v = v * 10 + (t[i] - '0');
        if (v > INT32_MAX) {
            // Stops one above INT32_MAX, which is exactly the magnitude of INT32_MIN: negated it
            // fits, and without a sign the clamp brings it down to INT32_MAX. Stopping early also
            // keeps v from overflowing on long digit runs.
            v = INT64_C(1) + INT32_MAX;
            break;
        }
    }
    if (neg) v = -v;
    return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

int64_t gvm_gps_parse_decimal_milli(std::string_view t) {
    // Fifteen digits plus the three added decimals make at most 18, which fits 64 bits.
    if (t.empty() || t.size() > 15) return 0;
    auto digit = [](char c) -> int64_t { return is_digit(c) ? c - '0' : 0; };
    size_t point = t.find('.');
    std::string_view whole = t.substr(0, point);
    int64_t v = 0;
    for (char c : whole) v = v * 10 + digit(c);
    std::string_view frac = point == std::string_view::npos ? std::string_view() : t.substr(point + 1);
    // Missing decimals are filled with zeros and surplus ones cut, not rounded: "1.2345" gives
    // 1234.
    for (size_t i = 0; i < 3; ++i) v = v * 10 + (i < frac.size() ? digit(frac[i]) : 0);
    return v;
}

bool gvm_nmea_parse_angle(std::string_view f, int degree_digits, int32_t& units) {
    size_t point = f.find('.');
    std::string_view whole = f.substr(0, point);
    std::string_view frac = point == std::string_view::npos ? std::string_view() : f.substr(point + 1);
    // The last two digits are minutes and at least one degree digit must precede them, so latitude
    // takes 3 or 4 digits and longitude 3 to 5.
    if (whole.size() < 3 || whole.size() > static_cast<size_t>(degree_digits) + 2) return false;
    for (char c : whole)
        if (!is_digit(c)) return false;
    for (char c : frac)
        if (!is_digit(c)) return false;
    int64_t degrees = gvm_nmea_atoi(whole.substr(0, whole.size() - 2));
    int64_t minutes = gvm_nmea_atoi(whole.substr(whole.size() - 2));
    if (minutes > 59) return false;
    // Minutes with up to nine decimals, rounded to the nearest map unit
    // (60,000 units per minute); further decimals are below a millimetre.
    int64_t scale = 1, m = minutes;
    for (size_t i = 0; i < frac.size() && i < 9; ++i) {
        m = m * 10 + (frac[i] - '0');
        scale *= 10;
    }
    // For "4807.038", m is 7038 and scale 1000, which adds 422,280 units to 48 degrees. Adding
    // half the scale before dividing rounds to nearest.
    int64_t v = degrees * GVM_UNITS_PER_DEGREE + (m * 60000 + scale / 2) / scale;
    int64_t limit = int64_t(degree_digits == 2 ? 90 : 180) * GVM_UNITS_PER_DEGREE;
    // Checked on the sum, so 90 degrees exactly passes while 90 degrees and a fraction that rounds
    // to a unit or more fails.
    if (v > limit) return false;
    units = static_cast<int32_t>(v);
    return true;
}

bool gvm_gps_parse_rmc(gvm_nmea_state& st, std::string_view s) {
    gvm_gps_fix& fix = st.fix;
    std::optional<int32_t> time = parse_time(gvm_nmea_raw_field(s, 1));
    // Stored even if the sentence turns out invalid; a malformed time is stored as 0.
    fix.utc_hhmmss = time.value_or(0);

    std::string_view speed_f = gvm_nmea_raw_field(s, 7);
    // Knots x 1000 to knots x 3600; anything that does not fit the record
    // is no speed a receiver reports.
    int64_t milli = gvm_gps_parse_decimal_milli(speed_f);
    // The upper bound guarantees that the scaled speed fits the record's 32-bit field. An empty
    // field is accepted as speed 0. "22.4" gives 22400 and then 80640, which is 22.4 x 3600.
    bool speed_ok =
        (speed_f.empty() || (speed_f.size() <= 15 && plain_decimal(speed_f))) && milli <= int64_t(UINT32_MAX) * 10 / 36;
    int64_t speed = speed_ok ? milli * 36 / 10 : 0;

    std::string_view status = gvm_nmea_raw_field(s, 2);
    std::string_view lat_h = gvm_nmea_raw_field(s, 4), lon_h = gvm_nmea_raw_field(s, 6);
    std::string_view course_f = gvm_nmea_raw_field(s, 8);
    int32_t lat = 0, lon = 0;
    bool valid = !status.empty() && status[0] == 'A' && time.has_value() && speed_ok &&
                 gvm_nmea_parse_angle(gvm_nmea_raw_field(s, 3), 2, lat) &&
                 gvm_nmea_parse_angle(gvm_nmea_raw_field(s, 5), 3, lon) && (lat_h == "N" || lat_h == "S") &&
                 (lon_h == "E" || lon_h == "W") && (course_f.empty() || plain_decimal(course_f));
    if (!valid) {
        // Position and speed are zeroed, but course, altitude and satellite count keep their
        // earlier values.
        fix.flags |= GVM_FIX_NO_POSITION;
        fix.x = fix.y = 0;
        fix.speed = 0;
        return false;
    }
    fix.speed = static_cast<uint32_t>(speed);
    fix.y = lat_h == "S" ? -lat : lat;
    fix.x = lon_h == "W" ? -lon : lon;
    // No sign can occur, as the course has passed the plain decimal test. "084.4" becomes 84, and
    // an empty course becomes 0.
    fix.course = static_cast<uint16_t>(gvm_nmea_atoi(course_f.substr(0, 5)) % 360);
    fix.flags &= ~GVM_FIX_NO_POSITION;
    return true;
}

void gvm_gps_parse_gga(gvm_nmea_state& st, std::string_view s) {
    if (same_epoch_other_talker(st, s)) return;
    st.fix.utc_hhmmss = parse_time(gvm_nmea_raw_field(s, 1)).value_or(0);
    int8_t used = static_cast<int8_t>(gvm_nmea_atoi(gvm_gps_nmea_field_wide(s, 7)) & 0xFF);
    // A value of 6 in field 6 overrides the reported satellite count with 5.
    st.fix.satellites = gvm_nmea_atoi(gvm_gps_nmea_field_wide(s, 6)) == 6 ? 5 : used;
    st.fix.altitude = gvm_nmea_atoi(gvm_gps_nmea_field_wide(s, 9));
}

void gvm_gps_parse_gsv_group(gvm_nmea_state& st, std::string_view g) {
    std::string_view s1 = gvm_nmea_sentence_at(g, 0);
    int32_t sentences = gvm_nmea_atoi(gvm_gps_nmea_field(s1, 1));
    // Without a usable sentence count the table keeps its previous content.
    if (sentences < 1) return;
    int count = std::clamp(gvm_nmea_atoi(gvm_gps_nmea_field(s1, 3)), 0, GVM_GPS_MAX_SATELLITES);
    read_satellites(st, s1, 0, std::min(count, 4));
    // The count never covers records that no sentence of this group filled.
    int read = 4;
    size_t tag = 0;
    // Three sentences of four satellites fill the table, so later ones are ignored. With 11
    // satellites, k = 1 fills entries 4 to 7 and k = 2 entries 8 to 10; if the third sentence is
    // missing, the count ends at 8.
    for (int k = 1; k < 3 && k < sentences && count > read; ++k) {
        tag = next_gsv(g, tag);
        if (tag == std::string_view::npos) break;
        read_satellites(st, gvm_nmea_sentence_at(g, tag), 4 * k, std::min(count, 4 * k + 4));
        read = 4 * k + 4;
    }
    st.satellites.count = static_cast<int16_t>(std::min(count, read));
}

// Relies on the count just set by the group parser, so it must run after it; entries beyond the
// count are stale.
void gvm_gps_count_satellites(gvm_nmea_state& st) {
    int n = 0;
    for (int i = 0; i < st.satellites.count; ++i)
        if (st.satellites.sat[i].signal >= 1) ++n;
    st.satellites_with_signal = n;
}

void gvm_gps_parse_rmc_date(gvm_nmea_state& st, std::string_view s) {
    std::string_view status = gvm_nmea_raw_field(s, 2);
    if (status.find_first_of("Aa") == std::string_view::npos) return;
    std::string_view d = gvm_nmea_raw_field(s, 9);
    if (d.size() < 5) return;
    for (char c : d)
        if (!is_digit(c)) return;
    // Split from the end, so a day without its leading zero still works: "150624" is 15 June 2024
    // and "50624" is 5 June 2024. With seven or more digits the last six are used.
    size_t n = d.size();
    int32_t year = 2000 + gvm_nmea_atoi(d.substr(n - 2));
    int32_t month = gvm_nmea_atoi(d.substr(n - 4, 2));
    int32_t day = n >= 7 ? gvm_nmea_atoi(d.substr(n - 6, 2)) : gvm_nmea_atoi(d.substr(0, n - 4));
    if (month < 1 || month > 12 || day < 1 || day > 31) return;
    st.year = year;
    st.month = month;
    st.day = day;
    st.date_seen = 1;
}

int gvm_gps_check_void_rmc(const gvm_nmea_state& st) { return st.config.invalid_tolerance < 0 ? -1 : 0; }

gvm_nmea_result gvm_gps_dispatch_sentence(gvm_nmea_state& st, std::string_view unit) {
    if (all_sentences_corrupt(unit)) return gvm_nmea_result::none;
    constexpr size_t npos = std::string_view::npos;

    // An open group is closed before the unit itself is handled, so the satellite table is already
    // updated when an RMC's callback runs.
    if (gvm_nmea_find_tag(unit, "GSV") != npos)
        st.group_open = true;
    else if (st.group_open)
        end_group(st);

    if (size_t p = gvm_nmea_find_tag(unit, "GGA"); p != npos) {
        if (unit.size() > GVM_NMEA_SHORT_UNIT) gvm_gps_parse_gga(st, gvm_nmea_sentence_at(unit, p));
        return gvm_nmea_result::none;
    }
    if (gvm_nmea_find_tag(unit, "GSA") != npos) return gvm_nmea_result::none;
    if (size_t p = gvm_nmea_find_tag(unit, "RMC"); p != npos) {
        handle_rmc(st, unit, p);
        return gvm_nmea_result::fix_handed;
    }
    // Here the group is open only if this unit contains a GSV sentence, as any other unit has just
    // closed it.
    if (st.group_open) append_to_group(st, unit);
    return gvm_nmea_result::none;
}

// A group still being collected is not discarded; it fills the table again when it ends.
void gvm_nmea_clear_satellites(gvm_nmea_state& st) {
    st.satellites = {};
    st.satellites_with_signal = 0;
}

bool gvm_gps_split_line(gvm_nmea_state& st, const char* data, size_t length, size_t& pos, std::string_view& line) {
    constexpr size_t cut = GVM_NMEA_LINE_SIZE - 1;
    while (pos < length) {
        const void* lf = std::memchr(data + pos, '\n', length - pos);
        size_t end = lf ? static_cast<size_t>(static_cast<const char*>(lf) - data) : length;
        // Between calls the line length stays below the cut, so there is room for at least one
        // more byte and the loop advances.
        size_t take = std::min(end - pos, cut - st.line_length);
        std::memcpy(st.line.data() + st.line_length, data + pos, take);
        st.line_length += take;
        pos += take;
        if (st.line_length == cut || (lf && pos == end)) {
            // The view points into the state's line buffer and must be used before the next call
            // overwrites it.
            line = std::string_view(st.line.data(), st.line_length);
            // After a cut the position stays where copying stopped, so the rest of the long line
            // comes out as the next line. If a line feed follows directly, that next line is empty
            // and the dispatcher drops it.
            if (st.line_length != cut) pos = end + 1;
            st.line_length = 0;
            return true;
        }
    }
    return false;
}

void gvm_nmea_feed(gvm_nmea_state& st, const char* data, size_t length, gvm_nmea_fix_fn on_fix, void* ctx) {
    if (!data || length == 0) return;
    constexpr size_t cut = GVM_NMEA_LINE_SIZE - 1;
    if (st.config.feed_mode != 0) {
        // Discards a partial line left from line mode, so it cannot be joined to unrelated text if
        // the mode changes back.
        st.line_length = 0;
        // Views the caller's bytes directly, up to 2047 of them. They need to last only for this
        // call, because satellite groups are copied into the state.
        std::string_view unit(data, std::min(length, cut));
        if (gvm_gps_dispatch_sentence(st, unit) == gvm_nmea_result::fix_handed && on_fix) on_fix(ctx, st);
        return;
    }
    size_t pos = 0;
    std::string_view line;
    while (gvm_gps_split_line(st, data, length, pos, line)) dispatch_line(st, line, on_fix, ctx);
}
