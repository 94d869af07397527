// Seam: the Bluetooth GPS link is empty as designed.  A search finds the one
// empty entry, which has neither address nor name; opening and closing the
// link do nothing.
#include "device/bluetooth.h"

int gvm_hmi_bt_search_devices() { return 1; }
const uint8_t* gvm_hmi_bt_get_device_address(int) { return nullptr; }
const char16_t* gvm_hmi_bt_get_device_name(int) { return nullptr; }
void gvm_hmi_bt_gps_open(void*, uint16_t*) {}
void gvm_hmi_bt_gps_close() {}
