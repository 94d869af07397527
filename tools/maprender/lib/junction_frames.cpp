/*
 * Collects the junctions that have pictures around the map's default position, then for each image
 * set that opens loads the background and arrow of their keys by day and by night, merges them
 * into one RGB565 frame and writes it as PNG. The junction list belongs to the map and not to an
 * image set, so it is searched for once and used for both sizes. One decoder and one load buffer
 * serve all pictures, which is why the background is copied out before the arrow is loaded over
 * it. A set, key or background that fails is logged and passed over; a PNG that cannot be written
 * ends the run.
 */
#include "tools/maprender/lib/junction_frames.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

#include "engine/base/raster/canvas.h"
#include "engine/mapdb/blocks/block_layer.h"
#include "engine/mapdb/dataset/map_dataset.h"
#include "engine/mapdb/dataset/parcel_grid.h"
#include "engine/render/junction/image_sets.h"
#include "engine/render/junction/junction_pictures.h"
#include "hmi/toolkit/jpeg/jpeg_decoder.h"
#include "platform/platform.h"
#include "tools/maprender/lib/maprender.h"
#include "tools/text_utf8.h"

namespace {

// The size selects the image set and is also the frame size its pictures are written in; the name
// starts the file names and log lines.
struct picture_set {
    int32_t width, height;
    const char* name;
};
constexpr picture_set k_sets[] = {{800, 480, "800x480"}, {480, 272, "480x272"}};
constexpr int32_t k_key_capacity = 64;

double ms_since(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t).count();
}

std::string utf8(const char16_t* t) { return gvm_tool_utf8(t); }

// The picture as RGB565 rows of the set's width: drawn pictures as they are,
// photographs decoded.
bool to_pixels(const gvm_md_image_descriptor& d, const picture_set& s, gvm_jpeg_decoder& jpeg,
               std::vector<uint16_t>* px) {
    // Starts all black, so a photograph smaller than the set leaves black to its right and below.
    px->assign(static_cast<size_t>(s.width) * static_cast<size_t>(s.height), 0);
    if (d.storage == GVM_IMG_STORED_JPEG) {
        // Parsing comes first because it yields the dimensions that the row buffer is sized from.
        if (!gvm_jpeg_parse(jpeg, {d.buffer, d.unpacked_size}, d.unpacked_size)) return false;
        const gvm_jpeg_image& im = jpeg.image;
        // The decoder's rows have the rounded width, not the visible one. The copy below therefore
        // steps by rounded_width in the source but stops at the image's real width and height,
        // which leaves the padding out.
        std::vector<uint16_t> rows(static_cast<size_t>(im.rounded_width) * static_cast<size_t>(im.rounded_height));
        gvm_jpeg_decode_scan(jpeg, {rows.data(), rows.size() * 2, 0});
        for (int y = 0; y < s.height && y < im.height; ++y)
            for (int x = 0; x < s.width && x < im.width; ++x)
                (*px)[static_cast<size_t>(y) * static_cast<size_t>(s.width) + static_cast<size_t>(x)] =
                    rows[static_cast<size_t>(y) * static_cast<size_t>(im.rounded_width) + static_cast<size_t>(x)];
        return true;
    }
    // A drawn picture has to match the set exactly, for 800x480 that is 768000 bytes; the loop
    // below relies on this to stay within the buffer's contents.
    if (d.width != s.width || d.height != s.height || d.unpacked_size != px->size() * 2) return false;
    // Pixels are stored low byte first: bytes 0x1F 0xF8 give 0xF81F. Building them from bytes
    // works whatever the buffer's alignment or the host's byte order.
    for (size_t i = 0; i < px->size(); ++i)
        (*px)[i] = static_cast<uint16_t>(d.buffer[2 * i] | d.buffer[2 * i + 1] << 8);
    return true;
}

// A junction is named by its parcel and its number within that parcel's picture table, counted
// from 1.
struct junction_ref {
    uint32_t parcel;
    int32_t junction;
};

// Parcels of levels 1 and 2 around the data set's default position whose
// junction picture table opens, and their junctions with keys.
std::vector<junction_ref> find_junctions() {
    int32_t cx = 0, cy = 0;
    gvm_mdb_default_position(&cx, &cy);
    std::vector<junction_ref> out;
    std::vector<uint32_t> seen;
    constexpr int32_t k_reach = 1800000;  // half a degree each way
    for (int32_t level : {1, 2}) {
        int32_t w = 0, h = 0;
        // The grid is sampled in steps of one cell, so neighbouring samples fall into neighbouring
        // cells of this level.
        gvm_mdb_grid_cell_size(level, &w, &h);
        for (int32_t y = cy - k_reach; y <= cy + k_reach; y += h)
            for (int32_t x = cx - k_reach; x <= cx + k_reach; x += w) {
                const auto id = static_cast<uint32_t>(gvm_mdb_grid_parcel_id(level, x, y));
                if (std::find(seen.begin(), seen.end(), id) != seen.end()) continue;
                // Noted before the open, so a parcel that has no picture table is not tried a
                // second time.
                seen.push_back(id);
                gvm_mdb_block b{};
                // A failed open leaves nothing to close, so the loop can move on directly.
                if (gvm_mdb_open_block(id, GVM_BLOCK_PICTURES, &b) != 0) continue;
                // A level-1 parcel of an unsplit cell answers with its
                // level-2 cell's table: that one is listed under its own id.
                const int32_t count = b.parcel_id == id ? b.picture_count : 0;
                // The count has been copied out by now; the key listing below works from the
                // parcel id and does not need this block.
                gvm_mdb_close_block(&b);
                for (int32_t j = 1; j <= count; ++j) {
                    // n goes in as the room in keys and comes back as the number found, so it has
                    // to be set again for each junction.
                    int32_t n = k_key_capacity;
                    uint32_t keys[k_key_capacity];
                    if (gvm_md_list_junction_picture_keys(id, j, &n, keys) == 0 && n > 0) out.push_back({id, j});
                }
            }
    }
    return out;
}

}  // namespace

int32_t maprender_junction_pictures(const std::string& kit, const std::string& out, std::string* log,
                                    std::string* error) {
    return maprender_with_kit(
        kit, out,
        [&](maprender_host&) -> int32_t {
            auto jpeg = std::make_unique<gvm_jpeg_decoder>();
            gvm_jpeg_init(*jpeg);
            // Large enough for either kind of content: the JPEG input size or the biggest drawn
            // picture, 800 * 480 * 2 = 768000 bytes, whichever is greater.
            std::vector<uint8_t> buffer(GVM_JPEG_INPUT_SIZE > 800 * 480 * 2 ? GVM_JPEG_INPUT_SIZE : 800 * 480 * 2);
            // Listing a junction's keys needs an open image set.
            std::vector<junction_ref> junctions;
            // The second set is opened here only if the first one did not open or gave no
            // junctions.
            for (const picture_set& s : k_sets)
                if (junctions.empty() && gvm_md_open_image_file(s.width, s.height) == 0) junctions = find_junctions();
            int32_t frames = 0;
            for (const picture_set& s : k_sets) {
                // Opened again although the search may have opened it, because the loads below
                // have to come from the set whose size the frame uses.
                if (const uint32_t r = gvm_md_open_image_file(s.width, s.height); r != 0) {
                    *log += std::string("set ") + s.name + ": no image set (" + std::to_string(r) + ")\n";
                    continue;
                }
                for (const junction_ref& j : junctions) {
                    int32_t n = k_key_capacity;
                    uint32_t keys[k_key_capacity];
                    gvm_md_list_junction_picture_keys(j.parcel, j.junction, &n, keys);
                    for (int32_t k = 0; k < n; ++k) {
                        char line[512];
                        gvm_md_junction_picture rec{};
                        auto t0 = std::chrono::steady_clock::now();
                        // Resolved once per key; the record then serves both modes and both
                        // layers, so its time is repeated in the day and the night line.
                        const uint32_t rr = gvm_md_get_junction_picture(j.parcel, j.junction, keys[k], &rec);
                        const double resolve_ms = ms_since(t0);
                        if (rr != 0) {
                            std::snprintf(line, sizeof line, "%s parcel %u node %d key %u: not resolved (%u)\n", s.name,
                                          j.parcel, j.junction, keys[k], rr);
                            *log += line;
                            continue;
                        }
                        for (int32_t mode : {0, 1}) {
                            // A fresh descriptor for each mode, since loading fills in its size,
                            // storage and key colour.
                            gvm_md_image_descriptor d{};
                            d.buffer = buffer.data();
                            d.buffer_size = static_cast<int32_t>(buffer.size());
                            t0 = std::chrono::steady_clock::now();
                            const uint32_t rb = gvm_md_load_junction_image(&rec, mode, GVM_MD_JP_BACKGROUND, &d);
                            const double bg_ms = ms_since(t0);
                            std::vector<uint16_t> frame;
                            // The pixels are converted only after a successful load. A logged
                            // background value of 0 therefore means that the picture loaded but
                            // did not fit the set or could not be parsed.
                            if (rb != 0 || !to_pixels(d, s, *jpeg, &frame)) {
                                std::snprintf(line, sizeof line, "%s parcel %u node %d key %u: background %u\n", s.name,
                                              j.parcel, j.junction, keys[k], rb);
                                *log += line;
                                continue;
                            }
                            // Has to be read now: the arrow is loaded into the same descriptor and
                            // replaces the storage kind.
                            const bool photo = d.storage == GVM_IMG_STORED_JPEG;
                            t0 = std::chrono::steady_clock::now();
                            const uint32_t ra = gvm_md_load_junction_image(&rec, mode, GVM_MD_JP_ARROW, &d);
                            const double arrow_ms = ms_since(t0);
                            // The arrow is optional. If it fails to load or differs in size, the
                            // plain background is still written, and the result of the load stands
                            // in brackets in the log line.
                            if (ra == 0 && d.width == s.width && d.height == s.height &&
                                d.unpacked_size == frame.size() * 2) {
                                // The key colour is brought into RGB565 first, so that it can be
                                // compared with the arrow's pixels directly; pixels equal to it
                                // let the background show.
                                const uint16_t key = gvm_gdi_colour_to_rgb565(d.key_colour);
                                for (size_t i = 0; i < frame.size(); ++i) {
                                    const auto p = static_cast<uint16_t>(d.buffer[2 * i] | d.buffer[2 * i + 1] << 8);
                                    if (p != key) frame[i] = p;
                                }
                            }
                            char name[128];
                            // Parcel 1234, junction 7, key 3 by day in the larger set gives
                            // 800x480_1234_7_3_day.png.
                            std::snprintf(name, sizeof name, "%s_%u_%d_%u_%s.png", s.name, j.parcel, j.junction,
                                          keys[k], mode ? "night" : "day");
                            if (!plat_write_png_rgb565((out + "/" + name).c_str(), frame.data(), s.width, s.height,
                                                       static_cast<size_t>(s.width) * 2)) {
                                *error = "cannot write " + out + "/" + name;
                                return -1;
                            }
                            ++frames;
                            std::snprintf(line, sizeof line,
                                          "%s parcel %u node %d key %u record %u picture %u %s%s: resolve %.3f ms, "
                                          "background %.3f ms, arrow %.3f ms (%u)  %s\n",
                                          s.name, j.parcel, j.junction, keys[k], rec.record_index, rec.picture_number,
                                          mode ? "night" : "day", photo ? " photo" : "", resolve_ms, bg_ms, arrow_ms,
                                          ra, utf8(rec.name).c_str());
                            *log += line;
                        }
                    }
                }
            }
            *log += std::to_string(junctions.size()) + " junctions, " + std::to_string(frames) + " frames\n";
            // One written frame is enough for success; the failures along the way are in the log.
            if (frames > 0) return 0;
            // An empty text means the index reported no problem, so the message then blames the
            // kit's contents instead.
            const std::string problem = gvm_md_image_index_problem();
            *error = problem.empty() ? "no junction pictures in the kit"
                                     : "no junction pictures: the image index " + problem;
            return -1;
        },
        log, error);
}
