#pragma once
// navi-portscan's run: one port scan over COM1 to COM9 with a pseudo-terminal
// receiver on one port (or none) and the others absent, printing every probe
// and the outcome.
#include <cstdint>
#include <cstdio>
#include <string>

struct gvm_portscan_options {
    std::string log;        // NMEA log the receiver plays
    int port = 0;           // the receiver's port (1..9), 0 for none
    uint32_t rate = 9600;   // the receiver's rate
    size_t start = 0;       // offset in the log of its first byte
    uint32_t probe_ms = 0;  // 0: the scan's own setting
    uint32_t poll_ms = 0;   // 0: the scan's own setting
    std::string work_dir;   // private folder ("" : a new one under /tmp)
};

// Prints "probe N COMp: RATE RESULT MS ms" per probe, then the status line
// the scan ended with and, when it found the receiver, "found COMp: RATE at
// probe N".  Returns 0 found, 1 not found, 2 when the run could not be set
// up (the reason on stderr).
int gvm_portscan_run(const gvm_portscan_options& options, std::FILE* out);
