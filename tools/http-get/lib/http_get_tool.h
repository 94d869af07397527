#pragma once
// navi-http-get: one download through the program's HTTP client, its worker,
// message 3025 and the finished callback, on a headless main window.
#include <cstdint>
#include <cstdio>
#include <string>

struct gvm_http_get_options {
    std::string serve;         // a loopback behaviour to serve (target is then the path), or empty
    std::string target;        // "http://host[:port]/path", or with serve the request target
    std::string out_file;      // where the body goes (empty: nowhere)
    uint32_t wait_ms = 0;      // the client's wait limit (0: its default)
    uint32_t deadline_ms = 0;  // the client's download deadline (0: its default)
};

// Prints "result R (words), status S (words), N bytes, progress P..." to out; 0 when the
// result is 0, 1 for any other result, 2 when the download could not be run
// (bad target, no window, no server), with the reason on err.
int gvm_http_get_run(const gvm_http_get_options& options, std::FILE* out, std::FILE* err);
