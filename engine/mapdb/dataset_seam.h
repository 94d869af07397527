#pragma once
// The map data set and the point data, as start-up and shutdown call them.
#include <cstdint>

struct gvm_app_context;

int gvm_mdb_open(gvm_app_context* ctx);
int gvm_mdb_open_extra_data(gvm_app_context* ctx);
int gvm_mdb_close();
// 0 with the 32-byte UTF-16 name of the data set; 205 and null without one.
int gvm_mdb_dataset_name(const char16_t** name);
int gvm_mdb_patch_count();
int gvm_mdb_patch_name(int i, char* text);

uint32_t gvm_mdb_ptdata_state_size();
int gvm_mdb_ptdata_init(gvm_app_context* ctx);
void gvm_mdb_ptdata_close();
int gvm_mdb_ptdata_open_package(int n);
