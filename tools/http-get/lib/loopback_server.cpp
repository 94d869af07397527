// The scripted loopback server.  Connections are served one after another on
// the server's own thread; every wait is cut into short slices that look at
// the stop flag and the server's end of life, so nothing outlives it.
#include "tools/http-get/lib/loopback_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>

namespace {

// Timeout of a single poll, and so roughly the longest a wait takes to notice the stop flag.
constexpr int k_slice_ms = 10;
// Tested before each read, not after it, so the text can end up to 1023 bytes above this: 16383
// bytes still allow one more read of 1024.
constexpr size_t k_request_max = 16 * 1024;
// Sets how long a trickled reply takes. The chunked reply for a 416-byte body is 515 bytes long,
// so it needs about 26 seconds.
constexpr uint32_t k_trickle_ms = 50;

const char k_chunked_header[] =
    "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nTransfer-Encoding: chunked\r\n\r\n";

std::string hex(uint32_t v) {
    char b[16];
    std::snprintf(b, sizeof b, "%x", v);
    return b;
}

std::string text_of(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// The whole reply of the behaviours that answer in one go.
std::string reply_for(const gvm_loopback_behaviour& b) {
    std::string body = text_of(gvm_loopback_body(b.body_size));
    // The chunk line gives the size in hexadecimal, and the zero-size chunk with its empty line
    // ends the body.
    std::string one_chunk = hex(b.body_size) + "\r\n" + body + "\r\n0\r\n\r\n";
    switch (b.kind) {
        case gvm_loopback_kind::chunked:
        case gvm_loopback_kind::trickle:
            return k_chunked_header + one_chunk;
        case gvm_loopback_kind::chunks: {
            // The sizes repeat in turn and the last chunk takes what is left: 416 bytes go out as
            // 7, 300, 1 and 108. The second chunk's line reads "12c;part=two", so a client has to
            // stop reading the number at the semicolon.
            static constexpr std::array<size_t, 4> sizes = {7, 300, 1, 2000};
            std::string r = k_chunked_header;
            for (size_t at = 0, i = 0; at < body.size(); ++i) {
                size_t n = std::min(sizes[i % sizes.size()], body.size() - at);
                r += hex(static_cast<uint32_t>(n)) + (i == 1 ? ";part=two" : "") + "\r\n" + body.substr(at, n) + "\r\n";
                at += n;
            }
            return r + "0\r\n\r\n";
        }
        case gvm_loopback_kind::content_length:
            return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(b.body_size) + "\r\n\r\n" + body;
        case gvm_loopback_kind::not_found:
            // A fixed page of 9 bytes; body_size plays no part here.
            return "HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\n\r\nNot Found";
        case gvm_loopback_kind::long_header:
            // The padding alone is longer than 1024 bytes, so the header cannot fit in a buffer of
            // that size.
            return "HTTP/1.1 200 OK\r\nX-Padding: " + std::string(1100, 'p') +
                   "\r\nTransfer-Encoding: chunked\r\n\r\n" + one_chunk;
        case gvm_loopback_kind::cut_half:
            // The chunk line still announces the full size. For 416 bytes only 208 follow, with no
            // closing chunk, and then the connection is closed.
            return k_chunked_header + hex(b.body_size) + "\r\n" + body.substr(0, body.size() / 2);
        case gvm_loopback_kind::bogus_length:
            // Only the length line is off; the body and the closing chunk are intact. An empty
            // length_line leaves a blank line where the number belongs.
            return k_chunked_header + b.length_line + "\r\n" + body + "\r\n0\r\n\r\n";
        case gvm_loopback_kind::silent:
        case gvm_loopback_kind::close_early:
            break;
    }
    return std::string();
}

}  // namespace

const std::vector<std::string>& gvm_loopback_names() {
    // The help text is printed from this list, while gvm_loopback_named compares the names itself,
    // so a new behaviour has to be added to both.
    static const std::vector<std::string> names = {"chunked", "chunks",       "content-length", "404",      "silent",
                                                   "trickle", "long-header",  "cut-half",       "ffffffff", "-1",
                                                   "zz",      "empty-length", "close"};
    return names;
}

// Leaves *out untouched when the name is unknown. The names that set only the kind keep the
// default body of 416 bytes.
bool gvm_loopback_named(const std::string& name, gvm_loopback_behaviour* out) {
    using k = gvm_loopback_kind;
    gvm_loopback_behaviour b;
    if (name == "chunked")
        b.kind = k::chunked;
    else if (name == "chunks")
        b.kind = k::chunks;
    else if (name == "content-length")
        b.kind = k::content_length;
    else if (name == "404")
        b.kind = k::not_found;
    else if (name == "silent")
        b.kind = k::silent;
    else if (name == "trickle")
        b.kind = k::trickle;
    else if (name == "long-header")
        b.kind = k::long_header;
    else if (name == "cut-half")
        b.kind = k::cut_half;
    else if (name == "ffffffff" || name == "-1" || name == "zz")
        b = {k::bogus_length, 416, name};
    else if (name == "empty-length")
        b = {k::bogus_length, 416, ""};
    else if (name == "close")
        b.kind = k::close_early;
    else
        return false;
    *out = b;
    return true;
}

std::vector<uint8_t> gvm_loopback_body(uint32_t size) {
    std::vector<uint8_t> body(size);
    // A xorshift generator with a fixed seed, so each call yields the same bytes and a shorter
    // body is the beginning of a longer one. The seed must not be zero, or every byte would be
    // zero.
    uint32_t x = 0x2545F491u;
    for (uint8_t& v : body) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        v = static_cast<uint8_t>(x >> 24);
    }
    return body;
}

// Binds to port 0 so that the system picks a free port, reads its number back and closes the
// socket without ever listening. Returns 0 if a step fails. Nothing reserves the port afterwards.
uint16_t gvm_loopback_closed_port() {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    uint16_t port = 0;
    if (fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
        port = ntohs(a.sin_port);
    if (fd >= 0) close(fd);
    return port;
}

namespace {

// One connection's waits, bounded by the server's stop flag and end of life.
struct conn {
    // Borrowed: whoever opened the socket closes it.
    int fd;
    const std::atomic<bool>& stop;
    std::chrono::steady_clock::time_point end;

    bool alive() const { return !stop && std::chrono::steady_clock::now() < end; }

    // True when fd is ready for events before the server's end.
    bool wait(short events, uint32_t max_ms = UINT32_MAX) const {
        // With the default max_ms, about 49 days, the server's end is what limits the wait.
        auto until = std::min(end, std::chrono::steady_clock::now() + std::chrono::milliseconds(max_ms));
        while (alive() && std::chrono::steady_clock::now() < until) {
            pollfd p{fd, events, 0};
            int r = poll(&p, 1, k_slice_ms);
            // poll also reports a hang-up or an error here, whatever events were asked for; the
            // send or recv that follows then finds out which.
            if (r > 0) return true;
            if (r < 0 && errno != EINTR) return false;
        }
        return false;
    }

    // The socket does not block, so one send may take only part of the data; the loop drops what
    // was taken and waits for room again. False means that the peer left or the server is ending.
    bool send_all(std::string_view data) const {
        while (!data.empty()) {
            if (!wait(POLLOUT)) return false;
            // MSG_NOSIGNAL makes a closed peer an error return; without it SIGPIPE would end the
            // whole process.
            ssize_t n = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
            if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
            if (n <= 0) return false;
            data.remove_prefix(static_cast<size_t>(n));
        }
        return true;
    }

    // The request text up to its empty line (or what came before the peer
    // stopped sending).
    std::string read_request() const {
        std::string text;
        char buf[1024];
        // The whole text is searched again after each read, so an empty line split between two
        // reads is still found. A request body is not waited for.
        while (text.find("\r\n\r\n") == std::string::npos && text.size() < k_request_max && wait(POLLIN)) {
            ssize_t n = ::recv(fd, buf, sizeof buf, 0);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            text.append(buf, static_cast<size_t>(n));
        }
        return text;
    }

    // Says nothing until the peer goes away or the server ends.
    void hold() const {
        // Whatever the peer still sends is read and dropped, because unread bytes would keep the
        // socket readable and hide the end of the stream.
        char buf[256];
        while (wait(POLLIN)) {
            ssize_t n = ::recv(fd, buf, sizeof buf, 0);
            if (n == 0 || (n < 0 && errno != EINTR)) return;
        }
    }

    // The wait after each byte both sets the pace and watches for a peer that has gone. The peek
    // leaves the byte that it looks at in the socket.
    void trickle(std::string_view data) const {
        for (char c : data) {
            if (!send_all(std::string_view(&c, 1))) return;
            // A peer that left shows as readable (end of stream).
            if (wait(POLLIN, k_trickle_ms)) {
                char b;
                if (::recv(fd, &b, 1, MSG_PEEK) <= 0) return;
            }
        }
    }
};

}  // namespace

gvm_loopback_server::gvm_loopback_server(std::vector<gvm_loopback_behaviour> script, uint32_t connections,
                                         uint32_t life_ms, uint16_t port)
    : script_(std::move(script)),
      connections_(connections),
      end_(std::chrono::steady_clock::now() + std::chrono::milliseconds(life_ms)) {
    // run() picks a behaviour by script_.size() - 1, which would wrap around for an empty script.
    // No socket is opened then, so listening() is false.
    if (script_.empty()) return;
    // Built once, so serving a connection costs only the sending.
    for (const gvm_loopback_behaviour& b : script_) replies_.push_back(b.respond ? std::string() : reply_for(b));
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    socklen_t len = sizeof a;
    if (fd_ >= 0 && port != 0) {
        int one = 1;
        setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    }
    // getsockname overwrites the address with the bound one, which is how a port chosen by the
    // system becomes known.
    if (fd_ < 0 || bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(fd_, 16) != 0 ||
        getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
        if (fd_ >= 0) close(fd_);
        fd_ = -1;
        return;
    }
    port_ = ntohs(a.sin_port);
    // Started last: run() reads the descriptor, the script and the replies without a lock, so they
    // must be complete by now and not change afterwards.
    thread_ = std::thread([this] { run(); });
}

// The thread is joined before the descriptor is closed, since run() polls and accepts on it.
gvm_loopback_server::~gvm_loopback_server() {
    stop();
    if (fd_ >= 0) close(fd_);
}

// May be called more than once, as when the destructor follows an explicit stop: a joined thread
// is no longer joinable.
void gvm_loopback_server::stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
}

// Returns a copy made under the lock, because the server's thread may be adding to the list.
std::vector<std::string> gvm_loopback_server::requests() const {
    std::lock_guard lk(mu_);
    return requests_;
}

void gvm_loopback_server::run() {
    // Borrows conn for its wait, so that waiting for a client obeys the same stop flag and end of
    // life.
    conn listener{fd_, stop_, end_};
    for (uint32_t i = 0; i < connections_ && listener.wait(POLLIN); ++i) {
        // Accepted sockets do not block, so a client that stops reading cannot hold the thread
        // beyond the limits of conn::wait.
        int c = accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (c < 0) continue;
        // Replies go out as written: a trickled byte at once, and the tail
        // of a long reply without waiting for the peer's delayed ACK.
        int one = 1;
        setsockopt(c, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        // Past the end of the script the last behaviour repeats: two behaviours and four
        // connections give 0, 1, 1, 1.
        size_t k = std::min<size_t>(i, script_.size() - 1);
        serve(c, script_[k], replies_[k]);
        close(c);
        {
            // The count is atomic, yet it is raised under the lock: otherwise the change could
            // fall between wait_served's test and its sleep, and the wake-up would be lost.
            std::lock_guard lk(mu_);
            ++served_;
        }
        served_cv_.notify_all();
    }
}

bool gvm_loopback_server::wait_served(uint32_t count, uint32_t timeout_ms) const {
    std::unique_lock lk(mu_);
    // The condition is tested before sleeping, so a count already reached returns true at once.
    return served_cv_.wait_for(lk, std::chrono::milliseconds(timeout_ms), [&] { return served_ >= count; });
}

void gvm_loopback_server::serve(int fd, const gvm_loopback_behaviour& b, const std::string& reply) {
    conn c{fd, stop_, end_};
    std::string request = c.read_request();
    {
        std::lock_guard lk(mu_);
        // Recorded before any reply is sent, so that requests() also shows those that are never
        // answered.
        requests_.push_back(request);
    }
    const std::string made =
        b.respond && b.kind != gvm_loopback_kind::silent && b.kind != gvm_loopback_kind::close_early
            ? b.respond(request)
            : std::string();
    // A behaviour with respond has only an empty placeholder in replies_, so the text made from
    // this request is used instead.
    const std::string& text = b.respond ? made : reply;
    switch (b.kind) {
        case gvm_loopback_kind::silent:
            c.hold();
            break;
        case gvm_loopback_kind::close_early:
            break;
        case gvm_loopback_kind::trickle:
            c.trickle(text);
            break;
        default:
            // Covers the cut and malformed kinds as well, since reply_for has already put their
            // damage into the text.
            c.send_all(text);
            break;
    }
}
