// One download over a TCP socket: connect, send the request text, and read
// the reply through the socket as a byte source.
//
// Every wait (connect, each send, each receive) lasts at most the wait limit
// and the whole download ends at its deadline, so a stalled server cannot
// park the worker; the limits are real time even on the headless platform,
// since the server at the other end works in real time.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <string>

#include "device/http/http_download.h"
#include "platform/platform.h"

namespace {

std::atomic<uint32_t> g_wait_ms{GVM_TMC_HTTP_WAIT_MS};
std::atomic<uint32_t> g_deadline_ms{GVM_TMC_HTTP_DEADLINE_MS};

// The buffer of callers that bring none.
std::array<uint8_t, GVM_TMC_HTTP_BUFFER_SIZE> g_buffer;

using clock_type = std::chrono::steady_clock;

struct connection {
    plat_socket* socket = nullptr;
    uint32_t wait_ms = 0;
    clock_type::time_point deadline;
    const uint32_t* cancel = nullptr;

    bool cancelled() const { return cancel && plat_atomic_load(cancel) != 0; }

    // The next wait: the wait limit cut at the deadline; 0 once it passed.
    uint32_t next_wait() const {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock_type::now()).count();
        if (left <= 0 || cancelled()) return 0;
        return static_cast<uint32_t>(std::min<long long>(left, wait_ms));
    }
};

int socket_read(void* self, uint8_t* buf, size_t n) {
    auto* c = static_cast<connection*>(self);
    uint32_t wait = c->next_wait();
    if (wait == 0) return 0;
    int r = plat_tcp_recv(c->socket, buf, n, wait);
    if (r > 0) return r;
    return r < 0 || plat_tcp_closed(c->socket) ? -1 : 0;
}

struct socket_closer {
    void operator()(plat_socket* s) const { plat_tcp_close(s); }
};

// The address to connect to: a dotted host in its plain form (so "010" is
// never read as octal), else the name for the host lookup.
bool connect_address(const gvm_http_download& d, std::string* address) {
    if (d.port < 1 || d.port > 65535) return false;
    if (!d.numeric_host) {
        *address = d.host;
        return true;
    }
    std::array<uint8_t, 4> a{};
    if (!gvm_tmc_http_parse_dotted(d.host, &a)) return false;
    *address =
        std::to_string(a[0]) + "." + std::to_string(a[1]) + "." + std::to_string(a[2]) + "." + std::to_string(a[3]);
    return true;
}

}  // namespace

void gvm_tmc_http_set_limits(uint32_t wait_ms, uint32_t deadline_ms) {
    g_wait_ms = wait_ms ? wait_ms : GVM_TMC_HTTP_WAIT_MS;
    g_deadline_ms = deadline_ms ? deadline_ms : GVM_TMC_HTTP_DEADLINE_MS;
}

int32_t gvm_tmc_http_download_status(const gvm_http_reply& reply) {
    if (reply.code == GVM_HTTP_NO_SOCKET || reply.code == GVM_HTTP_CONNECT_FAILED) return GVM_HTTP_STATUS_NO_CONNECTION;
    return reply.code == GVM_HTTP_OK && reply.length >= 1 ? GVM_HTTP_STATUS_DATA : GVM_HTTP_STATUS_FAILED;
}

gvm_http_reply gvm_tmc_http_download(const gvm_http_download& d) {
    if (!gvm_tmc_http_target_ok(d.host, d.path)) return {GVM_HTTP_BAD_TARGET, 0};
    std::array<char, GVM_TMC_HTTP_REQUEST_SIZE> text;
    size_t length = gvm_tmc_http_build_request(d.host, d.path, text);
    if (length == 0) return {GVM_HTTP_REQUEST_TOO_LONG, 0};
    std::string address;
    if (!connect_address(d, &address)) return {GVM_HTTP_CONNECT_FAILED, 0};

    connection c;
    c.wait_ms = g_wait_ms;
    c.deadline = clock_type::now() + std::chrono::milliseconds(g_deadline_ms.load());
    c.cancel = d.cancel;
    plat_tcp_failure why = plat_tcp_failure::none;
    std::unique_ptr<plat_socket, socket_closer> socket(
        plat_tcp_connect(address.c_str(), static_cast<uint16_t>(d.port), c.next_wait(), &why, d.cancel));
    if (!socket) return {why == plat_tcp_failure::socket ? GVM_HTTP_NO_SOCKET : GVM_HTTP_CONNECT_FAILED, 0};
    c.socket = socket.get();

    // plat_tcp_send keeps sending until its wait runs out; one wait bounds it.
    uint32_t wait = c.next_wait();
    if (wait == 0 || plat_tcp_send(c.socket, text.data(), length, wait) != static_cast<int>(length))
        return {GVM_HTTP_SEND_FAILED, 0};
    if (d.sent) d.sent(d.sent_arg);
    return gvm_tmc_http_read_reply({socket_read, &c}, d.body, d.progress);
}

int32_t gvm_tmc_http_get(const char* host, uint32_t port, uint32_t numeric_host, const char* path, uint8_t** data,
                         uint32_t* length, gvm_tmc_http_progress_cb progress) {
    uint8_t* body = data && *data ? *data : g_buffer.data();
    if (data) *data = body;
    gvm_http_reply r = gvm_tmc_http_download(
        {host, port, numeric_host, path, {body, GVM_TMC_HTTP_BUFFER_SIZE}, progress, nullptr, nullptr, nullptr});
    if (length) *length = r.length;
    return r.code;
}
