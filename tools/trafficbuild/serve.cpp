// navi-trafficbuild --serve: the kit's traffic service on a loopback port,
// and one download of it through the program's worker and callbacks.
#include "tools/trafficbuild/serve.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <thread>

#include "device/http/http_client.h"
#include "device/traffic/traffic_download.h"
#include "device/traffic/traffic_overlay.h"
#include "engine/base/records/app_records.h"
#include "platform/platform.h"
#include "tools/trafficbuild/lib/traffic_feed.h"
#include "tools/trafficbuild/render.h"

namespace {

constexpr uint32_t k_connections = 100000;
// The timeout message in load spells out "40 s" by hand; change both together.
constexpr auto k_download_wait = std::chrono::seconds(40);

// Hands each message to the HTTP module first; an answer of 1 means it was consumed, and
// everything else gets the platform's default handling.
intptr_t traffic_window_proc(plat_window* w, uint32_t m, uintptr_t wp, intptr_t lp) {
    if (gvm_tmc_http_on_message(m, wp, lp) == 1) return 0;
    return plat_def_window_proc(w, m, wp, lp);
}

// The update time of a snapshot made now: "YYYYMMDDhhmm", UTC.
std::string update_time_now() {
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&t, &tm);
    // Twelve digits and the terminator fit the 16 bytes: 07:05 on 9 March 2031 gives
    // "203103090705".
    char text[16];
    std::strftime(text, sizeof text, "%Y%m%d%H%M", &tm);
    return text;
}

// True when the download attempt is over, not necessarily successful: the worker must be idle and
// the module either in one of the listed end states or with a counted failure. Checking the worker
// too avoids stopping while a request is still running.
bool downloaded() {
    const int32_t s = gvm_tmc_get_state();
    return !gvm_tmc_http_running() && (s == GVM_TMC_LOADED || s == GVM_TMC_LOADED_OTHER || s == GVM_TMC_FINISHED ||
                                       s == GVM_TMC_UNAVAILABLE || gvm_tmc_failure_count() > 0);
}

}  // namespace

int32_t trafficbuild_serve(const trafficbuild_serve_options& o, const std::vector<gvm_tmc_event>& events,
                           std::string* log, std::string* error) {
    // 64 bits hold the whole uint32_t zone range and still leave negative values for errors.
    const int64_t zone = trafficbuild_kit_zone(o.kit, error);
    if (zone < 0) return -1;
    if (trafficbuild_write_kit_service(o.kit, static_cast<uint32_t>(zone), error, o.zones) != 0) return -1;
    trafficbuild_snapshot_contents contents;
    contents.events = events;
    contents.descriptors = {{1, static_cast<uint32_t>(zone), TRAFFICBUILD_ZONE_NAME}};
    contents.update_time = update_time_now();
    const std::vector<uint8_t> snapshot = trafficbuild_snapshot(contents);
    // The size must be strictly below the buffer size; a snapshot that exactly fills the buffer is
    // refused too.
    if (snapshot.empty() || snapshot.size() >= GVM_TMC_HTTP_BUFFER_SIZE) {
        *error = "the snapshot of " + std::to_string(events.size()) + " events does not fit a reply";
        return -1;
    }
    // The lifetime is passed in milliseconds; the longest --life, 86400 s, becomes 86400000 and
    // still fits 32 bits.
    trafficbuild_server server(static_cast<uint32_t>(zone), snapshot, {trafficbuild_answer::snapshot}, k_connections,
                               o.life_s * 1000, o.port);
    server.set_zone_count(o.zones);
    if (!server.listening()) {
        *error = "cannot listen on 127.0.0.1:" + std::to_string(o.port);
        return -1;
    }
    // The zones are consecutive: first zone 5 with 3 zones prints "5 to 7". The port is read back
    // from the server, because the requested one may be 0.
    if (o.zones > 1)
        std::printf("serving zones %lld to %lld on 127.0.0.1:%u: %zu events, %zu bytes, for %u s\n",
                    static_cast<long long>(zone), static_cast<long long>(zone + o.zones - 1), server.port(),
                    events.size(), snapshot.size(), o.life_s);
    else
        std::printf("serving zone %lld on 127.0.0.1:%u: %zu events, %zu bytes, for %u s\n",
                    static_cast<long long>(zone), server.port(), events.size(), snapshot.size(), o.life_s);
    // The process may now sleep for minutes; without the flush a reader on a pipe would not learn
    // the port until the end.
    std::fflush(stdout);
    // With no frames wanted, this thread only keeps the server object alive for its lifetime, on
    // the steady clock so that changes to the wall clock do not matter.
    if (o.prefix.empty()) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(o.life_s);
        while (std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(std::chrono::milliseconds(200));
        std::printf("served %u connections\n", server.served());
        return 0;
    }
    std::vector<uint8_t> table = trafficbuild_zone_table(static_cast<uint32_t>(zone), 5, o.zones);
    const std::string kit = std::filesystem::absolute(o.kit).lexically_normal().string();
    const std::string address = "127.0.0.1:" + std::to_string(server.port());
    // Runs the download on the calling thread. The modules are reset before the server address is
    // set, and the address is set before the download starts.
    const auto load = [&](gvm_app_context* ctx, std::string*, std::string* why) {
        if (!plat_create_window("TrafficBuild", "navi-trafficbuild", traffic_window_proc)) {
            *why = "no window for the download";
            return -1;
        }
        // The context gets a bare pointer into table, which therefore has to outlive the download;
        // done clears the pointer again.
        ctx->traffic_service = table.data();
        std::snprintf(ctx->data_folder, sizeof ctx->data_folder, "%s", kit.c_str());
        gvm_tmc_reset_download_module();
        gvm_tmc_http_reset_module();
        gvm_tmc_set_server(address.c_str());
        gvm_tmc_start_download();
        const auto end = std::chrono::steady_clock::now() + k_download_wait;
        plat_msg m;
        // The window procedure gets its messages only while this loop dispatches them, so a plain
        // sleep here would stall the download. The loop ends when the attempt is over or the
        // deadline passes.
        while (!downloaded() && std::chrono::steady_clock::now() < end) {
            if (plat_peek_message(&m, 0, 0, true))
                plat_dispatch_message(&m);
            else
                plat_wait_message(10);
        }
        gvm_tmc_pause_download();
        // Asked again to tell a finished attempt from a timeout, as either can end the loop.
        if (!downloaded()) {
            *why = "no download from " + address + " within 40 s";
            return -1;
        }
        return 0;
    };
    // Collects the state, event count and update time before the modules are reset and released.
    // The order matters: the line has to describe the download that was drawn.
    const auto done = [&](gvm_app_context* ctx, std::string* out, std::string*) {
        int32_t n = 0;
        gvm_tmc_get_payload(nullptr, &n);
        char line[160];
        std::snprintf(line, sizeof line, "state %d zone %u events %d update %s drawn %d\n", gvm_tmc_get_state(),
                      gvm_tmc_zt_word(table.data(), GVM_TMC_ZT_AT_ZONE), n, gvm_tmc_format_update_time(),
                      gvm_tmc_last_draw_counts().events);
        *out += line;
        gvm_tmc_http_reset_module();
        gvm_tmc_release_download(ctx);
        ctx->traffic_service = nullptr;
        return 0;
    };
    const int32_t r =
        trafficbuild_render_loaded(o.kit, o.location_file, events.size(), load, done, o.prefix, log, error);
    // Stopped only after rendering, because load needs the server to answer during that call.
    server.stop();
    return r;
}
