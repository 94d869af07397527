/*
 * Defines both trace calls with empty bodies, so their arguments are ignored.
 */
#include "device/trace.h"

void gvm_hmi_trace(const char*, ...) {}
void gvm_hmi_tmc_trace(const char*, ...) {}
