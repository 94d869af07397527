// Start-up of the layer and the configuration the launcher hands over through
// the environment (the library is loaded into the launcher's process, so
// environment variables reach it without any file).
#include "platform/internal.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace gvm_plat {
namespace {
plat_config g_config;
std::unique_ptr<backend> g_backend;
bool g_started = false;

// Accepts a decimal number only if it fills the whole string; "12a", an empty string and an
// overflowing number fail.
bool parse_int(const char* s, int64_t* out) {
    const char* end = s + std::strlen(s);
    auto r = std::from_chars(s, end, *out);
    return r.ec == std::errc() && r.ptr == end && r.ptr != s;
}

// Pairs a variable with a string member of plat_config. Reading and writing the environment both
// walk this table, so a new text setting needs one entry here for both directions.
struct text_var {
    const char* name;
    std::string plat_config::*field;
};
constexpr text_var k_text_vars[] = {
    {"GVM_BACKEND", &plat_config::backend},         {"GVM_DATA_DIR", &plat_config::data_dir},
    {"GVM_PROGRAM_DIR", &plat_config::program_dir}, {"GVM_MODULE_PATH", &plat_config::module_path},
    {"GVM_SCRIPT", &plat_config::script},           {"GVM_FRAME_DIR", &plat_config::frame_dir},
    {"GVM_SOUND_DIR", &plat_config::sound_dir},     {"GVM_RUNTIME_DIR", &plat_config::runtime_dir},
    {"GVM_REGISTRY", &plat_config::registry_file},  {"GVM_TRAFFIC", &plat_config::traffic_server},
};
}  // namespace

backend* current_backend() { return g_backend.get(); }

}  // namespace gvm_plat

using namespace gvm_plat;

// Overlays the environment on cfg. An absent variable leaves its field alone, and so does a
// malformed one, which also turns the result false while the remaining variables are still read.
bool plat_config_from_env(plat_config* cfg) {
    bool ok = true;
    for (const text_var& v : k_text_vars) {
        // A variable that is set but empty does replace the field, with an empty string.
        if (const char* s = std::getenv(v.name)) cfg->*v.field = s;
    }
    int64_t n = 0;
    if (const char* s = std::getenv("GVM_WIDTH")) {
        if (parse_int(s, &n) && n > 0 && n <= 8192)
            cfg->width = static_cast<int>(n);
        else
            ok = false;
    }
    if (const char* s = std::getenv("GVM_HEIGHT")) {
        if (parse_int(s, &n) && n > 0 && n <= 8192)
            cfg->height = static_cast<int>(n);
        else
            ok = false;
    }
    if (const char* s = std::getenv("GVM_SET_CLOCK")) {
        if (std::strcmp(s, "1") == 0 || std::strcmp(s, "0") == 0)
            cfg->set_clock = s[0] == '1';
        else
            ok = false;
    }
    if (const char* s = std::getenv("GVM_TRAFFIC_NO_FIX")) {
        if (std::strcmp(s, "1") == 0 || std::strcmp(s, "0") == 0)
            cfg->traffic_without_fix = s[0] == '1';
        else
            ok = false;
    }
    if (const char* s = std::getenv("GVM_START_TIME")) {
        if (parse_int(s, &n) && n >= 0)
            cfg->start_time = n;
        else
            ok = false;
    }
    return ok;
}

// The counterpart of plat_config_from_env; existing variables are overwritten.
void plat_config_to_env(const plat_config& cfg) {
    for (const text_var& v : k_text_vars) setenv(v.name, (cfg.*v.field).c_str(), 1);
    setenv("GVM_WIDTH", std::to_string(cfg.width).c_str(), 1);
    setenv("GVM_HEIGHT", std::to_string(cfg.height).c_str(), 1);
    setenv("GVM_SET_CLOCK", cfg.set_clock ? "1" : "0", 1);
    setenv("GVM_TRAFFIC_NO_FIX", cfg.traffic_without_fix ? "1" : "0", 1);
    // The reader refuses negative numbers, so "no start time" is expressed by absence. Removing
    // the variable also keeps an inherited value from coming back.
    if (cfg.start_time >= 0)
        setenv("GVM_START_TIME", std::to_string(cfg.start_time).c_str(), 1);
    else
        unsetenv("GVM_START_TIME");
}

// Starts the layer, shutting down a running one first. g_started is set only at the end, so after
// a failure the layer counts as stopped, although g_config already holds the new settings.
int plat_init(const plat_config* cfg) {
    if (g_started) plat_shutdown();
    if (cfg) {
        g_config = *cfg;
    } else {
        g_config = plat_config{};
        if (!plat_config_from_env(&g_config)) std::fprintf(stderr, "platform: ignoring a malformed GVM_ setting\n");
    }
    // The map database and the builders tell host paths by their leading
    // "/": a relative root would be mapped under itself a second time.
    g_config.data_dir = plat_absolute_path(g_config.data_dir.empty() ? "." : g_config.data_dir);
    // An empty program folder stays empty here, which the library loader takes as the folder it
    // was loaded from itself.
    g_config.program_dir = plat_absolute_path(g_config.program_dir);
    std::string be = g_config.backend;
    if (be.empty()) {
        const char* d = std::getenv("DISPLAY");
        const char* w = std::getenv("WAYLAND_DISPLAY");
        // A display variable that is set but empty counts as no display.
        be = ((d && *d) || (w && *w)) ? "sdl" : "headless";
        // Stored back because plat_is_headless compares the name in g_config.
        g_config.backend = be;
    }
    if (be == "headless") {
        g_backend = make_headless_backend(g_config);
    } else if (be == "sdl") {
        g_backend = make_sdl_backend(g_config);
    } else {
        std::fprintf(stderr, "platform: unknown display backend '%s' (sdl or headless)\n", be.c_str());
        return -1;
    }
    if (!g_backend) return -1;
    // Has to follow the creation of the backend, which decides between virtual and real time.
    clock_start(g_backend->uses_virtual_clock());
    queue_reset();
    g_started = true;
    return 0;
}

// Does nothing unless started, so a repeated call is harmless. The main window is destroyed while
// the backend still exists; after the reset current_backend returns null.
void plat_shutdown() {
    if (!g_started) return;
    outside_stop();
    storage_watch_reset();
    if (plat_window* w = plat_main_window()) plat_destroy_window(w);
    queue_reset();
    sound_reset();
    serial_reset();
    system_reset();
    instance_release();
    g_backend.reset();
    g_started = false;
}

const plat_config& plat_get_config() { return g_config; }

bool plat_is_headless() { return g_config.backend == "headless"; }
