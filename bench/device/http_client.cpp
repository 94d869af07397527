// The HTTP client's two figures: a 102400-byte chunked body fetched from the
// loopback server (median milliseconds per download, counter median_ms), and
// the reply reader over a 100 KB reply held in memory (bytes per second).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "device/http/http_client.h"
#include "device/http/http_reply.h"
#include "tools/http-get/lib/loopback_server.h"
#include "tools/http-get/lib/memory_source.h"

namespace {

// Times the client over a real socket on the loopback and the reply parser with no socket at all,
// so a slow download can be put down to one or the other. Both work on bodies of the same size and
// end with an error if a status or length is not as expected. The download cases take their reply
// from a local server, the reader cases from a string built once before timing.
constexpr uint32_t k_body = GVM_TMC_HTTP_BUFFER_SIZE;
constexpr int k_downloads = 300;

void BM_LoopbackDownload(benchmark::State& state) {
    gvm_loopback_server server({{gvm_loopback_kind::chunked, k_body, ""}}, k_downloads + 10, 120000);
    if (!server.listening()) {
        state.SkipWithError("no loopback listener");
        return;
    }
    std::vector<double> ms;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        uint8_t* data = nullptr;
        uint32_t length = 0;
        int32_t r = gvm_tmc_http_get("127.0.0.1", server.port(), 1, "/tmc/x", &data, &length, nullptr);
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
        if (r != GVM_HTTP_OK || length != k_body) {
            state.SkipWithError("download failed");
            return;
        }
    }
    std::sort(ms.begin(), ms.end());
    // A failed download returns before this line, so the list holds all 300 times; the median
    // taken is the upper middle one, index 150.
    state.counters["median_ms"] = ms[ms.size() / 2];
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * k_body);
}
BENCHMARK(BM_LoopbackDownload)->Iterations(k_downloads)->Unit(benchmark::kMillisecond);

// chunk_size 0: the body as one chunk.
std::string chunked_reply(uint32_t chunk_size) {
    std::string body(k_body, 'x');
    // The factor is odd, so the bytes run through all 256 values, carriage return and line feed
    // among them (i = 2 gives 269, stored as 13). The reader must therefore go by the chunk
    // lengths, not by line ends in the body.
    for (size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>(i * 131 + 7);
    std::string r = "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nTransfer-Encoding: chunked\r\n\r\n";
    if (chunk_size == 0) chunk_size = k_body;
    char size_line[16];
    for (size_t at = 0; at < body.size(); at += chunk_size) {
        size_t n = std::min<size_t>(chunk_size, body.size() - at);
        // Chunk sizes are written in hexadecimal: 102400 bytes in one chunk give "19000", while
        // 4096 gives 25 chunks headed "1000".
        std::snprintf(size_line, sizeof size_line, "%zx\r\n", n);
        r += size_line + body.substr(at, n) + "\r\n";
    }
    return r + "0\r\n\r\n";
}

void BM_ReplyReader(benchmark::State& state) {
    const std::string reply = chunked_reply(static_cast<uint32_t>(state.range(0)));
    std::vector<uint8_t> body(k_body);
    for (auto _ : state) {
        gvm_http_memory_source m;
        m.data = {reinterpret_cast<const uint8_t*>(reply.data()), reply.size()};
        gvm_http_reply r = gvm_tmc_http_read_reply(m.source(), body, nullptr);
        if (r.code != GVM_HTTP_OK || r.length != k_body) {
            state.SkipWithError("reply not read");
            return;
        }
        benchmark::DoNotOptimize(body.data());
    }
    // Counts the framed reply, not just the body: chunks of 256 add 7 bytes each, 2800 over 400
    // chunks.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(reply.size()));
}
BENCHMARK(BM_ReplyReader)->Arg(0)->Arg(4096)->Arg(256);

}  // namespace
