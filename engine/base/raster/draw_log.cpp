/*
 * Defines the shared recorder pointer, null until something sets it.
 */
#include "engine/base/raster/draw_log.h"

gvm_draw_recorder* gvm_draw_log = nullptr;
