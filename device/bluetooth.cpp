// The Bluetooth GPS operations.  They are empty in this program: there is no
// Bluetooth stack, a search finds the one empty entry, which has neither
// address nor name, and opening and closing the link do nothing.  An
// installed backend (the tests' fake devices) answers in their place.
#include "device/bluetooth.h"

namespace {
const gvm_bt_backend* g_backend = nullptr;
}  // namespace

void gvm_hmi_set_bt_backend(const gvm_bt_backend* backend) { g_backend = backend; }

int gvm_hmi_bt_search_devices() {
    return g_backend && g_backend->search_devices ? g_backend->search_devices() : 1;
}

const uint8_t* gvm_hmi_bt_get_device_address(int index) {
    return g_backend && g_backend->device_address ? g_backend->device_address(index) : nullptr;
}

const char16_t* gvm_hmi_bt_get_device_name(int index) {
    return g_backend && g_backend->device_name ? g_backend->device_name(index) : nullptr;
}

void gvm_hmi_bt_gps_open(void* fix, uint16_t* fix_status) {
    if (g_backend && g_backend->gps_open) g_backend->gps_open(fix, fix_status);
}

void gvm_hmi_bt_gps_close() {
    if (g_backend && g_backend->gps_close) g_backend->gps_close();
}
