// The map plug-in points: the optional file of named points by province,
// kept open from start-up; the records of the province of the car (or of
// the map cursor) held in memory and drawn at the three most detailed
// scale levels with an icon by perspective band and the name below it.
#include "hmi/screens/map/extras/plugin_points.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <memory>
#include <new>

#include "engine/base/records/app_records.h"
#include "engine/mapdb/places/districts.h"
#include "engine/render/view/view_convert.h"
#include "engine/render/view/view_record.h"
#include "engine/render/view/view_state.h"
#include "hmi/screens/map/extras/plugin_file.h"
#include "hmi/screens/map/map_screens.h"
#include "hmi/screens/map/road_shields.h"
#include "hmi/toolkit/app_context.h"
#include "hmi/toolkit/packs/resource_pack.h"
#include "hmi/toolkit/skins/overlay_images.h"
#include "hmi/toolkit/text/string_utils.h"
#include "hmi/toolkit/widgets/text_box.h"

namespace {

// Keeps one province's named points in memory and draws those near the view. Loading allocates a
// header and a record buffer, opens the file and tries the current province. Drawing checks the
// province again on each call, rereads the file only when it has changed, then filters the points
// first in map units and then in pixels before painting icon and name. The file handle, both
// buffers and the index of the held province live in g_plugin, so loading must come before drawing
// and freeing ends both.
constexpr int32_t k_screen_margin = 16;
constexpr int32_t k_name_gap = 12;  // from the point to the top of the name box
constexpr int k_text_size = 1, k_near_size_3d = 5120, k_far_size_3d = 3072;
constexpr int32_t k_band_near = 2, k_band_middle = 1;
constexpr int32_t k_province_level = 1;
// The band icons: the pins of the user points, large near, small far.
constexpr int k_icon_near = GVM_SKIN_PINS + 16, k_icon_middle = GVM_SKIN_PINS + 8, k_icon_far = GVM_SKIN_PINS;

// The buffers free themselves, but the file is a plain handle that only gvm_hmi_free_plugin_points
// closes.
struct plugin_state {
    std::unique_ptr<uint8_t[]> header;
    std::unique_ptr<uint8_t[]> records;
    FILE* file = nullptr;
    // Set once the header has been accepted; province offsets are checked against it.
    long file_size = 0;
    int32_t loaded = -1;       // index of the province whose records are held
    uint32_t loaded_count = 0;  // records held
};
plugin_state g_plugin;

// Copies bytes because fields in the buffers need not be aligned. The value is taken in the
// machine's own byte order, which has to be little-endian to match the file.
uint32_t u32_at(const uint8_t* p) {
    uint32_t v = 0;
    std::memcpy(&v, p, sizeof v);
    return v;
}
int32_t i32_at(const uint8_t* p) {
    int32_t v = 0;
    std::memcpy(&v, p, sizeof v);
    return v;
}

uint32_t code_of(const uint8_t* header, uint32_t i) { return u32_at(header + GVM_PLUGIN_CODES_AT + 4 * i); }

// The header from the start of the file; false on a short read or a count
// past the 200 provinces the header has room for.
bool read_header(FILE* file, uint8_t* header) {
    // The handle stays open between reads and may stand behind some province's records, so it is
    // moved back to the start first.
    if (std::fseek(file, 0, SEEK_SET) != 0) return false;
    if (std::fread(header, 1, GVM_PLUGIN_HEADER_SIZE, file) != GVM_PLUGIN_HEADER_SIZE) return false;
    return u32_at(header + GVM_PLUGIN_COUNT_AT) <= GVM_PLUGIN_PROVINCES;
}

// The index of the province code among the header's ascending codes, -1.
int32_t find_province(const uint8_t* header, uint32_t code) {
    // A binary search, so the codes must ascend. With no provinces high starts at -1, the loop is
    // skipped and the result is -1.
    int32_t low = 0, high = static_cast<int32_t>(u32_at(header + GVM_PLUGIN_COUNT_AT)) - 1;
    while (low <= high) {
        const int32_t mid = low + (high - low) / 2;
        const uint32_t c = code_of(header, static_cast<uint32_t>(mid));
        if (c == code) return mid;
        if (c < code)
            low = mid + 1;
        else
            high = mid - 1;
    }
    return -1;
}

const gvm_settings* settings() { return gvm_hmi_get_settings(); }

// Widens the bounds by half their size on each side: left 100 and right 300 accept x from 0 to
// 400. The 64-bit sums keep bounds near the end of the 32-bit range from overflowing.
bool in_widened_bounds(const gvm_rect* b, int32_t x, int32_t y) {
    const int64_t hw = (static_cast<int64_t>(b->right) - b->left) / 2;
    const int64_t hh = (static_cast<int64_t>(b->bottom) - b->top) / 2;
    return x >= b->left - hw && x <= b->right + hw && y >= b->top - hh && y <= b->bottom + hh;
}

}  // namespace

// Returns 0 only when memory runs out. A missing file still gives 1, as the points are optional.
// Freeing first lets it be called again without leaking the old handle.
int gvm_hmi_load_plugin_points() {
    gvm_hmi_free_plugin_points();
    g_plugin.header.reset(new (std::nothrow) uint8_t[GVM_PLUGIN_HEADER_SIZE]());
    g_plugin.records.reset(new (std::nothrow) uint8_t[GVM_PLUGIN_RECORDS * GVM_PLUGIN_RECORD_SIZE]());
    if (!g_plugin.header || !g_plugin.records) {
        gvm_hmi_free_plugin_points();
        return 0;
    }
    g_plugin.loaded = -1;
    // The buffers must exist by now, because opening the file reads its header into them.
    g_plugin.file = gvm_hmi_open_plugin_file();
    if (!g_plugin.file) return 1;
    // The result is ignored: a province that can't be loaded yet is tried again at the next draw.
    gvm_hmi_load_plugin_province(g_plugin.file, g_plugin.header.get(), g_plugin.records.get());
    return 1;
}

void gvm_hmi_free_plugin_points() {
    g_plugin.header.reset();
    g_plugin.records.reset();
    if (g_plugin.file) std::fclose(g_plugin.file);
    g_plugin.file = nullptr;
    g_plugin.file_size = 0;
    g_plugin.loaded = -1;
    g_plugin.loaded_count = 0;
}

// Hands back an open file that the caller must close, with the header already read into g_plugin,
// or null with nothing left open.
FILE* gvm_hmi_open_plugin_file() {
    const gvm_app_context* ctx = gvm_hmi_get_app_context();
    if (!ctx || !g_plugin.header) return nullptr;
    char path[sizeof ctx->data_folder + 32] = {};
    // The precision limits the folder to its field, so it is read correctly even when it fills the
    // field without an ending zero. The 32 extra bytes hold the separator, the file name and the
    // end.
    std::snprintf(path, sizeof path, "%.*s\\%s", static_cast<int>(sizeof ctx->data_folder), ctx->data_folder,
                  GVM_PLUGIN_FILE);
    FILE* file = gvm_hmi_fopen(path, "rb");
    if (!file) return nullptr;
    // A file whose header cannot be read leaves the points off.
    long size = -1;
    if (std::fseek(file, 0, SEEK_END) == 0) size = std::ftell(file);
    // A failed seek leaves the size at -1, which this test rejects along with files shorter than a
    // header.
    if (size < static_cast<long>(GVM_PLUGIN_HEADER_SIZE) || !read_header(file, g_plugin.header.get())) {
        std::fclose(file);
        return nullptr;
    }
    g_plugin.file_size = size;
    return file;
}

// Uses the car's position while the map follows it and the map centre otherwise. The district
// found there is traced up to its province; a failed step gives -1.
int32_t gvm_hmi_plugin_province() {
    const gvm_app_context* ctx = gvm_hmi_get_app_context();
    const gvm_settings* s = settings();
    if (!ctx || !s) return -1;
    int32_t x = s->map_centre_x, y = s->map_centre_y;
    if (gvm_hmi_map_follows_car() && ctx->nav) {
        x = ctx->nav->car.x;
        y = ctx->nav->car.y;
    }
    int32_t district = -1, province = -1;
    if (gvm_mdb_district_at_point(x, y, &district) < 0 || district < 0) return -1;
    if (gvm_mdb_district_ancestor(static_cast<uint32_t>(district), k_province_level, &province) < 0) return -1;
    return province;
}

// Returns 1 when the wanted province is already held, 0 when it has just been read and -1 when
// there is nothing to draw. The early return spares the file on repeated draws within one
// province.
int gvm_hmi_load_plugin_province(FILE* file, uint8_t* header, uint8_t* records) {
    if (!file || !header || !records) return -1;
    const int32_t code = gvm_hmi_plugin_province();
    if (g_plugin.loaded >= 0 && code >= 0 && code_of(header, static_cast<uint32_t>(g_plugin.loaded)) ==
                                                 static_cast<uint32_t>(code))
        return 1;
    // Marked as empty before the buffers are overwritten, so a failure further down can't leave
    // old or half-read records counted as valid.
    g_plugin.loaded = -1;
    g_plugin.loaded_count = 0;
    if (code < 0 || !read_header(file, header)) return -1;
    const int32_t index = find_province(header, static_cast<uint32_t>(code));
    if (index < 0) return -1;
    // Capped at 200, the room in the record buffer.
    const uint32_t count = std::min(u32_at(header + GVM_PLUGIN_COUNTS_AT + 4 * index), GVM_PLUGIN_RECORDS);
    const uint32_t offset = u32_at(header + GVM_PLUGIN_OFFSETS_AT + 4 * index);
    // A province reaching outside the file is left out.
    const uint64_t end = static_cast<uint64_t>(offset) + static_cast<uint64_t>(count) * GVM_PLUGIN_RECORD_SIZE;
    // The end is computed in 64 bits so that a large offset can't wrap and pass. Offset 2448 with
    // 3 records ends at 2868, so the file must have at least that many bytes.
    if (offset < GVM_PLUGIN_HEADER_SIZE || end > static_cast<uint64_t>(g_plugin.file_size)) return -1;
    if (std::fseek(file, static_cast<long>(offset), SEEK_SET) != 0) return -1;
    // A province without records passes too: 0 records are asked for and 0 read, and it is then
    // held as loaded instead of being looked up at each draw.
    if (std::fread(records, GVM_PLUGIN_RECORD_SIZE, count, file) != count) return -1;
    g_plugin.loaded = index;
    g_plugin.loaded_count = count;
    return 0;
}

void gvm_hmi_draw_plugin_points(const gvm_view_record* view, const gvm_rect* visible,
                                const gvm_screen_rect_record* screen, int32_t dx, int32_t dy, int32_t slot) {
    if (!view || !visible || !screen) return;
    // Also the way out when no file is open, as a null handle gives -1.
    if (gvm_hmi_load_plugin_province(g_plugin.file, g_plugin.header.get(), g_plugin.records.get()) < 0) return;
    for (uint32_t i = 0; i < g_plugin.loaded_count; ++i) {
        const uint8_t* r = g_plugin.records.get() + GVM_PLUGIN_RECORD_SIZE * i;
        const int32_t x = i32_at(r), y = i32_at(r + 4);
        // Tested in map units first, which spares distant points the conversion to the screen.
        if (!in_widened_bounds(visible, x, y)) continue;
        int16_t px = 0, py = 0;
        if (gvm_md_view_world_to_screen(view, x, y, &px, &py) != 0) continue;
        const int32_t sx = px + dx, sy = py + dy;
        // The margin keeps a point whose centre lies up to 16 pixels outside the area, so its icon
        // can still show partly at the edge.
        if (sx < screen->left - k_screen_margin || sx > screen->right + k_screen_margin ||
            sy < screen->top - k_screen_margin || sy > screen->bottom + k_screen_margin)
            continue;
        gvm_hmi_draw_plugin_point(sx, sy, r, 0, slot);
    }
}

void gvm_hmi_draw_plugin_point(int32_t x, int32_t y, const uint8_t* record, int32_t, int32_t slot) {
    if (!record) return;
    const int32_t band = gvm_md_get_perspective_band(gvm_hmi_get_app_context(), x, y);
    // The band depends on the screen position, so the same point can change its icon as the map
    // moves.
    const int icon = band == k_band_near ? k_icon_near : band == k_band_middle ? k_icon_middle : k_icon_far;
    const gvm_skin_image image = gvm_hmi_skin_image(icon);
    gvm_hmi_draw_overlay_image(image, x - image.width / 2, y - image.height / 2, slot);
    const gvm_settings* s = settings();
    int size = k_text_size;
    // In the 3D view only the near band gets the larger text; the middle band shares the far size.
    if (s && s->view_mode == GVM_VIEW_MODE_3D) size = band == k_band_near ? k_near_size_3d : k_far_size_3d;
    // The name read within its field.
    char16_t name[GVM_PLUGIN_NAME_UNITS + 1] = {};
    // A name of 20 units fills its field without an ending zero, so the buffer has one unit more,
    // which stays zero.
    std::memcpy(name, record + GVM_PLUGIN_NAME_AT, GVM_PLUGIN_NAME_UNITS * sizeof(char16_t));
    if (name[0] == 0) return;
    int w = 0, h = 0;
    gvm_hmi_text_extent(size, name, &w, &h);
    // The text gets half its height as space on each side and a quarter above and below. A text of
    // 60 by 16 gives a box of 76 by 24; for a point at 200, 100 it runs from 162 to 237 and from
    // 112 to 135, both ends included, hence the -1.
    const int32_t box_w = w + h, box_h = h + h / 2;
    const gvm_rect box{x - box_w / 2, y + k_name_gap, x - box_w / 2 + box_w - 1, y + k_name_gap + box_h - 1};
    // A name the screen's edge would cut is left out; the icon stays.
    const gvm_app_context* ctx = gvm_hmi_get_app_context();
    if (!ctx || box.left < 0 || box.top < 0 || box.right >= ctx->screen_width || box.bottom >= ctx->screen_height)
        return;
    const uint32_t ink = s && s->night_mode ? 0xFFFFFF : 0x000000;
    gvm_hmi_draw_text_aligned(GVM_TEXT_CENTRE_X | GVM_TEXT_CENTRE_Y, &box, name, ink, -1, size, slot);
}

// Gives 0 while no province is held.
int32_t gvm_hmi_plugin_loaded_count() { return g_plugin.loaded >= 0 ? static_cast<int32_t>(g_plugin.loaded_count) : 0; }
