#pragma once
// The command's --serve: the traffic server of the kit's zone on a loopback
// port, and, with --render, one download of it through the program's own
// HTTP worker and traffic callbacks before the frames are drawn.
#include <cstdint>
#include <string>
#include <vector>

#include "device/traffic/traffic_event.h"

struct trafficbuild_serve_options {
    std::string kit;
    std::string location_file;
    uint16_t port = 0;      // 0: the system picks
    uint32_t life_s = 600;  // the server ends by itself after this
    uint32_t zones = 1;     // zones of the demo city, each served
    std::string prefix;     // frames (and the download) when not empty
};

// Writes the kit's file list and zone table, serves a snapshot of the events
// and, with a prefix, downloads and draws it ("state S zone Z events N
// update T drawn D" after the frames' lines).  0, or -1 with the reason.
int32_t trafficbuild_serve(const trafficbuild_serve_options& o, const std::vector<gvm_tmc_event>& events,
                           std::string* log, std::string* error);
