#pragma once
// One probe of the GPS port scan: a port is opened at one rate and read on a
// reader thread of its own until NMEA text shows, 1024 bytes of anything else
// came, or the probe time ran out.
//
// Threads: only the scan thread calls the probe; the reader writes the
// buffer, the count and the result flag and then signals the done event, and
// the scan thread reads them only after it has joined the reader.  cancel and
// the done event may be set from any thread to end a probe early.
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/platform.h"

constexpr size_t GVM_GPS_PROBE_BUFFER_SIZE = 1024;
// Text is looked at only once this much has come, so a sentence that starts
// the buffer is not taken from a line that opened mid-way.
constexpr size_t GVM_GPS_PROBE_MIN_BYTES = 200;

// What a probe answers.
enum : int32_t {
    GVM_GPS_PROBE_FOUND = 0,        // NMEA text at this rate
    GVM_GPS_PROBE_CANNOT_OPEN = 1,  // missing, no terminal or held by another reader
    GVM_GPS_PROBE_NO_RECEIVER = 2,  // silent, other text, or the device refused the rate
};

// How a probe opens a port: the platform's serial ports unless replaced.
using gvm_gps_open_port_fn = plat_serial* (*)(int port, uint32_t baud, plat_serial_status* status);

// Module settings of the scan, chosen once here and read by the scan, the
// tools and the tests.
struct gvm_gps_probe_settings {
    uint32_t probe_ms = 4000;  // longest a probe waits for one port at one rate
    uint32_t poll_ms = 20;     // the reader's wait for data and the slice of every wait
    gvm_gps_open_port_fn open_port = nullptr;
};

struct gvm_gps_probe {
    gvm_gps_probe_settings settings;
    plat_serial* port = nullptr;
    plat_thread* reader = nullptr;
    plat_event* done = nullptr;  // manual reset, not signalled: the reader has decided
    plat_event* free = nullptr;  // manual reset, signalled: no probe holds a port
    std::atomic<int32_t> result_flag{0};
    std::atomic<bool> cancel{false};
    uint32_t count = 0;                                           // bytes read into the buffer
    std::array<uint8_t, GVM_GPS_PROBE_BUFFER_SIZE + 1> buffer{};  // the last byte stays 0
};

// Creates the done and free events; false (none kept) when one cannot be made.
bool gvm_gps_probe_create_events(gvm_gps_probe& p);
void gvm_gps_probe_close_events(gvm_gps_probe& p);

// Offset of the first sentence tag a receiver sends ("PSRFTXT", and RMC or
// GSV of every talker the NMEA feed reads) at offset 1 or later, else -1.
int32_t gvm_gps_find_in_buffer(std::string_view text);

// Opens a port for a probe: rate, DTR and RTS, both queues purged.
plat_serial* gvm_gps_open_scan_port(const gvm_gps_probe_settings& settings, int port, uint32_t rate,
                                    plat_serial_status* status);
void gvm_gps_close_scan_port(gvm_gps_probe& p);

// The reader thread's procedure (arg: the probe).
void gvm_gps_probe_reader(plat_thread* self, void* probe);
// Starts the reader and raises DTR; when the thread cannot start, the done
// event is signalled at once.
bool gvm_gps_start_probe_reader(gvm_gps_probe& p);
// Asks the reader to end and joins it (it ends within one poll slice).
void gvm_gps_stop_probe_reader(gvm_gps_probe& p);

// Probes one port at one rate: one of the GVM_GPS_PROBE_ answers.
int32_t gvm_gps_probe_port(gvm_gps_probe& p, int port, uint32_t rate);
