// TCP client sockets with time-outs on connect, send and receive.
#include "platform/platform.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <string>

struct plat_socket {
    int fd;
    // Set once the peer has ended the stream. The descriptor itself stays open until
    // plat_tcp_close.
    bool closed;
    // Borrowed from the caller of plat_tcp_connect and read during every later wait, so the word
    // must outlive the socket.
    const uint32_t* cancel;
};

namespace {

// A cancellable wait looks at its word this often.
constexpr int k_cancel_slice_ms = 20;

bool cancelled(const uint32_t* cancel) { return cancel && plat_atomic_load(cancel) != 0; }

// poll's answer: 1 ready, 0 time-out (or cancelled), -1 error.
int wait_fd(int fd, short events, uint32_t timeout_ms, const uint32_t* cancel) {
    using clock = std::chrono::steady_clock;
    const bool forever = timeout_ms == PLAT_INFINITE;
    // The end is fixed once, so interrupted polls and short cancel slices do not lengthen the
    // wait.
    const auto end = clock::now() + std::chrono::milliseconds(forever ? 0 : timeout_ms);
    for (;;) {
        // Looked at before each poll, so a raised word gives 0 even when the descriptor is ready.
        if (cancelled(cancel)) return 0;
        int ms = -1;
        if (!forever) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - clock::now()).count();
            // Past the end this gives 0, which still polls once without blocking; a time-out of 0
            // is therefore a plain readiness test. The upper bound keeps the value within poll's
            // int.
            ms = static_cast<int>(std::clamp<long long>(left, 0, 0x7FFFFFFF));
        }
        // With a cancel word, a wait of 250 ms becomes polls of at most 20 ms, and an endless wait
        // is sliced too.
        if (cancel && (ms < 0 || ms > k_cancel_slice_ms)) ms = k_cancel_slice_ms;
        pollfd p{fd, events, 0};
        int r = poll(&p, 1, ms);
        if (r < 0 && errno == EINTR) continue;
        // Errors and hang-ups on the descriptor also count as ready; the socket call that follows
        // reports them.
        if (r != 0) return r < 0 ? -1 : 1;
        // An empty poll may only mean that one slice has passed, so the clock decides whether the
        // whole time is up.
        if (!forever && clock::now() >= end) return 0;
    }
}

// The connected socket, or -1 with *failure saying why.
int connect_one(const addrinfo* ai, uint32_t timeout_ms, const uint32_t* cancel, plat_tcp_failure* failure) {
    // Non-blocking, so that connect returns at once and wait_fd sets the limit. The socket stays
    // that way for send and receive.
    int fd = socket(ai->ai_family, ai->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, ai->ai_protocol);
    if (fd < 0) {
        *failure = plat_tcp_failure::socket;
        return -1;
    }
    *failure = plat_tcp_failure::connect;
    if (connect(fd, ai->ai_addr, ai->ai_addrlen) != 0) {
        // EINPROGRESS is the normal answer of a non-blocking connect. A time-out and a cancel both
        // give 0 here and end the attempt.
        if (errno != EINPROGRESS || wait_fd(fd, POLLOUT, timeout_ms, cancel) <= 0) {
            close(fd);
            return -1;
        }
        int err = 0;
        socklen_t len = sizeof err;
        // A socket becomes writable after a failed connect as well; only SO_ERROR tells the two
        // apart.
        if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0 || err != 0) {
            close(fd);
            return -1;
        }
    }
    *failure = plat_tcp_failure::none;
    return fd;
}

}  // namespace

plat_socket* plat_tcp_connect(const char* host, uint16_t port, uint32_t timeout_ms, plat_tcp_failure* failure,
                              const uint32_t* cancel) {
    // This reason stands when the host is empty or its lookup fails, as the loop below then never
    // runs.
    plat_tcp_failure why = plat_tcp_failure::lookup;
    int fd = -1;
    addrinfo* res = nullptr;
    if (host && *host) {
        addrinfo hints{};
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_STREAM;
        if (getaddrinfo(host, std::to_string(port).c_str(), &hints, &res) != 0) res = nullptr;
    }
    // A socket that cannot be made for one address may still be made for the
    // next; a refusal anywhere means the host was reached.
    bool reached = false;
    // The time-out holds for each address separately: with 3000 ms and two silent addresses the
    // loop can take 6000 ms.
    for (addrinfo* ai = res; ai && fd < 0; ai = ai->ai_next) {
        fd = connect_one(ai, timeout_ms, cancel, &why);
        reached = reached || why != plat_tcp_failure::socket;
    }
    if (res) freeaddrinfo(res);
    // If the first address refuses and no socket can be made for the second, the last reason is
    // socket, but connect is reported.
    if (fd < 0 && res && reached) why = plat_tcp_failure::connect;
    if (failure) *failure = fd < 0 ? why : plat_tcp_failure::none;
    return fd < 0 ? nullptr : new plat_socket{fd, false, cancel};
}

// Returns the bytes handed to the system, which may be fewer than n after a time-out, a cancel or
// a late error; -1 when waiting fails or nothing could be sent. The time-out starts anew for each
// wait, not once for the whole buffer.
int plat_tcp_send(plat_socket* s, const void* buf, size_t n, uint32_t timeout_ms) {
    if (!s || (!buf && n)) return -1;
    size_t done = 0;
    auto p = static_cast<const uint8_t*>(buf);
    while (done < n) {
        int w = wait_fd(s->fd, POLLOUT, timeout_ms, s->cancel);
        if (w < 0) return -1;
        if (w == 0) break;
        // Without MSG_NOSIGNAL, writing to a connection the peer has closed would raise SIGPIPE
        // and by default end the program.
        ssize_t k = send(s->fd, p + done, n - done, MSG_NOSIGNAL);
        if (k < 0 && (errno == EAGAIN || errno == EINTR)) continue;
        if (k < 0) return done ? static_cast<int>(done) : -1;
        done += static_cast<size_t>(k);
    }
    return static_cast<int>(done);
}

// An answer of 0 can mean a time-out, a cancel or the end of the stream; plat_tcp_closed tells the
// last one apart. At most one successful read is made, so fewer than n bytes may come back.
int plat_tcp_recv(plat_socket* s, void* buf, size_t n, uint32_t timeout_ms) {
    if (!s || !buf) return -1;
    if (n == 0 || s->closed) return 0;
    int w = wait_fd(s->fd, POLLIN, timeout_ms, s->cancel);
    if (w <= 0) return w;
    ssize_t k;
    do {
        k = recv(s->fd, buf, n, 0);
    } while (k < 0 && errno == EINTR);
    // Readiness can prove false by the time of the read; that counts as a time-out, not as an
    // error.
    if (k < 0) return errno == EAGAIN ? 0 : -1;
    if (k == 0) s->closed = true;
    return static_cast<int>(k);
}

bool plat_tcp_closed(plat_socket* s) { return !s || s->closed; }

void plat_tcp_close(plat_socket* s) {
    if (!s) return;
    close(s->fd);
    delete s;
}
