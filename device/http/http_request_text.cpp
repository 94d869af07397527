// The request side of a download: what a target may hold, the request text,
// and the host forms the client reads (dotted address, "host:port" setting).
#include <cstring>
#include <string_view>

#include "device/http/http_reply.h"

namespace {

// A byte that could end or split a request line or header: controls, space, DEL.
bool plain(std::string_view s) {
    for (unsigned char c : s)
        if (c <= ' ' || c == 0x7F) return false;
    return true;
}

// Appends s at *n; false when it does not fit (a terminator stays free).
bool put(std::span<char> out, size_t* n, std::string_view s) {
    if (out.size() <= *n || out.size() - *n <= s.size()) return false;
    std::memcpy(out.data() + *n, s.data(), s.size());
    *n += s.size();
    out[*n] = 0;
    return true;
}

}  // namespace

bool gvm_tmc_http_target_ok(const char* host, const char* path) {
    if (!host || !*host || !path || !*path) return false;
    std::string_view p(path);
    if (p.front() != '/' && p.substr(0, 7) != "http://") return false;
    return plain(host) && plain(p);
}

size_t gvm_tmc_http_build_request(const char* host, const char* path, std::span<char> out) {
    size_t n = 0;
    bool ok = put(out, &n, "GET ") && put(out, &n, path) && put(out, &n, " HTTP/1.1\r\n") && put(out, &n, "Host: ") &&
              put(out, &n, host) && put(out, &n, "\r\n") && put(out, &n, "Accept: */*\r\n") &&
              put(out, &n, "User-Agent: GvmHttpApp\r\n") && put(out, &n, "Connection: Keep-Alive\r\n") &&
              put(out, &n, "\r\n");
    return ok ? n : 0;
}

bool gvm_tmc_http_parse_dotted(const char* text, std::array<uint8_t, 4>* address) {
    if (!text) return false;
    const char* p = text;
    for (int part = 0; part < 4; ++part) {
        if (part > 0 && *p++ != '.') return false;
        int v = 0, digits = 0;
        for (; *p >= '0' && *p <= '9' && digits < 4; ++p, ++digits) v = v * 10 + (*p - '0');
        if (digits == 0 || digits > 3 || v > 255) return false;
        (*address)[static_cast<size_t>(part)] = static_cast<uint8_t>(v);
    }
    return *p == 0;
}

bool gvm_tmc_http_parse_server(const char* text, gvm_tmc_download_request* request) {
    if (!text || !request) return false;
    std::string_view s(text), host = s;
    uint32_t port = 80;
    if (size_t colon = s.rfind(':'); colon != std::string_view::npos) {
        host = s.substr(0, colon);
        std::string_view digits = s.substr(colon + 1);
        if (digits.empty() || digits.size() > 5) return false;
        port = 0;
        for (char c : digits) {
            if (c < '0' || c > '9') return false;
            port = port * 10 + static_cast<uint32_t>(c - '0');
        }
        if (port < 1 || port > 65535) return false;
    }
    if (host.empty() || host.size() >= sizeof request->host || !plain(host) || host.find(':') != host.npos)
        return false;
    std::memcpy(request->host, host.data(), host.size());
    request->host[host.size()] = 0;
    request->port = port;
    std::array<uint8_t, 4> a{};
    request->numeric_host = gvm_tmc_http_parse_dotted(request->host, &a) ? 1 : 0;
    return true;
}
