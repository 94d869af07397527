// The start-up picture: one RGB565 picture per orientation, stage and skin
// from "StartUpRes.dll" of the resolution folder.
#include <cstdio>

#include "engine/base/byte_order.h"
#include "engine/base/raster/gdi.h"
#include "hmi/toolkit/app_context.h"
#include "hmi/toolkit/config_values.h"
#include "hmi/toolkit/packs/resource_pack.h"
#include "hmi/toolkit/screens/screens.h"
#include "hmi/toolkit/skins/colour_schemes.h"
#include "hmi/toolkit/skins/skin_files_format.h"
#include "hmi/toolkit/sys_wrappers.h"
#include "hmi/toolkit/toolkit.h"
#include "platform/platform.h"

namespace {

// Gives nullptr when the resolution folder cannot be named, when the joined path would be cut, or
// when the file does not open.
FILE* open_splash_file() {
    char folder[GVM_STYLE_PATH_BYTES], path[GVM_STYLE_PATH_BYTES + 32];
    if (!gvm_hmi_resolution_folder(folder, sizeof folder)) return nullptr;
    const int n = std::snprintf(path, sizeof path, "%s\\%s", folder, GVM_SPLASH_FILE_NAME);
    return n > 0 && static_cast<size_t>(n) < sizeof path ? gvm_hmi_fopen(path, "rb") : nullptr;
}

// Orientation settings 1 and 0 decide alone; any other value asks the display for its size, and a
// square display counts as portrait.
bool landscape() {
    const int orientation = gvm_hmi_config().orientation;
    if (orientation == 1) return true;
    if (orientation == 0) return false;
    int w = 0, h = 0;
    plat_screen_size(&w, &h);
    return w > h;
}

// Closes the file on every return after the open; it is built only once f is known not to be null.
struct closer {
    FILE* f;
    ~closer() { gvm_hmi_fclose(f); }
};

}  // namespace

// Returns -1 without a file, -2 without a usable entry count, -3 when the wanted entry is no
// picture, and -4 when the entries end or break off before it. 0 does not prove that something was
// drawn: it also stands for no full redraw and for a picture that was refused.
int gvm_hmi_show_splash(int stage) {
    if (!gvm_hmi_is_full_redraw()) return 0;
    FILE* f = open_splash_file();
    if (!f) return -1;
    closer c{f};
    uint8_t word[4];
    if (gvm_hmi_fread(word, 1, 4, f) != 4) return -2;
    const int32_t count = gvm_get_i32(word);
    if (count <= 0) return -2;
    const gvm_settings* s = gvm_hmi_get_settings();
    // Landscape, stage 1 and skin 2 give 4 + 2 + 1 = entry 7; without settings skin 1 is assumed.
    const int p = gvm_hmi_splash_entry(landscape(), stage, s ? s->skin : 1);
    for (int32_t i = 0; i < count; ++i) {
        uint8_t h[GVM_SPLASH_HEADER_SIZE];
        if (gvm_hmi_fread(h, 1, sizeof h, f) != sizeof h) return -4;
        const uint32_t kind = gvm_get_u32(h + GVM_SPLASH_KIND_AT);
        const uint32_t size = gvm_get_u32(h + GVM_SPLASH_SIZE_AT);
        // Only pictures carry data after their header, so for another kind the next header follows
        // at once and there is nothing to seek over.
        if (kind != GVM_SPLASH_KIND_PICTURE) {
            if (i == p) return -3;
            continue;
        }
        if (i != p) {
            if (gvm_hmi_fseek(f, static_cast<long>(size), SEEK_CUR) != 0) return -4;
            continue;
        }
        // The sizes are held in 64 bits so that the byte count below cannot wrap; a 480 x 272
        // picture needs 261120 bytes.
        const uint64_t w = gvm_get_u32(h + GVM_SPLASH_WIDTH_AT), ht = gvm_get_u32(h + GVM_SPLASH_HEIGHT_AT);
        uint8_t* packed = gvm_hmi_packed_half();
        // Only a picture whose data covers its size and fits the packed half.
        if (!packed || w == 0 || ht == 0 || w > 0x7FFF || ht > 0x7FFF || size < w * ht * 2 ||
            size > gvm_hmi_bitmap_buffer_size())
            return 0;
        // Reads the entry's whole data size, which may exceed what the pixels need; after a short
        // read nothing is drawn.
        if (gvm_hmi_fread(packed, 1, size, f) != size) return 0;
        gvm_gdi_draw_image(0, 0, static_cast<int>(w), static_cast<int>(ht), reinterpret_cast<const uint16_t*>(packed),
                           -1, gvm_hmi_screen_slot());
        return 0;
    }
    return -4;
}
