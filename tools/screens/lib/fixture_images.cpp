/*
 * Finds which skin image a drawn frame shows at each button, by reading the fixture colours back.
 * fixture_button_images counts the pixels of each button's rectangle by the offset that
 * fixture_image_offset gives them and keeps the commonest. The lookup asks the toolkit's current
 * skin and button array, so both must still be those the frame was drawn with.
 */
#include "tools/screens/lib/fixture_images.h"

#include <algorithm>
#include <map>

#include "hmi/toolkit/packs/pack_format.h"
#include "hmi/toolkit/packs/resource_pack.h"
#include "hmi/toolkit/widgets/buttons.h"
#include "tools/packbuild/lib/art.h"

namespace screens {

int fixture_image_offset(uint16_t pixel) {
    const int offset = packbuild::fixture_offset(pixel);
    if (offset <= 0 || static_cast<size_t>(offset) >= GVM_SKIN_RECORD_SIZE) return -1;
    return gvm_hmi_skin_image(offset).handle != 0 ? offset : -1;
}

std::vector<button_image> fixture_button_images(const std::vector<uint16_t>& frame, int width, int height) {
    std::vector<button_image> out;
    for (int i = 0; i < GVM_BUTTON_COUNT; ++i) {
        const gvm_button& b = *gvm_hmi_button(i);
        // Bounds are inclusive, so an all-zero rectangle would pass as one pixel; it counts as
        // absent instead.
        const bool present = b.right >= b.left && b.bottom >= b.top && (b.left | b.top | b.right | b.bottom) != 0;
        if (!present) continue;
        button_image r{i, b.left, b.top, b.right, b.bottom, -1};
        std::map<int, int> seen;  // offset -> pixels
        // Clipped to the frame; a button wholly outside it is still listed, with offset -1.
        for (int y = std::max(0, r.top); y <= std::min(height - 1, r.bottom); ++y)
            for (int x = std::max(0, r.left); x <= std::min(width - 1, r.right); ++x)
                if (const int o = fixture_image_offset(frame[static_cast<size_t>(y) * width + x]); o >= 0) ++seen[o];
        // The map runs by rising offset and only a larger count wins, so a tie goes to the lower
        // offset.
        int most = 0;
        for (const auto& [offset, n] : seen)
            if (n > most) {
                most = n;
                r.offset = offset;
            }
        out.push_back(r);
    }
    return out;
}

std::string format_button_image(const button_image& b) {
    return "button " + std::to_string(b.button) + " at (" + std::to_string(b.left) + "," + std::to_string(b.top) +
           ")-(" + std::to_string(b.right) + "," + std::to_string(b.bottom) +
           "): " + (b.offset < 0 ? std::string("no skin image") : "image " + std::to_string(b.offset));
}

}  // namespace screens
