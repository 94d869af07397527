// Seam: the map data set is not built yet.  It opens only when a data set
// is declared through gvm_seam(); without one there is no name, and start-up
// reports the missing map data.
#include "engine/mapdb/dataset_seam.h"

#include "shell/records.h"
#include "shell/seam_trace.h"

namespace {
bool g_open = false;
char16_t g_name[16];
}  // namespace

int gvm_mdb_open(gvm_app_context*)
{
    gvm_seam_note("mdb_open");
    g_open = !gvm_seam().map_data_name.empty();
    return g_open ? 0 : 201;
}

int gvm_mdb_open_extra_data(gvm_app_context*) { gvm_seam_note("mdb_open_extra_data"); return 0; }

int gvm_mdb_close()
{
    gvm_seam_note("mdb_close");
    g_open = false;
    return 0;
}

int gvm_mdb_dataset_name(const char16_t** name)
{
    if (!g_open) {
        *name = nullptr;
        return 205;
    }
    const std::u16string& n = gvm_seam().map_data_name;
    size_t len = n.size() < 15 ? n.size() : 15;
    n.copy(g_name, len);
    g_name[len] = 0;
    *name = g_name;
    return 0;
}

int gvm_mdb_patch_count() { return 0; }

int gvm_mdb_patch_name(int, char* text)
{
    if (text)
        text[0] = 0;
    return 0;
}

uint32_t gvm_mdb_ptdata_state_size() { return GVM_PTDATA_STATE_SIZE; }
int gvm_mdb_ptdata_init(gvm_app_context*) { return 0; }
void gvm_mdb_ptdata_close() { gvm_seam_note("ptdata_close"); }
int gvm_mdb_ptdata_open_package(int) { return 205; }
