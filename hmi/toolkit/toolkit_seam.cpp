// Seam: the recogniser, the keyboard and handwriting of text input and the
// 3D label colour are not built yet.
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

// The on-screen keyboard, the handwriting window and the candidates that
// text input drives: nothing takes the pen and nothing is shown yet.
namespace {
int g_handwriting_paints = 0;
}  // namespace
void gvm_hmi_show_input_windows() {}
void gvm_hmi_hide_input_windows() { g_handwriting_paints = 0; }
void gvm_hmi_clear_candidates() {}
void gvm_hmi_draw_candidates() {}
int gvm_hmi_open_handwriting(int, int, int, int) {
    g_handwriting_paints = 0;
    return 0;
}
void gvm_hmi_close_handwriting() {}
int gvm_hmi_keyboard_pen_down(int, int) { return 0; }
int gvm_hmi_keyboard_pen_up(int, int) { return 0; }
int gvm_hmi_handwriting_pen_move(int, int) { return 0; }
int& gvm_hmi_handwriting_area_paints() { return g_handwriting_paints; }

void gvm_hmi_close_bitmap_file() { gvm_seam_note("close_bitmap_file"); }

int gvm_hmi_load_handwriting_recognizer() {
    gvm_seam_note("load_handwriting_recognizer");
    return 0;
}
void gvm_hmi_unload_handwriting_recognizer() { gvm_seam_note("unload_handwriting_recognizer"); }

// The 3D labels take one constant colour until the layouts give theirs.
namespace {
constexpr uint32_t k_label_colour_3d = 0x00F73200;
}  // namespace

uint32_t gvm_hmi_label_colour_3d() { return k_label_colour_3d; }
