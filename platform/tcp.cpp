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
    bool closed;
};

namespace {

int wait_fd(int fd, short events, uint32_t timeout_ms) {
    pollfd p{fd, events, 0};
    int ms = timeout_ms == PLAT_INFINITE ? -1 : static_cast<int>(std::min<uint32_t>(timeout_ms, 0x7FFFFFFF));
    int r;
    do {
        r = poll(&p, 1, ms);
    } while (r < 0 && errno == EINTR);
    return r;
}

int connect_one(const addrinfo* ai, uint32_t timeout_ms) {
    int fd = socket(ai->ai_family, ai->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, ai->ai_protocol);
    if (fd < 0) return -1;
    if (connect(fd, ai->ai_addr, ai->ai_addrlen) != 0) {
        if (errno != EINPROGRESS || wait_fd(fd, POLLOUT, timeout_ms) <= 0) {
            close(fd);
            return -1;
        }
        int err = 0;
        socklen_t len = sizeof err;
        if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0 || err != 0) {
            close(fd);
            return -1;
        }
    }
    return fd;
}

}  // namespace

plat_socket* plat_tcp_connect(const char* host, uint16_t port, uint32_t timeout_ms) {
    if (!host || !*host) return nullptr;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* res = nullptr;
    if (getaddrinfo(host, std::to_string(port).c_str(), &hints, &res) != 0) return nullptr;
    int fd = -1;
    for (addrinfo* ai = res; ai && fd < 0; ai = ai->ai_next) fd = connect_one(ai, timeout_ms);
    freeaddrinfo(res);
    return fd < 0 ? nullptr : new plat_socket{fd, false};
}

int plat_tcp_send(plat_socket* s, const void* buf, size_t n, uint32_t timeout_ms) {
    if (!s || (!buf && n)) return -1;
    size_t done = 0;
    auto p = static_cast<const uint8_t*>(buf);
    while (done < n) {
        int w = wait_fd(s->fd, POLLOUT, timeout_ms);
        if (w < 0) return -1;
        if (w == 0) break;
        ssize_t k = send(s->fd, p + done, n - done, MSG_NOSIGNAL);
        if (k < 0 && (errno == EAGAIN || errno == EINTR)) continue;
        if (k < 0) return done ? static_cast<int>(done) : -1;
        done += static_cast<size_t>(k);
    }
    return static_cast<int>(done);
}

int plat_tcp_recv(plat_socket* s, void* buf, size_t n, uint32_t timeout_ms) {
    if (!s || !buf) return -1;
    if (n == 0 || s->closed) return 0;
    int w = wait_fd(s->fd, POLLIN, timeout_ms);
    if (w <= 0) return w;
    ssize_t k;
    do {
        k = recv(s->fd, buf, n, 0);
    } while (k < 0 && errno == EINTR);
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
