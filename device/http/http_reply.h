#pragma once
// The pieces of one HTTP download that need no socket: checking the target,
// the request text, the dotted-address reader and the reply reader, which
// pulls from any byte source (a socket, or memory in tests and the fuzzer).
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "device/http/http_client.h"

// A byte source the reply reader pulls from.  read: up to n bytes into buf;
// the count, 0 when nothing came within the source's wait (or the download
// was cancelled), -1 when the stream ended or failed.
struct gvm_http_source {
    int (*read)(void* self, uint8_t* buf, size_t n);
    void* self;
};

struct gvm_http_reply {
    int32_t code;     // GVM_HTTP_OK or a result code
    uint32_t length;  // body bytes in the buffer (those received, on failure)
};

// Reads the status line, the header, and the body framed by chunked
// transfer (every chunk, chunk extensions ignored) or by Content-Length into
// body.  A reply without either is read as chunked.  The whole body must fit
// body; progress (when set) gets (body, length known so far, 0) once the
// first length is known, then (body, length known so far, received) after
// every piece.
gvm_http_reply gvm_tmc_http_read_reply(const gvm_http_source& source, std::span<uint8_t> body,
                                       gvm_tmc_http_progress_cb progress);

// Host and path fit for a request: both present, no control character,
// space or DEL, and a path that is "/..." or "http://...".
bool gvm_tmc_http_target_ok(const char* host, const char* path);

// The request text into out; its length, or 0 when it does not fit.
size_t gvm_tmc_http_build_request(const char* host, const char* path, std::span<char> out);

// Reads "a.b.c.d" strictly: four decimal numbers of 0..255 with one to three
// digits, separated by single dots, nothing else.
bool gvm_tmc_http_parse_dotted(const char* text, std::array<uint8_t, 4>* address);
