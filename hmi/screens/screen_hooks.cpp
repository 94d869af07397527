// The screens' hooks into the shell.
#include "hmi/screens/screen_hooks.h"

namespace {
// Keeps the shell's function pointers and forwards the screens' calls to them, so that screens
// need not know the shell. Each forwarder tests its own pointer and answers with a fixed default
// while it is null, so a partly filled record works too.
gvm_screen_hooks g_hooks{};
// Static, because the work-buffer call returns a reference that must outlive it; all its pointers
// are null.
const gvm_work_buffers k_no_buffers{};
}  // namespace

// Replaces the whole record: a hook left null in the new one is gone, even if set before.
void gvm_hmi_set_screen_hooks(const gvm_screen_hooks& hooks) { g_hooks = hooks; }
const gvm_screen_hooks& gvm_hmi_screen_hooks() { return g_hooks; }

int gvm_hmi_screens_save(uint32_t mask) { return g_hooks.save_params ? g_hooks.save_params(mask) : 0; }
const gvm_work_buffers& gvm_hmi_screens_work_buffers() {
    return g_hooks.work_buffers ? g_hooks.work_buffers() : k_no_buffers;
}
int gvm_hmi_screens_map_patch() { return g_hooks.note_map_patch ? g_hooks.note_map_patch() : 0; }
// The output is nulled before the hook runs, so a count of 0 comes with a null pointer. The
// argument itself must not be null.
int gvm_hmi_screens_user_points(const uint8_t** records) {
    *records = nullptr;
    return g_hooks.user_points ? g_hooks.user_points(records) : 0;
}
int gvm_hmi_screens_stored_tracks(const uint8_t** records) {
    *records = nullptr;
    return g_hooks.stored_tracks ? g_hooks.stored_tracks(records) : 0;
}
uint8_t* gvm_hmi_screens_recording_track() { return g_hooks.recording_track ? g_hooks.recording_track() : nullptr; }
const uint8_t* gvm_hmi_screens_shown_track() { return g_hooks.shown_track ? g_hooks.shown_track() : nullptr; }
gvm_track_store gvm_hmi_screens_track_store() { return g_hooks.track_store ? g_hooks.track_store() : gvm_track_store{}; }
void gvm_hmi_screens_open_ptdata() {
    if (g_hooks.open_ptdata) g_hooks.open_ptdata();
}
void gvm_hmi_screens_close_ptdata() {
    if (g_hooks.close_ptdata) g_hooks.close_ptdata();
}
// The default is -1 because 0 would report success.
int gvm_hmi_screens_open_ptdata_package(int n) {
    return g_hooks.open_ptdata_package ? g_hooks.open_ptdata_package(n) : -1;
}
const gvm_mdb_context* gvm_hmi_screens_ptdata_context() {
    return g_hooks.ptdata_context ? g_hooks.ptdata_context() : nullptr;
}
gvm_address_store gvm_hmi_screens_address_store() {
    return g_hooks.address_store ? g_hooks.address_store() : gvm_address_store{};
}
gvm_trip_store gvm_hmi_screens_trip_store() { return g_hooks.trip_store ? g_hooks.trip_store() : gvm_trip_store{}; }
int gvm_hmi_screens_write_addrbook_export() {
    return g_hooks.write_addrbook_export ? g_hooks.write_addrbook_export() : -1;
}
int gvm_hmi_screens_open_addrbook_import() {
    return g_hooks.open_addrbook_import ? g_hooks.open_addrbook_import() : -1;
}
