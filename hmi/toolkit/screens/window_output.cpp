// Finished 24- and 32-bit frames shown on the main window.
#include "hmi/toolkit/screens/window_output.h"

#include <vector>

#include "hmi/toolkit/screens/window.h"
#include "platform/platform.h"

int gvm_hmi_window_bits_per_pixel() { return 16; }

// The platform's window takes RGB565; the converted bytes have their low
// bits cleared, so packing them again loses nothing.
void gvm_hmi_window_blit(const uint8_t* bytes, int width, int height, int depth) {
    plat_window* win = plat_main_window();
    if (!win || width <= 0 || height <= 0) return;
    int bpp = depth / 8;
    std::vector<uint16_t> px(static_cast<size_t>(width) * height);
    for (size_t i = 0; i < px.size(); ++i) {
        const uint8_t* p = bytes + i * bpp;
        px[i] = static_cast<uint16_t>(((p[2] >> 3) << 11) | ((p[1] >> 2) << 5) | (p[0] >> 3));
    }
    plat_present(win, 0, 0, width, height, px.data(), static_cast<size_t>(width) * 2);
}

void gvm_hmi_screen_metrics(int* width, int* height) { plat_screen_size(width, height); }
