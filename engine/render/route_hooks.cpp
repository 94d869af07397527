/*
 * Holds one copy of the route readers, replaced whole by the setter.
 */
#include "engine/render/route_hooks.h"

namespace {
gvm_md_route_hooks g_route;
}  // namespace

void gvm_md_set_route_hooks(const gvm_md_route_hooks& hooks) { g_route = hooks; }
const gvm_md_route_hooks& gvm_md_route() { return g_route; }
