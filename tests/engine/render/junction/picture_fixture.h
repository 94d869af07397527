#pragma once
// Small data sets with an image index and image sets, written by the map
// builder: the tests of the image sets and the junction pictures open them.
#include <map>
#include <string>
#include <vector>

#include "engine/mapdb/mdb_state.h"
#include "tests/engine/mapdb/mapdb_fixture.h"
#include "tools/mapbuild/lib/pictures/image_index_builder.h"

namespace picture_test {

// A picture of w x h RGB565 pixels in a pattern of its seed.
inline mapbuild_picture rgb565_picture(int16_t w, int16_t h, uint32_t seed, uint32_t key_colour = 0x00FF00FFu) {
    mapbuild_picture p;
    p.width = w;
    p.height = h;
    p.key_colour = key_colour;
    p.data.resize(static_cast<size_t>(w) * static_cast<size_t>(h) * 2);
    for (size_t i = 0; i < p.data.size(); ++i) p.data[i] = static_cast<uint8_t>((i / 7 + seed * 13) % 256);
    p.aux1 = static_cast<int16_t>(seed);
    p.aux2 = static_cast<int16_t>(-static_cast<int32_t>(seed));
    return p;
}

// Bytes that stand for a photograph (stored, storage byte 1).
inline mapbuild_picture stored_picture(size_t n, uint32_t seed) {
    mapbuild_picture p;
    p.width = 64;
    p.height = 48;
    p.storage = 1;
    p.data.resize(n);
    for (size_t i = 0; i < n; ++i) p.data[i] = static_cast<uint8_t>(i * 31 + seed);
    return p;
}

// The demo model with an image index and image sets (name -> pictures,
// scramble key).
struct image_sets {
    mapbuild_image_index index;
    std::map<std::string, std::pair<std::vector<mapbuild_picture>, uint32_t>> sets;
};

inline mapbuild_model model_with(const image_sets& s) {
    mapbuild_model m = mapbuild_demo_model();
    m.image_index = mapbuild_image_index_bytes(s.index);
    for (const auto& [name, set] : s.sets) m.image_files[name] = mapbuild_image_set_bytes(set.first, set.second);
    return m;
}

inline const gvm_mdb_image_state& image_state() { return gvm_mdb_current_state()->image; }

}  // namespace picture_test
