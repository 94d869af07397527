// The replay plays the customer library's part: its "receiver thread" is the
// caller's own loop, which is also the user-interface thread, so each fix
// runs the handler directly (or, in feed mode 2, is taken after the notice).
#include "tools/nmea-replay/lib/nmea_replay.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "device/gps/gps_receiver.h"
#include "engine/base/records/types.h"
#include "platform/platform.h"
#include "tools/cli_file.h"
#include "tools/nmea-replay/lib/box_check.h"
#include "tools/nmea-replay/lib/city_drive.h"
#include "tools/nmea-replay/lib/map_run.h"
#include "tools/nmea-replay/lib/position_run.h"
#include "tools/nmea-replay/lib/route_replay.h"
#include "tools/nmea-replay/lib/sensor_run.h"
#include "tools/trackbuild/lib/fix_log.h"

namespace {

// State shared by gvm_nmea_replay and the GPS hooks, which take no argument and so reach it
// through g_run. The receiver is given the addresses of fix and status, so a run must stay alive
// until the receiver is stopped. At most one of position and map is set, and both only point at
// objects that gvm_nmea_replay owns.
struct replay_run {
    std::FILE* out = nullptr;
    gvm_gps_fix fix{};
    uint16_t status = GVM_GPS_STATUS_NO_FIX;
    uint32_t fixes = 0;
    uint32_t max_fixes = 0;
    bool notified = false;
    gvm_position_run* position = nullptr;
    gvm_map_run* map = nullptr;
    // 12:34:56 is the key 123456. The date is not part of it, so a later entry with the same time
    // of day replaces the earlier one.
    std::map<int32_t, gvm_point> truth;  // by UTC time of day
};
// Set only while gvm_nmea_replay feeds NMEA, and null otherwise. The functions below use it
// without a check, so only one such run can be active at a time.
replay_run* g_run = nullptr;

// Handles the fix now in run.fix: it goes to the map run, else to positioning, else it is printed
// with the satellite table. Called as a hook or from deliver.
void print_fix() {
    replay_run& r = *g_run;
    // A delivery may hold more fixes than asked for.
    if (r.max_fixes && r.fixes >= r.max_fixes) return;
    const gvm_gps_fix& f = r.fix;
    ++r.fixes;
    if (r.map) {
        // A time without a known true position passes null, and the fix is then not judged.
        const auto t = r.truth.find(f.utc_hhmmss);
        r.map->on_fix(f, t == r.truth.end() ? nullptr : &t->second, r.out);
        return;
    }
    if (r.position) {
        r.position->on_fix(f, r.out);
        return;
    }
    int32_t t = f.utc_hhmmss;
    // The time is packed as decimal digits: 93015 gives 93015 / 10000 = 9, 930 % 100 = 30 and
    // 93015 % 100 = 15, printed as 09:30:15.
    std::fprintf(r.out, "fix %02d:%02d:%02d ", t / 10000 % 100, t / 100 % 100, t % 100);
    if (f.flags & GVM_FIX_NO_POSITION)
        std::fprintf(r.out, "no-position");
    else
        std::fprintf(r.out, "lat %.7f lon %.7f", f.y / double(GVM_UNITS_PER_DEGREE),
                     f.x / double(GVM_UNITS_PER_DEGREE));
    // The factor 1.852 / 3600 takes speed as 3600ths of a knot: 36000 is 10 knots and prints as
    // 18.52 km/h.
    std::fprintf(r.out, " alt %d m speed %.2f km/h course %u used %d flags 0x%x status %u\n", f.altitude,
                 f.speed * 1.852 / 3600.0, f.course, f.satellites, f.flags, r.status);
    const gvm_gps_satellites* s = gvm_gps_get_satellites();
    std::fprintf(r.out, "satellites %d with-signal %d", s->count, gvm_gps_satellites_with_signal());
    // The second bound keeps the loop inside the table. The count printed before it is the
    // reported one, even if the list is cut short.
    for (int i = 0; i < s->count && i < GVM_GPS_MAX_SATELLITES; ++i)
        std::fprintf(r.out, " %u/%u/%u/%u", s->sat[i].id, s->sat[i].elevation, s->sat[i].azimuth, s->sat[i].signal);
    std::fprintf(r.out, "\n");
}

// Only records the notice; deliver takes the fix once the feed call has returned.
void notify_fix() { g_run->notified = true; }

// There is no thread to start, since the replay loops deliver the data themselves, so this just
// answers 1.
int started(int) { return 1; }

// Tested between deliveries only, so the limit can be passed in the middle of a chunk; print_fix
// holds the exact count. A limit of 0 is never reached.
bool done(const gvm_nmea_replay_options& opt) { return opt.max_fixes && g_run->fixes >= opt.max_fixes; }

// Every NMEA source ends here, whether file, generated text or device. notified is a flag and not
// a count, so several notices within one delivery lead to one take.
void deliver(const char* data, size_t n) {
    gvm_gps_feed_nmea(data, static_cast<int32_t>(n));
    // Feed mode 2 posts even on this thread: take the fix as the window
    // procedure does for command 777.
    if (g_run->notified) {
        // Cleared before the take, so that a notice raised during it is kept for the next
        // delivery.
        g_run->notified = false;
        gvm_gps_take_fix();
        print_fix();
    }
}

void replay_file(std::FILE* in, const gvm_nmea_replay_options& opt) {
    // With a chunk of 0 the buffer would be empty and the first read would end the loop, so at
    // least one byte is used.
    std::vector<char> buf(opt.chunk ? opt.chunk : 1);
    size_t n;
    while (!done(opt) && (n = std::fread(buf.data(), 1, buf.size(), in)) > 0) deliver(buf.data(), n);
}

void replay_text(const std::string& text, const gvm_nmea_replay_options& opt) {
    // A step of 0 would never advance the loop below. With 10000 bytes and a chunk of 4096 the
    // deliveries are 4096, 4096 and 1808 bytes.
    const size_t chunk = opt.chunk ? opt.chunk : 1;
    for (size_t at = 0; at < text.size() && !done(opt); at += chunk)
        deliver(text.data() + at, std::min(chunk, text.size() - at));
}

// "second hhmmss x y course kmh position|none satellites" lines.
bool read_truth(const std::string& path, std::map<int32_t, gvm_point>* truth) {
    std::string text;
    if (!gvm_cli_read_file(path, &text)) return false;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        long second = 0, hhmmss = 0, x = 0, y = 0;
        char where[16] = {};
        // The two %*s fields, course and speed, are skipped and not counted, so a full line gives
        // 5. Lines that do not scan, or whose word is not "position", are passed over without an
        // error. The width 15 leaves room for the terminator in where.
        if (std::sscanf(line.c_str(), "%ld %ld %ld %ld %*s %*s %15s", &second, &hhmmss, &x, &y, where) == 5 &&
            std::string(where) == "position")
            (*truth)[static_cast<int32_t>(hhmmss)] = {static_cast<int32_t>(x), static_cast<int32_t>(y)};
    }
    return true;
}

void read_device(plat_serial* s, const gvm_nmea_replay_options& opt) {
    char buf[512];
    // A read that returns zero or less, as after idle_ms of silence, ends the run normally; it is
    // not reported as an error.
    while (!done(opt)) {
        int n = plat_serial_read(s, buf, sizeof buf, opt.idle_ms);
        if (n <= 0) break;
        deliver(buf, static_cast<size_t>(n));
    }
}

// The fixes of a sensor-aided run and what is known of their truth: the
// sensor-aided city drive, or a fix log with its truth file.  0, or the
// command's exit code.
int sensor_fixes(const gvm_nmea_replay_options& opt, std::vector<tb_log_fix>* fixes, gvm_sensor_truth* truth) {
    // The codes are 1 when the fix log cannot be opened, 2 when it does not parse, and 4 when the
    // city drive or the truth file fails.
    tb_error e;
    if (opt.city_drive) {
        gvm_city_drive_options drive;
        drive.seed = opt.seed;
        drive.sensors = true;
        drive.outage_at = opt.outage_at;
        drive.outage_seconds = opt.outage_seconds;
        const tb_track track = gvm_city_drive_track(drive);
        std::vector<tb_fix> built;
        if (!tb_build_track(track, &built, &e)) {
            std::fprintf(stderr, "nmea-replay: the city drive: %s\n", e.reason.c_str());
            return 4;
        }
        *truth = gvm_sensor_truth_of(track, built);
        // The drive is turned into log text and read back, so a generated drive passes through the
        // same reader as a log file.
        if (!tb_read_fix_log(tb_fix_log(track, built), fixes, &e)) {
            std::fprintf(stderr, "nmea-replay: the city drive's fix log: %s\n", tb_describe(e).c_str());
            return 4;
        }
        return 0;
    }
    std::FILE* in = std::fopen(opt.fixes.c_str(), "rb");
    if (!in) return 1;
    std::string text;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, in)) > 0) text.append(buf, n);
    std::fclose(in);
    if (!tb_read_fix_log(text, fixes, &e)) {
        std::fprintf(stderr, "nmea-replay: %s: %s\n", opt.fixes.c_str(), tb_describe(e).c_str());
        return 2;
    }
    // The truth file is optional; without one truth stays as the caller made it, and the caller
    // tests for that.
    if (!opt.truth.empty() && !gvm_read_sensor_truth(opt.truth, truth)) {
        std::fprintf(stderr, "nmea-replay: cannot read %s\n", opt.truth.c_str());
        return 4;
    }
    return 0;
}

// Sensor-aided fixes through the conversion and positioning, with the map
// matcher when there is a map.
int replay_sensor_fixes(const gvm_nmea_replay_options& opt, std::FILE* out, std::vector<gvm_map_fix>* map_fixes,
                        gvm_sensor_outcome* outcome) {
    std::vector<tb_log_fix> fixes;
    gvm_sensor_truth truth;
    if (const int rc = sensor_fixes(opt, &fixes, &truth)) return rc;
    // With neither true positions nor true sensor values the report gets null instead of an empty
    // truth.
    const gvm_sensor_truth* known = truth.positions.empty() && !truth.sensors ? nullptr : &truth;
    gvm_sensor_report report(known);
    // With 3600 fixes, a limit of 100 gives 100, while a limit of 0 or 5000 gives 3600.
    const uint32_t count = opt.max_fixes && opt.max_fixes < fixes.size() ? opt.max_fixes : uint32_t(fixes.size());
    // The device starts where it saved the car: here at the first position.
    gvm_point start{};
    // If no fix has a position, the start stays at 0, 0.
    for (const tb_log_fix& f : fixes)
        if (f.has_position) {
            start = {f.x, f.y};
            break;
        }
    int rc = 0;
    if (!opt.map_dir.empty()) {
        gvm_map_run map(opt.map_dir, opt.convert_mode);
        // Must come before start_at, which goes through the map run's inner pointer without a null
        // check.
        if (map.result() != 0) {
            std::fprintf(stderr, "nmea-replay: cannot open the map data set in %s\n", opt.map_dir.c_str());
            return 3;
        }
        // Set before the header and the first fix, since the report's columns belong to every
        // line. The report is declared outside this block and so outlives the map that points to
        // it.
        map.set_sensor_report(&report);
        map.start_at(start.x, start.y);
        map.print_header(out);
        for (uint32_t i = 0; i < count; ++i) {
            const auto t = truth.positions.find(fixes[i].hhmmss);
            map.on_fix(tb_gps_fix_of(fixes[i]), t == truth.positions.end() ? nullptr : &t->second, out);
        }
        map.print_summary(out);
        report.print_summary(map.state(), out);
        // Both results are copied out while the map still exists, and before the picture, so a
        // failed picture does not lose them.
        if (outcome) *outcome = report.outcome(map.state());
        if (map_fixes) *map_fixes = map.fixes();
        std::string error;
        if (!opt.png.empty() && map.write_png(opt.png, &error) != 0) {
            std::fprintf(stderr, "nmea-replay: %s\n", error.c_str());
            rc = 4;
        }
        return rc;
    }
    // Without a map the CSV line is put together here: time and positions first, then the report's
    // columns, then the line end.
    gvm_position_run run(opt.convert_mode);
    run.start_at(start.x, start.y);
    std::fprintf(out, "time,raw_x,raw_y,x,y,%s\n", gvm_sensor_report::columns());
    for (uint32_t i = 0; i < count; ++i) {
        const gvm_gps_fix f = tb_gps_fix_of(fixes[i]);
        // The result is not used, so a fix that fails conversion still gets its line, with the car
        // unmoved. treat works on a copy, so f still holds the raw position printed below.
        run.treat(f);
        const int32_t t = f.utc_hhmmss;
        std::fprintf(out, "%02d:%02d:%02d,%d,%d,%d,%d", t / 10000 % 100, t / 100 % 100, t % 100, f.x, f.y, run.car().x,
                     run.car().y);
        report.on_fix(run.state(), run.car(), t, out);
        std::fprintf(out, "\n");
    }
    report.print_summary(run.state(), out);
    if (outcome) *outcome = report.outcome(run.state());
    return rc;
}

}  // namespace

namespace {

// Whether an output file can be written where it is named: its folder
// exists and takes files, and the name is not a folder.  Checked before a
// drive, not after it.
bool writable_path(const std::string& path, std::string* why) {
    namespace fs = std::filesystem;
    // With an error code these calls do not throw; a path that cannot be examined counts as not
    // being a folder.
    std::error_code ec;
    const fs::path p(path);
    if (fs::is_directory(p, ec)) {
        *why = "it is a folder";
        return false;
    }
    // A bare name such as map.png has no parent path, so the current folder is checked.
    const fs::path folder = p.has_parent_path() ? p.parent_path() : fs::path(".");
    if (!fs::is_directory(folder, ec)) {
        *why = "the folder " + folder.string() + " does not exist";
        return false;
    }
    // A new file needs only a writable folder, an existing one must be writable itself. errno
    // comes from whichever access call failed.
    if (access(folder.c_str(), W_OK) != 0 || (fs::exists(p, ec) && access(p.c_str(), W_OK) != 0)) {
        *why = std::strerror(errno);
        return false;
    }
    return true;
}

}  // namespace

// Chooses one of three runs, in this order: a route, sensor-aided fixes, or NMEA. The first two
// return before g_run is set up; a city drive without sensors takes the NMEA way.
int gvm_nmea_replay(const gvm_nmea_replay_options& opt, std::FILE* out, std::vector<gvm_map_fix>* fixes,
                    gvm_sensor_outcome* sensors) {
    if (std::string why; !opt.png.empty() && !writable_path(opt.png, &why)) {
        std::fprintf(stderr, "nmea-replay: cannot write %s: %s\n", opt.png.c_str(), why.c_str());
        return 4;
    }
    if (!opt.route.empty()) {
        gvm_route_replay_options r;
        r.kit = opt.map_dir;
        r.route = opt.route;
        r.out = opt.out;
        r.log = opt.path;
        r.truth = opt.truth;
        r.max_fixes = opt.max_fixes;
        r.chunk = opt.chunk;
        return gvm_route_replay(r, out);
    }
    if (!opt.fixes.empty() || (opt.city_drive && opt.sensors)) {
        gvm_gps_reset_module();
        return replay_sensor_fixes(opt, out, fixes, sensors);
    }
    replay_run run;
    run.out = out;
    run.max_fixes = opt.max_fixes;
    // Must precede the hooks, which use g_run unchecked.
    g_run = &run;
    gvm_gps_reset_module();
    // Both ways of handing over a fix end in print_fix: directly as a hook, or through notify_fix
    // and deliver.
    gvm_gps_set_ui_hooks({notify_fix, print_fix, nullptr});
    gvm_gps_set_config({opt.feed_mode, opt.invalid_tolerance, 0});
    gvm_gps_set_customer_procs({nullptr, started, nullptr});
    gvm_gps_start_receiver(&run.fix, &run.status);
    std::optional<gvm_position_run> position;
    std::optional<gvm_map_run> map;
    // From here on failures are kept in rc instead of returned, so that the teardown at the end is
    // always reached while run is still alive.
    int rc = 0;
    std::string drive;
    if (!opt.map_dir.empty()) {
        if (map.emplace(opt.map_dir, opt.convert_mode).result() != 0) {
            std::fprintf(stderr, "nmea-replay: cannot open the map data set in %s\n", opt.map_dir.c_str());
            rc = 3;
        }
        // Set even when the map did not open; the nonzero rc then keeps every fix away from it.
        run.map = &*map;
        map->set_road_choice(opt.road_choice);
        if (opt.city_drive) {
            std::vector<tb_fix> fixes;
            std::string error;
            if (!gvm_city_drive(opt.seed, &fixes, &drive, &error)) {
                std::fprintf(stderr, "nmea-replay: the city drive: %s\n", error.c_str());
                rc = 4;
            }
            for (const tb_fix& f : fixes) run.truth[f.utc_hhmmss] = {f.true_x, f.true_y};
        } else if (!opt.truth.empty() && !read_truth(opt.truth, &run.truth)) {
            rc = 2;
        }
        if (rc == 0) map->print_header(out);
    } else if (opt.position) {
        run.position = &position.emplace(opt.convert_mode);
    }

    // An earlier failure skips all sources. Otherwise the path is checked first, so that a missing
    // file or a folder gets its own message; it is then tried as a serial device and, if that does
    // not open, read as a plain file.
    if (rc != 0) {
    } else if (run.map && opt.city_drive) {
        replay_text(drive, opt);
    } else if (struct stat st{}; ::stat(opt.path.c_str(), &st) != 0) {
        rc = gvm_cli_bad_file(opt.path, std::strerror(errno));
    } else if (S_ISDIR(st.st_mode)) {
        rc = gvm_cli_bad_file(opt.path, "a folder, not a file");
    } else if (plat_serial* s = plat_serial_open_path(opt.path.c_str(), opt.baud)) {
        read_device(s, opt);
        plat_serial_close(s);
    } else if (std::FILE* in = std::fopen(opt.path.c_str(), "rb")) {
        replay_file(in, opt);
        std::fclose(in);
    } else {
        rc = gvm_cli_bad_file(opt.path, std::strerror(errno));
    }
    if (rc == 0 && run.position) run.position->print_summary(out);
    if (rc == 0 && run.map) {
        const gvm_map_summary s = run.map->print_summary(out);
        // The box check turns the number of fixes outside the box into the exit code; the fixes
        // and the picture are still delivered whatever it says.
        rc = gvm_replay_box_check(rc, s.fixes, s.outside_box);
        if (fixes) *fixes = run.map->fixes();
        std::string error;
        if (!opt.png.empty() && run.map->write_png(opt.png, &error) != 0) {
            std::fprintf(stderr, "nmea-replay: %s\n", error.c_str());
            // A failed picture does not hide a code already set by the box check.
            rc = rc == 0 ? 4 : rc;
        }
    }
    // The order matters: gvm_position_run's destructor withdraws the date source it took from the
    // GPS module, so it goes before the module is stopped and reset. g_run is cleared last, once
    // the hooks have no more use for it.
    position.reset();
    map.reset();
    gvm_gps_stop_receiver();
    gvm_gps_reset_module();
    g_run = nullptr;
    return rc;
}
