// Seam: the point-data packages are not built yet.  Their state block has
// its size; nothing opens.
#include "engine/mapdb/ptdata_seam.h"

#include "shell/records.h"
#include "shell/seam_trace.h"

uint32_t gvm_mdb_ptdata_state_size() { return GVM_PTDATA_STATE_SIZE; }
int gvm_mdb_ptdata_init(gvm_app_context*) { return 0; }
void gvm_mdb_ptdata_close() { gvm_seam_note("ptdata_close"); }
int gvm_mdb_ptdata_open_package(int) { return 205; }
