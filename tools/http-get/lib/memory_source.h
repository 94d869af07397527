#pragma once
// A reply held in memory as the reply reader's byte source, handed out in
// pieces of a chosen size, optionally ending with a wait that times out
// instead of the end of the stream.
#include <algorithm>
#include <cstring>
#include <span>

#include "device/http/http_reply.h"

struct gvm_http_memory_source {
    std::span<const uint8_t> data;
    size_t piece = SIZE_MAX;    // bytes per read at most
    bool stall_at_end = false;  // the end reads as a time-out (0), not as a closed stream (-1)
    size_t at = 0;

    gvm_http_source source() { return {read, this}; }

    static int read(void* self, uint8_t* buf, size_t n) {
        auto* m = static_cast<gvm_http_memory_source*>(self);
        if (m->at >= m->data.size()) return m->stall_at_end ? 0 : -1;
        size_t k = std::min({n, m->piece, m->data.size() - m->at, size_t{1} << 30});
        std::memcpy(buf, m->data.data() + m->at, k);
        m->at += k;
        return static_cast<int>(k);
    }
};
