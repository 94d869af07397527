#pragma once
// Trace calls left in the program's code paths; they write nothing.
void gvm_hmi_trace(const char* format, ...) __attribute__((format(printf, 1, 2)));
void gvm_hmi_tmc_trace(const char* format, ...) __attribute__((format(printf, 1, 2)));
