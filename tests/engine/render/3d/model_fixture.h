#pragma once
// Map data sets with 3D model data written by the map builder: the demo
// model's map files plus "NAVI3D.BRV" and "NAVI3DML" from a model set, opened
// with a map-data buffer large enough for the city's landmark, and small
// models for fixtures (boxes with textures of each format).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/mapdb/dataset/map_dataset.h"
#include "engine/render/3d/model_data.h"
#include "tests/engine/mapdb/mapdb_fixture.h"
#include "tools/mapbuild/lib/demo/demo_city.h"
#include "tools/mapbuild/lib/models/city_models.h"
#include "tools/mapbuild/lib/models/model_files.h"

namespace model_test {

struct model_set {
    mapdb_test::map_set map;
    explicit model_set(const std::string& name, const mapbuild_model_files& files, size_t buffer_mib = 8) : map(name) {
        std::string error;
        EXPECT_EQ(mapbuild_write_model_files(files, map.folder, map.model.scramble_mode, &error), 0) << error;
        map.buffer.assign((gvm_mdb_fixed_size() + (buffer_mib << 20)) / 8, 0);
    }
    // Opens the map data set and the model data (selectors 0, 0).
    void open() {
        ASSERT_EQ(map.open(), 0);
        ASSERT_EQ(gvm_3d_open_model_file(0, 0), 0u);
    }
};

// A box of w x d x h metres: four walls in slot `wall_slot` (one group
// each), a roof in `roof_slot`.
inline mapbuild_mesh3d box_mesh(double w, double d, double h, int16_t wall_slot = 0, int16_t roof_slot = -1) {
    mapbuild_mesh3d m;
    const double x[4] = {-w / 2, w / 2, w / 2, -w / 2}, y[4] = {-d / 2, -d / 2, d / 2, d / 2};
    const auto vx = [](double a, double b, double c, double s, double t) {
        return mapbuild_vertex3d{float(a), float(b), float(c), float(s), float(t)};
    };
    for (int i = 0; i < 4; ++i) {
        const int j = (i + 1) % 4;
        m.groups.push_back({wall_slot, {}});
        m.quad(m.groups.size() - 1, vx(x[i], y[i], 0, 0, 0), vx(x[j], y[j], 0, 1, 0), vx(x[j], y[j], h, 1, 1),
               vx(x[i], y[i], h, 0, 1));
    }
    m.groups.push_back({roof_slot, {}});
    m.quad(m.groups.size() - 1, vx(x[0], y[0], h, 0, 0), vx(x[1], y[1], h, 1, 0), vx(x[2], y[2], h, 1, 1),
           vx(x[3], y[3], h, 0, 1));
    return m;
}

// A texture of one colour: format 0 RGB, 1 RGBA, 2 RGB565 (colour as
// 0xRRGGBBAA), 3..5 any bytes of their size.
inline mapbuild_texture3d plain_texture(uint16_t format, uint16_t w, uint16_t h, uint32_t rgba) {
    mapbuild_texture3d t;
    t.format = format;
    t.width = w;
    t.height = h;
    const uint8_t r = uint8_t(rgba >> 24), g = uint8_t(rgba >> 16), b = uint8_t(rgba >> 8), a = uint8_t(rgba);
    for (int i = 0; i < w * h; ++i) {
        if (format == 2) {
            const uint16_t c = uint16_t(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
            t.pixels.insert(t.pixels.end(), {uint8_t(c), uint8_t(c >> 8)});
        } else if (format == 1 || format == 5) {
            t.pixels.insert(t.pixels.end(), {r, g, b, a});
        } else {
            t.pixels.insert(t.pixels.end(), {r, g, b});
        }
    }
    return t;
}

inline mapbuild_model_record record(uint32_t id, uint8_t kind, std::vector<uint8_t> data, uint8_t part = 0,
                                    uint8_t selector_a = 0, uint32_t part_count = 0) {
    mapbuild_model_record r;
    r.set_id = id;
    r.kind = kind;
    r.part = part;
    r.selector_a = selector_a;
    r.part_count = part_count;
    r.data = std::move(data);
    return r;
}

// An entry at the map point, its rectangle `half` units round it.
inline mapbuild_model_entry entry_at(mapbuild_xy p, uint32_t geometry, uint32_t texture, int16_t detail = 1,
                                     int32_t half = 1000, uint32_t second = 0) {
    mapbuild_model_entry e;
    e.geometry_id = geometry;
    e.second_id = second;
    e.texture_id = texture;
    e.x = p.x;
    e.y = p.y;
    e.detail = detail;
    e.x0 = p.x - half;
    e.y0 = p.y - half;
    e.x1 = p.x + half;
    e.y1 = p.y + half;
    return e;
}

inline std::vector<gvm_point> rect_ring(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}};
}

inline gvm_3d_model_entry as_entry(const mapbuild_model_entry& e) {
    const auto b = mapbuild_model_entry_bytes(e);
    return gvm_3d_read_model_entry(b.data());
}

}  // namespace model_test
