// Seam: the on-screen keyboard of text input and the 3D label colour are
// not built yet.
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
#include "hmi/toolkit/layout_vars.h"
#include "hmi/toolkit/memory.h"
#include "hmi/toolkit/packs/memory_pictures.h"
#include "hmi/toolkit/toolkit.h"
#include "hmi/toolkit/widgets/buttons.h"
#include "hmi/toolkit/widgets/text_buttons.h"
#include "platform/platform.h"

// The on-screen keyboard that text input drives: nothing takes the pen yet,
// and a typed stroke shows as a plain line (the keyboard draws its image).
int gvm_hmi_keyboard_pen_down(int, int) { return 0; }
int gvm_hmi_keyboard_pen_up(int, int) { return 0; }

void gvm_hmi_draw_typed_stroke(int stroke, int x, int y, int surface) {
    constexpr int k_side = 20;
    gvm_gdi_set_draw_style(0x00000000, 0xFFFFFFFF, 2, surface);
    switch (stroke) {
        case 0:  // horizontal
            gvm_gdi_draw_line(x + 2, y + k_side / 2, x + k_side - 2, y + k_side / 2, surface);
            break;
        case 1:  // vertical
            gvm_gdi_draw_line(x + k_side / 2, y + 2, x + k_side / 2, y + k_side - 2, surface);
            break;
        case 2:  // left-falling
            gvm_gdi_draw_line(x + k_side - 4, y + 2, x + 3, y + k_side - 2, surface);
            break;
        case 3:  // dot
            gvm_gdi_draw_line(x + k_side / 2 - 2, y + k_side / 2 - 3, x + k_side / 2 + 2, y + k_side / 2 + 2, surface);
            break;
        default:  // turning
            gvm_gdi_draw_line(x + 3, y + 4, x + k_side - 4, y + 4, surface);
            gvm_gdi_draw_line(x + k_side - 4, y + 4, x + k_side - 4, y + k_side - 2, surface);
            break;
    }
}

void gvm_hmi_close_bitmap_file() { gvm_seam_note("close_bitmap_file"); }

// The 3D labels take one constant colour until the layouts give theirs.
namespace {
constexpr uint32_t k_label_colour_3d = 0x00F73200;
}  // namespace

uint32_t gvm_hmi_label_colour_3d() { return k_label_colour_3d; }
