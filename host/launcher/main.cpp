// navi: the host program.  Reads its options, hands them to the library
// through the environment, builds the host parameter block, loads
// libgvmnavi.so from its own folder and runs GVM_DLL_MAIN on this thread.
// With --send it is instead a client of the running navigator.
#include "host/host_block.h"
#include "host/launcher/options.h"
#include "platform/platform.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

bool is_dir(const std::string& p) {
    struct stat st {};
    return stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The folder as an absolute, normalised host path, or false with the reason
// on stderr.  `what` names the folder in the message, `option` how to choose
// another.
bool usable_folder(const std::string& given, const char* what, const char* option, std::string* absolute) {
    struct stat st {};
    if (stat(given.c_str(), &st) != 0) {
        std::fprintf(stderr, "navi: the %s folder %s does not exist (choose one with %s)\n", what, given.c_str(),
                     option);
        return false;
    }
    if (!S_ISDIR(st.st_mode)) {
        std::fprintf(stderr, "navi: the %s folder %s is not a folder (choose one with %s)\n", what, given.c_str(),
                     option);
        return false;
    }
    if (access(given.c_str(), R_OK | X_OK) != 0) {
        std::fprintf(stderr, "navi: the %s folder %s cannot be read (%s)\n", what, given.c_str(), std::strerror(errno));
        return false;
    }
    *absolute = plat_absolute_path(given);
    return true;
}

// Headless frames go under the user's cache folder unless --frames names
// one, never into the folder navi was started from (a source tree, say):
// each run into a folder of its own, named by its start time and process
// id, so that two runs never write into each other's frames.
std::string default_frame_folder() {
    const char* cache = std::getenv("XDG_CACHE_HOME");
    const char* home = std::getenv("HOME");
    std::string base;
    if (cache && *cache == '/')
        base = std::string(cache) + "/gvmnavi/frames";
    else if (home && *home == '/')
        base = std::string(home) + "/.cache/gvmnavi/frames";
    else {
        // Without either, a folder of the user's own in /tmp, apart from the
        // runtime folder (which must stay closed to others: made here with the
        // usual mode it would keep navi from starting).
        const std::string own = "/tmp/gvmnavi-frames-" + std::to_string(getuid());
        mkdir(own.c_str(), 0700);
        base = own + "/frames";
    }
    // Each run under a folder of its own: two runs never write one frame name.
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char run[64];
    std::strftime(run, sizeof run, "%Y%m%d-%H%M%S", &local);
    return base + "/" + run + "-" + std::to_string(getpid());
}

// Whether the data folder holds anything of the program's data: the map
// data set or a resolution folder with its configuration (names in any
// case, as the program finds them).
bool holds_navigation_data(const std::string& folder) {
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(folder, ec)) {
        std::string name = e.path().filename().string();
        for (char& ch : name) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        if (name == "NAVIMAP.BRV" || (name.rfind("RES_", 0) == 0 && e.is_directory(ec))) return true;
    }
    return false;
}

std::string own_folder() {
    std::vector<char> buf(4096);
    ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size() - 1);
    if (n <= 0) return ".";
    std::string p(buf.data(), static_cast<size_t>(n));
    return p.substr(0, p.find_last_of('/'));
}

// The runtime folder must be the user's own: otherwise neither the single
// instance nor the outside socket can be trusted, so navi does not start.
bool runtime_folder_usable(const plat_config& c) {
    std::string folder, problem;
    if (plat_runtime_folder(c.runtime_dir, &folder, &problem)) return true;
    std::fprintf(stderr, "navi: %s\n", problem.c_str());
    return false;
}

int run_send(const launcher_options& o) {
    plat_config c;
    plat_config_from_env(&c);
    if (!runtime_folder_usable(c)) return 1;
    c.backend = "headless";
    c.script.clear();
    if (plat_init(&c) != 0) return 1;
    std::vector<uint8_t> payload;
    uint32_t kind = PLAT_OUTSIDE_NMEA;
    if (o.send_nmea.empty()) {
        kind = PLAT_OUTSIDE_COPYDATA;
        payload = copydata_payload(1, o.send_text);
    } else {
        payload.assign(o.send_nmea.begin(), o.send_nmea.end());
    }
    int r = plat_outside_send(kind, payload.data(), payload.size());
    plat_shutdown();
    switch (r) {
        case 0:
            return 0;
        case -1:
            std::fprintf(stderr, "navi: no navigator is running (%s)\n", plat_outside_socket_path().c_str());
            return 1;
        case -2:
            std::fprintf(stderr, "navi: the message is too long\n");
            return 1;
        default:
            std::fprintf(stderr, "navi: the navigator did not take the message\n");
            return 1;
    }
}

// Headless without a script: let the program start, keep the disclaimer's
// frame, accept it (the return key runs the focused button, which is accept
// at the start) and keep the main map's, then close it.
std::string default_script(const std::string& frame_dir) {
    std::string path = frame_dir + "/navi-default-script.txt";
    std::ofstream(path) << "# written by navi: the disclaimer, accepted, then the main map, then close\n"
                           "5000 frame disclaimer\n"
                           "5100 key RETURN\n"
                           "6000 frame frame\n"
                           "6100 quit\n";
    return path;
}

}  // namespace

int main(int argc, char** argv) {
    launcher_options o;
    std::string err;
    if (!parse_launcher_options(argc, argv, &o, &err)) {
        std::fprintf(stderr, "navi: %s\n", err.c_str());
        return 2;
    }
    if (o.help) {
        std::fputs(launcher_usage(), stdout);
        return 0;
    }
    if (o.sending) return run_send(o);

    // The library's layers take any path without a leading "/" for one of
    // the program's own, so both folders go over absolute.
    std::string data, program;
    if (!usable_folder(o.data_dir, "data", "--data", &data)) return 2;
    if (!usable_folder(o.program_dir.empty() ? own_folder() : o.program_dir, "program", "--program", &program))
        return 1;
    std::string lib = program + "/libgvmnavi.so";
    if (access(lib.c_str(), R_OK) != 0) {
        std::fprintf(stderr,
                     "navi: the navigation library %s is missing (build it, or name its folder with --program)\n",
                     lib.c_str());
        return 1;
    }

    plat_config c;
    plat_config_from_env(&c);  // GVM_RUNTIME_DIR and friends set by the caller stay
    if (!runtime_folder_usable(c)) return 1;
    if (!holds_navigation_data(data)) {
        std::fprintf(stderr,
                     "navi: the data folder %s holds no navigation data (no NAVIMAP.BRV, no RES_ folder): name one "
                     "with --data DIR (navi-datakit --out DIR makes the demo kit)\n",
                     data.c_str());
        return 2;
    }
    c.data_dir = data;
    c.program_dir = program;
    c.width = o.width;
    c.height = o.height;
    c.backend = o.backend;
    if (c.backend.empty()) {
        const char* d = std::getenv("DISPLAY");
        const char* w = std::getenv("WAYLAND_DISPLAY");
        c.backend = (d && *d) || (w && *w) ? "sdl" : "headless";
    }
    c.frame_dir = o.frame_dir;
    c.script = o.script;
    c.sound_dir = o.sound_dir;
    c.set_clock = o.set_clock;
    c.traffic_server = o.traffic;
    c.traffic_without_fix = o.traffic_without_fix;
    if (c.backend == "headless") {
        if (c.frame_dir.empty()) {
            c.frame_dir = default_frame_folder();
            std::error_code ec;
            std::filesystem::create_directories(c.frame_dir, ec);
        }
        if (!is_dir(c.frame_dir)) {
            std::fprintf(stderr, "navi: the frame folder %s does not exist\n", c.frame_dir.c_str());
            return 1;
        }
        if (c.script.empty()) c.script = default_script(c.frame_dir);
        std::fprintf(stderr, "navi: headless; frames go to %s\n", c.frame_dir.c_str());
    }
    if (!c.script.empty()) {
        struct stat st {};
        if (stat(c.script.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
            std::fprintf(stderr, "navi: the script %s is not a file\n", c.script.c_str());
            return 1;
        }
    }
    plat_config_to_env(c);

    void* h = dlopen(lib.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!h) {
        std::fprintf(stderr, "navi: cannot load %s: %s\n", lib.c_str(), dlerror());
        return 1;
    }
    auto entry = reinterpret_cast<int (*)(uintptr_t*)>(dlsym(h, "GVM_DLL_MAIN"));
    if (!entry) {
        std::fprintf(stderr, "navi: %s has no GVM_DLL_MAIN\n", lib.c_str());
        return 1;
    }

    auto voice_a = std::make_unique<uint8_t[]>(GVM_HOST_VOICE_BUFFER_SIZE);
    auto voice_b = std::make_unique<uint8_t[]>(GVM_HOST_VOICE_BUFFER_SIZE);
    uintptr_t block[GVM_HOST_BLOCK_WORDS] = {};
    block[GVM_HOST_TRANSFORM] = reinterpret_cast<uintptr_t>(&gvm_host_identity_transform);
    block[GVM_HOST_INSTANCE] = reinterpret_cast<uintptr_t>(h);
    block[GVM_HOST_SHOW_COMMAND] = 1;
    block[GVM_HOST_VOICE_A] = reinterpret_cast<uintptr_t>(voice_a.get());
    block[GVM_HOST_VOICE_B] = reinterpret_cast<uintptr_t>(voice_b.get());
    int code = entry(block);
    if (c.backend == "headless" && o.script.empty() && access((c.frame_dir + "/frame.png").c_str(), R_OK) == 0)
        std::fprintf(stderr, "navi: headless run ended; the main map's frame written to %s/frame.png\n",
                     c.frame_dir.c_str());
    // The library stays loaded: threads it leaves behind may still run.
    return code;
}
