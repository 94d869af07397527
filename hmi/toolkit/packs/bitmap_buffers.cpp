// The two bitmap buffers: every image read from a file lands in the packed
// half and is unpacked into the unpacked half, so drawing allocates nothing.
// Both are scratch space that each user finishes with before returning.
#include <array>

#include "hmi/toolkit/memory.h"
#include "hmi/toolkit/packs/resource_pack.h"
#include "hmi/toolkit/toolkit.h"
#include "platform/platform.h"

namespace {
constexpr int k_class_400x234 = 2;
constexpr size_t k_size_400x234 = 288000;

// Unpacked half first, packed half second, allocated together.
std::array<uint8_t*, 2> g_halves{};
size_t g_size = 0;
}  // namespace

int gvm_hmi_alloc_bitmap_buffers_of(size_t size) {
    if (g_halves[0] && g_halves[1]) return 1;
    if (size == 0) return 0;
    auto* block = static_cast<uint8_t*>(gvm_hmi_alloc(2 * size));
    if (!block) return 0;
    g_halves = {block, block + size};
    g_size = size;
    return 1;
}

int gvm_hmi_alloc_bitmap_buffers() {
    int w = 0, h = 0;
    plat_screen_size(&w, &h);
    size_t size = static_cast<size_t>(w > 0 ? w : 0) * static_cast<size_t>(h > 0 ? h : 0) * 3;
    // Start-up allocates them before the configuration names the class, so
    // the display's own size tells class 2 as well.
    const bool class_2 =
        gvm_hmi_resolution_class() == k_class_400x234 || (w == 400 && h == 234) || (w == 234 && h == 400);
    if (class_2) size = k_size_400x234;
    return gvm_hmi_alloc_bitmap_buffers_of(size);
}

void gvm_hmi_free_bitmap_buffers() {
    gvm_hmi_free(g_halves[0]);
    g_halves = {};
    g_size = 0;
}

uint8_t* gvm_hmi_bitmap_buffer(int index) { return index == 0 || index == 1 ? g_halves[index] : nullptr; }
size_t gvm_hmi_bitmap_buffer_size() { return g_size; }
uint8_t* gvm_hmi_unpacked_half() { return g_halves[0]; }
uint8_t* gvm_hmi_packed_half() { return g_halves[1]; }
