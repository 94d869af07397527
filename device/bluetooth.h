#pragma once
// The Bluetooth GPS link.  This program has no Bluetooth stack: without a
// backend the operations are empty (a search finds one entry that has
// neither address nor name; opening and closing the link do nothing).  A
// backend (the tests' fake devices) answers in their place.
#include <cstdint>

int gvm_hmi_bt_search_devices();
// The device's 8-byte address, or null.
const uint8_t* gvm_hmi_bt_get_device_address(int index);
// The device's name, or null.
const char16_t* gvm_hmi_bt_get_device_name(int index);
void gvm_hmi_bt_gps_open(void* fix, uint16_t* fix_status);
void gvm_hmi_bt_gps_close();

struct gvm_bt_backend {
    int (*search_devices)();
    const uint8_t* (*device_address)(int index);
    const char16_t* (*device_name)(int index);
    void (*gps_open)(void* fix, uint16_t* fix_status);
    void (*gps_close)();
};
// Null: the empty operations again.
void gvm_hmi_set_bt_backend(const gvm_bt_backend* backend);
