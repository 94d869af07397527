#pragma once
// The one application context, installed by its owner (the shell at
// start-up; tests and tools for their own) so that engine calls without a
// context argument reach it.  The engine never asks a higher layer for it.
struct gvm_app_context;

void gvm_sys_set_app_context(gvm_app_context* ctx);
// The installed context, or null before one is installed.
gvm_app_context* gvm_sys_app_context();
