#pragma once
// One download over a socket, as the worker and gvm_tmc_http_get run it.
#include <cstdint>
#include <span>

#include "device/http/http_reply.h"

struct gvm_http_download {
    const char* host;
    uint32_t port;
    uint32_t numeric_host;
    const char* path;
    std::span<uint8_t> body;
    gvm_tmc_http_progress_cb progress;
    const uint32_t* cancel;  // non-zero ends every wait; null: not cancellable
    // Called once the request is sent, before the reply is awaited; null: none.
    void (*sent)(void* arg);
    void* sent_arg;
};

// Connect, send the request, read the reply; the socket is closed on every
// path.  Waits and the whole download are bounded by the module's limits.
gvm_http_reply gvm_tmc_http_download(const gvm_http_download& d);

// The download status for a result.
int32_t gvm_tmc_http_download_status(const gvm_http_reply& reply);
