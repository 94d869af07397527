#pragma once
// The port scan outside the program: a headless platform whose main window
// answers the scan's requests (request 2028) on the calling thread, and the
// nine serial ports mapped to pseudo-terminal receivers or to paths that do
// not exist, so nothing touches the machine's own serial devices.
#include <cstdint>
#include <string>

constexpr int GVM_SCAN_PORTS = 9;

// Starts the platform (headless, runtime folder under dir) and its window;
// the calling thread becomes the user-interface thread.  Every port is
// mapped to a missing path under dir, also in the environment, so a port the
// platform forgets (after its shutdown) still names no device.
bool gvm_scan_harness_open(const std::string& dir);
// Maps a port to a device; null or "" maps it to its missing path again.
void gvm_scan_harness_map_port(int port, const char* device);
// Answers the scan's requests until its thread has ended (true) or
// timeout_ms passed (false).
bool gvm_scan_harness_wait(uint32_t timeout_ms);
// Stops a scan and the platform.
void gvm_scan_harness_close();
