// The label style block by resolution class, against bytes laid out by hand.
#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "engine/render/style/label_styles.h"
#include "engine/render/view/view_state.h"
#include "style_fixture.h"

namespace style_test {
namespace {

using block_bytes = std::array<uint8_t, 520>;

// Low byte first, as a little-endian machine holds the value in memory, since the block is
// compared as raw bytes.
void put32(block_bytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
void put16(block_bytes& b, size_t at, uint16_t v) {
    b[at] = static_cast<uint8_t>(v);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
}

// Colour at 0, size codes at 4, 8, 12, box pairs at 16, 20, 24, the three
// plate styles of 164 bytes at 28, 192 and 356.
block_bytes expected(uint32_t colour, uint32_t near_code, uint16_t box, bool plates) {
    // Bytes not written below stay zero and are compared too. Each plate style holds its count in
    // 2 bytes, 2 zero bytes, then entries of 8 bytes: five entries end at byte 44 of 164 and the
    // rest must be zero. The last style ends at 356 + 164 = 520, the size of the block.
    block_bytes b{};
    put32(b, 0, colour);
    put32(b, 4, 3);
    put32(b, 8, 3);
    put32(b, 12, near_code);
    for (size_t i = 0; i < 3; ++i) {
        put16(b, 16 + 4 * i, box);
        put16(b, 18 + 4 * i, box);
    }
    if (plates) {
        const uint16_t widths[5] = {92, 172, 252, 332, 412};
        for (size_t s = 0; s < 3; ++s) {
            const size_t at = 28 + 164 * s;
            put16(b, at, 5);
            for (size_t e = 0; e < 5; ++e) {
                put16(b, at + 4 + 8 * e, static_cast<uint16_t>(4 * (e + 1)));
                put16(b, at + 6 + 8 * e, 9);
                put16(b, at + 8 + 8 * e, widths[e]);
                put16(b, at + 10 + 8 * e, 35);
            }
        }
    }
    return b;
}

TEST_F(StyleTest, LabelStyleBlockByResolutionClass) {
    struct row {
        const char* what;
        int16_t cls;
        bool night;
        block_bytes want;
    };
    // The order of the rows matters: the first one fills the plates, and the later ones expect
    // them zero, so plates left over from an earlier call would show up.
    const row rows[] = {
        {"800 x 480 at night takes the 3D label colour", 5, true, expected(0x00123456, 5, 38, true)},
        {"320 x 240 at night", 1, true, expected(0x00FFFFFF, 3, 16, false)},
        {"320 x 240 by day", 1, false, expected(0x00F73200, 3, 16, false)},
        {"480 x 234", 3, false, expected(0x00F73200, 3, 25, false)},
        {"640 x 480", 4, true, expected(0x00FFFFFF, 3, 25, false)},
        {"480 x 272", 6, false, expected(0x00F73200, 3, 25, false)},
        {"480 x 640", 10, false, expected(0x00F73200, 3, 16, false)},
    };
    // Set for every row, though only the first expects it; the other night rows must still give
    // 0x00FFFFFF.
    ctx->label_colour_3d = 0x00123456;
    for (const row& r : rows) {
        ctx->resolution_class = r.cls;
        settings->night_mode = r.night ? 1 : 0;
        ASSERT_EQ(gvm_md_set_label_styles(), 0) << r.what;
        block_bytes got{};
        std::memcpy(got.data(), &state()->label_styles, got.size());
        EXPECT_EQ(got, r.want) << r.what;
    }
}

TEST(LabelStyles, NeedAContext) {
    // With no context there is no style block to fill, so the call has to fail with -1.
    gvm_sys_set_app_context(nullptr);
    EXPECT_EQ(gvm_md_set_label_styles(), -1);
}

}  // namespace
}  // namespace style_test
