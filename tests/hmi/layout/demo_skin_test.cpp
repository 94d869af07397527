// Every positioned element the wide tables were given lies on the screen
// with the demo kit's skins: the image sizes navi-packbuild gives each
// resolution class fit the tables.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "hmi/layout/layout.h"
#include "tools/packbuild/lib/manifest.h"

namespace {

struct table_class {
    const char* table;
    int resolution_class;
};

// The skin value record the demo packs of a class carry (image sizes only:
// the tables read no handle).
std::vector<uint8_t> demo_record(int resolution_class) {
    std::vector<uint8_t> record(25392, 0);
    std::vector<packbuild::manifest_entry> m;
    std::string error;
    EXPECT_TRUE(packbuild::parse_manifest(packbuild::demo_manifest(), &m, &error)) << error;
    for (const packbuild::manifest_entry& e : m) {
        if (e.what != packbuild::entry_kind::image) continue;
        int w = 0, h = 0;
        if (!packbuild::size_for(e, resolution_class, 1, &w, &h)) continue;
        const int n = e.names.empty() ? e.count : static_cast<int>(e.names.size());
        for (int k = 0; k < n; ++k) {
            const size_t at = static_cast<size_t>(e.at) + 8u * k;
            if (at + 4 > record.size()) continue;
            const int16_t v[2] = {static_cast<int16_t>(w), static_cast<int16_t>(h)};
            std::memcpy(&record[at], v, 4);
        }
    }
    return record;
}

}  // namespace

TEST(WideTablesOnTheDemoSkin, GivenElementsLieOnTheScreen) {
    for (const table_class& tc : {table_class{"480x240", 11}, table_class{"480x272", 6}, table_class{"640x480", 4},
                                  table_class{"800x480", 5}}) {
        const gvm_layout_table_info* t = gvm_layout_find_table(tc.table);
        ASSERT_NE(t, nullptr);
        const std::vector<uint8_t> record = demo_record(tc.resolution_class);
        std::vector<uint32_t> colours(76, 0);
        for (int cfg36 : {0, 1}) {
            gvm_layout_input in;
            in.width = t->width;
            in.height = t->height;
            in.skin = record.data();
            in.skin_size = record.size();
            in.colours = colours.data();
            in.colour_count = colours.size();
            in.cfg36 = static_cast<int16_t>(cfg36);
            gvm_layout_set set{};
            gvm_layout_apart apart{};
            t->run(in, set, apart);
            size_t count = 0;
            const gvm_layout_field_info* fields = gvm_layout_fields(&count);
            // Corners of the given elements, by record and element.
            struct corner {
                int x = 0, y = 0, image = -1;
                bool hx = false, hy = false;
            };
            std::map<std::string, corner> corners;
            for (size_t i = 0; i < t->assigned_count; ++i) {
                if (t->assigned[i].tag != GVM_LAYOUT_GIVEN) continue;
                const gvm_layout_field_info& f = fields[t->assigned[i].field];
                if (f.role != GVM_LAYOUT_X && f.role != GVM_LAYOUT_Y) continue;
                const std::string key = std::string(f.group) + "#" + f.instance + "." +
                                        (f.element[0] ? f.element : f.field) + "[" + std::to_string(f.index) + "]";
                corner& c = corners[key];
                const int v = static_cast<int>(gvm_layout_field_value(set, apart, t->assigned[i].field));
                if (f.role == GVM_LAYOUT_X)
                    c.x = v, c.hx = true;
                else
                    c.y = v, c.hy = true;
                if (f.image >= 0) c.image = f.image;
            }
            int checked = 0;
            for (const auto& [name, c] : corners) {
                if (!c.hx || !c.hy) continue;
                int w = 0, h = 0;
                if (c.image >= 0) {
                    int16_t v[2];
                    std::memcpy(v, &record[static_cast<size_t>(c.image)], 4);
                    w = v[0], h = v[1];
                }
                ++checked;
                EXPECT_TRUE(c.x >= 0 && c.y >= 0 && c.x + w <= t->width && c.y + h <= t->height)
                    << tc.table << " panel side " << cfg36 << ": " << name << " at (" << c.x << ", " << c.y << ") " << w
                    << " x " << h;
            }
            EXPECT_GT(checked, 50) << tc.table;
        }
    }
}
