#pragma once
// Services of the address book, position-code and history screens that
// other screens call.
#include <cstdint>

// Enter the position-code screen 891126 from a caller.
void gvm_hmi_position_code_enter_from(int32_t caller, int32_t param);
