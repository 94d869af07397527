// The screens' hooks into the shell.
#include "hmi/screens/screen_hooks.h"

namespace {
gvm_screen_hooks g_hooks{};
const gvm_work_buffers k_no_buffers{};
}  // namespace

void gvm_hmi_set_screen_hooks(const gvm_screen_hooks& hooks) { g_hooks = hooks; }
const gvm_screen_hooks& gvm_hmi_screen_hooks() { return g_hooks; }

int gvm_hmi_screens_save(uint32_t mask) { return g_hooks.save_params ? g_hooks.save_params(mask) : 0; }
const gvm_work_buffers& gvm_hmi_screens_work_buffers() {
    return g_hooks.work_buffers ? g_hooks.work_buffers() : k_no_buffers;
}
int gvm_hmi_screens_map_patch() { return g_hooks.note_map_patch ? g_hooks.note_map_patch() : 0; }
int gvm_hmi_screens_user_point_count() { return g_hooks.user_point_count ? g_hooks.user_point_count() : 0; }
