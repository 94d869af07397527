// The storage-card watch: the handheld reports block devices coming and
// going; here the storage root (the configured data folder) is looked at
// twice a second, and its disappearance, or a different device mounted in
// its place, counts as a removal.
#include "platform/internal.h"

#include <sys/stat.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace gvm_plat {
namespace {
std::mutex g_mu;
std::condition_variable g_cv;
bool g_stop = false;
std::thread g_thread;

struct root_id {
    bool present;
    dev_t dev;
    ino_t ino;
    bool operator==(const root_id&) const = default;
};

root_id look(const std::string& root) {
    struct stat st {};
    if (stat(root.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return {false, 0, 0};
    return {true, st.st_dev, st.st_ino};
}

void watch(std::string root, root_id was, plat_storage_proc proc, void* user) {
    std::unique_lock lk(g_mu);
    while (!g_cv.wait_for(lk, std::chrono::milliseconds(500), [] { return g_stop; })) {
        lk.unlock();
        root_id now = look(root);
        if (!(now == was)) {
            if (was.present) proc(false, user);
            if (now.present) proc(true, user);
            was = now;
        }
        lk.lock();
    }
}
}  // namespace

void storage_watch_reset() { plat_storage_watch_stop(); }

}  // namespace gvm_plat

using namespace gvm_plat;

bool plat_storage_watch_start(plat_storage_proc proc, void* user) {
    if (!proc || g_thread.joinable()) return false;
    std::string root = plat_get_config().data_dir.empty() ? std::string(".") : plat_get_config().data_dir;
    g_stop = false;
    // The state at the start is taken here, so a change right after the call
    // counts even when the thread starts late.
    g_thread = std::thread(watch, root, look(root), proc, user);
    return true;
}

void plat_storage_watch_stop() {
    if (!g_thread.joinable()) return;
    {
        std::lock_guard lk(g_mu);
        g_stop = true;
    }
    g_cv.notify_all();
    g_thread.join();
}
