// The debug overlay: a line with the free memory over every redraw when the
// configuration's debug value asks for it.
#include <cstdarg>
#include <cstdio>

#include "engine/base/raster/gdi.h"
#include "hmi/layout/layout.h"
#include "hmi/toolkit/screens/screens.h"
#include "hmi/toolkit/text/string_utils.h"
#include "hmi/toolkit/widgets/text_box.h"
#include "platform/platform.h"
#include "shell/device/device_services.h"

namespace {
// The text, its box and the present call use this same slot, so all three land on one surface.
constexpr int k_overlay_slot = 2;
constexpr int k_size_code = 1;
constexpr uint32_t k_white = 0xFFFFFF;
constexpr uint32_t k_black = 0x000000;
}  // namespace

// Formats into 255 characters at most, cutting the rest, then widens the line because the text
// drawing takes UTF-16. The box spans the layout width less 20 pixels each side: on an 800 by 480
// layout it runs from (20, 400) to (780, 420).
void gvm_hmi_debug_text(const char* format, ...) {
    char line[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    char16_t text[256];
    gvm_hmi_widen_ascii(line, text, 256);
    const auto& D = gvm_hmi_layout_set().DisplayLayout;
    const gvm_rect box{20, D.height - 80, D.width - 20, D.height - 60};
    gvm_gdi_draw_rect(box.left, box.top, box.right, box.bottom, 1, k_black, k_white, k_overlay_slot);
    gvm_hmi_draw_text_aligned(GVM_TEXT_CENTRE_X | GVM_TEXT_CENTRE_Y, &box, text, k_black, -1, k_size_code,
                              k_overlay_slot);
    gvm_hmi_present_frame(k_overlay_slot, 0);
}

void gvm_hmi_debug_overlay(int position) {
    uint64_t available = 0;
    plat_memory_status(&available, nullptr);
    char memory[64];
    // Bytes become kilobytes with two decimals: 1048576 bytes at position 3 give
    // "pos=3,AvailableMem: 1024.00K".
    std::snprintf(memory, sizeof memory, "AvailableMem: %0.02fK", static_cast<double>(available) * (1.0 / 1024));
    gvm_hmi_debug_text("pos=%d,%s", position, memory);
}
