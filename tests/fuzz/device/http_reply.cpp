// libFuzzer target over the HTTP reply reader: any status line, header,
// chunk sizes and body, handed over in any piece sizes and cut anywhere,
// must end in one of the reader's codes with only received bytes in a
// bounded buffer and progress that never runs ahead of the length.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "device/http/http_reply.h"
#include "tools/http-get/lib/memory_source.h"

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

uint32_t g_last_total = 0, g_last_received = 0, g_calls = 0;

void on_progress(const uint8_t*, uint32_t total, uint32_t received) {
    check(received <= total);
    check(g_calls == 0 ? received == 0 : received >= g_last_received && total >= g_last_total);
    g_last_total = total;
    g_last_received = received;
    ++g_calls;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    gvm_http_memory_source m;
    m.piece = 1 + data[0] % 64 * (data[0] & 0x80 ? 37 : 1);
    m.stall_at_end = data[1] & 1;
    // A small buffer now and then, to reach the limits with short inputs.
    size_t capacity = data[1] & 2 ? 64 : GVM_TMC_HTTP_BUFFER_SIZE;
    // Now and then a well-formed start, so short inputs reach the fields
    // and the chunks behind it.
    static const std::string starts[] = {"", "HTTP/1.1 200 OK\r\n",
                                         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n",
                                         "HTTP/1.1 200 OK\r\nContent-Length: "};
    const std::string& start = starts[(data[1] >> 2) & 3];
    std::vector<uint8_t> reply(start.begin(), start.end());
    reply.insert(reply.end(), data + 2, data + size);
    m.data = reply;
    static std::vector<uint8_t> body(GVM_TMC_HTTP_BUFFER_SIZE);
    g_last_total = g_last_received = g_calls = 0;
    gvm_http_reply r = gvm_tmc_http_read_reply(m.source(), {body.data(), capacity}, on_progress);
    switch (r.code) {
        case GVM_HTTP_OK:
        case GVM_HTTP_BAD_REPLY:
        case GVM_HTTP_STATUS_NOT_OK:
        case GVM_HTTP_NO_REPLY:
        case GVM_HTTP_BODY_CUT:
            break;
        default:
            std::abort();
    }
    check(r.length <= capacity && r.length <= size);
    check(g_calls == 0 || g_last_received == r.length);
    if (r.code == GVM_HTTP_STATUS_NOT_OK || r.code == GVM_HTTP_NO_REPLY) check(r.length == 0);
    return 0;
}
