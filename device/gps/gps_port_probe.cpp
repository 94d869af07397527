// One probe of the GPS port scan.
//
// No thread is ever ended by force: the reader waits for data at most one
// poll slice at a time and looks at its stop flag in between, and every wait
// of the scan thread is sliced the same way and gives up once the probe is
// cancelled, so a stop comes through within a slice or two.
#include "device/gps/gps_port_probe.h"

#include <algorithm>
#include <chrono>

#include "device/gps/nmea.h"

namespace {

using steady = std::chrono::steady_clock;

bool known_talker(std::string_view t) {
    return std::find(gvm_nmea_talkers.begin(), gvm_nmea_talkers.end(), t) != gvm_nmea_talkers.end();
}

// A sentence tag that only a talking receiver sends.  Besides the GPS talker,
// multi-constellation receivers send their RMC and GSV as GN, GL, GB, BD or GA
// only, sometimes far apart; the SiRF text message comes at start-up.
bool receiver_tag_at(std::string_view text, size_t i) {
    std::string_view s = text.substr(i);
    if (s.starts_with("PSRFTXT")) return true;
    if (s.size() < 5) return false;
    std::string_view type = s.substr(2, 3);
    return (type == "RMC" || type == "GSV") && known_talker(s.substr(0, 2));
}

// Waits for an event at most ms (PLAT_INFINITE: no limit) in poll slices;
// false on the time-out or once the probe is cancelled.
bool wait_sliced(gvm_gps_probe& p, plat_event* e, uint32_t ms) {
    const auto end = steady::now() + std::chrono::milliseconds(ms);
    const uint32_t slice = std::max<uint32_t>(p.settings.poll_ms, 1);
    for (;;) {
        if (p.cancel.load()) return false;
        uint32_t wait = slice;
        if (ms != PLAT_INFINITE) {
            auto left = std::chrono::ceil<std::chrono::milliseconds>(end - steady::now()).count();
            if (left <= 0) return plat_event_wait(e, 0);
            wait = std::min<uint32_t>(slice, static_cast<uint32_t>(left));
        }
        if (plat_event_wait(e, wait)) return true;
    }
}

}  // namespace

bool gvm_gps_probe_create_events(gvm_gps_probe& p) {
    p.done = plat_event_create(true, false);
    p.free = plat_event_create(true, true);
    if (p.done && p.free) return true;
    gvm_gps_probe_close_events(p);
    return false;
}

void gvm_gps_probe_close_events(gvm_gps_probe& p) {
    plat_event_destroy(p.done);
    plat_event_destroy(p.free);
    p.done = p.free = nullptr;
}

int32_t gvm_gps_find_in_buffer(std::string_view text) {
    for (size_t i = 1; i < text.size(); ++i)
        if (receiver_tag_at(text, i)) return static_cast<int32_t>(i);
    return -1;
}

plat_serial* gvm_gps_open_scan_port(const gvm_gps_probe_settings& settings, int port, uint32_t rate,
                                    plat_serial_status* status) {
    plat_serial_status st = plat_serial_status::cannot_open;
    plat_serial* s = settings.open_port ? settings.open_port(port, rate, &st) : plat_serial_open(port, rate, &st);
    if (s && (!plat_serial_set_lines(s, true, true) || !plat_serial_purge(s))) {
        plat_serial_close(s);
        s = nullptr;
        st = plat_serial_status::cannot_open;
    }
    if (!s && st == plat_serial_status::ok) st = plat_serial_status::cannot_open;
    if (status) *status = st;
    return s;
}

void gvm_gps_close_scan_port(gvm_gps_probe& p) {
    plat_serial_close(p.port);
    p.port = nullptr;
}

void gvm_gps_probe_reader(plat_thread* self, void* probe) {
    auto& p = *static_cast<gvm_gps_probe*>(probe);
    bool found = false;
    while (!found && p.count < GVM_GPS_PROBE_BUFFER_SIZE && !plat_thread_should_stop(self)) {
        plat_serial_clear_errors(p.port);
        uint8_t* at = p.buffer.data() + p.count;
        int n = plat_serial_read(p.port, at, GVM_GPS_PROBE_BUFFER_SIZE - p.count, p.settings.poll_ms);
        if (n < 0) break;  // the port went away
        if (n == 0) continue;
        p.count += static_cast<uint32_t>(n);
        if (p.count >= GVM_GPS_PROBE_MIN_BYTES) {
            std::string_view text(reinterpret_cast<const char*>(p.buffer.data()), p.count);
            found = gvm_gps_find_in_buffer(text) > 0;
        }
    }
    if (found) p.result_flag.store(1);
    plat_event_set(p.done);
}

bool gvm_gps_start_probe_reader(gvm_gps_probe& p) {
    p.reader = plat_thread_start(gvm_gps_probe_reader, &p);
    if (!p.reader) {
        plat_event_set(p.done);
        return false;
    }
    plat_serial_set_lines(p.port, true, true);
    return true;
}

void gvm_gps_stop_probe_reader(gvm_gps_probe& p) {
    if (!p.reader) return;
    plat_thread_request_stop(p.reader);
    plat_thread_join(p.reader, PLAT_INFINITE);
    p.reader = nullptr;
}

int32_t gvm_gps_probe_port(gvm_gps_probe& p, int port, uint32_t rate) {
    if (!wait_sliced(p, p.free, PLAT_INFINITE)) return GVM_GPS_PROBE_NO_RECEIVER;
    plat_event_reset(p.free);
    p.result_flag.store(0);
    plat_serial_status status = plat_serial_status::cannot_open;
    p.port = gvm_gps_open_scan_port(p.settings, port, rate, &status);
    if (!p.port) {
        plat_event_set(p.free);
        // A device that takes the port but not this rate may take the next.
        return status == plat_serial_status::rate_refused ? GVM_GPS_PROBE_NO_RECEIVER : GVM_GPS_PROBE_CANNOT_OPEN;
    }
    p.count = 0;
    p.buffer.fill(0);
    gvm_gps_start_probe_reader(p);
    wait_sliced(p, p.done, p.settings.probe_ms);
    plat_event_reset(p.done);
    gvm_gps_stop_probe_reader(p);
    gvm_gps_close_scan_port(p);
    plat_event_set(p.free);
    return p.result_flag.load() == 1 ? GVM_GPS_PROBE_FOUND : GVM_GPS_PROBE_NO_RECEIVER;
}
