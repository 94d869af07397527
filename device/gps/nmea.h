#pragma once
// NMEA 0183 text to the GPS fix record, the satellite table, the fix status
// word and the GPS date.  This is the single-threaded core of the feed: it
// owns no thread, no lock and no registered address; gps_receiver.cpp wraps
// it with the hand-over to the user-interface thread.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/base/records/gps_fix.h"

// One satellite of the satellite table.
struct gvm_gps_satellite {
    uint16_t id;         // PRN
    uint16_t elevation;  // degrees, 0..90
    uint16_t azimuth;    // degrees, 0..359
    uint16_t signal;     // SNR in dB, 0 = none
};
static_assert(sizeof(gvm_gps_satellite) == 8);

constexpr int GVM_GPS_MAX_SATELLITES = 12;

// The talkers whose sentences the feed reads alike (GPS, multi-constellation,
// GLONASS, BeiDou in both spellings, Galileo).
inline constexpr std::array<std::string_view, 6> gvm_nmea_talkers = {"GP", "GN", "GL", "GB", "BD", "GA"};

// The 98-byte satellite table read by the GPS status screens.  Records from
// index count on are stale.
struct gvm_gps_satellites {
    int16_t count;  // 0..12
    gvm_gps_satellite sat[GVM_GPS_MAX_SATELLITES];
};
static_assert(sizeof(gvm_gps_satellites) == 98);
static_assert(offsetof(gvm_gps_satellites, sat) == 2);

// The configuration values the feed reads (system configuration fields
// 89, 22 and 9).
struct gvm_nmea_config {
    int32_t feed_mode = 0;          // 0 split into lines; else one unit per delivery; 2 also post
    int32_t invalid_tolerance = 0;  // consecutive invalid RMC tolerated; above 30 taken as 30
    int32_t clock_from_gps = 0;     // non-zero: set the device clock from GPS time
};

constexpr size_t GVM_NMEA_LINE_SIZE = 2048;       // line buffer; a longer line is cut at 2047
constexpr size_t GVM_NMEA_GROUP_SIZE = 1024;      // satellite group buffer
constexpr size_t GVM_NMEA_FIELD_SIZE = 50;        // field copy: 49 characters
constexpr size_t GVM_NMEA_FIELD_WIDE_SIZE = 150;  // wide field copy: 149 characters
constexpr size_t GVM_NMEA_SHORT_UNIT = 20;        // units this long or shorter are not parsed

// What dispatching one unit did.
enum class gvm_nmea_result {
    none,        // nothing handed on
    fix_handed,  // an RMC unit: the fix goes to the user-interface thread
};

struct gvm_nmea_state {
    gvm_nmea_config config;

    gvm_gps_fix fix{};
    uint16_t status = GVM_GPS_STATUS_NO_FIX;
    gvm_gps_satellites satellites{};
    int32_t satellites_with_signal = 0;

    int32_t year = 1900, month = 1, day = 1;
    int32_t date_seen = 0;
    int32_t invalid_count = 0;
    // Set by a valid RMC once a date is known and the clock is taken from GPS.
    bool clock_sync_due = false;

    // A line not yet ended by a line feed (carried over to the next delivery).
    std::array<char, GVM_NMEA_LINE_SIZE> line{};
    size_t line_length = 0;

    std::array<char, GVM_NMEA_GROUP_SIZE> group{};
    size_t group_length = 0;
    bool group_open = false;

    // The talker and time of the last GGA parsed: a second GGA of the same
    // epoch from another talker (a receiver's per-constellation share of the
    // same fix, e.g. GLGGA after GPGGA) is skipped.
    char gga_talker[2] = {0, 0};
    char gga_time[16] = {};
};

// Called for every RMC unit, after the fix record has been updated.
using gvm_nmea_fix_fn = void (*)(void* ctx, const gvm_nmea_state& state);

// Feeds one delivery.  Mode 0 splits it into lines (a line not yet ended is
// kept for the next delivery); any other mode dispatches it as one unit.
void gvm_nmea_feed(gvm_nmea_state& st, const char* data, size_t length, gvm_nmea_fix_fn on_fix, void* ctx);

// Takes the next line of a delivery from `pos` into the line buffer.  true
// with `line` (without its line feed; a carriage return stays) when a line
// is complete: at a line feed, or cut at 2047 characters.  false when the
// delivery is used up; the unfinished line stays for the next delivery.
bool gvm_gps_split_line(gvm_nmea_state& st, const char* data, size_t length, size_t& pos, std::string_view& line);

// Resets the satellite table (receiver start, simulated source).
void gvm_nmea_clear_satellites(gvm_nmea_state& st);

// Dispatches one unit (a line, or a whole delivery outside mode 0).
gvm_nmea_result gvm_gps_dispatch_sentence(gvm_nmea_state& st, std::string_view unit);

// Position of the first sentence "$<talker><type>" (talkers GP, GN, GL, GB,
// BD, GA) at or after `from` whose checksum is absent or right; npos when none.
size_t gvm_nmea_find_tag(std::string_view text, std::string_view type, size_t from = 0);

// The sentence starting at `tag` up to its checksum, line end or next '$'.
std::string_view gvm_nmea_sentence_at(std::string_view text, size_t tag);

// Field n of a sentence (field 0 the tag): empty when missing or empty.
std::string_view gvm_nmea_raw_field(std::string_view sentence, int n);
// Field n as copied by the system: at most 49 characters ("wide": 149),
// "0" when missing or empty.
std::string_view gvm_gps_nmea_field(std::string_view sentence, int n);
std::string_view gvm_gps_nmea_field_wide(std::string_view sentence, int n);

// Integer conversion of leading digits (optional blanks and sign), saturated.
int32_t gvm_nmea_atoi(std::string_view text);

// Knots and the like with three decimals: "12.5" gives 12500; empty or over
// 15 characters gives 0; a character that is not a digit counts as '0'.
int64_t gvm_gps_parse_decimal_milli(std::string_view text);

// Angle "ddmm.mmmm" (lat, 2 degree digits) or "dddmm.mmmm" (lon) to map
// units, rounded to the nearest unit.  false when the field is malformed or
// out of range.
bool gvm_nmea_parse_angle(std::string_view field, int degree_digits, int32_t& units);

// The sentence parsers; `sentence` starts at the tag.  RMC returns true for a
// valid fix.
bool gvm_gps_parse_rmc(gvm_nmea_state& st, std::string_view sentence);
void gvm_gps_parse_gga(gvm_nmea_state& st, std::string_view sentence);
void gvm_gps_parse_gsv_group(gvm_nmea_state& st, std::string_view group);
void gvm_gps_parse_rmc_date(gvm_nmea_state& st, std::string_view sentence);
void gvm_gps_count_satellites(gvm_nmea_state& st);
// Failure (-1) only with a negative tolerance, else 0.
int gvm_gps_check_void_rmc(const gvm_nmea_state& st);

// Invalid-fix tolerance as used: values above 30 are 30.
int32_t gvm_nmea_tolerance(const gvm_nmea_config& c);
