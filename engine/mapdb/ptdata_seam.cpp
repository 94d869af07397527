// Seam: the point-data packages are not built yet.  Their state block has
// its size; nothing opens.
#include "engine/mapdb/ptdata_seam.h"

#include "engine/base/seam_trace.h"

namespace {
constexpr uint32_t k_state_size = 820;
}  // namespace

uint32_t gvm_mdb_ptdata_state_size() { return k_state_size; }
int gvm_mdb_ptdata_init(gvm_app_context*) { return 0; }
void gvm_mdb_ptdata_close() { gvm_seam_note("ptdata_close"); }
int gvm_mdb_ptdata_open_package(int) { return 205; }
