// An OpenGL ES entry library with pxl_EnableOffSurface but no
// pxl_SetSurface: the program must not switch its off-surface mode on.  Its
// pxl_enable fills nothing, so a start on it ends not ready.
#include <cstdint>

#include "engine/base/records/gl_device.h"

extern "C" {
__attribute__((visibility("default"))) int32_t gles_no_surface_enable_calls = 0;
__attribute__((visibility("default"))) int32_t gles_no_surface_off_surface_calls = 0;

__attribute__((visibility("default"))) void pxl_enable(gvm_gl_device*) { ++gles_no_surface_enable_calls; }
__attribute__((visibility("default"))) void pxl_EnableOffSurface(int32_t) { ++gles_no_surface_off_surface_calls; }
}
