// Map symbol icons and route point markers from the current skin.
#include "hmi/toolkit/skins/map_icons.h"

#include <array>
#include <cstring>
#include <vector>

#include "engine/base/records/app_records.h"
#include "hmi/toolkit/app_context.h"
#include "hmi/toolkit/packs/bitmap_drawing.h"
#include "hmi/toolkit/packs/resource_pack.h"
#include "hmi/toolkit/skins/skin_loaders.h"
#include "hmi/toolkit/toolkit_hooks.h"

namespace {

// The codes in table order: runs {first, last}.
struct code_run {
    int16_t first, last;
};
constexpr code_run k_runs[] = {{1101, 1110}, {1201, 1202}, {1210, 1210}, {1301, 1311}, {1401, 1419}, {1501, 1515},
                               {1601, 1612}, {1701, 1707}, {1801, 1807}, {1901, 1905}, {1911, 1912}, {1915, 1923},
                               {1925, 1925}, {2001, 2004}, {2101, 2104}, {2201, 2205}, {2210, 2210}, {2220, 2220},
                               {2230, 2230}, {2240, 2240}, {2250, 2250}, {2260, 2260}, {2301, 2309}, {2402, 2403},
                               {2407, 2407}, {2501, 2504}, {2601, 2601}};

constexpr std::array<int32_t, GVM_MAP_ICON_COUNT> make_codes() {
    std::array<int32_t, GVM_MAP_ICON_COUNT> out{};
    size_t n = 0;
    for (const code_run& r : k_runs)
        for (int c = r.first; c <= r.last; ++c) out[n++] = c;
    return out;
}
constexpr std::array<int32_t, GVM_MAP_ICON_COUNT> k_codes = make_codes();
static_assert(k_codes[100] == 1925 && k_codes[114] == 2210 && k_codes[136] == 2601);

constexpr int32_t k_brand_symbol = 1925;
constexpr int32_t k_cameras[6] = {2210, 2220, 2230, 2240, 2250, 2260};
constexpr int k_wide_class = 5;  // 800 x 480

struct entry {
    int32_t code;
    uint32_t handle[3];
};
std::array<entry, GVM_MAP_ICON_COUNT> g_table{};
bool g_built = false;

// The images the drawing uses, unpacked at the icon size the first time
// each is drawn after a skin load: every style on 800 x 480, style 0
// elsewhere, and the camera icons.  A map frame's icons are then copied
// instead of being read from the pack and inflated at each draw, and a skin
// switch unpacks nothing.  Offsets into `bytes`; -1 for an image drawn the
// general way (none, already in memory, or not readable), k_not_unpacked
// for one not drawn since the load.
constexpr int32_t k_not_unpacked = -2;

struct unpacked_images {
    std::vector<uint8_t> bytes;
    int size = 0;
    std::array<std::array<int32_t, 3>, GVM_MAP_ICON_COUNT> icon{};
    std::array<int32_t, 6> camera{};
};
unpacked_images g_unpacked;

int32_t unpack(uint32_t handle) {
    if (handle == 0 || gvm_hmi_is_layout_bitmap(handle)) return -1;
    const int size = g_unpacked.size;
    const uint8_t* bitmap = gvm_hmi_layout_bitmap_of(handle, size, size, GVM_SOURCE_PACK, 2);
    if (!bitmap) return -1;
    const size_t image_bytes = static_cast<size_t>(size) * static_cast<size_t>(size) * 3;
    const size_t at = g_unpacked.bytes.size();
    g_unpacked.bytes.insert(g_unpacked.bytes.end(), bitmap, bitmap + image_bytes);
    return static_cast<int32_t>(at);
}

// The offset of an image's unpacked copy, unpacking it now if it is not yet.
int32_t unpacked(int32_t* at, uint32_t handle) {
    if (*at == k_not_unpacked) *at = unpack(handle);
    return *at;
}

void forget_unpacked_images() {
    const int styles = gvm_hmi_resolution_class() == k_wide_class ? 3 : 1;
    g_unpacked.size = gvm_hmi_map_icon_size();
    const size_t image_bytes = static_cast<size_t>(g_unpacked.size) * static_cast<size_t>(g_unpacked.size) * 3;
    g_unpacked.bytes.clear();
    // Room for every image the skin can unpack, so that unpacking never
    // moves the others; the capacity stays from load to load.
    g_unpacked.bytes.reserve((GVM_MAP_ICON_COUNT * styles + 6) * image_bytes);
    for (auto& styles_of_entry : g_unpacked.icon)
        for (int s = 0; s < 3; ++s) styles_of_entry[s] = s < styles ? k_not_unpacked : -1;
    g_unpacked.camera.fill(k_not_unpacked);
}

void build() {
    for (int e = 0; e < GVM_MAP_ICON_COUNT; ++e) {
        g_table[e].code = k_codes[e];
        for (int s = 0; s < 3; ++s) g_table[e].handle[s] = gvm_hmi_skin_image(GVM_MAP_ICON_STYLE_AT[s] + 8 * e).handle;
    }
    forget_unpacked_images();
    g_built = true;
}

// The table entry of a code, -1 for none.
int find(int32_t code) {
    if (!g_built) build();
    int low = 0, high = GVM_MAP_ICON_COUNT - 1;
    while (low <= high) {
        const int middle = (low + high) / 2;
        if (g_table[middle].code == code) return middle;
        if (g_table[middle].code < code)
            low = middle + 1;
        else
            high = middle - 1;
    }
    return -1;
}

int style_of(int32_t style) { return gvm_hmi_resolution_class() == k_wide_class ? style : 0; }

int camera_index(int32_t code) {
    for (int i = 0; i < 6; ++i)
        if (k_cameras[i] == code) return i;
    return -1;
}

int source_of(uint32_t handle) { return gvm_hmi_is_layout_bitmap(handle) ? GVM_SOURCE_MEMORY : GVM_SOURCE_PACK; }

// An icon image of `size` pixels: from its unpacked copy when it is drawn
// at the size of the copies, else read the general way.
void draw_icon_image(int x, int y, int size, uint32_t handle, int32_t* unpacked_at, int slot) {
    if (size == g_unpacked.size && unpacked(unpacked_at, handle) >= 0)
        gvm_hmi_draw_unpacked_bitmap(x, y, size, size, handle, g_unpacked.bytes.data() + *unpacked_at, slot);
    else
        gvm_hmi_draw_bitmap(x, y, size, size, handle, 0, slot, source_of(handle));
}

}  // namespace

int32_t gvm_hmi_map_icon_code(int entry) {
    return entry >= 0 && entry < GVM_MAP_ICON_COUNT ? k_codes[static_cast<size_t>(entry)] : 0;
}

void gvm_hmi_invalidate_icon_table() {
    g_built = false;
    g_unpacked.bytes.clear();
}

uint32_t gvm_hmi_lookup_icon_bitmap(int32_t code, int32_t style) {
    const int found = find(code);
    if (found < 0) return 0;
    const int s = style_of(style);
    return s >= 0 && s <= 2 ? g_table[found].handle[s] : 0;
}

void gvm_hmi_build_icon_table() { build(); }

int gvm_hmi_map_icon_size() {
    const int cls = gvm_hmi_resolution_class();
    return cls == 0 || cls == 1 || cls == 2 ? 30 : 38;
}

int gvm_hmi_draw_map_icon(int32_t x, int32_t y, int32_t code, int32_t style, int32_t slot) {
    if (const auto brand = gvm_hmi_toolkit_hooks().is_brand_code; brand && brand(code)) code = k_brand_symbol;
    const gvm_settings* s = gvm_hmi_get_settings();
    if ((!s || s->view_mode != GVM_VIEW_MODE_3D) && camera_index(code) >= 0)
        return gvm_hmi_draw_camera_icon(x, y, code, 0, slot);
    const int found = find(code);
    const int st = style_of(style);
    if (found < 0 || st < 0 || st > 2) return 0;
    const uint32_t handle = g_table[found].handle[st];
    if (handle == 0) return 0;
    const int size = gvm_hmi_map_icon_size();
    draw_icon_image(x - size / 2, y - size / 2, size, handle, &g_unpacked.icon[found][st], slot);
    return 1;
}

int gvm_hmi_draw_map_icon_fwd(int32_t x, int32_t y, int32_t code, int32_t style, int32_t slot) {
    return gvm_hmi_draw_map_icon(x, y, code, style, slot);
}

int gvm_hmi_draw_poi_icon(int32_t x, int32_t y, int32_t code, int32_t style, int32_t slot) {
    return gvm_hmi_draw_map_icon(x, y, code, style, slot);
}

int gvm_hmi_draw_camera_icon(int32_t x, int32_t y, int32_t code, int32_t, int32_t slot) {
    const int i = camera_index(code);
    if (i < 0) return 1;
    const uint32_t handle = gvm_hmi_skin_image(GVM_CAMERA_ICON_AT + 8 * i).handle;
    if (handle == 0) return 1;
    if (!g_built) build();
    draw_icon_image(x - 19, y - 19, gvm_hmi_map_icon_size(), handle, &g_unpacked.camera[i], slot);
    return 1;
}

int gvm_hmi_route_marker_image(int32_t kind) {
    switch (kind) {
        case 1:
        case 6:
            return 0;
        case 2:
            return 25152;
        case 3:
            return 25144;
        case 4:
            return 5320;
        case 5:
            return 5328;
        default:
            return 25160;
    }
}

void gvm_hmi_draw_route_point_marker(int32_t x, int32_t y, int32_t kind, int32_t slot) {
    const int at = gvm_hmi_route_marker_image(kind);
    if (at == 0) return;
    const gvm_skin_image m = gvm_hmi_skin_image(at);
    if (m.handle == 0) return;
    gvm_hmi_draw_bitmap(x - 4, y - m.height, m.width, m.height, m.handle, 0, slot, source_of(m.handle));
}

int gvm_hmi_plate_image(int32_t label_kind, int32_t length) {
    constexpr int k_first[5] = {21800, 21808, 21776, 21784, 21792};
    constexpr int k_second[5] = {21840, 21848, 21816, 21824, 21832};
    const int size_class = length < 5 ? 0 : length <= 8 ? 1 : length <= 12 ? 2 : length <= 16 ? 3 : 4;
    return label_kind == 0 || label_kind == 1 ? k_first[size_class] : k_second[size_class];
}

int gvm_hmi_draw_road_shield_background(int32_t x, int32_t y, int32_t label_kind, int32_t length, int32_t slot) {
    if (gvm_hmi_resolution_class() != k_wide_class) return -1;
    const gvm_skin_image p = gvm_hmi_skin_image(gvm_hmi_plate_image(label_kind, length));
    if (p.handle != 0) gvm_hmi_draw_bitmap(x, y, p.width, p.height, p.handle, 0, slot, source_of(p.handle));
    return 1;
}

void gvm_hmi_draw_point_marker_stub() {}
