/*
 * Keeps one process-wide context pointer, stored as given and never freed here.
 */
#include "engine/base/app_context.h"

namespace {
gvm_app_context* g_context = nullptr;
}

void gvm_sys_set_app_context(gvm_app_context* ctx) { g_context = ctx; }
gvm_app_context* gvm_sys_app_context() { return g_context; }
