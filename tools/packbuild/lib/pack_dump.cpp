/*
 * Loads one skin through the toolkit and writes what it finds as PNG files. dump_pack checks the
 * path, works out the display size from the folder name and does the rest inside the callback of
 * with_skin, while the skin is loaded. There it fills the layout cache, builds the image tables,
 * writes one file per record image and then one sheet per table. The toolkit's state is global, so
 * the table builders must run before write_tables reads their results.
 */
#include "tools/packbuild/lib/pack_dump.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <vector>

#include <unistd.h>

#include "engine/base/records/app_records.h"
#include "hmi/toolkit/app_context.h"
#include "hmi/toolkit/packs/bitmap_drawing.h"
#include "hmi/toolkit/packs/resource_pack.h"
#include "hmi/toolkit/packs/skin_tables.h"
#include "hmi/toolkit/toolkit.h"
#include "platform/platform.h"
#include "tools/packbuild/lib/png_io.h"
#include "tools/packbuild/lib/skin_host.h"

namespace packbuild {
namespace {

struct cell {
    uint32_t handle = 0;
    int width = 0, height = 0;
};

// Tells gvm_hmi_layout_bitmap_of where to look, worked out for each handle: layout bitmaps are
// read from memory, all others from the pack.
int kind_of(uint32_t handle) { return gvm_hmi_is_layout_bitmap(handle) ? GVM_SOURCE_MEMORY : GVM_SOURCE_PACK; }

// The record also holds plain values, and dump_pack tries every 8-byte step, so this sorts out
// entries that cannot be an image, such as one with handle 0 or a width of 5000.
bool plausible(const gvm_skin_image& i) {
    return i.handle != 0 && i.width > 0 && i.height > 0 && i.width <= 4096 && i.height <= 4096;
}

// False with error untouched means the pixels could not be read; a failed PNG write is to be told
// apart by its message. dump_pack relies on this difference.
bool write_image(const std::string& path, const cell& c, std::string* error) {
    const uint8_t* px = gvm_hmi_layout_bitmap_of(c.handle, c.width, c.height, kind_of(c.handle), 1);
    if (!px) return false;
    return write_png(path, rgba_from_layout(px, c.width, c.height), error);
}

// The cells side by side, `columns` to a row, each in a box of the largest
// cell's size plus a 2-pixel gap; an entry that cannot be read stays empty.
bool write_sheet(const std::string& path, const std::vector<cell>& cells, int columns, std::string* error) {
    // Starting at 1 keeps the sheet from having no size when there are no cells or only empty
    // ones.
    int cw = 1, ch = 1;
    for (const cell& c : cells) cw = std::max(cw, c.width), ch = std::max(ch, c.height);
    cw += 2, ch += 2;
    // Rounds up: 13 cells in 12 columns need (13 + 11) / 12 = 2 rows. No cells give 0, raised to 1
    // below.
    const int rows = (static_cast<int>(cells.size()) + columns - 1) / columns;
    rgba_image sheet{columns * cw, std::max(rows, 1) * ch, {}};
    sheet.pixels.assign(static_cast<size_t>(sheet.width) * sheet.height * 4, 0);
    for (size_t i = 0; i < cells.size(); ++i) {
        const cell& c = cells[i];
        if (c.handle == 0 || c.width < 1 || c.height < 1) continue;
        const uint8_t* px = gvm_hmi_layout_bitmap_of(c.handle, c.width, c.height, kind_of(c.handle), 1);
        if (!px) continue;
        const rgba_image one = rgba_from_layout(px, c.width, c.height);
        // With a largest cell of 40x30 the boxes are 42x32, so cell 13 of a 12-column sheet starts
        // at x 43, y 33. The added 1 leaves a pixel of the gap on the left and top.
        const int x0 = static_cast<int>(i) % columns * cw + 1, y0 = static_cast<int>(i) / columns * ch + 1;
        for (int y = 0; y < c.height; ++y)
            std::copy_n(one.pixels.data() + static_cast<size_t>(y) * c.width * 4, static_cast<size_t>(c.width) * 4,
                        sheet.pixels.data() + (static_cast<size_t>(y0 + y) * sheet.width + x0) * 4);
    }
    return write_png(path, sheet, error);
}

// Joins a handle from a table with the size of the record image at size_offset; the handle's own
// size is not looked up.
cell skin_cell(uint32_t handle, int size_offset) {
    const gvm_skin_image s = gvm_hmi_skin_image(size_offset);
    return {handle, s.width, s.height};
}

// Table entries keep only handles: each takes the size of the image its
// series starts at, as the drawing code does.
bool write_tables(const std::string& out, std::string* error) {
    const gvm_skin_tables& t = gvm_hmi_skin_tables();
    std::vector<cell> arrows, directions, compass, scale, shields, icons, sounds, strips[2];
    for (uint32_t h : t.car_arrow) arrows.push_back(skin_cell(h, GVM_CAR_ARROW_SIZE_IMAGE));
    for (uint32_t h : t.direction) directions.push_back(skin_cell(h, GVM_DIRECTION_FIRST));
    for (const gvm_image_triple& s : t.compass)
        for (uint32_t h : s) compass.push_back(skin_cell(h, GVM_COMPASS_FIRST));
    for (int l = 0; l < GVM_SCALE_IMAGE_LEVELS; ++l)
        for (uint32_t h : t.scale[static_cast<size_t>(l)]) scale.push_back(skin_cell(h, GVM_SCALE_FIRST[l]));
    // Shield digits carry their own size, so they need no record image to take it from.
    for (const auto& table : t.shield)
        for (const gvm_shield_digit& d : table) shields.push_back({d.handle, d.width, d.height});
    for (uint32_t h : t.user_point_icon) icons.push_back(skin_cell(h, GVM_USER_POINT_ICON_FIRST));
    for (const gvm_user_point_sound& s : t.user_point_sound) {
        // The two images of a sound are pushed one after the other, and the sheet has two columns,
        // so each row shows one sound.
        sounds.push_back(skin_cell(s.image1, GVM_LIST_ROW_IMAGES[0]));
        sounds.push_back(skin_cell(s.image2, GVM_LIST_ROW_IMAGES[1]));
    }
    // The toolkit counts strips from 1, the array from 0.
    for (int s = 0; s < 2; ++s) {
        const gvm_skin_image size = gvm_hmi_strip_icon_size(s + 1);
        for (int i = 0; i < GVM_STRIP_ICONS; ++i)
            strips[s].push_back({gvm_hmi_strip_icon(s + 1, i), size.width, size.height});
    }
    const gvm_skin_image pic = gvm_hmi_pack_picture();
    struct sheet {
        const char* name;
        const std::vector<cell>& cells;
        int columns;
    };
    // A list of one cell lets the picture go through write_sheet like the tables; without a handle
    // the sheet is still written, but blank.
    const std::vector<cell> picture = {{pic.handle, pic.width, pic.height}};
    for (const sheet& s :
         {sheet{"table_car_arrow", arrows, 18}, sheet{"table_direction", directions, 12},
          sheet{"table_compass", compass, 9}, sheet{"table_scale", scale, 3}, sheet{"table_shield_digits", shields, 10},
          sheet{"table_user_point_icons", icons, 12}, sheet{"table_user_point_sounds", sounds, 2},
          sheet{"strip_1", strips[0], 19}, sheet{"strip_2", strips[1], 19}, sheet{"pack_picture", picture, 1}})
        if (!write_sheet(out + "/" + s.name + ".png", s.cells, s.columns, error)) return false;
    return true;
}

// "RES_800x480_H" gives w 800 and h 480. Sides outside 1 to 4096 are refused.
bool folder_size(const std::filesystem::path& folder, int* w, int* h) {
    return std::sscanf(folder.filename().string().c_str(), "RES_%dx%d_H", w, h) == 2 && *w > 0 && *h > 0 &&
           *w <= 4096 && *h <= 4096;
}

}  // namespace

bool dump_pack(const std::string& pack_path, int skin, int kind, const std::string& out, dump_result* result,
               std::string* error) {
    namespace fs = std::filesystem;
    // Made absolute so that a bare file name still has a folder to take the size from, and that
    // folder a parent to serve as the kit root.
    const fs::path pack = fs::absolute(pack_path), folder = pack.parent_path();
    int w = 0, h = 0;
    if (!folder_size(folder, &w, &h)) {
        *error = "the pack must lie in a resolution folder RES_<w>x<h>_H";
        return false;
    }
    // The loader gets only the kit root and the display size, not this path, so a file under
    // another name would not be the one loaded.
    if (pack.filename() != GVM_PACK_FILE_NAME) {
        *error = std::string("the pack must be named ") + GVM_PACK_FILE_NAME;
        return false;
    }
    // Folder names carry the landscape size; portrait turns 800x480 into 480x800.
    if (kind == static_cast<int>(GVM_SKIN_KIND_PORTRAIT)) std::swap(w, h);
    std::error_code ec;
    fs::create_directories(out, ec);
    return with_skin(folder.parent_path().string(), w, h, skin, kind, "gvm-packdump", error, [&](int load) {
        // A skin that does not load still makes the callback return true, so callers have to look
        // at result->load as well.
        result->load = load;
        bool ok = true;
        if (result->load == GVM_SKIN_LOADED) {
            result->cache_bytes = gvm_hmi_layout_cache_fill();
            result->from_cache_file = gvm_hmi_skin_from_cache_file();
            gvm_hmi_build_car_arrow_table();
            gvm_hmi_build_shield_digit_tables();
            gvm_hmi_build_user_point_icon_table();
            gvm_hmi_build_user_point_sound_table();
            // An image entry takes 8 bytes, and the bound keeps the last one wholly inside the
            // record.
            for (int at = 0; ok && at + 8 <= static_cast<int>(GVM_SKIN_RECORD_SIZE); at += 8) {
                const gvm_skin_image i = gvm_hmi_skin_image(at);
                if (!plausible(i)) continue;
                // An image whose pixels cannot be read is passed over and not counted, while a
                // message in error ends the dump. This needs error to be empty at the start.
                if (write_image(out + "/" + std::to_string(at) + ".png", {i.handle, i.width, i.height}, error))
                    ++result->images;
                else
                    ok = error->empty();
            }
            ok = ok && write_tables(out, error);
        }
        return ok;
    });
}

}  // namespace packbuild
