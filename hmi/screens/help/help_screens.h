#pragma once
// Services of the help pack and the help viewer that other screens call.
#include <cstdint>

// The help pack "NaviHelp_<skin>.dll" of the resolution folder.  Exists:
// closes a pack still open, then 1 when the file is there.  Open: 0 when the
// pack is open, 3 when the file is no valid help pack, else the error of
// the call that failed (2: no file).  Close: nothing when none is open.
int gvm_hmi_help_pack_exists();
int gvm_hmi_help_pack_open();
void gvm_hmi_help_pack_close();
// The help viewer 99999906, which owns the open pack from then on.
void gvm_hmi_help_viewer_enter_from(int32_t caller, int32_t param);
