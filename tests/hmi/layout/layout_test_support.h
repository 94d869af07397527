#pragma once
// What the layout table tests share: the table files' text, a field's name
// as the tables write it, a fixture skin whose image sizes a test chooses,
// and the skin value record of the demo packs of a resolution class.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "hmi/layout/layout.h"
#include "hmi/layout/layout_elements.h"
#include "hmi/toolkit/packs/pack_format.h"
#include "tools/packbuild/lib/manifest.h"

namespace layout_test {

inline std::string read_text(const std::string& path) {
    std::ifstream in(path);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline std::string tables_dir() { return std::string(GVM_SOURCE_DIR) + "/hmi/layout/tables/"; }

// "Group#inst.field[i].x" as the field table names a slot.
inline std::string field_name(const gvm_layout_field_info& f) {
    std::string n = std::string(f.group) + (f.instance[0] ? "#" + std::string(f.instance) : "") + "." + f.field;
    if (f.index >= 0) n += "[" + std::to_string(f.index) + "]";
    if (f.part >= 0) n += f.part ? ".y" : ".x";
    return n;
}

// A skin value record with chosen image sizes (every other image 0 x 0)
// and a colour block whose word k is 0x00kk01kk.
struct fixture_skin {
    std::vector<uint8_t> record = std::vector<uint8_t>(25392, 0);
    std::vector<uint32_t> colours = std::vector<uint32_t>(76);
    fixture_skin() {
        for (int k = 0; k < 76; ++k) colours[k] = 0x00010000u * k + 0x100u + k;
    }
    // The image at record offset `offset` (entry K at 8K).
    fixture_skin& image(int offset, int w, int h) {
        const int16_t v[2] = {static_cast<int16_t>(w), static_cast<int16_t>(h)};
        std::memcpy(&record[static_cast<size_t>(offset)], v, 4);
        return *this;
    }
    gvm_layout_input input(const char* table) const {
        const gvm_layout_table_info* t = gvm_layout_find_table(table);
        gvm_layout_input in;
        in.width = t ? t->width : 0;
        in.height = t ? t->height : 0;
        in.skin = record.data();
        in.skin_size = record.size();
        in.colours = colours.data();
        in.colour_count = colours.size();
        return in;
    }
};

// The skin value record the demo packs of a class carry for a skin kind
// (image sizes only: the demo skins 1 to 3 share the manifest's sizes, and
// the tables read no handle).
inline std::vector<uint8_t> demo_record(int resolution_class, uint32_t kind = GVM_SKIN_KIND_LANDSCAPE) {
    std::vector<uint8_t> record(25392, 0);
    std::vector<packbuild::manifest_entry> m;
    std::string error;
    EXPECT_TRUE(packbuild::parse_manifest(packbuild::demo_manifest(), &m, &error)) << error;
    for (const packbuild::manifest_entry& e : m) {
        if (e.what != packbuild::entry_kind::image) continue;
        int w = 0, h = 0;
        if (!packbuild::size_for(e, resolution_class, kind, &w, &h)) continue;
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

// The demo packs' skin value record for table `t` (the resolution class of
// its display; the portrait skin on a display higher than wide).
inline std::vector<uint8_t> demo_record_of(const gvm_layout_table_info& t) {
    struct folder {
        const char* table;
        int resolution_class;
    };
    static const folder k_folders[] = {{"480x240", 11}, {"480x272", 6}, {"640x480", 4}, {"800x480", 5},
                                       {"240x320", 0},  {"240x400", 7}, {"480x640", 4}, {"320x240", 0},
                                       {"400x234", 2},  {"400x240", 7}, {"480x234", 3}};
    int cls = -1;
    for (const folder& f : k_folders)
        if (!std::strcmp(f.table, t.name)) cls = f.resolution_class;
    EXPECT_GE(cls, 0) << t.name;
    return demo_record(cls, t.width < t.height ? GVM_SKIN_KIND_PORTRAIT : GVM_SKIN_KIND_LANDSCAPE);
}

// The input of table `t` over a skin value record and a colour block.
inline gvm_layout_input input_over(const gvm_layout_table_info& t, const std::vector<uint8_t>& record,
                                   const std::vector<uint32_t>& colours) {
    gvm_layout_input in;
    in.width = t.width;
    in.height = t.height;
    in.skin = record.data();
    in.skin_size = record.size();
    in.colours = colours.data();
    in.colour_count = colours.size();
    return in;
}

// A positioned element of a record as a run left it: its corner, and its
// size from the element's width and height fields or else its image in
// `record` (0 x 0 when it has neither).
struct element {
    std::string name;   // "Group#screen.element[i]" ("Group.element" for a plain one)
    std::string field;  // the full name of its x field
    int x = 0, y = 0, w = 0, h = 0;
    bool given = true;  // both corner fields were given to the table
    bool zone = false;  // a touch zone nothing draws
    // Whether it lies within width x height (an element without a size
    // as a point; a touch zone as the display clips it).
    bool on_screen(int width, int height) const { return gvm_layout_on_screen(x, y, w, h, zone, width, height); }
};

// The elements of the families `wanted` accepts whose corner table `t`
// assigns, with the values of a run of it in `set` and `apart` and the
// image sizes of `record` (gvm_layout_elements).
template <typename Wanted>
std::vector<element> positioned_elements(const gvm_layout_table_info& t, const gvm_layout_set& set,
                                         const gvm_layout_apart& apart, const std::vector<uint8_t>& record,
                                         Wanted wanted) {
    gvm_layout_input in;
    in.width = t.width;
    in.height = t.height;
    in.skin = record.data();
    in.skin_size = record.size();
    std::vector<element> out;
    for (const gvm_layout_element& le : gvm_layout_elements(t, set, apart, in)) {
        if (!wanted(le.family)) continue;
        element e;
        e.name = le.record + "." + le.name;
        e.field = le.x_field;
        e.x = le.x, e.y = le.y, e.w = le.w, e.h = le.h;
        e.given = le.given;
        e.zone = le.zone;
        out.push_back(e);
    }
    return out;
}

}  // namespace layout_test
