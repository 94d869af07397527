// The context the shell hands the map database: the map-data buffer and
// the data folder, mapped onto the configured root.
#include "shell/start/mapdb_link.h"

#include <string>

#include "platform/platform.h"
#include "shell/start/records.h"

namespace {
gvm_mdb_context g_context{};
std::string g_folder;
}  // namespace

// The map database opens its files by host path, so the program's data
// folder ("\Storage Card"...) is mapped onto the configured root here.  The
// point-data state block travels with it.
const gvm_mdb_context* gvm_hmi_mdb_context(const gvm_app_context* ctx) {
    g_folder.clear();
    if (ctx && !plat_map_path(ctx->data_folder, &g_folder)) g_folder.clear();
    g_context.map_buffer = ctx ? ctx->map_data : nullptr;
    g_context.map_buffer_size = ctx ? ctx->map_data_size : 0;
    g_context.data_folder = g_folder.c_str();
    g_context.ptdata_state = ctx ? ctx->ptdata_state : nullptr;
    return &g_context;
}
