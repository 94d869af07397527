/*
 * Writes an image index and image sets as little-endian byte images. Both reserve their fixed-size
 * records first, append the variable data behind them and fill in each offset once it is known.
 * Values are placed by offset and not through kept pointers, because the byte vector may move
 * whenever it grows. Index lists and texts are addressed from the start of their area, picture
 * data from the start of the file.
 */
#include "tools/mapbuild/lib/pictures/image_index_builder.h"

#include <zlib.h>

#include <cstdio>

#include "engine/mapdb/map_keys.h"
#include "tools/mapbuild/lib/out_bytes.h"

namespace {

// Picture number at 0, link flag at 4, key-picture count at 5, variant count at 6, list offsets at
// 8 and 12, linked record at 16.
constexpr size_t k_record = 20;
// Entry number at 0, text offset at 4, text length at 8, aux at 10; the rest stays zero.
constexpr size_t k_name_entry = 24;

// Appends at the end, so a caller notes bytes.size() before the call as the list's offset.
void put_key_list(mapbuild_out_bytes& w, const std::vector<mapbuild_key_picture>& list) {
    const size_t at = w.reserve(8 * list.size());
    for (size_t i = 0; i < list.size(); ++i) {
        w.u32(at + 8 * i, list[i].picture_id);
        w.u32(at + 8 * i + 4, list[i].key);
    }
}

}  // namespace

std::vector<uint8_t> mapbuild_image_index_bytes(const mapbuild_image_index& index,
                                                mapbuild_image_index_layout* layout) {
    mapbuild_image_index_layout local;
    mapbuild_image_index_layout& lay = layout ? *layout : local;
    lay = mapbuild_image_index_layout{};
    std::vector<uint8_t> bytes;
    mapbuild_out_bytes w{bytes};
    // 64 bytes of tag and ten header words of 4 bytes.
    w.reserve(104);
    const char tag[] = "BRENVORA PICTURE INDEX";
    for (size_t i = 0; i + 1 < sizeof tag; ++i) bytes[i] = static_cast<uint8_t>(tag[i]);

    lay.size_table = static_cast<uint32_t>(w.reserve(12 * index.sizes.size()));
    for (size_t i = 0; i < index.sizes.size(); ++i) {
        w.u32(lay.size_table + 12 * i, index.sizes[i].set_id);
        w.u32(lay.size_table + 12 * i + 4, index.sizes[i].width);
        w.u32(lay.size_table + 12 * i + 8, index.sizes[i].height);
    }
    lay.key_table = static_cast<uint32_t>(w.reserve(12 * index.keys.size()));
    // Only the first word of each 12-byte entry is written; the other two stay zero.
    for (size_t i = 0; i < index.keys.size(); ++i) w.u32(lay.key_table + 12 * i, index.keys[i]);

    if (!index.records.empty()) {
        // All records come before any list, so record n lies at 20 * n. With 6 records the first
        // list starts at offset 120; offset 0 can therefore mean no list.
        const size_t area = w.reserve(k_record * index.records.size());
        lay.picture_area = static_cast<uint32_t>(area);
        for (size_t n = 0; n < index.records.size(); ++n) {
            const mapbuild_picture_record& r = index.records[n];
            const size_t at = area + k_record * n;
            w.u32(at, r.picture_number);
            w.u8(at + 4, r.link_flag);
            w.u8(at + 5, static_cast<uint32_t>(r.key_picture_count >= 0 ? r.key_picture_count
                                                                        : static_cast<int32_t>(r.backgrounds.size())));
            // Only -1 takes the list's size here, while the key-picture count above does so for
            // any negative number.
            w.u16(at + 6, static_cast<uint32_t>(r.variant_count != -1 ? r.variant_count
                                                                      : static_cast<int32_t>(r.variants.size())));
            w.u32(at + 16, r.linked);
            uint32_t backgrounds = 0, variants = 0;
            if (!r.backgrounds.empty()) {
                backgrounds = static_cast<uint32_t>(bytes.size() - area);
                put_key_list(w, r.backgrounds);
            }
            if (!r.variants.empty()) {
                variants = static_cast<uint32_t>(bytes.size() - area);
                const size_t list = w.reserve(12 * r.variants.size());
                for (size_t v = 0; v < r.variants.size(); ++v) {
                    const mapbuild_arrow_variant& a = r.variants[v];
                    // Code 2, bits 0x02 and value 0x101 pack to 0x01010202.
                    w.u32(list + 12 * v, a.code | uint32_t{a.bits} << 8 | uint32_t{a.value} << 16);
                    w.u32(list + 12 * v + 4, a.name_id);
                    if (!a.arrows.empty()) {
                        w.u32(list + 12 * v + 8, static_cast<uint32_t>(bytes.size() - area));
                        put_key_list(w, a.arrows);
                    }
                }
            }
            w.u32(at + 8, backgrounds);
            w.u32(at + 12, variants);
            lay.background_lists.push_back(backgrounds);
            lay.variant_lists.push_back(variants);
        }
    }
    if (!index.names.empty()) {
        const size_t area = w.reserve(k_name_entry * index.names.size());
        lay.name_area = static_cast<uint32_t>(area);
        for (size_t n = 0; n < index.names.size(); ++n) {
            const mapbuild_picture_name& e = index.names[n];
            const size_t at = area + k_name_entry * n;
            w.u32(at, static_cast<uint32_t>(n));
            w.u16(at + 10, e.aux);
            uint32_t text = 0;
            if (!e.text.empty()) {
                text = static_cast<uint32_t>(w.wide(e.text) - area);
                w.u32(at + 4, text);
                // Length in bytes without the terminator: 5 units give 10, though 12 bytes are
                // written.
                w.u16(at + 8, static_cast<uint32_t>(2 * e.text.size()));
            }
            lay.name_texts.push_back(text);
        }
    }
    const uint32_t words[10] = {
        index.kept[0],
        index.kept[1],
        index.sizes.empty() ? 0u : lay.size_table,
        static_cast<uint32_t>(index.sizes.size()),
        lay.key_table,
        static_cast<uint32_t>(index.key_count >= 0 ? index.key_count : static_cast<int32_t>(index.keys.size())),
        lay.picture_area,
        index.kept[2],
        lay.name_area,
        index.kept[3]};
    // Written last, since the words hold offsets found along the way.
    for (size_t i = 0; i < 10; ++i) w.u32(64 + 4 * i, words[i]);
    return bytes;
}

// Only the key's low byte counts. The result depends on a byte's position, so data must be passed
// whole, from its first byte.
void mapbuild_scramble_picture(std::vector<uint8_t>& data, uint32_t key) {
    const auto k = static_cast<uint8_t>(key & 0xFF);
    for (size_t i = 0; i < data.size(); ++i) data[i] = gvm_image_scramble_byte(k, static_cast<uint32_t>(i), data[i]);
}

std::vector<uint8_t> mapbuild_image_set_bytes(const std::vector<mapbuild_picture>& pictures, uint32_t scramble_key) {
    std::vector<uint8_t> bytes;
    mapbuild_out_bytes w{bytes};
    // One 24-byte record more than there are pictures: with 2 pictures the data starts at 72.
    w.reserve(24 * (pictures.size() + 1));
    w.u32(0, static_cast<uint32_t>(pictures.size()));
    w.u32(16, scramble_key);
    for (size_t i = 0; i < pictures.size(); ++i) {
        const mapbuild_picture& p = pictures[i];
        std::vector<uint8_t> stored;
        if (p.storage == 0) {
            uLongf n = compressBound(static_cast<uLong>(p.data.size()));
            stored.resize(n);
            compress2(stored.data(), &n, p.data.data(), static_cast<uLong>(p.data.size()), Z_DEFAULT_COMPRESSION);
            // compress2 sets n to the length really used; the spare room must go, as stored.size()
            // is recorded below.
            stored.resize(n);
        } else {
            stored = p.data;
            if (scramble_key != 0) mapbuild_scramble_picture(stored, scramble_key);
        }
        const size_t at = 24 * (i + 1);
        w.u16(at, static_cast<uint16_t>(p.width));
        w.u16(at + 2, static_cast<uint16_t>(p.height));
        w.u32(at + 4, p.key_colour);
        // Taken before the append, while the end of the file is still where this picture's data
        // will start.
        w.u32(at + 8, static_cast<uint32_t>(bytes.size()));
        // Storage in the low byte, stored length in the upper 24 bits: storage 1 with 0x1234 bytes
        // gives 0x00123401. A length must stay below 2^24 to fit.
        w.u32(at + 12, p.storage | static_cast<uint32_t>(stored.size()) << 8);
        w.u32(at + 16, static_cast<uint32_t>(p.data.size()));
        w.u16(at + 20, static_cast<uint16_t>(p.aux1));
        w.u16(at + 22, static_cast<uint16_t>(p.aux2));
        w.append(stored);
    }
    return bytes;
}

// Set 1 gives "NAVIIMG01.BRV", set 3 as alternate "NAVIIMG03S.BRV". Even a ten-digit id fits the
// buffer.
std::string mapbuild_image_set_name(uint32_t set_id, bool alternate) {
    char name[24];
    std::snprintf(name, sizeof name, alternate ? "NAVIIMG%02uS.BRV" : "NAVIIMG%02u.BRV", set_id);
    return name;
}
