#pragma once
// External navigation commands (WM_COPYDATA and the request file).
#include <cstdint>

struct plat_copydata;
int32_t gvm_hmi_external_command(uintptr_t wparam, const plat_copydata* data);
