// The layout bitmap cache: one allocation per skin load holding the pack
// picture, the two icon strips and the 111 pre-unpacked images, taken from
// the bitmap cache file "GuiBitmap.dll" when it has the skin.  Everything
// in it is named by layout bitmap handles (cache offsets), so the handles
// survive a reallocation and never hold a pointer.
#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "engine/base/byte_order.h"
#include "hmi/toolkit/app_context.h"
#include "hmi/toolkit/memory.h"
#include "hmi/toolkit/packs/memory_pictures.h"
#include "hmi/toolkit/packs/resource_pack.h"
#include "hmi/toolkit/sys_wrappers.h"
#include "hmi/toolkit/toolkit.h"
#include "hmi/toolkit/widgets/buttons.h"
#include "hmi/toolkit/widgets/text_buttons.h"

namespace {

struct layout_cache {
    uint8_t* bytes = nullptr;
    size_t capacity = 0;
    size_t fill = 0;
    gvm_skin_image picture{};
    std::array<gvm_skin_image, 2> strip_size{};
    std::array<std::array<uint32_t, GVM_STRIP_ICONS>, 2> strip{};
    bool from_file = false;
};
layout_cache g_cache;

// The cache file's index, read once in a run.
struct cache_index {
    bool read = false;
    std::array<uint8_t, GVM_BITMAP_CACHE_INDEX_SIZE> bytes{};
};
cache_index g_index;

size_t image_bytes(int w, int h) { return w > 0 && h > 0 ? size_t(w) * size_t(h) * 3 : 0; }
size_t image_bytes(const gvm_skin_image& i) { return image_bytes(i.width, i.height); }
uint32_t handle_at(size_t offset) { return GVM_LAYOUT_BITMAP_TAG | static_cast<uint32_t>(offset); }
size_t buffer_size() { return gvm_hmi_bitmap_buffer_size(); }

// The pack picture, unpacked into a bitmap buffer: where its bytes are and
// how many.  False when the pack's picture cannot be read.
struct picture_bytes {
    const uint8_t* data = nullptr;
    size_t size = 0;
};

bool read_picture(const uint8_t* header, uint32_t flag, picture_bytes* out) {
    *out = {};
    g_cache.picture = {};
    if (gvm_get_u32(header + GVM_PACK_PICTURE_TABLE_SIZE_AT) == 0) return true;
    uint8_t entry[GVM_PACK_PICTURE_ENTRY_SIZE];
    if (!gvm_hmi_pack_read_at(gvm_get_u32(header + GVM_PACK_PICTURE_TABLE_AT), entry, sizeof entry)) return false;
    const gvm_skin_image pic{gvm_get_i16(entry), gvm_get_i16(entry + 2), 0};
    const uint64_t at = uint64_t{gvm_get_u32(entry + 4)} + gvm_get_u32(header + GVM_PACK_PICTURE_BASE_AT);
    uint8_t word[4];
    if (at > UINT32_MAX || !gvm_hmi_pack_read_at(at, word, sizeof word)) return false;
    const uint32_t length = gvm_get_u32(word);
    if (length < 1 || length > image_bytes(pic) || length > buffer_size()) return false;
    if (!gvm_hmi_pack_read_at(at + 4, gvm_hmi_packed_half(), length)) return false;
    if (flag == GVM_PACK_RAW) {
        *out = {gvm_hmi_packed_half(), length};
    } else {
        uint32_t n = static_cast<uint32_t>(buffer_size());
        gvm_sys_uncompress(gvm_hmi_unpacked_half(), &n, gvm_hmi_packed_half(), length);
        *out = {gvm_hmi_unpacked_half(), n == buffer_size() ? n / 2 : n};
    }
    g_cache.picture = pic;
    return true;
}

struct strip_fields {
    uint32_t size, offset;
    gvm_skin_image icon;
};

// A strip must hold its 133 icons whole, so that no table entry points
// outside it.
bool read_strip_fields(const uint8_t* header, int s, strip_fields* out) {
    const gvm_pack_strip_fields& f = GVM_PACK_STRIP_FIELDS[s];
    *out = {gvm_get_u32(header + f.size_at),
            gvm_get_u32(header + f.offset_at),
            {gvm_get_i16(header + f.width_at), gvm_get_i16(header + f.height_at), 0}};
    if (out->icon.width < 0 || out->icon.height < 0) return false;
    return out->size >= GVM_STRIP_ICONS * image_bytes(out->icon);
}

// The skin id of the settings; the cache file is looked up by it alone.
bool settings_skin_id(uint32_t* id) {
    const gvm_settings* s = gvm_hmi_get_settings();
    if (!s) return false;
    *id = s->skin;
    return true;
}

bool read_index(FILE* f) {
    if (g_index.read) return true;
    if (gvm_hmi_fread(g_index.bytes.data(), g_index.bytes.size(), 1, f) != 1) return false;
    g_index.read = true;
    return true;
}

// Whether the listed sizes fit this skin's images: each 0 or the image's
// whole size, together the data size (an entry written for another
// orientation or skin would place handles past the data).
bool sizes_fit(const std::vector<uint32_t>& sizes, uint64_t data_size) {
    uint64_t sum = 0;
    for (size_t i = 0; i < sizes.size(); ++i) {
        const size_t whole = image_bytes(gvm_hmi_skin_image(GVM_PREUNPACKED_IMAGES[i]));
        if (sizes[i] != 0 && sizes[i] != whole) return false;
        sum += sizes[i];
    }
    return sum == data_size;
}

// Reads the skin's entry of the cache file into the cache at `start`;
// false on a miss.
bool read_cache_file(size_t start, std::vector<uint32_t>* sizes) {
    uint32_t id = 0;
    if (!settings_skin_id(&id)) return false;
    FILE* f = gvm_hmi_open_resolution_file(GVM_BITMAP_CACHE_FILE_NAME);
    if (!f) return false;
    bool hit = false;
    if (read_index(f)) {
        for (size_t e = 0; e < GVM_BITMAP_CACHE_ENTRIES && !hit; ++e) {
            const uint8_t* p = g_index.bytes.data() + e * GVM_BITMAP_CACHE_ENTRY_SIZE;
            if (gvm_get_u32(p) != id) continue;
            const uint32_t count = gvm_get_u32(p + 4), data_size = gvm_get_u32(p + 8);
            if (count > GVM_PREUNPACKED_COUNT || data_size > g_cache.capacity - start) break;
            std::vector<uint8_t> list(size_t{count} * 4);
            if (gvm_hmi_fseek(f, static_cast<long>(gvm_get_u32(p + 12)), SEEK_SET) != 0) break;
            if (count > 0 && gvm_hmi_fread(list.data(), list.size(), 1, f) != 1) break;
            sizes->assign(count, 0);
            for (uint32_t i = 0; i < count; ++i) (*sizes)[i] = gvm_get_u32(list.data() + 4 * i);
            if (!sizes_fit(*sizes, data_size)) break;
            hit = data_size == 0 || gvm_hmi_fread(g_cache.bytes + start, data_size, 1, f) == 1;
            // a failed index entry ends the search: the id is taken
            break;
        }
    }
    gvm_hmi_fclose(f);
    return hit;
}

// One pre-unpacked image from the pack into dst; its size, 0 for none.
size_t unpack_one(const gvm_skin_image& img, uint8_t* dst) {
    const size_t whole = image_bytes(img);
    if (!gvm_hmi_resource_pack_is_open() || img.handle == 0 || whole == 0 || whole > buffer_size()) return 0;
    const uint32_t length = gvm_hmi_read_image_record(img.handle, static_cast<uint32_t>(whole), 1);
    return length && gvm_hmi_unpack_image(length, dst, static_cast<uint32_t>(whole)) ? whole : 0;
}

}  // namespace

// The cache file is opened and closed within one read of a skin load: when
// the card goes away there is no handle left to close.
void gvm_hmi_close_bitmap_file() {}

size_t gvm_hmi_layout_cache_needed() {
    size_t need = GVM_PICTURE_ROOM;
    for (uint16_t offset : GVM_PREUNPACKED_IMAGES) need += image_bytes(gvm_hmi_skin_image(offset));
    return need > GVM_LAYOUT_CACHE_MAX ? 0 : need;
}

bool gvm_hmi_prepare_layout_cache(size_t capacity) {
    g_cache.fill = 0;
    if (g_cache.bytes && g_cache.capacity >= capacity) {
        std::memset(g_cache.bytes, 0, capacity);
        return true;
    }
    gvm_hmi_free(g_cache.bytes);
    g_cache.bytes = static_cast<uint8_t*>(gvm_hmi_alloc(capacity));
    g_cache.capacity = g_cache.bytes ? capacity : 0;
    if (g_cache.bytes) std::memset(g_cache.bytes, 0, capacity);
    return g_cache.bytes != nullptr;
}

bool gvm_hmi_load_picture_and_strips(const uint8_t* header, uint32_t picture_flag) {
    g_cache.strip = {};
    g_cache.strip_size = {};
    if (picture_flag != GVM_PACK_RAW && picture_flag != GVM_PACK_ZLIB) return false;
    picture_bytes pic;
    std::array<strip_fields, 2> strips{};
    if (!read_picture(header, picture_flag, &pic)) return false;
    if (!read_strip_fields(header, 0, &strips[0]) || !read_strip_fields(header, 1, &strips[1])) return false;
    if (uint64_t{pic.size} + strips[0].size + strips[1].size > GVM_PICTURE_ROOM) return false;
    if (pic.size > 0) std::memcpy(g_cache.bytes, pic.data, pic.size);
    g_cache.picture.handle = pic.size > 0 && pic.size == image_bytes(g_cache.picture) ? handle_at(0) : 0;
    size_t at = pic.size;
    for (int s = 0; s < 2; ++s) {
        if (!gvm_hmi_pack_read_at(strips[s].offset, g_cache.bytes + at, strips[s].size)) return false;
        const size_t step = image_bytes(strips[s].icon);
        g_cache.strip_size[s] = strips[s].icon;
        for (size_t i = 0; strips[s].size > 0 && i < GVM_STRIP_ICONS; ++i)
            g_cache.strip[s][i] = handle_at(at + i * step);
        at += strips[s].size;
    }
    g_cache.fill += at;
    return true;
}

size_t gvm_hmi_unpack_layout_bitmaps(size_t start) {
    std::vector<uint32_t> listed;
    const bool hit = g_cache.bytes && read_cache_file(start, &listed);
    g_cache.from_file = hit;
    size_t at = start;
    for (size_t i = 0; i < GVM_PREUNPACKED_COUNT; ++i) {
        const int offset = GVM_PREUNPACKED_IMAGES[i];
        const gvm_skin_image img = gvm_hmi_skin_image(offset);
        size_t size = 0;
        if (hit)
            size = i < listed.size() ? listed[i] : 0;
        else if (g_cache.bytes)
            size = unpack_one(img, g_cache.bytes + at);
        gvm_hmi_set_skin_handle(offset, size ? handle_at(at) : 0);
        at += size;
    }
    return at - start;
}

void gvm_hmi_add_layout_cache_fill(size_t bytes) { g_cache.fill += bytes; }

void gvm_hmi_forget_bitmap_cache_index() { g_index = {}; }

const uint8_t* gvm_hmi_layout_bitmap(uint32_t handle, size_t bytes) {
    if (!gvm_hmi_is_layout_bitmap(handle) || !g_cache.bytes) return nullptr;
    const size_t offset = handle & GVM_LAYOUT_BITMAP_OFFSET_MASK;
    return offset <= g_cache.fill && bytes <= g_cache.fill - offset ? g_cache.bytes + offset : nullptr;
}

size_t gvm_hmi_layout_cache_fill() { return g_cache.fill; }
size_t gvm_hmi_layout_cache_capacity() { return g_cache.capacity; }

uint32_t gvm_hmi_strip_icon(int strip, int index) {
    if (strip < 1 || strip > 2 || index < 0 || index >= GVM_STRIP_ICONS) return 0;
    return g_cache.strip[static_cast<size_t>(strip - 1)][static_cast<size_t>(index)];
}

gvm_skin_image gvm_hmi_strip_icon_size(int strip) {
    return strip == 1 || strip == 2 ? g_cache.strip_size[static_cast<size_t>(strip - 1)] : gvm_skin_image{};
}

gvm_skin_image gvm_hmi_pack_picture() { return g_cache.picture; }
bool gvm_hmi_skin_from_cache_file() { return g_cache.from_file; }

// The pictures in memory go with the layout; the buttons that named them
// are cleared so that nothing draws a freed handle.
void gvm_hmi_free_layout_bitmap_cache() {
    gvm_hmi_free(g_cache.bytes);
    g_cache = {};
    gvm_hmi_clear_buttons();
    gvm_hmi_free_text_buttons();
    gvm_hmi_picture_free_all();
}
