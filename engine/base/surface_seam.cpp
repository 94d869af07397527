// Seam: the graphics layer is not built yet.  Slots as the default layout
// "2110" gives them (slot 1 twice the screen, slots 2 and 3 the screen), no
// fonts; a presented slot goes to the main window.
#include <cstring>
#include <memory>
#include <utility>

#include "engine/base/surface.h"
#include "platform/platform.h"
#include "shell/seam_trace.h"

namespace {
struct slot {
    uint16_t width = 0, height = 0;
    std::unique_ptr<uint16_t[]> pixels;   // guard rows included
};
slot g_slots[5];
uint16_t g_width = 0, g_height = 0;
plat_window* g_window = nullptr;
bool g_started = false;
}  // namespace

void gvm_gdi_set_display(uint16_t width, uint16_t height, void* window)
{
    // Only remembers the values; the slots take their sizes from them in gvm_gdi_startup, so this
    // has to run first.
    g_width = width;
    g_height = height;
    g_window = static_cast<plat_window*>(window);
}

void gvm_gdi_startup()
{
    gvm_seam_note("gdi_startup");
    g_slots[0].width = g_width;
    g_slots[0].height = g_height;
    static constexpr char k_layout[] = "2110";
    for (int i = 1; i < 5; ++i) {
        slot& s = g_slots[i];
        // Frees the buffer of an earlier start-up, so pixel pointers taken before a restart are no
        // longer valid.
        s = slot{};
        if (k_layout[i - 1] == '0')
            continue;
        int f = i == 1 ? 2 : 1;
        s.width = static_cast<uint16_t>(g_width * f);
        s.height = static_cast<uint16_t>(g_height * f);
        // Two guard rows lie before the visible rows and two after them. On a 480 x 272 display
        // slot 1 is 960 x 544 and gets 960 x 548 pixels.
        size_t n = static_cast<size_t>(s.width) * (s.height + 4);
        s.pixels = std::make_unique<uint16_t[]>(n);
    }
    g_started = true;
}

void gvm_gdi_shutdown()
{
    gvm_seam_note("gdi_shutdown");
    for (slot& s : g_slots)
        s = slot{};
    g_started = false;
}

void gvm_gdi_set_orientation(int landscape)
{
    if (!g_started)
        return;
    // Slot 0 decides for all slots, so asking for the orientation already in force changes
    // nothing.
    uint16_t w = g_slots[0].width, h = g_slots[0].height;
    if ((landscape && w > h) || (!landscape && w < h))
        return;
    for (slot& s : g_slots)
        std::swap(s.width, s.height);
}

void gvm_gdi_get_surface_rect(gvm_rect16* rect, int i)
{
    // On a bad slot or before start-up the caller's rectangle stays as it was.
    if (!g_started || i < 0 || i > 4)
        return;
    *rect = {0, 0, static_cast<uint16_t>(g_slots[i].width - 1), static_cast<uint16_t>(g_slots[i].height - 1)};
}

uint16_t* gvm_gdi_get_surface_pixels(int i)
{
    // Slot 0 is the display and has no buffer here, so it gets null like an unused slot.
    if (!g_started || i < 1 || i > 4 || !g_slots[i].pixels)
        return nullptr;
    // Skips the two leading guard rows, so callers see the first visible pixel.
    return g_slots[i].pixels.get() + 2 * g_slots[i].width;
}

void gvm_gdi_present_surface(int i, int)
{
    uint16_t* px = gvm_gdi_get_surface_pixels(i);
    if (!px || !g_window)
        return;
    const slot& s = g_slots[i];
    // The last argument is the row pitch in bytes, two per RGB565 pixel.
    plat_present(g_window, 0, 0, s.width, s.height, px, static_cast<size_t>(s.width) * 2);
}
