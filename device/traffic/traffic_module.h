#pragma once
// The download module's record, shared by its files (traffic_download.cpp,
// traffic_lookup.cpp, traffic_zones.cpp).
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "device/http/http_client.h"
#include "device/traffic/traffic_download.h"
#include "device/traffic/traffic_snapshot.h"
#include "engine/base/records/app_records.h"

struct gvm_tmc_download_module {
    gvm_tmc_hooks hooks;
    std::string host;  // empty: no server named, nothing is fetched
    uint32_t port = 80;
    uint32_t numeric_host = 0;
    std::string path = GVM_TMC_DEFAULT_PATH;
    bool centre_rule = true;
    bool works_without_fix = false;  // no zone choice by position
    // The state code: the progress callback stores it on the worker.
    std::atomic<int32_t> state{GVM_TMC_IDLE};
    std::atomic<int32_t> progress_state{GVM_TMC_RECEIVING};
    bool loaded = false;
    int32_t age = 0;
    int32_t failures = 0;
    bool list_read = false;
    bool started = false;
    // The loaded snapshot and the buffer a reply is checked in.
    std::unique_ptr<uint8_t[]> snapshot;
    std::unique_ptr<uint8_t[]> spare;
    gvm_tmc_snapshot_info info;
    char update_time[24] = {};
    int32_t saved_route_count = -1;
    std::unique_ptr<gvm_link_penalty[]> route_events;
    // Zone and descriptor names, terminated copies for the name lists.
    char name[GVM_TMC_NAME_SIZE + 1] = {};
};

gvm_tmc_download_module& gvm_tmc_download_state();
