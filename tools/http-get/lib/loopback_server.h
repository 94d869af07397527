#pragma once
// A scripted HTTP server on the loopback interface, for the HTTP client's
// tests, its benchmark, navi-http-get --serve and the traffic server of
// navi-trafficbuild.  It listens on 127.0.0.1 at a port the system picks (or
// a given one), serves a fixed number of connections one
// after another (the i-th with the i-th behaviour of its script, the last
// behaviour repeating), records each request text, and stops by itself once
// its time is up.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

enum class gvm_loopback_kind {
    chunked,         // one chunk of the body ("1a0" for 416 bytes), then the last chunk
    chunks,          // the body in chunks of several sizes, one with an extension
    content_length,  // Content-Length and the body, no chunking
    not_found,       // 404 with a short page
    silent,          // reads the request and never answers
    trickle,         // the chunked reply one byte per 50 ms
    long_header,     // a header of more than 1024 bytes before a chunked body
    cut_half,        // a chunked reply cut after half its body
    bogus_length,    // a chunked reply whose length line is length_line
    close_early,     // closes after the request without replying
};

struct gvm_loopback_behaviour {
    gvm_loopback_kind kind = gvm_loopback_kind::chunked;
    uint32_t body_size = 416;
    std::string length_line;  // bogus_length only
    // When set, the whole reply is made from the request text (on the
    // server's thread) and sent as the kind sends its reply: at once,
    // trickled, or not at all (silent, close_early).
    std::function<std::string(const std::string& request)> respond = nullptr;
};

// The behaviours by the names navi-http-get --serve takes ("chunked",
// "chunks", "content-length", "404", "silent", "trickle", "long-header",
// "cut-half", "ffffffff", "-1", "zz", "empty-length", "close").
bool gvm_loopback_named(const std::string& name, gvm_loopback_behaviour* out);
const std::vector<std::string>& gvm_loopback_names();

// The body every behaviour sends for a size: a fixed pattern, so a client's
// bytes can be compared.
std::vector<uint8_t> gvm_loopback_body(uint32_t size);

// A loopback port on which nothing listens (a connect is refused).
uint16_t gvm_loopback_closed_port();

class gvm_loopback_server {
  public:
    // port 0: the system picks one (the tests' way); another is bound with
    // its address reusable, so a fixed port serves again at once.
    gvm_loopback_server(std::vector<gvm_loopback_behaviour> script, uint32_t connections, uint32_t life_ms,
                        uint16_t port = 0);
    ~gvm_loopback_server();
    gvm_loopback_server(const gvm_loopback_server&) = delete;
    gvm_loopback_server& operator=(const gvm_loopback_server&) = delete;

    bool listening() const { return fd_ >= 0; }
    uint16_t port() const { return port_; }
    // The request texts received so far, in order of arrival.
    std::vector<std::string> requests() const;
    // Connections served to the end.
    uint32_t served() const { return served_; }
    // Waits until `count` connections were served, at most `timeout_ms` of
    // real time (a client gone before its reply still counts once the
    // server has read what it sent); false when they were not.
    bool wait_served(uint32_t count, uint32_t timeout_ms) const;
    // Ends at once: the listener closes and a connection being served ends
    // at its next wait.
    void stop();

  private:
    void run();
    void serve(int fd, const gvm_loopback_behaviour& b, const std::string& reply);

    std::vector<gvm_loopback_behaviour> script_;
    std::vector<std::string> replies_;  // what each behaviour sends (all of it, for the cutting ones)
    uint32_t connections_;
    std::chrono::steady_clock::time_point end_;
    int fd_ = -1;
    uint16_t port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<uint32_t> served_{0};
    mutable std::mutex mu_;
    mutable std::condition_variable served_cv_;
    std::vector<std::string> requests_;
    std::thread thread_;
};
