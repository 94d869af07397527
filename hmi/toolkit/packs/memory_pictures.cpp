// Pictures in memory behind 32-bit handles, and the lending of a picture to
// the graphics layer as a drawing surface.
#include "hmi/toolkit/packs/memory_pictures.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "engine/base/raster/raster.h"
#include "engine/base/raster/surface.h"

namespace {

// Handles carry a tag in their top byte so that a stray resource-pack offset
// or a small number is never taken for a picture.
constexpr uint32_t k_tag = 0x6D000000u;
constexpr uint32_t k_index_mask = 0x00FFFFFFu;

struct picture {
    int width = 0, height = 0;
    // Guard rows above and below the visible rows, as a surface slot has,
    // so that the picture can be lent to the graphics layer unchanged; sized
    // for both shapes as the slots are.
    std::vector<uint16_t> buffer;
    uint16_t* visible() { return buffer.data() + static_cast<size_t>(GVM_GDI_GUARD_ROWS) * width; }
};

std::vector<std::unique_ptr<picture>>& pictures() {
    static std::vector<std::unique_ptr<picture>> p;
    return p;
}

picture* find(uint32_t handle) {
    if ((handle & ~k_index_mask) != k_tag) return nullptr;
    const uint32_t index = (handle & k_index_mask) - 1;
    auto& p = pictures();
    return index < p.size() ? p[index].get() : nullptr;
}

// The slot lent out, and what it held before.
int g_lent_slot = -1;
gvm_gdi_surface_slot g_saved{};

}  // namespace

uint32_t gvm_hmi_picture_create(int width, int height) {
    if (width < 1 || height < 1 || width > GVM_PICTURE_MAX_SIDE || height > GVM_PICTURE_MAX_SIDE) return 0;
    auto& p = pictures();
    size_t index = 0;
    while (index < p.size() && p[index]) ++index;
    if (index >= static_cast<size_t>(GVM_PICTURE_MAX)) return 0;
    auto pic = std::make_unique<picture>();
    pic->width = width;
    pic->height = height;
    const size_t w = static_cast<size_t>(width), h = static_cast<size_t>(height);
    pic->buffer.assign(std::max((h + 2 * GVM_GDI_GUARD_ROWS) * w, (w + 2 * GVM_GDI_GUARD_ROWS) * h), 0);
    if (index == p.size())
        p.push_back(std::move(pic));
    else
        p[index] = std::move(pic);
    return k_tag | static_cast<uint32_t>(index + 1);
}

uint16_t* gvm_hmi_picture_pixels(uint32_t handle, int* width, int* height) {
    picture* pic = find(handle);
    if (!pic) return nullptr;
    if (width) *width = pic->width;
    if (height) *height = pic->height;
    return pic->visible();
}

void gvm_hmi_picture_free(uint32_t handle) {
    if (!find(handle)) return;
    pictures()[(handle & k_index_mask) - 1].reset();
}

void gvm_hmi_picture_free_all() { pictures().clear(); }

int gvm_hmi_picture_count() {
    auto& p = pictures();
    return static_cast<int>(std::count_if(p.begin(), p.end(), [](const auto& x) { return x != nullptr; }));
}

int gvm_hmi_draw_memory_picture(int x, int y, int width, int height, uint32_t handle, uint32_t colour_key, int slot) {
    picture* pic = find(handle);
    if (!pic || !gvm_gdi_drawable_slot(slot) || slot == g_lent_slot) return -1;
    const int w = std::min(width, pic->width), h = std::min(height, pic->height);
    if (w < 1 || h < 1) return 0;
    // The blit reads rows of w pixels: copy the part when it is narrower
    // than the picture.
    const int32_t key = colour_key == 0 ? -1 : static_cast<int32_t>(colour_key & 0xFFFFFF);
    if (w == pic->width) {
        gvm_gdi_blit_keyed(x, y, w, h, pic->visible(), key, slot);
        return 0;
    }
    std::vector<uint16_t> part(static_cast<size_t>(w) * h);
    for (int row = 0; row < h; ++row)
        std::copy_n(pic->visible() + static_cast<size_t>(row) * pic->width, w,
                    part.data() + static_cast<size_t>(row) * w);
    gvm_gdi_blit_keyed(x, y, w, h, part.data(), key, slot);
    return 0;
}

int gvm_hmi_picture_begin_drawing(uint32_t handle) {
    picture* pic = find(handle);
    gvm_gdi_surface_table* t = gvm_gdi_surface_table_get();
    if (!pic || !t || g_lent_slot >= 0) return -1;
    for (int slot = GVM_GDI_SLOT_COUNT - 1; slot >= 1; --slot) {
        gvm_gdi_surface_slot& s = t->slots[slot];
        if (s.pixels) continue;
        g_saved = s;
        s.width = static_cast<uint16_t>(pic->width);
        s.height = static_cast<uint16_t>(pic->height);
        s.stride = static_cast<uint16_t>(2 * pic->width);
        s.pixels = pic->buffer.data();
        g_lent_slot = slot;
        return slot;
    }
    return -1;
}

void gvm_hmi_picture_end_drawing(int slot) {
    gvm_gdi_surface_table* t = gvm_gdi_surface_table_get();
    if (slot < 0 || slot != g_lent_slot) return;
    if (t) t->slots[slot] = g_saved;
    g_lent_slot = -1;
}
