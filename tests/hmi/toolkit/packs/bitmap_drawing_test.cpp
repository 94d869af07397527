// Drawing layout bitmaps on a 64 x 64 surface: clipping, the 5-bit alpha,
// the suspended counter, blended drawing with a colour key, the shaped
// button over the zone mask and the body background, from images whose
// pixels the test chose.
#include <functional>

#include "hmi/layout/layout.h"
#include "hmi/toolkit/packs/kept_images.h"
#include "hmi/toolkit/screens/screens.h"
#include "hmi/toolkit/widgets/buttons.h"
#include "hmi/toolkit/widgets/dpad.h"
#include "pack_fixture.h"

namespace pack_test {
namespace {

constexpr int k_stripes = 8;    // 20 x 10, pixel (c, r) opaque colour c + 1 + 32 r
constexpr int k_alpha = 16;     // 3 x 8: columns of alpha 31, 16, 0, all 0xFFFF
constexpr int k_keyed = 24;     // 4 x 8: columns 0xFFFF, red, 0xFFFF, red
constexpr int k_cached = 4608;  // the stripes again, pre-unpacked
constexpr int k_dpad = GVM_SHAPED_BUTTON_IMAGE;
constexpr int k_dpad_focused = 4056, k_dpad_pressed = 4064;
constexpr uint16_t k_red = 0xF800, k_normal_face = 0x001F, k_pressed_face = 0x07E0;

packbuild::image make(int w, int h, const std::function<void(int c, int r, uint8_t* px)>& f) {
    packbuild::image img{w, h, std::vector<uint8_t>(size_t(w) * h * 3)};
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c) f(c, r, img.pixels.data() + (size_t(r) * w + c) * 3);
    return img;
}

void put(uint8_t* px, uint8_t alpha, uint16_t colour) {
    px[0] = alpha;
    px[1] = uint8_t(colour);
    px[2] = uint8_t(colour >> 8);
}

uint16_t stripe(int c, int r) { return uint16_t(c + 1 + 32 * r); }

packbuild::pack drawing_pack() {
    packbuild::skin s;
    s.images[k_stripes] = make(20, 10, [](int c, int r, uint8_t* p) { put(p, 31, stripe(c, r)); });
    s.images[k_cached] = s.images[k_stripes];
    s.images[k_alpha] = make(3, 8, [](int c, int, uint8_t* p) {
        put(p, uint8_t(c == 0 ? 31 : c == 1 ? 16 : 0), 0xFFFF);
    });
    s.images[k_keyed] = make(4, 8, [](int c, int, uint8_t* p) { put(p, 31, c % 2 ? k_red : 0xFFFF); });
    s.images[k_dpad] = make(240, 120, [](int, int, uint8_t* p) { put(p, 31, k_normal_face); });
    s.images[k_dpad_focused] = make(240, 120, [](int, int, uint8_t* p) { put(p, 31, 0xFFFF); });
    s.images[k_dpad_pressed] = make(240, 120, [](int, int, uint8_t* p) { put(p, 31, k_pressed_face); });
    packbuild::pack p;
    p.skins.push_back(s);
    p.skins.back().id = 0;
    p.skins.push_back(s);
    p.skins.back().id = 1;
    return p;
}

class Drawing : public PackTest {
  protected:
    void SetUp() override {
        PackTest::SetUp();
        if (HasFatalFailure()) return;
        write_pack(drawing_pack(), options_);
        ASSERT_EQ(load(1, GVM_SKIN_KIND_LANDSCAPE), GVM_SKIN_LOADED);
        fill(0);
    }
    uint32_t handle(int at) const { return gvm_hmi_skin_image(at).handle; }
    // The pack written again with the record of the image at `at` damaged.
    void load_with_bad_record(int at) {
        gvm_hmi_close_resource_pack();
        options_.fault = packbuild::damage::bad_record;
        options_.damage_at = at;
        write_pack(drawing_pack(), options_);
        ASSERT_EQ(load(1, GVM_SKIN_KIND_LANDSCAPE), GVM_SKIN_LOADED);
    }
    packbuild::write_options options_{.compression_level = 1};
};

struct clip_case {
    const char* name;
    int x, y;
    int first_col, first_row;  // image pixel at the first surface pixel drawn
    int cols, rows;            // pixels drawn
};

class Clipping : public Drawing, public testing::WithParamInterface<std::tuple<clip_case, int>> {};

TEST_P(Clipping, ShowsThePartOnTheSurface) {
    const auto& [c, kind] = GetParam();
    const uint32_t h = handle(kind == GVM_SOURCE_PACK ? k_stripes : k_cached);
    gvm_hmi_draw_bitmap(c.x, c.y, 20, 10, h, 0, k_slot, kind);
    int drawn = 0;
    for (int y = 0; y < k_h; ++y)
        for (int x = 0; x < k_w; ++x) drawn += px(x, y) != 0;
    EXPECT_EQ(drawn, c.cols * c.rows);
    if (drawn == 0) return;
    const int x0 = std::max(c.x, 0), y0 = std::max(c.y, 0);
    EXPECT_EQ(px(x0, y0), stripe(c.first_col, c.first_row));
    EXPECT_EQ(px(x0 + c.cols - 1, y0 + c.rows - 1), stripe(c.first_col + c.cols - 1, c.first_row + c.rows - 1));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Clipping,
    testing::Combine(testing::Values(clip_case{"inside", 3, 4, 0, 0, 20, 10}, clip_case{"left", -5, 0, 5, 0, 15, 10},
                                     clip_case{"right_edge", k_w - 3, 0, 0, 0, 3, 10},
                                     clip_case{"top", 0, -3, 0, 3, 20, 7},
                                     clip_case{"bottom_edge", 0, k_h - 1, 0, 0, 20, 1},
                                     clip_case{"below", 0, k_h, 0, 0, 0, 0}, clip_case{"above", 0, -10, 0, 0, 0, 0},
                                     clip_case{"past_left", -20, 0, 0, 0, 0, 0},
                                     clip_case{"corner", -19, -9, 19, 9, 1, 1}),
                     testing::Values(GVM_SOURCE_PACK, GVM_SOURCE_MEMORY)),
    [](const auto& i) {
        return std::string(std::get<0>(i.param).name) + (std::get<1>(i.param) == GVM_SOURCE_PACK ? "_pack" : "_cache");
    });

TEST_F(Drawing, AlphaCopiesBlendsAndSkips) {
    fill(0x1234);
    pixels()[1] = 0;
    gvm_hmi_draw_bitmap(0, 0, 3, 8, handle(k_alpha), 0, k_slot, GVM_SOURCE_PACK);
    EXPECT_EQ(px(0, 0), 0xFFFF);
    EXPECT_EQ(px(1, 0), 0x7BEF);
    EXPECT_EQ(px(2, 0), 0x1234);
}

TEST_F(Drawing, NothingWhileSuspendedAndTheColourHasNoEffect) {
    gvm_hmi_input_suspend = 1;
    gvm_hmi_draw_bitmap(0, 0, 20, 10, handle(k_stripes), 0, k_slot, GVM_SOURCE_PACK);
    gvm_hmi_draw_bitmap(0, 0, 20, 10, handle(k_cached), 0, k_slot, GVM_SOURCE_MEMORY);
    gvm_hmi_draw_bitmap_blended(0, 0, 20, 10, handle(k_stripes), -1, k_slot, GVM_SOURCE_PACK, 100);
    EXPECT_EQ(px(0, 0), 0);
    gvm_hmi_input_suspend = 0;
    // A key colour equal to the image's red is ignored by the general entry.
    gvm_hmi_draw_bitmap(0, 0, 4, 8, handle(k_keyed), 0x0000FF, k_slot, GVM_SOURCE_PACK);
    EXPECT_EQ(px(1, 0), k_red);
    gvm_hmi_draw_bitmap(0, 10, 20, 10, 0, 0, k_slot, GVM_SOURCE_PACK);
    EXPECT_EQ(px(0, 10), 0);
}

TEST_F(Drawing, ZeroLengthRecordDrawsNothing) {
    load_with_bad_record(k_stripes);
    if (HasFatalFailure()) return;
    gvm_hmi_draw_bitmap(0, 0, 20, 10, handle(k_stripes), 0, k_slot, GVM_SOURCE_PACK);
    EXPECT_EQ(px(0, 0), 0);
    // A size larger than the image's is refused, not read past its record.
    gvm_hmi_draw_bitmap(0, 0, 4, 9, handle(k_keyed), 0, k_slot, GVM_SOURCE_PACK);
    EXPECT_EQ(px(0, 0), 0);
}

// A kept image is read from the pack at its first draw only: later draws
// leave the bitmap buffers alone.  Another size, an image not kept and a
// skin load go the general way.
TEST_F(Drawing, AKeptImageIsUnpackedOnceUntilTheNextLoad) {
    uint8_t* unpacked = gvm_hmi_unpacked_half();
    const size_t room = gvm_hmi_bitmap_buffer_size();
    auto poison = [&] { std::fill(unpacked, unpacked + room, uint8_t{0xAB}); };
    auto poisoned = [&] { return std::all_of(unpacked, unpacked + 600, [](uint8_t b) { return b == 0xAB; }); };
    gvm_hmi_keep_image_unpacked(handle(k_stripes), 20, 10);
    gvm_hmi_keep_image_unpacked(handle(k_stripes), 40, 40);  // named again: no second room
    gvm_hmi_keep_image_unpacked(handle(k_cached), 20, 10);   // already in memory: not kept
    EXPECT_EQ(gvm_hmi_kept_image_bytes(), 600u);
    gvm_hmi_draw_bitmap(0, 0, 20, 10, handle(k_stripes), 0, k_slot, GVM_SOURCE_PACK);
    EXPECT_EQ(px(19, 9), stripe(19, 9));
    poison();
    gvm_hmi_draw_bitmap(0, 20, 20, 10, handle(k_stripes), 0, k_slot, GVM_SOURCE_PACK);
    EXPECT_EQ(px(0, 20), stripe(0, 0));
    EXPECT_EQ(px(19, 29), stripe(19, 9));
    EXPECT_TRUE(poisoned()) << "the kept image was read again";
    gvm_hmi_draw_bitmap(0, 40, 4, 8, handle(k_keyed), 0, k_slot, GVM_SOURCE_PACK);
    EXPECT_EQ(px(1, 40), k_red);
    EXPECT_FALSE(poisoned()) << "an image not kept is read at each draw";
    EXPECT_EQ(gvm_hmi_kept_image(handle(k_stripes), 10, 10), nullptr);
    ASSERT_EQ(load(1, GVM_SKIN_KIND_LANDSCAPE), GVM_SKIN_LOADED);
    EXPECT_EQ(gvm_hmi_kept_image_bytes(), 0u);
    EXPECT_EQ(gvm_hmi_kept_image(handle(k_stripes), 20, 10), nullptr);
}

// A kept image whose record cannot be read draws nothing, as before.
TEST_F(Drawing, AKeptImageWithADamagedRecordDrawsNothing) {
    load_with_bad_record(k_stripes);
    if (HasFatalFailure()) return;
    gvm_hmi_keep_image_unpacked(handle(k_stripes), 20, 10);
    for (int i = 0; i < 2; ++i) {
        gvm_hmi_draw_bitmap(0, 0, 20, 10, handle(k_stripes), 0, k_slot, GVM_SOURCE_PACK);
        EXPECT_EQ(px(0, 0), 0);
    }
    EXPECT_EQ(gvm_hmi_kept_image(handle(k_stripes), 20, 10), nullptr);
    gvm_hmi_close_resource_pack();
    EXPECT_EQ(gvm_hmi_kept_image_bytes(), 0u);
}

TEST_F(Drawing, BlendedWithKey) {
    struct blend_case {
        int opacity;
        uint16_t white_becomes;
    };
    for (int kind : {GVM_SOURCE_PACK, GVM_SOURCE_MEMORY})
        for (const blend_case& b : {blend_case{0, 0}, blend_case{50, 0x7BEF}, blend_case{100, 0xFFFF}}) {
            SCOPED_TRACE(b.opacity);
            fill(0);
            const uint32_t h = kind == GVM_SOURCE_PACK ? handle(k_keyed) : handle(k_cached);
            if (kind == GVM_SOURCE_PACK) {
                gvm_hmi_draw_bitmap_blended(0, 0, 4, 8, h, 0x0000FF, k_slot, kind, b.opacity);
                EXPECT_EQ(px(0, 0), b.white_becomes);
                EXPECT_EQ(px(1, 0), 0);  // the key is skipped
                EXPECT_EQ(px(2, 0), b.white_becomes);
            } else {
                // The cache's bitmap is copied before the blend packs it.
                gvm_hmi_draw_bitmap_blended(0, 0, 20, 10, h, -1, k_slot, kind, b.opacity);
                gvm_hmi_draw_bitmap_blended(0, 20, 20, 10, h, -1, k_slot, kind, 100);
                EXPECT_EQ(px(5, 25), stripe(5, 5));
            }
        }
}

TEST_F(Drawing, ShapedButtonLightsOnlyTheActiveZone) {
    // The pad's left 100 columns lie off the surface, so zone 3 (top
    // centre) shows.
    gvm_button b{};
    b.left = -100;
    b.top = 0;
    b.right = b.left + 239;
    b.bottom = 119;
    b.enabled = 1;
    b.state = GVM_BUTTON_PRESSED;
    b.images[0] = handle(k_dpad);
    b.images[1] = handle(k_dpad_pressed);
    b.images[2] = handle(k_dpad_focused);
    gvm_hmi_set_dpad_zone(3);
    gvm_hmi_draw_shaped_button(&b);
    int lit = 0;
    for (int y = 0; y < k_h; ++y)
        for (int x = 0; x < k_w; ++x) {
            const bool in_zone = gvm_hmi_dpad_hit_at(x + 100, y) == 3;
            lit += in_zone;
            ASSERT_EQ(px(x, y), in_zone ? k_pressed_face : k_normal_face) << x << "," << y;
        }
    EXPECT_GT(lit, 0);
    gvm_hmi_set_dpad_zone(0);
    gvm_hmi_draw_shaped_button(&b);
    EXPECT_EQ(px(20, 10), k_normal_face);
    // Another button's face is not drawn here.
    fill(0);
    b.images[0] = handle(k_stripes);
    gvm_hmi_draw_shaped_button(&b);
    EXPECT_EQ(px(20, 10), 0);
}

// The pen on the pad's upper arrow presses it; the button drawing composes
// only that zone from the pressed image.
TEST_F(Drawing, DirectionPadComposesOnlyThePressedZone) {
    gvm_hmi_set_special_button_images(0, handle(k_dpad));
    gvm_button* pad = gvm_hmi_button(0);
    gvm_hmi_init_button(pad, handle(k_dpad), handle(k_dpad_focused), handle(k_dpad_pressed), handle(k_dpad));
    pad->left = -100, pad->top = 0, pad->right = 139, pad->bottom = 119;
    gvm_button_list list{1, pad};
    const gvm_input_event down{GVM_INPUT_PEN_DOWN, 0, 20, 20};
    ASSERT_EQ(gvm_hmi_dpad_hit_at(120, 20), 3);
    ASSERT_EQ(gvm_hmi_hit_test_buttons(&list, &down), 0);
    gvm_hmi_press_button(0, &list);
    gvm_hmi_set_full_redraw(1);
    gvm_hmi_draw_buttons(&list);
    gvm_hmi_set_full_redraw(0);
    EXPECT_EQ(px(20, 20), k_pressed_face) << "the upper arrow pressed";
    ASSERT_NE(gvm_hmi_dpad_hit_at(120, 63), 3);
    EXPECT_EQ(px(20, 63), k_normal_face) << "below the upper arrow as it was";
    gvm_hmi_clear_buttons();
    gvm_hmi_set_special_button_images(0, 0);
}

TEST_F(Drawing, BarBitmapAtTheBodyTop) {
    gvm_hmi_layout_set().TitleBarLayout.bar_height = 12;
    gvm_hmi_draw_bar_bitmap(handle(k_stripes), 20, 10);
    EXPECT_EQ(px(0, 11), 0);
    EXPECT_EQ(px(0, 12), stripe(0, 0));
    EXPECT_EQ(px(19, 21), stripe(19, 9));
}

}  // namespace
}  // namespace pack_test
