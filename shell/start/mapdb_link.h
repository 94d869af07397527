#pragma once
// What the shell hands the map database: the map-data buffer, the data
// folder and the point-data state block of the application context.
#include "engine/mapdb/mdb_state.h"

struct gvm_app_context;

// The context for gvm_mdb_open and friends, refreshed from the application
// context.  It stays valid until the next call (the map database keeps it).
const gvm_mdb_context* gvm_hmi_mdb_context(const gvm_app_context* ctx);
