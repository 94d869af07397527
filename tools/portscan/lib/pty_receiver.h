#pragma once
// A GPS receiver on a pseudo-terminal, for the port scan's tests, benchmark
// and navi-portscan.  The slave side is the device a serial port is mapped
// to; the master plays an NMEA log at line speed (rate / 10 bytes a second,
// from a start offset, round and round).  Whoever reads the slave gets the
// log while the slave is set to the receiver's rate (read through the
// master) and framing junk at any other rate, as a UART at the wrong rate
// would.  Bytes nobody reads are lost, as on a real line.
#include <cstdint>
#include <string>

struct gvm_pty_receiver;

struct gvm_pty_receiver_options {
    std::string text;      // what the receiver sends (a log without its comment lines)
    uint32_t rate = 9600;  // the receiver's rate
    size_t start = 0;      // offset in text of the first byte sent
    uint32_t seed = 1;     // of the junk
};

// Starts the receiver thread; null when no pseudo-terminal can be made or
// the text is empty.
gvm_pty_receiver* gvm_pty_receiver_start(const gvm_pty_receiver_options& options);
// The slave device's path.
const char* gvm_pty_receiver_device(const gvm_pty_receiver* r);
// The slave's rate as the receiver sees it now.
uint32_t gvm_pty_receiver_line_rate(const gvm_pty_receiver* r);
void gvm_pty_receiver_stop(gvm_pty_receiver* r);

// Reads an NMEA log and drops its comment lines (those starting with '#');
// false when the file cannot be read.
bool gvm_read_nmea_log(const std::string& path, std::string* text);

// The slave rate of a pseudo-terminal, read through its master.
uint32_t gvm_pty_slave_rate(int master_fd);
