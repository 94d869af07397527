// The open resource pack and the skin load: the pack of the display's
// resolution folder, its skin table, the skin value record, and the reading
// of packed image records that every image drawn from the pack goes through.
#include "hmi/toolkit/packs/resource_pack.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <vector>

#include "engine/base/byte_order.h"
#include "hmi/toolkit/app_context.h"
#include "hmi/toolkit/packs/kept_images.h"
#include "hmi/toolkit/packs/skin_tables.h"
#include "hmi/toolkit/sys_wrappers.h"
#include "hmi/toolkit/toolkit.h"
#include "platform/platform.h"

namespace {

// Holds one resource pack open at a time and answers bounds-checked reads from it. Opening checks
// the format tag and notes the file's size and folder. A skin load then finds the default and the
// chosen entry in the pack's table, fills the value record from both blocks and has the layout
// cache filled. The skin accessors read that record by byte offset. Image reads take two steps
// that share the packed half: one call fills it and the next unpacks it, so no other record may be
// read in between.
struct open_pack {
    FILE* file = nullptr;
    uint64_t size = 0;
    uint32_t image_flag = GVM_PACK_RAW;  // of the last load
    char folder[256] = {};               // "<install folder>\RES<suffix>"
};
open_pack g_pack;
std::array<uint8_t, GVM_SKIN_RECORD_SIZE> g_record{};
// A load does not change this; it stays -1 until the setter is called.
int g_skin_index = -1;

// The oriented screen size the shell keeps, else the display's.
void screen_size(int* w, int* h) {
    const gvm_app_context* ctx = gvm_hmi_get_app_context();
    if (ctx && ctx->screen_width > 0 && ctx->screen_height > 0) {
        *w = ctx->screen_width;
        *h = ctx->screen_height;
        return;
    }
    plat_screen_size(w, h);
}

// Leaves the file position at the end, which does no harm because gvm_hmi_pack_read_at seeks
// before it reads. A failure gives 0, and with that size every read of one byte or more is
// refused.
uint64_t file_size(FILE* f) {
    if (std::fseek(f, 0, SEEK_END) != 0) return 0;
    const long end = std::ftell(f);
    return end > 0 ? static_cast<uint64_t>(end) : 0;
}

// Entries of the skin table that match the kind: the default (id 0) and
// the chosen one, the later of equal entries winning; -1 when absent.
struct skin_entries {
    // 64 bits wide, so that -1 can mean absent while any 32-bit block offset still fits.
    int64_t chosen = -1;
    int64_t fallback = -1;
};

// A table whose entries do not all lie in the file counts as holding none.
skin_entries find_skin_entries(const uint8_t* header, uint32_t id, uint32_t kind) {
    skin_entries found;
    const uint32_t count = gvm_get_u32(header + GVM_PACK_SKIN_COUNT_AT);
    const uint32_t at = gvm_get_u32(header + GVM_PACK_SKIN_TABLE_AT);
    // Multiplied in 64 bits so that a huge count cannot wrap and pass the size check below.
    const uint64_t bytes = uint64_t{count} * GVM_PACK_SKIN_ENTRY_SIZE;
    if (count == 0 || at + bytes > g_pack.size) return found;
    std::vector<uint8_t> table(bytes);
    if (!gvm_hmi_pack_read_at(at, table.data(), table.size())) return found;
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* e = table.data() + size_t{i} * GVM_PACK_SKIN_ENTRY_SIZE;
        if (gvm_get_u32(e + GVM_PACK_SKIN_KIND_AT) != kind) continue;
        const uint32_t entry_id = gvm_get_u32(e + GVM_PACK_SKIN_ID_AT);
        const uint32_t block = gvm_get_u32(e + GVM_PACK_SKIN_BLOCK_AT);
        // Two separate tests: when the default id itself is asked for, one entry sets both fields
        // and both parts of the record come from the same block.
        if (entry_id == GVM_SKIN_DEFAULT_ID) found.fallback = block;
        if (entry_id == id) found.chosen = block;
    }
    return found;
}

// The resolution folder of the screen size and the pack's path in it;
// false when the folder's name does not fit (refused rather than cut).
bool pack_path(const char* install_folder, char (&folder)[256], char (&path)[320]) {
    int w = 0, h = 0;
    screen_size(&w, &h);
    char suffix[16];
    gvm_hmi_format_resolution_suffix(w, h, suffix, sizeof suffix);
    // snprintf returns the length it wanted to write, so n of 256 or more means the folder was
    // cut. The path is formatted regardless; callers use it only after a true result.
    const int n = std::snprintf(folder, sizeof folder, "%s\\RES%s", install_folder ? install_folder : "", suffix);
    std::snprintf(path, sizeof path, "%s\\%s", folder, GVM_PACK_FILE_NAME);
    return n > 0 && static_cast<size_t>(n) < sizeof folder;
}

// The default's values go first and the chosen skin's block directly behind them. Both entries
// must be present. If the second read fails, the record already holds the new default part.
bool read_skin_values(const skin_entries& e) {
    return gvm_hmi_pack_read_at(static_cast<uint64_t>(e.fallback), g_record.data(), GVM_SKIN_DEFAULT_BYTES) &&
           gvm_hmi_pack_read_at(static_cast<uint64_t>(e.chosen), g_record.data() + GVM_SKIN_DEFAULT_BYTES,
                                GVM_SKIN_BLOCK_BYTES);
}

}  // namespace

// The record is rewritten in place, so the pointer stays good across loads while the values behind
// it change.
const uint8_t* gvm_hmi_skin_values() { return g_record.data(); }

// An image at offset 8 has its width at 8, its height at 10 and its handle at 12; all of it must
// lie inside the record.
gvm_skin_image gvm_hmi_skin_image(int offset) {
    if (offset < 0 || static_cast<size_t>(offset) + GVM_SKIN_IMAGE_SIZE > g_record.size()) return {};
    const uint8_t* p = g_record.data() + offset;
    return {gvm_get_i16(p), gvm_get_i16(p + 2), gvm_get_u32(p + 4)};
}

void gvm_hmi_put_skin_image(int offset, const gvm_skin_image& image) {
    if (offset < 0 || static_cast<size_t>(offset) + GVM_SKIN_IMAGE_SIZE > g_record.size()) return;
    uint8_t* p = g_record.data() + offset;
    gvm_put_u16(p, static_cast<uint16_t>(image.width));
    gvm_put_u16(p + 2, static_cast<uint16_t>(image.height));
    gvm_put_u32(p + 4, image.handle);
}

// A result of 0 can be a stored zero or an offset outside the record.
uint32_t gvm_hmi_skin_u32(int offset) {
    if (offset < 0 || static_cast<size_t>(offset) + 4 > g_record.size()) return 0;
    return gvm_get_u32(g_record.data() + offset);
}

int16_t gvm_hmi_skin_i16(int offset) {
    if (offset < 0 || static_cast<size_t>(offset) + 2 > g_record.size()) return 0;
    return gvm_get_i16(g_record.data() + offset);
}

void gvm_hmi_set_skin_handle(int offset, uint32_t handle) {
    if (offset < 0 || static_cast<size_t>(offset) + GVM_SKIN_IMAGE_SIZE > g_record.size()) return;
    gvm_put_u32(g_record.data() + offset + 4, handle);
}

// 480 by 800 and 800 by 480 both give "_800x480_H", so the two orientations share one folder and
// the skin's kind tells them apart.
char* gvm_hmi_format_resolution_suffix(int width, int height, char* buffer, size_t size) {
    if (!buffer || size < 10) return nullptr;
    std::memset(buffer, 0, size);
    std::snprintf(buffer, size, "_%dx%d_H", std::max(width, height), std::min(width, height));
    return buffer;
}

int gvm_hmi_resource_pack_exists(const char* install_folder) {
    char folder[256], path[320];
    return pack_path(install_folder, folder, path) && plat_file_exists(path) ? 1 : 0;
}

int gvm_hmi_open_resource_pack(const char* install_folder) {
    // An open pack is kept even if the folder or screen size now differs; close it first to
    // switch.
    if (g_pack.file) return GVM_SKIN_LOADED;
    char folder[sizeof g_pack.folder], path[320];
    FILE* f = pack_path(install_folder, folder, path) ? gvm_hmi_fopen(path, "rb") : nullptr;
    if (!f) {
        gvm_hmi_message_box(gvm_hmi_foreground_window(), u"BrenvoraNaviMain.dll文件加载失败!", u"", 0);
        return GVM_SKIN_NO_PACK;
    }
    return gvm_hmi_adopt_resource_pack(f, folder);
}

int gvm_hmi_adopt_resource_pack(FILE* f, const char* folder) {
    // The previous pack goes first, so a file with a wrong tag leaves no pack open at all.
    gvm_hmi_close_resource_pack();
    std::array<uint8_t, GVM_PACK_OPEN_HEADER_SIZE> header{};
    // Read as one item, so a file shorter than the header fails here.
    const bool read = gvm_hmi_fread(header.data(), header.size(), 1, f) == 1;
    if (!read || gvm_get_u32(header.data() + GVM_PACK_TAG_AT) != GVM_PACK_TAG) {
        gvm_hmi_fclose(f);
        return GVM_SKIN_BAD_TAG;
    }
    g_pack.file = f;
    g_pack.size = file_size(f);
    std::snprintf(g_pack.folder, sizeof g_pack.folder, "%s", folder ? folder : "");
    return GVM_SKIN_LOADED;
}

FILE* gvm_hmi_open_resolution_file(const char* name) {
    if (!g_pack.file || !name) return nullptr;
    char path[sizeof g_pack.folder + 64];
    const int n = std::snprintf(path, sizeof path, "%s\\%s", g_pack.folder, name);
    return n > 0 && static_cast<size_t>(n) < sizeof path ? gvm_hmi_fopen(path, "rb") : nullptr;
}

int gvm_hmi_resource_pack_is_open() { return g_pack.file ? 1 : 0; }

void gvm_hmi_close_resource_pack() {
    if (g_pack.file) gvm_hmi_fclose(g_pack.file);
    // Also puts the image flag back to raw until the next load sets it.
    g_pack = {};
    gvm_hmi_forget_bitmap_cache_index();
    gvm_hmi_forget_kept_images();
}

bool gvm_hmi_pack_read_at(uint64_t offset, void* dst, size_t size) {
    // Subtracting after the offset check avoids an overflowing sum: in a pack of 1000 bytes, 20
    // bytes at 990 are refused because only 10 remain.
    if (!g_pack.file || offset > g_pack.size || size > g_pack.size - offset) return false;
    // fread returns 0 for a zero size, which the test below would take for a failure.
    if (size == 0) return true;
    if (gvm_hmi_fseek(g_pack.file, static_cast<long>(offset), SEEK_SET) != 0) return false;
    return gvm_hmi_fread(dst, size, 1, g_pack.file) == 1;
}

const char* gvm_hmi_skin_load_words(int result) {
    switch (result) {
        case GVM_SKIN_LOADED:
            return "loaded";
        case GVM_SKIN_NO_PACK:
            return "no pack of the screen size";
        case GVM_SKIN_BAD_TAG:
            return "not a resource pack (format tag)";
        case GVM_SKIN_NO_ENTRY:
            return "no such skin of that kind in the pack, and no default";
        case GVM_SKIN_NO_DEFAULT:
            return "no default skin in the pack";
        case GVM_SKIN_BAD_DATA:
            return "the skin's data is damaged";
        default:
            return "not loaded";
    }
}

int gvm_hmi_load_skin(const char* install_folder, int skin_id, int kind) {
    if (int r = gvm_hmi_open_resource_pack(install_folder); r != GVM_SKIN_LOADED) return r;
    // Needed here too, because an already open pack is not closed and so nothing was forgotten.
    gvm_hmi_forget_kept_images();
    std::array<uint8_t, GVM_PACK_HEADER_SIZE> header{};
    // A pack shorter than the header leaves the rest zero, and a skin count of zero finds no
    // entry.
    gvm_hmi_pack_read_at(0, header.data(), std::min<uint64_t>(header.size(), g_pack.size));
    const skin_entries e =
        find_skin_entries(header.data(), static_cast<uint32_t>(skin_id), static_cast<uint32_t>(kind));
    if (e.fallback < 0 || e.chosen < 0) {
        gvm_hmi_close_resource_pack();
        return e.fallback < 0 ? GVM_SKIN_NO_DEFAULT : GVM_SKIN_NO_ENTRY;
    }
    gvm_hmi_select_scheme_colours(skin_id);
    const uint32_t image_flag = gvm_get_u32(header.data() + GVM_PACK_IMAGE_FLAG_AT);
    if (image_flag != GVM_PACK_RAW && image_flag != GVM_PACK_ZLIB) return GVM_SKIN_BAD_DATA;
    // Must be set before any image is unpacked, since gvm_hmi_unpack_image chooses between copying
    // and inflating by it.
    g_pack.image_flag = image_flag;
    if (!read_skin_values(e)) return GVM_SKIN_BAD_DATA;
    // The capacity is worked out from the record, so the values have to be read first.
    const size_t capacity = gvm_hmi_layout_cache_needed();
    if (capacity == 0 || !gvm_hmi_prepare_layout_cache(capacity)) return GVM_SKIN_BAD_DATA;
    if (!gvm_hmi_load_picture_and_strips(header.data(), gvm_get_u32(header.data() + GVM_PACK_PICTURE_FLAG_AT)))
        return GVM_SKIN_BAD_DATA;
    // The three tables copy handles while the record still holds pack offsets; the unpacking below
    // replaces those of the pre-unpacked images.
    gvm_hmi_build_direction_image_table();
    gvm_hmi_build_compass_image_table();
    gvm_hmi_build_scale_image_table();
    // Unpacking starts behind what the picture and strips already take up, and the fill then grows
    // by the bytes it added.
    gvm_hmi_add_layout_cache_fill(gvm_hmi_unpack_layout_bitmaps(gvm_hmi_layout_cache_fill()));
    return GVM_SKIN_LOADED;
}

int gvm_hmi_current_skin_index() { return g_skin_index; }
void gvm_hmi_set_current_skin_index(int index) { g_skin_index = index; }

// A record is a 4-byte length followed by its data: at handle 4096 with length 300, the data is
// bytes 4100 to 4399. `attempts` counts all tries of each read, so 1 means no retry. A length out
// of range returns at once, without a retry.
uint32_t gvm_hmi_read_image_record(uint32_t handle, uint32_t limit, int attempts) {
    uint8_t* packed = gvm_hmi_packed_half();
    const uint32_t room = static_cast<uint32_t>(std::min<size_t>(gvm_hmi_bitmap_buffer_size(), UINT32_MAX));
    if (!g_pack.file || !packed || handle == 0) return 0;
    uint8_t word[4];
    bool ok = gvm_hmi_pack_read_at(handle, word, sizeof word);
    for (int retry = 1; !ok && retry < attempts; ++retry) {
        gvm_hmi_sleep(10);
        ok = gvm_hmi_pack_read_at(handle, word, sizeof word);
    }
    if (!ok) return 0;
    const uint32_t length = gvm_get_u32(word);
    if (length < 1 || length > limit || length > room) return 0;
    ok = gvm_hmi_pack_read_at(uint64_t{handle} + 4, packed, length);
    for (int retry = 1; !ok && retry < attempts; ++retry) {
        gvm_hmi_sleep(10);
        ok = gvm_hmi_pack_read_at(uint64_t{handle} + 4, packed, length);
    }
    return ok ? length : 0;
}

bool gvm_hmi_unpack_image(uint32_t length, uint8_t* dst, uint32_t bytes) {
    const uint8_t* packed = gvm_hmi_packed_half();
    if (!packed || !dst || length == 0 || bytes == 0) return false;
    if (g_pack.image_flag == GVM_PACK_RAW) {
        // Raw data needs no unpacking, so its length must equal the image size exactly.
        if (length != bytes) return false;
        std::memcpy(dst, packed, bytes);
        return true;
    }
    // Goes in as the room in dst and comes back as the bytes produced; a short image fails the
    // comparison, though dst may already be partly written.
    uint32_t out = bytes;
    gvm_sys_uncompress(dst, &out, packed, length);
    return out == bytes;
}

uint32_t gvm_hmi_read_packed_bitmap(uint32_t handle, uint8_t* dst, uint32_t capacity) {
    // Overwrites the packed half, tries once, and leaves the buffer size as the only limit on the
    // length. The data is then inflated whatever the pack's image flag says.
    const uint32_t length = gvm_hmi_read_image_record(handle, UINT32_MAX, 1);
    if (length == 0 || !dst) return 0;
    uint32_t out = capacity;
    gvm_sys_uncompress(dst, &out, gvm_hmi_packed_half(), length);
    return out;
}
