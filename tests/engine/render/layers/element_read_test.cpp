// Names and shapes read only within their element: a name that runs past
// its element or its detail text reads as no name, and the frame goes on.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/mapdb/blocks/block_layer.h"
#include "engine/mapdb/dataset/parcel_grid.h"
#include "engine/render/layers/frame_steps.h"
#include "engine/render/layers/render_frame.h"
#include "engine/render/render_results.h"
#include "engine/render/view/view_state.h"
#include "layer_fixture.h"

namespace layer_test {
namespace {

// Turns every UTF-16 zero of the byte range into 'X' (the texts lose their end).
void unterminate(std::vector<uint8_t>& set, size_t from, size_t to) {
    for (size_t i = from; i + 1 < std::min(to, set.size()); i += 2)
        if (set[i] == 0 && set[i + 1] == 0) set[i] = 'X';
}

// Finds the UTF-16 text in the set; its offset or npos.
size_t find_text(const std::vector<uint8_t>& set, const std::u16string& text) {
    for (size_t i = 0; i + 2 * text.size() <= set.size(); i += 2) {
        size_t k = 0;
        while (k < text.size() && (set[i + 2 * k] | set[i + 2 * k + 1] << 8) == text[k]) ++k;
        if (k == text.size()) return i;
    }
    return std::string::npos;
}

class ElementRead : public LayerTest {
  protected:
    // Reads the first element of the first layer of the slot's block.
    template <typename F>
    void first_element(uint32_t type, F f) {
        gvm_mdb_block b{};
        ASSERT_EQ(gvm_mdb_open_block(static_cast<uint32_t>(gvm_mdb_grid_parcel_id(2, k_x, k_y)), type, &b), GVM_MDB_OK);
        ASSERT_EQ(gvm_mdb_select_layer(0, &b), GVM_MDB_OK);
        ASSERT_NE(gvm_mdb_next_element(&b), nullptr);
        f(b);
        gvm_mdb_close_block(&b);
    }
};

TEST_F(ElementRead, ANameWithoutItsEndInsideTheElementIsNoName) {
    // The named point is the names set's last element: its text ends only
    // in the extra value's bytes and what follows.
    layer names{72, 4, 0x001E, {name(0, 0, u"终点")}};
    patch = [](std::vector<uint8_t>& set, int32_t slot) {
        if (slot != 1) return;
        const size_t at = find_text(set, u"终点");
        ASSERT_NE(at, std::string::npos);
        unterminate(set, at, set.size());
    };
    open_map({}, {names});
    first_element(GVM_BLOCK_BACKGROUND2, [](gvm_mdb_block& b) {
        gvm_mdb_named_point np{};
        ASSERT_EQ(gvm_mdb_element_named_point(&b, &np), 0);
        EXPECT_EQ(np.feature_class, 72u);
        EXPECT_EQ(np.name, nullptr);
    });
    // The frame still offers the point, with an empty name.
    gvm_md_clear_labels(ctx.get());
    const gvm_screen_rect_record r = screen();
    EXPECT_EQ(gvm_md_render_map(ctx.get(), k_x, k_y, &r, 5000, 0, 0, 2, 1), 0u);
    EXPECT_EQ(state()->label_counts[0], 1);
}

TEST_F(ElementRead, APoiNameOutsideItsDetailTextIsNoName) {
    layer pois{500, 11, 0, {{{{0, 0}}, 1210, u"加油站"}}};
    struct row {
        uint16_t name_offset;  // inside the detail text: 0
        bool named;
    };
    for (const row& r : {row{0, true}, row{1, false}, row{0x7FFE, false}}) {
        static uint16_t offset;
        offset = r.name_offset;
        patch = [](std::vector<uint8_t>& set, int32_t slot) {
            if (slot != 0) return;
            // The POI record follows the layer table; its name offset is at 24.
            const size_t text = find_text(set, u"加油站");
            ASSERT_NE(text, std::string::npos);
            for (size_t rec = 0; rec + 40 <= set.size(); rec += 2)
                if ((set[rec] | set[rec + 1] << 8 | set[rec + 2] << 16 | uint32_t{set[rec + 3]} << 24) == 1210u) {
                    set[rec + 24] = static_cast<uint8_t>(offset & 0xFF);
                    set[rec + 25] = static_cast<uint8_t>(offset >> 8);
                    break;
                }
        };
        open_map({pois}, {});
        first_element(GVM_BLOCK_BACKGROUND1, [&r](gvm_mdb_block& b) {
            gvm_mdb_poi_view poi{};
            ASSERT_EQ(gvm_mdb_element_poi(&b, &poi), 0);
            EXPECT_EQ(poi.class_code, 1210u);
            EXPECT_EQ(poi.name != nullptr, r.named) << r.name_offset;
            if (poi.name) {
                EXPECT_EQ(std::u16string(poi.name), u"加油站");
            }
        });
        gvm_mdb_release_buffer();
        std::filesystem::remove_all(dir);
    }
}

TEST_F(ElementRead, ShapesAreReadForAreasAndLinesOnly) {
    layer lines{20, 2, 0, {shape({{-100, 0}, {100, 0}, {100, 50}})}};
    layer names{72, 4, 0x001E, {name(0, 0, u"北门")}};
    open_map({lines}, {names});
    first_element(GVM_BLOCK_BACKGROUND1, [](gvm_mdb_block& b) {
        gvm_mdb_shape s{};
        ASSERT_EQ(gvm_mdb_element_shape(&b, &s), 0);
        EXPECT_EQ(s.count, 3);
        gvm_mdb_named_point np{};
        EXPECT_EQ(gvm_mdb_element_named_point(&b, &np), -1);
    });
    first_element(GVM_BLOCK_BACKGROUND2, [](gvm_mdb_block& b) {
        gvm_mdb_shape s{};
        EXPECT_EQ(gvm_mdb_element_shape(&b, &s), -1);
        EXPECT_EQ(s.count, 0);
        gvm_mdb_poi_view poi{};
        EXPECT_EQ(gvm_mdb_element_poi(&b, &poi), -1);
    });
}

}  // namespace
}  // namespace layer_test
