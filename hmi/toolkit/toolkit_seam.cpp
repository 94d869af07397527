// Seam: the 3D label colour is not built yet.
#include <cstdio>
#include <cstring>
#include <memory>

#include "device/card/card_watch.h"
#include "engine/base/raster/gdi.h"
#include "engine/base/raster/surface.h"
#include "engine/base/seam_trace.h"
#include "hmi/toolkit/app_context.h"
#include "hmi/toolkit/display_sizes.h"
#include "hmi/toolkit/input/text_input.h"
#include "hmi/toolkit/memory.h"
#include "hmi/toolkit/packs/memory_pictures.h"
#include "hmi/toolkit/toolkit.h"
#include "hmi/toolkit/widgets/buttons.h"
#include "hmi/toolkit/widgets/text_buttons.h"
#include "platform/platform.h"

void gvm_hmi_close_bitmap_file() { gvm_seam_note("close_bitmap_file"); }

// The 3D labels take one constant colour until the layouts give theirs.
namespace {
constexpr uint32_t k_label_colour_3d = 0x00F73200;
}  // namespace

uint32_t gvm_hmi_label_colour_3d() { return k_label_colour_3d; }
