#pragma once
// The map data set (real, map_dataset.h) and the point data (still a seam),
// as start-up and shutdown call them.
#include <cstdint>

#include "engine/mapdb/map_dataset.h"

struct gvm_app_context;

uint32_t gvm_mdb_ptdata_state_size();
int gvm_mdb_ptdata_init(gvm_app_context* ctx);
void gvm_mdb_ptdata_close();
int gvm_mdb_ptdata_open_package(int n);
