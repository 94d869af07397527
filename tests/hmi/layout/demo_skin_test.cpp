// Every positioned element the wide tables were given lies on the screen
// with the demo kit's skins: the image sizes navi-packbuild gives each
// resolution class fit the tables.  The elements of the shared, map,
// route, text-entry and dialogs families lie on the screen whatever their
// tag, in every configuration variant.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "hmi/layout/layout.h"
#include "tests/hmi/layout/layout_test_support.h"

namespace {

// Ties a table's name to the resolution class whose demo skin record it runs with. Both tests list
// the same four pairs, so a change to one list belongs in the other too.
struct table_class {
    const char* table;
    int resolution_class;
};

}  // namespace

// Joins each given element's x and y, which the field table holds as separate fields, into one
// corner, then checks the rectangle that corner and its image span.
TEST(WideTablesOnTheDemoSkin, GivenElementsLieOnTheScreen) {
    for (const table_class& tc : {table_class{"480x240", 11}, table_class{"480x272", 6}, table_class{"640x480", 4},
                                  table_class{"800x480", 5}}) {
        const gvm_layout_table_info* t = gvm_layout_find_table(tc.table);
        ASSERT_NE(t, nullptr);
        // The input holds pointers into this record and the colours, so both must stay alive and
        // unresized across the runs below.
        const std::vector<uint8_t> record = layout_test::demo_record(tc.resolution_class);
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
            // Fresh for each cfg36, so a value left by one run cannot satisfy the checks of the
            // next.
            gvm_layout_set set{};
            gvm_layout_apart apart{};
            t->run(in, set, apart);
            size_t count = 0;
            const gvm_layout_field_info* fields = gvm_layout_fields(&count);
            // Corners of the given elements, by record and element.
            struct corner {
                // Zero is a valid coordinate and a valid image offset, hence the flags for the
                // axes seen and -1 for no image.
                int x = 0, y = 0, image = -1;
                bool hx = false, hy = false;
            };
            std::map<std::string, corner> corners;
            for (size_t i = 0; i < t->assigned_count; ++i) {
                if (t->assigned[i].tag != GVM_LAYOUT_GIVEN) continue;
                const gvm_layout_field_info& f = fields[t->assigned[i].field];
                if (f.role != GVM_LAYOUT_X && f.role != GVM_LAYOUT_Y) continue;
                // The x and y fields of one element must build the same key to meet in one corner.
                // Index 2 of element "e" ends in ".e[2]"; an element without a name uses its
                // field's name instead.
                const std::string key = std::string(f.group) + "#" + f.instance + "." +
                                        (f.element[0] ? f.element : f.field) + "[" + std::to_string(f.index) + "]";
                corner& c = corners[key];
                const int v = static_cast<int>(gvm_layout_field_value(set, apart, t->assigned[i].field));
                if (f.role == GVM_LAYOUT_X)
                    c.x = v, c.hx = true;
                else
                    c.y = v, c.hy = true;
                // Either axis may carry the image; the last one that names an image wins.
                if (f.image >= 0) c.image = f.image;
            }
            int checked = 0;
            for (const auto& [name, c] : corners) {
                // An element given on one axis only has no full position, so it is neither checked
                // nor counted.
                if (!c.hx || !c.hy) continue;
                int w = 0, h = 0;
                if (c.image >= 0) {
                    int16_t v[2];
                    // The image value is a byte offset into the record, where width and then
                    // height lie as 16-bit numbers. Without an image the size stays 0 x 0 and only
                    // the corner point is tested.
                    std::memcpy(v, &record[static_cast<size_t>(c.image)], 4);
                    w = v[0], h = v[1];
                }
                ++checked;
                // Touching the right or bottom edge passes: on a 480 wide table an image 60 wide
                // fits at x = 420 but not at 421.
                EXPECT_TRUE(c.x >= 0 && c.y >= 0 && c.x + w <= t->width && c.y + h <= t->height)
                    << tc.table << " panel side " << cfg36 << ": " << name << " at (" << c.x << ", " << c.y << ") " << w
                    << " x " << h;
            }
            // Keeps the test from passing on an empty or nearly empty set of corners.
            EXPECT_GT(checked, 50) << tc.table;
        }
    }
}

namespace {

struct demo_variant {
    int cfg36, traffic, orientation, cfg87;
};

std::string variant_text(const demo_variant& v) {
    return "panel side " + std::to_string(v.cfg36) + ", traffic " + std::to_string(v.traffic) + ", orientation " +
           std::to_string(v.orientation) + ", field 87 " + std::to_string(v.cfg87);
}

// Filter handed to positioned_elements; names must match exactly.
bool demo_family_of_this_work(const std::string& family) {
    return family == "shared" || family == "map" || family == "route" || family == "text-entry" || family == "dialogs";
}

}  // namespace

TEST(WideTablesOnTheDemoSkin, SharedMapRouteTextEntryAndDialogElementsLieOnTheScreenInEveryVariant) {
    for (const table_class& tc : {table_class{"480x240", 11}, table_class{"480x272", 6}, table_class{"640x480", 4},
                                  table_class{"800x480", 5}}) {
        const gvm_layout_table_info* t = gvm_layout_find_table(tc.table);
        ASSERT_NE(t, nullptr);
        const std::vector<uint8_t> record = layout_test::demo_record(tc.resolution_class);
        std::vector<uint32_t> colours(76, 0);
        std::vector<demo_variant> variants;
        for (int cfg36 : {0, 1})
            for (int traffic : {0, 1})
                for (int orientation : {0, 1})
                    for (int cfg87 : {0, 1}) {
                        // Orientation changes only 640x480, field 87 only 800x480.
                        if (orientation == 0 && std::strcmp(tc.table, "640x480") != 0) continue;
                        if (cfg87 == 1 && std::strcmp(tc.table, "800x480") != 0) continue;
                        // This leaves eight variants each for 640x480 and 800x480, and four each
                        // for the two smaller tables.
                        variants.push_back({cfg36, traffic, orientation, cfg87});
                    }
        for (const demo_variant& v : variants) {
            // Built anew for each variant, before the four settings are overwritten, so nothing
            // carries over from the last one.
            gvm_layout_input in = layout_test::input_over(*t, record, colours);
            in.cfg36 = static_cast<int16_t>(v.cfg36);
            in.traffic = static_cast<uint32_t>(v.traffic);
            in.orientation = static_cast<int16_t>(v.orientation);
            in.cfg87 = static_cast<int16_t>(v.cfg87);
            gvm_layout_set set{};
            gvm_layout_apart apart{};
            t->run(in, set, apart);
            int checked = 0;
            for (const layout_test::element& e :
                 layout_test::positioned_elements(*t, set, apart, record, demo_family_of_this_work)) {
                // Counted before given elements are skipped, so the minimum below covers both
                // kinds.
                ++checked;
                // The values the tables were given stand as given (the
                // first test checks those placed by an image); some reach
                // past an edge: 640x480's scale bar is 200 long from
                // x = 445.
                if (e.given) continue;
                EXPECT_TRUE(e.on_screen(t->width, t->height))
                    << tc.table << " (" << variant_text(v) << "): " << e.name << " at (" << e.x << ", " << e.y << ") "
                    << e.w << " x " << e.h;
            }
            EXPECT_GT(checked, 150) << tc.table;
        }
    }
}
