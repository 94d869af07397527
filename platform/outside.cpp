// The single-instance lock and messages from outside the process.  Both live
// in the user's runtime folder, which must be a folder of ours that nobody
// else can enter.  The socket takes only frames of a bounded length from
// peers of our own user, and hands them to the UI thread as the messages the
// program expects (WM_COPYDATA, 5025 NMEA text).
#include "platform/internal.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

namespace gvm_plat {
namespace {

int g_lock_fd = -1;
int g_listen_fd = -1;
int g_stop_pipe[2] = {-1, -1};
std::thread g_listener;

constexpr char k_socket_name[] = "gvmnavi.sock";

uint32_t get_u32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

void put_u32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// Reads exactly n bytes, giving up after timeout_ms without progress or when
// the stop pipe becomes readable.
bool read_full(int fd, uint8_t* buf, size_t n, int timeout_ms, int stop_fd) {
    size_t got = 0;
    while (got < n) {
        pollfd p[2] = {{fd, POLLIN, 0}, {stop_fd, POLLIN, 0}};
        int r = poll(p, stop_fd >= 0 ? 2 : 1, timeout_ms);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0 || (stop_fd >= 0 && p[1].revents)) return false;
        ssize_t k = ::read(fd, buf + got, n - got);
        if (k < 0 && errno == EINTR) continue;
        if (k <= 0) return false;
        got += static_cast<size_t>(k);
    }
    return true;
}

bool write_full(int fd, const uint8_t* buf, size_t n) {
    while (n > 0) {
        ssize_t k = ::send(fd, buf, n, MSG_NOSIGNAL);
        if (k < 0 && errno == EINTR) continue;
        if (k <= 0) return false;
        buf += k;
        n -= static_cast<size_t>(k);
    }
    return true;
}

bool peer_is_us(int fd) {
    ucred cr{};
    socklen_t len = sizeof cr;
    return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cr, &len) == 0 && cr.uid == getuid();
}

bool stop_requested() {
    pollfd p{g_stop_pipe[0], POLLIN, 0};
    return poll(&p, 1, 0) > 0;
}

// Hands a message to the UI thread and waits for it to be handled, giving
// up only when the window goes or the listener stops.
bool deliver(uint32_t msg, uintptr_t wparam, intptr_t lparam) {
    for (;;) {
        plat_window* w = plat_main_window();
        if (!w || stop_requested()) return false;
        intptr_t r = 0;
        if (plat_send_message_timeout(w, msg, wparam, lparam, 250, &r)) return true;
    }
}

uint32_t handle_frame(uint32_t kind, std::vector<uint8_t>& payload) {
    switch (kind) {
        case PLAT_OUTSIDE_COPYDATA: {
            if (payload.size() < 4) return 1;
            plat_copydata cd{get_u32(payload.data()), static_cast<uint32_t>(payload.size() - 4), payload.data() + 4};
            return deliver(PLAT_WM_COPYDATA, 0, reinterpret_cast<intptr_t>(&cd)) ? 0 : 2;
        }
        case PLAT_OUTSIDE_NMEA: {
            size_t n = payload.size();
            payload.push_back(0);  // the feed may treat the text as a C string
            return deliver(PLAT_WM_NMEA_TEXT, n, reinterpret_cast<intptr_t>(payload.data())) ? 0 : 2;
        }
        case PLAT_OUTSIDE_RAISE:
            return deliver(k_internal_raise, 0, 0) ? 0 : 2;
        default:
            return 1;
    }
}

// Every frame must arrive whole within this time of the connection or of
// the previous reply: a peer that sends half a frame, or trickles it, is cut
// off instead of holding up the others.
constexpr auto k_frame_time = std::chrono::milliseconds(2000);
// Peers served side by side; more are turned away at once.
constexpr size_t k_max_peers = 16;

using steady = std::chrono::steady_clock;

struct peer {
    int fd;
    std::vector<uint8_t> frame;  // the frame's bytes so far: head {kind, length}, payload
    steady::time_point deadline;
};

size_t missing(const peer& c) {
    if (c.frame.size() < 8) return 8 - c.frame.size();
    return 8 + get_u32(c.frame.data() + 4) - c.frame.size();
}

// Takes the bytes that are there and answers a frame once it is whole;
// false when the connection is to be closed.
bool serve_some(peer& c) {
    uint8_t buf[4096];
    const ssize_t k = ::read(c.fd, buf, std::min(missing(c), sizeof buf));
    if (k < 0) return errno == EINTR || errno == EAGAIN;
    if (k == 0) return false;
    c.frame.insert(c.frame.end(), buf, buf + k);
    // A longer frame is not read at all: the peer is not speaking our protocol.
    if (c.frame.size() == 8 && get_u32(c.frame.data() + 4) > PLAT_OUTSIDE_MAX_FRAME) return false;
    if (missing(c) > 0) return true;
    std::vector<uint8_t> payload(c.frame.begin() + 8, c.frame.end());
    uint8_t reply[4];
    put_u32(reply, handle_frame(get_u32(c.frame.data()), payload));
    c.frame.clear();
    c.deadline = steady::now() + k_frame_time;
    return write_full(c.fd, reply, sizeof reply);
}

void listen_loop() {
    std::vector<peer> peers;
    for (;;) {
        std::vector<pollfd> p = {{g_listen_fd, POLLIN, 0}, {g_stop_pipe[0], POLLIN, 0}};
        steady::time_point next = steady::time_point::max();
        for (const peer& c : peers) {
            p.push_back({c.fd, POLLIN, 0});
            next = std::min(next, c.deadline);
        }
        int wait = -1;
        if (!peers.empty()) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(next - steady::now()).count();
            wait = left < 0 ? 0 : static_cast<int>(left) + 1;
        }
        const int r = poll(p.data(), p.size(), wait);
        if (r < 0 && errno != EINTR) break;
        if (r > 0 && p[1].revents) break;
        const steady::time_point now = steady::now();
        std::vector<peer> kept;
        for (size_t i = 0; i < peers.size(); ++i) {
            peer& c = peers[i];
            bool keep = true;
            if (r > 0 && p[2 + i].revents) keep = serve_some(c);
            if (keep && now >= c.deadline) keep = false;
            if (keep)
                kept.push_back(std::move(c));
            else
                ::close(c.fd);
        }
        peers = std::move(kept);
        if (r > 0 && p[0].revents) {
            const int fd = accept4(g_listen_fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
            if (fd >= 0 && peer_is_us(fd) && peers.size() < k_max_peers)
                peers.push_back({fd, {}, steady::now() + k_frame_time});
            else if (fd >= 0)
                ::close(fd);
        }
    }
    for (const peer& c : peers) ::close(c.fd);
}

// A socket address for path.  Paths longer than sun_path are reached through
// an open descriptor of their folder (/proc/self/fd/N/name); *dir_fd is then
// left open for the caller to close after bind or connect.
bool fill_addr(sockaddr_un* a, const std::string& path, int* dir_fd) {
    std::memset(a, 0, sizeof *a);
    a->sun_family = AF_UNIX;
    *dir_fd = -1;
    std::string use = path;
    if (use.size() >= sizeof a->sun_path) {
        auto slash = path.find_last_of('/');
        if (slash == std::string::npos) return false;
        *dir_fd = open(path.substr(0, slash).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (*dir_fd < 0) return false;
        use = "/proc/self/fd/" + std::to_string(*dir_fd) + path.substr(slash);
        if (use.size() >= sizeof a->sun_path) {
            ::close(*dir_fd);
            *dir_fd = -1;
            return false;
        }
    }
    std::memcpy(a->sun_path, use.c_str(), use.size() + 1);
    return true;
}

void close_dir(int dir_fd) {
    if (dir_fd >= 0) ::close(dir_fd);
}

int connect_to(const std::string& path) {
    sockaddr_un a;
    int dir_fd = -1;
    if (!fill_addr(&a, path, &dir_fd)) return -1;
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(fd);
        fd = -1;
    }
    close_dir(dir_fd);
    return fd;
}

bool name_ok(const char* name) {
    size_t n = std::strlen(name);
    if (n == 0 || n > 64) return false;
    for (size_t i = 0; i < n; ++i) {
        char c = name[i];
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-'))
            return false;
    }
    return true;
}

}  // namespace

std::string runtime_dir() {
    std::string d, problem;
    return plat_runtime_folder(plat_get_config().runtime_dir, &d, &problem) ? d : std::string();
}

void outside_start() {
    if (g_listen_fd >= 0) return;
    std::string dir = runtime_dir();
    if (dir.empty()) return;
    std::string path = dir + "/" + k_socket_name;
    if (int fd = connect_to(path); fd >= 0) {
        ::close(fd);  // another instance owns the name
        return;
    }
    sockaddr_un a;
    int dir_fd = -1;
    if (!fill_addr(&a, path, &dir_fd)) return;
    unlink(path.c_str());
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    bool bound = fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    close_dir(dir_fd);
    if (!bound || chmod(path.c_str(), 0600) != 0 || listen(fd, 4) != 0 || pipe2(g_stop_pipe, O_CLOEXEC) != 0) {
        if (fd >= 0) ::close(fd);
        unlink(path.c_str());
        return;
    }
    g_listen_fd = fd;
    g_listener = std::thread(listen_loop);
}

void outside_stop() {
    if (g_listen_fd < 0) return;
    (void)!::write(g_stop_pipe[1], "x", 1);
    if (g_listener.joinable()) g_listener.join();
    ::close(g_listen_fd);
    ::close(g_stop_pipe[0]);
    ::close(g_stop_pipe[1]);
    g_listen_fd = -1;
    g_stop_pipe[0] = g_stop_pipe[1] = -1;
    unlink(plat_outside_socket_path().c_str());
}

void instance_release() {
    if (g_lock_fd >= 0) ::close(g_lock_fd);
    g_lock_fd = -1;
}

}  // namespace gvm_plat

using namespace gvm_plat;

bool plat_runtime_folder(const std::string& configured, std::string* folder, std::string* problem) {
    std::string d = configured;
    if (d.empty()) {
        const char* x = std::getenv("XDG_RUNTIME_DIR");
        d = (x && *x) ? std::string(x) + "/gvmnavi" : "/tmp/gvmnavi-" + std::to_string(getuid());
    }
    if (folder) *folder = d;
    mkdir(d.c_str(), 0700);
    struct stat st {};
    // Somebody else's folder, or one others can enter, would let them take
    // the lock or the socket name first.
    std::string why;
    if (lstat(d.c_str(), &st) != 0) {
        why = std::string("cannot be made (") + std::strerror(errno) + ")";
    } else if (!S_ISDIR(st.st_mode)) {
        why = "is not a folder";
    } else if (st.st_uid != getuid()) {
        why = "belongs to another user";
    } else if ((st.st_mode & 077) != 0) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
        why = std::string("is open to other users (mode ") + mode + ")";
    }
    if (why.empty()) return true;
    if (problem)
        *problem = "the runtime folder " + d + " " + why +
                   "; it must be the user's own with mode 0700 (set GVM_RUNTIME_DIR to choose one)";
    return false;
}

std::string plat_outside_socket_path() {
    std::string d = runtime_dir();
    return d.empty() ? std::string() : d + "/" + k_socket_name;
}

int plat_outside_send(uint32_t kind, const void* payload, size_t size) {
    if (size > PLAT_OUTSIDE_MAX_FRAME) return -2;
    std::string path = plat_outside_socket_path();
    int fd = path.empty() ? -1 : connect_to(path);
    if (fd < 0) return -1;
    std::vector<uint8_t> frame(8 + size);
    put_u32(frame.data(), kind);
    put_u32(frame.data() + 4, static_cast<uint32_t>(size));
    if (size) std::memcpy(frame.data() + 8, payload, size);
    uint8_t reply[4];
    bool ok = write_full(fd, frame.data(), frame.size()) && read_full(fd, reply, 4, 10000, -1) && get_u32(reply) == 0;
    ::close(fd);
    return ok ? 0 : -3;
}

plat_instance plat_instance_lock(const char* name) {
    if (!name || !name_ok(name)) return plat_instance::failed;
    if (g_lock_fd >= 0) return plat_instance::first;
    std::string dir, problem;
    if (!plat_runtime_folder(plat_get_config().runtime_dir, &dir, &problem)) {
        std::fprintf(stderr, "platform: %s\n", problem.c_str());
        return plat_instance::failed;
    }
    std::string path = dir + "/" + name + ".lock";
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return plat_instance::failed;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        int e = errno;
        ::close(fd);
        return e == EWOULDBLOCK ? plat_instance::exists : plat_instance::failed;
    }
    g_lock_fd = fd;
    return plat_instance::first;
}

bool plat_raise_running_instance() { return plat_outside_send(PLAT_OUTSIDE_RAISE, nullptr, 0) == 0; }
