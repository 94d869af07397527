// The tool's run: a headless platform whose window procedure hands message
// 3025 to the client, as the program's own window procedure does.
#include "tools/http-get/lib/http_get_tool.h"

#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <vector>

#include "device/http/http_client.h"
#include "platform/platform.h"
#include "tools/cli_file.h"
#include "tools/http-get/lib/loopback_server.h"

namespace {

// What the two client callbacks leave behind for gvm_http_get_run to print once the message loop
// has ended. If the finished callback never ran, done stays false and the run is reported as not
// started.
struct outcome {
    std::mutex mu;
    std::vector<uint32_t> progress;  // received bytes of each progress call
    bool done = false;
    int32_t result = -1;
    int32_t status = 0;
    std::vector<uint8_t> body;
};
// The callbacks get no context argument, so this pointer is their way to the outcome. They use it
// without a null check: it must be set before the request is made and stay set until the client
// has been reset.
outcome* g_outcome = nullptr;

// Keeps the running total of each call and ignores the bytes, since the body comes whole to
// on_finished.
void on_progress(const uint8_t*, uint32_t, uint32_t received) {
    std::lock_guard lk(g_outcome->mu);
    g_outcome->progress.push_back(received);
}

// Copies the body, because the outcome is read after the callback has returned. The quit posted at
// the end is what makes plat_get_message return 0 and ends the loop in download().
void on_finished(const uint8_t* data, uint32_t length, int32_t status) {
    g_outcome->done = true;
    g_outcome->result = gvm_tmc_http_result();
    g_outcome->status = status;
    g_outcome->body.assign(data, data + length);
    plat_post_quit(0);
}

// A return of 1 means the client took the message. Everything else must go on to the platform's
// default handling.
intptr_t window_proc(plat_window* win, uint32_t msg, uintptr_t wparam, intptr_t lparam) {
    if (gvm_tmc_http_on_message(msg, wparam, lparam) == 1) return 0;
    return plat_def_window_proc(win, msg, wparam, lparam);
}

// "http://host[:port]/path" into the record; the path defaults to "/".
bool parse_url(const std::string& url, gvm_tmc_download_request* r) {
    const std::string scheme = "http://";
    if (url.compare(0, scheme.size(), scheme) != 0) return false;
    size_t slash = url.find('/', scheme.size());
    std::string server = url.substr(scheme.size(), slash - scheme.size());
    std::string path = slash == std::string::npos ? "/" : url.substr(slash);
    // The comparison is >= because the copy below takes the terminating zero too, so the longest
    // path is one byte shorter than the field.
    if (!gvm_tmc_http_parse_server(server.c_str(), r) || path.size() >= sizeof r->path) return false;
    std::memcpy(r->path, path.c_str(), path.size() + 1);
    return true;
}

// Checks the length only. The target goes into the request as typed, even without a leading slash.
bool set_path(const std::string& path, gvm_tmc_download_request* r) {
    if (path.empty() || path.size() >= sizeof r->path) return false;
    std::memcpy(r->path, path.c_str(), path.size() + 1);
    return true;
}

// A private folder for the platform's lock and socket, so the tool never
// meets a running navigator's.
struct temp_dir {
    std::string path;
    temp_dir() {
        std::string t = (std::filesystem::temp_directory_path() / "navi-http-get-XXXXXX").string();
        // mkdtemp replaces the X's in place. On failure path stays empty, which download() takes
        // as a reason not to start and the destructor as nothing to remove.
        if (mkdtemp(t.data())) path = t;
    }
    ~temp_dir() {
        // With an error_code a failed removal is ignored instead of thrown out of the destructor.
        std::error_code ec;
        if (!path.empty()) std::filesystem::remove_all(path, ec);
    }
};

// Returns 0 once a request was accepted and its message loop has ended, even if the transfer
// failed; that shows only in o.result. The folder is declared first so that it is removed last,
// after plat_shutdown.
int download(const gvm_tmc_download_request& request, outcome& o) {
    temp_dir run;
    plat_config cfg;
    cfg.backend = "headless";
    cfg.runtime_dir = run.path;
    cfg.data_dir = run.path;
    if (run.path.empty() || plat_init(&cfg) != 0) return -1;
    int rc = -1;
    if (plat_window* win = plat_create_window("NAVI_HTTP_GET", "navi-http-get", window_proc)) {
        g_outcome = &o;
        if (gvm_tmc_http_request(&request, 0) == 1) {
            plat_msg m;
            while (plat_get_message(&m, 0, 0)) plat_dispatch_message(&m);
            rc = 0;
        }
        // The reset comes before the pointer is cleared and the window destroyed, as callbacks
        // need the first and message 3025 the second.
        gvm_tmc_http_reset_module();
        g_outcome = nullptr;
        plat_destroy_window(win);
    }
    plat_shutdown();
    return rc;
}

// The client's result codes and download statuses in words.
const char* result_words(int32_t result) {
    switch (result) {
        case GVM_HTTP_OK:
            return "ok";
        case GVM_HTTP_BAD_TARGET:
            return "bad target";
        case GVM_HTTP_NO_SOCKET:
            return "no socket";
        case GVM_HTTP_CONNECT_FAILED:
            return "connect failed";
        case GVM_HTTP_REQUEST_TOO_LONG:
            return "request too long";
        case GVM_HTTP_SEND_FAILED:
            return "send failed";
        case GVM_HTTP_BAD_REPLY:
            return "bad reply";
        case GVM_HTTP_STATUS_NOT_OK:
            return "status not 2xx";
        case GVM_HTTP_NO_REPLY:
            return "no reply";
        case GVM_HTTP_BODY_CUT:
            return "body cut";
        default:
            return "unknown";
    }
}

const char* status_words(int32_t status) {
    switch (status) {
        case GVM_HTTP_STATUS_DATA:
            return "data";
        case GVM_HTTP_STATUS_NO_CONNECTION:
            return "no connection";
        default:
            return "failed";
    }
}

}  // namespace

int gvm_http_get_run(const gvm_http_get_options& options, std::FILE* out, std::FILE* err) {
    gvm_tmc_download_request request{};
    // Declared outside the branch so that the server lives through the download and is stopped on
    // every return path.
    std::unique_ptr<gvm_loopback_server> server;
    if (!options.serve.empty()) {
        gvm_loopback_behaviour b;
        if (!gvm_loopback_named(options.serve, &b)) {
            std::fprintf(err, "navi-http-get: --serve %s: no such behaviour (--help lists them)\n",
                         options.serve.c_str());
            return 2;
        }
        // One connection is enough for one download, and the server gives up after 60 seconds. The
        // port is known as soon as the constructor returns, so the request can be filled in at
        // once.
        server = std::make_unique<gvm_loopback_server>(std::vector{b}, 1, 60000);
        if (!server->listening()) {
            std::fprintf(err, "navi-http-get: cannot listen on the loopback interface\n");
            return 2;
        }
        std::strcpy(request.host, "127.0.0.1");
        request.port = server->port();
        request.numeric_host = 1;
        if (!set_path(options.target, &request)) {
            std::fprintf(err, "navi-http-get: %s: the request target must be 1 to 259 bytes\n", options.target.c_str());
            return 2;
        }
    } else if (!parse_url(options.target, &request)) {
        std::fprintf(err, "navi-http-get: %s: not http://HOST[:PORT]/PATH\n", options.target.c_str());
        return 2;
    }
    request.progress = on_progress;
    request.finished = on_finished;
    gvm_tmc_http_set_limits(options.wait_ms, options.deadline_ms);

    outcome o;
    if (download(request, o) != 0 || !o.done) {
        std::fprintf(err, "navi-http-get: the download could not be started\n");
        return 2;
    }
    // Printed for failed downloads too, for they also have a result, a status and perhaps
    // progress.
    std::fprintf(out, "result %d (%s), status %d (%s), %zu bytes, progress", o.result, result_words(o.result), o.status,
                 status_words(o.status), o.body.size());
    for (uint32_t p : o.progress) std::fprintf(out, " %u", p);
    std::fprintf(out, "\n");
    // Only a whole body is written, under a temporary name renamed into
    // place: a failed download leaves no file.
    if (o.result != 0) return 1;
    if (!options.out_file.empty()) {
        const std::string problem = gvm_cli_write_file(options.out_file, o.body.data(), o.body.size());
        if (!problem.empty()) {
            std::fprintf(err, "navi-http-get: %s: %s\n", options.out_file.c_str(), problem.c_str());
            return 2;
        }
    }
    return 0;
}
