// The guidance state's block, its start and its options.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/nav/guidance/guidance_options.h"
#include "engine/nav/guidance/guidance_state.h"
#include "tests/engine/nav/guidance/guidance_fixture.h"

namespace {

// The tests run the guidance state in a block the fixture owns, filled with a non-zero pattern so
// that a field the start leaves unwritten shows up. Options are set and read by number, and some
// are also checked directly in the state or in the nav state's flag word. Apart from the size and
// missing-context tests, each test calls gvm_rg_init before it reads state or options, since the
// block holds only the pattern until then.
class GuidanceOptions : public ::testing::Test {
  protected:
    void SetUp() override {
        // The division rounds down, so one more word guarantees at least GVM_RG_STATE_SIZE bytes;
        // 64-bit elements also align the block to 8 bytes.
        block_.assign(GVM_RG_STATE_SIZE / 8 + 1, 0xA5A5A5A5A5A5A5A5ull);
        ctx_.guidance_state = block_.data();
        ctx_.nav = &nav_;
    }
    gvm_rg_state& st() { return *gvm_rg_state_of(&ctx_); }
    intptr_t get(int id) {
        intptr_t v = -12345;
        EXPECT_EQ(gvm_rg_get_option(&ctx_, id, &v), 0) << "option " << id;
        return v;
    }
    std::vector<uint64_t> block_;
    gvm_nav_state nav_{};
    gvm_app_context ctx_{};
};

TEST_F(GuidanceOptions, TheStateFitsItsBlock) {
    EXPECT_EQ(gvm_rg_state_size(), 38440u);
    EXPECT_LE(sizeof(gvm_rg_state), gvm_rg_state_size());
}

TEST_F(GuidanceOptions, InitClearsTheStateEmptiesTheSlotsAndSetsTheDefaults) {
    nav_.guidance_flags = 0xFFFFFFFFu;  // as a parameter file may have left them
    nav_.guidance_option_word = 7;
    ASSERT_EQ(gvm_rg_init(&ctx_), 0);
    for (const gvm_rg_maneuver& m : st().slots) {
        EXPECT_EQ(m.head.type, GVM_RG_TYPE_EMPTY);
        EXPECT_EQ(m.head.turn_class, GVM_RG_TURN_NONE);
        EXPECT_EQ(m.head.distance, 0);
        EXPECT_EQ(m.tail.leg, 0);
    }
    // These two start values are not zero, so clearing the block is not enough: init has to write
    // them as well.
    EXPECT_EQ(st().last_side, 0xFFFF);
    EXPECT_EQ(st().facilities.camera_distance, 0x0FFFFFFF);
    EXPECT_EQ(st().ring.live_count, 0);
    EXPECT_EQ(st().queue_count, 0);
    const struct {
        int id;
        intptr_t value;
    } defaults[] = {{0, 100}, {1, 2},   {2, 75},  {3, 1},   {4, 3000}, {100, 1}, {101, 1},
                    {102, 1}, {103, 1}, {104, 1}, {105, 1}, {106, 1},  {200, 0}, {201, 0},
                    {202, 0}, {203, 0}, {300, 0}, {301, 0}, {302, 0},  {400, 1}};
    for (const auto& d : defaults) EXPECT_EQ(get(d.id), d.value) << "option " << d.id;
    // Options 3 and 102 keep what the block held; the others were written.
    nav_.guidance_flags = 0;
    // The second start finds the flag word at 0, and 102 and 3 now read 0. Their bits live in that
    // word and init leaves them alone, so the 1s in the table came from the all-ones word.
    ASSERT_EQ(gvm_rg_init(&ctx_), 0);
    EXPECT_EQ(get(102), 0);
    EXPECT_EQ(get(3), 0);
}

TEST_F(GuidanceOptions, SettingAndReading) {
    ASSERT_EQ(gvm_rg_init(&ctx_), 0);
    // Rows run in order on one state. Option 4 refuses 65535 and -1 while still returning 0, so
    // the default 3000 reads back until 65534 is stored. Options 100, 105 and 400 clear on values
    // other than 1, while 200 and 203 set on 2 and -7. Options 1 and 2 keep one byte: 300 is
    // 0x12C, which leaves 0x2C, or 44.
    const struct {
        const char* what;
        int id;
        intptr_t set;
        int result;
        intptr_t read;  // what the option reads back
    } rows[] = {
        {"100 set to 2 clears", 100, 2, 0, 0},   {"100 set to 1 sets", 100, 1, 0, 1},
        {"3 set to 1 sets", 3, 1, 0, 1},         {"105 set to -1 clears", 105, -1, 0, 0},
        {"200 set to 2 sets", 200, 2, 0, 1},     {"203 set to -7 sets", 203, -7, 0, 1},
        {"201 set to 0 clears", 201, 0, 0, 0},   {"4 set to 65535 keeps", 4, 65535, 0, 3000},
        {"4 set to -1 keeps", 4, -1, 0, 3000},   {"4 set to 65534 stores", 4, 65534, 0, 65534},
        {"4 set to 0 stores", 4, 0, 0, 0},       {"400 set to 5 clears", 400, 5, 0, 0},
        {"400 set to 1 sets", 400, 1, 0, 1},     {"1 keeps the low byte", 1, 0x1234, 0, 0x34},
        {"2 keeps the low byte", 2, 300, 0, 44}, {"0 keeps the word", 0, 123456, 0, 123456},
        {"5 is no option", 5, 1, -1, 0},         {"107 is no option", 107, 1, -1, 0},
        {"204 is no option", 204, 1, -1, 0},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        EXPECT_EQ(gvm_rg_set_option(&ctx_, r.id, r.set), r.result);
        intptr_t v = -1;
        if (r.result == 0) {
            EXPECT_EQ(gvm_rg_get_option(&ctx_, r.id, &v), 0);
            EXPECT_EQ(v, r.read);
        } else {
            EXPECT_EQ(gvm_rg_get_option(&ctx_, r.id, &v), -1);
        }
    }
    // Bytes 0 and 2 of option word 1 and its bits stay apart.
    EXPECT_EQ(get(1), 0x34);
    EXPECT_EQ(get(2), 44);
    EXPECT_EQ(get(100), 1);
    // Read straight from the word, option 1 fills bits 0 to 7 and option 2 bits 16 to 23, so
    // setting one must replace its byte and leave the rest.
    EXPECT_EQ(nav_.guidance_flags & 0xFF, 0x34u);
    EXPECT_EQ((nav_.guidance_flags >> 16) & 0xFF, 44u);
}

int32_t filter(const gvm_point_object*) { return 1; }
int label(uint32_t, int32_t, char16_t* out, int32_t) {
    out[0] = 0;
    return 0;
}

TEST_F(GuidanceOptions, CallbacksAreAddressesInAndOut) {
    ASSERT_EQ(gvm_rg_init(&ctx_), 0);
    const auto f = reinterpret_cast<intptr_t>(&filter);
    const auto l = reinterpret_cast<intptr_t>(&label);
    ASSERT_EQ(gvm_rg_set_option(&ctx_, 300, f), 0);
    ASSERT_EQ(gvm_rg_set_option(&ctx_, 301, l + 0), 0);
    ASSERT_EQ(gvm_rg_set_option(&ctx_, 302, l), 0);
    EXPECT_EQ(get(300), f);
    EXPECT_EQ(get(301), l);
    EXPECT_EQ(get(302), l);
    EXPECT_EQ(st().road_label, l);
}

TEST_F(GuidanceOptions, WithoutAContextEveryCallFails) {
    intptr_t v = 0;
    EXPECT_EQ(gvm_rg_init(nullptr), -1);
    EXPECT_EQ(gvm_rg_set_option(nullptr, 0, 1), -1);
    EXPECT_EQ(gvm_rg_get_option(nullptr, 0, &v), -1);
    // This context has a block, so the failure comes from the null output pointer; `empty` below
    // has no block for init to work on.
    EXPECT_EQ(gvm_rg_get_option(&ctx_, 0, nullptr), -1);
    EXPECT_EQ(gvm_rg_reset_maneuvers(nullptr), -1);
    gvm_app_context empty{};
    EXPECT_EQ(gvm_rg_init(&empty), -1);
}

TEST_F(GuidanceOptions, ResetEmptiesTheSlotsAndKeepsTheRing) {
    ASSERT_EQ(gvm_rg_init(&ctx_), 0);
    // Slot, counts, road name, leg length and side are made dirty and must return to their start
    // values. The ring count is set too, but has to survive the reset.
    st().slots[2].head.type = GVM_RG_TYPE_TURN;
    st().slots[2].head.distance = 250;
    st().found_count = 2;
    st().valid_count = 3;
    st().ring.live_count = 4;
    st().current_road_name[0] = 'x';
    st().leg_remaining_length[3] = 9;
    st().last_side = 1;
    ASSERT_EQ(gvm_rg_reset_maneuvers(&ctx_), 0);
    EXPECT_EQ(st().slots[2].head.type, GVM_RG_TYPE_EMPTY);
    EXPECT_EQ(st().slots[2].head.distance, 0);
    EXPECT_EQ(st().found_count, 0);
    EXPECT_EQ(st().valid_count, 0);
    EXPECT_EQ(st().current_road_name[0], 0);
    EXPECT_EQ(st().leg_remaining_length[3], 0u);
    EXPECT_EQ(st().last_side, 0xFFFF);
    EXPECT_EQ(st().ring.live_count, 4);
}

}  // namespace
