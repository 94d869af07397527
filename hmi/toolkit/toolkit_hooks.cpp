// The hooks the shell installs for the toolkit.
#include "hmi/toolkit/toolkit_hooks.h"

namespace {
gvm_toolkit_hooks g_hooks;
}  // namespace

void gvm_hmi_set_toolkit_hooks(const gvm_toolkit_hooks& hooks) { g_hooks = hooks; }
const gvm_toolkit_hooks& gvm_hmi_toolkit_hooks() { return g_hooks; }
