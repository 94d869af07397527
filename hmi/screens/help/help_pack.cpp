// The help pack: mapped whole, read-only, while the help viewer runs; every
// reader hands out places in the mapping and copies nothing but the page
// it loads.  Every table is checked whole against the file when the pack
// opens, and a picture's data before it is handed out, so no reader can
// leave the file whatever the pack holds.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "engine/base/records/app_records.h"
#include "hmi/screens/help/help_pack_format.h"
#include "hmi/screens/help/help_screens.h"
#include "hmi/toolkit/app_context.h"
#include "hmi/toolkit/skins/colour_schemes.h"
#include "hmi/toolkit/widgets/buttons.h"
#include "platform/platform.h"

namespace {

// The longest file name the pack is looked for under.
constexpr size_t k_name_limit = 512;

// Table fields hold file offsets, not pointers. They are 64 bits wide so that adding an index
// times a record size can't wrap.
struct open_pack {
    plat_file_view view;
    uint64_t page_table = 0, element_table = 0, text_table = 0, image_table = 0;
    uint32_t page_count = 0, element_count = 0, text_count = 0, image_count = 0;
};
// One pack at a time, shared by every reader below. The public readers test g_open before they
// touch the view.
open_pack g_pack;
bool g_open = false;

// Built from single bytes, so neither the host's byte order nor an odd table offset matters: 0x34,
// 0x12 gives 0x1234.
uint16_t u16_at(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
// The top byte is widened to unsigned before its shift, since 0x80 or more shifted by 24 would not
// fit a signed int.
uint32_t u32_at(const uint8_t* p) {
    return static_cast<uint32_t>(p[0] | p[1] << 8 | p[2] << 16) | uint32_t{p[3]} << 24;
}
// Rectangles are signed: 0xFFFF reads as -1.
int16_t i16_at(const uint8_t* p) { return static_cast<int16_t>(u16_at(p)); }

// Checks nothing itself; the caller must already have bounded the offset by a table count or the
// file size.
const uint8_t* at(uint64_t offset) { return g_pack.view.data + offset; }

// A table of `count` records of `size` bytes at `offset` lies in the file.
bool table_fits(uint32_t offset, uint32_t count, size_t size, uint64_t file_size) {
    // Widened before multiplying, so a huge count can't wrap to a small sum. Three 60-byte pages
    // at offset 40 end at 220, which needs a file of at least 220 bytes.
    return uint64_t{offset} + uint64_t{count} * size <= file_size;
}

// Fills g_pack as it goes, so a false return can leave counts set; gvm_hmi_help_pack_open then
// closes the pack, which clears them.
bool check_header() {
    open_pack& p = g_pack;
    const uint64_t size = p.view.size;
    // Must come first: every header read below relies on these 40 bytes being there.
    if (size < GVM_HELP_HEADER_SIZE) return false;
    const uint8_t* h = p.view.data;
    // Refuses a file cut short or with bytes appended. As the stored size has 32 bits, it also
    // keeps a valid pack under 4 GiB, so its record counts fit an int.
    if (u32_at(h + GVM_HELP_HDR_FILE_SIZE) != size) return false;
    if (std::memcmp(h + GVM_HELP_HDR_TAG, GVM_HELP_PACK_TAG, sizeof GVM_HELP_PACK_TAG) != 0) return false;
    p.page_count = u32_at(h + GVM_HELP_HDR_PAGE_COUNT);
    // A pack needs at least one page, while the element, text and image tables may be empty.
    if (p.page_count == 0) return false;
    const uint32_t pages = u32_at(h + GVM_HELP_HDR_PAGE_TABLE);
    const uint32_t elements = u32_at(h + GVM_HELP_HDR_ELEMENT_TABLE);
    const uint32_t texts = u32_at(h + GVM_HELP_HDR_TEXT_TABLE);
    const uint32_t images = u32_at(h + GVM_HELP_HDR_IMAGE_TABLE);
    p.element_count = u32_at(h + GVM_HELP_HDR_ELEMENT_COUNT);
    p.text_count = u32_at(h + GVM_HELP_HDR_TEXT_COUNT);
    p.image_count = u32_at(h + GVM_HELP_HDR_IMAGE_COUNT);
    if (!table_fits(pages, p.page_count, GVM_HELP_PAGE_SIZE, size) ||
        !table_fits(elements, p.element_count, GVM_HELP_ELEMENT_SIZE, size) ||
        !table_fits(texts, p.text_count, GVM_HELP_TEXT_SIZE, size) ||
        !table_fits(images, p.image_count, GVM_HELP_IMAGE_SIZE, size))
        return false;
    p.page_table = pages;
    p.element_table = elements;
    p.text_table = texts;
    p.image_table = images;
    return true;
}

// A stored picture index, -1 when it is not below the picture count.
int32_t picture(uint32_t index) { return index < g_pack.image_count ? static_cast<int32_t>(index) : -1; }

// Translates the file's state codes into the toolkit's button states; a stored 0, normal, passes
// through unchanged.
uint8_t button_state(uint8_t stored) {
    switch (stored) {
        case GVM_HELP_STORED_FOCUSED:
            return GVM_BUTTON_FOCUSED;
        case GVM_HELP_STORED_DISABLED:
            return GVM_BUTTON_DISABLED;
        case GVM_HELP_STORED_PRESSED:
            return GVM_BUTTON_PRESSED;
        default:
            return stored;
    }
}

// A bad picture index costs only that picture: it becomes -1 and the element still loads.
void read_images(const uint8_t* r, gvm_help_element* e) {
    for (size_t k = 0; k < 4; ++k) e->images[k] = picture(u32_at(r + GVM_HELP_EL_IMAGES + 4 * k));
}

// Writes only the fields its type uses, so the caller must zero both records first. A hot area
// thus keeps the zeroed state and, from the loop before the switch, -1 for its pictures.
void read_element(const uint8_t* r, gvm_button* b, gvm_help_element* e) {
    b->left = i16_at(r + GVM_HELP_EL_RECT);
    b->top = i16_at(r + GVM_HELP_EL_RECT + 2);
    b->right = i16_at(r + GVM_HELP_EL_RECT + 4);
    b->bottom = i16_at(r + GVM_HELP_EL_RECT + 6);
    b->enabled = 1;
    e->element_id = r[GVM_HELP_EL_ID];
    e->type = r[GVM_HELP_EL_TYPE];
    e->action = u16_at(r + GVM_HELP_EL_ACTION);
    e->argument = u32_at(r + GVM_HELP_EL_ARGUMENT);
    e->box_image = -1;
    for (int32_t& i : e->images) i = -1;
    switch (e->type) {
        case GVM_HELP_PICTURE_BUTTON:
            b->state = button_state(r[GVM_HELP_EL1_STATE]);
            read_images(r, e);
            e->popup_id = r[GVM_HELP_EL1_POPUP];
            break;
        case GVM_HELP_TEXT_BUTTON:
            b->state = button_state(r[GVM_HELP_EL2_STATE]);
            read_images(r, e);
            e->text_index = u32_at(r + GVM_HELP_EL2_TEXT);
            e->text_colour = u32_at(r + GVM_HELP_EL2_COLOUR);
            e->version_text = r[GVM_HELP_EL2_VERSION];
            e->text_size = r[GVM_HELP_EL2_SIZE];
            break;
        case GVM_HELP_POPUP_BOX:
            // Takes neither the pen nor the focus.
            b->enabled = 0;
            b->state = GVM_BUTTON_DISABLED;
            e->box_image = picture(u32_at(r + GVM_HELP_EL3_BOX_IMAGE));
            e->text_index = u32_at(r + GVM_HELP_EL3_TEXT);
            e->text_colour = u32_at(r + GVM_HELP_EL3_COLOUR);
            for (size_t k = 0; k < 4; ++k) e->text_box[k] = u16_at(r + GVM_HELP_EL3_TEXT_BOX + 2 * k);
            e->text_size = r[GVM_HELP_EL3_SIZE];
            break;
        default:
            break;  // an invisible hot area
    }
}

}  // namespace

// Without settings the skin number falls back to 1. snprintf returns the length it wanted, so n >=
// size reveals a cut-off path; out may then hold the truncated text although the result is false.
bool gvm_hmi_help_pack_path(char* out, size_t size) {
    char folder[k_name_limit + 1];
    const gvm_settings* s = gvm_hmi_get_settings();
    if (!out || size == 0 || !gvm_hmi_resolution_folder(folder, sizeof folder)) return false;
    const int n = std::snprintf(out, size, "%s\\%s_%d.dll", folder, GVM_HELP_PACK_NAME, s ? s->skin : 1);
    return n > 0 && static_cast<size_t>(n) < size && static_cast<size_t>(n) <= k_name_limit;
}

// Asking has a side effect: a pack in use is closed, and pointers taken from it become invalid.
int gvm_hmi_help_pack_exists() {
    gvm_hmi_help_pack_close();
    char path[k_name_limit + 1];
    return gvm_hmi_help_pack_path(path, sizeof path) && plat_file_exists(path) ? 1 : 0;
}

// ENAMETOOLONG also covers a resolution folder that could not be obtained.
int gvm_hmi_help_pack_open() {
    gvm_hmi_help_pack_close();
    char path[k_name_limit + 1];
    if (!gvm_hmi_help_pack_path(path, sizeof path)) return ENAMETOOLONG;
    int error = 0;
    if (!plat_map_file(path, &g_pack.view, &error)) {
        gvm_hmi_help_pack_close();
        // A failed mapping that reports no error code becomes ENOENT, because 0 would tell the
        // caller the pack is open.
        return error != 0 ? error : ENOENT;
    }
    g_open = true;
    if (!check_header()) {
        gvm_hmi_help_pack_close();
        return GVM_HELP_NOT_A_PACK;
    }
    return 0;
}

// Ends the life of every pointer that gvm_hmi_help_get_image and gvm_hmi_help_get_text handed out.
// Resetting g_pack leaves an empty view, so a second close has no old mapping to release.
void gvm_hmi_help_pack_close() {
    plat_unmap_file(&g_pack.view);
    g_pack = {};
    g_open = false;
}

// A linear scan in table order, so the first of two pages with the same id wins. Only the low 16
// bits count: 65537 finds page 1.
int gvm_hmi_help_find_page(uint32_t page_id) {
    if (!g_open) return -1;
    const auto id = static_cast<uint16_t>(page_id);
    for (uint32_t i = 0; i < g_pack.page_count; ++i)
        if (u16_at(at(g_pack.page_table + uint64_t{i} * GVM_HELP_PAGE_SIZE + GVM_HELP_PAGE_ID)) == id)
            return static_cast<int>(i);
    return -1;
}

// Appends after the buttons already in the list, so a caller wanting the page alone sets
// list->count to 0 first. On a non-zero result the list, elements and info are untouched.
int gvm_hmi_help_load_page(uint32_t page_id, gvm_button_list* list, gvm_help_element* elements,
                           gvm_help_page_info* info) {
    if (!g_open || !list || !list->first || !elements || !info) return GVM_HELP_LOAD_NO_PACK;
    const int index = gvm_hmi_help_find_page(page_id);
    if (index < 0) return GVM_HELP_LOAD_NO_PAGE;
    const uint8_t* page = at(g_pack.page_table + uint64_t(index) * GVM_HELP_PAGE_SIZE);
    *info = {0, 0, -1};
    if (const int32_t bg = picture(u32_at(page + GVM_HELP_PAGE_BACKGROUND)); bg >= 0) {
        const uint8_t* img = at(g_pack.image_table + uint64_t(bg) * GVM_HELP_IMAGE_SIZE);
        *info = {u16_at(img + GVM_HELP_IMG_WIDTH), u16_at(img + GVM_HELP_IMG_HEIGHT), bg};
    }
    const uint32_t count = u16_at(page + GVM_HELP_PAGE_ELEMENT_COUNT);
    const uint64_t first = u32_at(page + GVM_HELP_PAGE_FIRST_ELEMENT);
    for (uint32_t i = 0; i < count; ++i) {
        const int n = list->count;
        // Running out of table or room ends the page early, still with result 0. With 100 elements
        // in the table, a page claiming 5 from number 98 gets 98 and 99.
        if (first + i >= g_pack.element_count || n >= GVM_HELP_MAX_ELEMENTS || n >= GVM_BUTTON_COUNT) break;
        ++list->count;
        // The same n indexes both arrays, which keeps element n paired with button n.
        gvm_button* b = &list->first[n];
        *b = {};
        elements[n] = {};
        read_element(at(g_pack.element_table + (first + i) * GVM_HELP_ELEMENT_SIZE), b, &elements[n]);
    }
    return 0;
}

// On null the width, height and length are left unwritten.
const uint8_t* gvm_hmi_help_get_image(int index, uint16_t* width, uint16_t* height, uint32_t* length) {
    if (!g_open || index < 0 || static_cast<uint32_t>(index) >= g_pack.image_count) return nullptr;
    const uint8_t* r = at(g_pack.image_table + uint64_t(index) * GVM_HELP_IMAGE_SIZE);
    // The stored offset counts from the image table: a table at 5000 and an offset of 920 put the
    // data at 5920, and 300 packed bytes then need a file of at least 6220.
    const uint64_t data = g_pack.image_table + u32_at(r + GVM_HELP_IMG_DATA_OFFSET);
    const uint32_t packed = u32_at(r + GVM_HELP_IMG_PACKED_SIZE);
    if (data + packed > g_pack.view.size) return nullptr;
    if (width) *width = u16_at(r + GVM_HELP_IMG_WIDTH);
    if (height) *height = u16_at(r + GVM_HELP_IMG_HEIGHT);
    if (length) *length = packed;
    return at(data);
}

// Returns raw bytes that need not contain a terminator; gvm_hmi_help_copy_text bounds the reading.
const uint8_t* gvm_hmi_help_get_text(uint32_t index) {
    if (!g_open || index >= g_pack.text_count) return nullptr;
    return at(g_pack.text_table + uint64_t{index} * GVM_HELP_TEXT_SIZE);
}

bool gvm_hmi_help_copy_text(uint32_t index, char16_t* out) {
    const uint8_t* entry = gvm_hmi_help_get_text(index);
    if (!out) return false;
    // Emptied before the entry is tested, so a missing text leaves an empty string rather than old
    // contents.
    out[0] = 0;
    if (!entry) return false;
    int n = 0;
    for (; n < GVM_HELP_TEXT_UNITS; ++n) {
        const char16_t c = u16_at(entry + 2 * n);
        if (c == 0) break;
        out[n] = c;
    }
    // After a full 511 units this writes out[511], the last of the 512 the caller must provide.
    out[n] = 0;
    return true;
}

int gvm_hmi_help_text_size_code(uint8_t size_byte) {
    return size_byte == GVM_HELP_SIZE_MEDIUM ? 2 : size_byte == GVM_HELP_SIZE_LARGE ? 3 : 1;
}

const char16_t* gvm_hmi_get_service_pack_label() {
    static char16_t label[24];
    label[0] = 0;
    const gvm_app_context* ctx = gvm_hmi_get_app_context();
    const uint32_t sp = ctx ? ctx->map_service_pack : 0;
    if (sp == 0) return label;
    char narrow[24];
    const int n = std::snprintf(narrow, sizeof narrow, "(SP%u)", sp);
    // The text is plain ASCII, so each char widens directly: service pack 2 gives the five units
    // "(SP2)" and the terminator at label[5]. The longest 32-bit number makes 14 characters, well
    // inside 24.
    for (int i = 0; i < n; ++i) label[i] = static_cast<char16_t>(narrow[i]);
    label[n > 0 ? n : 0] = 0;
    return label;
}
