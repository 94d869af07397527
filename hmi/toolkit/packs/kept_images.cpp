// Images kept unpacked from their first draw to the next skin load: a short
// table sorted by handle, each entry with the room its bytes take.
#include "hmi/toolkit/packs/kept_images.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "hmi/toolkit/packs/bitmap_drawing.h"
#include "hmi/toolkit/packs/resource_pack.h"

namespace {

enum class kept_state : uint8_t { waiting, ready, unreadable };

struct kept_entry {
    uint32_t handle = 0;
    int width = 0, height = 0;
    kept_state state = kept_state::waiting;
    std::unique_ptr<uint8_t[]> bytes;
};

struct kept_table {
    std::vector<kept_entry> entries;  // sorted by handle
    size_t bytes = 0;
};
kept_table g_kept;

size_t image_bytes(int width, int height) {
    return width > 0 && height > 0 ? static_cast<size_t>(width) * static_cast<size_t>(height) * 3 : 0;
}

std::vector<kept_entry>::iterator find_slot(uint32_t handle) {
    return std::lower_bound(g_kept.entries.begin(), g_kept.entries.end(), handle,
                            [](const kept_entry& e, uint32_t h) { return e.handle < h; });
}

}  // namespace

void gvm_hmi_keep_image_unpacked(uint32_t handle, int width, int height) {
    const size_t size = image_bytes(width, height);
    if (handle == 0 || gvm_hmi_is_layout_bitmap(handle) || size == 0) return;
    auto at = find_slot(handle);
    if (at != g_kept.entries.end() && at->handle == handle) return;
    if (size > GVM_KEPT_IMAGE_BYTES - g_kept.bytes) return;
    kept_entry e;
    e.handle = handle;
    e.width = width;
    e.height = height;
    e.bytes = std::make_unique<uint8_t[]>(size);
    g_kept.entries.insert(at, std::move(e));
    g_kept.bytes += size;
}

const uint8_t* gvm_hmi_kept_image(uint32_t handle, int width, int height) {
    if (g_kept.entries.empty()) return nullptr;
    const auto at = find_slot(handle);
    if (at == g_kept.entries.end() || at->handle != handle || at->width != width || at->height != height)
        return nullptr;
    if (at->state == kept_state::waiting) {
        const uint8_t* unpacked = gvm_hmi_layout_bitmap_of(handle, width, height, GVM_SOURCE_PACK, 2);
        // A record that cannot be read now is left to the general way, which
        // reads it again at each draw as it does for every other image.
        if (!unpacked) {
            at->state = kept_state::unreadable;
            return nullptr;
        }
        std::memcpy(at->bytes.get(), unpacked, image_bytes(width, height));
        at->state = kept_state::ready;
    }
    return at->state == kept_state::ready ? at->bytes.get() : nullptr;
}

void gvm_hmi_forget_kept_images() {
    g_kept.entries.clear();
    g_kept.bytes = 0;
}

size_t gvm_hmi_kept_image_bytes() { return g_kept.bytes; }
