// The screens reach the shell through the one hooks record start-up fills:
// the save by mask, the work buffers and the map patch number.
#include <gtest/gtest.h>

#include "hmi/screens/screen_hooks.h"
#include "shell/params/params.h"
#include "shell/start/records.h"
#include "shell/start/shell_state.h"

TEST(ScreenHooks, TheScreensReachTheShellsSaveBuffersAndMapPatch) {
    const gvm_screen_hooks& hooks = gvm_hmi_screen_hooks();
    EXPECT_EQ(hooks.save_params, &gvm_hmi_save_params);
    EXPECT_EQ(&gvm_hmi_screens_work_buffers(), &gvm_hmi_work_buffers()) << "the shell's own buffers, not a copy";
    EXPECT_EQ(hooks.note_map_patch, &gvm_hmi_note_map_patch);
    EXPECT_EQ(gvm_hmi_screens_map_patch(), gvm_hmi_shell().map_patch_number);
}
