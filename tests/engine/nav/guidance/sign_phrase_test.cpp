// The compound maneuver's two prompt texts at the junction kit's
// interchange: the class-3 form from the exit ramp's sign directions, the
// segment after the first when the car is inside the compound, a picture
// sign without "@"; the sign directions and name of a link.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/nav/guidance/announce/prompt_compose.h"
#include "engine/nav/guidance/guidance_hooks.h"
#include "engine/nav/guidance/guidance_options.h"
#include "engine/nav/guidance/route_fill.h"
#include "engine/nav/guidance/route_ring.h"
#include "tests/engine/nav/guidance/announce_fixture.h"
#include "tests/engine/nav/guidance/guidance_fixture.h"

namespace {

std::u16string g_picture_sign;

int32_t sign_picture(uint32_t, uint32_t, uint32_t, void* record) {
    std::memset(record, 0, 360);
    return 0;
}
int32_t sign_picture_name(const void*, void* name) {
    std::memset(name, 0, 284);
    std::memcpy(name, g_picture_sign.data(), std::min<size_t>(g_picture_sign.size() * 2, 282));
    return 0;
}

class SignPhrase : public guidance_test::kit_suite {
  protected:
    void SetUp() override {
        const mapbuild_kit_junction& j = *kit->find("interchange-exit");
        fill(rc_, j);
        junction_ = guidance_test::entry_into(rc_.ctx(), j.at);
        ASSERT_NE(junction_, nullptr);
        gvm_rg_ring& ring = gvm_rg_state_of(rc_.ctx())->ring;
        exit_ = gvm_rg_ring_next(&ring, junction_);
        ASSERT_NE(exit_, nullptr);
        gvm_rg_hooks hooks = gvm_rg_get_hooks();
        hooks.junction_picture = sign_picture;
        hooks.junction_picture_name = sign_picture_name;
        gvm_rg_set_hooks(hooks);
        m_.head.type = GVM_RG_TYPE_SPECIAL;
        m_.head.sub_type = 1;
        m_.head.active = 1;
        m_.head.distance = 300;
        m_.tail.junction_index = gvm_rg_ring_index_of(&ring, junction_);
        m_.tail.exit_index = gvm_rg_ring_index_of(&ring, exit_);
        announce_test::set_map_text(m_.head.next_road_name, u"人民路");
    }
    std::vector<std::u16string> compose(uint32_t tts) {
        voice_.tts = static_cast<uint8_t>(tts);
        gvm_prompt_item items[4]{};
        const int32_t n = gvm_vg_compose_maneuver(rc_.ctx(), &m_, 0, 0, items, 4);
        std::vector<std::u16string> out;
        for (int32_t i = 0; i < n; ++i) {
            const char16_t* t = gvm_prompt_item_text(items[i]);
            out.push_back(t ? t : u"#");
        }
        return out;
    }

    guidance_test::route_context rc_;
    announce_test::spoken_pack voice_;
    const gvm_rg_ring_entry* junction_ = nullptr;
    const gvm_rg_ring_entry* exit_ = nullptr;
    gvm_rg_maneuver m_{};
};

TEST_F(SignPhrase, TheCompoundSpeaksItsSignSegmentAndTheExitsDirections) {
    g_picture_sign = u"绕城@出口*东城@入口";
    using texts = std::vector<std::u16string>;
    EXPECT_EQ(compose(1), (texts{u"绕城", u"往北京,广州方向出口"}));
    // Inside the compound the first segment is behind the car.
    m_.head.distance = -10;
    EXPECT_EQ(compose(1), (texts{u"东城", u"往北京,广州方向入口"}));
    // A sign of one segment starts again from its beginning.
    g_picture_sign = u"绕城@出口";
    EXPECT_EQ(compose(1), (texts{u"绕城", u"往北京,广州方向出口"}));
    // Without "@" the second text stays empty.
    m_.head.distance = 300;
    g_picture_sign = u"绕城*东城";
    EXPECT_EQ(compose(1), (texts{u"绕城", u""}));
    // The recorded voice has no compound prompt.
    EXPECT_TRUE(compose(0).empty());
    // The texts live in the current sign text pair.
    gvm_rg_state_of(rc_.ctx())->texts.sign_index = 1;
    voice_.tts = 1;
    gvm_prompt_item items[4]{};
    ASSERT_EQ(gvm_vg_compose_maneuver(rc_.ctx(), &m_, 0, 0, items, 4), 2);
    EXPECT_EQ(gvm_prompt_item_text(items[0]), gvm_rg_state_of(rc_.ctx())->texts.sign[1][0]);
}

TEST_F(SignPhrase, ALinksSignDirectionsAndName) {
    char16_t out[64]{};
    const int32_t link = static_cast<int32_t>(gvm_rg_ring_link(*exit_));
    const uint32_t dir = gvm_rg_ring_direction(*exit_);
    EXPECT_EQ(gvm_vg_sign_directions(1, exit_->parcel, link, dir, out, sizeof out), 10);
    EXPECT_EQ(std::u16string(out), u"北京,广州");
    EXPECT_EQ(gvm_vg_sign_directions(0, exit_->parcel, link, dir, out, sizeof out), 10);
    EXPECT_EQ(std::u16string(out), u"京港澳高速");
    // Cut at the buffer (three units and the terminator), the last "," taken back.
    EXPECT_EQ(gvm_vg_sign_directions(1, exit_->parcel, link, dir, out, 8), 4);
    EXPECT_EQ(std::u16string(out), u"北京");
    // The expressway itself has no sign.
    EXPECT_EQ(gvm_vg_sign_directions(1, junction_->parcel, static_cast<int32_t>(gvm_rg_ring_link(*junction_)),
                                     gvm_rg_ring_direction(*junction_), out, sizeof out),
              0);
}

}  // namespace
