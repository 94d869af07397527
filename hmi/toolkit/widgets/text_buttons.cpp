// Stand-in button pictures: a filled frame per state with the label in the
// real fonts, made once per label and size.
#include "hmi/toolkit/widgets/text_buttons.h"

#include <algorithm>
#include <array>
#include <map>
#include <string>
#include <tuple>

#include "engine/base/raster/raster.h"
#include "hmi/toolkit/packs/memory_pictures.h"
#include "hmi/toolkit/widgets/buttons.h"
#include "hmi/toolkit/widgets/text_box.h"

namespace {

// normal, pressed, focused, disabled
constexpr std::array<gvm_text_button_look, 4> k_looks = {{
    {0x6B4A1E, 0xE0C8A0, 0xFFFFFF, 2},
    {0x1C8CF0, 0xFFFFFF, 0x202020, 2},
    {0x6B4A1E, 0x30E0FF, 0x30E0FF, 4},
    {0x505050, 0x707070, 0x9A9A9A, 2},
}};

// The label's size code: the large one where the screen is large.
constexpr int k_label_size = 2;

using key = std::tuple<std::u16string, int, int>;
// A label that could not be drawn leaves labelled false, and the next request for the same label
// and size paints the pictures again.
struct made_button {
    gvm_text_button_pictures pictures;
    bool labelled;
};
// Keyed by label text, width and height, so one label at two sizes has two sets of pictures.
std::map<key, made_button>& made() {
    static std::map<key, made_button> m;
    return m;
}

void paint_frame(uint32_t handle, const gvm_text_button_look& look) {
    int w = 0, h = 0;
    uint16_t* px = gvm_hmi_picture_pixels(handle, &w, &h);
    const uint16_t fill = gvm_gdi_rgb_to_565(look.fill), border = gvm_gdi_rgb_to_565(look.border);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Distance in pixels to the nearest side, 0 on the outermost row or column. With a
            // border width of 2, distances 0 and 1 take the border colour and 2 onwards the fill.
            const int edge = std::min(std::min(x, w - 1 - x), std::min(y, h - 1 - y));
            px[y * w + x] = edge < look.border_width ? border : fill;
        }
}

// The label goes in through the graphics layer; when no surface slot can be
// lent (no surfaces yet) the picture keeps its frame only.
bool paint_label(uint32_t handle, const char16_t* label, const gvm_text_button_look& look) {
    int w = 0, h = 0;
    // An empty label counts as done, so its pictures are not painted again on later requests.
    if (!label[0] || !gvm_hmi_picture_pixels(handle, &w, &h)) return true;
    const int slot = gvm_hmi_picture_begin_drawing(handle);
    if (slot < 0) return false;
    // Box bounds are inclusive, hence the last column and row.
    gvm_rect box{0, 0, w - 1, h - 1};
    gvm_hmi_draw_text_aligned(GVM_TEXT_CENTRE_X | GVM_TEXT_CENTRE_Y, &box, label, look.label, -1, k_label_size, slot);
    gvm_hmi_picture_end_drawing(slot);
    return true;
}

// Frames and labels of the four pictures; false when a label could not go in.
bool paint(const std::array<uint32_t, 4>& images, const char16_t* label) {
    bool labelled = true;
    for (size_t state = 0; state < images.size(); ++state) {
        paint_frame(images[state], k_looks[state]);
        // paint_label stands left of the && so that it still runs for the remaining pictures after
        // one has failed.
        labelled = paint_label(images[state], label, k_looks[state]) && labelled;
    }
    return labelled;
}

}  // namespace

const gvm_text_button_look& gvm_hmi_text_button_look(int state) {
    // A state outside 0..3 gets the normal look.
    return k_looks[static_cast<size_t>(state >= 0 && state < 4 ? state : 0)];
}

gvm_text_button_pictures gvm_hmi_text_button_pictures(const char16_t* label, int width, int height) {
    // Must precede the key, whose string cannot be built from null.
    if (!label) label = u"";
    const key k{label, width, height};
    if (auto it = made().find(k); it != made().end()) {
        made_button& m = it->second;
        const gvm_text_button_pictures& p = m.pictures;
        // Repaints into the same handles, so callers already holding them need no new ones. The
        // list follows the order of k_looks.
        if (!m.labelled) m.labelled = paint({p.normal, p.pressed, p.focused, p.disabled}, label);
        return p;
    }
    std::array<uint32_t, 4> images{};
    for (uint32_t& image : images) {
        image = gvm_hmi_picture_create(width, height);
        if (image == 0) {
            // Handles not yet created are still 0 here. Nothing is stored, so a later call tries
            // again.
            for (uint32_t h : images) gvm_hmi_picture_free(h);
            return {};
        }
    }
    const bool labelled = paint(images, label);
    const gvm_text_button_pictures p{images[0], images[1], images[2], images[3]};
    // Stored even when unlabelled, which lets the next request retry the label without creating
    // pictures.
    made()[k] = {p, labelled};
    return p;
}

int gvm_hmi_init_text_button(gvm_button* b, const gvm_rect& r, const char16_t* label) {
    if (!b) return -1;
    // Both bounds belong to the button: left 10 and right 109 make a width of 100.
    const gvm_text_button_pictures p = gvm_hmi_text_button_pictures(label, r.right - r.left + 1, r.bottom - r.top + 1);
    // Checked before the record is reset, so a failure leaves the caller's button as it was.
    if (p.normal == 0) return -1;
    *b = gvm_button{};
    gvm_hmi_set_button_rect(b, r);
    b->memory_picture = 1;
    // Focused comes before pressed here, unlike in gvm_text_button_pictures.
    return gvm_hmi_init_button(b, p.normal, p.focused, p.pressed, p.disabled);
}

// Coordinates are narrowed to 16 bits, so they must lie within -32768..32767.
void gvm_hmi_set_button_rect(gvm_button* b, const gvm_rect& r) {
    b->left = static_cast<int16_t>(r.left);
    b->top = static_cast<int16_t>(r.top);
    b->right = static_cast<int16_t>(r.right);
    b->bottom = static_cast<int16_t>(r.bottom);
}

// Buttons set up earlier still carry the freed handles and must be set up again before further
// use.
void gvm_hmi_free_text_buttons() {
    for (const auto& [k, m] : made())
        for (uint32_t h : {m.pictures.normal, m.pictures.pressed, m.pictures.focused, m.pictures.disabled})
            gvm_hmi_picture_free(h);
    made().clear();
}
