#pragma once
// What the files of the fix handling share: the module state, the records
// of the installed application context, the hooks and the one-phrase prompt.
#include <cstdint>

#include "device/fix/fix_handling.h"
#include "device/gps/gps_receiver.h"
#include "engine/base/records/app_records.h"

namespace gvm_fix {

gvm_gps_handler_state& state();

// The installed context with its navigation state block and settings
// record, or null when any of them is missing.
gvm_app_context* context();

inline const gvm_gps_ui_hooks& hooks() { return gvm_gps_get_ui_hooks(); }
int32_t current_screen();
void redraw();
void save(uint32_t mask);

uint32_t now_ms();

// The fix record's speed (knots x 3600) in km/h.
inline double kmh_of(uint32_t speed) { return speed * 1.852 / 3600.0; }
// A fix is present while any of flag bits 0-2 is set.
inline bool present(const gvm_gps_fix& f) { return (f.flags & GVM_FIX_PRESENT_MASK) != 0; }
// Present, at least 3 satellites in use and a valid receiver fix: its speed counts.
bool speed_counts(const gvm_app_context& ctx);

// Plays one phrase at once, as a recorded clip or through the speech voice,
// unless muted.
void play_phrase(const gvm_app_context& ctx, int phrase);

}  // namespace gvm_fix
