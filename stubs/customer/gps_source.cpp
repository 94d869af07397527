#include "stubs/customer/gps_source.h"

#include <strings.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

#include "platform/platform.h"
#include "stubs/customer/core/nmea_pacing.h"

namespace {

constexpr uint32_t k_read_slice_ms = 100;
constexpr auto k_pace_slice = std::chrono::milliseconds(5);
constexpr size_t k_largest_log = 64u << 20;

void tell(const stub_gps_source::setup& s, const std::string& text) {
    if (s.say) s.say(text.c_str());
}

bool plain_file(const char* path) {
    struct stat st {};
    return path && stat(path, &st) == 0 && S_ISREG(st.st_mode);
}

void read_device(const stub_gps_source::setup& s, int port, const std::atomic<bool>& stop) {
    plat_serial_status why = plat_serial_status::ok;
    plat_serial* dev = plat_serial_open(port, s.baud > 0 ? static_cast<uint32_t>(s.baud) : 0, &why);
    if (!dev) {
        tell(s, "no receiver on " + s.port + (why == plat_serial_status::rate_refused ? " (rate refused)" : ""));
        return;
    }
    tell(s, "reading " + s.port);
    char buf[512];
    while (!stop) {
        const int n = plat_serial_read(dev, buf, sizeof buf, k_read_slice_ms);
        if (n < 0) {
            tell(s, "receiver on " + s.port + " gone");
            break;
        }
        if (n > 0 && s.feed) s.feed(buf, n);
    }
    plat_serial_close(dev);
}

// Each delivery goes out once the program's clock has moved on by its time
// since the first fix, counted from the tick at which the log was read.
void replay_log(const stub_gps_source::setup& s, const std::string& path, const std::vector<stub_nmea_epoch>& epochs,
                uint32_t start, const std::atomic<bool>& stop) {
    tell(s, "replaying " + std::to_string(epochs.size()) + " fixes of " + path);
    for (const stub_nmea_epoch& e : epochs) {
        while (!stop && s.tick && static_cast<int32_t>(s.tick() - start - e.at_ms) < 0)
            std::this_thread::sleep_for(k_pace_slice);
        if (stop) return;
        if (s.feed) s.feed(e.text.data(), static_cast<int32_t>(e.text.size()));
    }
    tell(s, "log ended");
}

// The log's text split into its epochs; false when it cannot be read or is
// too large.
bool read_log(const char* path, std::vector<stub_nmea_epoch>* epochs) {
    std::ifstream f(path, std::ios::binary);
    std::ostringstream text;
    text << f.rdbuf();
    if (!f || text.str().size() > k_largest_log) return false;
    *epochs = stub_split_nmea_log(text.str());
    return true;
}

}  // namespace

int stub_port_number(const std::string& name) {
    if (name.size() < 5 || strncasecmp(name.c_str(), "COM", 3) != 0 || name.back() != ':') return 0;
    int n = 0;
    for (size_t i = 3; i + 1 < name.size(); ++i) {
        if (name[i] < '0' || name[i] > '9' || n > 255) return 0;
        n = n * 10 + (name[i] - '0');
    }
    return n >= 1 && n <= 255 ? n : 0;
}

void stub_gps_source::start(const setup& s) {
    stop();
    stop_ = false;
    // A log is read here, on the caller's thread (the program's start of
    // the receiver), so the program's clock does not run on while a large
    // log is read in real time: the replay starts at this tick.
    log_named_ = log_read_ = false;
    epochs_.clear();
    if (const int port = stub_port_number(s.port); port != 0) {
        const char* named = std::getenv(("GVM_COM" + std::to_string(port)).c_str());
        if (plain_file(named)) {
            log_named_ = true;
            log_path_ = named;
            log_read_ = read_log(named, &epochs_);
            log_start_ = s.tick ? s.tick() : 0;
        }
    }
    thread_ = std::thread(&stub_gps_source::run, this, s);
}

void stub_gps_source::stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
}

void stub_gps_source::run(setup s) {
    const int port = stub_port_number(s.port);
    if (port == 0) {
        tell(s, "no port named (\"" + s.port + "\")");
        return;
    }
    if (!log_named_)
        read_device(s, port, stop_);
    else if (!log_read_)
        tell(s, "cannot replay " + log_path_);
    else
        replay_log(s, log_path_, epochs_, log_start_, stop_);
}
