#pragma once
// The Bluetooth GPS link this program does not have (see bluetooth_seam.cpp).
#include <cstdint>

int gvm_hmi_bt_search_devices();
const uint8_t* gvm_hmi_bt_get_device_address(int index);
const char16_t* gvm_hmi_bt_get_device_name(int index);
void gvm_hmi_bt_gps_open(void* fix, uint16_t* fix_status);
void gvm_hmi_bt_gps_close();
