// Serial ports (the GPS receiver and the port scan) over termios: raw 8N1,
// opened by port number through a configurable table of devices.
//
// A port belongs to one reader at a time, as on the handheld: the open takes
// a lock on the device (which also holds against privileged processes) and
// the terminal's exclusive mode (which also holds against programs that take
// no lock).  The exclusive mode stays with the terminal, not the descriptor,
// so the close gives it back before a pseudo-terminal's other side reopens it.
#include "platform/internal.h"

#include <fcntl.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <mutex>
#include <utility>

struct plat_serial {
    int fd;
    serial_icounter_struct counted;  // line error counts at the last clear
};

namespace gvm_plat {

bool serial_set_rate(int fd, uint32_t baud);
uint32_t serial_get_rate(int fd);

namespace {
std::mutex g_mu;
std::map<int, std::string> g_devices;

std::string device_for(int port) {
    std::lock_guard lk(g_mu);
    if (auto it = g_devices.find(port); it != g_devices.end()) return it->second;
    std::string var = "GVM_COM" + std::to_string(port);
    if (const char* s = std::getenv(var.c_str()); s && *s) return s;
    return "/dev/ttyS" + std::to_string(port - 1);
}
}  // namespace

void serial_reset() {
    std::lock_guard lk(g_mu);
    g_devices.clear();
}

}  // namespace gvm_plat

using namespace gvm_plat;

void plat_serial_set_device(int port, const char* device_path) {
    std::lock_guard lk(g_mu);
    if (device_path && *device_path)
        g_devices[port] = device_path;
    else
        g_devices.erase(port);
}

plat_serial* plat_serial_open(int port, uint32_t baud, plat_serial_status* status) {
    if (port < 1 || port > 255) {
        if (status) *status = plat_serial_status::cannot_open;
        return nullptr;
    }
    return plat_serial_open_path(device_for(port).c_str(), baud, status);
}

namespace {

// The open file as a terminal of this process alone, in raw mode; -1 when
// it is missing, no terminal or held by another reader.
int open_terminal(const char* device_path) {
    int fd = open(device_path, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -1;
    termios t{};
    if (!isatty(fd) || flock(fd, LOCK_EX | LOCK_NB) != 0 || tcgetattr(fd, &t) != 0) {
        close(fd);
        return -1;
    }
    cfmakeraw(&t);
    t.c_cflag |= CLOCAL | CREAD;
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    if (tcsetattr(fd, TCSANOW, &t) != 0) {
        close(fd);
        return -1;
    }
    ioctl(fd, TIOCEXCL);
    return fd;
}

serial_icounter_struct line_errors(int fd) {
    serial_icounter_struct c{};
    if (ioctl(fd, TIOCGICOUNT, &c) != 0) c = {};
    return c;
}

}  // namespace

plat_serial* plat_serial_open_path(const char* device_path, uint32_t baud, plat_serial_status* status) {
    if (status) *status = plat_serial_status::cannot_open;
    if (!device_path) return nullptr;
    int fd = open_terminal(device_path);
    if (fd < 0) return nullptr;
    auto* s = new plat_serial{fd, line_errors(fd)};
    if (baud && !plat_serial_set_baud(s, baud)) {
        plat_serial_close(s);
        if (status) *status = plat_serial_status::rate_refused;
        return nullptr;
    }
    if (status) *status = plat_serial_status::ok;
    return s;
}

bool plat_serial_set_baud(plat_serial* s, uint32_t baud) { return s && baud > 0 && serial_set_rate(s->fd, baud); }

uint32_t plat_serial_get_baud(plat_serial* s) { return s ? serial_get_rate(s->fd) : 0; }

int plat_serial_read(plat_serial* s, void* buf, size_t n, uint32_t timeout_ms) {
    if (!s || !buf) return -1;
    if (n == 0) return 0;
    pollfd p{s->fd, POLLIN, 0};
    int r;
    do {
        r = poll(&p, 1,
                 timeout_ms == PLAT_INFINITE ? -1 : static_cast<int>(std::min<uint32_t>(timeout_ms, 0x7FFFFFFF)));
    } while (r < 0 && errno == EINTR);
    if (r < 0) return -1;
    if (r == 0) return 0;
    ssize_t k = read(s->fd, buf, n);
    if (k < 0) return (errno == EAGAIN || errno == EINTR) ? 0 : -1;
    if (k == 0 && (p.revents & POLLHUP)) return -1;
    return static_cast<int>(k);
}

int plat_serial_write(plat_serial* s, const void* buf, size_t n) {
    if (!s || (!buf && n)) return -1;
    size_t done = 0;
    auto p = static_cast<const uint8_t*>(buf);
    while (done < n) {
        ssize_t k = write(s->fd, p + done, n - done);
        if (k < 0 && errno == EINTR) continue;
        if (k < 0 && errno == EAGAIN) {
            pollfd q{s->fd, POLLOUT, 0};
            if (poll(&q, 1, 1000) <= 0) break;
            continue;
        }
        if (k <= 0) break;
        done += static_cast<size_t>(k);
    }
    return done == 0 && n > 0 ? -1 : static_cast<int>(done);
}

bool plat_serial_purge(plat_serial* s) { return s && tcflush(s->fd, TCIOFLUSH) == 0; }

uint32_t plat_serial_clear_errors(plat_serial* s) {
    if (!s) return 0;
    serial_icounter_struct now = line_errors(s->fd);
    const serial_icounter_struct& was = s->counted;
    auto grown = [](int a, int b) { return static_cast<uint32_t>(a) - static_cast<uint32_t>(b); };
    uint32_t n = grown(now.frame, was.frame) + grown(now.parity, was.parity) + grown(now.overrun, was.overrun) +
                 grown(now.brk, was.brk) + grown(now.buf_overrun, was.buf_overrun);
    s->counted = now;
    return n;
}

bool plat_serial_set_lines(plat_serial* s, bool dtr, bool rts) {
    if (!s) return false;
    int raise = (dtr ? TIOCM_DTR : 0) | (rts ? TIOCM_RTS : 0);
    int lower = (dtr ? 0 : TIOCM_DTR) | (rts ? 0 : TIOCM_RTS);
    for (auto [request, bits] : {std::pair{TIOCMBIS, raise}, std::pair{TIOCMBIC, lower}}) {
        if (bits == 0 || ioctl(s->fd, request, &bits) == 0) continue;
        // A pseudo-terminal or a line without modem control has no lines.
        if (errno == ENOTTY || errno == EINVAL) return true;
        return false;
    }
    return true;
}

void plat_serial_close(plat_serial* s) {
    if (!s) return;
    ioctl(s->fd, TIOCNXCL);
    close(s->fd);
    delete s;
}
