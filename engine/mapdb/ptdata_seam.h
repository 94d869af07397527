#pragma once
// The point data (PT_DATA) as the shell opens and closes it.
#include <cstdint>

struct gvm_app_context;

uint32_t gvm_mdb_ptdata_state_size();
int gvm_mdb_ptdata_init(gvm_app_context* ctx);
void gvm_mdb_ptdata_close();
int gvm_mdb_ptdata_open_package(int n);
