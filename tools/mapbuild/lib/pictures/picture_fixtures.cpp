/*
 * Makes test data for junction pictures. The fixture's parts (pictures, index, junctions) are
 * filled in first, and the refresh step then serialises them into the model, so a test can change
 * a part and refresh again. A separate function makes a JPEG of a chosen byte size by padding it
 * with comment segments.
 */
#include "tools/mapbuild/lib/pictures/picture_fixtures.h"

#include <algorithm>

#include "engine/mapdb/dataset/parcel_grid.h"
#include "tools/jpeg2png/lib/jpeg_oracle.h"

namespace {

mapbuild_picture pattern(uint32_t id, int16_t w, int16_t h, uint8_t storage) {
    mapbuild_picture p;
    p.width = w;
    p.height = h;
    p.key_colour = 0x00FF00FFu;
    p.storage = storage;
    p.data.resize(static_cast<size_t>(w) * static_cast<size_t>(h) * 2);
    // The bytes wrap at 256 and depend on the id, so a mixed-up picture shows in its data: id 2
    // starts 58, 65, 72.
    for (size_t i = 0; i < p.data.size(); ++i) p.data[i] = static_cast<uint8_t>(i * 7 + id * 29);
    p.aux1 = static_cast<int16_t>(id);
    p.aux2 = static_cast<int16_t>(id * 3);
    return p;
}

mapbuild_arrow_variant variant(uint8_t code, uint8_t bits, uint16_t value, uint32_t name, uint32_t day,
                               uint32_t night) {
    // Each picture number is paired with its display mode, 0 for day and 1 for night; record pairs
    // its backgrounds the same way. The records below use number 0 for a missing picture.
    return {code, bits, value, name, {{day, 0}, {night, 1}}};
}

mapbuild_picture_record record(uint32_t number, uint8_t link, uint32_t day, uint32_t night,
                               std::vector<mapbuild_arrow_variant> variants, uint32_t linked) {
    mapbuild_picture_record r;
    r.picture_number = number;
    r.link_flag = link;
    r.backgrounds = {{day, 0}, {night, 1}};
    r.variants = std::move(variants);
    r.linked = linked;
    return r;
}

}  // namespace

mapbuild_picture_fixture mapbuild_make_picture_fixture(bool alternate) {
    mapbuild_picture_fixture f;
    f.model = mapbuild_demo_model();
    // The parcel comes from the model's default position, so the model has to be made first.
    f.parcel = static_cast<uint32_t>(gvm_mdb_grid_parcel_id(2, f.model.default_x, f.model.default_y));
    // Pictures 1-14 drawn (zlib), 15 a stored one.
    for (uint32_t id = 1; id <= 14; ++id) f.pictures.push_back(pattern(id, 24, 16, 0));
    f.pictures.push_back(pattern(15, 20, 10, 1));
    f.index.sizes = {{1, 800, 480}};
    f.index.keys = {0, 1};
    f.index.kept = {11, 12, 17, 19};
    // Names: 1 "甲路@A1" (aux 5), 2 the exit's sign, 3 the linked variant's.
    f.index.names = {{}, {u"甲路@A1", 5}, {u"乙路@出口*丙路@B2", 6}, {u"丁路@C3", 7}, {u"", 8}};
    const auto ahead = [](uint32_t name) { return variant(1, 0x01, 0, name, 3, 4); };
    // A record's position in this list is the number that the junctions and the linked field refer
    // to, so new records belong at the end.
    f.index.records = {
        record(77, 0, 0, 0, {}, 0),                                                 // 0: the default value
        record(1001, 0, 1, 2, {ahead(1), variant(2, 0x42, 0, 2, 5, 6)}, 5),         // 1
        record(1002, 1, 0, 2, {ahead(1), variant(2, 0x0A, 0x1234, 3, 5, 6)}, 3),    // 2: day missing
        record(1003, 0, 7, 8, {ahead(1), variant(2, 0x03, 0x0077, 4, 5, 6)}, 3),    // 3
        record(1004, 0, 1, 2, {ahead(1), variant(2, 0x02, 0x0001, 2, 0, 6)}, 4),    // 4: day arrow missing
        record(1005, 0, 9, 10, {ahead(1), variant(2, 0x05, 0x0055, 2, 5, 6)}, 5),   // 5: alternate of 1
        record(1006, 1, 11, 12, {ahead(1), variant(2, 0x06, 0x0066, 2, 5, 6)}, 7),  // 6
        record(1007, 0, 13, 0, {ahead(1)}, 7),                                      // 7: night missing
    };
    const auto entry = [](uint32_t key, int32_t code, std::u16string name, uint32_t id) {
        // The name offset keeps its default of -1, so the table builder works out the real one.
        return mapbuild_picture_entry{key, code, std::move(name), id};
    };
    mapbuild_picture_junction j1{1, 1, 3, {entry(101, 1, u"甲路@A1", 1), entry(102, 2, u"", 0), entry(103, 7, u"", 0)}};
    mapbuild_picture_junction j2{2, 1, 17, {}};
    for (uint32_t k = 201; k <= 217; ++k) j2.entries.push_back(entry(k, 1, u"", 0));
    mapbuild_picture_junction j3{3, 2, 2, {entry(301, 2, u"", 0), entry(302, 1, u"戊路@D4", 1)}};
    mapbuild_picture_junction j4{4, 4, 2, {entry(401, 2, u"", 0)}};
    mapbuild_picture_junction j6{6, 6, 4, {entry(601, 1, u"", 0), entry(602, 2, u"", 0)}};
    // Node 5 is left out on purpose of the list, so the table holds an empty record between two
    // used ones.
    f.junctions = {j1, j2, j3, j4, j6};
    mapbuild_refresh_picture_fixture(f, alternate);
    return f;
}

void mapbuild_refresh_picture_fixture(mapbuild_picture_fixture& f, bool alternate) {
    // Clearing first matters when a test changes the parcel or switches to the alternate set: the
    // old table or the file under the other name would otherwise stay in the model. It drops every
    // parcel of this class, not just the fixture's.
    f.model.classes[4].parcels.clear();
    f.model.classes[4].parcels[f.parcel] = {mapbuild_junction_table(f.parcel, f.junctions)};
    f.model.image_index = mapbuild_image_index_bytes(f.index, &f.layout);
    f.model.image_files.clear();
    f.model.image_files[mapbuild_image_set_name(1, alternate)] = mapbuild_image_set_bytes(f.pictures, f.scramble_key);
}

mapbuild_picture mapbuild_sized_photo(int16_t width, int16_t height, size_t bytes, uint32_t seed) {
    mapbuild_picture p;
    p.width = width;
    p.height = height;
    p.key_colour = 0xFFFFFFFFu;
    p.storage = 1;
    // This and a failed encoding return a picture with its sizes set but empty data.
    if (width < 1 || height < 1) return p;
    gvm_rgb_picture rgb{width, height, std::vector<uint8_t>(static_cast<size_t>(width) * height * 3)};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* px = &rgb.rgb[(static_cast<size_t>(y) * width + x) * 3];
            const bool sky = y < height * 2 / 5;
            // The shade runs from 0 to 31, so the largest channel value is 220 + 15 = 235 and none
            // wraps.
            const int shade = static_cast<int>((static_cast<uint32_t>(x * 7 + y * 3) + seed * 37) % 32);
            px[0] = static_cast<uint8_t>(sky ? 110 + shade : 100 + shade);
            px[1] = static_cast<uint8_t>(sky ? 170 + shade : 100 + shade);
            px[2] = static_cast<uint8_t>(sky ? 220 + shade / 2 : 105 + shade);
        }
    std::vector<uint8_t> jpeg = gvm_jpeg_encode(rgb, gvm_jpeg_encode_options{});
    if (jpeg.size() < 2) return p;
    // Comment segments after the JFIF segment (readers want it first):
    // FF FE, a 16-bit length counting itself, the text; at most 65537
    // bytes each.
    std::vector<uint8_t> comments;
    size_t left = bytes > jpeg.size() ? bytes - jpeg.size() : 0;
    // A segment takes at least 4 bytes, two for the marker and two for the length, so a smaller
    // shortfall can't be filled and gets no padding.
    if (left < 4) left = 0;
    while (left > 0) {
        size_t segment = std::min<size_t>(left, 65537);
        // A rest of 1 to 3 bytes couldn't form a segment, so this one gives up 4. With 65539 left,
        // the segment shrinks from 65537 to 65533 and leaves 6 for the next.
        if (left - segment > 0 && left - segment < 4) segment -= 4;
        // The length leaves out the marker, so the largest segment stores 65535, the most that 16
        // bits hold.
        const size_t length = segment - 2;
        comments.push_back(0xFF);
        comments.push_back(0xFE);
        comments.push_back(static_cast<uint8_t>(length >> 8));
        comments.push_back(static_cast<uint8_t>(length & 0xFF));
        for (size_t i = 0; i < segment - 4; ++i) comments.push_back(static_cast<uint8_t>("photograph "[i % 11]));
        left -= segment;
    }
    // Byte 2 is just after the start marker. If an APP0 segment follows, its length field at byte
    // 4 counts itself, so the segment ends at 4 + length: a length of 16 puts the comments at byte
    // 20. The minimum keeps a longer stated length within the data.
    size_t at = 2;
    if (jpeg.size() > 6 && jpeg[2] == 0xFF && jpeg[3] == 0xE0)
        at = std::min(jpeg.size(), 4 + ((size_t{jpeg[4]} << 8) | jpeg[5]));
    p.data.assign(jpeg.begin(), jpeg.begin() + static_cast<std::ptrdiff_t>(at));
    p.data.insert(p.data.end(), comments.begin(), comments.end());
    p.data.insert(p.data.end(), jpeg.begin() + static_cast<std::ptrdiff_t>(at), jpeg.end());
    return p;
}
