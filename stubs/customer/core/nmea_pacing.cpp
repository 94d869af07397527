/*
 * Cuts an NMEA log into deliveries in one pass over its lines. Each line's time of day is extended
 * by the midnights passed so far, and a change in the result opens a new delivery. A line whose
 * time cannot be read joins the current one.
 */
#include "stubs/customer/core/nmea_pacing.h"

namespace {

constexpr int64_t k_day_ms = 24LL * 3600 * 1000;

bool digits(std::string_view s) {
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return !s.empty();
}

int64_t parse_hhmmss(std::string_view f) {
    if (f.size() < 6 || !digits(f.substr(0, 6))) return -1;
    const int64_t h = (f[0] - '0') * 10 + (f[1] - '0');
    const int64_t m = (f[2] - '0') * 10 + (f[3] - '0');
    const int64_t s = (f[4] - '0') * 10 + (f[5] - '0');
    // Second 60 is let through for a leap second.
    if (h > 23 || m > 59 || s > 60) return -1;
    int64_t ms = 0;
    if (f.size() > 6) {
        if (f[6] != '.') return -1;
        // Padded or cut to three digits: ".5" gives 500 ms, ".1234" gives 123.
        std::string_view frac = f.substr(7, 3);
        for (size_t i = 0; i < 3; ++i)
            ms = ms * 10 + (i < frac.size() && frac[i] >= '0' && frac[i] <= '9' ? frac[i] - '0' : 0);
    }
    return ((h * 60 + m) * 60 + s) * 1000 + ms;
}

std::string_view field(std::string_view sentence, int n) {
    size_t start = 0;
    for (int i = 0; i < n; ++i) {
        start = sentence.find(',', start);
        if (start == std::string_view::npos) return {};
        ++start;
    }
    // Stopping at '*' too keeps the checksum out of the last field.
    size_t end = sentence.find_first_of(",*", start);
    return sentence.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
}

}  // namespace

int64_t stub_sentence_time_ms(std::string_view s) {
    if (s.size() < 7 || s[0] != '$') return -1;
    // Skips '$' and the two-letter talker, so GPRMC and GNRMC both match.
    const std::string_view type = s.substr(3, 3);
    if (type == "RMC" || type == "GGA" || type == "GNS" || type == "ZDA") return parse_hhmmss(field(s, 1));
    if (type == "GLL") return parse_hhmmss(field(s, 5));
    return -1;
}

std::vector<stub_nmea_epoch> stub_split_nmea_log(std::string_view log) {
    std::vector<stub_nmea_epoch> out;
    int64_t first = -1, current = -1, days = 0, last_raw = -1;
    size_t pos = 0;
    while (pos < log.size()) {
        size_t end = log.find('\n', pos);
        std::string_view line = log.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
        pos = end == std::string_view::npos ? log.size() : end + 1;
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
        if (line.empty() || line[0] == '#') continue;
        const int64_t raw = stub_sentence_time_ms(line);
        if (raw >= 0) {
            // 23:59:59 followed by 00:00:00 adds a day; a sentence one second late does not.
            if (last_raw >= 0 && raw + k_day_ms / 2 < last_raw) ++days;
            last_raw = raw;
            const int64_t t = raw + days * k_day_ms;
            if (first < 0) first = t;
            if (t != current || out.empty()) {
                current = t;
                // A time before the first is held at 0, since the unsigned cast would wrap a
                // negative offset.
                out.push_back({static_cast<uint32_t>(t >= first ? t - first : 0), {}});
            }
        } else if (out.empty()) {
            // Untimed lines at the head get their own delivery at 0; the first timed line then
            // opens another, also at 0.
            out.push_back({0, {}});
        }
        out.back().text.append(line);
        out.back().text.append("\r\n");
    }
    return out;
}
