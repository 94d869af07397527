// The shell's instances of the shared records, the module state blocks,
// the HMI work buffers and the point data's open state.
#include "shell/start/records.h"

#include <cstring>

#include "device/customer/customer.h"
#include "device/device_services.h"
#include "engine/base/app_context.h"
#include "engine/base/raster/surface.h"
#include "engine/base/seam_trace.h"
#include "engine/mapdb/places/point_data.h"
#include "engine/nav/guidance.h"
#include "engine/nav/positioning/positioning.h"
#include "engine/nav/route/route_state.h"
#include "engine/render/view/view_state.h"
#include "hmi/screens/map/map_screens.h"
#include "hmi/screens/route/route_request.h"
#include "hmi/screens/search/search_screens.h"
#include "hmi/toolkit/memory.h"
#include "shell/params/config.h"
#include "shell/start/mapdb_link.h"
#include "shell/start/shell_state.h"

namespace {
// Reset by gvm_hmi_alloc_app_context and handed out by address, so the record itself is never
// freed. The module blocks and the settings hang off it as separate allocations.
gvm_app_context g_context;
gvm_nav_state g_nav;
// Holds the same pointer as g_context.settings. gvm_hmi_free_settings clears both together, so
// neither is left pointing at freed memory.
gvm_settings* g_settings = nullptr;
gvm_gps_connection g_gps_connection;
gvm_work_buffers g_work{};
// Set by gvm_hmi_open_ptdata and cleared by gvm_hmi_close_ptdata, which makes a repeated open or
// close do nothing.
bool g_ptdata_open = false;

constexpr size_t k_jpeg_size = 512000;
constexpr size_t k_tracks_size = 5 * 8044;
constexpr size_t k_user_points_size = 2000 * 216;
constexpr size_t k_preview_size = 19200;
constexpr size_t k_districts_size = 16000;
constexpr size_t k_categories_size = 19200;
constexpr size_t k_result_size = 38240;
constexpr size_t k_route_work_size = 262900;

// Returns null when the allocation fails; otherwise the whole block is zero.
void* alloc_cleared(size_t size) {
    void* p = AllocMemory(size);
    if (p) std::memset(p, 0, size);
    return p;
}

// Takes the field by reference so that it is null afterwards, and a second release of the same
// field frees nothing.
void release(void*& field) {
    if (field) gvm_hmi_free_memory(field);
    field = nullptr;
}

template <typename T>
void release_typed(T*& field) {
    // A typed pointer cannot bind to void*&, so it travels through a local. release clears only
    // that local, which is why the field is cleared separately.
    void* p = field;
    release(p);
    field = nullptr;
}
}  // namespace

gvm_gps_connection* gvm_hmi_get_gps_connection() { return &g_gps_connection; }
uint32_t gvm_hmi_settings_size() { return GVM_SETTINGS_SIZE; }

// No allocation result is tested here: a module whose block is missing
// reports it when it starts.
int gvm_hmi_alloc_app_context() {
    gvm_seam_note("alloc_app_context");
    // This drops the pointers of an earlier run without freeing them, so that run's blocks must
    // have been given back first.
    g_context = gvm_app_context{};
    std::memset(&g_nav, 0, sizeof g_nav);
    g_context.nav = &g_nav;
    g_context.map_service_pack = 0;  // no data set of this system carries a service pack
    // The context is handed over by address before its blocks exist; the fields are filled in just
    // below.
    gvm_hmi_set_app_context(&g_context);
    gvm_sys_set_app_context(&g_context);
    g_settings = static_cast<gvm_settings*>(AllocMemory(gvm_hmi_settings_size()));
    g_context.settings = g_settings;
    g_context.view_state = AllocMemory(gvm_md_state_size());
    g_context.route_state = AllocMemory(gvm_rp_state_size());
    g_context.positioning_state = AllocMemory(gvm_loc_state_size());
    g_context.guidance_state = AllocMemory(gvm_rg_state_size());
    g_context.ptdata_state = AllocMemory(gvm_mdb_pt_state_size());
    // Each block is tested before it is cleared, because a failed allocation leaves its field null
    // and the start goes on regardless.
    if (g_context.ptdata_state) std::memset(g_context.ptdata_state, 0, gvm_mdb_pt_state_size());
    if (g_context.view_state) std::memset(g_context.view_state, 0, gvm_md_state_size());
    if (g_context.route_state) std::memset(g_context.route_state, 0, gvm_rp_state_size());
    if (g_context.positioning_state) std::memset(g_context.positioning_state, 0, gvm_loc_state_size());
    if (g_settings) std::memset(g_settings, 0, gvm_hmi_settings_size());
    if (g_context.guidance_state) std::memset(g_context.guidance_state, 0, gvm_rg_state_size());
    gvm_hmi_init_brand_table();
    return 0;
}

// Reads the traffic switch, so it has to run before gvm_hmi_release_config. Both the shutdown and
// release_records keep that order.
void gvm_hmi_free_module_blocks() {
    gvm_seam_note("free_module_blocks");
    gvm_tmc_notify_customer_tick();
    release(g_context.ptdata_state);
    release(g_context.view_state);
    release(g_context.spare_module);
    release(g_context.route_state);
    release(g_context.positioning_state);
    release(g_context.guidance_state);
    if (gvm_hmi_config().traffic) {
        // The two traffic releases are given the context, so they come before the blocks it points
        // to are freed. The blocks are allocated under the same switch in prepare.
        gvm_tmc_release_download(&g_context);
        gvm_tmc_release_overlay(&g_context);
        release(g_context.traffic_service);
        release(g_context.traffic_overlay);
    }
}

void gvm_hmi_alloc_work_buffers() {
    gvm_seam_note("alloc_work_buffers");
    // Overwrites the field without freeing what it held. Apart from the JPEG buffer, which is kept
    // when present, the fields must therefore be empty on entry.
    auto take = [](uint8_t*& field, size_t size) { field = static_cast<uint8_t*>(alloc_cleared(size)); };
    if (!g_work.jpeg) take(g_work.jpeg, k_jpeg_size);
    take(g_work.tracks, k_tracks_size);
    take(g_work.user_points, k_user_points_size);
    take(g_work.preview_results, k_preview_size);
    take(g_work.districts, k_districts_size);
    take(g_work.categories, k_categories_size);
    take(g_work.result, k_result_size);
    take(g_work.route_work, k_route_work_size);
    // A missing buffer is announced with size 0, so the route copy never has a length without
    // memory behind it.
    gvm_hmi_set_route_copy(g_work.route_work, g_work.route_work ? static_cast<uint32_t>(k_route_work_size) : 0);
}

void gvm_hmi_free_work_buffers() {
    gvm_seam_note("free_work_buffers");
    release_typed(g_work.jpeg);
    release_typed(g_work.result);
    gvm_hmi_free_plugin_points();
    release_typed(g_work.preview_results);
    release_typed(g_work.districts);
    release_typed(g_work.categories);
    release_typed(g_work.tracks);
    release_typed(g_work.user_points);
    // The route copy is detached before its memory goes, so it keeps no pointer to a freed block.
    gvm_hmi_set_route_copy(nullptr, 0);
    release_typed(g_work.route_work);
}

const gvm_work_buffers& gvm_hmi_work_buffers() { return g_work; }
uint8_t* gvm_hmi_get_result_buffer() { return g_work.result; }

// Called by the shutdown after the module blocks and the map-data buffer.
void gvm_hmi_free_settings() {
    gvm_seam_note("free_settings");
    release_typed(g_settings);
    g_context.settings = nullptr;
}

int gvm_hmi_store_surface_sizes() {
    gvm_rect16 r0{}, r1{};
    gvm_gdi_get_surface_rect(&r0, 0);
    gvm_gdi_get_surface_rect(&r1, 1);
    // The rectangles include their last column and row: left 0 and right 799 give 799 - 0 + 1 =
    // 800.
    g_context.screen_width = static_cast<uint16_t>(r0.right - r0.left + 1);
    g_context.screen_height = static_cast<uint16_t>(r0.bottom - r0.top + 1);
    g_context.surface1_width = static_cast<uint16_t>(r1.right - r1.left + 1);
    g_context.surface1_height = static_cast<uint16_t>(r1.bottom - r1.top + 1);
    return 0;
}

bool gvm_hmi_ptdata_is_open() { return g_ptdata_open; }

void gvm_hmi_open_ptdata() {
    if (g_ptdata_open) return;
    // The sub-folder must be entered before gvm_hmi_mdb_context is called, since that call maps
    // the data folder as it stands at that moment. Restoring afterwards changes only the
    // application context's folder.
    gvm_hmi_enter_data_subfolder(&g_context, "PT_DATA");
    gvm_mdb_pt_init(gvm_hmi_mdb_context(&g_context));
    gvm_hmi_restore_data_folder(&g_context);
    g_ptdata_open = true;
}

void gvm_hmi_close_ptdata() {
    if (!g_ptdata_open) return;
    gvm_mdb_pt_close(gvm_hmi_mdb_context(&g_context));
    g_ptdata_open = false;
}

int gvm_hmi_open_ptdata_package(int n) {
    gvm_hmi_enter_data_subfolder(&g_context, "PT_DATA");
    // The result is held across the restore, so the data folder is put back when the package fails
    // to open as well.
    int r = gvm_mdb_pt_open_package(n);
    gvm_hmi_restore_data_folder(&g_context);
    return r;
}
