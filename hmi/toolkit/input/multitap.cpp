// Multi-tap: the eight letter keys cycle through their digit and letters
// when pressed again within 1100 ms; each repeat first erases the character
// the previous press entered.
#include <array>

#include "engine/base/sys_port.h"
#include "hmi/toolkit/input/keypad_dictionary.h"
#include "hmi/toolkit/input/text_input.h"
#include "hmi/toolkit/sys_wrappers.h"

namespace {

constexpr uint16_t k_first_key = GVM_KEY_INDEX_DIGIT_0 + 2;  // the key 2
constexpr int k_rows = 8;
constexpr int k_cycle_length_at = 5;

// Per key: its own code, the next codes of its cycle, -1 for the rest, and
// the cycle length in entry 5.  With the default key table these are the
// keys 2 to 9 and their letters.
constexpr std::array<std::array<int32_t, 6>, k_rows> k_cycles = {{
    {24, 32, 33, 34, -1, 4},
    {25, 35, 36, 37, -1, 4},
    {26, 38, 39, 40, -1, 4},
    {27, 41, 42, 43, -1, 4},
    {28, 44, 45, 46, -1, 4},
    {29, 47, 48, 49, 50, 5},
    {30, 51, 52, 53, -1, 4},
    {31, 54, 55, 56, 57, 5},
}};

struct multitap_state {
    int last_row = -1;
    uint32_t last_press = 0;
    int position = 0;
    gvm_multitap_dispatch dispatch = nullptr;
};

multitap_state g_tap;

}  // namespace

int gvm_hmi_is_multitap_key(uint16_t key) { return key >= k_first_key && key < k_first_key + k_rows; }

void gvm_hmi_set_multitap_dispatch(gvm_multitap_dispatch dispatch) { g_tap.dispatch = dispatch; }

void gvm_hmi_reset_multitap() {
    g_tap.last_row = -1;
    g_tap.last_press = 0;
    g_tap.position = 0;
}

void gvm_hmi_multitap_key(gvm_input_event* ev) {
    if (!ev || !gvm_hmi_is_multitap_key(ev->key)) return;
    int row = ev->key - k_first_key;
    uint32_t now = gvm_sys_get_tick_count();
    const std::array<int32_t, 6>& cycle = k_cycles[row];
    // Unsigned: a tick count that wrapped still gives the true difference.
    if (row == g_tap.last_row && now - g_tap.last_press < GVM_MULTITAP_WINDOW_MS) {
        ev->key = GVM_KEY_ERASE;
        if (g_tap.dispatch) g_tap.dispatch(ev);
        ev->key = static_cast<uint16_t>(cycle[g_tap.position]);
        g_tap.position = (g_tap.position + 1) % cycle[k_cycle_length_at];
    } else {
        ev->key = static_cast<uint16_t>(cycle[0]);
        g_tap.last_row = row;
        g_tap.position = 1;
    }
    g_tap.last_press = now;
}
