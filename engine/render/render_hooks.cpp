/*
 * Keeps one process-wide copy of each hook table; until a setter replaces a table whole, its hooks
 * are all null.
 */
#include "engine/render/render_hooks.h"

namespace {
gvm_md_ui_hooks g_ui;
gvm_md_guidance_hooks g_guidance;
}  // namespace

void gvm_md_set_ui_hooks(const gvm_md_ui_hooks& hooks) { g_ui = hooks; }
const gvm_md_ui_hooks& gvm_md_ui() { return g_ui; }
void gvm_md_set_guidance_hooks(const gvm_md_guidance_hooks& hooks) { g_guidance = hooks; }
const gvm_md_guidance_hooks& gvm_md_guidance() { return g_guidance; }
