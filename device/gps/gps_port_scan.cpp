// The GPS port scan thread, its start and stop, and the requests it hands to
// the user-interface thread.
//
// Nothing is ended by force.  A stop marks the probe cancelled and signals its
// done event; the scan thread gives up its wait, stops the reader, closes the
// port and ends, and the stop joins it while answering the requests the
// thread may be sending meanwhile (those are dropped unanswered once the scan
// stops).  The scan's own apply stops the scan from inside one of its
// requests; that stop cannot join the thread that waits for it, so it only
// marks the scan stopping and the next start or stop joins it.
#include "device/gps/gps_port_scan.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>

#include "device/gps/gps_baud_rates.h"
#include "platform/clock_hold.h"

namespace {

constexpr int k_first_port = 1;
constexpr int k_last_port = 9;
// Tried first on every port, in this order; pass 4 tries the other rates.
constexpr std::array<uint32_t, 3> k_common_rates = {4800, 9600, 38400};
constexpr size_t k_text_size = 80;  // a UI text: at most 79 characters

struct scan_module {
    gvm_gps_scan_hooks hooks{};    // as installed
    gvm_gps_scan_hooks running{};  // the running scan's copy
    gvm_gps_probe_settings settings;
    gvm_gps_probe probe;
    plat_thread* thread = nullptr;
    std::array<std::array<char16_t, k_text_size>, 4> texts{};
    std::atomic<int32_t> result{GVM_GPS_SCAN_STOPPED};
    std::atomic<int32_t> found_port{0};
    std::atomic<uint32_t> found_baud{0};
    // User-interface thread only.
    int answering = 0;  // inside one of the scan's requests
    bool busy_shown = false;
};

scan_module& mod() {
    static scan_module m;
    return m;
}

// UTF-16 text of a bounded buffer, cut when it is full.
struct text_builder {
    char16_t* out;
    size_t capacity;
    size_t n = 0;
    text_builder& add(const char16_t* s) {
        for (; s && *s && n + 1 < capacity; ++s) out[n++] = *s;
        out[n] = 0;
        return *this;
    }
    text_builder& add(const char* ascii) {
        for (; *ascii && n + 1 < capacity; ++ascii) out[n++] = static_cast<char16_t>(*ascii);
        out[n] = 0;
        return *this;
    }
    text_builder& add(uint32_t v) {
        char digits[16];
        std::snprintf(digits, sizeof digits, "%u", v);
        return add(digits);
    }
};

const char16_t* text_of(gvm_gps_scan_text which) { return mod().texts[static_cast<size_t>(which)].data(); }

// "<label>COM<port>,<rate label><rate><tail>", as the status line shows it.
void port_text(gvm_gps_scan_request& req, gvm_gps_scan_text label, int port, uint32_t baud, const char* tail) {
    text_builder b{req.text, std::size(req.text)};
    b.add(text_of(label)).add("COM").add(static_cast<uint32_t>(port)).add(",");
    b.add(text_of(gvm_gps_scan_text::baud_rate_is)).add(baud).add(tail);
}

bool stopping() { return mod().probe.cancel.load(); }

// Hands a step to the user-interface thread and waits until it ran there.
// False when no window answers or the scan is stopping.
bool send_step(gvm_gps_scan_request& req) {
    plat_window* w = plat_main_window();
    const uint32_t slice = std::max<uint32_t>(mod().probe.settings.poll_ms, 1);
    while (!stopping()) {
        if (!w || !plat_window_alive(w)) return false;
        auto record = reinterpret_cast<intptr_t>(&req);
        if (plat_send_message_timeout(w, PLAT_WM_APP_REQUEST, GVM_GPS_SCAN_REQUEST, record, slice, nullptr))
            return true;
    }
    return false;
}

bool send_step(gvm_gps_scan_step step) {
    gvm_gps_scan_request req{};
    req.step = step;
    return send_step(req);
}

void show_status(gvm_gps_scan_request& req) {
    req.step = gvm_gps_scan_step::status_text;
    if (send_step(req)) send_step(gvm_gps_scan_step::redraw);
}

// Shows the progress text, probes, and reports the probe.
int32_t probe_with_progress(int port, uint32_t baud) {
    gvm_gps_scan_request req{};
    port_text(req, gvm_gps_scan_text::scanning, port, baud, "...");
    show_status(req);
    const auto t0 = std::chrono::steady_clock::now();
    int32_t r = gvm_gps_probe_port(mod().probe, port, baud);
    if (mod().running.probe_done) {
        req = {};
        req.step = gvm_gps_scan_step::probe_done;
        req.port = port;
        req.baud = baud;
        req.result = r;
        req.ms = static_cast<uint32_t>(
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count());
        send_step(req);
    }
    return r;
}

// The four passes; true with the port and rate of the first probe that found
// a receiver.
bool run_passes(int* port, uint32_t* baud) {
    auto found = [&](int p, uint32_t rate) {
        *port = p;
        *baud = rate;
        return true;
    };
    for (uint32_t rate : k_common_rates)
        for (int p = k_first_port; p <= k_last_port && !stopping(); ++p)
            if (probe_with_progress(p, rate) == GVM_GPS_PROBE_FOUND) return found(p, rate);
    for (int p = k_first_port; p <= k_last_port; ++p) {
        for (uint32_t rate : gvm_gps_baud_rates) {
            if (stopping()) return false;
            if (std::find(k_common_rates.begin(), k_common_rates.end(), rate) != k_common_rates.end()) continue;
            int32_t r = probe_with_progress(p, rate);
            if (r == GVM_GPS_PROBE_FOUND) return found(p, rate);
            if (r == GVM_GPS_PROBE_CANNOT_OPEN) break;
        }
    }
    return false;
}

// Shows the find and applies it; false when the scan was stopped before the
// apply ran.
bool report_found(int port, uint32_t baud) {
    scan_module& m = mod();
    m.found_port.store(port);
    m.found_baud.store(baud);
    gvm_gps_scan_request req{};
    req.step = gvm_gps_scan_step::sync_lists;
    std::snprintf(req.port_name, sizeof req.port_name, "COM%d:", port);
    req.baud = baud;
    send_step(req);
    req = {};
    port_text(req, gvm_gps_scan_text::scan_done_port_is, port, baud, "");
    show_status(req);
    return send_step(gvm_gps_scan_step::apply);
}

void report_none_found() {
    gvm_gps_scan_request req{};
    text_builder{req.text, std::size(req.text)}.add(text_of(gvm_gps_scan_text::none_found));
    show_status(req);
}

void copy_texts(scan_module& m) {
    for (size_t i = 0; i < m.texts.size(); ++i) {
        auto which = static_cast<gvm_gps_scan_text>(i);
        const char16_t* t = m.running.ui_text ? m.running.ui_text(which) : nullptr;
        text_builder{m.texts[i].data(), k_text_size}.add(t);
    }
}

void hide_busy_now(scan_module& m) {
    if (!m.busy_shown) return;
    m.busy_shown = false;
    if (m.running.hide_busy) m.running.hide_busy();
}

void run_step(scan_module& m, gvm_gps_scan_request& req) {
    const gvm_gps_scan_hooks& h = m.running;
    switch (req.step) {
        case gvm_gps_scan_step::show_busy:
            m.busy_shown = true;
            if (h.show_busy) h.show_busy();
            break;
        case gvm_gps_scan_step::hide_busy:
            hide_busy_now(m);
            break;
        case gvm_gps_scan_step::status_text:
            if (h.set_port_name) h.set_port_name(req.text);
            break;
        case gvm_gps_scan_step::redraw:
            if (h.redraw) h.redraw();
            break;
        case gvm_gps_scan_step::sync_lists:
            if (h.sync_lists) h.sync_lists(req.port_name, req.baud);
            break;
        case gvm_gps_scan_step::apply:
            req.result = h.apply ? h.apply() : 0;
            break;
        case gvm_gps_scan_step::probe_done:
            if (h.probe_done) h.probe_done(req.port, req.baud, req.result, req.ms);
            break;
    }
}

}  // namespace

void gvm_gps_port_scan_thread(plat_thread*, void*) {
    // The probes read the ports in real time: a headless run's virtual clock
    // keeps to it while the scan runs.
    plat_clock_hold();
    send_step(gvm_gps_scan_step::show_busy);
    int port = 0;
    uint32_t baud = 0;
    bool hit = run_passes(&port, &baud);
    bool found = hit && report_found(port, baud);
    bool none = !hit && !stopping();
    if (none) report_none_found();
    send_step(gvm_gps_scan_step::hide_busy);
    // The apply stops the scan: a find that reached it counts as found.
    mod().result.store(found ? GVM_GPS_SCAN_FOUND : none ? GVM_GPS_SCAN_NONE_FOUND : GVM_GPS_SCAN_STOPPED);
    plat_clock_release();
}

void gvm_gps_set_scan_hooks(const gvm_gps_scan_hooks& hooks) { mod().hooks = hooks; }

void gvm_gps_set_scan_settings(const gvm_gps_probe_settings& settings) { mod().settings = settings; }

const gvm_gps_probe_settings& gvm_gps_scan_settings() { return mod().settings; }

int gvm_gps_start_port_scan() {
    scan_module& m = mod();
    // The scan's own requests never restart it: the thread that waits for
    // this request could not be joined.
    if (m.answering > 0) return 0;
    gvm_gps_stop_port_scan();
    if (!gvm_gps_probe_create_events(m.probe)) return 0;
    m.running = m.hooks;
    copy_texts(m);
    m.probe.settings = m.settings;
    m.probe.cancel.store(false);
    m.result.store(GVM_GPS_SCAN_RUNNING);
    m.thread = plat_thread_start(gvm_gps_port_scan_thread, nullptr);
    if (!m.thread) {
        gvm_gps_probe_close_events(m.probe);
        m.result.store(GVM_GPS_SCAN_STOPPED);
        return 0;
    }
    return 1;
}

void gvm_gps_stop_port_scan() {
    scan_module& m = mod();
    if (!m.thread && !m.probe.done) return;
    m.probe.cancel.store(true);
    plat_event_set(m.probe.done);
    if (m.answering == 0) {
        const uint32_t slice = std::max<uint32_t>(m.settings.poll_ms, 1);
        while (!plat_thread_join(m.thread, slice)) plat_handle_sent_messages();
        m.thread = nullptr;
        gvm_gps_probe_close_events(m.probe);
    }
    // The result is the thread's to store as it ends, after its apply.
    hide_busy_now(m);
}

void gvm_gps_answer_scan_request(void* record) {
    scan_module& m = mod();
    auto* req = static_cast<gvm_gps_scan_request*>(record);
    if (!req) {
        if (m.hooks.redraw) m.hooks.redraw();
        return;
    }
    if (stopping()) return;
    ++m.answering;
    run_step(m, *req);
    --m.answering;
}

int32_t gvm_gps_port_scan_result(int32_t* port, uint32_t* baud) {
    scan_module& m = mod();
    int32_t r = m.result.load();
    if (port) *port = r == GVM_GPS_SCAN_FOUND ? m.found_port.load() : 0;
    if (baud) *baud = r == GVM_GPS_SCAN_FOUND ? m.found_baud.load() : 0;
    return r;
}

bool gvm_gps_port_scan_active() { return mod().thread != nullptr; }

bool gvm_gps_port_scan_running() { return plat_thread_running(mod().thread); }

void gvm_gps_reset_port_scan() {
    gvm_gps_stop_port_scan();
    scan_module& m = mod();
    m.hooks = m.running = {};
    m.settings = {};
    m.result.store(GVM_GPS_SCAN_STOPPED);
}
