// What the program asks of the system around it: the display's orientation,
// keeping the screen lit, messages registered by name and broadcast to other
// programs, named events, and the memory status.
#include "platform/internal.h"

#include <sys/sysinfo.h>

#include <atomic>
#include <map>
#include <mutex>

namespace gvm_plat {
namespace {

// Registered message numbers run from 0xC000 to 0xFFFF, both included, which leaves room for 16384
// names.
constexpr uint32_t k_first_registered = 0xC000;
constexpr uint32_t k_last_registered = 0xFFFF;

// The mutex guards these three containers. The orientation and the screen flag below are atomics,
// read and written without it.
struct system_state {
    std::mutex mu;
    std::map<std::string, uint32_t> registered;
    std::vector<plat_broadcast> broadcasts;
    std::vector<std::string> events;
};
system_state g_sys;
std::atomic<int> g_orientation{PLAT_DMDO_0};
std::atomic<bool> g_kept_on{false};

bool turned_sideways(int o) { return o == PLAT_DMDO_90 || o == PLAT_DMDO_270; }

// Takes the lock itself, so a caller must not already hold g_sys.mu.
void record(const plat_broadcast& b) {
    std::lock_guard lk(g_sys.mu);
    g_sys.broadcasts.push_back(b);
}

}  // namespace

// Numbering starts again at 0xC000 after this, so a message number obtained earlier may then be
// given to a different name.
void system_reset() {
    std::lock_guard lk(g_sys.mu);
    g_sys.registered.clear();
    g_sys.broadcasts.clear();
    g_sys.events.clear();
    g_orientation = PLAT_DMDO_0;
    g_kept_on = false;
}

}  // namespace gvm_plat

using namespace gvm_plat;

void plat_screen_size(int* width, int* height) {
    const plat_config& c = plat_get_config();
    // The configured size is that of the unturned display: 480 x 272 is reported as 272 x 480 at
    // 90 or 270 degrees, and unchanged at 180.
    const bool swap = turned_sideways(g_orientation);
    *width = swap ? c.height : c.width;
    *height = swap ? c.width : c.height;
}

bool plat_rotation_supported() { return true; }

int plat_display_orientation() { return g_orientation; }

// Returns false only for a value outside the four orientations. Setting the current orientation
// again succeeds without a notice or a repaint, because the exchange hands back the same value.
bool plat_set_display_orientation(int orientation) {
    if (orientation != PLAT_DMDO_0 && orientation != PLAT_DMDO_90 && orientation != PLAT_DMDO_180 &&
        orientation != PLAT_DMDO_270)
        return false;
    // A turned display tells the windows and repaints them all, as the
    // system does after a display mode change (the paint comes after the
    // notice, once the queue is empty).
    if (g_orientation.exchange(orientation) != orientation)
        if (plat_window* w = plat_main_window()) {
            plat_post_message(w, PLAT_WM_SETTINGCHANGE, 0, 0);
            plat_invalidate(w);
        }
    return true;
}

// The flag is stored even when there is no backend, so plat_screen_kept_on tells what was last
// asked for.
void plat_keep_screen_on(bool on) {
    g_kept_on = on;
    if (backend* b = current_backend()) b->keep_screen_on(on);
}

bool plat_screen_kept_on() { return g_kept_on; }

uint32_t plat_register_message(const char* name) {
    if (!name || !*name) return 0;
    std::lock_guard lk(g_sys.mu);
    auto it = g_sys.registered.find(name);
    if (it != g_sys.registered.end()) return it->second;
    // The next number follows from the count of names: with two registered, the third gets 0xC002.
    // This stays unique because names are only ever removed all at once, by system_reset.
    const uint32_t n = k_first_registered + static_cast<uint32_t>(g_sys.registered.size());
    // With all 16384 names taken, n is 0x10000 and the answer is 0, the same as for an empty name.
    if (n > k_last_registered) return 0;
    g_sys.registered.emplace(name, n);
    return n;
}

bool plat_broadcast_post(uint32_t msg, uintptr_t wparam, intptr_t lparam) {
    // The first field tells the two kinds apart in the record: false for posted, true for sent.
    record({false, msg, wparam, lparam});
    return true;
}

intptr_t plat_broadcast_send(uint32_t msg, uintptr_t wparam, intptr_t lparam) {
    record({true, msg, wparam, lparam});
    return 0;
}

std::vector<plat_broadcast> plat_recorded_broadcasts() {
    std::lock_guard lk(g_sys.mu);
    return g_sys.broadcasts;
}

void plat_signal_named_event(const char* name) {
    std::lock_guard lk(g_sys.mu);
    // A null name is kept as an empty entry, since a std::string must not be built from a null
    // pointer.
    g_sys.events.emplace_back(name ? name : "");
}

std::vector<std::string> plat_recorded_named_events() {
    std::lock_guard lk(g_sys.mu);
    return g_sys.events;
}

bool plat_memory_status(uint64_t* available, uint64_t* total) {
    struct sysinfo si {};
    if (sysinfo(&si) != 0) return false;
    // sysinfo counts memory in blocks of mem_unit bytes; a unit of 0 is taken as single bytes.
    const uint64_t unit = si.mem_unit ? si.mem_unit : 1;
    // Widened before the sum and the product, so large memories do not overflow where unsigned
    // long has 32 bits.
    if (available) *available = (static_cast<uint64_t>(si.freeram) + si.bufferram) * unit;
    if (total) *total = static_cast<uint64_t>(si.totalram) * unit;
    return true;
}
